/*
 * Drives the start-up check of the data file over sound, damaged, foreign and locked files and
 * compares its finding and message. The tests fill the store through the fixture, note the file's
 * path and close the session's databases before touching bytes on disk, because an open connection
 * could still hold pages or a log. Damage is then written straight into the file, past the engine,
 * and the check runs as a quick look, with full reading asked for, or as a Vollpruefung. Later
 * tests follow what comes after a finding: a good backup takes the file's place, or a marker makes
 * the next start read everything.
 */
#include "SicherungFixture.h"

#include "exchange/sicherung/Startpruefung.h"

#include "engine/Database.h"
#include "engine/Errors.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison of two
// results does not tell these apart.
QByteArray bytes(const QString& datei)
{
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ReadWrite keeps the bytes outside the written range, which the damage in the middle of a file
// needs; WriteOnly alone would truncate in Qt. With kuerzen the old content goes first. A failed
// ASSERT leaves only this function, and the calling test runs on.
void schreiben(const QString& datei, qint64 stelle, const QByteArray& inhalt, bool kuerzen = false)
{
    QFile f(datei);
    ASSERT_TRUE(
        f.open(kuerzen ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(stelle));
    ASSERT_EQ(f.write(inhalt), inhalt.size());
}

} // namespace

// Each fault of the data file has its own finding and German message, and the check writes
// nothing into the file, sound or damaged.
TEST_F(SicherungTest, StartpruefungErkenntJedenDateifehlerOhneZuSchreiben)
{
    SKIP_ON_SERVER("a start-up check");
    fuellen(40, 50, 120);
    const QString datei = datenDatei();
    // SQLite folds a write-ahead log into the file when the last connection closes, so the size is
    // taken only after this.
    session().closeDatabases();
    const qint64 groesse = QFileInfo(datei).size();
    ASSERT_GT(groesse, 64 * 4096);

    struct Fall {
        const char* name;
        std::function<void()> vorbereiten;
        exchange::Startpruefoptionen optionen;
        exchange::Dateibefund befund;
        QString text;
    };
    // Needed for pages overwritten in the middle: without it the check returns InOrdnung for the
    // same damage, as the Vollpruefung test below shows.
    exchange::Startpruefoptionen vollstaendig;
    vollstaendig.vollstaendig = true;
    // Dividing and multiplying by 4096 rounds half the size down to a page border: 1000000 gives
    // 500000, then 122 pages, then offset 499712. In the last case the function reports 200 << 10
    // = 204800 free bytes, which the message shows as 200,00 KiB, against 16 << 20 = 16777216 in
    // the options.
    const QList<Fall> faelle{
        {"in Ordnung", [] {}, {}, exchange::Dateibefund::InOrdnung, QString()},
        {"Seiten in der Mitte überschrieben, jede Seite gelesen",
         [&] { schreiben(datei, groesse / 2 / 4096 * 4096, QByteArray(8192, '\xa5')); },
         vollstaendig,
         exchange::Dateibefund::Beschaedigt,
         u"ist beschädigt"_s},
        {"mitten im Inhalt abgeschnitten",
         [&] { QFile::resize(datei, groesse / 2 / 4096 * 4096); },
         {},
         exchange::Dateibefund::Beschaedigt,
         u"ist kürzer, als ihr Inhalt verlangt"_s},
        {"Kopf überschrieben",
         [&] { schreiben(datei, 0, QByteArray(100, '\0')); },
         {},
         exchange::Dateibefund::KeineDatenbank,
         u"ist keine Datenbank dieses Programms"_s},
        {"Datenbank eines anderen Programms",
         [&] {
             // Without the removal SQLite would open the existing data file and merely add a table
             // to it. The new file has a valid SQLite header, so the finding has to come from what
             // the database contains.
             QFile::remove(datei);
             QSqlDatabase fremd = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fremd"_s);
             fremd.setDatabaseName(datei);
             ASSERT_TRUE(fremd.open());
             QSqlQuery(fremd).exec(u"CREATE TABLE rechnungen (nr INTEGER)"_s);
             fremd.close();
             // The handle must let go of the connection before removeDatabase, or Qt warns that it
             // is still in use.
             fremd = QSqlDatabase();
             QSqlDatabase::removeDatabase(u"fremd"_s);
         },
         {},
         exchange::Dateibefund::KeineDatenbank,
         u"ist keine Datenbank dieses Programms"_s},
        {"leer, wie eine neue Installation sie anlegt",
         [&] { QFile::resize(datei, 0); },
         {},
         exchange::Dateibefund::InOrdnung,
         QString()},
        {"keine Datenbank",
         [&] { schreiben(datei, 0, QByteArray(groesse, 'x'), true); },
         {},
         exchange::Dateibefund::KeineDatenbank,
         u"ist keine Datenbank dieses Programms"_s},
        {"schreibgeschützt",
         [&] { QFile::setPermissions(datei, QFile::ReadOwner | QFile::ReadGroup); },
         {},
         exchange::Dateibefund::Schreibgeschuetzt,
         u"ist schreibgeschützt"_s},
        {"Datenträger voll",
         [] {},
         {qint64(16) << 20, [](const QString&) { return qint64(200) << 10; }, 3000},
         exchange::Dateibefund::DatentraegerVoll,
         u"ist nur noch 200,00 KiB frei"_s},
    };
    const QByteArray gesund = bytes(datei);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        schreiben(datei, 0, gesund, true);
        // A log left over from the round before belongs to other file content, and SQLite could
        // read it together with the new bytes.
        QFile::remove(datei + u"-wal"_s);
        QFile::remove(datei + u"-shm"_s);
        QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        f.vorbereiten();
        // Read after vorbereiten, so the comparison below is with the damaged file and not with
        // the sound one.
        const QByteArray vorher = bytes(datei);
        const exchange::Startbefund b = exchange::datendateiPruefen(datei, f.optionen);
        EXPECT_EQ(b.befund, f.befund) << qPrintable(b.meldung);
        EXPECT_TRUE(b.meldung.contains(f.text)) << qPrintable(b.meldung);
        EXPECT_EQ(bytes(datei), vorher);
        // a read-only look at a WAL file may leave an empty log beside it, never content
        EXPECT_EQ(QFileInfo(datei + u"-wal"_s).size(), 0);
    }
    QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

TEST_F(SicherungTest, StartpruefungMeldetDieSperreEinesAnderenProgramms)
{
    SKIP_ON_SERVER("a start-up check");
    fuellen(2, 2);
    const QString datei = datenDatei();
    session().closeDatabases();
    {
        QSqlDatabase andere = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"anderes Programm"_s);
        andere.setDatabaseName(datei);
        ASSERT_TRUE(andere.open());
        QSqlQuery q(andere);
        // BEGIN IMMEDIATE takes the write lock without changing a row, so the lock is the only
        // thing to report. Once it is rolled back and closed, the same file is found in order.
        ASSERT_TRUE(q.exec(u"BEGIN IMMEDIATE"_s));
        exchange::Startpruefoptionen kurz;
        // The lock is held by this same thread during the whole call, so a longer wait could not
        // see it released and would only slow the test.
        kurz.sperrWarteMs = 200;
        const exchange::Startbefund b = exchange::datendateiPruefen(datei, kurz);
        EXPECT_EQ(b.befund, exchange::Dateibefund::Gesperrt) << qPrintable(b.meldung);
        EXPECT_TRUE(b.meldung.contains(u"von einem anderen Programm benutzt"_s));
        q.exec(u"ROLLBACK"_s);
        andere.close();
    }
    // Stands after the block because q and andere must be destroyed before their connection is
    // removed.
    QSqlDatabase::removeDatabase(u"anderes Programm"_s);
    EXPECT_EQ(exchange::datendateiPruefen(datei).befund, exchange::Dateibefund::InOrdnung);
}

