// kestrova as a cron line runs it: a separate process on a small park of its own, on the
// offscreen platform. Each test makes its park through the command line's own import.

#include "engine/Session.h"
#include "exchange/paradox/PxBau.h"
#include "util/PdfTools.h"
#include "util/TempDataDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Kept an aggregate on purpose of its use: braces fill code, out and err in this order, which the
// tests also use to build a result by hand.
struct Lauf {
    int code = -1; // -1: crashed or did not finish
    QString out;
    QString err;
};

// Two machines: BAG-001 with two cost lines (one in 2024, one in 2025) and a TÜV due since
// 2020, BAG-002 with one cost line in 2024 and nothing due.
class Park {
public:
    // The steps depend on each other: the aliases first, since the command finds its data through
    // them, then the files, then the import that reads them. After it the data file holds two
    // machines and three cost lines.
    Park()
    {
        daten_.registerAliases({u"Kestrova"_s, u"KestrovaPriv"_s});
        // The session of the test process lets go of the databases it has open, so it does not go
        // on with what it opened under other aliases.
        engine::Session::defaultSession().closeDatabases();
        // The files use German forms: semicolons, dates as day.month.year and decimal commas.
        // BAG-002's last field is empty, which is why it has no TÜV appointment.
        schreiben(u"maschinen.csv"_s, "IdentNummer;Bezeichnung1;Gruppe;Standort;TUEVTermin\n"
                                      "BAG-001;Bagger eins;Bagger;Halle Nord;01.01.2020\n"
                                      "BAG-002;Bagger zwei;Bagger;Hof Süd;\n");
        // Amounts and remarks differ in each line, so finding one of them in a printed text tells
        // which line got there. BAG-001's two amounts add up to 300,50, a figure that no single
        // line has.
        schreiben(u"kosten.csv"_s, "IdentNummer;BelegDatum;ReparaturKosten;Bemerkung\n"
                                   "BAG-001;15.03.2024;100,50;Hydraulikschlauch\n"
                                   "BAG-001;20.05.2025;200,00;Kettenspanner\n"
                                   "BAG-002;01.02.2024;999,00;Zweitmaschine\n");
        // A failed import is recorded with ADD_FAILURE, since the fatal assertions of gtest cannot
        // be used in a constructor. The test goes on, but is marked as failed with the command's
        // own reason.
        const Lauf import = lauf({u"import"_s, pfad(u"maschinen.csv"_s), pfad(u"kosten.csv"_s)});
        if (import.code != 0)
            ADD_FAILURE() << "the park's import failed: " << qPrintable(import.err);
    }

    // Names may contain subfolders, and an empty name gives the installation folder itself.
    QString pfad(const QString& name) const { return daten_.dir() + u'/' + name; }
    // The data file lies in the data folder, not directly in the folder that pfad() refers to.
    QString datenDatei() const { return daten_.dataDir() + u"/kestrova.sqlite"_s; }
    const testutil::TempDataDir& daten() const { return daten_; }

    // Replaces a file of the same name. The assertion ends just this function, not the test that
    // called it. The file is closed on return, so a command started afterwards reads it in full.
    void schreiben(const QString& name, const QByteArray& inhalt) const
    {
        QFile datei(pfad(name));
        ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
        datei.write(inhalt);
    }

    // kestrova with these arguments, in the installation as its working directory
    Lauf lauf(const QStringList& argumente,
              const QProcessEnvironment& umgebung = QProcessEnvironment::systemEnvironment()) const
    {
        QProcess prozess;
        // The default environment is evaluated at each call, not once, so it contains the aliases
        // that the constructor has registered in this process by then.
        prozess.setProcessEnvironment(umgebung);
        prozess.setWorkingDirectory(daten_.dir());
        prozess.start(QStringLiteral(KESTROVA_CLI_PATH), argumente);
        // Two minutes at most. A process still running after that is reported as -1 and is killed
        // when the QProcess object goes.
        prozess.waitForFinished(120000);
        // Both conditions are needed: the state catches a process that outlived the wait, the exit
        // status one that crashed. In either case its exit code would mean nothing.
        const bool normal =
            prozess.state() == QProcess::NotRunning && prozess.exitStatus() == QProcess::NormalExit;
        return {normal ? prozess.exitCode() : -1,
                QString::fromUtf8(prozess.readAllStandardOutput()),
                QString::fromUtf8(prozess.readAllStandardError())};
    }

