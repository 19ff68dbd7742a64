// The report catalogue: which project, table, parent, variables and fields each kind hands to
// the engine, in their order, and what they contain.

#include "ReportFixture.h"

#include "data/Kinds.h"
#include "data/Monatsbeispiel.h"
#include "domain/Monat.h"

#include <QDir>
#include <QRegularExpression>

using namespace reportengine;

namespace {

// The order counts twice: as the order in which the card defines these names, and as the positions
// at which the worked-out figures are compared below.
const QStringList monatsauswertung{
    u"MonatMonatsauswertung"_s, u"JahrMonatsauswertung"_s, u"VarKostenReparatur"_s,
    u"VarKostenReifen"_s,       u"VarKostenWartung"_s,     u"VarKostenUntersuchung"_s,
    u"VarKostenBenzin"_s,       u"VarKostenSonstige1"_s,   u"VarKostenSonstige2"_s,
    u"VarKostenSonstige3"_s,    u"VarKostenSumme"_s,       u"GesamtKostenSumme"_s,
    u"VerbrauchLiterMonat"_s,   u"SummeBetriebsstunden"_s};

const QStringList freieTermine{u"NameFreierTermin1"_s, u"NameFreierTermin2"_s,
                               u"NameFreierTermin3"_s};

} // namespace

// Each test prints one or more kinds through drucken() and then looks at the call record or at the
// contents the last definitions left behind. The main table stands on B at the start, so a run
// that reads the first machine instead of the current one shows up.
class ReportSaetzeTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        maschinen({u"A"_s, u"B"_s});
        gehe(u"B"_s);
    }
    // What one print run of `art` handed over, from a fresh record.
    void drucken(int art, int modus = 1)
    {
        // Only the calls are emptied. The engine keeps its variables and fields until the next
        // start of the list concerned, so after a card, which begins no field list, the fields of
        // an earlier list are still there.
        engine.calls.clear();
        ReportDrucken(art, modus);
    }
    // A name that was never defined also gives an empty text, so tests that expect an empty value
    // check contains() as well.
    QString variable(const QString& name) const { return engine.variables.value(name); }
    QString feld(const QString& name) const { return engine.fields.value(name); }
};

