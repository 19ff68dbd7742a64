/*
 * Runs imports from sources built in memory against a fresh installation and checks the report,
 * the stored rows and the undo. Most tests take a dump() of the tables first, then run probelauf()
 * or importieren(), and compare the dump again after a trial, a failure or an undo. The batch
 * number in the report leads on to rueckgaengigHindernis() and importRueckgaengig(), which take
 * the batch out again or refuse to. Later tests write the log directly, alter imported rows behind
 * the program's back, or open a second connection to check the locking.
 */
#include "ImportFixture.h"

#include "data/Kinds.h"
#include "data/Passwort.h"
#include "engine/Errors.h"
#include "exchange/import/Beispielpark.h"
#include "exchange/import/Protokoll.h"

#include <QSqlError>

using exchange::Import;
using exchange::ImportBericht;

namespace {

// The rows in maschinen and kosten are matched to these names by position, so a field added here
// needs a value in each row.
const QStringList maschinenFelder{u"IdentNummer"_s,  u"Gruppe"_s,          u"Standort"_s,
                                  u"Bezeichnung1"_s, u"Anschaffung"_s,     u"Anschaffungspreis"_s,
                                  u"TÜVTermin"_s,    u"Betriebsstunden"_s, u"Memo"_s};
const QStringList kostenFelder{u"IdentNummer"_s,     u"BelegDatum"_s,   u"Betriebsstunden"_s,
                               u"ReparaturKosten"_s, u"ReifenKosten"_s, u"Bemerkung"_s};

// Only the first row can be imported. Rows 2 to 7 each break one rule, and refusals name them by
// their place here, counted from 1. Tests that need a clean source take mid(0, 1).
const QList<QStringList> maschinen{
    {u"B-101"_s, u"Bagger"_s, u"Halle 1"_s, u"Mobilbagger"_s, u"15.03.2004"_s, u"12.500,50"_s,
     u"29.02.2008"_s, u"1.250"_s, u"Lang\nmit Umbruch"_s},
    {u"B-102"_s, {}, {}, {}, u"31.02.2004"_s, {}, {}, {}, {}},
    {u"B-103"_s, {}, {}, {}, {}, u"12a"_s, {}, {}, {}},
    {u"B-101"_s, {}, {}, {}, {}, {}, {}, {}, {}},
    {{}, u"Bagger"_s, {}, {}, {}, {}, {}, {}, {}},
    {u"B-104"_s, {}, {}, QString(31, u'x'), {}, {}, {}, {}, {}},
    {u"B-105"_s, {}, {}, {}, u"abc"_s, {}, {}, {}, {}},
};
// Rows 1 and 6 are good, and tests pick them as kosten[0] and kosten[5]. Rows 2 to 5 fail for an
// unknown machine, a missing date, two kinds of cost and no cost at all.
const QList<QStringList> kosten{
    {u"B-101"_s, u"01.02.2005"_s, u"1.300"_s, u"100,50"_s, {}, u"Ölwechsel"_s},
    {u"B-999"_s, u"01.02.2005"_s, {}, u"10"_s, {}, {}},
    {u"B-101"_s, {}, {}, u"10"_s, {}, {}},
    {u"B-101"_s, u"01.02.2005"_s, {}, u"10"_s, u"20"_s, {}},
    {u"B-101"_s, u"01.02.2005"_s, {}, {}, {}, {}},
    {u"B-101"_s, u"02.02.2005"_s, {}, u"-5,25"_s, {}, {}},
};

} // namespace