TEST_F(SicherungTest, EineBeschaedigteDateiWeichtDerLetztenGutenSicherung)
{
    SKIP_ON_SERVER("a start-up check");
    fuellen(3, 2);
    const QString alt = exchange::sichern(db(), ordner(), exchange::Sicherungsart::Automatisch);
    const QString datei = datenDatei();
    const QStringList erwartet = inhalt(datei);
    session().closeDatabases();
    // a newer backup that is itself damaged is passed over
    const QString kaputt = ordner() + u"/Kestrova_2099-01-01_00-00-00.sqlite"_s;
    schreiben(kaputt, 0, QByteArray(8192, 'x'), true);
    // The data file is still sound here; its identifier is read before the file is overwritten
    // below.
    EXPECT_EQ(exchange::letzteGuteSicherung(ordner(), exchange::parkkennungDerDatei(datei)), alt);

    schreiben(datei, 0, QByteArray(8192, 'x'), true);
    const QByteArray beschaedigt = bytes(datei);
    const QString beiseite = exchange::beschaedigteDateiErsetzen(datei, alt);
    // The replaced file is not thrown away: the returned path holds the damaged bytes unchanged.
    EXPECT_EQ(bytes(beiseite), beschaedigt);
    EXPECT_EQ(inhalt(datei), erwartet);
    EXPECT_EQ(exchange::datendateiPruefen(datei).befund, exchange::Dateibefund::InOrdnung);
}

