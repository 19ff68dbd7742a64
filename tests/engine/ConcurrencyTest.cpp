// Two users on the same data at once: each with a session and connections of its own, on
// the data file in the file run and on the server database in the server run.

#include "EngineFixture.h"

#include "engine/Errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

namespace {

using engine::ConflictError;
using engine::DatabaseError;
using engine::TableState;

const QString conflictMessage =
    u"Der Datensatz wurde inzwischen von einem anderen Benutzer geändert. Ihre Änderungen "
    "wurden nicht gespeichert; der Datensatz wird neu gelesen."_s;

class ConcurrencyTest : public EngineTest {
protected:
    // A table of the second user, on a session of its own.
    engine::Table& openAsOther(const QString& table, const QString& component = u"TTblB"_s)
    {
        engine::Table& t = make(table, component);
        t.setSession(&other_);
        t.open();
        return t;
    }

    // Lets the event loop run until `done` holds (at most 10 s): the server announces other
    // users' commits through it, and a file is looked at by a timer.
    static bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }

    static QString nameOf(engine::Table& t, const QString& nr)
    {
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName(u"Nr"_s)->asString() == nr)
                return t.fieldByName(u"Name"_s)->asString();
        return u"<fehlt>"_s;
    }

    static bool locate(engine::Table& t, const QString& nr)
    {
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName(u"Nr"_s)->asString() == nr)
                return true;
        return false;
    }

    void TearDown() override
    {
        EngineTest::TearDown();
        other_.closeDatabases();
    }

    engine::Session other_; // reads the same configuration: the second user
};

TEST_F(ConcurrencyTest, TheSecondPostOnOneMachineIsRefusedAndOverwritesNothing)
{
    engine::Table& a = open(u"Masch.db"_s, u"TTblA"_s);
    addMachines(a, {u"M1"_s, u"M2"_s});
    engine::Table& b = openAsOther(u"Masch.db"_s);
    ASSERT_NE(a.database(), b.database());

    ASSERT_TRUE(locate(a, u"M1"_s));
    ASSERT_TRUE(locate(b, u"M1"_s));
    a.edit();
    a.fieldByName(u"Name"_s)->setAsString(u"Alpha"_s);
    b.edit();
    b.fieldByName(u"Name"_s)->setAsString(u"Beta"_s);
    b.fieldByName(u"Stunden"_s)->setAsString(u"12,5"_s);
    a.post();

    try {
        b.post();
        FAIL() << "the second post overwrote the first";
    } catch (const ConflictError& e) {
        EXPECT_EQ(e.message(), conflictMessage);
    }
    // the edit is dropped and the row read again: B sees what A stored
    EXPECT_EQ(b.state(), TableState::Browse);
    EXPECT_EQ(b.fieldByName(u"Nr"_s)->asString(), u"M1"_s);
    EXPECT_EQ(b.fieldByName(u"Name"_s)->asString(), u"Alpha"_s);
    EXPECT_TRUE(b.fieldByName(u"Stunden"_s)->isNull());
    a.refresh();
    EXPECT_EQ(nameOf(a, u"M1"_s), u"Alpha"_s);

    // B edits again from what it now sees, and that post goes through
    ASSERT_TRUE(locate(b, u"M1"_s));
    b.edit();
    b.fieldByName(u"Name"_s)->setAsString(u"Beta"_s);
    b.post();
    a.refresh();
    EXPECT_EQ(nameOf(a, u"M1"_s), u"Beta"_s);

    // a row deleted by A meanwhile is named as deleted, not as changed
    ASSERT_TRUE(locate(a, u"M2"_s));
    ASSERT_TRUE(locate(b, u"M2"_s));
    b.edit();
    b.fieldByName(u"Name"_s)->setAsString(u"weg"_s);
    a.remove();
    try {
        b.post();
        FAIL() << "a post into a deleted row succeeded";
    } catch (const ConflictError&) {
        FAIL() << "a deleted row reported as changed";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"gelöscht"_s)) << qPrintable(e.message());
    }
}

