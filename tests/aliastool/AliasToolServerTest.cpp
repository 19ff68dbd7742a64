// TalvenBauAlias --server … --umziehen against the PostgreSQL test server: a park written
// into a data file through the engine is moved, read back through the engine from both
// stores and compared value by value; a move onto a filled server and a copy that the
// server changes on its way are refused with nothing left behind.

#include "ToolRun.h"

#include "data/Layouts.h"
#include "engine/Database.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/Values.h"
#include "util/QtPrinters.h"
#include "util/TempDataDir.h"
#include "util/TestServer.h"

#include <QDate>
#include <QSettings>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace Qt::StringLiterals;
using aliastooltest::fileDigest;
using aliastooltest::runTool;
using aliastooltest::ToolRun;

namespace {

// The default session is shared by the helpers and the tests, so aliases and open databases
// outlast a single call. Tests therefore close databases before the tool runs and reload the
// aliases when they need what the tool wrote to the config file.
engine::Session& session()
{
    return engine::Session::defaultSession();
}

// The tables a move must bring to the server. serverTables() looks only at these names, so a table
// missing from the list would go unnoticed there. The private settings are not among them, as
// their alias KestrovaPriv stays with the file.
const QStringList sharedTables{u"KfzStamm.db"_s,  u"TerminKz.db"_s, u"KfzVar.DB"_s,
                               u"KfzMonat.DB"_s,  u"KfzHisto.DB"_s, u"Kfzsyste.DB"_s,
                               u"KfzGruppe.db"_s, u"HILFE.DB"_s,    u"KfzStort.db"_s};

// Every row of a table as the engine reads it, by row id.
struct Contents {
    // In the order of the table's fields; position f in a row's value list belongs to fields[f].
    QList<engine::FieldDef> fields;
    // Sorted by row id, so two stores that deliver their rows in a different order still compare
    // alike.
    std::map<qint64, QVariantList> rows;
};

// Takes the stored values instead of formatted text, and keys them by bookmark, which serves as
// the row id. The alias decides which store is read: the same table name under "Datei" and
// "Kestrova" gives the two sides of a comparison.
Contents readTable(const QString& alias, const QString& table)
{
    engine::Table t(u"Lesen"_s);
    t.setDatabaseName(alias);
    t.setTableName(table);
    t.open();
    Contents contents;
    for (int f = 0; f < t.fieldCount(); ++f)
        contents.fields << t.field(f)->def();
    for (int row = 0; row < t.recordCount(); ++row) {
        QVariantList values;
        for (int f = 0; f < t.fieldCount(); ++f)
            values << t.storedValueAt(row, *t.field(f));
        contents.rows[t.bookmarkAt(row)] = values;
    }
    t.close();
    return contents;
}

// Compares from the outside in: number of fields, their definitions, row ids, then the values. A
// failed ASSERT leaves only this function, so the caller goes on with its next table.
void expectSameContents(const QString& table, const Contents& file, const Contents& server)
{
    SCOPED_TRACE(qPrintable(table));
    // Must hold before the loops below, which index the server's fields with the file's positions.
    ASSERT_EQ(file.fields.size(), server.fields.size());
    for (qsizetype f = 0; f < file.fields.size(); ++f) {
        EXPECT_EQ(file.fields[f].name, server.fields[f].name);
        EXPECT_EQ(file.fields[f].type, server.fields[f].type);
        EXPECT_EQ(file.fields[f].size, server.fields[f].size);
    }
    std::vector<qint64> fileIds, serverIds;
    for (const auto& [id, values] : file.rows)
        fileIds.push_back(id);
    for (const auto& [id, values] : server.rows)
        serverIds.push_back(id);
    // With equal ids the at(id) below cannot throw; a lost or renumbered row is reported here as a
    // difference between the two lists.
    ASSERT_EQ(fileIds, serverIds);
    for (const auto& [id, values] : file.rows) {
        // storedEqual() gets the field definition along with both values, so the comparison
        // follows the field and not just the QVariant types.
        const QVariantList& there = server.rows.at(id);
        for (qsizetype f = 0; f < file.fields.size(); ++f)
            EXPECT_TRUE(engine::storedEqual(file.fields[f], values[f], there[f]))
                << "row " << id << ", " << qPrintable(file.fields[f].name) << ": "
                << qPrintable(values[f].toString()) << " / " << qPrintable(there[f].toString());
    }
}

// A row written through the engine: field name and value, an invalid value left empty.
using Row = QList<std::pair<QString, QVariant>>;

// Posts the rows one by one in list order and returns the row id of the last, or -1 for an empty
// list. The order matters to the tests, which expect the ids to count up with it.
qint64 insertRows(const QString& alias, const QString& table, const QList<Row>& rows)
{
    engine::Table t(u"Schreiben"_s);
    t.setDatabaseName(alias);
    t.setTableName(table);
    t.open();
    qint64 last = -1;
    for (const Row& row : rows) {
        t.insert();
        // Fields that a row does not name are not touched, just like those given an invalid value;
        // this is how the park gets its empty money, dates and numbers.
        for (const auto& [field, value] : row)
            if (value.isValid())
                t.fieldByName(field)->setValue(value);
        t.post();
        // Read after post(), while the table still stands on the new row.
        last = t.bookmark();
    }
    t.close();
    return last;
}

// Exactly 300 characters: the sentence with its trailing space has 64, so four copies give 256,
// the fifth gives 320, and left() cuts the rest. The umlauts make the text longer in UTF-8 bytes
// than in characters, which a length limit counted in bytes would reveal.
QString longMemo()
{
    QString memo;
    while (memo.size() < 300)
        memo += u"Hydraulikschlauch getauscht, Öl nachgefüllt; Prüfung bestanden. "_s;
    return memo.left(300);
}

// Gives each test an emptied server and its own installation folder with a filled data file. On
// leaving SetUp() the databases are closed, the config file is saved and the digest of the data
// file is known, so a test can run the tool at once.
class AliasToolServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp() and the test body does not run, but TearDown() still does;
        // it may rely on nothing that is set up below this point.
        if (!testutil::TestServer::configured())
            GTEST_SKIP() << "needs the PostgreSQL test server: run with "
                            "KESTROVA_TEST_BACKEND=postgresql and KESTROVA_TEST_PG* through "
                            "scripts/with-pg-cluster (ctest does)";
        server = testutil::TestServer::address();
        testutil::TestServer::reset();
        // The session may still hold databases and aliases from an earlier test; both are dropped
        // before the new folder's aliases are added.
        session().closeDatabases();
        session().reload();
        // Has to be set before writePark() opens its first table. The new database also brings
        // rows of its own: writePark() fills six of the nine shared tables, yet the first test
        // finds rows in all of them.
        session().setNewDatabaseHook(&data::createNewDatabase);
        // "Datei" keeps reading the file after Kestrova has gone to the server
        for (const QString& alias : {u"Kestrova"_s, u"KestrovaPriv"_s, u"Datei"_s})
            session().addStandardAlias(alias, install.dataDir());
        // The tool gets only the installation folder as its argument, so it can learn the aliases
        // from the saved file but not from this session.
        session().saveConfigFile();
        writePark();
        // Closed before the digest is taken, so that no connection of this session can still
        // change the file afterwards.
        session().closeDatabases();
        parkFile = install.dataDir() + u"/kestrova.sqlite"_s;
        parkBefore = fileDigest(parkFile);
        // Two empty digests would compare equal and let the "file unchanged" checks pass without
        // proving anything.
        ASSERT_FALSE(parkBefore.isEmpty());
    }

    void TearDown() override
    {
        session().closeDatabases();
        // The hook belongs to the shared session and would otherwise stay in force for tests
        // outside this fixture.
        session().setNewDatabaseHook({});
    }

    // A few machines with umlauts, quotes and empty money, dates and numbers (one deleted, so
    // the row ids have a gap), their cost lines, month rows and history, groups and places.
    void writePark()
    {
        // The row ids follow the order of the list: BG-Ä01 gets 1, WEG-02 gets 2, RL-ß03 gets 3
        // and KR-04 gets 4. The first test looks machines up by these numbers, so a new machine
        // belongs at the end, and the expected counts change with it.
        const QString alias = u"Kestrova"_s;
        insertRows(alias, u"KfzStamm.db"_s,
                   {{{u"IdentNummer"_s, u"BG-Ä01"_s},
                     {u"Bezeichnung1"_s, u"Kettenbagger Größe XL"_s},
                     {u"Hersteller/Typ"_s, u"Müller & Söhne"_s},
                     {u"Anschaffungspreis"_s, 125000.5},
                     {u"Anschaffung"_s, QDate(2019, 3, 31)},
                     {u"TÜVTermin"_s, QDate(2025, 2, 28)},
                     {u"Betriebsstunden"_s, 1234.25},
                     {u"Memo"_s, longMemo()}},
                    {{u"IdentNummer"_s, u"WEG-02"_s}},
                    {{u"IdentNummer"_s, u"RL-ß03"_s},
                     {u"Bezeichnung1"_s, u"Radlader 'Öl' \\ Pfad"_s},
                     {u"Gruppe"_s, u"Erdbewegung"_s}},
                    {{u"IdentNummer"_s, u"KR-04"_s},
                     {u"Bezeichnung1"_s, u"Kran \"groß\"; 50 t"_s},
                     {u"Anschaffungspreis"_s, 0.1},
                     {u"Finanzierung"_s, 0.2},
                     {u"Betriebsstunden"_s, 0.0},
                     {u"Memo"_s, u"kurz"_s}}});
        {
            engine::Table stamm(u"Loeschen"_s);
            stamm.setDatabaseName(alias);
            stamm.setTableName(u"KfzStamm.db"_s);
            stamm.open();
            // Without a hit, remove() would delete whichever row happens to be current.
            ASSERT_TRUE(stamm.findKey({u"WEG-02"_s}));
            stamm.remove();
            stamm.close();
        }
        // Three of the four lines have a BelegDatum and two have Benzinkosten, 0.1 and 0.2, which
        // have no exact binary form. The rollback test depends on these rows: its message about 3
        // filled values counts the dates here.
        insertRows(alias, u"KfzVar.DB"_s,
                   {{{u"IdentNummer"_s, u"BG-Ä01"_s},
                     {u"BelegDatum"_s, QDate(2023, 1, 15)},
                     {u"BelegNummer"_s, u"R-1"_s},
                     {u"ReparaturKosten"_s, 1234.56},
                     {u"Bemerkung"_s, u"Hydraulik geprüft"_s},
                     {u"Jahr"_s, u"2023"_s},
                     {u"Monat"_s, u"Januar"_s}},
                    {{u"IdentNummer"_s, u"BG-Ä01"_s}, {u"Benzinkosten"_s, 0.1}},
                    {{u"IdentNummer"_s, u"BG-Ä01"_s},
                     {u"BelegDatum"_s, QDate(2023, 2, 1)},
                     {u"Benzinkosten"_s, 0.2},
                     {u"BenzinLiter"_s, 40.5},
                     {u"Bemerkung"_s, u"Tankfüllung"_s}},
                    {{u"IdentNummer"_s, u"RL-ß03"_s},
                     {u"BelegDatum"_s, QDate(2023, 3, 3)},
                     {u"BelegNummer"_s, u"Ü-7"_s},
                     {u"SonstigeKosten1"_s, 99999999.99},
                     {u"Bemerkung"_s, u"Überführung"_s}}});
        // 0.30000000000000004 is what 0.1 + 0.2 gives in doubles. A copy that passes through text
        // with 15 digits would arrive as 0.3 and fail the comparison.
        insertRows(alias, u"KfzMonat.DB"_s,
                   {{{u"IdentNummer"_s, u"BG-Ä01"_s},
                     {u"AuswJahr"_s, u"2023"_s},
                     {u"AuswMonatNum"_s, 1.0},
                     {u"AuswMonatText"_s, u"Januar"_s},
                     {u"GesamtKosten"_s, 1234.56},
                     {u"ReparaturKosten"_s, 1234.56}},
                    {{u"IdentNummer"_s, u"BG-Ä01"_s},
                     {u"AuswJahr"_s, u"2023"_s},
                     {u"AuswMonatNum"_s, 2.0},
                     {u"AuswMonatText"_s, u"Februar"_s},
                     {u"GesamtKosten"_s, 0.30000000000000004},
                     {u"VerbrauchLiter"_s, 40.5}}});
        // The long text is cut to 255 characters here, and the second row has no date, so an empty
        // date is moved in this table as well.
        insertRows(alias, u"KfzHisto.DB"_s,
                   {{{u"KfzNr"_s, u"BG-Ä01"_s},
                     {u"Datum"_s, QDate(2022, 11, 30)},
                     {u"Kosten"_s, 4711.11},
                     {u"Info"_s, longMemo().left(255)}},
                    {{u"KfzNr"_s, u"RL-ß03"_s}, {u"Reserve1"_s, u"ohne Datum"_s}}});
        insertRows(alias, u"KfzGruppe.db"_s,
                   {{{u"Gruppe"_s, u"Erdbewegung"_s}}, {{u"Gruppe"_s, u"Hebezeuge"_s}}});
        insertRows(alias, u"KfzStort.db"_s, {{{u"Standort"_s, u"Lager Süd"_s}}});
    }

    // The full command line of a move. The test without a move takes --umziehen out again and
    // keeps the rest, so both kinds of run address the same server database.
    QStringList moveArguments() const
    {
        return {install.dir(),   u"--umziehen"_s, u"--server"_s,
                server.host,     u"--port"_s,     QString::number(server.port),
                u"--database"_s, server.database, u"--user"_s,
                server.user};
    }

    // Which shared tables the server database has, with their row counts.
    std::map<QString, qint64> serverTables() const
    {
        // A missing table has no entry and an empty one has the count 0, so comparing two maps
        // also shows a table that was created but left empty.
        std::map<QString, qint64> tables;
        // Connects directly and not through a session alias, so that looking at the server does
        // not lay out a new database there.
        engine::Database db(server);
        for (const QString& table : sharedTables)
            if (db.hasTable(table)) {
                QSqlQuery& q =
                    db.prepared(u"SELECT COUNT(*) FROM %1"_s.arg(engine::sqlTableName(table)));
                db.exec(q);
                // -1 cannot be mistaken for a real count, should the query return no row.
                tables[table] = q.next() ? q.value(0).toLongLong() : -1;
                q.finish();
            }
        return tables;
    }

    testutil::TempDataDir install;
    engine::ServerAddress server;
    QString parkFile;
    QByteArray parkBefore;
};

} // namespace

