#pragma once

#include "engine/Types.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <map>

namespace engine {

/// What the file says about one table: its stored fields in table order and its indexes,
/// the primary key first.
struct TableSchema {
    QString sqlName;
    QList<FieldDef> fields;
    QList<IndexDef> indexes;
    int fieldIndex(const QString& name) const; ///< any letter case; -1 when missing
};

/// One SQLite file with its connection (WAL journal, synchronous FULL, a busy timeout).
/// Tables on any alias of the file share it. Every write goes through it, so it knows when
/// a table's rows have changed: version() grows and tableChanged() is emitted, and every
/// open cursor on that table reloads its rows on next use.
class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(const QString& filePath);
    ~Database() override;

    QString filePath() const { return filePath_; }
    /// The driver's own connection handle (a sqlite3* for QSQLITE), for what Qt Sql does not
    /// offer, such as SQLite's online backup.
    QVariant nativeHandle() const;

    bool hasTable(const QString& tableName);
    /// Throws DatabaseError naming the table when the file has no such table.
    const TableSchema& schema(const QString& tableName);
    /// Creates a table with its indexes (index i is named "<table>$i").
    void createTable(const TableDef& def);

    /// Runs fn in one write transaction; nested calls join the outer one. An exception
    /// rolls everything back and is passed on. When the rollback itself fails, the
    /// connection is closed and opened again (which ends the transaction) and a
    /// DatabaseError saying so is thrown instead, with the first error's text.
    void transaction(const std::function<void()>& fn);

    /// A prepared statement, kept for reuse.
    QSqlQuery& prepared(const QString& sql);
    /// Executes a prepared statement; a failure becomes a DatabaseError with a German text
    /// ("Indexfehler" for a duplicate key). The statement is finished when it has no rows.
    void exec(QSqlQuery& query);
    void exec(const QString& sql);
    /// Executes a prepared INSERT and returns the new row's id.
    qint64 execInsert(QSqlQuery& query);

    /// The smallest and largest stored values of a field from `lowest` to `highest`, in
    /// the field's stored order (text compares as text); two empty values when none is
    /// stored there. One pass over the table, no index needed.
    std::pair<QVariant, QVariant> valueRange(const QString& tableName, const QString& fieldName,
                                             const QVariant& lowest, const QVariant& highest);

    /// The rows of a table whose field equals `value` (stored form): how many there are, and
    /// deleting them (in the caller's transaction, if any; the table counts as changed).
    qint64 countWhereEqual(const QString& tableName, const QString& fieldName,
                           const QVariant& value);
    qint64 deleteWhereEqual(const QString& tableName, const QString& fieldName,
                            const QVariant& value);
    /// How many rows hold a text field that begins with `prefix` (letter case counts).
    qint64 countWhereStartsWith(const QString& tableName, const QString& fieldName,
                                const QString& prefix);

    quint64 version(const QString& sqlName) const
    {
        const auto it = versions_.find(sqlName);
        return it == versions_.end() ? 0 : it->second;
    }
    /// Where a table's version is kept; the address stays valid while the database lives,
    /// so a cursor can test for changes without a lookup by name.
    const quint64* versionSlot(const QString& sqlName) { return &versions_[sqlName]; }
    /// Marks a table as changed by origin (a cursor, or nullptr).
    void touch(const QString& sqlName, const void* origin);

    /// Counts the open cursors, so that a session reload keeps a database in use.
    void retain() { ++users_; }
    void release() { --users_; }
    bool inUse() const { return users_ > 0; }

    static QString quoted(const QString& identifier);

signals:
    void tableChanged(const QString& sqlName, const void* origin);

private:
    QSqlDatabase connection() const;
    /// Ends a failed transaction; empty when that worked, else what the user must be told.
    QString rollBack();
    /// COUNT(*) of the rows where `condition` holds, "%1" in it standing for the field.
    qint64 countRows(const QString& tableName, const QString& fieldName, const QString& condition,
                     const QVariantList& binds);
    [[noreturn]] void fail(const class QSqlError& error, const QString& what) const;

    QString filePath_;
    QString connectionName_;
    QHash<QString, TableSchema> schemas_;
    QHash<QString, QSqlQuery> statements_;
    std::map<QString, quint64> versions_;
    int transactionDepth_ = 0;
    int users_ = 0;
};

} // namespace engine