TEST_F(ImportTest, TrialRunListsEveryRefusedRowWithItsReasonAndWritesNothing)
{
    const std::string vorher = dump();
    Import imp(db());
    // The cost lines go in ahead of their machines on purpose: the import has to sort out the
    // order itself, or B-101 would be unknown here.
    imp.hinzufuegen(textQuelle(u"KfzVar.DB"_s, kostenFelder, kosten));
    imp.hinzufuegen(textQuelle(u"KfzStamm.db"_s, maschinenFelder, maschinen));
    const ImportBericht b = imp.probelauf();
    EXPECT_EQ(dump(), vorher);

    struct Fall {
        QString tabelle;
        qint64 zeile;
        QString grund;
    };
    // Listed in the order the report must have: machines before cost lines, and by row within a
    // table. The reasons may be fragments, since they are looked up with contains().
    const QList<Fall> faelle{
        {u"KfzStamm.db"_s, 2, u"Das Datum „31.02.2004“ im Feld „Anschaffung“ gibt es nicht."_s},
        {u"KfzStamm.db"_s, 3, u"„12a“ im Feld „Anschaffungspreis“ ist keine Zahl."_s},
        {u"KfzStamm.db"_s, 4, u"Doppelter Schlüssel: „B-101“ steht schon in Zeile 1 der Datei."_s},
        {u"KfzStamm.db"_s, 5, u"Die Identifikationsnummer fehlt."_s},
        {u"KfzStamm.db"_s, 6, u"für das Feld „Bezeichnung1“ zu lang (31 Zeichen, höchstens 30)"_s},
        {u"KfzStamm.db"_s, 7, u"„abc“ im Feld „Anschaffung“ ist kein Datum."_s},
        {u"KfzVar.DB"_s, 2,
         u"Die Maschine „B-999“ gibt es weder im Maschinenpark noch im Import."_s},
        {u"KfzVar.DB"_s, 3, u"Das Belegdatum fehlt"_s},
        {u"KfzVar.DB"_s, 4, u"mehr als eine Kostenart"_s},
        {u"KfzVar.DB"_s, 5, u"keine Kosten"_s},
    };
    // Stops the test on a different count, because the loop and the checks below index into the
    // list.
    ASSERT_EQ(b.ablehnungen.size(), faelle.size()) << b.alsText().toStdString();
    for (qsizetype i = 0; i < faelle.size(); ++i) {
        SCOPED_TRACE(faelle[i].grund.toStdString());
        EXPECT_EQ(b.ablehnungen[i].tabelle, faelle[i].tabelle);
        EXPECT_EQ(b.ablehnungen[i].zeile, faelle[i].zeile);
        EXPECT_TRUE(b.ablehnungen[i].grund.contains(faelle[i].grund))
            << b.ablehnungen[i].grund.toStdString();
    }
    // the key as the user reads it: dates German, the parts of a composite key joined
    EXPECT_EQ(b.ablehnungen[2].schluessel, u"B-101"_s);
    // Without an identification number there is no key to show.
    EXPECT_EQ(b.ablehnungen[3].schluessel, QString());
    EXPECT_EQ(b.ablehnungen[6].schluessel, u"B-999 / 01.02.2005"_s);
    // The cost line without a date shows just the machine, with no separator left hanging.
    EXPECT_EQ(b.ablehnungen[7].schluessel, u"B-101"_s);
    EXPECT_EQ(b.ablehnungen[8].schluessel, u"B-101 / 01.02.2005"_s);
    // machines come first whatever order the sources were added in; the new group and
    // location join their lists
    ASSERT_EQ(b.tabellen.size(), 4);
    EXPECT_EQ(b.tabellen[0].tabelle, u"KfzStamm.db"_s);
    // One new and six refused account for the seven rows of the source.
    EXPECT_EQ(b.tabellen[0].neu, 1);
    EXPECT_EQ(b.tabellen[0].abgelehnt, 6);
    EXPECT_EQ(b.tabellen[3].tabelle, u"KfzVar.DB"_s);
    EXPECT_EQ(b.tabellen[3].neu, 2);
    EXPECT_EQ(b.tabellen[3].abgelehnt, 4);
    // One machine, one group, one location and two cost lines.
    EXPECT_EQ(b.neu(), 5);
    // the saved list has one line per refused row: table, file, line, key, reason
    EXPECT_TRUE(b.alsText().contains(u"KfzVar.DB\tKfzVar.DB.csv\t4\tB-101 / 01.02.2005\tDie Zeile "
                                     "enthält mehr als eine Kostenart.\n"_s))
        << b.alsText().toStdString();
}

