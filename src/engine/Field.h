#pragma once

#include "engine/Types.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace engine {

class Table;

/// How a table component declares one of its fields: the stored field it expects (name,
/// type, size; open fails when the file differs) and how it is shown. A lookup field is not
/// stored: it reads `lookupResultField` of the row of `lookupTable` whose `lookupKeyField`
/// equals this table's `keyField`.
struct FieldDecl {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;
    QString caption = {};       ///< column title; empty: the field name
    QString displayFormat = {}; ///< e.g. "########0.00"
    int displayWidth = 0;       ///< in characters; 0: the field's size, or 10
    bool visible = true;        ///< false: no grid column

    QString keyField = {}; ///< lookup fields only
    Table* lookupTable = nullptr;
    QString lookupKeyField = {};
    QString lookupResultField = {};

    bool isLookup() const { return lookupTable != nullptr; }
};

/// A field of an open table, read and written through the table's current record.
/// Reading an empty field gives "", 0, an invalid date or false. Writing needs the table
/// in edit or insert state; a value that does not fit the field throws DatabaseError naming
/// the field, and nothing is written. Text longer than the field is cut to its size.
class Field {
public:
    Field(Table* table, int index, const FieldDecl& decl, int storeIndex);

    Table& table() const { return *table_; }
    int index() const { return index_; }
    QString fieldName() const { return def_.name; }
    FieldType dataType() const { return def_.type; }
    int size() const { return def_.size; }
    const FieldDef& def() const { return def_; }
    bool isLookup() const { return decl_.isLookup(); }
    bool isStored() const { return storeIndex_ >= 0; }
    int storeIndex() const { return storeIndex_; }
    const FieldDecl& decl() const { return decl_; }

    QString displayLabel() const { return decl_.caption.isEmpty() ? def_.name : decl_.caption; }
    void setDisplayLabel(const QString& caption) { decl_.caption = caption; }
    bool isVisible() const { return decl_.visible; }
    void setVisible(bool visible) { decl_.visible = visible; }
    QString displayFormat() const { return decl_.displayFormat; }
    void setDisplayFormat(const QString& format) { decl_.displayFormat = format; }
    int displayWidth() const;
    void setDisplayWidth(int width) { decl_.displayWidth = width; }

    /// The stored form (see Values.h); invalid when empty.
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    double asFloat() const;
    qint64 asInteger() const;
    QDate asDate() const;
    bool asBoolean() const;

    void setAsString(const QString& text);
    void setAsFloat(double value);
    void setAsInteger(qint64 value);
    void setAsDate(const QDate& value);
    void setAsBoolean(bool value);
    /// Any of QString, double, int, QDate, bool; an invalid variant empties the field.
    void setValue(const QVariant& value);
    void clear();

private:
    friend class Table;
    void setStored(const QVariant& stored);

    Table* table_;
    int index_;
    FieldDef def_;
    FieldDecl decl_;
    int storeIndex_;
    int keyFieldIndex_ = -1; // lookup fields: this table's key field
};

} // namespace engine