    // one figure of the data file, read by a connection of the test's own
    qint64 zahl(const QString& sql) const
    {
        // The -1 stays when the file cannot be opened, the statement fails or no row comes back,
        // so it cannot be taken for a count.
        qint64 ergebnis = -1;
        {
            // The inner block ends the life of the database and query objects before
            // removeDatabase(). Qt warns about a connection that is still in use there, and the
            // fixed name "clitest" has to be free for the next helper.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"clitest"_s);
            db.setDatabaseName(datenDatei());
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next())
                    ergebnis = q.value(0).toLongLong();
            }
        }
        QSqlDatabase::removeDatabase(u"clitest"_s);
        return ergebnis;
    }

    // a statement of the test's own on the data file, as another program would write
    bool ausfuehren(const QString& sql) const
    {
        // True just when the file could be opened and the statement ran. The block and the removal
        // follow the same order as in zahl().
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"clitest"_s);
            db.setDatabaseName(datenDatei());
            ok = db.open() && QSqlQuery(db).exec(sql);
        }
        QSqlDatabase::removeDatabase(u"clitest"_s);
        return ok;
    }

    // every row of every table of the data file, as one checksum
    QByteArray inhalt() const
    {
        // Tables are taken by name and rows by rowid, so the same content always gives the same
        // sum. Tests compare it before and after a command to show that no row changed.
        QCryptographicHash summe(QCryptographicHash::Sha256);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"clitest"_s);
            db.setDatabaseName(datenDatei());
            if (db.open()) {
                QSqlQuery tabellen(db);
                tabellen.exec(
                    u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s);
                while (tabellen.next()) {
                    const QString name = tabellen.value(0).toString();
                    // The table name goes into the sum too, so an empty table that is added,
                    // dropped or renamed changes the result.
                    summe.addData(name.toUtf8());
                    QSqlQuery zeilen(db);
                    zeilen.exec(u"SELECT * FROM \"%1\" ORDER BY rowid"_s.arg(name));
                    // The separator after each value keeps neighbouring fields apart: "ab" and "c"
                    // would otherwise add the same bytes as "a" and "bc". A NULL and an empty text
                    // add the same bytes.
                    while (zeilen.next())
                        for (int i = 0; i < zeilen.record().count(); ++i)
                            summe.addData(zeilen.value(i).toString().toUtf8() + '\x1f');
                }
            }
        }
        QSqlDatabase::removeDatabase(u"clitest"_s);
        return summe.result();
    }

    // Reads the file as UTF-8. One that cannot be opened gives an empty text.
    QString lesen(const QString& name) const
    {
        QFile datei(pfad(name));
        return datei.open(QIODevice::ReadOnly) ? QString::fromUtf8(datei.readAll()) : QString();
    }

private:
    testutil::TempDataDir daten_;
};

// A failure says one thing, once, in German, and writes nothing to the standard output.
void erwarteFehler(const Lauf& l, int code, const QString& grund)
{
    // Each check prints the command's error line when it fails, since the exit code alone does not
    // say what went wrong in the other process.
    EXPECT_EQ(l.code, code) << qPrintable(l.err);
    // Trial runs print their report even when they fail. Callers that expect this pass an empty
    // output here and check the real one themselves.
    EXPECT_TRUE(l.out.isEmpty()) << qPrintable(l.out);
    EXPECT_TRUE(l.err.startsWith(u"kestrova: "_s)) << qPrintable(l.err);
    // Exactly one newline means one complete line: neither a second message nor one without its
    // line end.
    EXPECT_EQ(l.err.count(u'\n'), 1) << qPrintable(l.err);
    EXPECT_TRUE(l.err.contains(grund)) << qPrintable(l.err);
}

} // namespace

// The codes sort the refusals: 2 for a call that is wrong in itself, 5 for something named that
// does not exist, 6 for a target that cannot be written.
TEST(Cli, RefusesWrongCallsMissingThingsAndUnwritableFilesWithTheirCodeAndReason)
{
    // One park serves the whole table of cases, since a refused call is expected to change nothing
    // that a later case depends on.
    Park park;
    struct Fall {
        QStringList argumente;
        int code;
        QString grund;
    };
    const QString pdf = park.pfad(u"k.pdf"_s);
    // The reason is a part of the message, enough to tell one refusal from another with the same
    // code. Several cases differ from a valid call in one point: the year is 24 and not 2024, the
    // month comes without a year, or the kind is "tüv" where "tuev" is the accepted spelling.
    const QList<Fall> faelle{
        {{u"drucken"_s}, 2, u"Den Befehl „drucken“ gibt es nicht."_s},
        {{u"report"_s, u"2"_s, u"--machine"_s, u"BAG-001"_s, u"--farbe"_s, u"rot"_s, u"--pdf"_s,
          pdf},
         2,
         u"Die Option „--farbe“ gibt es für „report“ nicht."_s},
        {{u"report"_s, u"2"_s, u"--machine"_s}, 2, u"Der Option „--machine“ fehlt ihr Wert."_s},
        {{u"report"_s, u"0"_s, u"--machine"_s, u"BAG-001"_s, u"--year"_s, u"24"_s, u"--pdf"_s, pdf},
         2,
         u"--year braucht ein Jahr von 1900 bis 2999, nicht „24“."_s},
        {{u"report"_s, u"8"_s, u"--month"_s, u"3"_s, u"--pdf"_s, pdf},
         2,
         u"--month gilt nur zusammen mit --year."_s},
        {{u"report"_s, u"2"_s, u"--pdf"_s, pdf}, 2, u"Die Report-Art 2 braucht --machine"_s},
        {{u"report"_s, u"2"_s, u"--machine"_s, u"BAG-001"_s}, 2, u"braucht --pdf DATEI"_s},
        {{u"report"_s, u"7"_s, u"--year"_s, u"2024"_s, u"--pdf"_s, pdf},
         2,
         u"Die Option „--year“ gilt nicht für Report-Art 7."_s},
        {{u"report"_s, u"2"_s, u"--machine"_s, u"BAG-999"_s, u"--pdf"_s, pdf},
         5,
         u"Die Maschine „BAG-999“ gibt es nicht."_s},
        {{u"report"_s, u"3"_s, u"--pdf"_s, pdf}, 5, u"Die Report-Art „3“ gibt es nicht"_s},
        {{u"report"_s, u"5"_s, u"--kind"_s, u"tüv"_s, u"--pdf"_s, pdf},
         5,
         u"Die Terminart „tüv“ gibt es nicht"_s},
        {{u"report"_s, u"6"_s, u"--machine"_s, u"BAG-001"_s, u"--pdf"_s, pdf},
         5,
         u"Sie haben noch keine Historie für diese Maschine angelegt"_s},
        {{u"report"_s, u"2"_s, u"--machine"_s, u"BAG-001"_s, u"--pdf"_s,
          park.pfad(u"fehlt/k.pdf"_s)},
         6,
         u"den Ordner"_s},
        {{u"report"_s, u"2"_s, u"--machine"_s, u"BAG-001"_s, u"--pdf"_s, park.daten().dataDir()},
         6,
         u"ist ein Ordner"_s},
        {{u"backup"_s, u"verify"_s, park.pfad(u"gibtsnicht.sqlite"_s)}, 5, u"gibt es nicht"_s},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.argumente.join(u' ')));
        erwarteFehler(park.lauf(f.argumente), f.code, f.grund);
    }
    // The cases that name this path share it, so one look at the end shows that none of them left
    // a PDF behind.
    EXPECT_FALSE(QFile::exists(pdf));
}

