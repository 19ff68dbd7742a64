/*
 * Gives the engine one SQL connection, to a SQLite file or a PostgreSQL server, and evens out the
 * differences between the two. Statements come from prepared() or statement(), which first restore
 * a lost server connection, and run through exec() or execInsert(), whose failures fail() turns
 * into exceptions. schema() caches table layouts, which createTable() and a rollback drop again.
 * Changes are counted per table and announced by touch(), for this program's writes as for those
 * of others. While transactionDepth_ is above zero, nothing reconnects and foreign changes are not
 * reported.
 */
#include "engine/Database.h"

#include "engine/Errors.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimer>
#include <algorithm>
#include <libpq-fe.h>

namespace engine {

// Ignores case, while a quoted name on a server does not. Code that builds SQL therefore takes the
// spelling from the field found here, as columnOf() does. The result is -1 when no field matches.
int TableSchema::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {
// Qt registers connections by name for the whole program, and adding a second one under the same
// name replaces the first. The counter is atomic so that objects created in different threads
// still get different names.
QAtomicInt connectionCounter;

QString nextConnectionName()
{
    // The value before the increment is used: the first connection ends in 0, the second in 1.
    return QStringLiteral("kestrova-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
}

// The channel the server's triggers notify on, with the table's name as the payload.
const QString changeChannel = QStringLiteral("kestrova_aenderung");

// Server SQLSTATEs (error classes) the program tells apart.
bool connectionState(const QString& code)
{
    // Class 08 counts as a whole by its prefix, so 08006 matches. From class 57 only the three
    // listed codes do: 57014, a cancelled query, leaves the connection usable and must not lead to
    // a reconnect.
    return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
           code == QLatin1String("57P02") || code == QLatin1String("57P03");
}
} // namespace

QString ServerAddress::display() const
{
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(user, host.isEmpty() ? QStringLiteral("localhost") : host)
        .arg(port)
        .arg(database);
}

Database::Database(const QString& filePath)
    : dialect_(Dialect::SQLite), filePath_(filePath), connectionName_(nextConnectionName())
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(filePath_);
        // Milliseconds. A statement that meets a lock waits this long before it fails with
        // "database is locked", which fail() turns into a request to try again.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
    } // no handle may stay here: a failed open removes the connection
    openConnection();
    // Other programs' commits are looked for while the program waits for its user.
    if (QCoreApplication::instance()) {
        // The timer fires only while the event loop runs and is deleted with this object. Without
        // an application object there is no event loop, so no timer is made and changes are found
        // only by calling checkForeignChanges().
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &Database::checkForeignChanges);
        timer->start(2000);
    }
}

// filePath_ takes the server's display text here, so the error messages can name a file or a
// server through the same member. It must not be used as a path when onServer() is true.
Database::Database(const ServerAddress& server)
    : dialect_(Dialect::PostgreSQL), server_(server), filePath_(server.display()),
      connectionName_(nextConnectionName())
{
    // Checked before a connection is registered, so nothing has to be removed when this throws.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw DatabaseError(QStringLiteral("Der Datenbankserver '%1' kann nicht benutzt werden: "
                                           "Qts PostgreSQL-Treiber (QPSQL) fehlt")
                                .arg(filePath_));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setDatabaseName(server.database);
        db.setUserName(server.user);
        // The timeout is in seconds. The options stay with the connection, so a later reconnect
        // waits by the same limit.
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=Kestrova"));
    }
    openConnection();
}

// Runs inside the constructors, and a constructor that throws gets no destructor call. Every
// failure therefore has to remove the registered connection here before the exception leaves.
void Database::openConnection()
{
    QSqlDatabase db = connection();
    if (!db.open()) {
        // Copied first, because the next line gives up the handle the error comes from.
        // removeDatabase() in turn needs a connection that no handle or query still uses.
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw DatabaseError(
            onServer() ? QStringLiteral("Der Datenbankserver '%1' ist nicht erreichbar: %2")
                             .arg(filePath_, error.text().trimmed())
                       : QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: %2")
                             .arg(filePath_, error.text()));
    }
    try {
        setUpConnection();
    } catch (...) {
        // The same order as in the destructor: cached statements, then the handle, then the
        // registered name. The exception is passed on unchanged.
        statements_.clear();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw;
    }
}

// Prepares a connection that has just been opened. Most of these settings belong to the session,
// so this has to run again after each reopening, in reconnectIfBroken() and in rollBack() too.
void Database::setUpConnection()
{
    if (!onServer()) {
        // WAL keeps readers and the writer apart; FULL makes a commit durable when it returns.
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // data_version numbers can be compared only within one connection. With -1 the check below
        // just stores the current number and reports no change.
        dataVersion_ = -1;
        checkForeignChanges();
        return;
    }
    // a row another program holds is waited for as long as a locked file is
    exec(QStringLiteral("SET lock_timeout = '3s'"));
    // Keeps notices, such as those about objects that already exist, from being sent to the
    // client.
    exec(QStringLiteral("SET client_min_messages = warning"));
    // The subscription ends with the session. If it fails the set-up throws, since other users'
    // changes would otherwise go unnoticed and old data would stay on show.
    QSqlDriver* driver = connection().driver();
    if (!driver->subscribeToNotification(changeChannel))
        throw DatabaseError(
            QStringLiteral("Der Datenbankserver '%1' meldet keine Änderungen anderer Benutzer: %2")
                .arg(filePath_, driver->lastError().text()));
    // The driver object survives closing and reopening. Without UniqueConnection each reconnect
    // would add one more call of notified() for the same message. That flag works with a member
    // function but not with a lambda.
    connect(driver, &QSqlDriver::notification, this, &Database::notified, Qt::UniqueConnection);
}

