// Aliases, the configuration file, new databases, durability and a second program.

#include "EngineFixture.h"

#include "engine/Errors.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using engine::DatabaseError;
using engine::Session;

// Below the tables, a session maps an alias to a directory and hands out the database for it,
// whose one connection is shared by the tables opened on it. These tests cover that path: aliases
// and their configuration file, building a new data file, the life of connections, transactions,
// and data changed or locked from outside. The default session is shared state, and closeDatabases
// lets go only of databases that no open table uses. A second program is played by a raw SQLite
// connection on the same file, whose handles must be gone before its name is removed. Tests that
// need the file are skipped on a server.
TEST_F(EngineTest, AliasesMatchWithoutCaseAndAreReplacedWhenRegisteredAgain)
{
    Session& s = Session::defaultSession();
    EXPECT_EQ(s.aliasDirectory(u"TEST"_s), dataDir());
    // The name differs from the fixture's "Test" only in case, so it replaces that entry, and the
    // list shows the new spelling alone.
    s.addStandardAlias(u"test"_s, u"/anderswo"_s);
    EXPECT_EQ(s.aliasNames(), QStringList{u"test"_s});
    // The reload reads the configuration from disk, so the new directory has to be saved before
    // it.
    s.saveConfigFile();
    s.reload();
    EXPECT_EQ(s.aliasDirectory(u"Test"_s), u"/anderswo"_s);
}

TEST_F(EngineTest, MissingAliasOrDirectoryIsNamedInTheError)
{
    Session& s = Session::defaultSession();
    try {
        s.database(u"Kestrova"_s);
        // By default FAIL ends the test by returning, not by throwing, so the handler below cannot
        // swallow it.
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"'Kestrova'"_s)) << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(configPath())) << qPrintable(e.message());
    }
    s.addStandardAlias(u"Weg"_s, dataDir() + u"/fehlt"_s);
    try {
        // The table opens through "Test" first, so the error that follows comes from the directory
        // of the other alias.
        open(u"Masch.db"_s).close();
        engine::Table& t = make(u"Masch.db"_s);
        // make() has set the alias "Test"; it must be replaced before open, which looks the
        // directory up.
        t.setDatabaseName(u"Weg"_s);
        t.open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(dataDir() + u"/fehlt"_s)) << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(u"Weg"_s));
    }
    // an unknown table is named too
    EXPECT_THROW(open(u"Nichtda.db"_s), DatabaseError);
}

TEST_F(EngineTest, TheLayoutIsReadBackAsItWasCreatedAndAnUnknownTypeIsNamed)
{
    engine::Table& codes = open(u"Codes.db"_s);
    engine::Database& db = *codes.database();
    for (const engine::TableDef& def : tables()) {
        SCOPED_TRACE(def.name.toStdString());
        const engine::TableSchema& schema = db.schema(def.name);
        // This has to stop the test on a mismatch, because the loop takes its range from the
        // definition and would read past a shorter schema list.
        ASSERT_EQ(schema.fields.size(), def.fields.size());
        for (qsizetype i = 0; i < def.fields.size(); ++i) {
            EXPECT_EQ(schema.fields[i].name, def.fields[i].name);
            EXPECT_TRUE(schema.fields[i].type == def.fields[i].type) << i;
            // Only text fields have a width of their own; the other types are declared with 0.
            if (def.fields[i].type == engine::FieldType::Text) {
                EXPECT_EQ(schema.fields[i].size, def.fields[i].size);
            }
        }
        ASSERT_EQ(schema.indexes.size(), def.indexes.size());
        for (qsizetype i = 0; i < def.indexes.size(); ++i) {
            EXPECT_EQ(schema.indexes[i].fields, def.indexes[i].fields);
            EXPECT_EQ(schema.indexes[i].unique, def.indexes[i].unique);
        }
    }

    // a column someone else added in a type of their own: the next reading names it
    db.exec(testutil::onTestServer() ? u"ALTER TABLE codes ADD COLUMN \"Menge\" integer"_s
                                     : u"ALTER TABLE codes ADD COLUMN \"Menge\" BLOB"_s);
    codes.close();
    // An open table would keep its database and the layout already read, so codes is closed first.
    // After this call db refers to a database that has been let go, and the check at the end asks
    // the session for a new one.
    Session::defaultSession().closeDatabases();
    try {
        open(u"Codes.db"_s);
        FAIL() << "a table with an unknown type opened";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"'Menge'"_s)) << qPrintable(e.message());
        // The type is quoted as the database names it, which differs between server and file.
        EXPECT_TRUE(e.message().contains(testutil::onTestServer() ? u"'integer'"_s : u"'BLOB'"_s))
            << qPrintable(e.message());
    }
    EXPECT_THROW(Session::defaultSession().database(u"Test"_s).schema(u"Fehlt.db"_s),
                 DatabaseError);
}

