/*
 * Answers dialog and clipboard calls without showing a window, and keeps a record of them for a
 * test to read. A queued answer is used up first in, first out; with the queue empty a default
 * takes its place. The clipboard has no queue: a read returns the last text set. The scoped
 * variant swaps itself in on construction and puts the earlier dialogs back on destruction.
 */
#include "dbui/testing/ScriptedDialogs.h"

namespace dbui {

Button ScriptedDialogs::message(MessageKind kind, const QString& text, QList<Button> buttons,
                                const QString& caption)
{
    // Must run before the answer is chosen: first() needs a list that is not empty.
    buttons = effectiveButtons(buttons);
    const Button answer = m_answers.isEmpty() ? buttons.first() : m_answers.dequeue();
    messages.append({kind, text, buttons, effectiveCaption(caption), answer});
    return answer;
}

QString ScriptedDialogs::openFileName(QWidget* parent, const QString& filter)
{
    const QString answer = m_fileNames.isEmpty() ? QString() : m_fileNames.dequeue();
    // Recorded before the hook runs, so the hook already finds this call in fileDialogs.
    fileDialogs.append({parent, filter, answer});
    if (whileFileDialogOpen)
        whileFileDialogOpen(answer);
    return answer;
}

QString ScriptedDialogs::saveFileName(QWidget* parent, const QString& filter,
                                      const QString& suggested, QString*)
{
    saveSuggestions.append(suggested);
    return openFileName(parent, filter);
}

bool ScriptedDialogs::openWithViewer(const QString& path)
{
    const bool answer = m_viewerResults.isEmpty() ? defaultViewerResult : m_viewerResults.dequeue();
    viewerCalls.append({path, answer});
    return answer;
}

QString ScriptedDialogs::clipboardText()
{
    ++clipboardReads;
    return clipboard;
}

void ScriptedDialogs::setClipboardText(const QString& text)
{
    clipboardWrites.append(text);
    clipboard = text;
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList texts;
    texts.reserve(messages.size());
    for (const MessageCall& call : messages)
        texts.append(call.text);
    return texts;
}

ScopedScriptedDialogs::ScopedScriptedDialogs() : m_previous(&dialogs())
{
    setDialogs(this);
}

ScopedScriptedDialogs::~ScopedScriptedDialogs()
{
    // Nested scopes must end in reverse order, or an outer object would be put back after its end.
    setDialogs(m_previous);
}

} // namespace dbui