// Three ways for the configuration to fail share the code 3 and differ in their reason: no alias,
// an alias whose folder is gone, and a configuration file that does not exist.
TEST(Cli, RefusesAMissingAliasAndAMissingDataFolderAsConfiguration)
{
    {
        // The block ends the empty configuration before the Park below sets up its own aliases.
        testutil::TempEngineConfig leer; // no aliases at all
        // Opening for writing and closing at once leaves an empty file: the configuration exists
        // but names no alias, unlike the missing file further down.
        QFile ini(leer.configPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.close();
        // Started directly and not through Park::lauf(), because a Park would bring the very
        // aliases that have to be missing here.
        QProcess p;
        p.start(QStringLiteral(KESTROVA_CLI_PATH), {u"backup"_s, u"create"_s});
        p.waitForFinished(60000);
        erwarteFehler({p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                       QString::fromUtf8(p.readAllStandardError())},
                      3, u"Der Alias „Kestrova“ ist in der Engine-Konfiguration"_s);
    }
    Park park;
    // The folder goes after the import has succeeded, so the alias is still there and points to
    // nothing.
    ASSERT_TRUE(QDir(park.daten().dataDir()).removeRecursively());
    erwarteFehler(park.lauf({u"report"_s, u"7"_s, u"--pdf"_s, park.pfad(u"s.pdf"_s)}), 3,
                  u"Den Datenordner"_s);
    // --config names the configuration in place of the environment's
    erwarteFehler(
        park.lauf({u"--config"_s, park.pfad(u"nirgends.ini"_s), u"backup"_s, u"create"_s}), 3,
        u"Die Engine-Konfiguration"_s);
}

TEST(Cli, RefusesWhileAnotherProgramHoldsTheWriteLock)
{
    Park park;
    // A connection inside the test process plays the other program. It is a separate one from
    // those the helpers open under "clitest".
    QSqlDatabase sperre = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"sperre"_s);
    sperre.setDatabaseName(park.datenDatei());
    ASSERT_TRUE(sperre.open());
    QSqlQuery q(sperre);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without a row being written. Other
    // connections could still read, so the refusal applies even to a report.
    ASSERT_TRUE(q.exec(u"BEGIN IMMEDIATE"_s));
    // lauf() returns when the command has ended, so the lock is held during its whole run.
    const Lauf l = park.lauf(
        {u"report"_s, u"2"_s, u"--machine"_s, u"BAG-001"_s, u"--pdf"_s, park.pfad(u"k.pdf"_s)});
    q.exec(u"ROLLBACK"_s);
    // Query and connection are replaced by empty objects before the name is removed, since either
    // one would keep the connection in use.
    q = QSqlQuery();
    sperre.close();
    sperre = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"sperre"_s);
    // Checked after the lock and the connection are gone, so a failed check cannot leave them
    // behind for the next test.
    erwarteFehler(l, 4, u"gesperrt"_s);
    EXPECT_FALSE(QFile::exists(park.pfad(u"k.pdf"_s)));
}

TEST(Cli, PrintsTheCostLinesOfTheChosenMachineAndLeavesTheDataAlone)
{
    Park park;
    const QString pdf = park.pfad(u"kosten.pdf"_s);
    // Taken after the constructor's import, so the later comparison covers the report command
    // alone.
    const QByteArray vorher = park.inhalt();
    const Lauf l =
        park.lauf({u"report"_s, u"2"_s, u"--machine"_s, u"BAG-001"_s, u"--output"_s, pdf});
    ASSERT_EQ(l.code, 0) << qPrintable(l.err);
    // On success the standard output is the path of the file and nothing else, so a script can use
    // it as it stands.
    EXPECT_EQ(l.out.trimmed(), pdf);
    EXPECT_TRUE(l.err.isEmpty()) << qPrintable(l.err);
    const QString text = testutil::pdfText(pdf);
    EXPECT_TRUE(text.contains(u"Bagger eins"_s)) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"Hydraulikschlauch"_s)) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"Kettenspanner"_s)) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"300,50"_s)) << qPrintable(text); // the column's total
    // The remark and the amount of BAG-002's line. Either would show that the choice of the
    // machine did not reach the printed rows.
    EXPECT_FALSE(text.contains(u"Zweitmaschine"_s)) << qPrintable(text);
    EXPECT_FALSE(text.contains(u"999,00"_s)) << qPrintable(text);
    // a reading command changes no row and makes no automatic backup at its end
    EXPECT_EQ(park.inhalt(), vorher);
    // "Sicherung" is the folder in which "backup create" puts its copies. After a reading command
    // it must not even exist.
    EXPECT_FALSE(QFileInfo::exists(park.pfad(u"Sicherung"_s)));
}

