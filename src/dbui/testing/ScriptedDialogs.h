#pragma once

#include "dbui/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

namespace dbui {

// Test double for the dialog seam: records every call and answers from queues,
// so a test can drive a handler that asks the user and then check what the user
// would have seen.
//
//   dbui::ScopedScriptedDialogs boxes;       // installed until the end of the scope
//   boxes.queueAnswer(dbui::Button::Yes);
//   window.TBtnVarKostenLoeschenClick();
//   ASSERT_EQ(boxes.messages.size(), 1);
//   EXPECT_EQ(boxes.messages[0].kind, dbui::MessageKind::Confirmation);
//
// With its answer queue empty, message() answers the first offered button (OK
// for a plain box); openFileName() answers "" (cancelled); openWithViewer()
// answers defaultViewerResult. A queued answer is returned as it is, even when
// the box does not offer that button; the recorded call shows both.
class ScriptedDialogs : public Dialogs {
public:
    struct MessageCall {
        MessageKind kind;
        QString text;
        QList<Button> buttons; // as the user would see them: {Ok} when none were given
        QString caption;       // as the user would see it: applicationCaption() when empty
        Button answer;
    };
    struct FileDialogCall {
        QWidget* parent;
        QString filter;
        QString answer;
    };
    struct ViewerCall {
        QString path;
        bool answer;
    };

    Button message(MessageKind kind, const QString& text, QList<Button> buttons,
                   const QString& caption = {}) override;
    QString openFileName(QWidget* parent, const QString& filter) override;
    // Takes its answer from the same queue as openFileName(); `suggested` is recorded in
    // saveSuggestions, and selectedFilter is left as it is.
    QString saveFileName(QWidget* parent, const QString& filter, const QString& suggested,
                         QString* selectedFilter = nullptr) override;
    bool openWithViewer(const QString& path) override;
    QString clipboardText() override;
    void setClipboardText(const QString& text) override;

    void queueAnswer(Button answer) { m_answers.enqueue(answer); }
    void queueFileName(const QString& fileName) { m_fileNames.enqueue(fileName); }
    void queueViewerResult(bool result) { m_viewerResults.enqueue(result); }

    // Queued answers no call has taken yet; a test that queues answers can check
    // that its handler asked as often as it expected.
    qsizetype pendingAnswers() const { return m_answers.size(); }
    qsizetype pendingFileNames() const { return m_fileNames.size(); }
    qsizetype pendingViewerResults() const { return m_viewerResults.size(); }

    // The texts of all recorded message boxes, in order.
    QStringList messageTexts() const;

    QList<MessageCall> messages;
    QList<FileDialogCall> fileDialogs;
    QList<ViewerCall> viewerCalls;

    // The double's own clipboard: what clipboardText() returns and
    // setClipboardText() replaces. Preset it to simulate a copy from elsewhere.
    QString clipboard;
    QStringList clipboardWrites;
    int clipboardReads = 0;

    bool defaultViewerResult = true;

    // Runs inside openFileName() with the answer about to be given, as a real dialog would
    // act while it is open (a desktop's dialog may move the working directory, say).
    std::function<void(const QString& answer)> whileFileDialogOpen;
    // What saveFileName() was asked to propose, in call order.
    QStringList saveSuggestions;

private:
    QQueue<Button> m_answers;
    QQueue<QString> m_fileNames;
    QQueue<bool> m_viewerResults;
};

// A ScriptedDialogs that installs itself for its lifetime and then puts back the
// dialogs that were in force before it (the Qt ones, unless scopes are nested).
class ScopedScriptedDialogs : public ScriptedDialogs {
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs() override;

    ScopedScriptedDialogs(const ScopedScriptedDialogs&) = delete;
    ScopedScriptedDialogs& operator=(const ScopedScriptedDialogs&) = delete;

private:
    Dialogs* m_previous;
};

} // namespace dbui