void Database::notified(const QString& name, QSqlDriver::NotificationSource source,
                        const QVariant& payload)
{
    // Notifications from this very connection are ignored, because the code that makes a change
    // here calls touch() itself. The payload is the table's name in the database, the same key
    // versions_ uses.
    if (name == changeChannel && source == QSqlDriver::OtherSource && transactionDepth_ == 0)
        touch(payload.toString(), nullptr);
}

Database::~Database()
{
    // Cached queries hold on to the connection, and so does the handle in the block below. Both
    // must be gone before removeDatabase() is called.
    statements_.clear();
    {
        QSqlDatabase db = connection();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QSqlDatabase Database::connection() const
{
    // The false stops Qt from opening a closed connection by itself. Such a session would lack the
    // settings and the subscription from setUpConnection().
    return QSqlDatabase::database(connectionName_, false);
}

// The handle belongs to the driver and is valid only while the connection stays open. Without a
// driver the result is an invalid QVariant.
QVariant Database::nativeHandle() const
{
    const QSqlDatabase db = connection();
    return db.driver() ? db.driver()->handle() : QVariant();
}

// False for a file. For a server, false only means that no loss has been noticed yet: libpq learns
// of one when it next uses the connection. The caller must still expect the statement to fail.
bool Database::connectionBroken() const
{
    if (!onServer())
        return false;
    // Set by fail() and rollBack() and kept until a reopening succeeds, whatever libpq reports in
    // between.
    if (broken_)
        return true;
    // The type's name is compared before the cast below, which would otherwise read the variant's
    // bytes as a pointer they may not be. A handle of another type counts as broken.
    const QVariant handle = nativeHandle();
    // Qt names the handle after libpq's struct
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return true;
    auto* conn = *static_cast<PGconn* const*>(handle.constData());
    return !conn || PQstatus(conn) != CONNECTION_OK;
}

// Called before a statement is prepared or run directly. Inside a transaction it does nothing: a
// new session would have lost the earlier writes, and the remaining ones would be committed
// without them. The statement then fails instead and transaction() rolls back.
void Database::reconnectIfBroken()
{
    if (!onServer() || transactionDepth_ > 0 || reconnecting_ || !connectionBroken())
        return;
    // setUpConnection() runs exec(), which calls this method again. The flag ends that recursion,
    // and the guard resets it when opening throws as well.
    reconnecting_ = true;
    const auto done = qScopeGuard([this] { reconnecting_ = false; });
    // Prepared statements exist only in the session that made them. References handed out by
    // prepared() earlier are dead from here on.
    statements_.clear();
    {
        QSqlDatabase db = connection();
        db.close();
        if (!db.open())
            throw DatabaseError(
                QStringLiteral("Die Verbindung zum Datenbankserver '%1' ist unterbrochen und "
                               "lässt sich nicht wieder aufbauen: %2")
                    .arg(filePath_, db.lastError().text().trimmed()));
    }
    // Cleared before the set-up, so that a loss during it, which fail() records in the same flag,
    // is not wiped out. If open() failed above, the flag stays set and the next statement tries
    // again.
    broken_ = false;
    setUpConnection();
    // what others changed meanwhile was not announced on the lost connection
    touchAll();
}

void Database::touchAll()
{
    // The loop runs over a copy, because touch() writes to versions_ and its listeners may touch
    // further tables. Tables without an entry in versions_ are not announced.
    for (const auto& [name, version] : std::map<QString, quint64>(versions_))
        touch(name, nullptr);
}

// An operator for comparisons in which NULL equals NULL. With a plain = such a comparison gives
// NULL and the row is not found.
QString Database::nullSafeEquals() const
{
    return onServer() ? QStringLiteral("IS NOT DISTINCT FROM") : QStringLiteral("IS");
}

// Without rows, or with nothing but NULLs, both forms give 0. The server's SUM alone would give
// NULL, which is why it is wrapped in COALESCE.
QString Database::totalOf(const QString& expression) const
{
    // SQLite's TOTAL and the server's SUM over double precision both add the rows one by one
    // in the order they come
    return onServer() ? QStringLiteral("COALESCE(SUM(%1), 0)").arg(expression)
                      : QStringLiteral("TOTAL(%1)").arg(expression);
}

// Asks whether there is any table, not whether the tables hold rows.
bool Database::isEmpty()
{
    QSqlQuery& q = prepared(onServer() ? QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables "
                                                        "WHERE schemaname = current_schema() "
                                                        "LIMIT 1")
                                       : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = "
                                                        "'table' LIMIT 1"));
    exec(q);
    const bool any = q.next();
    // The query stays in the cache, and an unfinished SELECT would keep a file's read lock. So its
    // answer is taken first and the query is finished before returning.
    q.finish();
    return !any;
}

