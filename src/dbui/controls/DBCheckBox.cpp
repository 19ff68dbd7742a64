#include "dbui/controls/DBCheckBox.h"

#include "engine/Errors.h"
#include "engine/Field.h"

#include <QFocusEvent>

namespace dbui {

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent), DBControl(this)
{
    connect(this, &QAbstractButton::clicked, this, [this] { userChanged(); });
    discardInput();
}

void DBCheckBox::loadValue(const engine::Field* field)
{
    bool checked = false;
    if (field) {
        try {
            checked = field->asBoolean();
        } catch (const engine::DatabaseError&) {
            // a text field holding something else than a truth value shows unticked
        }
    }
    setChecked(checked);
}

void DBCheckBox::storeValue(engine::Field& field)
{
    field.setAsBoolean(isChecked());
}

void DBCheckBox::applyReadOnly(bool readOnly)
{
    locked_ = readOnly;
}

bool DBCheckBox::hitButton(const QPoint& pos) const
{
    return !locked_ && QCheckBox::hitButton(pos);
}

void DBCheckBox::nextCheckState()
{
    // Space still clicks a locked box; it just does not change
    if (!locked_)
        QCheckBox::nextCheckState();
}

void DBCheckBox::focusOutEvent(QFocusEvent* event)
{
    QCheckBox::focusOutEvent(event);
    if (userLeft(event->reason()))
        leaveControl();
}

} // namespace dbui
