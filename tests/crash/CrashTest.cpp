// A writer posting through the data module is killed with SIGKILL at random moments. After each
// kill the file must pass SQLite's integrity check, hold every record the writer had
// acknowledged, in any round so far, show no half month-row replace, and open in the data module.
//
// KESTROVA_CRASH_KILLS sets the number of kills (25 by default; `make crashtest` runs 1,000),
// KESTROVA_CRASH_SEED the seed of the kill moments and of the writers.

#include "Checker.h"

#include "engine/Session.h"
#include "util/Installation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;
using crash::Ack;

namespace {

const QString writerProgram = QString::fromUtf8(KESTROVA_CRASH_WRITER);

// What one writer process left behind.
struct WriterRun {
    bool ready = false;
    bool killed = false; // still running when we killed it, and ended by that
    // Stays -1 unless the process ended normally.
    int exitCode = -1;
    QString errorOutput;
    QList<Ack> acks;
    QStringList badLines; // complete lines that are no record
};

// Ack has no comparison operator, so runs are compared by their lines.
QStringList ackLines(const WriterRun& run)
{
    QStringList out;
    for (const Ack& ack : run.acks)
        out << ack.line();
    return out;
}

// Each test gets a fixture, and with it an installation, of its own. Within one test all writer
// runs work on the same database file unless removeDatabase() is called between them.
class CrashTest : public ::testing::Test {
protected:
    QString databaseFile() const
    {
        return install_.dataDir() + u'/' + QString::fromLatin1(engine::Session::databaseFileName);
    }

    void removeDatabase() const
    {
        // The -wal and -shm files must go too: SQLite could take a leftover log for that of the
        // new database. Files that do not exist are passed over.
        for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(databaseFile() + suffix);
    }

    // Runs the writer until it has made `posts` posts, or kills it `killAfterMs` after its
    // start (after its ready line when countFromReady).
    WriterRun runWriter(quint64 seed, int round, qint64 posts, std::optional<int> killAfterMs,
                        bool countFromReady = true) const
    {
        QProcess child;
        child.setProgram(writerProgram);
        QStringList args{u"--seed"_s, QString::number(seed), u"--round"_s, QString::number(round)};
        // A negative count leaves the option out, so the command line sets the writer no limit.
        if (posts >= 0)
            args << u"--posts"_s << QString::number(posts);
        child.setArguments(args);
        child.setWorkingDirectory(install_.dir());
        child.start();

        WriterRun result;
        // The defaults are returned: not ready, not killed, exit code -1. Both the tests that
        // expect exit code 0 and the one that expects a kill then fail with this text.
        if (!child.waitForStarted(10000)) {
            result.errorOutput = child.errorString();
            return result;
        }
        QByteArray out;
        const QByteArray readyLine = QByteArray(crash::readyLine) + '\n';
        auto running = [&child] { return child.state() == QProcess::Running; };
        // Returns as soon as some output arrives, possibly long before ms is over, so the loops
        // below look at the clock again. Reading along also keeps the child from blocking on a
        // full pipe.
        auto pump = [&](qint64 ms) {
            child.waitForReadyRead(int(ms));
            out += child.readAllStandardOutput();
        };
        QElapsedTimer clock;
        clock.start();
        if (!killAfterMs) {
            child.waitForFinished(120000);
        } else {
            if (countFromReady) {
                // Ends when the full ready line is there, the child has ended or a minute is over.
                // In the last case the countdown to the kill starts all the same.
                while (!out.startsWith(readyLine) && running() && clock.elapsed() < 60000)
                    pump(100);
                // From here the delay counts from the moment the ready line was seen; without the
                // restart it would include the time the start took.
                clock.restart();
            }
            // The rest is computed anew after each pump: with a delay of 50 ms and output after 12
            // ms, 38 ms are left.
            for (qint64 left = *killAfterMs; left > 0 && running();
                 left = *killAfterMs - clock.elapsed())
                pump(left);
            if (running()) {
                child.kill();
                // Provisional, because the child may still end by itself between the question and
                // the signal. The exit status decides below.
                result.killed = true;
            }
            // The process must be gone before the caller looks at the file, or it could still be
            // writing to it.
            child.waitForFinished(30000);
        }
        // Fetches the lines written before the kill but not yet read. If they were dropped, their
        // records would never be checked.
        out += child.readAllStandardOutput();
        result.killed = result.killed && child.exitStatus() == QProcess::CrashExit;
        result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
        result.errorOutput = QString::fromLocal8Bit(child.readAllStandardError());

        // split() returns at least one element, so removeLast() has something to remove even
        // without output. "A\nB" gives A and B, and B goes; "A\n" gives A and an empty text, and
        // that goes.
        QList<QByteArray> lines = out.split('\n');
        lines.removeLast(); // what followed the last newline is no acknowledged line
        for (const QByteArray& line : lines) {
            if (line == crash::readyLine) {
                result.ready = true;
                continue;
            }
            // An empty line is no record either and counts as bad.
            if (const auto ack = Ack::parse(QString::fromUtf8(line)))
                result.acks << *ack;
            else
                result.badLines << QString::fromUtf8(line);
        }
        return result;
    }