// Compares SQLite's data_version, which another connection's commit changes and this one's own
// commits do not. With 5 stored, reading 5 does nothing, while reading 6 stores 6 and touches
// every known table, since the number does not tell which one changed. A check skipped during a
// transaction loses nothing: the next one still compares with the old number.
void Database::checkForeignChanges()
{
    if (transactionDepth_ > 0)
        return;
    // a server announces other programs' commits itself (notified())
    if (onServer())
        return;
    QSqlQuery q(connection());
    // A failed read is not reported. The stored number stays, so the next check catches up.
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next())
        return;
    const qint64 version = q.value(0).toLongLong();
    q.finish();
    const bool changed = dataVersion_ >= 0 && version != dataVersion_;
    // Stored before the listeners run, so a check started by one of them does not report the same
    // change again.
    dataVersion_ = version;
    if (changed)
        touchAll();
}

// Names cannot be bound like values, so they are put into the SQL text with inner quotes doubled:
// a"b becomes "a""b".
QString Database::quoted(const QString& identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The mark lies beside the data file: daten.db gets daten.db.pruefen.
QString Database::vollpruefungsMarke(const QString& datei)
{
    return datei + QStringLiteral(".pruefen");
}

void Database::vollpruefungAnfordern(const QString& datei)
{
    // Each request appends a line with the time in UTC, so earlier ones are kept. If the mark
    // cannot be written this passes silently; fail() still throws its own error afterwards.
    QFile marke(vollpruefungsMarke(datei));
    if (marke.open(QIODevice::WriteOnly | QIODevice::Append))
        marke.write(QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + '\n');
}

// Every path throws, and callers such as prepared() go on without a check because of that. The
// order matters: the cases with a message of their own come first, and the general one with the
// SQL text is what remains.
void Database::fail(const QSqlError& error, const QString& what) const
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (onServer()) {
        // The server's SQLSTATE is compared rather than its text, which depends on the server's
        // language setting.
        const QString code = error.nativeErrorCode();
        if (code == QLatin1String("23505"))
            throw DatabaseError(QStringLiteral("Indexfehler"));
        // Lock timeout, deadlock and serialization failure all pass once the other user is done,
        // so the same action can succeed when repeated.
        if (code == QLatin1String("55P03") || code == QLatin1String("40P01") ||
            code == QLatin1String("40001"))
            throw DatabaseError(
                QStringLiteral("Die Daten auf '%1' werden gerade von einem anderen Benutzer "
                               "geändert. Bitte versuchen Sie es gleich noch einmal.")
                    .arg(filePath_));
        // A connection that breaks without an answer from the server brings no SQLSTATE, so the
        // connection itself is asked as well. The flag makes the next statement outside a
        // transaction reconnect.
        if (connectionState(code) || connectionBroken()) {
            broken_ = true;
            throw DatabaseError(
                QStringLiteral("Die Verbindung zum Datenbankserver '%1' ist unterbrochen (%2). "
                               "Es wurde nichts gespeichert; Ihre Eingaben sind noch da. Bitte "
                               "versuchen Sie es noch einmal, wenn der Server wieder erreichbar "
                               "ist.")
                    .arg(filePath_, text.trimmed()));
        }
        throw DatabaseError(QStringLiteral("Datenbankfehler bei %1: %2").arg(what, text));
    }
    if (text.contains(QLatin1String("UNIQUE constraint failed")))
        throw DatabaseError(QStringLiteral("Indexfehler"));
    // SQLITE_CORRUPT (11, with its extended codes) and SQLITE_NOTADB (26): the file is damaged
    const int code = error.nativeErrorCode().toInt();
    // Extended codes carry the basic code in their low byte: 267 is 256 + 11, so 267 & 0xff gives
    // 11 and counts as damage.
    if ((code & 0xff) == 11 || (code & 0xff) == 26) {
        // Left before throwing, so that the request for a check is on disk even if the program
        // ends right after the message.
        vollpruefungAnfordern(filePath_);
        throw DamagedFileError(
            QStringLiteral("Die Datendatei „%1“ ist beschädigt (%2). Bitte beenden Sie das "
                           "Programm: bei seinem nächsten Start prüft es die Datei und bietet "
                           "an, die letzte Datensicherung zurückzuspielen.")
                .arg(QDir::toNativeSeparators(filePath_), text.trimmed()));
    }
    if (text.contains(QLatin1String("database is locked")) || text.contains(QLatin1String("busy")))
        throw DatabaseError(
            QStringLiteral("Die Datenbank '%1' wird gerade von einem anderen Programm benutzt. "
                           "Bitte versuchen Sie es gleich noch einmal.")
                .arg(filePath_));
    throw DatabaseError(QStringLiteral("Datenbankfehler bei %1: %2").arg(what, text));
}

