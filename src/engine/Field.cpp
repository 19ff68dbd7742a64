/*
 * Converts between the stored form of the table's current row and the types callers ask for. A
 * stored field reaches its cell through the table by storeIndex_. A lookup field has no cell: a
 * read takes the key field's value and asks the lookup table for the result, and a write ends at
 * the key field. The typed setters convert with def_ and then meet in setStored(). No value is
 * kept here, so a read follows the table's current record.
 */
#include "engine/Field.h"

#include "engine/Errors.h"
#include "engine/Table.h"
#include "engine/Values.h"

namespace engine {

// keyFieldIndex_ stays -1 here; until it is set, a lookup field reads as empty and a write to it
// does nothing.
Field::Field(Table* table, int index, const FieldDecl& decl, int storeIndex)
    : table_(table), index_(index), def_{decl.name, decl.type, decl.size}, decl_(decl),
      storeIndex_(storeIndex)
{
}

int Field::displayWidth() const
{
    // A declared width wins. Without one, a Text field of size 30 gives 30 and a field of another
    // type 10.
    if (decl_.displayWidth > 0)
        return decl_.displayWidth;
    return def_.type == FieldType::Text ? def_.size : 10;
}

QVariant Field::value() const
{
    if (storeIndex_ >= 0)
        return table_->currentStored(storeIndex_);
    if (keyFieldIndex_ < 0 || !decl_.lookupTable)
        return {};
    const QVariant key = table_->field(keyFieldIndex_)->value();
    // An empty key names no row, so the lookup table is not asked.
    if (!key.isValid())
        return {};
    return decl_.lookupTable->lookupValue(decl_.lookupKeyField, key, decl_.lookupResultField);
}

// A stored field's conversions read the row's cell where it is: value() would copy it first,
// which a walk over every field of every row pays for in each.
bool Field::isNull() const
{
    if (storeIndex_ >= 0) {
        const QVariant& v = table_->currentStored(storeIndex_);
        return !v.isValid() || v.isNull();
    }
    const QVariant v = value();
    // A variant can have a type and still be null; both cases count as empty.
    return !v.isValid() || v.isNull();
}

QString Field::asString() const
{
    return storeIndex_ >= 0 ? textFromStored(def_, table_->currentStored(storeIndex_))
                            : textFromStored(def_, value());
}
double Field::asFloat() const
{
    return storeIndex_ >= 0 ? doubleFromStored(def_, table_->currentStored(storeIndex_))
                            : doubleFromStored(def_, value());
}
qint64 Field::asInteger() const
{
    return storeIndex_ >= 0 ? integerFromStored(def_, table_->currentStored(storeIndex_))
                            : integerFromStored(def_, value());
}
QDate Field::asDate() const
{
    return storeIndex_ >= 0 ? dateFromStored(def_, table_->currentStored(storeIndex_))
                            : dateFromStored(def_, value());
}
bool Field::asBoolean() const
{
    return storeIndex_ >= 0 ? boolFromStored(def_, table_->currentStored(storeIndex_))
                            : boolFromStored(def_, value());
}

// On a lookup field the value arrives converted by this field's def_, not the key field's, so it
// must already suit the key field.
void Field::setStored(const QVariant& stored)
{
    if (storeIndex_ >= 0) {
        table_->writeStored(*this, stored);
        return;
    }
    // a lookup field writes its key field: here the result is the key
    if (keyFieldIndex_ >= 0)
        table_->field(keyFieldIndex_)->setStored(stored);
}

void Field::setAsString(const QString& text)
{
    setStored(storedValueFromText(def_, text));
}
void Field::setAsFloat(double value)
{
    setStored(storedValueFromDouble(def_, value));
}
void Field::setAsInteger(qint64 value)
{
    // Shares the conversion from double, which holds whole numbers exactly up to 2^53
    // (9007199254740992).
    setStored(storedValueFromDouble(def_, double(value)));
}
void Field::setAsDate(const QDate& value)
{
    setStored(storedValueFromDate(def_, value));
}
void Field::setAsBoolean(bool value)
{
    setStored(storedValueFromBool(def_, value));
}
void Field::clear()
{
    setStored(QVariant());
}

void Field::setValue(const QVariant& value)
{
    // Tested before the type, so that a null date or number empties the field instead of being
    // converted.
    if (!value.isValid() || value.isNull()) {
        clear();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        setAsDate(value.toDate());
        break;
    case QMetaType::QDateTime:
        // The time of day is dropped.
        setAsDate(value.toDateTime().date());
        break;
    case QMetaType::Bool:
        setAsBoolean(value.toBool());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        setAsFloat(value.toDouble());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        setAsInteger(value.toLongLong());
        break;
    default:
        // Strings and the types not listed above go through their text form.
        setAsString(value.toString());
    }
}

} // namespace engine