// The month evaluation as the tab computes it and the card prints it: BAG-001's line of
// March 2024 (repair 100,50), not its line of May 2025, nor BAG-002's.
TEST(Cli, PrintsTheMonthEvaluationOfTheChosenMonth)
{
    Park park;
    const QString pdf = park.pfad(u"monat.pdf"_s);
    const Lauf l = park.lauf({u"report"_s, u"1"_s, u"--machine"_s, u"BAG-001"_s, u"--year"_s,
                              u"2024"_s, u"--month"_s, u"3"_s, u"--pdf"_s, pdf});
    ASSERT_EQ(l.code, 0) << qPrintable(l.err);
    const QString text = testutil::pdfText(pdf);
    EXPECT_TRUE(text.contains(u"BAG-001"_s)) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"März 2024"_s)) << qPrintable(text);
    // each line of the card as "title  figure"
    QMap<QString, QString> zeilen;
    for (const QString& zeile : text.split(u'\n')) {
        // Two or more blanks separate the title from its figure, while the single blanks inside a
        // title stay: "Summe variable Kosten" stays one part. Lines that do not give exactly two
        // parts are left out.
        const QStringList teile = zeile.trimmed().split(QRegularExpression(u"\\s{2,}"_s));
        if (teile.size() == 2)
            zeilen.insert(teile[0], teile[1]);
    }
    // A title that is not on the card gives an empty value and so fails the comparison, just as a
    // wrong figure does.
    EXPECT_EQ(zeilen.value(u"Summe variable Kosten"_s), u"100,50"_s) << qPrintable(text);
    EXPECT_EQ(zeilen.value(u"Gesamtkosten"_s), u"100,50"_s) << qPrintable(text);
    // The cost lines carry no consumption, so the figure is printed as zero and not left out.
    EXPECT_EQ(zeilen.value(u"Verbrauch"_s), u"0,00 L"_s) << qPrintable(text);
    // the repair line and the two totals
    EXPECT_EQ(text.count(u"100,50"_s), 3) << qPrintable(text);
    // Each figure points to one mistake: 200,00 to the line of 2025, 300,50 to the sum over both
    // dates, 999,00 to the other machine.
    for (const QString& fremd : {u"200,00"_s, u"300,50"_s, u"999,00"_s})
        EXPECT_FALSE(text.contains(fremd)) << qPrintable(fremd) << "\n" << qPrintable(text);
}