// Keeps one query per SQL text. The same text gives the same query back, so a caller has to read
// its rows and finish() before the text is used again, or the inner use overwrites the outer one's
// values and rows. The reference dies when statements_ is cleared, which a reconnect does.
QSqlQuery& Database::prepared(const QString& sql)
{
    // Must come before the lookup, since it may empty the cache.
    reconnectIfBroken();
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        QSqlQuery query(connection());
        // Rows can only be read onwards with next(). On a server they arrive while being read, so
        // no other statement may run on this connection until they are read or the query is
        // finished.
        query.setForwardOnly(true);
        // fail() throws, so a query that could not be prepared never enters the cache.
        if (!query.prepare(sql))
            fail(query.lastError(), sql);
        it = statements_.insert(sql, query);
    }
    return it.value();
}

// Like prepared(), but the query belongs to the caller and is not kept. Suited to SQL that is run
// once, such as the catalog reads in readAllSchemas().
QSqlQuery Database::statement(const QString& sql)
{
    reconnectIfBroken();
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query.lastError(), sql);
    return query;
}

// For a SELECT the result is -1 and the rows are still waiting: the caller reads them and calls
// finish(). Any other statement is finished here and gives the number of rows it changed.
qint64 Database::exec(QSqlQuery& query)
{
    if (!query.exec()) {
        // finish() clears the query's error, so it is copied before.
        const QSqlError error = query.lastError();
        query.finish();
        fail(error, query.lastQuery());
    }
    if (query.isSelect())
        return -1;
    // a finished statement no longer tells how many rows it changed
    const qint64 changed = query.numRowsAffected();
    query.finish();
    return changed;
}

// To be run with execInsert(), which reads the row that RETURNING adds. exec() would take such an
// insert for a SELECT and leave it unfinished.
QSqlQuery& Database::preparedInsert(const QString& insertSql)
{
    return prepared(onServer() ? insertSql + QStringLiteral(" RETURNING rowid") : insertSql);
}

// Gives the new row's id: from the returned row on a server, from SQLite's last insert id on a
// file. When the server returns no row the result is -1.
qint64 Database::execInsert(QSqlQuery& query)
{
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        fail(error, query.lastQuery());
    }
    // read before finish(): a finished query has no last id
    const qint64 id = onServer() ? (query.next() ? query.value(0).toLongLong() : -1)
                                 : query.lastInsertId().toLongLong();
    query.finish();
    return id;
}

// For SQL without bound values that need not be cached, such as BEGIN or CREATE TABLE. The local
// query ends with the call, so nothing stays open on the connection.
void Database::exec(const QString& sql)
{
    reconnectIfBroken();
    QSqlQuery query(connection());
    if (!query.exec(sql))
        fail(query.lastError(), sql);
}

