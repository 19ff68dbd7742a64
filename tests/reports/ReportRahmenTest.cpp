// The frame of every run (hourglass, clean-up, kinds outside the catalogue, errors of the
// set-up), the card print and the designer.

#include "ReportFixture.h"

#include "data/Monatsbeispiel.h"

#include "engine/Errors.h"

using namespace reportengine;

// The tests run ReportDrucken() and ReportDesigner() against the scripted engine and then read its
// record. Besides the engine they share two machines, A and B, and the spare table var(), which a
// run may borrow and has to hand back whatever way it ends.
class ReportRahmenTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        maschinen({u"A"_s, u"B"_s});
    }
    // The spare table as another borrower might have left it: open, linked, filtered.
    void ausgeliehen()
    {
        var().setDatabaseName(u"Kestrova"_s);
        var().setTableName(u"KfzMonat.db"_s);
        var().setMasterSource(dm().TDataSrcMain);
        var().setMasterFields(u"IdentNummer"_s);
        var().setIndexFieldNames(u"IdentNummer"_s);
        var().setFilter(u"AuswJahr = 2004"_s);
        var().setFiltered(true);
        // Opened last, with table, link and filter already set, so a run meets an active table and
        // not just a configured one.
        var().open();
    }
};

TEST_F(ReportRahmenTest, ArtenAusserhalbDesKatalogsTunNichtsAusserAufraeumen)
{
    // Kind 3 is a gap between the kinds in use, 99 lies above them and -1 below, so neither a
    // range check nor a test for negative numbers alone would pass.
    for (int art : {3, 99, -1}) {
        SCOPED_TRACE(art);
        ausgeliehen();
        ReportDrucken(art, 2);
        erwarteAufgeraeumt();
        // Lent out a second time, because the print run has already put the table back and the
        // designer would otherwise have nothing to clean up.
        ausgeliehen();
        ReportDesigner(art);
        erwarteAufgeraeumt();
    }
    // The record is not emptied inside the loop, so this covers all six runs together.
    EXPECT_TRUE(engine.calls.isEmpty());
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// The hourglass covers the driver's work; the options dialog, the preview and the designer
// wait for the user under the normal cursor, and the hourglass is back after them.
TEST_F(ReportRahmenTest, JederLaufZeigtDieSanduhrUndRaeumtAuf)
{
    struct Fall {
        int art, modus;
        QList<bool> beimWarten; // options dialog, then the preview when there is one
    };
    // Mode 1 waits once, at the options dialog. Mode 2 waits a second time, at the preview, hence
    // two entries. Each false stands for the normal cursor.
    const QList<Fall> laeufe{{2, 1, {false}},
                             {0, 2, {false, false}},
                             {4, 2, {false, false}},
                             {7, 1, {false}},
                             {8, 2, {false, false}}};
    for (const Fall& l : laeufe) {
        SCOPED_TRACE(l.art);
        // Both lists grow from run to run; without clearing, the second case would be compared
        // with the first one's entries too.
        engine.hourglassAtStart.clear();
        engine.hourglassWhileWaiting.clear();
        bool sanduhrDanach = false;
        // Samples the cursor at the printing calls, which come after the options dialog. One
        // sighting is enough, since the flag stays true once set. printEnd counts as well, so a
        // list without rows still gives a sample.
        engine.onCall = [&](const QString& call) {
            if (call.startsWith(u"print "_s) || call == u"print"_s ||
                call.startsWith(u"printFields"_s) || call.startsWith(u"printEnd"_s))
                sanduhrDanach = sanduhrDanach || testutil::ScriptedEngine::hourglass();
        };
        ReportDrucken(l.art, l.modus);
        // The callback holds a reference to sanduhrDanach, which ends with this pass of the loop,
        // so it must not stay installed.
        engine.onCall = nullptr;
        // One entry also means that the run started exactly one job.
        EXPECT_EQ(engine.hourglassAtStart, QList<bool>{true});
        EXPECT_EQ(engine.hourglassWhileWaiting, l.beimWarten);
        EXPECT_TRUE(sanduhrDanach) << "the hourglass is back for the printing itself";
        // Qt keeps override cursors on a stack. A null pointer means that it is empty, so each
        // hourglass set during the run was also taken back.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        erwarteAufgeraeumt();
    }
    engine.hourglassWhileWaiting.clear();
    ReportDesigner(6);
    EXPECT_EQ(engine.hourglassWhileWaiting, QList<bool>{false});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    erwarteAufgeraeumt();

    // a refused start too
    engine.startResult = BadProject;
    // Here the engine answers with an error code instead of throwing, which is a separate way out
    // of the run.
    ReportDrucken(2, 2);
    erwarteAufgeraeumt();
}

TEST_F(ReportRahmenTest, NachEinemFehlerImAufbauIstDieTabelleZuUndDerFehlerBeimAufrufer)
{
    struct Fall {
        int art;
        QString fehlerBei; // the engine call that throws; empty: the table fails by itself
    };
    // The errors strike at different stages: kinds 0 and 6 fail during the definitions, before a
    // job exists, kind 2 fails in the middle of a running job.
    const QList<Fall> faelle{
        {0, u"defineFieldStart"_s},
        {6, u"defineVariable IdentNummer=A"_s},
        {2, u"printFields 1"_s}, // while the rows are read
        {4, QString()},          // no machine to stand on
    };
    dm().TTblMonatKosten->setFilter(u"AuswJahr = 2004"_s);
    dm().TTblMonatKosten->setFiltered(true);
    fenster.uebersichtsJahr = 2004;
    zeilen(u"Kestrova"_s, u"KfzVar.db"_s,
           {{{u"IdentNummer"_s, u"A"_s}, {u"BelegNummer"_s, u"1"_s}}});
    // printFields() records the content of this column, so the single row appears as "printFields
    // 1", the text on which the third case throws.
    engine.rowKey = u"BelegNummer"_s;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.art);
        engine.calls.clear();
        if (fall.fehlerBei.isEmpty()) {
            engine.onCall = nullptr;
            // A filter that matches no machine leaves the main table without a current record. It
            // stays on after the loop pass, so this case has to come last.
            dm().TTblMain->setFilter(u"IdentNummer = 'keine'"_s);
            dm().TTblMain->setFiltered(true);
        } else {
            // The callback runs before the call is recorded, so the call that throws does not
            // appear in engine.calls. The text is copied into the callback, which therefore does
            // not depend on the loop variable.
            engine.onCall = [ruf = fall.fehlerBei](const QString& call) {
                if (call == ruf)
                    throw engine::DatabaseError(u"Tabelle nicht lesbar"_s);
            };
        }
        EXPECT_THROW(ReportDrucken(fall.art, 2), engine::DatabaseError);
        erwarteAufgeraeumt();
        // a job the engine had begun is ended, and nothing is previewed
        const bool begonnen = !engine.callsStartingWith(u"printWithBoxStart"_s).isEmpty();
        // Kind 2 throws at printFields, after printWithBoxStart was recorded, so one printEnd is
        // due. Kind 0 throws at defineFieldStart, before any job, so none may appear.
        EXPECT_EQ(engine.calls.count(u"printEnd 0"_s), begonnen ? 1 : 0);
        EXPECT_TRUE(engine.callsStartingWith(u"previewDisplay"_s).isEmpty());
    }
    EXPECT_TRUE(dialogs_.messages.isEmpty());

    // the next run works as usual
    engine.onCall = nullptr;
    // The last case left the main table filtered down to nothing; without this there would be no
    // machine A to go to.
    dm().TTblMain->setFiltered(false);
    gehe(u"A"_s);
    engine.calls.clear();
    ReportDrucken(2, 1);
    EXPECT_EQ(engine.rowsPrinted(), QStringList{u"1"_s});
}