    // Runs statements on a writable connection of our own.
    void tamper(const QStringList& statements) const
    {
        const QString name = u"crash-tamper"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(databaseFile());
            // A failed ASSERT leaves only this function; the calling test is marked as failed but
            // runs on.
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery query(db);
            for (const QString& sql : statements) {
                ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
                // A statement that hits no row would plant no fault, and the test would then prove
                // nothing. DROP changes no rows, so it is exempt.
                if (!sql.startsWith(u"DROP"_s)) {
                    ASSERT_GT(query.numRowsAffected(), 0) << sql.toStdString();
                }
            }
            // An open statement could keep the connection from closing completely.
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    testutil::Installation install_;
};

// For tests with a single run. The kill test keeps one ledger over all its rounds instead.
crash::Ledger ledgerOf(const WriterRun& run)
{
    crash::Ledger ledger;
    for (const Ack& ack : run.acks)
        ledger.add(ack);
    return ledger;
}

// Under this seed, this many posts must produce all four kinds, a replaced month row and a cost
// line without hours. The first test asserts that, and the fault cases need rows in every table
// they change, so try both after altering either number.
constexpr quint64 writerSeed = 7;
constexpr qint64 writerPosts = 80;

// --- the writer and the checks on a file it left in order --------------------------------

TEST_F(CrashTest, WriterAcknowledgesEveryKindOfPostAndTheFileHoldsThem)
{
    const WriterRun first = runWriter(writerSeed, 0, writerPosts, std::nullopt);
    ASSERT_EQ(first.exitCode, 0) << first.errorOutput.toStdString();
    EXPECT_TRUE(first.ready);
    EXPECT_TRUE(first.badLines.isEmpty()) << first.badLines.join(u'\n').toStdString();
    // One acknowledgement for each post, none missing and none twice.
    ASSERT_EQ(first.acks.size(), writerPosts);

    QSet<Ack::Kind> kinds;
    bool replaced = false, withoutHours = false;
    for (const Ack& ack : first.acks) {
        kinds.insert(ack.kind);
        // A generation above 1 means the month was written again, which the half-replace check
        // needs to have anything to look at.
        replaced = replaced || (ack.kind == Ack::Kind::MonthRow && ack.generation > 1);
        withoutHours = withoutHours || (ack.kind == Ack::Kind::CostLine && ack.hours < 0);
    }
    EXPECT_EQ(kinds.size(), 4);
    EXPECT_TRUE(replaced) << "no month row was replaced";
    EXPECT_TRUE(withoutHours) << "no cost line went without hours";

    const crash::FileReport report = crash::checkFile(databaseFile(), ledgerOf(first));
    EXPECT_TRUE(report.exists);
    EXPECT_TRUE(report.integrityErrors.isEmpty())
        << report.integrityErrors.join(u'\n').toStdString();
    EXPECT_TRUE(report.lost.isEmpty()) << report.lost.join(u'\n').toStdString();
    EXPECT_TRUE(report.halfReplaces.isEmpty());
    EXPECT_TRUE(report.duplicateMonths.isEmpty());
    EXPECT_TRUE(report.hoursBehind.isEmpty()) << report.hoursBehind.join(u'\n').toStdString();
    EXPECT_EQ(crash::openDataModule(), QStringList());

    // the seed alone decides what is posted
    removeDatabase();
    const WriterRun again = runWriter(writerSeed, 0, writerPosts, std::nullopt);
    ASSERT_EQ(again.exitCode, 0) << again.errorOutput.toStdString();
    EXPECT_EQ(ackLines(again), ackLines(first));
    removeDatabase();
    // A writer that ignored its seed would pass the comparison above; a different seed has to give
    // different lines.
    const WriterRun other = runWriter(writerSeed + 1, 0, writerPosts, std::nullopt);
    ASSERT_EQ(other.exitCode, 0) << other.errorOutput.toStdString();
    EXPECT_NE(ackLines(other), ackLines(first));
}

// --- each check finds the fault it is there for -------------------------------------------

struct Fault {
    const char* name;
    QStringList statements;
    // Selects the list of the report in which the fault must show up.
    QStringList crash::FileReport::*finding;
    QString expected; // in one of the finding's lines
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const Fault& fault, std::ostream* out)
{
    *out << fault.name;
}

// "rowid = (SELECT min(rowid) FROM kfzmonat)": the first (or last) row written
QString rowOf(const char* table, const char* which = "min")
{
    return u"rowid = (SELECT %1(rowid) FROM %2)"_s.arg(QLatin1String(which), QLatin1String(table));
}
// Must stand before faults, which copies it: within one source file such objects are initialised
// in order of definition.
const QString firstMonthRow = rowOf("kfzmonat");

// Each case leaves a file that SQLite still finds intact, as the test demands. The older
// generation lowers both columns by 1, so it is no half replace, while the half replace raises
// only Reparaturkosten, so GesamtKosten still satisfies the ledger. Setting all machine hours to 0
// serves two cases, since it must show both in lost and in hoursBehind. For the doubled month the
// index is dropped first, so that it cannot refuse the second copy.
const Fault faults[] = {
    {"CostLineDeleted",
     {u"DELETE FROM kfzvar WHERE "_s + rowOf("kfzvar", "max")},
     &crash::FileReport::lost,
     u"Kostenzeile fehlt"_s},
    {"CostLineWithoutTheRulesYear",
     {u"UPDATE kfzvar SET \"Jahr\" = NULL WHERE "_s + rowOf("kfzvar", "max")},
     &crash::FileReport::lost,
     u"ohne Jahr und Monat der Regel"_s},
    {"MachineDeleted",
     {u"DELETE FROM kfzstamm WHERE "_s + rowOf("kfzstamm", "max")},
     &crash::FileReport::lost,
     u"Maschine fehlt"_s},
    {"MachineHoursNotRaised",
     {u"UPDATE kfzstamm SET \"Betriebsstunden\" = 0"_s},
     &crash::FileReport::lost,
     u"Betriebsstunden der Maschine nicht nachgezogen"_s},
    {"CostLinesAboveTheirMachine",
     {u"UPDATE kfzstamm SET \"Betriebsstunden\" = 0"_s},
     &crash::FileReport::hoursBehind,
     u"r0000n"_s},
    {"HistoryRowChanged",
     {u"UPDATE kfzhisto SET \"Kosten\" = \"Kosten\" + 1 WHERE "_s + rowOf("kfzhisto")},
     &crash::FileReport::lost,
     u"Historienzeile verändert"_s},
    {"MonthRowDeleted",
     {u"DELETE FROM kfzmonat WHERE "_s + firstMonthRow},
     &crash::FileReport::lost,
     u"Monatszeile fehlt"_s},
    {"MonthRowOfAnOlderGeneration",
     {u"UPDATE kfzmonat SET \"GesamtKosten\" = \"GesamtKosten\" - 1, \"Reparaturkosten\" = "
      "\"Reparaturkosten\" - 1 WHERE "_s +
      firstMonthRow},
     &crash::FileReport::lost,
     u"älterer Generation"_s},
    {"MonthRowHalfReplaced",
     {u"UPDATE kfzmonat SET \"Reparaturkosten\" = \"Reparaturkosten\" + 1 WHERE "_s +
      firstMonthRow},
     &crash::FileReport::halfReplaces,
     u"Reparaturkosten"_s},
    {"MonthRowTwice",
     {u"DROP INDEX \"kfzmonat$0\""_s,
      u"INSERT INTO kfzmonat SELECT * FROM kfzmonat WHERE "_s + firstMonthRow},
     &crash::FileReport::duplicateMonths,
     u"2 Zeilen"_s},
};

class CrashCheckTest : public CrashTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(CrashCheckTest, FindsTheFault)
{
    // Every case runs the writer anew, because the tampering spoils the file for the others.
    const WriterRun run = runWriter(writerSeed, 0, writerPosts, std::nullopt);
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    tamper(GetParam().statements);
    const crash::FileReport report = crash::checkFile(databaseFile(), ledgerOf(run));
    const QStringList& found = report.*GetParam().finding;
    // One matching line is enough. Other lines and other lists may have findings too, as one fault
    // can break several rules.
    EXPECT_FALSE(found.filter(GetParam().expected).isEmpty()) << found.join(u'\n').toStdString();
    EXPECT_TRUE(report.integrityErrors.isEmpty());
}

// The names become part of the test names, so they may contain only letters, digits and
// underscores and must differ from each other.
INSTANTIATE_TEST_SUITE_P(Faults, CrashCheckTest, ::testing::ValuesIn(faults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrashTest, DamagedPagesFailTheIntegrityCheck)
{
    const WriterRun run = runWriter(writerSeed, 0, writerPosts, std::nullopt);
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    QFile file(databaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Makes sure that the overwritten range, bytes 4096 to 20479, lies well inside the file and
    // does not merely extend it.
    ASSERT_GT(file.size(), 8 * 4096);
    // the pages after the header page: b-tree pages of the tables and indexes
    ASSERT_TRUE(file.seek(4096));
    // The first page stays as it is, so the file still carries its SQLite header and the damage is
    // met only in the pages behind it.
    file.write(QByteArray(4 * 4096, '\x5a'));
    file.close();
    // Whether the check answers with errors or a query fails outright, the text ends up in this
    // list.
    EXPECT_FALSE(crash::checkFile(databaseFile(), ledgerOf(run)).integrityErrors.isEmpty());
}

TEST_F(CrashTest, AMissingTableFailsTheDataModule)
{
    const WriterRun run = runWriter(writerSeed, 0, writerPosts, std::nullopt);
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    tamper({u"DROP TABLE kfzhisto"_s});
    const QStringList problems = crash::openDataModule();
    // Any line naming the table will do, whether it comes from an exception, a table left closed
    // or a message box.
    EXPECT_FALSE(problems.filter(u"TTblHistorie"_s).isEmpty())
        << problems.join(u'\n').toStdString();
}

// --- the kills ------------------------------------------------------------------------------

struct Figures {
    // Totals over all rounds. The ledger and the file carry over from round to round, so a record
    // lost in round 3 is reported again in each later one; the sets count it once. The plain
    // integers count events instead, and a file that stays damaged adds to integrityFailures every
    // round.
    int kills = 0;
    qint64 acknowledged = 0;
    QSet<QString> lost;
    int integrityFailures = 0;
    QSet<QString> halfReplaces;
    QSet<QString> duplicateMonths;
    int moduleFailures = 0;
    int writerFailures = 0; // ended by themselves, or wrote a line that is no record
    // Cost lines in the file whose machine has fewer hours: the raise shares the line's
    // transaction, so not even a line the writer never acknowledged may lack it.
    QSet<QString> hoursBehind;

    QStringList notes; // the first findings, for the failure message
    void note(int round, const QString& text)
    {
        // Only the notes are capped; the counters go on.
        if (notes.size() < 30)
            notes << u"Runde %1: %2"_s.arg(round).arg(text);
    }
};

TEST_F(CrashTest, KilledWriterKeepsEveryAcknowledgedRecord)
{
    // Text that is no number yields 0 and is stopped by the assertion below.
    const int rounds = qEnvironmentVariableIsSet("KESTROVA_CRASH_KILLS")
                           ? qEnvironmentVariableIntValue("KESTROVA_CRASH_KILLS")
                           : 25;
    const quint64 seed = qEnvironmentVariableIsSet("KESTROVA_CRASH_SEED")
                             ? qgetenv("KESTROVA_CRASH_SEED").toULongLong()
                             : 20240611;
    ASSERT_GT(rounds, 0);
    // One generator supplies the writer's seed, the choice of the start phase and the delay, in
    // this order. An additional draw would shift all later rounds. A seed repeats these numbers
    // but not the exact post a kill hits, which depends on timing.
    std::mt19937_64 rng(seed);
    crash::Ledger ledger;
    Figures f;
    QElapsedTimer clock;
    clock.start();

    // The database is never removed between rounds, so each writer continues on what the last kill
    // left. The round number is part of the names, which keeps R0003M0001 apart from R0004M0001.
    for (int round = 0; round < rounds; ++round) {
        const quint64 childSeed = rng();
        // one kill in six falls into the start, where the data module opens (or makes) the file
        const bool duringStart = std::uniform_int_distribution<int>(1, 6)(rng) == 1;
        const int delay = std::uniform_int_distribution<int>(2, 200)(rng);
        // Without a limit on posts the writer should end only by the kill, so any other ending
        // counts as a failure. For a kill during the start the delay runs from the process start,
        // otherwise from the ready line.
        const WriterRun run = runWriter(childSeed, round, -1, delay, !duringStart);

        if (run.killed)
            ++f.kills;
        else {
            ++f.writerFailures;
            f.note(round,
                   u"Schreiber endete selbst (%1): %2"_s.arg(run.exitCode).arg(run.errorOutput));
        }
        if (!run.badLines.isEmpty()) {
            ++f.writerFailures;
            f.note(round, u"unlesbare Zeile: "_s + run.badLines.first());
        }
        // Added before the check, so this round's records are looked for as well as those of all
        // earlier rounds.
        for (const Ack& ack : run.acks)
            ledger.add(ack);

        // Comes before openDataModule(), so that it sees the file as the kill left it and not as
        // the data module leaves it.
        const crash::FileReport report = crash::checkFile(databaseFile(), ledger);
        if (!report.integrityErrors.isEmpty()) {
            ++f.integrityFailures;
            f.note(round, u"integrity_check: "_s + report.integrityErrors.join(u"; "_s));
        }
        for (const QString& lost : report.lost)
            if (!f.lost.contains(lost)) {
                f.lost.insert(lost);
                f.note(round, u"verloren: "_s + lost);
            }
        for (const QString& half : report.halfReplaces)
            if (!f.halfReplaces.contains(half)) {
                f.halfReplaces.insert(half);
                f.note(round, u"halb ersetzt: "_s + half);
            }
        for (const QString& twice : report.duplicateMonths)
            f.duplicateMonths.insert(twice);
        for (const QString& token : report.hoursBehind)
            if (!f.hoursBehind.contains(token)) {
                f.hoursBehind.insert(token);
                f.note(round, u"Betriebsstunden nicht nachgezogen: "_s + token);
            }
        // A kill during the first start can come before there is a file, and then there is nothing
        // to open.
        if (report.exists)
            if (const QStringList problems = crash::openDataModule(); !problems.isEmpty()) {
                ++f.moduleFailures;
                f.note(round, u"Datenmodul: "_s + problems.join(u"; "_s));
            }
    }
    f.acknowledged = ledger.size();

    // Each arg() fills the lowest number still open, so the calls must keep the order of the
    // markers. Qt reads %10 and %11 as two-digit markers, and the s after %10 is the unit.
    const QString summary =
        u"crash test: kills=%1 acknowledged=%2 lost=%3 integrity_failures=%4 half_replaces=%5 "
        "duplicate_month_rows=%6 module_failures=%7 writer_failures=%8 hours_not_raised=%9 "
        "duration=%10s seed=%11"_s.arg(f.kills)
            .arg(f.acknowledged)
            .arg(f.lost.size())
            .arg(f.integrityFailures)
            .arg(f.halfReplaces.size())
            .arg(f.duplicateMonths.size())
            .arg(f.moduleFailures)
            .arg(f.writerFailures)
            .arg(f.hoursBehind.size())
            .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1)
            .arg(seed);
    // Printed before the expectations, so a run that passes shows its figures too.
    std::printf("%s\n", qPrintable(summary));
    for (const QString& note : f.notes)
        std::printf("  %s\n", qPrintable(note));
    std::fflush(stdout);

    const std::string notes = f.notes.join(u'\n').toStdString();
    // EXPECT rather than ASSERT, so that one failing figure does not hide the rest. Every round
    // must have ended by our kill.
    EXPECT_EQ(f.kills, rounds) << notes;
    // Without a single acknowledgement nothing could be lost, and the zeros below would say
    // nothing.
    EXPECT_GT(f.acknowledged, 0);
    EXPECT_EQ(f.lost.size(), 0) << notes;
    EXPECT_EQ(f.integrityFailures, 0) << notes;
    EXPECT_EQ(f.halfReplaces.size(), 0) << notes;
    EXPECT_EQ(f.duplicateMonths.size(), 0) << notes;
    EXPECT_EQ(f.moduleFailures, 0) << notes;
    EXPECT_EQ(f.writerFailures, 0) << notes;
    EXPECT_EQ(f.hoursBehind.size(), 0) << notes;
}

} // namespace