// Runs fn so that either all of its writes are kept or none. Whatever fn throws reaches the caller
// after the rollback.
void Database::transaction(const std::function<void()>& fn)
{
    // A nested call joins the running transaction and sets no savepoint. If its exception is
    // caught before it reaches the outermost call, the writes made up to then stay and are
    // committed with the rest.
    if (transactionDepth_ > 0) {
        ++transactionDepth_;
        try {
            fn();
        } catch (...) {
            --transactionDepth_;
            throw;
        }
        --transactionDepth_;
        return;
    }
    // IMMEDIATE takes the write lock of a file up front, so a second program waits for the
    // busy timeout here instead of failing halfway through. A server locks rows as they are
    // written.
    exec(onServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    // Set only after BEGIN has succeeded: until then a reconnect is still allowed, and a failed
    // BEGIN leaves nothing to roll back.
    transactionDepth_ = 1;
    try {
        fn();
        // Runs with the depth still at 1, so a lost connection makes it fail. At 0, exec() would
        // reconnect and COMMIT would appear to succeed in a session that never saw the writes. A
        // failed COMMIT takes the same way back as a failed fn.
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // Reset before rollBack(), which may reopen the connection and set it up:
        // checkForeignChanges() does nothing while the depth is above zero.
        transactionDepth_ = 0;
        // cached schemas may describe tables the rollback removed
        schemas_.clear();
        // Lets the next schema() call read all layouts in one go again.
        allSchemasRead_ = false;
        const QString failure = rollBack();
        // An empty text means nothing of the transaction is left, and the original exception goes
        // on with its own type.
        if (failure.isEmpty())
            throw;
        QString original;
        // Throwing the current exception once more is how its message is reached without knowing
        // its type. Types other than DatabaseError add no text, but the failed rollback is
        // reported in either case.
        try {
            throw;
        } catch (const DatabaseError& error) {
            original = error.message() + QLatin1Char('\n');
        } catch (...) {
        }
        throw DatabaseError(original + failure);
    }
    transactionDepth_ = 0;
}

// Gives an empty text when nothing of the transaction remains, otherwise a message for the user.
// It runs ROLLBACK directly instead of through exec(), which would throw and so hide the error
// that led here.
QString Database::rollBack()
{
    QSqlQuery rollback(connection());
    if (rollback.exec(QStringLiteral("ROLLBACK")))
        return {};
    const QSqlError error = rollback.lastError();
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    // a server discards what a lost connection left unfinished; the next statement connects
    // again
    if (onServer() && connectionBroken()) {
        // The dead session's statements go at once, and the flag leaves the reconnect to the next
        // statement. Trying it here could hold up the original error until the connection timeout.
        broken_ = true;
        statements_.clear();
        return {};
    }
    // some failures (a full disk, an I/O error, RAISE(ROLLBACK)) end the transaction by
    // themselves: nothing is left to undo
    if (connection().isOpen() && text.contains(QLatin1String("no transaction is active")))
        return {};
    // A transaction left open would make every later write fail. Closing the connection
    // ends it (SQLite rolls back what was not committed); the connection is then opened
    // again so that the program can go on.
    statements_.clear();
    {
        // The cached statements had to go first: SQLite keeps a file open while statements on it
        // are unfinished.
        QSqlDatabase db = connection();
        db.close();
        if (db.open()) {
            try {
                setUpConnection();
            } catch (const DatabaseError&) {
            }
            return QStringLiteral("Die Änderungen konnten nicht zurückgenommen werden (%1). Die "
                                  "Verbindung zur Datenbank '%2' wurde neu geöffnet; nichts davon "
                                  "wurde gespeichert.")
                .arg(text, filePath_);
        }
    }
    return QStringLiteral("Die Änderungen konnten nicht zurückgenommen werden (%1), und die "
                          "Datenbank '%2' lässt sich nicht wieder öffnen. Bitte beenden Sie das "
                          "Programm; nicht Gespeichertes ist verloren.")
        .arg(text, filePath_);
}

namespace {
// Finds the field in any case and returns the schema's own spelling, quoted. The caller's text
// never gets into the SQL, and an unknown field throws before a statement is built.
QString columnOf(const TableSchema& table, const QString& fieldName, const QString& tableName)
{
    const int index = table.fieldIndex(fieldName);
    if (index < 0)
        throw DatabaseError(
            QStringLiteral("Feld '%1' nicht gefunden in '%2'").arg(fieldName, tableName));
    return Database::quoted(table.fields[index].name);
}
} // namespace

// Smallest and largest value of a field between two bounds, both included. For the values 3, 7 and
// 12, the bounds 5 and 20 give 7 and 12. With 13 and 20 nothing matches and both results are null.
std::pair<QVariant, QVariant> Database::valueRange(const QString& tableName,
                                                   const QString& fieldName, const QVariant& lowest,
                                                   const QVariant& highest)
{
    const TableSchema& table = schema(tableName);
    const QString column = columnOf(table, fieldName, tableName);
    // One aggregate per statement: with an index on the field each is a look at one end of
    // it, where MIN and MAX together read every row.
    auto ende = [&](const char* aggregat) {
        QSqlQuery& q = prepared(QStringLiteral("SELECT %1(%2) FROM %3 WHERE %2 >= ? AND %2 <= ?")
                                    .arg(QLatin1String(aggregat), column, quoted(table.sqlName)));
        q.bindValue(0, lowest);
        q.bindValue(1, highest);
        exec(q);
        const QVariant wert = q.next() ? q.value(0) : QVariant();
        q.finish();
        return wert;
    };
    const QVariant erstes = ende("MIN");
    // MIN is null only if no row matches, and then MAX need not be asked.
    if (erstes.isNull())
        return {};
    return {erstes, ende("MAX")};
}

// The condition carries %1 where the quoted column belongs, and binds fill its question marks from
// left to right.
qint64 Database::countRows(const QString& tableName, const QString& fieldName,
                           const QString& condition, const QVariantList& binds)
{
    const TableSchema& table = schema(tableName);
    // Table and condition go into one arg() call, so a percent sign in the table's name is not
    // taken for a placeholder.
    QSqlQuery& q = prepared(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
            .arg(quoted(table.sqlName), condition.arg(columnOf(table, fieldName, tableName))));
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    exec(q);
    const qint64 count = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return count;
}

// A null value counts nothing, even where the field is NULL, because = never holds for NULL.
qint64 Database::countWhereEqual(const QString& tableName, const QString& fieldName,
                                 const QVariant& value)
{
    return countRows(tableName, fieldName, QStringLiteral("%1 = ?"), {value});
}

// Compares the first characters instead of using LIKE, so case matters and % and _ stand for
// themselves. For the prefix A_1 the first 3 characters are compared: A_123 counts, AB123 does
// not.
qint64 Database::countWhereStartsWith(const QString& tableName, const QString& fieldName,
                                      const QString& prefix)
{
    return countRows(tableName, fieldName, QStringLiteral("substr(%1, 1, ?) = ?"),
                     {prefix.size(), prefix});
}

qint64 Database::deleteWhereEqual(const QString& tableName, const QString& fieldName,
                                  const QVariant& value)
{
    const TableSchema& table = schema(tableName);
    // A copy, because table refers into the schema cache, which may change while the listeners of
    // touch() run.
    const QString sqlName = table.sqlName;
    QSqlQuery& q = prepared(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                .arg(quoted(sqlName), columnOf(table, fieldName, tableName)));
    q.bindValue(0, value);
    const qint64 count = exec(q);
    // Listeners hear of a deletion only if rows went. A null value matches no row, as in
    // countWhereEqual().
    if (count > 0)
        touch(sqlName, nullptr);
    return count;
}

void Database::touch(const QString& sqlName, const void* origin)
{
    // Raised before the signal, so that a listener already sees the new number. A table without an
    // entry starts at 0 and stands at 1 after its first change.
    ++versions_[sqlName];
    emit tableChanged(sqlName, origin);
}

bool Database::hasTable(const QString& tableName)
{
    const QString sqlName = sqlTableName(tableName);
    // A cached layout is taken as proof that the table exists, which saves the query.
    if (schemas_.contains(sqlName))
        return true;
    QSqlQuery& q = prepared(
        onServer()
            ? QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = "
                             "current_schema() AND tablename = ?")
            : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.bindValue(0, sqlName);
    exec(q);
    const bool found = q.next();
    q.finish();
    return found;
}

namespace {
// A server keeps the engine's field types as domains (text as varchar(n)), so that the
// layout read back gives the same types; text compares by code point as in a file.
struct ServerType {
    FieldType type;
    const char* domain;
    const char* base;
};
// Read in both directions: serverColumnType() looks for the type, serverField() for the domain.
// Money and Number share a base type, so the domain's name alone tells them apart. Text and
// Integer are missing because they use plain server types.
constexpr ServerType serverTypes[] = {
    {FieldType::Date, "kestrova_datum", "varchar(10) COLLATE \"C\""},
    {FieldType::Money, "kestrova_waehrung", "double precision"},
    {FieldType::Number, "kestrova_zahl", "double precision"},
    {FieldType::Logical, "kestrova_logisch", "integer"},
    {FieldType::Memo, "kestrova_memo", "text COLLATE \"C\""},
};

QString serverColumnType(const FieldDef& field)
{
    // The server refuses varchar(0), so a size below 1 becomes varchar(1).
    if (field.type == FieldType::Text)
        return QStringLiteral("varchar(%1) COLLATE \"C\"").arg(std::max(field.size, 1));
    if (field.type == FieldType::Integer)
        return QStringLiteral("bigint");
    for (const ServerType& t : serverTypes)
        if (t.type == field.type)
            return QString::fromLatin1(t.domain);
    return {};
}
} // namespace

namespace {
// A field from a row of the server's catalog; false for a type that is not ours.
bool serverField(FieldDef& def, const QString& name, const QString& typeName, bool domain,
                 int typeModifier)
{
    // Set before the type is known, so the caller can name the field in its message when the type
    // is refused.
    def.name = name;
    if (domain) {
        for (const ServerType& t : serverTypes)
            if (typeName == QLatin1String(t.domain)) {
                def.type = t.type;
                return true;
            }
        // A domain not in the list is refused even if its base type would fit.
        return false;
    }
    if (typeName == QLatin1String("varchar")) {
        // the length is kept with the 4 bytes of a text's header
        def.type = FieldType::Text;
        // A varchar(30) arrives as 34 and gives 30. One without a limit arrives as -1 and gives 0.
        def.size = std::max(typeModifier - 4, 0);
        return true;
    }
    // The catalog's own name for bigint, which serverColumnType() writes.
    if (typeName == QLatin1String("int8")) {
        def.type = FieldType::Integer;
        return true;
    }
    return false;
}

// The catalog itself, not information_schema: its views cost several times as much to plan
// and run. %1 is the condition on the table t (or r for the fields).
const char* const serverFieldsSql =
    "SELECT r.relname, a.attname, t.typname, t.typtype = 'd', a.atttypmod, "
    "pg_catalog.format_type(a.atttypid, a.atttypmod) FROM pg_catalog.pg_attribute a "
    "JOIN pg_catalog.pg_class r ON r.oid = a.attrelid "
    "JOIN pg_catalog.pg_namespace n ON n.oid = r.relnamespace "
    "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
    "WHERE n.nspname = current_schema() %1 AND r.relkind IN ('r', 'p') "
    "AND a.attnum > 0 AND NOT a.attisdropped AND a.attname <> 'rowid' "
    "ORDER BY r.relname, a.attnum";
// Gives one row per indexed field. The ordinality keeps the order of the fields within the index,
// which need not be their order in the table.
const char* const serverIndexesSql =
    "SELECT t.relname, i.relname, ix.indisunique, a.attname FROM pg_catalog.pg_index ix "
    "JOIN pg_catalog.pg_class i ON i.oid = ix.indexrelid "
    "JOIN pg_catalog.pg_class t ON t.oid = ix.indrelid "
    "JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace "
    "CROSS JOIN LATERAL unnest(ix.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) "
    "JOIN pg_catalog.pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
    "WHERE n.nspname = current_schema() %1 ORDER BY t.relname, i.relname, k.ord";

// Index rows (table, index name, unique, field) into the layouts they belong to; only our
// indexes, "<table>$<n>", in the order of n.
void addIndexes(QSqlQuery& x, QHash<QString, TableSchema>& schemas)
{
    // Sorted by number, since the rows come sorted by name and there K$10 stands before K$2.
    std::map<QString, std::map<int, IndexDef>> found;
    while (x.next()) {
        const QString table = x.value(0).toString();
        const QString name = x.value(1).toString();
        const QString prefix = table + QLatin1Char('$');
        // Leaves out indexes such as the server's own for the primary key, and those of tables
        // whose layout was not read.
        if (!schemas.contains(table) || !name.startsWith(prefix))
            continue;
        // The first row of an index creates the entry and later ones find it: K$0 with Name, then
        // K$0 with Ort, gives one index on Name and Ort.
        IndexDef& index = found[table][name.mid(prefix.size()).toInt()];
        index.unique = x.value(2).toBool();
        index.fields << x.value(3).toString();
    }
    for (const auto& [table, indexes] : found)
        for (const auto& [number, index] : indexes)
            schemas[table].indexes.append(index);
}
} // namespace

// Expects schema.sqlName to be set. A table that does not exist gives no rows and so no fields,
// which schema() then looks into.
void Database::readServerSchema(TableSchema& schema, const QString& tableName)
{
    QSqlQuery& c =
        prepared(QString::fromLatin1(serverFieldsSql).arg(QStringLiteral("AND r.relname = ?")));
    c.bindValue(0, schema.sqlName);
    exec(c);
    while (c.next()) {
        FieldDef def;
        if (!serverField(def, c.value(1).toString(), c.value(2).toString(), c.value(3).toBool(),
                         c.value(4).toInt()))
            throw DatabaseError(
                QStringLiteral("Das Feld '%1' der Tabelle '%2' hat einen unbekannten Typ '%3'")
                    .arg(def.name, tableName,
                         c.value(3).toBool() ? c.value(2).toString() : c.value(5).toString()));
        schema.fields.append(def);
    }
    // Finished before the next statement runs on the same connection.
    c.finish();
    QSqlQuery& x =
        prepared(QString::fromLatin1(serverIndexesSql).arg(QStringLiteral("AND t.relname = ?")));
    x.bindValue(0, schema.sqlName);
    exec(x);
    // addIndexes() works on a hash of layouts, so this one goes in as its only entry and just the
    // indexes are taken back.
    QHash<QString, TableSchema> one{{schema.sqlName, schema}};
    addIndexes(x, one);
    x.finish();
    schema.indexes = one.value(schema.sqlName).indexes;
}

void Database::readAllSchemas()
{
    // Set before reading: if the read throws, later calls of schema() go straight to the single
    // table instead of failing here again.
    allSchemasRead_ = true;
    // Two statements for a start's dozen tables instead of two or more for each: on a server
    // from its catalog, on a file through the table-valued forms of the pragmas a single
    // table's read uses. A table with a field of a type not ours is left to the table's own
    // read, which names the field.
    const bool server = onServer();
    QHash<QString, TableSchema> read;
    // Remembers refused tables. If the second of three fields is not ours, the layout read so far
    // is removed, and without this set the third field would start a new one that lacks the first
    // two.
    QSet<QString> foreign;
    QSqlQuery c =
        statement(server ? QString::fromLatin1(serverFieldsSql).arg(QString())
                         : QStringLiteral("SELECT m.name, p.name, p.type FROM sqlite_master AS m, "
                                          "pragma_table_info(m.name) AS p WHERE m.type = 'table' "
                                          "ORDER BY m.name, p.cid"));
    exec(c);
    while (c.next()) {
        const QString table = c.value(0).toString();
        if (foreign.contains(table))
            continue;
        FieldDef def;
        def.name = c.value(1).toString();
        const bool ours = server ? serverField(def, def.name, c.value(2).toString(),
                                               c.value(3).toBool(), c.value(4).toInt())
                                 : parseSqlColumnType(c.value(2).toString(), def.type, def.size);
        if (!ours) {
            foreign.insert(table);
            read.remove(table);
            continue;
        }
        TableSchema& schema = read[table];
        schema.sqlName = table;
        schema.fields.append(def);
    }
    c.finish();
    QSqlQuery x = statement(
        server ? QString::fromLatin1(serverIndexesSql).arg(QString())
               : QStringLiteral("SELECT m.name, l.name, l.\"unique\", i.name FROM sqlite_master "
                                "AS m, pragma_index_list(m.name) AS l, "
                                "pragma_index_info(l.name) AS i WHERE m.type = 'table' "
                                "ORDER BY m.name, l.name, i.seqno"));
    exec(x);
    addIndexes(x, read);
    x.finish();
    // A layout that is already cached is kept.
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        if (!schemas_.contains(it.key()))
            schemas_.insert(it.key(), it.value());
}

// Looks in the cache, then reads all tables once, then reads the single table, which is also where
// errors about it arise. The reference points into the cache: createTable() for this table or a
// rollback makes it invalid.
const TableSchema& Database::schema(const QString& tableName)
{
    const QString sqlName = sqlTableName(tableName);
    if (auto it = schemas_.constFind(sqlName); it != schemas_.constEnd())
        return it.value();
    if (!allSchemasRead_) {
        readAllSchemas();
        if (auto it = schemas_.constFind(sqlName); it != schemas_.constEnd())
            return it.value();
    }
    auto missing = [&] {
        return DatabaseError(QStringLiteral("Die Tabelle '%1' wurde in '%2' nicht gefunden")
                                 .arg(tableName, filePath_));
    };
    TableSchema schema;
    schema.sqlName = sqlName;
    if (onServer()) {
        // a table without fields is asked about only then: one round trip less for each
        readServerSchema(schema, tableName);
        if (schema.fields.isEmpty() && !hasTable(tableName))
            throw missing();
        return schemas_.insert(sqlName, schema).value();
    }
    if (!hasTable(tableName))
        throw missing();
    QSqlQuery q(connection());
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(sqlName))))
        fail(q.lastError(), tableName);
    while (q.next()) {
        FieldDef def;
        def.name = q.value(1).toString();
        if (!parseSqlColumnType(q.value(2).toString(), def.type, def.size))
            throw DatabaseError(
                QStringLiteral("Das Feld '%1' der Tabelle '%2' hat einen unbekannten Typ '%3'")
                    .arg(def.name, tableName, q.value(2).toString()));
        schema.fields.append(def);
    }
    if (!q.exec(QStringLiteral("PRAGMA index_list(%1)").arg(quoted(sqlName))))
        fail(q.lastError(), tableName);
    QList<QPair<int, IndexDef>> indexes;
    const QString prefix = sqlName + QLatin1Char('$');
    // The names are collected first, because q is used again for index_info and would lose the
    // rest of this list.
    QList<QPair<QString, bool>> names;
    while (q.next()) {
        const QString name = q.value(1).toString();
        // Passes over indexes SQLite made by itself, whose names do not start with the table's.
        if (name.startsWith(prefix))
            names.append({name, q.value(2).toInt() != 0});
    }
    for (const auto& [name, unique] : names) {
        IndexDef index;
        index.unique = unique;
        if (!q.exec(QStringLiteral("PRAGMA index_info(%1)").arg(quoted(name))))
            fail(q.lastError(), tableName);
        QList<QPair<int, QString>> columns;
        while (q.next())
            columns.append({q.value(0).toInt(), q.value(2).toString()});
        // Sorts by the field's position in the index, the first part of each pair.
        std::sort(columns.begin(), columns.end());
        for (const auto& column : columns)
            index.fields << column.second;
        indexes.append({name.mid(prefix.size()).toInt(), index});
    }
    // By number rather than by name, so K$2 comes before K$10, as addIndexes() does it.
    std::sort(indexes.begin(), indexes.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& index : indexes)
        schema.indexes.append(index.second);
    return schemas_.insert(sqlName, schema).value();
}

