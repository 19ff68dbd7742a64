/*
 * Shows a field's text in a plain text edit, reports changes through userChanged() and writes the
 * whole text back.
 */
#include "dbui/controls/DBMemo.h"

#include "engine/Field.h"

#include <QFocusEvent>

namespace dbui {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), DBControl(this)
{
    setTabChangesFocus(false);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { userChanged(); });
    discardInput();
}

void DBMemo::loadValue(const engine::Field* field)
{
    const QString text = field ? field->asString() : QString();
    // setPlainText() resets the cursor and the undo history, so equal text is left alone.
    if (text != toPlainText())
        setPlainText(text);
}

void DBMemo::storeValue(engine::Field& field)
{
    field.setAsString(toPlainText());
}

void DBMemo::applyReadOnly(bool readOnly)
{
    // Qualified, because the using declaration in the class makes a plain setReadOnly() mean
    // DBControl's.
    QPlainTextEdit::setReadOnly(readOnly);
}

void DBMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (userLeft(event->reason()))
        leaveControl();
}

} // namespace dbui