TEST_F(AliasToolServer, MovesTheParkWithEveryValueAndRowIdAndRegistersTheAlias)
{
    const ToolRun run = runTool(moveArguments());
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.isEmpty()) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains(u"KfzStamm.db: 3 Datensätze"_s)) << qPrintable(run.out);
    EXPECT_TRUE(run.out.contains(u"KfzVar.DB: 4 Datensätze"_s)) << qPrintable(run.out);
    // the old file stays as it was, the fallback
    EXPECT_EQ(fileDigest(parkFile), parkBefore);

    // This session still knows Kestrova as the data file. Only after reading the config file again
    // does the name lead to the server, while "Datei" keeps leading to the file; without this the
    // loop below would compare the file with itself.
    session().reload();
    EXPECT_TRUE(session().aliasOnServer(u"Kestrova"_s));
    // The alias keeps its directory although its shared tables are now on the server.
    EXPECT_EQ(session().aliasDirectory(u"Kestrova"_s), install.dataDir());
    EXPECT_FALSE(session().aliasOnServer(u"KestrovaPriv"_s));
    EXPECT_EQ(session().aliasDirectory(u"KestrovaPriv"_s), install.dataDir());
    EXPECT_EQ(session().aliasDirectory(u"Datei"_s), install.dataDir());

    for (const QString& table : sharedTables) {
        const Contents file = readTable(u"Datei"_s, table);
        const Contents onServer = readTable(u"Kestrova"_s, table);
        expectSameContents(table, file, onServer);
        // every table of the park has rows, so the comparison compares something
        EXPECT_FALSE(onServer.rows.empty()) << qPrintable(table);
    }

    // a few values as they were written, not only as the file has them
    const Contents machines = readTable(u"Kestrova"_s, u"KfzStamm.db"_s);
    // Fatal on a mismatch, because the at() calls below need the rows 1, 3 and 4.
    ASSERT_EQ(machines.rows.size(), 3u);
    EXPECT_EQ(machines.rows.count(2), 0u); // the deleted machine's number stays free
    // Finds a field's position by name. An unknown name is recorded as a failure and gives 0, so
    // the index stays valid and the remaining checks still run.
    const auto field = [&](const char* name) {
        for (qsizetype f = 0; f < machines.fields.size(); ++f)
            if (machines.fields[f].name == QString::fromUtf8(name))
                return f;
        ADD_FAILURE() << name;
        return qsizetype(0);
    };
    const QVariantList& bagger = machines.rows.at(1);
    EXPECT_EQ(bagger[field("IdentNummer")].toString(), u"BG-Ä01"_s);
    EXPECT_EQ(bagger[field("Memo")].toString(), longMemo());
    EXPECT_EQ(bagger[field("Anschaffungspreis")].toDouble(), 125000.5);
    // The engine stores a date as ISO text, so QDate(2025, 2, 28) comes back as this string.
    EXPECT_EQ(bagger[field("TÜVTermin")].toString(), u"2025-02-28"_s);
    const QVariantList& lader = machines.rows.at(3);
    EXPECT_EQ(lader[field("Bezeichnung1")].toString(), u"Radlader 'Öl' \\ Pfad"_s);
    // Empty must arrive as an invalid value, not as 0 or an empty text. KR-04 is the counterpart:
    // its Betriebsstunden were written as a real 0.0.
    for (const char* empty : {"Anschaffungspreis", "Anschaffung", "Betriebsstunden", "Memo"})
        EXPECT_FALSE(lader[field(empty)].isValid()) << empty;
    // Compared without a tolerance on purpose: the move must keep the very same double.
    EXPECT_EQ(machines.rows.at(4)[field("Anschaffungspreis")].toDouble(), 0.1);

    // the program's next machine on the server gets the next free number
    EXPECT_EQ(insertRows(u"Kestrova"_s, u"KfzStamm.db"_s, {{{u"IdentNummer"_s, u"NEU-05"_s}}}), 5);
}