TEST_F(ReportSaetzeTest, JedeArtReichtIhreVariablenUndFelderInIhrerReihenfolge)
{
    const QStringList stamm = feldnamen(u"KfzStamm.db"_s);
    // Guards the comparisons below: with an empty list or a damaged umlaut in the column names,
    // expected and actual lists could agree without proving anything.
    ASSERT_TRUE(stamm.contains(u"TÜVTermin"_s));
    QStringList kostenTitel;
    // The titles follow the order of the cost kinds, not that of a table's columns.
    for (const data::Kostenart& art : data::Kostenarten())
        kostenTitel << u"Titel."_s + art.monatsFeld;
    const QStringList monat = feldnamen(u"KfzMonat.DB"_s);
    const QStringList kosten = feldnamen(u"KfzVar.DB"_s);
    const QStringList termine = feldnamen(u"Termine.DB"_s);
    const QStringList historie = feldnamen(u"KfzHisto.DB"_s);
    const QStringList fuhrpark = feldnamen(u"KfzFuKst.db"_s);

    struct Fall {
        int art;
        QString start; // type, project, destination, box title
        QObject* eltern;
        QStringList variablen;
        QStringList felder; // empty: no field list begun
    };
    // Cards (type 3) put everything into variables and begin no field list; lists (type 2) hand
    // over their rows and column titles as fields. Titles come after the contents they belong to.
    // Kind 5, for example, sends the columns of Termine.DB, then the three free names, then the
    // titles of the columns.
    const QList<Fall> faelle{
        {0, u"2 Mon_Ueb.lst 256 Drucke..."_s, &hauptFenster, stamm, monat + titel(monat)},
        {1,
         u"3 Mon_Aus.crd 256 Drucke..."_s,
         &hauptFenster,
         stamm + monatsauswertung + titel(stamm) + kostenTitel,
         {}},
        {2, u"2 VarKost.lst 256 Drucke..."_s, &hauptFenster, stamm + QStringList{u"DatabaseName"_s},
         kosten + titel(kosten)},
        {4, u"3 Stammdat.crd 256 Drucke..."_s, &hauptFenster, stamm + titel(stamm), {}},
        {5, u"2 Termine.lst 256 Drucke..."_s, &terminFenster, stamm + QStringList{u"Terminart"_s},
         termine + freieTermine + titel(termine)},
        {6, u"2 Historie.lst 256 Drucke..."_s, &hauptFenster,
         stamm + QStringList{u"DatabaseName"_s}, historie + titel(historie)},
        {7,
         u"2 StammLis.lst 256 Drucke..."_s,
         &hauptFenster,
         {},
         stamm + freieTermine + titel(stamm)},
        {8,
         u"2 Fuhrpark.lst 256 Drucke..."_s,
         &fuhrparkFenster,
         {u"Zeitraum"_s, u"Diagramm"_s},
         fuhrpark + titel(fuhrpark)},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.art);
        drucken(fall.art);
        // The prefix is cut off, so the rest can be compared with the expected text as a whole; a
        // second job in the same run would fail here.
        ASSERT_EQ(engine.callsStartingWith(u"printWithBoxStart "_s), QStringList{fall.start});
        EXPECT_EQ(engine.lastParent, fall.eltern);
        // a new variable list first (kind 7's stays empty), then the fields, then the job
        ASSERT_FALSE(engine.calls.isEmpty());
        EXPECT_EQ(engine.calls.first(), u"defineVariableStart"_s);
        // Reading stops at the next start of the list or at the first call that is no definition,
        // so names defined again after the options dialog are not counted twice.
        EXPECT_EQ(engine.firstVariableList(), fall.variablen);
        EXPECT_EQ(engine.calls.contains(u"defineFieldStart"_s), !fall.felder.isEmpty());
        EXPECT_EQ(engine.firstFieldList(), fall.felder);
        // everything is defined before the job starts
        const qsizetype start = engine.calls.indexOf(QRegularExpression(u"printWithBoxStart .*"_s));
        // Rules out both a job that was never started, which gives -1, and one started before any
        // definition, which gives 0.
        ASSERT_GT(start, 0);
        for (qsizetype i = 0; i < start; ++i)
            EXPECT_TRUE(engine.calls[i].startsWith(u"define"_s)) << qPrintable(engine.calls[i]);
        EXPECT_TRUE(dialogs_.messages.isEmpty());
    }
}

