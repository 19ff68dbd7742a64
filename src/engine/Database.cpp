#include "engine/Database.h"

#include "engine/Errors.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>

namespace engine {

int TableSchema::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {
QAtomicInt connectionCounter;
}

Database::Database(const QString& filePath)
    : filePath_(filePath),
      connectionName_(QStringLiteral("kestrova-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(filePath_);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw DatabaseError(QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: %2")
                                .arg(filePath_, error.text()));
    }
    // WAL keeps readers and the writer apart; FULL makes a commit durable when it returns.
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

Database::~Database()
{
    statements_.clear();
    {
        QSqlDatabase db = connection();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(connectionName_, false);
}

QVariant Database::nativeHandle() const
{
    const QSqlDatabase db = connection();
    return db.driver() ? db.driver()->handle() : QVariant();
}

QString Database::quoted(const QString& identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

void Database::fail(const QSqlError& error, const QString& what) const
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (text.contains(QLatin1String("UNIQUE constraint failed")))
        throw DatabaseError(QStringLiteral("Indexfehler"));
    if (text.contains(QLatin1String("database is locked")) || text.contains(QLatin1String("busy")))
        throw DatabaseError(
            QStringLiteral("Die Datenbank '%1' wird gerade von einem anderen Programm benutzt. "
                           "Bitte versuchen Sie es gleich noch einmal.")
                .arg(filePath_));
    throw DatabaseError(QStringLiteral("Datenbankfehler bei %1: %2").arg(what, text));
}

QSqlQuery& Database::prepared(const QString& sql)
{
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        QSqlQuery query(connection());
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            fail(query.lastError(), sql);
        it = statements_.insert(sql, query);
    }
    return it.value();
}

void Database::exec(QSqlQuery& query)
{
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        fail(error, query.lastQuery());
    }
    if (!query.isSelect())
        query.finish();
}

qint64 Database::execInsert(QSqlQuery& query)
{
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        fail(error, query.lastQuery());
    }
    // read before finish(): a finished query has no last id
    const qint64 id = query.lastInsertId().toLongLong();
    query.finish();
    return id;
}

void Database::exec(const QString& sql)
{
    QSqlQuery query(connection());
    if (!query.exec(sql))
        fail(query.lastError(), sql);
}