TEST_F(EngineTest, ANewDatabaseIsCreatedInAnExistingDirectoryOnly)
{
    SKIP_ON_SERVER("the data file");
    const QString file = dataDir() + u"/kestrova.sqlite"_s;
    // Registering the alias creates nothing; the file appears when the first table is opened.
    EXPECT_FALSE(QFile::exists(file));
    engine::Table& t = open(u"Codes.db"_s);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(t.recordCount(), 0);
}

TEST_F(EngineTest, APostIsDurableAndTheJournalIsSafe)
{
    SKIP_ON_SERVER("the data file");
    {
        // The fixture owns the table, so it stays open after this block. The raw connection below
        // therefore finds the row only because the post has committed it.
        engine::Table& t = open(u"Masch.db"_s);
        t.insertRecord({u"A"_s, u"Walze"_s});
    }
    // straight from the file, through a connection of its own
    {
        // The block ends the life of raw and q before the name is removed. Qt requires this, as a
        // connection must not be removed while handles or queries still use it.
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        raw.setDatabaseName(dataDir() + u"/kestrova.sqlite"_s);
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec(u"SELECT \"Name\" FROM masch"_s));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), u"Walze"_s);
        // SQLite keeps the WAL mode in the file itself, so a foreign connection sees what the
        // engine has set.
        ASSERT_TRUE(q.exec(u"PRAGMA journal_mode"_s) && q.next());
        EXPECT_EQ(q.value(0).toString(), u"wal"_s);
    }
    QSqlDatabase::removeDatabase(u"raw"_s);
    Session::defaultSession().closeDatabases();
    engine::Table& again = open(u"Masch.db"_s);
    EXPECT_EQ(again.fieldByName(u"Name"_s)->asString(), u"Walze"_s);
}

// The engine's own connections to database files (each Database has one).
static int engineConnections()
{
    // The prefix leaves out the connections the tests open themselves, such as "raw" and "other".
    int n = 0;
    for (const QString& name : QSqlDatabase::connectionNames())
        n += name.startsWith(u"kestrova-"_s) ? 1 : 0;
    return n;
}

TEST_F(EngineTest, ClosingTheDatabasesKeepsTheOneAnOpenTableUses)
{
    SKIP_ON_SERVER("the data file");
    engine::Table& t = open(u"Masch.db"_s);
    t.insertRecord({u"A"_s, u"Walze"_s});
    engine::Database* db = t.database();
    ASSERT_EQ(engineConnections(), 1);

    Session::defaultSession().closeDatabases();
    EXPECT_EQ(engineConnections(), 1);
    // the table still reads and writes through its connection ...
    t.insertRecord({u"B"_s, u"Bagger"_s});
    EXPECT_EQ(column(t, u"Nr"_s), (QStringList{u"A"_s, u"B"_s}));
    // ... which a table opened now shares
    engine::Table& other = open(u"Masch.db"_s);
    // Comparing the pointers shows that it is the same Database object, not a second one on the
    // same file.
    EXPECT_EQ(other.database(), db);
    EXPECT_EQ(column(other, u"Name"_s), (QStringList{u"Walze"_s, u"Bagger"_s}));

    // the same goes for a reload of the configuration
    Session::defaultSession().reload();
    EXPECT_EQ(engineConnections(), 1);
    EXPECT_EQ(other.recordCount(), 2);

    // closed tables no longer hold it: the next call closes it, and a new one reads the file
    t.close();
    other.close();
    // Both tables had to be closed before this, since either one alone would keep the connection.
    // The pointer db must not be used from here on.
    Session::defaultSession().closeDatabases();
    EXPECT_EQ(engineConnections(), 0);
    engine::Table& again = open(u"Masch.db"_s);
    EXPECT_EQ(column(again, u"Nr"_s), (QStringList{u"A"_s, u"B"_s}));
}