TEST(Cli, PrintsTheDueListAndTheFleetCostsWithoutAWindowOrADisplay)
{
    Park park;
    const QString termine = park.pfad(u"termine.pdf"_s);
    // BAG-001's TÜV date of 01.01.2020 has passed, and BAG-002 has none. So the list holds the
    // first machine and not the second.
    const Lauf t = park.lauf({u"report"_s, u"5"_s, u"--kind"_s, u"tuev"_s, u"--pdf"_s, termine});
    ASSERT_EQ(t.code, 0) << qPrintable(t.err);
    const QString termineText = testutil::pdfText(termine);
    EXPECT_TRUE(termineText.contains(u"Fällige TÜV-Termine"_s)) << qPrintable(termineText);
    EXPECT_TRUE(termineText.contains(u"BAG-001"_s)) << qPrintable(termineText);
    EXPECT_FALSE(termineText.contains(u"BAG-002"_s)) << qPrintable(termineText);

    const QString fuhrpark = park.pfad(u"fuhrpark.pdf"_s);
    const Lauf f = park.lauf(
        {u"report"_s, u"8"_s, u"--year"_s, u"2024"_s, u"--month"_s, u"3"_s, u"--pdf"_s, fuhrpark});
    ASSERT_EQ(f.code, 0) << qPrintable(f.err);
    const QString fuhrparkText = testutil::pdfText(fuhrpark);
    EXPECT_TRUE(fuhrparkText.contains(u"Auswertungszeitraum: Monat März 2024"_s))
        << qPrintable(fuhrparkText);
    // BAG-002 is printed although its single cost line is of February 2024 and the period is
    // March. The fleet report does not drop a machine for having no costs in the period.
    EXPECT_TRUE(fuhrparkText.contains(u"BAG-002"_s)) << qPrintable(fuhrparkText);
    // Drawing the chart without a display must not put warnings on the error output either.
    EXPECT_TRUE(f.err.isEmpty()) << qPrintable(f.err);
    // the chart is saved for the report, as the program does, laid out at its size on the
    // page in points, 765 by 213 (a chart never laid out is 50 by 30), with its bars' marks
    QFile diagramm(park.pfad(u"Fuhrpks~.wmf"_s));
    ASSERT_TRUE(diagramm.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(diagramm.readAll());
    const QRegularExpressionMatch box =
        QRegularExpression(u"viewBox=\"0 0 (\\d+) (\\d+)\""_s).match(svg);
    // An assertion that ends the test, since without a match the captured groups would be empty
    // and read as 0.
    ASSERT_TRUE(box.hasMatch());
    EXPECT_EQ(box.captured(1).toInt(), 765);
    EXPECT_EQ(box.captured(2).toInt(), 213);
    EXPECT_TRUE(svg.contains(u"BAG-002"_s)) << "the marks name the machines";
}

TEST(Cli, MakesABackupThatPassesItsCheckAndFindsADamagedOne)
{
    Park park;
    const Lauf s = park.lauf({u"backup"_s, u"create"_s});
    ASSERT_EQ(s.code, 0) << qPrintable(s.err);
    // The command prints the path of the copy it made, and the test passes that on to verify, as a
    // script would.
    const QString datei = s.out.trimmed();
    EXPECT_TRUE(datei.startsWith(park.pfad(u"Sicherung/Kestrova_"_s))) << qPrintable(datei);
    // The untouched copy is checked first. Otherwise the failure below could have causes other
    // than the damage.
    const Lauf gut = park.lauf({u"backup"_s, u"verify"_s, datei});
    EXPECT_EQ(gut.code, 0) << qPrintable(gut.err);

    // the middle of the copy overwritten: pages of the tables are gone
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 groesse = f.size();
    // The first and the last 4096 bytes are kept, so the file must be longer than both together,
    // or the length to overwrite would not be positive. A file of 20480 bytes would lose the 12288
    // bytes from 4096 on.
    ASSERT_GT(groesse, 8192);
    f.seek(4096);
    // The size stays the same and the SQLite header at the start stays whole, so the file still
    // looks like a database. The check has to read its pages to notice the damage.
    f.write(QByteArray(int(groesse - 8192), '\x5a'));
    // Closing writes out what is buffered before the other process reads the file.
    f.close();
    erwarteFehler(park.lauf({u"backup"_s, u"verify"_s, datei}), 7, datei);
}

// A copy of the data folder taken while a program ran: its last commit, still in the -wal
// beside the file, dropped the cost-line table. verify reads the copy as SQLite does and
// refuses it; the copy and its log stay byte for byte as they were.
TEST(Cli, VerifyReadsACopyTogetherWithItsWriteAheadLog)
{
    Park park;
    const QString kopie = park.pfad(u"kopie.sqlite"_s);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"clitest"_s);
        db.setDatabaseName(park.datenDatei());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Moves everything from the log into the main file and cuts the log to zero, so that
        // afterwards it holds the dropped table's commit and nothing older.
        ASSERT_TRUE(q.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s));
        // Without this SQLite could move the commit into the main file by itself, and the log
        // would no longer be needed to see it.
        ASSERT_TRUE(q.exec(u"PRAGMA wal_autocheckpoint = 0"_s));
        ASSERT_TRUE(q.exec(u"DROP TABLE kfzvar"_s));
        // The copies are made while the connection is open, because closing the last one would
        // write the log back and delete it. The copied main file still contains kfzvar; just
        // together with its log does it show the table as dropped.
        ASSERT_TRUE(QFile::copy(park.datenDatei(), kopie));
        ASSERT_TRUE(QFile::copy(park.datenDatei() + u"-wal"_s, kopie + u"-wal"_s));
    }
    QSqlDatabase::removeDatabase(u"clitest"_s);
    // Gives an empty result for a file that cannot be read, which the assertion below uses to make
    // sure that the copied log is there.
    auto summe = [](const QString& datei) {
        QFile f(datei);
        return f.open(QIODevice::ReadOnly)
                   ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                   : QByteArray();
    };
    const QByteArray datei = summe(kopie), log = summe(kopie + u"-wal"_s);
    ASSERT_FALSE(log.isEmpty());

    // Reading the main file alone would find kfzvar and accept the copy. The code 7 with this
    // table's name shows that the log was taken into account.
    erwarteFehler(park.lauf({u"backup"_s, u"verify"_s, kopie}), 7,
                  u"fehlen die Tabellen des Programms (kfzvar)"_s);
    EXPECT_EQ(summe(kopie), datei);
    EXPECT_EQ(summe(kopie + u"-wal"_s), log);
    // SQLite creates a -shm file when it opens such a database where it lies. Its absence shows
    // that the check left nothing beside the copy.
    EXPECT_FALSE(QFileInfo::exists(kopie + u"-shm"_s));
}

TEST(Cli, TrialRunReportsAndWritesNothingAndRefusedRowsFailTheCheck)
{
    Park park;
    // The first row has a date that does not exist, 31 February, and is to be refused. The second
    // is sound and is to be taken.
    park.schreiben(u"neu.csv"_s, "IdentNummer;BelegDatum;ReparaturKosten\n"
                                 "BAG-002;31.02.2024;10,00\n"
                                 "BAG-002;01.03.2024;20,00\n");
    const qint64 vorher = park.zahl(u"SELECT count(*) FROM kfzvar"_s);
    // The three cost lines of the park, which the later count builds on.
    ASSERT_EQ(vorher, 3);
    const QByteArray inhaltVorher = park.inhalt();
    const Lauf probe = park.lauf({u"import"_s, u"--dry-run"_s, park.pfad(u"neu.csv"_s)});
    // The output is passed as empty because the trial run prints its report there even though it
    // fails. The report is checked on its own below.
    erwarteFehler({probe.code, {}, probe.err}, 7, u"Der Probelauf lehnt 1 Zeile ab"_s);
    // The report line is separated by tabs and starts with the target table and the file. The
    // figures 2, 1, 0 and 1 belong to a file of two rows, one good and one refused.
    EXPECT_TRUE(probe.out.contains(u"KfzVar.DB\t"_s + park.pfad(u"neu.csv"_s) + u"\t2\t1\t0\t1"_s))
        << qPrintable(probe.out);
    EXPECT_TRUE(probe.out.contains(u"31.02.2024"_s)) << qPrintable(probe.out);
    EXPECT_EQ(park.inhalt(), inhaltVorher);

    // the import itself takes the good row and leaves the refused one out
    const Lauf import = park.lauf({u"import"_s, park.pfad(u"neu.csv"_s)});
    // The same refused row that makes the trial run end with 7 does not make the import fail: it
    // ends with 0.
    ASSERT_EQ(import.code, 0) << qPrintable(import.err);
    // One more than before, 4 in all, since just the row of 1 March is added.
    EXPECT_EQ(park.zahl(u"SELECT count(*) FROM kfzvar"_s), vorher + 1);
    EXPECT_NE(park.inhalt(), inhaltVorher);

    // a file that cannot be read as a table: the check fails and nothing is imported
    park.schreiben(u"kaputt.csv"_s, "IdentNummer;BelegDatum\nBAG-002;01.03.2024;x\n");
    // The data row has three fields under a heading of two columns. Here the whole file is
    // refused, unlike the single bad date above, and the import itself ends with 7.
    const QByteArray vorKaputt = park.inhalt();
    const Lauf kaputt = park.lauf({u"import"_s, park.pfad(u"kaputt.csv"_s)});
    erwarteFehler({kaputt.code, {}, kaputt.err}, 7, u"die Kopfzeile aber nur 2 Spalten"_s);
    EXPECT_EQ(park.inhalt(), vorKaputt);
}

