// The list print: the walk over the report table, page breaks, progress, the options dialog,
// the footer, the preview, and what a refused start or a cancel leaves.

#include "ReportFixture.h"

using namespace reportengine;
using dbui::Button;
using dbui::MessageKind;

// Runs ReportDrucken, and once ReportDesigner, against a scripted engine and checks the calls it
// recorded. SetUp leaves machine A current with three cost lines, so a plain run of report 2
// prints rows 1, 2 and 3. A test queues results or page settings on the engine, starts the run,
// then compares the recorded calls, the rows printed and the messages shown. The engine and the
// dialogs keep their records from run to run, so tests with several runs clear the lists before
// they look at the next one.
class ReportListeTest : public ReportTest {
protected:
    // Machine A with the cost lines 1, 2, 3, machine B with line 9; A is current.
    void SetUp() override
    {
        // The base SetUp has to come first: it creates the data module that maschinen and gehe
        // reach through dm(), and hands the scripted engine to the reports.
        ReportTest::SetUp();
        maschinen({u"A"_s, u"B"_s});
        // B's line lies between those of A, so a walk that ignored the link to the current machine
        // would show a 9 among the printed rows.
        zeilen(u"Kestrova"_s, u"KfzVar.db"_s,
               {kostenzeile(u"A"_s, u"1"_s, 1), kostenzeile(u"B"_s, u"9"_s, 1),
                kostenzeile(u"A"_s, u"2"_s, 2), kostenzeile(u"A"_s, u"3"_s, 3)});
        gehe(u"A"_s);
        // The field whose value names a row in the recorded calls, as in "printFields 1". Tests on
        // tables without a BelegNummer set their own key.
        engine.rowKey = u"BelegNummer"_s;
    }
    static Werte kostenzeile(const QString& ident, const QString& beleg, int tag)
    {
        return {{u"IdentNummer"_s, ident},
                {u"BelegNummer"_s, beleg},
                {u"BelegDatum"_s, QDate(2004, 3, tag)}};
    }
    // The calls after the options dialog.
    QStringList nachOptionen() const
    {
        // The dialog text can hold a line break before the page estimate, and the pattern has to
        // match the whole entry, so the dot must match line breaks too.
        const qsizetype i = engine.calls.indexOf(QRegularExpression(
            u"printOptionsDialog .*"_s, QRegularExpression::DotMatchesEverythingOption));
        // Without a dialog call the result is an empty list, which then fails the comparison in
        // the test.
        return i < 0 ? QStringList() : engine.calls.mid(i + 1);
    }
    QList<int> prozente() const
    {
        QList<int> out;
        // The percentage is the last word of the box text: "Drucke auf Testdrucker 33" gives 33.
        for (const QString& box : engine.callsStartingWith(u"setBoxText "_s))
            out << box.section(u' ', -1).toInt();
        return out;
    }
};