void Database::transaction(const std::function<void()>& fn)
{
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
    // IMMEDIATE takes the write lock up front, so a second program waits for the busy
    // timeout here instead of failing halfway through.
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    transactionDepth_ = 1;
    try {
        fn();
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        transactionDepth_ = 0;
        // cached schemas may describe tables the rollback removed
        schemas_.clear();
        const QString failure = rollBack();
        if (failure.isEmpty())
            throw;
        QString original;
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

QString Database::rollBack()
{
    QSqlQuery rollback(connection());
    if (rollback.exec(QStringLiteral("ROLLBACK")))
        return {};
    const QSqlError error = rollback.lastError();
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    // some failures (a full disk, an I/O error, RAISE(ROLLBACK)) end the transaction by
    // themselves: nothing is left to undo
    if (connection().isOpen() && text.contains(QLatin1String("no transaction is active")))
        return {};
    // A transaction left open would make every later write fail. Closing the connection
    // ends it (SQLite rolls back what was not committed); the connection is then opened
    // again so that the program can go on.
    statements_.clear();
    {
        QSqlDatabase db = connection();
        db.close();
        if (db.open()) {
            QSqlQuery pragma(db);
            pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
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
QString columnOf(const TableSchema& table, const QString& fieldName, const QString& tableName)
{
    const int index = table.fieldIndex(fieldName);
    if (index < 0)
        throw DatabaseError(
            QStringLiteral("Feld '%1' nicht gefunden in '%2'").arg(fieldName, tableName));
    return Database::quoted(table.fields[index].name);
}
} // namespace

std::pair<QVariant, QVariant> Database::valueRange(const QString& tableName,
                                                   const QString& fieldName, const QVariant& lowest,
                                                   const QVariant& highest)
{
    const TableSchema& table = schema(tableName);
    const QString column = columnOf(table, fieldName, tableName);
    QSqlQuery& q =
        prepared(QStringLiteral("SELECT MIN(%1), MAX(%1) FROM %2 WHERE %1 >= ? AND %1 <= ?")
                     .arg(column, quoted(table.sqlName)));
    q.bindValue(0, lowest);
    q.bindValue(1, highest);
    exec(q);
    std::pair<QVariant, QVariant> range;
    if (q.next() && !q.value(0).isNull())
        range = {q.value(0), q.value(1)};
    q.finish();
    return range;
}

qint64 Database::countRows(const QString& tableName, const QString& fieldName,
                          const QString& condition, const QVariantList& binds)
{
    const TableSchema& table = schema(tableName);
    QSqlQuery& q = prepared(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                                .arg(quoted(table.sqlName),
                                     condition.arg(columnOf(table, fieldName, tableName))));
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    exec(q);
    const qint64 count = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return count;
}

qint64 Database::countWhereEqual(const QString& tableName, const QString& fieldName,
                                 const QVariant& value)
{
    return countRows(tableName, fieldName, QStringLiteral("%1 = ?"), {value});
}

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
    const QString sqlName = table.sqlName;
    QSqlQuery& q = prepared(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                .arg(quoted(sqlName), columnOf(table, fieldName, tableName)));
    q.bindValue(0, value);
    exec(q);
    const qint64 count = q.numRowsAffected();
    if (count > 0)
        touch(sqlName, nullptr);
    return count;
}

void Database::touch(const QString& sqlName, const void* origin)
{
    ++versions_[sqlName];
    emit tableChanged(sqlName, origin);
}

bool Database::hasTable(const QString& tableName)
{
    const QString sqlName = sqlTableName(tableName);
    if (schemas_.contains(sqlName))
        return true;
    QSqlQuery& q =
        prepared(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.bindValue(0, sqlName);
    exec(q);
    const bool found = q.next();
    q.finish();
    return found;
}

const TableSchema& Database::schema(const QString& tableName)
{
    const QString sqlName = sqlTableName(tableName);
    if (auto it = schemas_.constFind(sqlName); it != schemas_.constEnd())
        return it.value();
    if (!hasTable(tableName))
        throw DatabaseError(QStringLiteral("Die Tabelle '%1' wurde in '%2' nicht gefunden")
                                .arg(tableName, filePath_));
    TableSchema schema;
    schema.sqlName = sqlName;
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
    QList<QPair<QString, bool>> names;
    while (q.next()) {
        const QString name = q.value(1).toString();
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
        std::sort(columns.begin(), columns.end());
        for (const auto& column : columns)
            index.fields << column.second;
        indexes.append({name.mid(prefix.size()).toInt(), index});
    }
    std::sort(indexes.begin(), indexes.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& index : indexes)
        schema.indexes.append(index.second);
    return schemas_.insert(sqlName, schema).value();
}

void Database::createTable(const TableDef& def)
{
    const QString sqlName = sqlTableName(def.name);
    QStringList columns;
    for (const FieldDef& field : def.fields)
        columns << quoted(field.name) + QLatin1Char(' ') + sqlColumnType(field);
    transaction([&] {
        exec(QStringLiteral("CREATE TABLE %1 (%2)")
                 .arg(quoted(sqlName), columns.join(QStringLiteral(", "))));
        for (int i = 0; i < def.indexes.size(); ++i) {
            QStringList fields;
            for (const QString& f : def.indexes[i].fields)
                fields << quoted(f);
            exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                     .arg(def.indexes[i].unique ? QStringLiteral("UNIQUE ") : QString(),
                          quoted(sqlName + QLatin1Char('$') + QString::number(i)), quoted(sqlName),
                          fields.join(QStringLiteral(", "))));
        }
    });
    schemas_.remove(sqlName);
}

} // namespace engine