TEST_F(EngineTest, ASecondProgramHoldingTheDataGivesAClearErrorAndKeepsTheRow)
{
    SKIP_ON_SERVER("the data file");
    engine::Table& t = open(u"Masch.db"_s);
    t.insertRecord({u"A"_s});
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
        other.setDatabaseName(dataDir() + u"/kestrova.sqlite"_s);
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        // IMMEDIATE takes the write lock at once. A plain BEGIN would take none until its first
        // write, and the post below would go through.
        ASSERT_TRUE(lock.exec(u"BEGIN IMMEDIATE"_s));
        t.append();
        t.fieldByName(u"Nr"_s)->setAsString(u"B"_s);
        try {
            t.post();
            FAIL() << "posted while another program held the write lock";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(u"anderen Programm"_s)) << qPrintable(e.message());
        }
        // The failed post leaves the row in insert state with its values. Once the lock is
        // released, the second post can store the same row without any new input.
        EXPECT_EQ(t.state(), engine::TableState::Insert);
        ASSERT_TRUE(lock.exec(u"ROLLBACK"_s));
    }
    QSqlDatabase::removeDatabase(u"other"_s);
    t.post();
    EXPECT_EQ(column(t, u"Nr"_s), (QStringList{u"A"_s, u"B"_s}));
}

TEST_F(EngineTest, RowsAnotherProgramCommitsAreShownWhileTheProgramWaits)
{
    engine::Table& t = open(u"Codes.db"_s);
    t.insertRecord({u"A"_s});
    // Counting makes the table read its rows before the other program writes, so the two rows
    // awaited below must come from a later reading.
    ASSERT_EQ(t.recordCount(), 1);
    // the other program writes through a connection of its own; a file is looked at every
    // few seconds, a server sends a notice at the commit
    const QString insert = u"INSERT INTO codes (\"Code\", \"Text\") VALUES ('B', 'nebenan')"_s;
    if (testutil::onTestServer()) {
        testutil::TestServer::exec(insert);
    } else {
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
            other.setDatabaseName(dataDir() + u"/kestrova.sqlite"_s);
            ASSERT_TRUE(other.open());
            QSqlQuery q(other);
            ASSERT_TRUE(q.exec(insert)) << qPrintable(q.lastError().text());
        }
        QSqlDatabase::removeDatabase(u"other"_s);
    }
    // qWaitFor keeps the event loop running between its checks, so timers and notices can arrive;
    // a plain sleep would hold them back. Ten seconds leave room for a look every few seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.recordCount() == 2; }, 10000));
    EXPECT_EQ(column(t, u"Text"_s), (QStringList{QString(), u"nebenan"_s}));
}

TEST_F(EngineTest, ANewDatabaseIsBuiltAsideAndNeverReplacesAnotherProgramsFile)
{
    SKIP_ON_SERVER("the data file");
    const QString file = dataDir() + u"/kestrova.sqlite"_s;
    auto entries = [this] { return QDir(dataDir()).entryList(QDir::Files); };
    Session& s = Session::defaultSession();

    // a set-up that fails leaves nothing behind
    s.setNewDatabaseHook([](engine::Database& db) {
        createSchema(db);
        throw DatabaseError(u"Platte voll"_s);
    });
    EXPECT_THROW(open(u"Masch.db"_s), DatabaseError);
    EXPECT_TRUE(entries().isEmpty()) << qPrintable(entries().join(u' '));

    // another program creates the file while ours is being built: its file stays and is used,
    // whether our set-up fails ...
    auto otherProgram = [file] {
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
        other.setDatabaseName(file);
        EXPECT_TRUE(other.open());
        QSqlQuery(other).exec(u"CREATE TABLE codes (\"Code\" TEXT(3), \"Text\" TEXT(20))"_s);
        QSqlQuery(other).exec(u"INSERT INTO codes VALUES ('ABC', 'vom anderen')"_s);
        other.close();
    };
    s.setNewDatabaseHook([&](engine::Database& db) {
        createSchema(db);
        otherProgram();
        throw DatabaseError(u"Platte voll"_s);
    });
    EXPECT_THROW(open(u"Masch.db"_s), DatabaseError);
    QSqlDatabase::removeDatabase(u"other"_s);
    // Only the other program's file is left; what our failed set-up had built is gone.
    EXPECT_EQ(entries(), QStringList{u"kestrova.sqlite"_s});
    // ... or succeeds
    QFile::remove(file);
    // The file was deleted just before, so the set-up runs again. This time it finishes, and its
    // result must give way to the file that appeared meanwhile.
    s.setNewDatabaseHook([&](engine::Database& db) {
        createSchema(db);
        otherProgram();
    });
    engine::Table& codes = open(u"Codes.db"_s);
    QSqlDatabase::removeDatabase(u"other"_s);
    // Our own set-up creates codes without rows, so this text proves that the other program's file
    // is in use.
    EXPECT_EQ(codes.fieldByName(u"Text"_s)->asString(), u"vom anderen"_s);
    EXPECT_THROW(open(u"Masch.db"_s), DatabaseError); // the other program's file has no such table
    EXPECT_FALSE(entries().join(u' ').contains(u".neu-"_s)) << qPrintable(entries().join(u' '));
}