TEST_F(ReportListeTest, DruecktDieZeilenDerMaschineUndFrischtNurBenutzteFelderAuf)
{
    // With one field in use, each row may define only BelegNummer. The expected list is taken from
    // all calls, so any further defineField after the dialog would fail it. The percentages are
    // whole-number parts of 3 rows: 100/3 = 33, 200/3 = 66, 300/3 = 100.
    engine.allUsed = false;
    engine.usedNames = {u"BelegNummer"_s};
    ReportDrucken(2, 1);
    EXPECT_EQ(nachOptionen(), (QStringList{u"print"_s, u"setBoxText Drucke auf Testdrucker 33"_s,
                                           u"defineField BelegNummer=1"_s, u"printFields 1"_s,
                                           u"setBoxText Drucke auf Testdrucker 66"_s,
                                           u"defineField BelegNummer=2"_s, u"printFields 2"_s,
                                           u"setBoxText Drucke auf Testdrucker 100"_s,
                                           u"defineField BelegNummer=3"_s, u"printFields 3"_s,
                                           u"printFieldsEnd"_s, u"printEnd 0"_s}));
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(ReportListeTest, EineZeileDieNichtPasstKommtAufDerNaechstenSeiteNochEinmal)
{
    // The results are used up in order: row 1 fits, row 2 reports a full page, and the calls after
    // that succeed. Row 2 is therefore handed over twice.
    engine.printFieldsResults = {Ok, PageFull};
    ReportDrucken(2, 1);
    EXPECT_EQ(engine.rowsPrinted(), (QStringList{u"1"_s, u"2"_s, u"2"_s, u"3"_s}));
    // a new page before the repeated row, and the counter stays where it was
    EXPECT_EQ(
        engine.flow().mid(engine.flow().indexOf(u"printFields 2"_s), 3),
        (QStringList{u"printFields 2"_s, u"print"_s, u"setBoxText Drucke auf Testdrucker 66"_s}));
    EXPECT_EQ(prozente(), (QList<int>{33, 66, 66, 100}));
    EXPECT_EQ(engine.calls.count(u"print"_s), 2);
}

// The meter divides the rows done by the rows expected, which is the table's row count for all
// pages and otherwise pages chosen times rows per page. Pages 2 to 3 with 4 rows each make 8, so
// the rows show 100/8 = 12, 200/8 = 25 and 300/8 = 37.
TEST_F(ReportListeTest, DerFortschrittZaehltGegenDieGewaehltenSeiten)
{
    struct Fall {
        int erste, letzte, proSeite;
        QList<int> prozente;
    };
    const QList<Fall> faelle{
        {1, AllPages, 10, {33, 66, 100}}, // all pages: the 3 rows
        {2, 3, 4, {12, 25, 37}},          // pages 2..3 of 4 rows: 8
        {1, 1, 2, {50, 100, 100}},        // 2 rows counted, the meter stops at 100
        {1, 2, 0, {0, 0, 0}},             // no rows per page: nothing to count against
        {1, 2, -3, {0, 0, 0}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.letzte);
        engine.calls.clear();
        engine.firstPage = fall.erste;
        engine.lastPage = fall.letzte;
        engine.perPage = fall.proSeite;
        ReportDrucken(2, 1);
        EXPECT_EQ(prozente(), fall.prozente);
        // The expected count only drives the meter. With page 1 chosen and 2 rows per page the
        // third row is still printed, because the engine never reported a full page.
        EXPECT_EQ(engine.rowsPrinted().size(), 3);
    }
}

// Row 2 fills page 1, the last one chosen. The next page is still begun with a print call, but row
// 2 is not repeated and row 3 is never reached; the footer, the end and the preview follow as
// usual.
TEST_F(ReportListeTest, NachDerLetztenGewaehltenSeiteEndetDerDruck)
{
    engine.lastPage = 1;
    engine.printFieldsResults = {Ok, PageFull};
    ReportDrucken(2, 2);
    EXPECT_EQ(engine.rowsPrinted(), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(
        nachOptionen().mid(nachOptionen().indexOf(u"printFields 2"_s)),
        (QStringList{u"printFields 2"_s, u"print"_s, u"printFieldsEnd"_s, u"printEnd 0"_s,
                     u"previewDisplay VarKost.lst "_s, u"previewDeleteFiles VarKost.lst "_s}));
}

// The estimate is the whole-number quotient plus one: 3 rows at 2 per table give 3/2 + 1 = 2
// pages, and 3 rows at 3 per table also give 2. Zero or a negative number must not reach the
// division, so the text then carries no estimate.
TEST_F(ReportListeTest, DieSeitenschaetzungTeiltDurchDieZeilenJeTabelle)
{
    struct Fall {
        int modus;
        int jeTabelle;
        QString text;
    };
    const QList<Fall> faelle{
        {1, 10, u"Drucke\nCa. 1 Seite(n)"_s},
        {1, 2, u"Drucke\nCa. 2 Seite(n)"_s},
        {1, 1, u"Drucke\nCa. 4 Seite(n)"_s},
        {2, 3, u"Drucke in Vorschau\nCa. 2 Seite(n)"_s},
        // nothing to estimate with: no estimate, and the run goes on
        {1, 0, u"Drucke"_s},
        {2, -1, u"Drucke in Vorschau"_s},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.jeTabelle);
        engine.calls.clear();
        engine.perTable = fall.jeTabelle;
        ReportDrucken(2, fall.modus);
        EXPECT_EQ(engine.callsStartingWith(u"printOptionsDialog "_s), QStringList{fall.text});
        EXPECT_EQ(engine.rowsPrinted().size(), 3);
    }
}

TEST_F(ReportListeTest, NurModusZweiZeigtDieVorschau)
{
    const QString druck = u"printWithBoxStart 2 VarKost.lst 256 Drucke..."_s;
    const QStringList druckEnde{u"printFieldsEnd"_s, u"printEnd 0"_s};
    // Any mode other than 2 prints directly, including values that no mode is named for here.
    for (int modus : {0, 1, 7, -1}) {
        SCOPED_TRACE(modus);
        engine.calls.clear();
        ReportDrucken(2, modus);
        ASSERT_FALSE(engine.flow().isEmpty());
        EXPECT_EQ(engine.flow().first(), druck);
        EXPECT_EQ(engine.flow().at(1), u"printOptionsDialog Drucke\nCa. 1 Seite(n)"_s);
        EXPECT_EQ(engine.flow().mid(engine.flow().size() - 2), druckEnde);
        EXPECT_TRUE(engine.callsStartingWith(u"preview"_s).isEmpty());
    }

    engine.calls.clear();
    ReportDrucken(2, 2);
    const QStringList ablauf = engine.flow();
    ASSERT_GE(ablauf.size(), 6);
    // The preview settings come between the start and the options dialog, so they are in place
    // before the user can confirm anything.
    EXPECT_EQ(ablauf.mid(0, 5),
              (QStringList{u"printWithBoxStart 2 VarKost.lst 512 Drucke in Vorschau..."_s,
                           u"previewSetTempPath "_s, u"viewerProhibitAction 115"_s,
                           u"viewerProhibitAction 116"_s,
                           u"printOptionsDialog Drucke in Vorschau\nCa. 1 Seite(n)"_s}));
    EXPECT_EQ(ablauf.mid(ablauf.size() - 4),
              (QStringList{u"printFieldsEnd"_s, u"printEnd 0"_s, u"previewDisplay VarKost.lst "_s,
                           u"previewDeleteFiles VarKost.lst "_s}));
    // The fixture gives each window its own object, so the address shows which one was passed as
    // parent.
    EXPECT_EQ(engine.lastParent, &hauptFenster);
}

// A cancel in the dialog still has to close the job with printEnd, but it skips the footer and, in
// mode 2, the preview as well.
TEST_F(ReportListeTest, AbbruchImOptionsdialogEndetStill)
{
    engine.optionsResult = UserAbort;
    for (int modus : {1, 2}) {
        for (int art : {2, 4}) {
            SCOPED_TRACE(art * 10 + modus);
            engine.calls.clear();
            ReportDrucken(art, modus);
            ASSERT_GE(engine.flow().size(), 2);
            EXPECT_TRUE(
                engine.flow().at(engine.flow().size() - 2).startsWith(u"printOptionsDialog"_s));
            EXPECT_EQ(engine.flow().last(), u"printEnd 0"_s);
        }
    }
    // The messages are not cleared between the four runs, so this covers all of them.
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    erwarteAufgeraeumt();
}

// BadProject has a message of its own; the other failures, even a code without a name such as -5,
// share the general one. The options dialog is never reached.
TEST_F(ReportListeTest, EinVerweigerterStartMeldetSichUndDrucktNichts)
{
    struct Fall {
        int art, modus, ergebnis;
        QString meldung;
    };
    const QList<Fall> faelle{
        {2, 1, BadProject, u"Fehlerhafter Report"_s},
        {2, 2, BadProject, u"Fehlerhafter Report"_s},
        {2, 1, NoJob, u"Fehler beim drucken..."_s},
        {6, 2, OutputFailed, u"Fehler beim drucken..."_s},
        {4, 2, BadProject, u"Fehlerhafter Report"_s},
        {1, 1, -5, u"Fehler beim drucken..."_s},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.art * 10 + fall.modus);
        engine.calls.clear();
        dialogs_.messages.clear();
        engine.startResult = fall.ergebnis;
        ReportDrucken(fall.art, fall.modus);
        QStringList ablauf = engine.flow();
        ASSERT_FALSE(ablauf.isEmpty());
        ablauf.removeFirst(); // the start
        if (fall.modus == 2) {
            EXPECT_EQ(ablauf.mid(0, 3),
                      (QStringList{u"previewSetTempPath "_s, u"viewerProhibitAction 115"_s,
                                   u"viewerProhibitAction 116"_s}));
        }
        EXPECT_EQ(ablauf.last(), u"printEnd 0"_s);
        // Mode 2 leaves the three preview settings and printEnd, which makes 4; mode 1 leaves
        // printEnd alone.
        EXPECT_EQ(ablauf.size(), fall.modus == 2 ? 4 : 1);
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(dialogs_.messages[0].text, fall.meldung);
        EXPECT_EQ(dialogs_.messages[0].buttons, QList<Button>{Button::Ok});
        erwarteAufgeraeumt();
    }
}