// Runs for each new table inside createTable()'s transaction, so a failure there takes new domains
// back as well. CREATE DOMAIN knows no IF NOT EXISTS, which is why the catalog is asked first.
void Database::createServerTypes()
{
    QSqlQuery& q = prepared(QStringLiteral(
        "SELECT 1 FROM pg_catalog.pg_type t JOIN pg_catalog.pg_namespace n "
        "ON n.oid = t.typnamespace WHERE n.nspname = current_schema() AND t.typname = ?"));
    for (const ServerType& t : serverTypes) {
        q.bindValue(0, QString::fromLatin1(t.domain));
        exec(q);
        const bool there = q.next();
        // The same query is bound again in the next round, and CREATE DOMAIN may follow on this
        // connection.
        q.finish();
        if (!there)
            exec(QStringLiteral("CREATE DOMAIN %1 AS %2")
                     .arg(QString::fromLatin1(t.domain), QString::fromLatin1(t.base)));
    }
    // every change of a table is announced to the other programs at its commit
    exec(QStringLiteral("CREATE OR REPLACE FUNCTION kestrova_aenderung_melden() RETURNS trigger "
                        "LANGUAGE plpgsql AS $f$ BEGIN PERFORM pg_notify('%1', TG_TABLE_NAME); "
                        "RETURN NULL; END $f$")
             .arg(changeChannel));
}

