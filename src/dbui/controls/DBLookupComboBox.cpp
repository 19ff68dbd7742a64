/*
 * An editable combo box bound to one field, with a list copied from a second table. The edit's
 * text is the value: loadValue() puts it in through showText(), typing or picking is reported by
 * userChanged(), and storeValue() writes the text whether or not the list holds it. refreshList()
 * rebuilds the list separately and puts the text back, while refreshing_ keeps the rebuild from
 * counting as input.
 */
#include "dbui/controls/DBLookupComboBox.h"

#include "engine/DataSource.h"
#include "engine/Field.h"
#include "engine/Table.h"

#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QWheelEvent>

namespace dbui {

namespace {
constexpr int unlimitedLength = 32767;
}

DBLookupComboBox::DBLookupComboBox(QWidget* parent) : QComboBox(parent), DBControl(this)
{
    // This has to come first: completer() and lineEdit() exist only in an editable box.
    setEditable(true);
    // New values reach the lookup table through the record rules, not through the box.
    setInsertPolicy(QComboBox::NoInsert);
    // "bagger" typed is not "Bagger": completing it would change what gets stored
    if (completer())
        completer()->setCaseSensitivity(Qt::CaseSensitive);
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!refreshing_)
            userChanged();
    });
    discardInput();
}

void DBLookupComboBox::setListSource(engine::DataSource* source)
{
    // Otherwise the former source would go on triggering refreshes.
    for (const QMetaObject::Connection& c : std::as_const(listConnections_))
        disconnect(c);
    listConnections_.clear();
    listSource_ = source;
    if (source)
        listConnections_ << connect(source, &engine::DataSource::dataSetChanged, this,
                                    [this] { refreshList(); });
    refreshList();
}

void DBLookupComboBox::setListField(const QString& name)
{
    listField_ = name;
    refreshList();
}

QStringList DBLookupComboBox::listValues() const
{
    QStringList values;
    for (int i = 0; i < count(); ++i)
        values << itemText(i);
    return values;
}

void DBLookupComboBox::refreshList()
{
    QStringList values;
    engine::Table* t = listSource_ ? listSource_->table() : nullptr;
    // No source, a closed table or an unknown field name gives an empty list.
    if (t && t->isActive()) {
        if (const engine::Field* f = t->findField(listField_)) {
            const int rows = t->recordCount();
            values.reserve(rows);
            for (int row = 0; row < rows; ++row)
                values << t->textAt(row, *f);
        }
    }
    if (values == listValues())
        return;
    // Refilling the list clears the edit; what the user typed must survive it.
    QScopedValueRollback<bool> guard(refreshing_, true);
    const QString text = currentText();
    const int cursor = lineEdit()->cursorPosition();
    clear();
    addItems(values);
    // addItems() on an empty box makes the first entry current, so the old text has to be put
    // back.
    showText(text);
    lineEdit()->setCursorPosition(cursor);
}

void DBLookupComboBox::showText(const QString& text)
{
    // With "Bagger" in the list, "bagger" finds nothing: the index becomes -1 and setEditText()
    // shows the text as it is.
    setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (currentText() != text)
        setEditText(text);
}

void DBLookupComboBox::loadValue(const engine::Field* field)
{
    const bool text = field && field->dataType() == engine::FieldType::Text && field->size() > 0;
    // The limit goes before the text: QLineEdit cuts what it is given to its maximum, so a smaller
    // one left from before would shorten the new value.
    lineEdit()->setMaxLength(text ? field->size() : unlimitedLength);
    showText(field ? field->asString() : QString());
}

void DBLookupComboBox::storeValue(engine::Field& field)
{
    field.setAsString(currentText());
}

void DBLookupComboBox::applyReadOnly(bool readOnly)
{
    locked_ = readOnly;
    lineEdit()->setReadOnly(readOnly);
}

void DBLookupComboBox::showPopup()
{
    if (!locked_)
        QComboBox::showPopup();
}

void DBLookupComboBox::keyPressEvent(QKeyEvent* event)
{
    if (locked_) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_F4:
        case Qt::Key_Select:
            event->accept(); // would pick another entry
            return;
        default:
            break;
        }
    }
    QComboBox::keyPressEvent(event);
}

void DBLookupComboBox::wheelEvent(QWheelEvent* event)
{
    if (locked_) {
        // Ignored events go on to the parent, so a scrolling form still scrolls over a locked box.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void DBLookupComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (userLeft(event->reason()))
        leaveControl();
}

} // namespace dbui