TEST_F(AliasToolServer, RegistersTheServerAliasWithoutMovingAndSaysTheParkStaysInTheFile)
{
    QStringList arguments = moveArguments();
    // What remains is a valid call that only registers the alias.
    arguments.removeAll(u"--umziehen"_s);
    const ToolRun run = runTool(arguments);
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.isEmpty()) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains(u"Hinweis"_s) && run.out.contains(parkFile) &&
                run.out.contains(u"--umziehen"_s))
        << qPrintable(run.out);

    // the keys as an administrator would write them, and no password among them
    QSettings ini(install.configPath(), QSettings::IniFormat);
    // Kestrova has both the server keys and its Path, while KestrovaPriv stays a local alias.
    // Values are compared as text because an INI file hands numbers such as the port back as
    // strings.
    const QList<std::pair<QString, QVariant>> expected{
        {u"Kestrova/Driver"_s, u"POSTGRESQL"_s},  {u"Kestrova/Host"_s, server.host},
        {u"Kestrova/Port"_s, server.port},        {u"Kestrova/Database"_s, server.database},
        {u"Kestrova/User"_s, server.user},        {u"Kestrova/Path"_s, install.dataDir()},
        {u"KestrovaPriv/Driver"_s, u"PARADOX"_s}, {u"KestrovaPriv/Path"_s, install.dataDir()},
        {u"Datei/Path"_s, install.dataDir()},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(ini.value(key).toString(), value.toString()) << qPrintable(key);
    EXPECT_FALSE(ini.contains(u"Kestrova/Password"_s));

    // connecting created nothing: the program lays out the empty database on first use
    EXPECT_TRUE(serverTables().empty());
    EXPECT_EQ(fileDigest(parkFile), parkBefore);
}