TEST_F(ImportTest, ImportStoresValuesAsTheProgramWouldAndUndoRestoresTheFile)
{
    // a machine of the user's own stays untouched by import and undo
    db().exec(u"INSERT INTO kfzstamm (\"IdentNummer\", \"Betriebsstunden\") VALUES ('A-1', 5)"_s);
    // Taken after the user's machine went in, so the undo has to leave A-1 in place to match.
    const std::string vorher = dump();

    Import imp(db());
    imp.setBezeichnung(u"Testdaten"_s);
    imp.hinzufuegen(textQuelle(u"KfzStamm.db"_s, maschinenFelder, maschinen));
    imp.hinzufuegen(textQuelle(u"KfzVar.DB"_s, kostenFelder, kosten));
    // No trial run comes first: importieren() checks the rows itself and leaves the bad ones out,
    // while the good ones are stored.
    const ImportBericht b = imp.importieren();
    EXPECT_GT(b.stapel, 0);
    EXPECT_EQ(b.neu(), 5);

    engine::Table& m = *module().TTblMain;
    // The import wrote past this open table, so it must read its rows again before findKey() can
    // see B-101.
    m.refresh();
    ASSERT_TRUE(m.findKey({u"B-101"_s}));
    // The source has German notation, where the point groups and the comma separates decimals:
    // "12.500,50" is 12500.5.
    EXPECT_DOUBLE_EQ(m.fieldByName(u"Anschaffungspreis"_s)->asFloat(), 12500.5);
    EXPECT_EQ(m.fieldByName(u"TÜVTermin"_s)->asDate(), QDate(2008, 2, 29));
    EXPECT_EQ(m.fieldByName(u"Memo"_s)->asString(), u"Lang\nmit Umbruch"_s);
    // raised to the highest cost line, as posting the line would
    EXPECT_DOUBLE_EQ(m.fieldByName(u"Betriebsstunden"_s)->asFloat(), 1300);
    // Rows 1 and 5 both name the group Bagger, yet it joins the list once.
    EXPECT_EQ(anzahl(u"SELECT count(*) FROM kfzgruppe WHERE \"Gruppe\" = 'Bagger'"_s), 1);
    // The source has no year or month field. Both are derived from the document date, here
    // 02.02.2005, and the month is stored as its German name.
    EXPECT_EQ(anzahl(u"SELECT count(*) FROM kfzvar WHERE \"Jahr\" = '2005' AND \"Monat\" = "
                     "'Februar' AND \"ReparaturKosten\" = -5.25"_s),
              1);

    // the same data a second time: everything is already there
    Import nochmal(db());
    // Just the good rows are offered again, so the three counted as present are one machine and
    // two cost lines.
    nochmal.hinzufuegen(textQuelle(u"KfzStamm.db"_s, maschinenFelder, maschinen.mid(0, 1)));
    nochmal.hinzufuegen(textQuelle(u"KfzVar.DB"_s, kostenFelder, {kosten[0], kosten[5]}));
    const ImportBericht zweiter = nochmal.probelauf();
    EXPECT_EQ(zweiter.neu(), 0);
    EXPECT_EQ(zweiter.vorhanden(), 3);

    const auto letzter = exchange::letzterImport(db());
    ASSERT_TRUE(letzter);
    EXPECT_EQ(letzter->nummer, b.stapel);
    EXPECT_EQ(letzter->bezeichnung, u"Testdaten"_s);
    // An empty text means that nothing stands in the way of the undo.
    EXPECT_EQ(exchange::rueckgaengigHindernis(db(), b.stapel), QString());
    // The count covers the group and the location too, as they came in with the batch.
    EXPECT_EQ(exchange::importRueckgaengig(db(), b.stapel), 5);
    // The dump lists rows, not tables, so log tables that the import created and the undo emptied
    // make no difference.
    EXPECT_EQ(dump(), vorher);
    EXPECT_FALSE(exchange::letzterImport(db()));
}

// A batch number is never handed out twice: an undo followed by a new import gives a new
// number, so a confirmation of the undone batch left open cannot take out the newer one. A
// file whose batch table comes from an older version gets the same guarantee, its rows kept.
TEST_F(ImportTest, BatchNumbersAreNeverReusedAfterAnUndo)
{
    qint64 aelter = 0;
    // A plain INTEGER PRIMARY KEY in SQLite takes the highest number present plus one. With batch
    // 7 in the table, the first import would get 8, and after its undo the next would get 8 again.
    // The older table is built for the local file only.
    if (!db().onServer()) {
        db().exec(u"CREATE TABLE importstapel (Stapel INTEGER PRIMARY KEY, Zeitpunkt TEXT, "
                  "Bezeichnung TEXT, Zeilen INTEGER)"_s);
        db().exec(u"INSERT INTO importstapel VALUES (7, '2020-01-01T10:00:00', 'Alt', 0)"_s);
        aelter = 7;
    }
    // Imports a single machine and returns its batch number. The key differs by i, so the row is
    // new on each call.
    auto einmal = [&](int i) {
        Import imp(db());
        imp.hinzufuegen(textQuelle(u"KfzStamm.db"_s, {u"IdentNummer"_s}, {{u"N-%1"_s.arg(i)}}));
        const qint64 stapel = imp.importieren().stapel;
        EXPECT_GT(stapel, 0);
        return stapel;
    };
    const qint64 erster = einmal(1);
    EXPECT_GT(erster, aelter);
    ASSERT_EQ(exchange::importRueckgaengig(db(), erster), 1);
    const qint64 zweiter = einmal(2);
    EXPECT_GT(zweiter, erster);
    // On a server no old batch was set up, so there is nothing to look for.
    if (aelter > 0) {
        EXPECT_EQ(anzahl(u"SELECT count(*) FROM importstapel WHERE Stapel = 7 AND "
                         "Bezeichnung = 'Alt'"_s),
                  1);
    }
}

