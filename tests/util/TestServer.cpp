/*
 * Gives each test process its own PostgreSQL database: created on first use, emptied on request
 * and dropped after the last test. prepareRun decides whether the program runs at all and
 * registers the cleanup. address() creates the database, and reset and exec call it first, so no
 * order is asked of their callers. Two named connections are kept open between calls, one for
 * administration and one to the test database, and the created flag tells address() and the
 * cleanup whether the database exists.
 */
#include "util/TestServer.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>

namespace testutil {

namespace {

const QString adminConnection = QStringLiteral("kestrova-test-admin");

engine::ServerAddress serverFromEnvironment()
{
    engine::ServerAddress a;
    a.host = qEnvironmentVariable("KESTROVA_TEST_PGHOST");
    a.port = qEnvironmentVariableIntValue("KESTROVA_TEST_PGPORT");
    a.user = qEnvironmentVariable("KESTROVA_TEST_PGUSER");
    return a;
}

// Reuses the connection registered under this name and opens it only when it is closed. An open
// one is returned as it is, whatever database is asked for, so each name has to stay with one
// database.
QSqlDatabase openAdmin(const QString& name, const QString& database)
{
    QSqlDatabase db = QSqlDatabase::contains(name)
                          ? QSqlDatabase::database(name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (db.isOpen())
        return db;
    const engine::ServerAddress a = serverFromEnvironment();
    db.setHostName(a.host);
    db.setPort(a.port);
    db.setUserName(a.user);
    db.setDatabaseName(database);
    if (!db.open())
        throw std::runtime_error("PostgreSQL test server " + a.display().toStdString() +
                                 " cannot be reached: " + db.lastError().text().toStdString());
    return db;
}

void run(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw std::runtime_error("PostgreSQL test server: " + sql.toStdString() + ": " +
                                 q.lastError().text().toStdString());
}

// The process id keeps test programs that run in parallel apart: process 4711 uses
// kestrova_test_4711.
QString databaseName()
{
    return QStringLiteral("kestrova_test_%1").arg(QCoreApplication::applicationPid());
}

// Set only after both statements in address() have succeeded, so a failed attempt is repeated by
// the next call. Once set, it keeps address() from dropping the database in use.
bool created = false;

class DropAtEnd : public ::testing::Environment {
public:
    void TearDown() override
    {
        // When no test asked for the server database there is nothing to drop, and no connection
        // is made.
        if (!created)
            return;
        // The connection to the test database is given up before that database is dropped.
        QSqlDatabase::removeDatabase(QStringLiteral("kestrova-test-db"));
        // A failed drop is only printed; it does not change the result of the tests.
        try {
            QSqlDatabase admin = openAdmin(adminConnection, QStringLiteral("postgres"));
            run(admin,
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(databaseName()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
};

} // namespace

bool TestServer::wanted()
{
    return qEnvironmentVariable("KESTROVA_TEST_BACKEND") == QLatin1String("postgresql");
}

bool TestServer::configured()
{
    return wanted() && !qEnvironmentVariable("KESTROVA_TEST_PGHOST").isEmpty();
}

engine::ServerAddress TestServer::address()
{
    if (!configured())
        throw std::runtime_error("no PostgreSQL test server configured (KESTROVA_TEST_PGHOST)");
    if (!created) {
        // PostgreSQL cannot drop or create the database a connection is using, so this goes
        // through "postgres".
        QSqlDatabase admin = openAdmin(adminConnection, QStringLiteral("postgres"));
        // Process ids are reused, so an earlier run may have left a database of this name; FORCE
        // also ends sessions still connected to it.
        run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(databaseName()));
        // template0 accepts an encoding that differs from the server's default, which template1
        // may refuse.
        run(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                       .arg(databaseName()));
        created = true;
    }
    engine::ServerAddress a = serverFromEnvironment();
    a.database = databaseName();
    return a;
}

void TestServer::reset()
{
    address();
    QSqlDatabase db = openAdmin(QStringLiteral("kestrova-test-db"), databaseName());
    // CASCADE takes everything in the schema along, and the schema is then created again empty for
    // the next fixture.
    run(db, QStringLiteral("DROP SCHEMA public CASCADE"));
    run(db, QStringLiteral("CREATE SCHEMA public"));
}

void TestServer::exec(const QString& sql)
{
    address();
    QSqlDatabase db = openAdmin(QStringLiteral("kestrova-test-db"), databaseName());
    QSqlQuery q(db);
    if (!q.exec(sql))
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

void refuseWrites(engine::Database& db, const QString& name, const QString& event,
                  const QString& table, const QString& message)
{
    // SQLite takes the refusal inside the trigger body, while PostgreSQL needs a trigger function,
    // created first because the trigger refers to it. Function and trigger can share the name, as
    // PostgreSQL keeps them in separate namespaces.
    if (!db.onServer()) {
        db.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, '%4'); "
                               "END")
                    .arg(name, event, table, message));
        return;
    }
    db.exec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                           "RAISE EXCEPTION '%2'; END $f$")
                .arg(name, message));
    db.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                .arg(name, event, table));
}

// A nonzero result is the exit code with which main returns before any test runs. GoogleTest takes
// ownership of the registered DropAtEnd and calls its TearDown after the last test.
int TestServer::prepareRun()
{
    if (!wanted())
        return 0;
    if (!configured()) {
        std::fprintf(stderr,
                     "SKIPPED: this run needs a PostgreSQL server; run it through "
                     "scripts/with-pg-cluster (make test does), which sets "
                     "KESTROVA_TEST_PGHOST, KESTROVA_TEST_PGPORT and KESTROVA_TEST_PGUSER.\n");
        return skipExitCode;
    }
    ::testing::AddGlobalTestEnvironment(new DropAtEnd);
    return 0;
}

} // namespace testutil