TEST_F(ReportRahmenTest, DieKarteDefiniertIhreVariablenVorDemDruckNeu)
{
    const monatsbeispiel::DeutscheZahlen deutsch;
    domain::Monatswerte werte;
    werte.Jahr = 2004;
    werte.Monat = 3;
    werte.Kosten[0].addiere(10.0);
    fenster.monatsauswertung = werte;
    // the evaluation changes while the options dialog is open
    engine.onCall = [this](const QString& call) {
        if (call.startsWith(u"printOptionsDialog"_s))
            fenster.monatsauswertung->Kosten[0].addiere(15.0);
    };
    ReportDrucken(1, 2);
    const QStringList ablauf = engine.calls.mid(
        engine.calls.indexOf(u"printOptionsDialog Drucke in Vorschau\nCa. 1 Seite(n)"_s));
    ASSERT_FALSE(ablauf.isEmpty());
    // Entry 0 is the dialog itself, so the new variable list must be the very next call.
    EXPECT_EQ(ablauf.at(1), u"defineVariableStart"_s);
    EXPECT_TRUE(ablauf.contains(u"defineVariable VarKostenReparatur=25,00"_s));
    EXPECT_TRUE(ablauf.contains(u"defineVariable Titel.Reparaturkosten=Reparatur"_s));
    // The order matters at the end: the job is closed before the preview opens, and the preview's
    // files are deleted only after it has been shown.
    EXPECT_EQ(ablauf.mid(ablauf.size() - 4),
              (QStringList{u"print"_s, u"printEnd 0"_s, u"previewDisplay Mon_Aus.crd "_s,
                           u"previewDeleteFiles Mon_Aus.crd "_s}));
    EXPECT_EQ(engine.lastParent, &hauptFenster);

    // the machine card defines anew only what its project shows
    engine.onCall = nullptr;
    engine.calls.clear();
    // From here isFieldUsed() affirms only the two names below. The set-up may define more, but
    // after the dialog exactly these two may follow.
    engine.allUsed = false;
    engine.usedNames = {u"IdentNummer"_s, u"Bezeichnung1"_s};
    gehe(u"B"_s);
    ReportDrucken(4, 1);
    EXPECT_EQ(
        engine.calls.mid(engine.calls.indexOf(u"printOptionsDialog Drucke\nCa. 1 Seite(n)"_s) + 1),
        (QStringList{u"defineVariable IdentNummer=B"_s, u"defineVariable Bezeichnung1=B Bagger"_s,
                     u"print"_s, u"printEnd 0"_s}));
}