TEST(Cli, AnUnreadableTableInAFolderFailsTheImportAndItsTrialRun)
{
    Park park;
    // a folder whose only table is noise, and one where the noise sits beside a new machine
    QByteArray rauschen(3000, '\0');
    // The bytes are computed, not random, so each run sees the same noise. The first two are 13
    // and 151.
    for (int i = 0; i < rauschen.size(); ++i)
        rauschen[i] = char((i * 7919 + 13) % 251);
    for (const QString& ordner : {u"nur-kaputt"_s, u"mit-neuem"_s}) {
        SCOPED_TRACE(ordner.toStdString());
        // pfad() with an empty name is the installation folder, in which the two folders are
        // created.
        ASSERT_TRUE(QDir(park.pfad({})).mkpath(ordner));
        park.schreiben(ordner + u"/KfzVar.DB"_s, rauschen);
        // The machine file could be imported by itself. It is there to show that one unreadable
        // table stops the rest of its folder too.
        if (ordner == u"mit-neuem"_s)
            park.schreiben(ordner + u"/maschinen.csv"_s, "IdentNummer;Bezeichnung1\n"
                                                         "BAG-003;Bagger drei\n");
        const QByteArray vorher = park.inhalt();
        // The trial run comes first. It must not change anything, so the import after it starts
        // from the same data and is compared with the same sum.
        for (const bool probelauf : {true, false}) {
            QStringList argumente{u"import"_s, park.pfad(ordner)};
            // Position 1 puts the option between the command and the folder.
            if (probelauf)
                argumente.insert(1, u"--dry-run"_s);
            const Lauf l = park.lauf(argumente);
            EXPECT_EQ(l.code, 7) << probelauf << qPrintable(l.err);
            EXPECT_TRUE(l.err.contains(u"nicht lesbar"_s)) << qPrintable(l.err);
            EXPECT_TRUE(l.out.contains(u"KfzVar.DB"_s)) << "the report names the table";
            // In the second folder this means that BAG-003 is not taken over, although its own
            // file is sound.
            EXPECT_EQ(park.inhalt(), vorher);
        }
    }
}

// An old table whose block chain points back into itself kept the trial run of its folder
// waiting for two minutes; now its reason comes with the report and the check fails.
TEST(Cli, TrialRunOfAFolderNamesATableWhoseBlockChainLoops)
{
    Park park;
    ASSERT_TRUE(QDir(park.daten().dir()).mkpath(u"alt"_s));
    // A table is built in memory and its first block is made to name block 1, itself, as the one
    // that follows. A reader that just follows the chain would never reach its end.
    pxbau::Tabelle kreis;
    kreis.bloecke[0].naechster = 1;
    park.schreiben(u"alt/KfzVar.DB"_s, kreis.bytes());
    // A readable file with a new machine lies beside the damaged table, so the folder is not
    // refused for want of anything to import.
    park.schreiben(u"alt/maschinen.csv"_s,
                   "IdentNummer;Bezeichnung1;Gruppe;Standort;TUEVTermin\n"
                   "BAG-077;Bagger neu;Bagger;Halle Nord;\n");
    const QByteArray vorher = park.inhalt();
    const Lauf probe = park.lauf({u"import"_s, u"--dry-run"_s, park.pfad(u"alt"_s)});
    // The error line speaks of the files in general. Which table it was and why is in the report
    // on the standard output, so that is checked separately.
    erwarteFehler({probe.code, {}, probe.err}, 7, u"Mindestens eine Datei ist nicht lesbar"_s);
    EXPECT_TRUE(probe.out.contains(
        u"Die Tabelle „KfzVar.DB“ konnte nicht gelesen werden: Die Blockkette der Tabelle ist "
        "beschädigt: sie kommt zu Block 1 zurück und liefe im Kreis."_s))
        << qPrintable(probe.out);
    EXPECT_EQ(park.inhalt(), vorher);
}

