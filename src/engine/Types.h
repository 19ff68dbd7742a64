#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace engine {

/// Field types of the store. Text fields have a size; a longer value is cut when written.
enum class FieldType { Text, Date, Money, Number, Integer, Logical, Memo };

/// A stored column: name (exact spelling, quoted in SQL), type and, for text, its size.
struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;
};

/// An index of a table. The first index of a table is its primary key. Rows with equal
/// index values keep the order in which they were stored.
struct IndexDef {
    QStringList fields;
    bool unique = true;
};

/// The physical layout of one table, used to create it in a new database.
struct TableDef {
    QString name; ///< as the program writes it, e.g. "KfzVar.DB"
    QList<FieldDef> fields;
    QList<IndexDef> indexes;
};

/// The SQL name of a table: a trailing ".db" (any case) dropped, lower-cased.
/// "KfzVar.DB" and "KfzVar.db" both give "kfzvar".
QString sqlTableName(const QString& tableName);

/// Declared SQL column type for a field type ("TEXT(30)", "DATE TEXT", ...), and back.
QString sqlColumnType(const FieldDef& def);
bool parseSqlColumnType(const QString& declared, FieldType& type, int& size);

QString fieldTypeName(FieldType type);

} // namespace engine