TEST_F(ReportRahmenTest, EineFehlgeschlageneKarteZeigtKeineVorschau)
{
    struct Fall {
        int ergebnis;
        bool vorschau;
    };
    // A full page counts as a success for a card, so the preview still opens. An abort by the user
    // or a lost job suppresses it.
    const QList<Fall> faelle{{Ok, true}, {PageFull, true}, {UserAbort, false}, {NoJob, false}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.ergebnis);
        engine.calls.clear();
        // The queue is filled anew for each case; print() takes its result from it, and an empty
        // queue would answer Ok.
        engine.printResults = {fall.ergebnis};
        ReportDrucken(4, 2);
        // The job is ended exactly once whatever print() returned, while display and deletion of
        // the preview files appear together or not at all.
        EXPECT_EQ(engine.calls.count(u"printEnd 0"_s), 1);
        EXPECT_EQ(engine.calls.contains(u"previewDisplay Stammdat.crd "_s), fall.vorschau);
        EXPECT_EQ(engine.calls.contains(u"previewDeleteFiles Stammdat.crd "_s), fall.vorschau);
    }
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(ReportRahmenTest, DerDesignerOeffnetDasProjektMitDenDefinitionenDesDrucks)
{
    einstellung(u"NameFreitermin3"_s, u"Kranprüfung"_s);
    ReportDesigner(7);
    // The number carries the project type in its low part: 32770 is 32768 + 2 for a list, 32771 in
    // the cases below is 32768 + 3 for a card.
    EXPECT_EQ(engine.flow(), QStringList{u"defineLayout Title 32770 StammLis.lst"_s});
    EXPECT_EQ(engine.lastParent, &einstellungenFenster);
    EXPECT_TRUE(engine.variables.isEmpty());
    // The setting is spelled NameFreitermin3, the field handed to the engine NameFreierTermin3.
    // Both spellings are needed as they stand.
    EXPECT_EQ(engine.fields.value(u"NameFreierTermin3"_s), u"Kranprüfung"_s);
    EXPECT_TRUE(engine.fields.contains(u"NameFreierTermin1"_s));
    EXPECT_TRUE(engine.fields.contains(u"IdentNummer"_s));
    erwarteAufgeraeumt();

    struct Fall {
        int art;
        QString aufruf;
    };
    const QList<Fall> faelle{{1, u"defineLayout Title 32771 Mon_Aus.crd"_s},
                             {4, u"defineLayout Title 32771 Stammdat.crd"_s},
                             {5, u"defineLayout Title 32770 Termine.lst"_s},
                             {8, u"defineLayout Title 32770 Fuhrpark.lst"_s}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.art);
        // flow() must hold the designer call alone, so the previous case's entry has to go first.
        engine.calls.clear();
        ReportDesigner(fall.art);
        EXPECT_EQ(engine.flow(), QStringList{fall.aufruf});
        EXPECT_EQ(engine.lastParent, &einstellungenFenster);
    }

    // without a settings window, the main window
    DruckQuellen quellen = druckQuellen();
    // Only the copy is changed; it takes effect with setDruckQuellen() below.
    quellen.einstellungenFenster = nullptr;
    setDruckQuellen(quellen);
    ReportDesigner(2);
    EXPECT_EQ(engine.lastParent, &hauptFenster);
}

TEST_F(ReportRahmenTest, EinAuftragWaehrendEinesLaufsTutNichts)
{
    zeilen(u"Kestrova"_s, u"KfzVar.db"_s,
           {{{u"IdentNummer"_s, u"A"_s}, {u"BelegNummer"_s, u"1"_s}}});
    gehe(u"A"_s);
    engine.rowKey = u"BelegNummer"_s;
    // Stays at -1 if the dialog is never reached, so the check after the run shows that the nested
    // calls really took place.
    qsizetype vorher = -1;
    engine.onCall = [&](const QString& call) {
        if (!call.startsWith(u"printOptionsDialog"_s))
            return;
        // The dialog call is not recorded yet at this point, so the size counts the calls before
        // it. Neither nested job may add to it.
        vorher = engine.calls.size();
        ReportDrucken(7, 1);
        ReportDesigner(4);
        EXPECT_EQ(engine.calls.size(), vorher);
        // The refused jobs must not clean up either: the outer run is still reading this table and
        // would lose its rows.
        EXPECT_TRUE(var().isActive());
    };
    ReportDrucken(2, 1);
    EXPECT_GT(vorher, 0);
    EXPECT_EQ(engine.rowsPrinted(), QStringList{u"1"_s});
    erwarteAufgeraeumt();
}

TEST_F(ReportRahmenTest, OhneEngineWirdNichtsGedruckt)
{
    // The fixture's engine object lives on and serves as a witness: its record must stay empty
    // although two jobs are requested.
    setReportEngine(nullptr);
    ausgeliehen();
    ReportDrucken(2, 1);
    ReportDesigner(2);
    erwarteAufgeraeumt();
    EXPECT_TRUE(engine.calls.isEmpty());
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}