TEST(Cli, HelpDescribesTheCommandsAndExitCodesInGerman)
{
    Park park;
    // The general help names the commands and the exit codes. It counts as success, so the code is
    // 0.
    const Lauf hilfe = park.lauf({u"--help"_s});
    EXPECT_EQ(hilfe.code, 0);
    for (const QString& teil : {u"report ART"_s, u"export TABELLE"_s, u"calendar"_s,
                                u"backup create"_s, u"import"_s, u"4  die Daten sind gesperrt"_s})
        EXPECT_TRUE(hilfe.out.contains(teil)) << qPrintable(teil);
    // After a command the short form -h gives the help of that command, here with the list of
    // report kinds.
    const Lauf report = park.lauf({u"report"_s, u"-h"_s});
    EXPECT_EQ(report.code, 0);
    EXPECT_TRUE(report.out.contains(u"8  Maschinenpark-Kosten"_s)) << qPrintable(report.out);
}

TEST(Cli, ExportsTheCostLinesUnderTheUsersTitlesByMachineAndPeriod)
{
    Park park;
    // the user named the repair costs in the settings
    ASSERT_TRUE(
        park.ausfuehren(u"UPDATE kfzsyste SET \"NameReparaturkosten\" = 'Reparatur Fremdfirma'"_s));
    const Lauf eine = park.lauf({u"export"_s, u"kosten"_s, u"--machine"_s, u"BAG-001"_s,
                                 u"--output"_s, park.pfad(u"eine.csv"_s)});
    ASSERT_EQ(eine.code, 0) << qPrintable(eine.err);
    // The output is the path, a tab and the number of rows, the heading not counted.
    EXPECT_EQ(eine.out.trimmed(), park.pfad(u"eine.csv"_s) + u"\t2 Zeilen"_s);
    const QString csv = park.lesen(u"eine.csv"_s);
    // The first line is the heading, and the user's name has to appear there, not just somewhere
    // in the file.
    EXPECT_TRUE(csv.section(u'\n', 0, 0).contains(u"Reparatur Fremdfirma"_s)) << qPrintable(csv);
    EXPECT_TRUE(csv.contains(u"Hydraulikschlauch"_s) && csv.contains(u"Kettenspanner"_s))
        << qPrintable(csv);
    EXPECT_FALSE(csv.contains(u"Zweitmaschine"_s)) << qPrintable(csv);

    // every machine, the cost lines of 2024 by their voucher date
    const Lauf jahr = park.lauf({u"export"_s, u"kosten"_s, u"--year"_s, u"2024"_s, u"--output"_s,
                                 park.pfad(u"jahr.csv"_s)});
    ASSERT_EQ(jahr.code, 0) << qPrintable(jahr.err);
    const QString jahrCsv = park.lesen(u"jahr.csv"_s);
    EXPECT_TRUE(jahrCsv.contains(u"Hydraulikschlauch"_s) && jahrCsv.contains(u"Zweitmaschine"_s))
        << qPrintable(jahrCsv);
    // The Kettenspanner line is dated 20.05.2025, so the year leaves it out although its machine
    // has another line that is included.
    EXPECT_FALSE(jahrCsv.contains(u"Kettenspanner"_s)) << qPrintable(jahrCsv);
    // rows of several machines name theirs, which the tab of one machine does not show
    EXPECT_TRUE(jahrCsv.contains(u"\nBAG-002;01.02.2024;"_s)) << qPrintable(jahrCsv);
    // In the export of a single machine the column with its name is missing, the counterpart to
    // the line of BAG-002 above.
    EXPECT_FALSE(csv.contains(u"BAG-001"_s)) << qPrintable(csv);

    // No format is given: the ending .xlsx of the output file decides on a workbook.
    const Lauf xlsx = park.lauf({u"export"_s, u"kosten"_s, u"--machine"_s, u"BAG-002"_s,
                                 u"--output"_s, park.pfad(u"k.xlsx"_s)});
    ASSERT_EQ(xlsx.code, 0) << qPrintable(xlsx.err);
    EXPECT_TRUE(xlsx.out.contains(u"\t1 Zeilen"_s)) << qPrintable(xlsx.out);
    QFile mappe(park.pfad(u"k.xlsx"_s));
    ASSERT_TRUE(mappe.open(QIODevice::ReadOnly));
    EXPECT_EQ(mappe.read(2), QByteArray("PK")); // a workbook is a zip archive

    erwarteFehler(park.lauf({u"export"_s, u"rechnungen"_s, u"--output"_s, park.pfad(u"r.csv"_s)}),
                  5, u"Die Tabelle „rechnungen“ gibt es nicht"_s);
    // An ending that stands for no known format is a wrong call, code 2, and the message points to
    // --format. An unknown table, just above, is a thing not found, code 5.
    erwarteFehler(park.lauf({u"export"_s, u"kosten"_s, u"--output"_s, park.pfad(u"k.txt"_s)}), 2,
                  u"--format csv"_s);
}

TEST(Cli, WritesTheDueListAsACalendarWithTheMachinesLocation)
{
    Park park;
    const Lauf l = park.lauf({u"calendar"_s, u"--output"_s, park.pfad(u"termine.ics"_s)});
    ASSERT_EQ(l.code, 0) << qPrintable(l.err);
    // One event for the one due appointment: BAG-001's TÜV. The count stands after the path and a
    // tab, as with the table export.
    EXPECT_EQ(l.out.trimmed(), park.pfad(u"termine.ics"_s) + u"\t1 Termine"_s);
    const QString ics = park.lesen(u"termine.ics"_s);
    EXPECT_TRUE(ics.startsWith(u"BEGIN:VCALENDAR"_s)) << qPrintable(ics);
    EXPECT_EQ(ics.count(u"BEGIN:VEVENT"_s), 1) << qPrintable(ics);
    EXPECT_TRUE(ics.contains(u"BAG-001"_s)) << qPrintable(ics);
    // The place comes from the machine's Standort column, which the park's import filled with
    // "Halle Nord".
    EXPECT_TRUE(ics.contains(u"LOCATION:Halle Nord"_s)) << qPrintable(ics);
    // The appointment of 01.01.2020 in the calendar format's own form, year, month and day without
    // separators.
    EXPECT_TRUE(ics.contains(u"20200101"_s)) << qPrintable(ics);
    EXPECT_FALSE(ics.contains(u"BAG-002"_s)) << qPrintable(ics);
}