TEST_F(ImportTest, UndoIsRefusedOnceImportedRowsWereChangedOrGotNewDetails)
{
    Import imp(db());
    imp.hinzufuegen(textQuelle(u"KfzStamm.db"_s, maschinenFelder, maschinen));
    imp.hinzufuegen(textQuelle(u"KfzVar.DB"_s, kostenFelder, kosten));
    const qint64 stapel = imp.importieren().stapel;

    // a cost line the user booked on an imported machine would be orphaned
    db().exec(u"INSERT INTO kfzvar (\"IdentNummer\", \"BelegDatum\", \"ReparaturKosten\") "
              "VALUES ('B-101', '2006-01-01', 1)"_s);
    // The hindrance names the number of cost lines that would lose their machine.
    EXPECT_TRUE(exchange::rueckgaengigHindernis(db(), stapel).contains(u"1 Kostenzeilen"_s));
    // The imported lines are dated 2005, so this removes just the user's line.
    db().exec(u"DELETE FROM kfzvar WHERE \"BelegDatum\" = '2006-01-01'"_s);
    // The answer comes from the present state of the data: once the line is gone, the undo is
    // possible again.
    EXPECT_EQ(exchange::rueckgaengigHindernis(db(), stapel), QString());

    engine::Table& m = *module().TTblMain;
    m.refresh();
    ASSERT_TRUE(m.findKey({u"B-101"_s}));
    m.edit();
    m.fieldByName(u"Bezeichnung1"_s)->setAsString(u"Geändert"_s);
    m.post();
    // Includes the user's change, which a refused undo has to keep.
    const std::string vorher = dump();
    try {
        exchange::importRueckgaengig(db(), stapel);
        // Reached when no exception came. FAIL() records the failure and leaves the test.
        FAIL() << "undo after a change";
    } catch (const engine::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"1 der importierten Zeilen wurden inzwischen geändert "
                                         "oder gelöscht"_s))
            << e.message().toStdString();
    }
    EXPECT_EQ(dump(), vorher);
}

TEST_F(ImportTest, SettingsRowIsReplacedWithThePasswordHashedAndPutBackByUndo)
{
    // Read before the import, so that the end of the test can check the program's own table as
    // well as the stored rows.
    const QString vorherName = [&] {
        engine::Table& s = *module().TTblEinstellungenAllgem;
        s.refresh();
        return s.fieldByName(u"NameFreitermin1"_s)->asString();
    }();
    const std::string vorher = dump();
    Import imp(db());
    // The source has two rows for a table that holds one: the first replaces the settings, the
    // second is refused.
    imp.hinzufuegen(
        textQuelle(u"Kfzsyste.DB"_s, {u"NameFreitermin1"_s, u"TÜVTIntervall"_s, u"MitHeader"_s},
                   {{u"Hauptuntersuchung"_s, u"24"_s, u"geheim"_s}, {u"zweite"_s, u"1"_s, {}}}));
    const ImportBericht b = imp.importieren();
    // The replaced row counts as new in the report, although the table had a row before.
    EXPECT_EQ(b.tabellen.value(0).neu, 1);
    EXPECT_EQ(b.tabellen.value(0).abgelehnt, 1); // only one settings row
    EXPECT_EQ(anzahl(u"SELECT \"TÜVTIntervall\" FROM kfzsyste"_s), 24);
    // the old clear-text password is never stored as such
    engine::Table& s = *module().TTblEinstellungenAllgem;
    s.refresh();
    EXPECT_TRUE(IstPasswortHash(s.fieldByName(u"MitHeader"_s)->asString()));
    // The source has the password in small letters and the check gets capitals, so a match must
    // not depend on case.
    EXPECT_TRUE(PasswortPruefen(s, u"GEHEIM"_s));
    s.cancel();

    exchange::importRueckgaengig(db(), b.stapel);
    EXPECT_EQ(dump(), vorher);
    // The table still holds the imported values until it is read again.
    s.refresh();
    EXPECT_EQ(s.fieldByName(u"NameFreitermin1"_s)->asString(), vorherName);
}

TEST_F(ImportTest, StoppedOrFailingImportKeepsNothing)
{
    const std::string vorher = dump();
    Import imp(db());
    imp.hinzufuegen(textQuelle(u"KfzStamm.db"_s, maschinenFelder, maschinen));
    imp.hinzufuegen(textQuelle(u"KfzVar.DB"_s, kostenFelder, kosten));
    // A trial run on the same object comes first, so the sources must be readable a second time
    // for the import.
    imp.probelauf();
    try {
        // The progress callback decides whether the import goes on. False stops it with an
        // exception, and the rows written so far are rolled back.
        imp.importieren([](qint64, qint64) { return false; });
        FAIL() << "a stopped import must throw";
    } catch (const engine::DatabaseError& e) {
        EXPECT_EQ(e.message(), u"Der Import wurde abgebrochen. Es wurde nichts übernommen."_s);
    }
    EXPECT_EQ(dump(), vorher);
    EXPECT_FALSE(exchange::letzterImport(db()));
}