TEST_F(ConcurrencyTest, EditsOfDifferentMachinesBothStayAndEachUserSeesTheOther)
{
    engine::Table& a = open(u"Masch.db"_s, u"TTblA"_s);
    addMachines(a, {u"M1"_s, u"M2"_s});
    engine::Table& b = openAsOther(u"Masch.db"_s);

    // both have read the rows before the other's post: moving to a record shows the
    // other's stored change once the store has announced it, without a refresh
    ASSERT_TRUE(locate(b, u"M2"_s));
    ASSERT_TRUE(locate(a, u"M1"_s));
    a.edit();
    a.fieldByName(u"Name"_s)->setAsString(u"Radlader Süd"_s);
    a.post();
    a.first(); // A reads its rows again before B's post
    EXPECT_TRUE(waitFor([&] { return nameOf(b, u"M1"_s) == u"Radlader Süd"_s; }))
        << qPrintable(nameOf(b, u"M1"_s));

    ASSERT_TRUE(locate(b, u"M2"_s));
    b.edit();
    b.fieldByName(u"Name"_s)->setAsString(u"Bagger Nord"_s);
    b.post();
    EXPECT_TRUE(waitFor([&] { return nameOf(a, u"M2"_s) == u"Bagger Nord"_s; }))
        << qPrintable(nameOf(a, u"M2"_s));
    EXPECT_EQ(nameOf(a, u"M1"_s), u"Radlader Süd"_s);
}

TEST_F(ConcurrencyTest, CostLinesFromBothUsersAreKeptInBookingOrder)
{
    engine::Table& a = open(u"Pos.DB"_s, u"TTblA"_s);
    a.setIndexFieldNames(u"Nr;Datum"_s);
    engine::Table& b = openAsOther(u"Pos.DB"_s);
    for (int i = 0; i < 5; ++i) {
        a.insertRecord({u"M1"_s, u"2004-01-%1"_s.arg(10 + i), 1.0 + i, u"A"_s});
        b.insertRecord({u"M1"_s, u"2004-01-%1"_s.arg(10 + i), 10.0 + i, u"B"_s});
    }
    b.insertRecord({u"M1"_s, u"2004-01-09"_s, 99.0, u"B"_s});

    a.refresh();
    QStringList seen;
    for (a.first(); !a.eof(); a.next())
        seen << a.fieldByName(u"Datum"_s)->asString() + u" "_s +
                    a.fieldByName(u"Code"_s)->asString();
    // by date, and within a day in the order the lines were booked
    EXPECT_EQ(seen, (QStringList{u"09.01.2004 B"_s, u"10.01.2004 A"_s, u"10.01.2004 B"_s,
                                 u"11.01.2004 A"_s, u"11.01.2004 B"_s, u"12.01.2004 A"_s,
                                 u"12.01.2004 B"_s, u"13.01.2004 A"_s, u"13.01.2004 B"_s,
                                 u"14.01.2004 A"_s, u"14.01.2004 B"_s}));
    EXPECT_DOUBLE_EQ(a.sumFields({u"Betrag"_s}).value(0), 15.0 + 60.0 + 99.0);
}