TEST_F(AliasToolServer, MoveOntoAFilledServerIsRefusedWithNothingChanged)
{
    struct Case {
        const char* what;
        // Puts data on the emptied server. It returns void, which the ASSERT inside one of the
        // lambdas requires.
        std::function<void()> fill;
        QStringList named; // the tables the refusal names
    };
    // The two cases reach a filled server by different ways: through the tool itself and through
    // the program's own first use. The second also checks the singular "Datensatz", and that
    // tables filled by the layout alone, such as TerminKz.db, are named in the refusal.
    const QList<Case> cases{
        {"a park moved there before",
         [&] { ASSERT_EQ(runTool(moveArguments()).exitCode, 0); },
         {u"KfzStamm.db (3 Datensätze)"_s, u"KfzVar.DB (4 Datensätze)"_s}},
        {"a new park the program laid out there, with one machine",
         [&] {
             // A separate alias leads to the server, since Kestrova still means the data file in
             // this session. The first open lays out the tables through the hook from SetUp().
             session().addServerAlias(u"Server"_s, server);
             insertRows(u"Server"_s, u"KfzStamm.db"_s, {{{u"IdentNummer"_s, u"X-1"_s}}});
             session().closeDatabases();
         },
         {u"KfzStamm.db (1 Datensatz)"_s, u"TerminKz.db"_s, u"Kfzsyste.DB"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TestServer::reset();
        c.fill();
        // Taken after fill() and before the run, so the comparison covers what the refused move
        // did and not what the preparation did.
        const std::map<QString, qint64> tablesBefore = serverTables();
        session().addServerAlias(u"Vorher"_s, server);
        const Contents before = readTable(u"Vorher"_s, u"KfzStamm.db"_s);
        // Closing ends this session's connection before the tool runs, and makes the later read
        // under the same alias open the database afresh.
        session().closeDatabases();
        // Must come after fill(): in the first case the successful move has itself just rewritten
        // the config file.
        const QByteArray configBefore = fileDigest(install.configPath());

        const ToolRun run = runTool(moveArguments());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(u"enthält schon Daten"_s)) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains(u"nie überschrieben"_s)) << qPrintable(run.err);
        for (const QString& table : c.named)
            EXPECT_TRUE(run.err.contains(table)) << qPrintable(table) << qPrintable(run.err);
        EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
        EXPECT_EQ(fileDigest(install.configPath()), configBefore);
        EXPECT_EQ(serverTables(), tablesBefore);
        // Equal row counts would not show a changed value, so the machines are also compared field
        // by field.
        expectSameContents(u"KfzStamm.db"_s, before, readTable(u"Vorher"_s, u"KfzStamm.db"_s));
        session().closeDatabases();
        EXPECT_EQ(fileDigest(parkFile), parkBefore);
    }
}