TEST_F(ImportTest, UnknownFieldsAndTablesAreReportedNotImported)
{
    Import imp(db());
    // The unknown field costs just its own values: machine X-1 is still taken over and is the one
    // new row counted at the end.
    imp.hinzufuegen(
        textQuelle(u"KfzStamm.db"_s, {u"IdentNummer"_s, u"Farbe"_s}, {{u"X-1"_s, u"gelb"_s}}));
    imp.hinzufuegen(textQuelle(u"Termine.DB"_s, {u"IdentNummer"_s}, {{u"X-1"_s}}));
    imp.hinzufuegen(textQuelle(u"Fremd.db"_s, {u"A"_s}, {{u"1"_s}}));
    // The key field is missing from the source as a whole, so the table is left out with one note
    // instead of a refusal per row.
    imp.hinzufuegen(textQuelle(u"KfzVar.DB"_s, {u"BelegDatum"_s}, {{u"01.01.2005"_s}}));
    const ImportBericht b = imp.probelauf();
    const QString text = b.hinweise.join(u'\n');
    EXPECT_TRUE(text.contains(u"Das Feld „Farbe“ gibt es in „KfzStamm.db“ nicht"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"„Termine.DB“ ist eine Arbeitstabelle"_s));
    EXPECT_TRUE(text.contains(u"„Fremd.db“ ist keine Tabelle des Programms"_s));
    EXPECT_TRUE(
        text.contains(u"Ohne das Feld „IdentNummer“ kann „KfzVar.DB“ nicht übernommen werden"_s));
    EXPECT_EQ(b.neu(), 1);
}

TEST_F(ImportTest, SampleParkPassesEveryRuleAndGoesOutWithTheUndo)
{
    const std::string vorher = dump();
    // A fixed day keeps the test independent of the clock. The dates in the queries below are
    // counted from it and must change along with it.
    const QDate heute(2026, 12, 15);
    Import imp(db());
    exchange::beispielparkHinzufuegen(imp, heute);
    // The sample data must get through the same checks as a user's files, so one refused row fails
    // the test, with the report as its message.
    const ImportBericht probe = imp.probelauf();
    EXPECT_EQ(probe.abgelehnt(), 0) << probe.alsText().toStdString();
    const ImportBericht b = imp.importieren();
    EXPECT_EQ(anzahl(u"SELECT count(*) FROM kfzstamm"_s), 25);
    EXPECT_EQ(anzahl(u"SELECT count(DISTINCT \"Gruppe\") FROM kfzstamm"_s), 6);
    EXPECT_EQ(anzahl(u"SELECT count(*) FROM kfzgruppe"_s), 6);
    EXPECT_EQ(anzahl(u"SELECT count(*) FROM kfzstort"_s), 4);
    EXPECT_GT(anzahl(u"SELECT count(*) FROM kfzvar"_s), 2000);
    // One row per machine and month, 300 in all.
    EXPECT_EQ(anzahl(u"SELECT count(*) FROM kfzmonat"_s), 25 * 12);
    EXPECT_GE(anzahl(u"SELECT count(*) FROM kfzhisto"_s), 50);
    // every cost kind is booked, and nothing lies in the future
    for (const data::Kostenart& art : data::Kostenarten())
        EXPECT_GT(anzahl(u"SELECT count(*) FROM kfzvar WHERE %1 IS NOT NULL"_s.arg(
                      engine::Database::quoted(art.kostenzeilenFeld))),
                  0)
            << art.kostenzeilenFeld.toStdString();
    EXPECT_EQ(anzahl(u"SELECT count(*) FROM kfzvar WHERE \"BelegDatum\" > '2026-12-15'"_s), 0);
    // due dates around today: some overdue, some due within a month
    EXPECT_GT(
        anzahl(u"SELECT count(*) FROM kfzstamm WHERE \"WartungKleinTermin\" < '2026-12-15'"_s), 0);
    // Both ends count, so a date due on the day itself is included.
    EXPECT_GT(anzahl(u"SELECT count(*) FROM kfzstamm WHERE \"UVVTermin\" BETWEEN '2026-12-15' AND "
                     "'2027-01-15'"_s),
              0);
    // a machine's meter reads at least its last booked hours
    EXPECT_EQ(anzahl(u"SELECT count(*) FROM kfzstamm m WHERE \"Betriebsstunden\" < (SELECT "
                     "max(\"Betriebsstunden\") FROM kfzvar v WHERE v.\"IdentNummer\" = "
                     "m.\"IdentNummer\")"_s),
              0);

    exchange::importRueckgaengig(db(), b.stapel);
    EXPECT_EQ(dump(), vorher);
}

namespace {

// A source whose file turns out damaged after some rows, as a cut-off table does.
class BrechendeQuelle : public exchange::SpeicherQuelle {
public:
    using SpeicherQuelle::SpeicherQuelle;
    bool naechsteZeile(QVariantList& werte) override
    {
        // Checked before the base class moves on, so the exception comes once the row number
        // stands at 2, and the rows up to there have been handed out as usual.
        if (zeilenNummer() == 2)
            throw engine::DatabaseError(u"Die Tabelle „KfzVar.DB“ konnte nicht gelesen werden: "
                                        "Die Datei endet mitten in einem Datenblock."_s);
        return SpeicherQuelle::naechsteZeile(werte);
    }
};

} // namespace