TEST_F(EngineTest, ARollbackThatFailsIsReportedAndLaterWritesWork)
{
    SKIP_ON_SERVER("the data file");
    engine::Table& t = open(u"Masch.db"_s);
    engine::Database& db = *t.database();
    // Finds the engine's connection by its file path. The false keeps QSqlDatabase::database from
    // opening a closed connection during the search. The handle returned shares the engine's
    // connection, so closing it closes the engine's too.
    auto connectionOf = [&db] {
        for (const QString& name : QSqlDatabase::connectionNames())
            if (QSqlDatabase::database(name, false).databaseName() == db.filePath())
                return QSqlDatabase::database(name, false);
        return QSqlDatabase();
    };

    // a transaction that SQLite ended by itself needs no rollback: the first error passes on
    db.exec(u"CREATE TRIGGER zurueck BEFORE INSERT ON codes "
            "BEGIN SELECT RAISE(ROLLBACK, 'abgelehnt'); END"_s);
    engine::Table& codes = open(u"Codes.db"_s, u"TTblCodes"_s);
    try {
        // RAISE(ROLLBACK) ends the transaction inside SQLite, and a further rollback would find
        // none to end. The message must carry the trigger's text and no complaint about a
        // rollback.
        codes.insertRecord({u"X"_s});
        FAIL() << "the trigger let the row in";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"abgelehnt"_s)) << qPrintable(e.message());
        EXPECT_FALSE(e.message().contains(u"zurückgenommen"_s)) << qPrintable(e.message());
    }

    // the connection is lost in the middle of a transaction: the rollback cannot run
    try {
        db.transaction([&] {
            t.insertRecord({u"A"_s, u"halb"_s});
            // Closing in mid-transaction makes SQLite discard the row just inserted. The error
            // thrown next asks for a rollback that has no connection left, so the message must
            // report both failures.
            connectionOf().close();
            throw DatabaseError(u"Schreibfehler"_s);
        });
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"Schreibfehler"_s)) << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(u"nicht zurückgenommen"_s)) << qPrintable(e.message());
    }
    // nothing of it was kept, and the next write goes through
    t.refresh();
    // Row A was never committed and went with the lost connection. That the refresh can read at
    // all shows that the table has a working connection again.
    EXPECT_EQ(t.recordCount(), 0);
    t.insertRecord({u"B"_s, u"ganz"_s});
    // A transaction still counted as open after the failure would get in the way of this one. The
    // raw connection then has to find B and C, committed and without A.
    db.transaction([&] { t.insertRecord({u"C"_s}); });
    QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
    raw.setDatabaseName(db.filePath());
    ASSERT_TRUE(raw.open());
    QSqlQuery q(raw);
    ASSERT_TRUE(q.exec(u"SELECT \"Nr\" FROM masch ORDER BY 1"_s));
    QStringList stored;
    while (q.next())
        stored << q.value(0).toString();
    EXPECT_EQ(stored, (QStringList{u"B"_s, u"C"_s}));
    // These variables live until the end of the test, so they are emptied by hand: first the
    // query, then the handle, and only then may the name be removed.
    q = QSqlQuery();
    raw.close();
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"raw"_s);
}