// A German user's locale makes the C library write a decimal comma; the sheet's numbers must
// keep their point, the CSV its comma. The locale is compiled into a folder of the test's own.
TEST(Cli, ExportsRealNumbersUnderAGermanLocale)
{
    QTemporaryDir orte;
    ASSERT_TRUE(orte.isValid());
    // Skips the test where the locale cannot be built, since without it the command would run with
    // a decimal point and the test would show nothing.
    if (!QFileInfo::exists(u"/usr/share/i18n/locales/de_DE"_s))
        GTEST_SKIP() << "the locale sources (package locales) are not installed";
    // localedef writes the compiled locale to the given path, so nothing has to be installed in
    // the system. A result other than 0 ends the test here.
    ASSERT_EQ(QProcess::execute(u"localedef"_s, {u"-i"_s, u"de_DE"_s, u"-f"_s, u"UTF-8"_s,
                                                 orte.filePath(u"de_DE.UTF-8"_s)}),
              0);
    Park park; // registers its aliases in this process's environment, which the run inherits
    // Copied after the Park exists, so that its aliases are included. Copied earlier, the command
    // would not find the data.
    QProcessEnvironment deutsch = QProcessEnvironment::systemEnvironment();
    // LOCPATH makes the C library look for locales in the test's own folder, and LC_ALL takes
    // precedence over other locale settings the machine may have.
    deutsch.insert(u"LOCPATH"_s, orte.path());
    deutsch.insert(u"LANG"_s, u"de_DE.UTF-8"_s);
    deutsch.insert(u"LC_ALL"_s, u"de_DE.UTF-8"_s);
    const Lauf xlsx = park.lauf({u"export"_s, u"kosten"_s, u"--machine"_s, u"BAG-001"_s,
                                 u"--output"_s, park.pfad(u"k.xlsx"_s)},
                                deutsch);
    ASSERT_EQ(xlsx.code, 0) << qPrintable(xlsx.err);
    QProcess unzip;
    // unzip -p writes the one sheet to its standard output, so nothing has to be unpacked to disk.
    // The program has to be installed for this.
    unzip.start(u"unzip"_s, {u"-p"_s, park.pfad(u"k.xlsx"_s), u"xl/worksheets/sheet1.xml"_s});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString blatt = QString::fromUtf8(unzip.readAllStandardOutput());
    // The amount 100,50 is stored as the number 100.5. With a comma inside the tag, a spreadsheet
    // program could not read the cell as a number.
    EXPECT_TRUE(blatt.contains(u"<v>100.5</v>"_s)) << qPrintable(blatt);
    EXPECT_FALSE(blatt.contains(u"100,5"_s)) << qPrintable(blatt);

    const Lauf csv = park.lauf({u"export"_s, u"kosten"_s, u"--machine"_s, u"BAG-001"_s,
                                u"--output"_s, park.pfad(u"k.csv"_s)},
                               deutsch);
    ASSERT_EQ(csv.code, 0) << qPrintable(csv.err);
    // The same amount in the CSV follows the German form. The search text would match "100,5" and
    // "100,50" alike.
    EXPECT_TRUE(park.lesen(u"k.csv"_s).contains(u"100,5"_s)) << qPrintable(park.lesen(u"k.csv"_s));
}

// A memo longer than an Excel cell is cut in the workbook, and the command says so.
TEST(Cli, SaysWhenAnExcelCellCutALongText)
{
    Park park;
    // 20000 zero bytes give 40000 hex digits, each a '0', which are then replaced by 'x'. The memo
    // is thus 40000 characters long, beyond the 32767 a cell can hold.
    ASSERT_TRUE(park.ausfuehren(u"UPDATE kfzstamm SET \"Memo\" = "
                                "replace(hex(zeroblob(20000)), '0', 'x') "
                                "WHERE \"IdentNummer\" = 'BAG-001'"_s));
    const Lauf xlsx =
        park.lauf({u"export"_s, u"maschinen"_s, u"--output"_s, park.pfad(u"m.xlsx"_s)});
    // Cutting a text does not make the export fail: the code stays 0, and the notice goes to the
    // error output.
    ASSERT_EQ(xlsx.code, 0) << qPrintable(xlsx.err);
    EXPECT_TRUE(xlsx.err.contains(u"kestrova: 1 Text(e) waren länger als die 32.767 Zeichen"_s))
        << qPrintable(xlsx.err);
    const Lauf csv = park.lauf({u"export"_s, u"maschinen"_s, u"--output"_s, park.pfad(u"m.csv"_s)});
    ASSERT_EQ(csv.code, 0) << qPrintable(csv.err);
    EXPECT_FALSE(csv.err.contains(u"gekürzt"_s)) << qPrintable(csv.err);
    // A CSV field has no such limit, so the memo must arrive with its full 40000 characters and
    // without the notice.
    EXPECT_TRUE(park.lesen(u"m.csv"_s).contains(QString(40000, u'x')));
}