TEST_F(ImportTest, ASourceThatBreaksMidwayLeavesNothingImported)
{
    const std::string vorher = dump();
    Import imp(db());
    // A good machine, so that there is something to store when the cost lines fail and nothing of
    // it may stay.
    imp.hinzufuegen(textQuelle(u"KfzStamm.db"_s, maschinenFelder, maschinen.mid(0, 1)));
    QList<exchange::QuellFeld> felder;
    for (const QString& f : kostenFelder)
        felder.append({f, engine::FieldType::Text, 0, false});
    auto kaputt = std::make_unique<BrechendeQuelle>(u"KfzVar.DB"_s, felder);
    // Three rows, so the break at 2 falls inside the data and not at its end.
    for (int i = 0; i < 3; ++i)
        kaputt->zeile({u"B-101"_s, u"01.02.2005"_s, {}, u"1"_s, {}, {}});
    imp.hinzufuegen(std::move(kaputt));
    EXPECT_THROW(imp.importieren(), engine::DatabaseError);
    EXPECT_EQ(dump(), vorher);
    EXPECT_FALSE(exchange::letzterImport(db()));
}

TEST_F(ImportTest, CostLinesRaiseTheMeterOfAParkMachineAndTheUndoPutsItBack)
{
    // A-1 stands below its new cost lines and A-2 above its own, so one meter must rise and the
    // other must stay.
    db().exec(u"INSERT INTO kfzstamm (\"IdentNummer\", \"Betriebsstunden\") VALUES ('A-1', 500), "
              "('A-2', 900)"_s);
    const std::string vorher = dump();
    Import imp(db());
    // The highest reading of A-1 is on its earlier line, so 640 counts and not the later 610.
    imp.hinzufuegen(textQuelle(u"KfzVar.DB"_s, kostenFelder,
                               {{u"A-1"_s, u"01.02.2005"_s, u"640"_s, u"10"_s, {}, {}},
                                {u"A-1"_s, u"03.02.2005"_s, u"610"_s, u"10"_s, {}, {}},
                                {u"A-2"_s, u"01.02.2005"_s, u"700"_s, u"10"_s, {}, {}}}));
    const ImportBericht probe = imp.probelauf();
    // The note speaks of one machine, because 700 is below the 900 that A-2 already has.
    EXPECT_TRUE(
        probe.hinweise.contains(u"Bei einer Maschine des Maschinenparks steigen die "
                                "Betriebsstunden auf den Stand ihrer neuen Kostenzeilen."_s))
        << probe.alsText().toStdString();
    const ImportBericht b = imp.importieren();
    EXPECT_EQ(anzahl(u"SELECT \"Betriebsstunden\" FROM kfzstamm WHERE \"IdentNummer\" = 'A-1'"_s),
              640);
    EXPECT_EQ(anzahl(u"SELECT \"Betriebsstunden\" FROM kfzstamm WHERE \"IdentNummer\" = 'A-2'"_s),
              900);
    // A-1 wasn't imported, so the undo can't delete it but has to set its meter back to 500.
    exchange::importRueckgaengig(db(), b.stapel);
    EXPECT_EQ(dump(), vorher);
}

