/*
 * A line edit that shows its field formatted at rest and in plain form while it is being edited.
 * Focus changes drive the switch: both focus handlers reload through discardInput(), and
 * loadValue() chooses the form by asking for the focus. Pending input holds these reloads back
 * until it is written or dropped.
 */
#include "dbui/controls/DBEdit.h"

#include "dbui/controls/Format.h"
#include "engine/Field.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>

namespace dbui {

namespace {
constexpr int unlimitedLength = 32767; // QLineEdit's own default

bool isNumeric(engine::FieldType type)
{
    return type == engine::FieldType::Money || type == engine::FieldType::Number ||
           type == engine::FieldType::Integer;
}
} // namespace

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), DBControl(this)
{
    connect(this, &QLineEdit::textEdited, this, [this] { userChanged(); });
    discardInput();
}

void DBEdit::setMaxInputLength(int length)
{
    // A negative length counts as 0, no limit of its own. With input pending there is no reload: a
    // tighter limit cuts the typed text at once, a wider one waits for the next load.
    maxInput_ = std::max(length, 0);
    if (!hasPendingInput())
        discardInput();
    else if (maxInput_ > 0 && maxInput_ < maxLength())
        setMaxLength(maxInput_);
}

void DBEdit::loadValue(const engine::Field* field)
{
    const int limit = maxInput_ > 0 ? maxInput_ : unlimitedLength;
    if (!field) {
        setMaxLength(limit);
        setText({});
        return;
    }
    const bool text = field->dataType() == engine::FieldType::Text && field->size() > 0;
    // Set before the text, or the previous limit could cut the new value. A text field of size 30
    // with maxInput_ 15 takes 15 characters, with maxInput_ 0 it takes 30.
    setMaxLength(text ? std::min(field->size(), limit) : limit);
    setAlignment((isNumeric(field->dataType()) ? Qt::AlignRight : Qt::AlignLeft) |
                 Qt::AlignVCenter);
    // A read-only edit keeps the formatted value even with the focus.
    const bool editing = hasFocus() && !QLineEdit::isReadOnly();
    const QString shown = editing ? field->asString() : formatValue(*field, field->value());
    // Setting an equal text again would needlessly move the cursor and clear the undo history.
    if (shown != QLineEdit::text())
        setText(shown);
}

void DBEdit::storeValue(engine::Field& field)
{
    // Comes first, so a text refused here by an exception never reaches the field.
    checkSingleLine(field, QLineEdit::text());
    field.setAsString(QLineEdit::text());
}

void DBEdit::applyReadOnly(bool readOnly)
{
    QLineEdit::setReadOnly(readOnly);
}

void DBEdit::focusInEvent(QFocusEvent* event)
{
    // The plain form first, so that the base class selects what will be edited.
    if (!hasPendingInput())
        discardInput();
    QLineEdit::focusInEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!userLeft(event->reason()))
        return;
    // The focus is already gone here, so a reload on either path shows the formatted value.
    if (hasPendingInput())
        leaveControl();
    else
        discardInput();
}

void DBEdit::keyPressEvent(QKeyEvent* event)
{
    // Escape is used up only when there is input to drop; otherwise the base class gets it.
    if (event->key() == Qt::Key_Escape && hasPendingInput()) {
        discardInput();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace dbui