void Database::createTable(const TableDef& def)
{
    const QString sqlName = sqlTableName(def.name);
    QStringList columns;
    for (const FieldDef& field : def.fields)
        columns << quoted(field.name) + QLatin1Char(' ') +
                       (onServer() ? serverColumnType(field) : sqlColumnType(field));
    // a server has no row ids of its own: the column goes last, so that "rowid, *" reads as
    // in a file
    if (onServer())
        columns << QStringLiteral("rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    // Table, indexes and trigger come into being together or not at all, since both databases can
    // roll back such statements. Called inside another transaction, this becomes part of it.
    transaction([&] {
        if (onServer())
            createServerTypes();
        exec(QStringLiteral("CREATE TABLE %1 (%2)")
                 .arg(quoted(sqlName), columns.join(QStringLiteral(", "))));
        // The number in an index's name is its place in the definition. It is the sole record of
        // the order, and reading the layout relies on it.
        for (int i = 0; i < def.indexes.size(); ++i) {
            QStringList fields;
            for (const QString& f : def.indexes[i].fields)
                fields << quoted(f);
            exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                     .arg(def.indexes[i].unique ? QStringLiteral("UNIQUE ") : QString(),
                          quoted(sqlName + QLatin1Char('$') + QString::number(i)), quoted(sqlName),
                          fields.join(QStringLiteral(", "))));
        }
        // Fires once per statement, which TRUNCATE requires. The server merges equal notifications
        // of one transaction, so a thousand inserts into a table committed together send one
        // message.
        if (onServer())
            exec(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE "
                                "ON %2 FOR EACH STATEMENT EXECUTE FUNCTION "
                                "kestrova_aenderung_melden()")
                     .arg(quoted(sqlName + QStringLiteral("$aenderung")), quoted(sqlName)));
    });
    // Drops a layout cached under this name, so that the next schema() call reads the new table.
    schemas_.remove(sqlName);
}

} // namespace engine