// The start reads every page only when it must: a page damaged in the middle passes the quick
// look, is found by the full check on its own thread, and the markers beside the file ask the
// next start for the full check.
TEST_F(SicherungTest, DieVollpruefungFindetWasDerSchnelleBlickNichtSieht)
{
    SKIP_ON_SERVER("a start-up check");
    fuellen(40, 50, 120);
    const QString datei = datenDatei();
    session().closeDatabases();
    EXPECT_EQ(exchange::Vollpruefung(datei).ausfuehren().befund,
              exchange::Dateibefund::InOrdnung);
    EXPECT_FALSE(exchange::vollpruefungNoetig(datei));

    const qint64 groesse = QFileInfo(datei).size();
    // Overwrites 8192 bytes, two pages of 4096, from a page border on; header and schema stay
    // readable.
    schreiben(datei, groesse / 2 / 4096 * 4096, QByteArray(8192, '\xa5'));
    EXPECT_EQ(exchange::datendateiPruefen(datei).befund, exchange::Dateibefund::InOrdnung)
        << "the quick look reads the header and the schema only";
    const exchange::Startbefund b = exchange::Vollpruefung(datei).ausfuehren();
    EXPECT_EQ(b.befund, exchange::Dateibefund::Beschaedigt);
    EXPECT_TRUE(b.meldung.contains(u"ist beschädigt"_s)) << qPrintable(b.meldung);

    // a check stopped before it reads finds nothing
    exchange::Vollpruefung abgebrochen(datei);
    abgebrochen.abbrechen();
    // The damaged pages are still in the file, so InOrdnung from a stopped check means that
    // nothing was found, not that the file is sound.
    EXPECT_EQ(abgebrochen.ausfuehren().befund, exchange::Dateibefund::InOrdnung);

    // either marker asks for the full check: a run that did not end, damage met during work
    for (const QString& marke :
         {exchange::laufMarke(datei), engine::Database::vollpruefungsMarke(datei)}) {
        SCOPED_TRACE(qPrintable(marke));
        schreiben(marke, 0, "1\n", true);
        EXPECT_TRUE(exchange::vollpruefungNoetig(datei));
        // Removed before the next round, so that each marker has to ask for the full check on its
        // own.
        QFile::remove(marke);
    }
    // The pages are still damaged here: the answer comes from the markers, not from the content of
    // the file.
    EXPECT_FALSE(exchange::vollpruefungNoetig(datei));
}

// Damage met while working is named as such, not as a bare engine error, and the next start
// is asked to check every page.
TEST_F(SicherungTest, BeschaedigteSeitenImBetriebMeldenSichUndVerlangenDieVollpruefung)
{
    SKIP_ON_SERVER("a data file");
    fuellen(40, 50, 120);
    const QString datei = datenDatei();
    session().closeDatabases();
    // every page after the schema and the first rows: the schema still reads, the rows not
    const qint64 groesse = QFileInfo(datei).size();
    // Keeps the first 64 * 4096 = 262144 bytes. The first test asserts that a file filled with
    // these same numbers is larger, so the length is positive.
    schreiben(datei, 64 * 4096, QByteArray(groesse - 64 * 4096, '\xa5'));
    // Opened only after the damage, so no page read from the sound file can answer the query.
    engine::Database& daten = db();
    try {
        // max over a text column makes SQLite read the values; count(*) alone could be answered
        // from an index.
        QSqlQuery& q = daten.prepared(u"SELECT count(*), max(\"Bemerkung\") FROM kfzvar"_s);
        daten.exec(q);
        ADD_FAILURE() << "the damaged pages were read without an error";
    } catch (const engine::DamagedFileError& fehler) {
        EXPECT_TRUE(fehler.message().contains(u"ist beschädigt"_s)) << qPrintable(fehler.message());
        EXPECT_TRUE(fehler.message().contains(u"Datensicherung zurückzuspielen"_s));
    }
    // The test does not write this marker itself; it has to come from the engine when it meets the
    // damage.
    EXPECT_TRUE(QFileInfo::exists(engine::Database::vollpruefungsMarke(datei)));
    EXPECT_TRUE(exchange::vollpruefungNoetig(datei));
}
