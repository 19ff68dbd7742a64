#pragma once

#include "engine/Types.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlDriver>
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

/// The two stores a database can live in.
enum class Dialect { SQLite, PostgreSQL };

/// Where a database on a PostgreSQL server is. The password never appears here: libpq takes
/// it from PGPASSWORD or ~/.pgpass.
struct ServerAddress {
    QString host; ///< a host name, an address or a Unix socket directory; empty: libpq's default
    int port = 5432;
    QString database;
    QString user; ///< empty: libpq's default (the login name)
    /// "postgresql://user@host:port/database", for messages and as the database's key.
    QString display() const;
};

/// One database with its connection: a SQLite file (WAL journal, synchronous FULL, a busy
/// timeout) or a database on a PostgreSQL server. Tables on any alias of it share it. Every
/// write of this program goes through it, so it knows when a table's rows have changed:
/// version() grows and tableChanged() is emitted, and every open cursor on that table reloads
/// its rows on next use. Changes other programs commit are noticed too (checkForeignChanges()
/// for a file, the server's notifications for a server) and handled the same way.
///
/// The SQL that differs between the two stores is asked of it (nullSafeEquals(), totalOf(),
/// preparedInsert(), …), so the code above it writes one statement for both.
class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(const QString& filePath);
    explicit Database(const ServerAddress& server);
    ~Database() override;

    /// The marker beside a data file that asks the next start for the full check of the file
    /// ("<datei>.pruefen"): written when damage is met during work, removed when a full check
    /// finds the file sound.
    static QString vollpruefungsMarke(const QString& datei);
    /// Writes that marker; a folder that takes no file leaves it unwritten.
    static void vollpruefungAnfordern(const QString& datei);

    Dialect dialect() const { return dialect_; }
    bool onServer() const { return dialect_ == Dialect::PostgreSQL; }
    /// The file of a SQLite database; for a server database its display() address.
    QString filePath() const { return filePath_; }
    const ServerAddress& server() const { return server_; }
    /// The driver's own connection handle (a sqlite3* for QSQLITE, a PGconn* for QPSQL), for
    /// what Qt Sql does not offer, such as SQLite's online backup.
    QVariant nativeHandle() const;

    // --- SQL that differs between the stores ------------------------------------------
    /// The operator that compares two values with NULL equal to NULL: "IS" or
    /// "IS NOT DISTINCT FROM".
    QString nullSafeEquals() const;
    /// The sum of a column in plain double arithmetic, empty fields left out and 0 for none.
    QString totalOf(const QString& expression) const;
    /// Whether the database holds no table at all.
    bool isEmpty();

    /// Looks whether other programs committed changes to a file since the last look, and if
    /// so marks the tables as changed (origin nullptr), so that open tables read their rows
    /// again. Runs by itself every few seconds while an event loop runs; never inside a
    /// transaction. A server announces such changes itself.
    void checkForeignChanges();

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
    /// A prepared forward-only statement that is not kept: for a long read that other work
    /// on the same connection, which reuses the kept statements, must not cut short.
    QSqlQuery statement(const QString& sql);
    /// Executes a prepared statement; a failure becomes a DatabaseError with a German text
    /// ("Indexfehler" for a duplicate key). The statement is finished when it has no rows;
    /// then the number of rows it changed is returned, else -1.
    qint64 exec(QSqlQuery& query);
    void exec(const QString& sql);
    /// A prepared INSERT that execInsert() can tell the new row's id of (on a server it asks
    /// for the id back).
    QSqlQuery& preparedInsert(const QString& insertSql);
    /// Executes a statement of preparedInsert() and returns the new row's id.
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
    void openConnection();
    /// Settings of a fresh connection: the journal for a file, the lock timeout and the
    /// change notifications for a server.
    void setUpConnection();
    /// A server connection that broke is opened again before the next statement; throws the
    /// German message when the server cannot be reached.
    void reconnectIfBroken();
    bool connectionBroken() const;
    /// A server's notification: another program committed a change of the named table.
    void notified(const QString& name, QSqlDriver::NotificationSource source,
                  const QVariant& payload);
    /// Marks every table this program has used as changed by someone else.
    void touchAll();
    void readServerSchema(TableSchema& schema, const QString& tableName);
    /// The layouts of every table at once, on the first ask for one.
    void readAllSchemas();
    /// The field types and the change trigger's function on a server, made once.
    void createServerTypes();
    /// Ends a failed transaction; empty when that worked, else what the user must be told.
    QString rollBack();
    /// COUNT(*) of the rows where `condition` holds, "%1" in it standing for the field.
    qint64 countRows(const QString& tableName, const QString& fieldName, const QString& condition,
                     const QVariantList& binds);
    [[noreturn]] void fail(const class QSqlError& error, const QString& what) const;

    Dialect dialect_ = Dialect::SQLite;
    ServerAddress server_;
    QString filePath_;
    QString connectionName_;
    qint64 dataVersion_ = -1;     // SQLite's data_version at the last look
    mutable bool broken_ = false; // the server connection was lost
    bool reconnecting_ = false;
    QHash<QString, TableSchema> schemas_;
    bool allSchemasRead_ = false; // every table's layout read at once
    QHash<QString, QSqlQuery> statements_;
    std::map<QString, quint64> versions_;
    int transactionDepth_ = 0;
    int users_ = 0;
};

} // namespace engine
