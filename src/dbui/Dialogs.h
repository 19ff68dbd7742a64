#pragma once

#include <QList>
#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

namespace dbui {

// The one way the program talks to the user outside its own windows: message
// boxes, the file-open dialog, "open with viewer" and the clipboard. Production
// code calls dialogs(); tests install a ScriptedDialogs (dbui/testing) instead,
// which records each call and answers from queues.
//
//   if (dbui::dialogs().message(dbui::MessageKind::Confirmation,
//                               u"Möchten Sie ... wirklich löschen"_s,
//                               {dbui::Button::Yes, dbui::Button::No})
//       == dbui::Button::Yes) { ... }

enum class MessageKind { Error, Warning, Information, Confirmation };
enum class Button { Ok, Yes, No, Cancel };

class Dialogs {
public:
    virtual ~Dialogs();

    // Shows a modal box and returns the button the user chose. An empty
    // `buttons` list means {Ok}; an empty caption means applicationCaption().
    // Closing the box without a button answers Cancel, else No, when one of
    // them is offered, otherwise the first button.
    virtual Button message(MessageKind kind, const QString& text, QList<Button> buttons,
                           const QString& caption = {}) = 0;

    // The chosen file, or an empty string when the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& filter) = 0;

    // The file to write, proposed as `suggested` (a path); an empty string when the user
    // cancelled. `selectedFilter`, when given, receives the filter entry the user left
    // chosen. The base asks nobody and answers "" (nothing is written).
    virtual QString saveFileName(QWidget* parent, const QString& filter, const QString& suggested,
                                 QString* selectedFilter = nullptr);

    // Opens the file with the desktop's viewer for its type; false when none could
    // be started.
    virtual bool openWithViewer(const QString& path) = 0;

    virtual QString clipboardText() = 0;
    virtual void setClipboardText(const QString& text) = 0;
};

// The production implementation on QMessageBox, QFileDialog, QDesktopServices
// and QClipboard.
class QtDialogs : public Dialogs {
public:
    Button message(MessageKind kind, const QString& text, QList<Button> buttons,
                   const QString& caption = {}) override;
    QString openFileName(QWidget* parent, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& filter, const QString& suggested,
                         QString* selectedFilter = nullptr) override;
    bool openWithViewer(const QString& path) override;
    QString clipboardText() override;
    void setClipboardText(const QString& text) override;

    // The box message() shows, not yet executed, with its German buttons.
    static std::unique_ptr<QMessageBox> createMessageBox(MessageKind kind, const QString& text,
                                                         QList<Button> buttons,
                                                         const QString& caption,
                                                         QWidget* parent = nullptr);
    // The answer for the button the user clicked in a box from createMessageBox;
    // nullptr (box closed without a button) gives closeAnswer().
    static Button answerFor(const QMessageBox& box);
};

// The dialogs in force: the one installed by setDialogs, else the default (the Qt one,
// once useQtDialogs() ran; without it the message goes to the error output and the
// first button answers). The seam itself needs no widgets: the data layer asks its
// questions through it, and the window layer answers them.
Dialogs& dialogs();
// Installs `replacement` (not owned; it must outlive its installation);
// nullptr restores the default.
void setDialogs(Dialogs* replacement);
// The default behind setDialogs (not owned); the program and the widget tests make the
// Qt implementation the default with useQtDialogs().
void setDefaultDialogs(Dialogs* fallback);
// Makes QtDialogs the default (defined with the widgets, in kestrova_dbui).
void useQtDialogs();
QtDialogs& qtDialogs();

// "TALVEN Maschinenpark": the caption of every box that names none.
QString applicationCaption();
// `caption`, or applicationCaption() when it is empty.
QString effectiveCaption(const QString& caption);
// The German text of a button: "OK", "Ja", "Nein", "Abbrechen".
QString buttonText(Button button);
// `buttons`, or {Ok} when it is empty.
QList<Button> effectiveButtons(const QList<Button>& buttons);
// What a box answers when it is closed without a button (Escape, the close box).
Button closeAnswer(const QList<Button>& buttons);

} // namespace dbui