// The footer gets one second try. If that reports a full page too, the run gives up with a warning
// instead of asking for page after page.
TEST_F(ReportListeTest, EinFussDerNichtPasstBekommtEineNeueSeiteUndSonstEineMeldung)
{
    struct Fall {
        QList<int> ergebnisse;
        int aufrufe;
        bool meldung;
    };
    const QList<Fall> faelle{
        {{}, 1, false},
        {{PageFull, Ok}, 2, false},
        {{PageFull, PageFull}, 2, true},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.ergebnisse.size());
        engine.calls.clear();
        dialogs_.messages.clear();
        engine.fieldsEndResults = fall.ergebnisse;
        ReportDrucken(2, 2);
        const QStringList ablauf = engine.flow();
        EXPECT_EQ(ablauf.count(u"printFieldsEnd"_s), fall.aufrufe);
        // the print is ended and the preview shown all the same
        EXPECT_EQ(ablauf.mid(ablauf.size() - 3),
                  (QStringList{u"printEnd 0"_s, u"previewDisplay VarKost.lst "_s,
                               u"previewDeleteFiles VarKost.lst "_s}));
        ASSERT_EQ(dialogs_.messages.size(), fall.meldung ? 1 : 0);
        if (fall.meldung) {
            EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Warning);
            EXPECT_EQ(dialogs_.messages[0].text, u"Error because table is too small for footer!"_s);
            EXPECT_EQ(dialogs_.messages[0].caption, u"Kestrova"_s);
            EXPECT_EQ(dialogs_.messages[0].buttons, QList<Button>{Button::Ok});
        }
    }
}