TEST_F(AliasToolServer, CopyThatDiffersFromTheFileIsRolledBack)
{
    // The server changes what arrives through a trigger on a table that is already there,
    // empty and laid out as in the file (so the move uses it): the check must see it.
    struct Case {
        // Inserted as %1 into the trigger's body, ahead of RETURN NEW; the closing semicolon is
        // added there.
        QString change;   // a plpgsql statement on NEW
        QString reported; // what the message names
    };
    // Each case is a change that a simpler check would miss. The factor 1 + 1e-15 lifts 40.5 by
    // only about 4e-14, which disappears when a sum is rounded to 15 digits. upper() keeps the
    // number of filled texts, and shifting rowid by 100 keeps all field values. With BelegDatum
    // set to NULL the number of rows still fits, but the file's three dates are gone.
    const QList<Case> cases{
        {uR"(NEW."ReparaturKosten" := NEW."ReparaturKosten" + 0.01)"_s,
         u"Feld 'ReparaturKosten': Summe"_s},
        {uR"(NEW."BenzinLiter" := NEW."BenzinLiter" * (1 + 1e-15))"_s,
         u"Feld 'BenzinLiter': Summe"_s},
        {uR"(NEW."Bemerkung" := upper(NEW."Bemerkung"))"_s,
         u"Feld 'Bemerkung': die Texte weichen ab"_s},
        {uR"(NEW."BelegDatum" := NULL)"_s, u"Feld 'BelegDatum': 3 gefüllte Werte"_s},
        {u"NEW.rowid := NEW.rowid + 100"_s, u"Satznummern"_s},
    };
    // Uses the program's own definition, so the prepared table has the layout of the one in the
    // file. An unknown name gives a definition without fields, which the ASSERT below catches.
    const engine::TableDef costLines = [] {
        for (const engine::TableDef& def : data::tableDefs())
            if (def.name == u"KfzVar.DB"_s)
                return def;
        return engine::TableDef{};
    }();
    ASSERT_FALSE(costLines.fields.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.change));
        // Also has to clear away the previous case's function and trigger, as a plain CREATE
        // FUNCTION fails when the same function already exists.
        testutil::TestServer::reset();
        {
            engine::Database db(server);
            db.createTable(costLines);
        }
        testutil::TestServer::exec(
            u"CREATE FUNCTION verfaelschen() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
            "%1; RETURN NEW; END $f$"_s.arg(c.change));
        // Follows the function, which must exist when the trigger names it. BEFORE INSERT is what
        // makes the altered NEW the row that gets stored. kfzvar is the SQL name of KfzVar.DB.
        testutil::TestServer::exec(u"CREATE TRIGGER verfaelschen BEFORE INSERT ON kfzvar FOR "
                                   "EACH ROW EXECUTE FUNCTION verfaelschen()"_s);
        const QByteArray configBefore = fileDigest(install.configPath());

        const ToolRun run = runTool(moveArguments());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(u"Die Kopie der Tabelle 'KfzVar.DB'"_s))
            << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains(c.reported)) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains(u"Es wurde nichts auf dem Server gespeichert."_s))
            << qPrintable(run.err);
        EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
        // The alias must not be switched to the server when the copy was rejected, or the program
        // would start with an empty park.
        EXPECT_EQ(fileDigest(install.configPath()), configBefore);
        // only the table that was there before, still empty
        EXPECT_EQ(serverTables(), (std::map<QString, qint64>{{u"KfzVar.DB"_s, 0}}));
        EXPECT_EQ(fileDigest(parkFile), parkBefore);
    }
}

TEST_F(AliasToolServer, FileWithoutOneOfTheSharedTablesIsNotMoved)
{
    {
        // Opened directly, with a scope of its own, so the connection is closed before the digest
        // is taken. kfzstort is the SQL name of KfzStort.db.
        engine::Database file(parkFile);
        file.exec(u"DROP TABLE kfzstort"_s);
    }
    // Taken anew, since dropping the table has changed the file and parkBefore no longer fits.
    const QByteArray fileBefore = fileDigest(parkFile);
    const QByteArray configBefore = fileDigest(install.configPath());
    const ToolRun run = runTool(moveArguments());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(u"die Tabelle 'KfzStort.db' nicht"_s)) << qPrintable(run.err);
    EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
    // One missing table stops the whole move: the other eight are not created on the server
    // either.
    EXPECT_TRUE(serverTables().empty());
    EXPECT_EQ(fileDigest(install.configPath()), configBefore);
    EXPECT_EQ(fileDigest(parkFile), fileBefore);
}