TEST_F(ConcurrencyTest, ARowSetReplacedInOneTransactionIsNeverSeenHalfDone)
{
    engine::Table& a = open(u"Pos.DB"_s, u"TTblA"_s);
    for (int i = 1; i <= 12; ++i)
        a.insertRecord({u"M1"_s, u"2004-%1-01"_s.arg(i, 2, 10, QLatin1Char('0')), 1.0, u"alt"_s});
    engine::Table& b = openAsOther(u"Pos.DB"_s);
    b.setFilter(u"Nr = 'M1'"_s);
    b.setFiltered(true);
    auto seenByB = [&b] {
        b.refresh();
        int rows = 0;
        QSet<QString> codes;
        for (b.first(); !b.eof(); b.next()) {
            ++rows;
            codes << b.fieldByName(u"Code"_s)->asString();
        }
        return std::make_pair(rows, codes);
    };

    auto book = [&a](int from, int to) {
        for (int i = from; i <= to; ++i)
            a.insertRecord(
                {u"M1"_s, u"2005-%1-01"_s.arg(i, 2, 10, QLatin1Char('0')), 2.0, u"neu"_s});
    };
    engine::Database& db = *a.database();
    db.transaction([&] {
        db.deleteWhereEqual(u"Pos.DB"_s, u"Nr"_s, u"M1"_s);
        book(1, 6);
        // halfway: B still reads the whole old set
        const auto [rows, codes] = seenByB();
        EXPECT_EQ(rows, 12);
        EXPECT_EQ(codes, QSet<QString>{u"alt"_s});
        book(7, 12);
    });
    const auto [rows, codes] = seenByB();
    EXPECT_EQ(rows, 12);
    EXPECT_EQ(codes, QSet<QString>{u"neu"_s});
}

TEST_F(ConcurrencyTest, ALostServerConnectionKeepsThePendingRecordAndTheNextPostReconnects)
{
    if (!testutil::onTestServer())
        GTEST_SKIP() << "only a server connection can be lost";
    engine::Table& a = open(u"Masch.db"_s, u"TTblA"_s);
    addMachines(a, {u"M1"_s});
    a.edit();
    a.fieldByName(u"Name"_s)->setAsString(u"Kran"_s);
    // the server ends the connection in the middle of the post, after the row was written
    a.whileStoring = [](engine::Table&) {
        testutil::TestServer::exec(
            u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
            "WHERE application_name = 'Kestrova' AND datname = current_database()"_s);
    };
    try {
        a.post();
        FAIL() << "a post on a lost connection succeeded";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"Verbindung zum Datenbankserver"_s))
            << qPrintable(e.message());
    }
    EXPECT_EQ(a.state(), TableState::Edit);
    EXPECT_EQ(a.fieldByName(u"Name"_s)->asString(), u"Kran"_s);

    a.whileStoring = nullptr;
    a.post(); // connects again
    engine::Table& b = openAsOther(u"Masch.db"_s);
    EXPECT_EQ(nameOf(b, u"M1"_s), u"Kran"_s);
}

} // namespace

// The first user walks the machines while the second one adds or removes one behind him;
// his table reads its rows in windows (two rows here), and the change falls between two of
// them: each row still comes once, and a row removed under the cursor is stepped over.
TEST_F(ConcurrencyTest, AWalkAcrossReadWindowsSeesEachRowOnceWhileAnotherUserChangesThem)
{
    engine::Table& a = open(u"Masch.db"_s, u"TTblA"_s);
    addMachines(a, {u"M1"_s, u"M2"_s, u"M3"_s, u"M4"_s, u"M5"_s, u"M6"_s});
    engine::Table& b = openAsOther(u"Masch.db"_s);

    struct Case {
        const char* name;
        QString at;                   // the second row, the last of the first window
        std::function<void()> change; // run while the first user stands on it
        QStringList seen;             // what the first user's walk yields
    };
    const std::vector<Case> cases{
        {"the cursor's own row removed",
         u"M2"_s,
         [&] {
             ASSERT_TRUE(locate(b, u"M2"_s));
             b.remove();
         },
         {u"M1"_s, u"M2"_s, u"M3"_s, u"M4"_s, u"M5"_s, u"M6"_s}},
        {"a row inserted before the cursor",
         u"M3"_s,
         [&] { addMachines(b, {u"M2"_s}); },
         {u"M1"_s, u"M3"_s, u"M4"_s, u"M5"_s, u"M6"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a.refresh();
        QStringList seen;
        for (a.first(); !a.eof(); a.next()) {
            const QString nr = a.fieldByName(u"Nr"_s)->asString();
            seen << nr;
            if (nr == c.at)
                c.change(); // no event runs in between: the first user has not been told
        }
        EXPECT_EQ(seen, c.seen);
    }
}