// A row counts as printed once it is handed to the engine, whatever the result, so the row that
// met the cancel is in the list. A cancel at the first print call leaves no rows at all.
TEST_F(ReportListeTest, NachAbbruchOderFehlerZeigtDieVorschauWasEntstandenIst)
{
    struct Fall {
        QList<int> druck, felder;
        QStringList zeilen;
    };
    const QList<Fall> faelle{
        {{}, {Ok, UserAbort}, {u"1"_s, u"2"_s}},
        {{}, {NoJob}, {u"1"_s}},
        {{UserAbort}, {}, {}},
        {{Ok, UserAbort}, {Ok, PageFull}, {u"1"_s, u"2"_s}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.zeilen.size());
        engine.calls.clear();
        engine.printResults = fall.druck;
        engine.printFieldsResults = fall.felder;
        ReportDrucken(2, 2);
        EXPECT_EQ(engine.rowsPrinted(), fall.zeilen);
        const QStringList ablauf = engine.flow();
        EXPECT_EQ(
            ablauf.mid(ablauf.size() - 4),
            (QStringList{u"printFieldsEnd"_s, u"printEnd 0"_s, u"previewDisplay VarKost.lst "_s,
                         u"previewDeleteFiles VarKost.lst "_s}));
    }
    // Unlike a refused start, an error in the middle of the walk brings no message, and neither
    // does a cancel.
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// C has no cost lines. The estimate is still 1 page, from 0 rows plus one, and no print call
// begins a page because there is no row to put on it.
TEST_F(ReportListeTest, EineLeereTabelleGehtDurchDenOptionsdialogUndDrucktIhrEnde)
{
    maschinen({u"C"_s});
    gehe(u"C"_s);
    ReportDrucken(2, 1);
    EXPECT_EQ(engine.flow(), (QStringList{u"printWithBoxStart 2 VarKost.lst 256 Drucke..."_s,
                                          u"printOptionsDialog Drucke\nCa. 1 Seite(n)"_s,
                                          u"printFieldsEnd"_s, u"printEnd 0"_s}));
}

// Report 5 is not tied to the current machine: A is current, yet B's row is printed too. The name
// from the settings and the titles are defined once for the run, not again for each row.
TEST_F(ReportListeTest, DieNamenDerFreienTermineUndDieTitelWerdenNichtAufgefrischt)
{
    zeilen(u"KestrovaPriv"_s, u"Termine.db"_s,
           {{{u"IdentNummer"_s, u"A"_s}}, {{u"IdentNummer"_s, u"B"_s}}});
    einstellung(u"NameFreitermin1"_s, u"Kranprüfung"_s);
    engine.rowKey = u"IdentNummer"_s;
    ReportDrucken(5, 1);
    EXPECT_EQ(engine.rowsPrinted(), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(engine.callsStartingWith(u"defineField NameFreierTermin1="_s),
              QStringList{u"Kranprüfung"_s});
    EXPECT_EQ(engine.callsStartingWith(u"defineField Titel.IdentNummer="_s).size(), 1);
    // the table's own fields once at the set-up, once per row shown to the engine for the
    // columns' widths and once per row printed
    EXPECT_EQ(engine.callsStartingWith(u"defineField IdentNummer="_s),
              (QStringList{u"A"_s, u"A"_s, u"B"_s, u"A"_s, u"B"_s}));
}

TEST_F(ReportListeTest, DieMonatsuebersichtDrucktDasJahrDasDerReiterZeigt)
{
    zeilen(u"Kestrova"_s, u"KfzMonat.db"_s,
           {{{u"IdentNummer"_s, u"A"_s},
             {u"AuswJahr"_s, u"2003"_s},
             {u"AuswMonatNum"_s, 1},
             {u"AuswMonatText"_s, u"Januar"_s}},
            {{u"IdentNummer"_s, u"B"_s},
             {u"AuswJahr"_s, u"2004"_s},
             {u"AuswMonatNum"_s, 4},
             {u"AuswMonatText"_s, u"April"_s}},
            {{u"IdentNummer"_s, u"A"_s},
             {u"AuswJahr"_s, u"2004"_s},
             {u"AuswMonatNum"_s, 2},
             {u"AuswMonatText"_s, u"Februar"_s}},
            {{u"IdentNummer"_s, u"A"_s},
             {u"AuswJahr"_s, u"2004"_s},
             {u"AuswMonatNum"_s, 3},
             {u"AuswMonatText"_s, u"März"_s}}});
    engine.rowKey = u"AuswMonatText"_s;
    // The fixture also has a member called engine, but before :: only namespaces and types are
    // looked up, so this means the namespace.
    engine::Table& uebersicht = *dm().TTblMonatKosten;

    ReportDrucken(0, 1); // the overview shows every year
    EXPECT_EQ(engine.rowsPrinted(), (QStringList{u"Januar"_s, u"Februar"_s, u"März"_s}));

    // From here on the overview table keeps its 2004 filter. The later run for 2003 still prints
    // Januar, which shows that the report takes its year from the main window's values and not
    // from this filter.
    uebersicht.setFilter(u"AuswJahr = 2004"_s);
    uebersicht.setFiltered(true);
    fenster.uebersichtsJahr = 2004;
    engine.calls.clear();
    ReportDrucken(0, 2);
    EXPECT_EQ(engine.rowsPrinted(), (QStringList{u"Februar"_s, u"März"_s}));

    // the year is the one the main window says its overview shows
    fenster.uebersichtsJahr = 2003;
    engine.calls.clear();
    ReportDrucken(0, 1);
    EXPECT_EQ(engine.rowsPrinted(), QStringList{u"Januar"_s});

    // the designer shows the machine's first row, whatever year the tab shows
    engine.calls.clear();
    ReportDesigner(0);
    EXPECT_EQ(engine.fields.value(u"AuswMonatText"_s), u"Januar"_s);

    // The reports must leave the overview's own filter as the user set it; only the report table
    // is cleaned up afterwards.
    EXPECT_EQ(uebersicht.filter(), u"AuswJahr = 2004"_s);
    erwarteAufgeraeumt();
}