TEST_F(ImportTest, UndoTakesOutOnlyTheBatchsRowsWhenRowsOfOthersLieBetweenThem)
{
    // Rows of other programs can get ids between the batch's (on a server two programs draw
    // from one sequence). The log keeps runs of the ids the batch's own inserts got back, so
    // the undo deletes none of the others.
    const engine::TableSchema schema = db().schema(u"KfzStamm.db"_s);
    // Place of the key in the table's field list, needed to build a full row of values for the
    // check value.
    const int ident = schema.fieldIndex(u"IdentNummer"_s);
    exchange::protokoll::Eingefuegt unsere{u"kfzstamm"_s, {}, {}};
    // Two rows of another program (F) lie among the batch's four (I), so their ids cut the batch
    // into runs.
    for (const QString& name : {u"I-1"_s, u"F-1"_s, u"I-2"_s, u"I-3"_s, u"F-2"_s, u"I-4"_s}) {
        QSqlQuery& q = db().preparedInsert(u"INSERT INTO kfzstamm (\"IdentNummer\") VALUES (?)"_s);
        q.bindValue(0, name);
        const qint64 id = db().execInsert(q);
        // The F rows are stored but not logged, as if another program had written them.
        if (!name.startsWith(u'I'))
            continue;
        // One entry per field of the table, empty but for the key, just as the insert left the
        // row. A check value made from anything else would make the row look changed and block the
        // undo.
        QVariantList werte(schema.fields.size());
        werte[ident] = name;
        // Ids and check values are parallel lists: the same index belongs to the same row.
        unsere.rowids.push_back(id);
        unsere.pruefwerte.push_back(exchange::protokoll::pruefwert(schema.fields, werte));
    }
    qint64 stapel = 0;
    // Creating the log tables and writing the batch share one transaction, so a failure leaves
    // neither behind.
    db().transaction([&] {
        exchange::protokoll::tabellenAnlegen(db());
        stapel = exchange::protokoll::stapelSchreiben(db(), u"Verzahnt"_s, 4, {unsere}, {});
    });
    // With ids 1 to 6 handed out in turn, the batch has 1, 3, 4 and 6. That makes the runs 1, 3-4
    // and 6.
    EXPECT_EQ(anzahl(u"SELECT count(*) FROM importzeilen"_s), 3); // I-1 | I-2, I-3 | I-4

    EXPECT_EQ(exchange::rueckgaengigHindernis(db(), stapel), QString());
    EXPECT_EQ(exchange::importRueckgaengig(db(), stapel), 4);
    QStringList uebrig;
    QSqlQuery& q = abfrage(u"SELECT \"IdentNummer\" FROM kfzstamm ORDER BY rowid"_s);
    while (q.next())
        uebrig << q.value(0).toString();
    q.finish();
    EXPECT_EQ(uebrig, (QStringList{u"F-1"_s, u"F-2"_s}));
}

TEST_F(ImportTest, UndoIsRefusedWhenAnImportedRowWasChangedDeletedOrItsIdTakenByAnother)
{
    struct Fall {
        const char* was;
        // The placeholder may occur more than once, since arg() replaces each %1 with the id.
        QString sql; // %1: the row id of the batch's first machine
    };
    // The last case puts another machine under the same row id. The id alone would still be found,
    // so the check value has to tell the two apart.
    const QList<Fall> faelle{
        {"geändert", u"UPDATE kfzstamm SET \"Bezeichnung1\" = 'Anders' WHERE rowid = %1"_s},
        {"gelöscht", u"DELETE FROM kfzstamm WHERE rowid = %1"_s},
        {"durch eine fremde Zeile mit derselben Nummer ersetzt",
         u"DELETE FROM kfzstamm WHERE rowid = %1; "
         "INSERT INTO kfzstamm (\"IdentNummer\", rowid) VALUES ('Fremd-%1', %1)"_s},
    };
    int n = 0;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        // The number goes into the keys because the refused batches stay in the data, and a
        // repeated key would be refused as already there.
        const QString erste = u"N-%1a"_s.arg(++n);
        Import imp(db());
        imp.hinzufuegen(
            textQuelle(u"KfzStamm.db"_s, {u"IdentNummer"_s}, {{erste}, {u"N-%1b"_s.arg(n)}}));
        const qint64 stapel = imp.importieren().stapel;
        ASSERT_GT(stapel, 0);
        // Looked up before the row is changed, since two of the cases delete it.
        const qint64 id =
            anzahl(u"SELECT rowid FROM kfzstamm WHERE \"IdentNummer\" = '%1'"_s.arg(erste));
        // The third case has two statements, run one by one.
        for (const QString& sql : f.sql.arg(id).split(u"; "_s))
            db().exec(sql);

        // Taken after the tampering: the refused undo must leave the changed data as it is, not
        // bring the old row back.
        const std::string vorher = dump();
        // One of the batch's two machines was touched, and that is enough to block the whole undo.
        EXPECT_TRUE(exchange::rueckgaengigHindernis(db(), stapel)
                        .contains(u"1 der importierten Zeilen wurden inzwischen geändert"_s));
        EXPECT_THROW(exchange::importRueckgaengig(db(), stapel), engine::DatabaseError);
        EXPECT_EQ(dump(), vorher);
    }
}

namespace {

// A connection of another program to the shared data, which gives up on a lock at once.
class AndereVerbindung {
public:
    // Opens the same data under a connection name of its own, which keeps its transactions and
    // locks apart from the program's.
    explicit AndereVerbindung(engine::Database& db) : name_(u"andere-verbindung"_s)
    {
        QSqlDatabase c =
            QSqlDatabase::addDatabase(db.onServer() ? u"QPSQL"_s : u"QSQLITE"_s, name_);
        if (db.onServer()) {
            c.setHostName(db.server().host);
            c.setPort(db.server().port);
            c.setUserName(db.server().user);
            c.setDatabaseName(db.server().database);
        } else {
            c.setDatabaseName(db.filePath());
            // With no waiting time a locked file gives an error at once. The import runs in this
            // same thread, so waiting for it to finish would be in vain.
            c.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0"_s);
        }
        EXPECT_TRUE(c.open()) << c.lastError().text().toStdString();
        // The server has no such option here, so the limit is set by a statement once the
        // connection is open.
        if (db.onServer())
            ausfuehren(u"SET lock_timeout = '200ms'"_s);
    }
    // Qt wants no query or handle in use when a connection is removed. The ones in this class are
    // local to the constructor and ausfuehren() and are gone by then.
    ~AndereVerbindung() { QSqlDatabase::removeDatabase(name_); }
    // Empty when the statement went through, else the store's error.
    QString ausfuehren(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(name_));
        return q.exec(sql) ? QString() : q.lastError().text();
    }

private:
    // The name is fixed, so two objects must not exist at once: adding a connection under a name
    // in use replaces the first.
    QString name_;
};

} // namespace

