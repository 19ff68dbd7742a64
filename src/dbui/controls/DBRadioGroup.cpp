/*
 * Maps a field's value to one checked radio button and back. An item's position is also its button
 * id, so checkedId() can be used directly as an index. loadValue() looks up the position and keeps
 * it in loadedIndex_, clicks and setItemIndex() go through chosen(), and storeValue() writes the
 * checked item's value. The buttons' events pass through eventFilter(), which does the locking and
 * notices when focus leaves the group.
 */
#include "dbui/controls/DBRadioGroup.h"

#include "engine/Field.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dbui {

DBRadioGroup::DBRadioGroup(QWidget* parent)
    : QGroupBox(parent), DBControl(this), group_(new QButtonGroup(this))
{
    new QVBoxLayout(this);
    // idClicked is not emitted by setChecked(), so loading a value does not end up in chosen().
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { chosen(id); });
    discardInput();
}

void DBRadioGroup::setItems(const QStringList& items)
{
    qDeleteAll(buttons_);
    buttons_.clear();
    items_ = items;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->installEventFilter(this);
        group_->addButton(button, i);
        layout()->addWidget(button);
        buttons_ << button;
    }
    discardInput();
}

void DBRadioGroup::setValues(const QStringList& values)
{
    values_ = values;
    discardInput();
}

QString DBRadioGroup::itemValue(int index) const
{
    if (index < 0 || index >= items_.size())
        return {};
    // With three items and two values, item 2 stores its own text.
    return index < values_.size() ? values_[index] : items_[index];
}

int DBRadioGroup::itemIndex() const
{
    return group_->checkedId();
}

QRadioButton* DBRadioGroup::button(int index) const
{
    return buttons_.value(index);
}

void DBRadioGroup::setItemIndex(int index)
{
    showIndex(index);
    chosen(index);
}

void DBRadioGroup::chosen(int index)
{
    // While input is pending, going back to the loaded item is still reported.
    if (index == loadedIndex_ && !hasPendingInput())
        return; // the checked item clicked again
    userChanged();
}

void DBRadioGroup::showIndex(int index)
{
    if (index >= 0 && index < buttons_.size()) {
        buttons_[index]->setChecked(true);
        return;
    }
    // an exclusive group keeps one button checked
    group_->setExclusive(false);
    for (QRadioButton* button : std::as_const(buttons_))
        button->setChecked(false);
    group_->setExclusive(true);
}

void DBRadioGroup::loadValue(const engine::Field* field)
{
    int index = -1;
    if (field) {
        const QString value = field->asString();
        // The first match wins, and the comparison is exact: "s" does not find "S".
        for (int i = 0; i < items_.size() && index < 0; ++i)
            if (itemValue(i) == value)
                index = i;
    }
    loadedIndex_ = index;
    showIndex(index);
}

void DBRadioGroup::storeValue(engine::Field& field)
{
    const int index = itemIndex();
    if (index < 0)
        field.clear();
    else
        field.setAsString(itemValue(index));
}

void DBRadioGroup::applyReadOnly(bool readOnly)
{
    // The buttons stay enabled; eventFilter() swallows their input.
    locked_ = readOnly;
}

bool DBRadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (locked_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Tab and Shift+Tab get through, so the keyboard can still leave a locked group.
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        default:
            break;
        }
    }
    // Focus moving from one button of the group to another is not leaving. With no focus widget,
    // isAncestorOf() is false and userLeft() alone decides.
    if (event->type() == QEvent::FocusOut && userLeft(static_cast<QFocusEvent*>(event)->reason()) &&
        !isAncestorOf(QApplication::focusWidget()))
        leaveControl();
    return QGroupBox::eventFilter(watched, event);
}

} // namespace dbui