TEST_F(ReportSaetzeTest, VariablenTragenDieWerteDerFensterUndDesAktuellenDatensatzes)
{
    zeilen(u"Kestrova"_s, u"KfzStamm.db"_s,
           {{{u"IdentNummer"_s, u"C"_s},
             {u"Anschaffung"_s, QDate(2004, 3, 15)},
             {u"Hersteller/Typ"_s, u"Liebherr"_s}}});
    // The row was written past the open main table, which has to read its data again before it can
    // move to C.
    dm().TTblMain->refresh();
    gehe(u"C"_s);
    einstellung(u"NameFreitermin2"_s, u"Kranprüfung"_s);

    // before the tab's first computation the card's figures are empty
    drucken(1);
    EXPECT_EQ(variable(u"IdentNummer"_s), u"C"_s);
    EXPECT_EQ(variable(u"Anschaffung"_s), u"15.03.2004"_s);
    EXPECT_EQ(variable(u"Hersteller/Typ"_s), u"Liebherr"_s);
    // C was written without this column, and an empty column must arrive as an empty text.
    EXPECT_EQ(variable(u"Bezeichnung1"_s), QString());
    for (const QString& name : monatsauswertung) {
        ASSERT_TRUE(engine.variables.contains(name)) << qPrintable(name);
        EXPECT_EQ(variable(name), QString()) << qPrintable(name);
    }

    // the month worked out by hand, as the tab computed it
    const monatsbeispiel::DeutscheZahlen deutsch;
    // The rows must be in the table before the next line computes the month from them.
    monatsbeispiel::kostenzeilenSchreiben();
    // The figures belong to B-101 although the main table stands on C: the card takes them from
    // the window's stored result and does not compute them for the current machine.
    fenster.monatsauswertung = domain::monatswerteBerechnen(u"B-101"_s, 2004, 3);
    drucken(1);
    QStringList figuren;
    for (const QString& name : monatsauswertung)
        figuren << variable(name);
    // The two sums are 120,45 + 1310,05 + 45,67 = 1476,17. Cost kinds without a row show 0,00 once
    // a month is computed, unlike the empty texts before it. There is no thousands separator, and
    // the operating hours have no decimals.
    EXPECT_EQ(figuren, (QStringList{u"März"_s, u"2004"_s, u"120,45"_s, u"1310,05"_s, u"0,00"_s,
                                    u"0,00"_s, u"45,67"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s,
                                    u"1476,17"_s, u"1476,17"_s, u"30,25"_s, u"1250"_s}));

    drucken(2);
    // Despite its name, the variable holds the file name of the printed table, not the name of the
    // database.
    EXPECT_EQ(variable(u"DatabaseName"_s), u"KfzVar.db"_s);
    drucken(6);
    EXPECT_EQ(variable(u"DatabaseName"_s), u"KfzHisto.db"_s);
    drucken(5);
    EXPECT_EQ(variable(u"IdentNummer"_s), u"C"_s);
    EXPECT_EQ(variable(u"Terminart"_s), u"Fällige TÜV-Termine"_s);
    EXPECT_EQ(feld(u"NameFreierTermin2"_s), u"Kranprüfung"_s);
    drucken(8);
    EXPECT_EQ(variable(u"Zeitraum"_s), u"Auswertungszeitraum: Jahr 2004"_s);
    // The expected path is made canonical because the installation folder may be reached through a
    // symbolic link, which would make the two texts differ.
    EXPECT_EQ(variable(u"Diagramm"_s), QDir(install_.dir()).canonicalPath() + u"/Fuhrpks~.wmf"_s);
}

TEST_F(ReportSaetzeTest, DieStammdatenkarteStehtAufDerMaschineDesHauptfensters)
{
    // With C added, B is neither the first nor the last machine, so only a card that follows the
    // main window's position can show it.
    maschinen({u"C"_s});
    gehe(u"B"_s);
    drucken(4);
    EXPECT_EQ(variable(u"IdentNummer"_s), u"B"_s);
    EXPECT_EQ(variable(u"Bezeichnung1"_s), u"B Bagger"_s);
}