TEST_F(ImportTest, NoOtherProgramWritesToTheParkWhileAnImportOrAnUndoRuns)
{
    // What the import read (the machines of the park, the keys) stays true while it writes:
    // another program's cost line for a machine the import does not know of, or a machine
    // under a key the import takes, must wait until the import is done.
    db().exec(u"INSERT INTO kfzstamm (\"IdentNummer\") VALUES ('A-1')"_s);
    // A key the import takes, a cost line for a machine of the park, and the deletion of that
    // machine. The second is used again for the undo.
    const QStringList fremd{
        u"INSERT INTO kfzstamm (\"IdentNummer\") VALUES ('B-101')"_s,
        u"INSERT INTO kfzvar (\"IdentNummer\", \"BelegDatum\", \"ReparaturKosten\") VALUES "
        "('A-1', '2006-01-01', 1)"_s,
        u"DELETE FROM kfzstamm WHERE \"IdentNummer\" = 'A-1'"_s,
    };
    QStringList fehler;
    // Runs as the progress callback, in the middle of the import, and collects one result per
    // statement. Returning true lets the import go on.
    auto versuchen = [&](qint64, qint64) {
        AndereVerbindung andere(db());
        for (const QString& sql : fremd)
            fehler << andere.ausfuehren(sql);
        return true;
    };
    Import imp(db());
    imp.hinzufuegen(textQuelle(u"KfzStamm.db"_s, maschinenFelder, maschinen.mid(0, 1)));
    imp.hinzufuegen(textQuelle(u"KfzVar.DB"_s, kostenFelder, {kosten[0]}));
    const ImportBericht b = imp.importieren(versuchen);
    // Also shows that the callback ran once: no call would leave the list empty, and two would
    // double it.
    ASSERT_EQ(fehler.size(), fremd.size());
    for (qsizetype i = 0; i < fremd.size(); ++i)
        EXPECT_FALSE(fehler[i].isEmpty()) << fremd[i].toStdString();
    // A-1 and the imported B-101. The counts would differ if a foreign statement had gone through.
    EXPECT_EQ(anzahl(u"SELECT count(*) FROM kfzstamm"_s), 2);
    EXPECT_EQ(anzahl(u"SELECT count(*) FROM kfzvar"_s), 1);

    // the undo holds them off as well; once it is done they go through
    db().transaction([&] {
        // Runs inside the outer transaction, so its locks are still held when the other connection
        // tries to write right after it.
        exchange::importRueckgaengig(db(), b.stapel);
        AndereVerbindung andere(db());
        EXPECT_FALSE(andere.ausfuehren(fremd[1]).isEmpty());
    });
    AndereVerbindung andere(db());
    // The same statement as before, now after the commit, so the earlier refusal was due to the
    // lock and not to the statement.
    EXPECT_EQ(andere.ausfuehren(fremd[1]), QString());
    EXPECT_EQ(anzahl(u"SELECT count(*) FROM kfzvar WHERE \"BelegDatum\" = '2006-01-01'"_s), 1);
}

TEST_F(ImportTest, PrivateSettingsComeInOnlyWhereTheySitWithTheSharedData)
{
    Import imp(db());
    imp.hinzufuegen(textQuelle(u"Kfzsyspr.DB"_s, {u"Schreibschutz"_s}, {{u"1"_s}}));
    const ImportBericht b = imp.probelauf();
    // Where these settings belong depends on the store, so the same source is either left out with
    // a note or taken over as one new row.
    if (db().onServer()) {
        // the workstation's own settings stay in its folder, not on the server
        EXPECT_EQ(b.neu(), 0);
        EXPECT_TRUE(b.hinweise.join(u'\n').contains(
            u"„Kfzsyspr.DB“ hält die Einstellungen dieses Arbeitsplatzes"_s))
            << b.hinweise.join(u'\n').toStdString();
    } else {
        EXPECT_EQ(b.neu(), 1) << b.alsText().toStdString();
        EXPECT_TRUE(b.hinweise.isEmpty()) << b.hinweise.join(u'\n').toStdString();
    }
}