TEST_F(ReportSaetzeTest, TitelZeigenDieNamenDesBenutzersSonstDieAnzeigenamen)
{
    einstellung(u"NameReparaturkosten"_s, u"Reparatur extern"_s);
    einstellung(u"NameVarKostenBemerkung2"_s, u"Baustelle"_s);
    einstellung(u"NameHistorieBemerkung1"_s, u"Werkstatt"_s);
    einstellung(u"NameFreifeld3"_s, u"Farbe"_s);
    // An empty setting is treated like a missing one: the title falls back to the column's own, as
    // the case for FreierTermin1 below expects.
    einstellung(u"NameFreitermin1"_s, QString());
    einstellung(u"NameFreitermin2"_s, u"Kranprüfung"_s);

    struct Fall {
        int art;
        QString name;
        QString titel;
        bool alsVariable = false;
    };
    // One setting serves several reports: NameReparaturkosten supplies Titel.ReparaturKosten in
    // kinds 2 and 8 and Titel.Reparaturkosten in kinds 0 and 1, each spelled like its own source.
    // Reserve1 has a setting and shows Werkstatt, Reserve2 has none and shows Bemerkung2.
    const QList<Fall> faelle{
        {2, u"Titel.ReparaturKosten"_s, u"Reparatur extern"_s},
        {0, u"Titel.Reparaturkosten"_s, u"Reparatur extern"_s},
        {8, u"Titel.ReparaturKosten"_s, u"Reparatur extern"_s},
        {1, u"Titel.Reparaturkosten"_s, u"Reparatur extern"_s, true},
        {0, u"Titel.Reifenkosten"_s, u"Reifen"_s},
        {1, u"Titel.Untersuchungskosten"_s, u"Untersuch."_s, true},
        {0, u"Titel.AuswJahr"_s, u"Jahr"_s},
        {2, u"Titel.Bemerkung2"_s, u"Baustelle"_s},
        {2, u"Titel.BenzinLiter"_s, u"Verbrauch/Liter"_s},
        {6, u"Titel.Reserve1"_s, u"Werkstatt"_s},
        {6, u"Titel.Reserve2"_s, u"Bemerkung2"_s},
        {7, u"Titel.Freifeld3"_s, u"Farbe"_s},
        {4, u"Titel.Freifeld3"_s, u"Farbe"_s, true},
        {1, u"Titel.Freifeld3"_s, u"Farbe"_s, true},
        {7, u"Titel.FreierTermin2"_s, u"Kranprüfung"_s},
        {5, u"Titel.FreierTermin2"_s, u"Kranprüfung"_s},
        // an empty name: the column's own title
        {5, u"Titel.FreierTermin1"_s, u"Freier Termin1"_s},
        {5, u"Titel.TÜVTermin"_s, u"TÜV"_s},
        {8, u"Titel.KfzNr"_s, u"Ident.-Nr."_s},
        {7, u"Titel.Hersteller/Typ"_s, u"Hersteller/Typ"_s},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(qPrintable(u"%1 %2"_s.arg(fall.art).arg(fall.name)));
        drucken(fall.art);
        // The engine keeps both tables, so each case has to look in the right one: cards carry
        // their titles as variables, lists as fields.
        const QHash<QString, QString>& definiert =
            fall.alsVariable ? engine.variables : engine.fields;
        ASSERT_TRUE(definiert.contains(fall.name));
        EXPECT_EQ(definiert.value(fall.name), fall.titel);
    }
}

TEST_F(ReportSaetzeTest, LangeTexteWerdenAufVierundsechzigtausendZeichenGekuerzt)
{
    QString memo;
    // The numbered lines make each part of the text different, so a cut at the wrong place is
    // noticed. The umlauts would expose a limit counted in UTF-8 bytes instead of characters.
    for (int i = 0; memo.size() < 70000; ++i)
        memo += u"Zeile %1 ÄÖÜ\n"_s.arg(i);
    dm().TTblMain->edit();
    dm().TTblMain->fieldByName(u"Memo"_s)->setAsString(memo);
    dm().TTblMain->post();
    // Makes sure that the table itself keeps the long text; otherwise the shortening could have
    // happened there and not in the report.
    ASSERT_GT(dm().TTblMain->fieldByName(u"Memo"_s)->asString().size(), 64000);

    drucken(4); // as a variable
    EXPECT_EQ(variable(u"Memo"_s), memo.left(64000));
    // printFields() now records the memo of each row. This must be set before the run, because the
    // text is taken at the moment of the call.
    engine.rowKey = u"Memo"_s;
    drucken(7); // as a field, defined and refreshed
    // Two rows are expected: A has no memo and gives an empty text, B gives the first 64000
    // characters.
    EXPECT_EQ(engine.rowsPrinted(), (QStringList{QString(), memo.left(64000)}));
    // The prefix is cut off, so the size is that of the content alone. This covers the definitions
    // of the set-up and those made for each row.
    for (const QString& definition : engine.callsStartingWith(u"defineField Memo="_s))
        EXPECT_LE(definition.size(), 64000);
}
