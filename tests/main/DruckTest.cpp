// The print and preview buttons of the main window's tabs, of the due-appointment window and
// of the fleet-cost window: their checks and messages, and what they hand to the driver.

#include "MainFixture.h"

#include "appointments/TerminFormular.h"
#include "fleetcosts/FuhrparkKostenFormular.h"
#include "main/HistorieSeite.h"
#include "main/KostenSeite.h"
#include "main/MonatsauswertungSeite.h"
#include "main/MonatsuebersichtSeite.h"
#include "main/StammdatenSeite.h"
#include "reportengine/Engine.h"
#include "reports/Report1.h"
#include "reports/ScriptedEngine.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

using dbui::Button;
using dbui::MessageKind;

// Drives the main window's tabs, the due list and the fleet-cost window with real button clicks
// and reads back what reached the report engine. A test seeds its tables while the program starts,
// then puts a scripted engine in place of the program's own, moves to a machine, clicks, and
// compares the recorded calls, variables, fields and rows. Messages go to the fixture's recorded
// dialogs, so a refused print can be told from a started one. The call log and the messages add up
// over a test, so they are cleared before a click whose effect is counted.
class DruckTest : public MainWindowTest {
protected:
    // Machine LEER without any rows, machine VOLL with a cost line (05.03.2004: repair 12,35,
    // fuel 40,10 for 25,5 litres, 1200 hours), a history row and month rows of 2003 and 2004;
    // read mode; a scripted engine behind the driver.
    void starten()
    {
        // The rows are written from inside start(), so the windows come up with the data in place.
        // An ASSERT in this lambda leaves only the lambda, not the test.
        start([](TDataModule1& dm) {
            addMachines(dm, {{u"LEER"_s}, {u"VOLL"_s}});
            setSetting(dm.TTblEinstellungenAllgem, u"NameFreitermin1"_s, u"Kranprüfung"_s);
            // The cost line below names no machine. It belongs to the one the main table stands
            // on, so VOLL has to be found first.
            ASSERT_TRUE(dm.TTblMain->locate(u"IdentNummer"_s, u"VOLL"_s, {}));
            engine::Table& kosten = *dm.TTblVarKosten;
            // All three handlers stay off for the rest of the test, since nothing here puts them
            // back.
            kosten.beforePost = nullptr; // as booked earlier, past the booking rules
            kosten.afterPost = nullptr;
            kosten.whileStoring = nullptr;
            kosten.append();
            kosten.fieldByName(u"BelegDatum"_s)->setAsDate(QDate(2004, 3, 5));
            kosten.fieldByName(u"BelegNummer"_s)->setAsString(u"K1"_s);
            kosten.fieldByName(u"ReparaturKosten"_s)->setAsFloat(12.35);
            kosten.fieldByName(u"Benzinkosten"_s)->setAsFloat(40.1);
            kosten.fieldByName(u"BenzinLiter"_s)->setAsFloat(25.5);
            kosten.fieldByName(u"Betriebsstunden"_s)->setAsFloat(1200);
            kosten.post();
            // insertRecord fills the columns by position, so a column added or moved in the table
            // shifts these values.
            dm.TTblHistorie->insertRecord({u"VOLL"_s, QDate(2004, 1, 1), 0, {}, {}, {}, {}});
            // Two years with the same month give the month overview two rows that differ only in
            // their year, which is what the one-year print is later checked by.
            for (const QString& jahr : {u"2003"_s, u"2004"_s})
                dm.TTblMonatKosten->insertRecord(
                    {u"VOLL"_s, jahr, 1, u"Januar"_s, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        });
        // This has to follow start(), which installs the program's own engine and would replace
        // one set earlier.
        setReportEngine(&engine);
        dialogs_.messages.clear();
    }
    // The engine is a member of this class and dies before the members of the base fixture. The
    // driver lets go of it first, so that nothing run while the program closes can reach it.
    void TearDown() override
    {
        setReportEngine(nullptr);
        MainWindowTest::TearDown();
    }
    // Uses EXPECT because an ASSERT needs a function returning void. A missing button is reported
    // by name and comes back as null, which callers can assert on before they click.
    QPushButton* knopf(const QString& name)
    {
        auto* button = find<QPushButton>(name);
        EXPECT_NE(button, nullptr) << qPrintable(name);
        return button;
    }
    // Keeps only the calls that start a print job and leaves out the rest of the log. An entry
    // reads type, project, target and title, as in "2 Termine.lst 512 Drucke in Vorschau...".
    QStringList starts() const { return engine.callsStartingWith(u"printWithBoxStart "_s); }

    testutil::ScriptedEngine engine;
};

TEST_F(DruckTest, DasProgrammDrucktMitSeinerEngineUndDenEingebautenProjekten)
{
    start();
    // Only the program's own engine class has resolveProject, so the cast also proves that start()
    // installed that class.
    auto* eigene = dynamic_cast<reportengine::Engine*>(reportEngine());
    ASSERT_NE(eigene, nullptr);
    // A bare project name has to lead into the Qt resources: "Termine.lst" becomes
    // ":/berichte/Termine.lst", so no report file is needed on disk.
    for (const QString& projekt :
         {u"Mon_Ueb.lst"_s, u"Mon_Aus.crd"_s, u"VarKost.lst"_s, u"Stammdat.crd"_s, u"Termine.lst"_s,
          u"Historie.lst"_s, u"StammLis.lst"_s, u"Fuhrpark.lst"_s})
        EXPECT_EQ(eigene->resolveProject(projekt), u":/berichte/"_s + projekt);
    // Ending the program must also clear the driver's engine pointer. From here on eigene must not
    // be used.
    program_.reset();
    EXPECT_EQ(reportEngine(), nullptr);
}

TEST_F(DruckTest, DieKnoepfePruefenIhreTabelleUndDruckenIhrenBericht)
{
    starten();
    // One row of the table for a tab: its two buttons, the message for a machine without rows, and
    // the project that both buttons start.
    struct Fall {
        QWidget* seite;
        QString drucken, vorschau;
        QString keineZeilen; // empty: no check
        QString projekt;
    };
    const QList<Fall> faelle{
        {window().TabKosten(), u"TBitBtnVarKostenDrucken"_s, u"TBitBtnVarKostenVorschau"_s,
         u"Sie haben noch keine var. Kosten für diese Maschine eingegeben"_s, u"VarKost.lst"_s},
        {window().TabMonatsuebersicht(), u"TBitBtnMonatsuebersichtDrucken"_s,
         u"TBitBtnMonatsuebersichtVorschau"_s, u"Zur Zeit ist keine Monatsauswertung zu drucken"_s,
         u"Mon_Ueb.lst"_s},
        {window().TabHistorie(), u"BitBtnHistorieDrucken"_s, u"BitBtnHistorieVorschau"_s,
         u"Sie haben noch keine Historie für diese Maschine angelegt"_s, u"Historie.lst"_s},
        {window().TabMonatsAuswertung(), u"TBitBtnMonatsauswertungDrucken"_s,
         u"TBitBtnMonatsauswertungVorschau"_s, QString(), u"Mon_Aus.crd"_s},
        {window().TabStammDaten(), u"TBitBtnStammdatenDrucken"_s, u"TBitBtnStammdatenPreview"_s,
         QString(), u"Stammdat.crd"_s},
    };
    // Each of the five tabs is tried with both buttons, and each button first on the machine
    // without rows and then on the one with rows, which makes 20 clicks.
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(qPrintable(fall.drucken));
        tab(fall.seite);
        // The job type follows from the project's ending: the .crd projects start with 3, the .lst
        // projects with 2.
        const QString typ = fall.projekt.endsWith(u".crd"_s) ? u"3 "_s : u"2 "_s;
        for (const QString& name : {fall.drucken, fall.vorschau}) {
            QPushButton* button = knopf(name);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isEnabled()); // in read mode too: printing changes nothing
            gehe(u"LEER"_s);
            // Cleared after the move to the machine, so that only what the click causes is
            // counted.
            engine.calls.clear();
            dialogs_.messages.clear();
            button->click();
            // A tab without a check prints even for an empty machine. With a check the engine must
            // not be called at all, so the whole log is compared and not just the starts.
            if (fall.keineZeilen.isEmpty()) {
                EXPECT_EQ(starts().size(), 1);
            } else {
                EXPECT_TRUE(engine.calls.isEmpty());
                ASSERT_EQ(dialogs_.messages.size(), 1);
                EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Information);
                EXPECT_EQ(dialogs_.messages[0].text, fall.keineZeilen);
                EXPECT_EQ(dialogs_.messages[0].buttons, QList<Button>{Button::Ok});
            }

            gehe(u"VOLL"_s);
            engine.calls.clear();
            dialogs_.messages.clear();
            button->click();
            // The button decides target and title. For the cost tab this gives "2 VarKost.lst 256
            // Drucke..." when printing and the same project with 512 in the preview.
            const QString ziel =
                name == fall.drucken ? u" 256 Drucke..."_s : u" 512 Drucke in Vorschau..."_s;
            EXPECT_EQ(starts(), QStringList{typ + fall.projekt + ziel});
            EXPECT_EQ(engine.lastParent, HauptFormular);
            EXPECT_TRUE(dialogs_.messages.isEmpty());
        }
    }
    EXPECT_FALSE(window().inChangeMode());
}

TEST_F(DruckTest, DieKnoepfeTragenIhreBeschriftungen)
{
    starten();
    const QList<std::pair<QString, QString>> paare{
        {u"TBitBtnVarKostenDrucken"_s, u"TBitBtnVarKostenVorschau"_s},
        {u"TBitBtnMonatsauswertungDrucken"_s, u"TBitBtnMonatsauswertungVorschau"_s},
        {u"TBitBtnMonatsuebersichtDrucken"_s, u"TBitBtnMonatsuebersichtVorschau"_s},
        {u"BitBtnHistorieDrucken"_s, u"BitBtnHistorieVorschau"_s},
        {u"TBitBtnStammdatenDrucken"_s, u"TBitBtnStammdatenPreview"_s}};
    // Both buttons are asserted before their text is read, as knopf may return null. The ampersand
    // in the text marks the Alt key, R for printing and V for the preview.
    for (const auto& [drucken, vorschau] : paare) {
        ASSERT_NE(knopf(drucken), nullptr);
        ASSERT_NE(knopf(vorschau), nullptr);
        EXPECT_EQ(knopf(drucken)->text(), u"D&rucken"_s);
        EXPECT_EQ(knopf(vorschau)->text(), u"&Vorschau"_s);
    }
    QGroupBox* gruppe = find<QGroupBox>(u"RadioGrpDrucken"_s);
    ASSERT_NE(gruppe, nullptr);
    EXPECT_EQ(gruppe->title(), u"Welchen Report drucken.."_s);
    QStringList eintraege;
    // findChildren keeps the order of the children, so the comparison covers the order of the two
    // choices as well as their wording.
    for (const QRadioButton* eintrag : gruppe->findChildren<QRadioButton*>())
        eintraege << eintrag->text();
    EXPECT_EQ(eintraege, (QStringList{u"Diese Maschine"_s, u"Alle Maschinen"_s}));
    // Index 0 is the first choice, "Diese Maschine", and must be selected without any click.
    EXPECT_EQ(window().stammdaten()->itemIndex(), 0);
}

TEST_F(DruckTest, DieStammdatenDruckenDieseOderAlleMaschinen)
{
    starten();
    gehe(u"VOLL"_s);
    knopf(u"TBitBtnStammdatenPreview"_s)->click();
    EXPECT_EQ(starts(), QStringList{u"3 Stammdat.crd 512 Drucke in Vorschau..."_s});
    EXPECT_EQ(engine.variables.value(u"IdentNummer"_s), u"VOLL"_s);

    // The same two buttons now start another project: the list StammLis.lst with type 2 in place
    // of the card Stammdat.crd with type 3.
    find<QRadioButton>(u"RadioDruckenAlleMaschinen"_s)->click();
    EXPECT_EQ(window().stammdaten()->itemIndex(), 1);
    engine.calls.clear();
    knopf(u"TBitBtnStammdatenDrucken"_s)->click();
    EXPECT_EQ(starts(), QStringList{u"2 StammLis.lst 256 Drucke..."_s});
    // Both machines are printed although the window still stands on VOLL.
    EXPECT_EQ(engine.rowsPrinted(), (QStringList{u"LEER"_s, u"VOLL"_s}));
    // the user's name of the first free appointment, as the tab shows it
    EXPECT_EQ(engine.fields.value(u"NameFreierTermin1"_s), u"Kranprüfung"_s);
    EXPECT_EQ(engine.fields.value(u"Titel.FreierTermin1"_s), u"Kranprüfung"_s);

    // a name stored in the settings meanwhile takes effect at the next start, in the tab's
    // caption and in the print alike
    setSetting(DataModule1->TTblEinstellungenAllgem, u"NameFreitermin1"_s, u"Abgasprüfung"_s);
    engine.calls.clear();
    knopf(u"TBitBtnStammdatenDrucken"_s)->click();
    // The settings already hold "Abgasprüfung" here, yet label and print both keep "Kranprüfung".
    // A print that read the settings afresh would differ from the tab.
    EXPECT_EQ(window().stammdaten()->LabelFreierTermin(1)->text(), u"Kranprüfung"_s);
    EXPECT_EQ(engine.fields.value(u"NameFreierTermin1"_s), u"Kranprüfung"_s);
    EXPECT_EQ(engine.fields.value(u"Titel.FreierTermin1"_s), u"Kranprüfung"_s);
}

TEST_F(DruckTest, DerDruckZeigtWasDieReiterZeigen)
{
    starten();
    gehe(u"VOLL"_s);
    // Lives until the end of the test, because the expected figures are written the German way, as
    // in "12,35".
    const GermanNumbers deutsch;
    tab(window().TabMonatsAuswertung());
    TMonatsauswertungSeite& auswertung = *window().monatsauswertung();
    auswertung.vorwaehlen(3, u"2004"_s);
    auswertung.TBtnMonatsauswertungBerechnen()->click();
    const QStringList variablen{
        u"MonatMonatsauswertung"_s, u"JahrMonatsauswertung"_s, u"VarKostenReparatur"_s,
        u"VarKostenReifen"_s,       u"VarKostenBenzin"_s,      u"VarKostenSumme"_s,
        u"GesamtKostenSumme"_s,     u"VerbrauchLiterMonat"_s,  u"SummeBetriebsstunden"_s};
    // Reads the variables in the order of the names above, so the expected list has to keep that
    // same order.
    auto gedruckt = [&] {
        QStringList werte;
        for (const QString& name : variablen)
            werte << engine.variables.value(name);
        return werte;
    };
    // From the seeded cost line: 12,35 repair plus 0,00 tyres plus 40,10 fuel makes 52,45, for the
    // variable costs and for the total. The 25,5 litres appear with two decimals, the 1200 hours
    // with none.
    const QStringList maerz{u"März"_s,  u"2004"_s,  u"12,35"_s, u"0,00"_s, u"40,10"_s,
                            u"52,45"_s, u"52,45"_s, u"25,50"_s, u"1200"_s};
    knopf(u"TBitBtnMonatsauswertungDrucken"_s)->click();
    EXPECT_EQ(gedruckt(), maerz);

    // a computation stopped for want of a year leaves the figures on the tab, and the print
    // names the month they belong to
    dialogs_.messages.clear();
    // Index -1 leaves the year box without a choice. That change alone sets off the computation
    // and its error message, with no click on the button.
    auswertung.CmbBoxMonatsauswertungJahr()->setCurrentIndex(-1);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
    engine.calls.clear();
    knopf(u"TBitBtnMonatsauswertungVorschau"_s)->click();
    EXPECT_EQ(gedruckt(), maerz);

    // the overview as it shows: all years, then one
    tab(window().TabMonatsuebersicht());
    // Tells the scripted engine which field identifies a printed row; the two month rows differ by
    // their year.
    engine.rowKey = u"AuswJahr"_s;
    engine.calls.clear();
    knopf(u"TBitBtnMonatsuebersichtDrucken"_s)->click();
    EXPECT_EQ(engine.rowsPrinted(), (QStringList{u"2003"_s, u"2004"_s}));
    TMonatsuebersichtSeite& uebersicht = *window().monatsuebersicht();
    uebersicht.setItemIndex(1);
    uebersicht.ComboBoxJahr()->setCurrentText(u"2004"_s);
    // the fleet window's year box of the same name is not the overview's
    auto* fuhrparkJahr = FuhrparkKostenFormular->findChild<QComboBox*>(u"ComboBoxJahr"_s);
    ASSERT_NE(fuhrparkJahr, nullptr);
    // Keeps the fleet window from reacting to the change, so that only the text in its box
    // differs.
    const QSignalBlocker stumm(fuhrparkJahr);
    // The year 2003 is chosen to differ from the overview's 2004: a print that looked up the wrong
    // box would show in the rows.
    fuhrparkJahr->setCurrentText(u"2003"_s);
    engine.calls.clear();
    knopf(u"TBitBtnMonatsuebersichtVorschau"_s)->click();
    EXPECT_EQ(engine.rowsPrinted(), QStringList{u"2004"_s});
}

TEST_F(DruckTest, DieTermineUndDieFuhrparkkostenDruckenUeberDenTreiber)
{
    starten();
    DataModule1->TTblTermine->insertRecord({u"VOLL"_s, {}, u"VOLL Bezeichnung"_s});
    // The text is set straight on the label, so finding it in the variable Terminart shows that
    // the print takes its heading from there.
    TerminFormular->TLblTerminart()->setText(u"Fällige TÜV-Termine"_s);
    TerminFormular->TBitBtnTermineVorschau()->click();
    EXPECT_EQ(starts(), QStringList{u"2 Termine.lst 512 Drucke in Vorschau..."_s});
    // A job started from this window must have it as parent, not the main window.
    EXPECT_EQ(engine.lastParent, TerminFormular);
    EXPECT_EQ(engine.variables.value(u"Terminart"_s), u"Fällige TÜV-Termine"_s);

    engine.calls.clear();
    // With an empty first argument the period is the whole year, which the print words as
    // "Auswertungszeitraum: Jahr 2004".
    FuhrparkKostenFormular->ZeigeAuswertungszeitraum(QString(), u"2004"_s);
    FuhrparkKostenFormular->findChild<QPushButton*>(u"TBitBtnAlleFahrzeugeAuswertungDrucken"_s)
        ->click();
    EXPECT_EQ(starts(), QStringList{u"2 Fuhrpark.lst 256 Drucke..."_s});
    EXPECT_EQ(engine.lastParent, FuhrparkKostenFormular);
    EXPECT_EQ(engine.variables.value(u"Zeitraum"_s), u"Auswertungszeitraum: Jahr 2004"_s);
    // The print is handed the chart as a file in the install folder. canonicalPath resolves
    // symbolic links, which the path of a temporary folder may contain.
    EXPECT_EQ(engine.variables.value(u"Diagramm"_s),
              QDir(install_.dir()).canonicalPath() + u"/Fuhrpks~.wmf"_s);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// "Termine bei jedem Programmstart" shows the due list while the program is still being set
// up; its buttons print there as they do later.
TEST_F(DruckTest, DieTermineDruckenSchonBeimProgrammstart)
{
    // Shows afterwards that the timer really met the window; otherwise a list that never appeared
    // would only look like missing prints.
    bool gedrueckt = false;
    QTimer warten;
    warten.setInterval(10);
    // The list appears while start() is still running, so the clicks have to come from a timer.
    // Its first ticks may find no window yet and simply wait for the next.
    QObject::connect(&warten, &QTimer::timeout, [&] {
        if (!TerminFormular || !TerminFormular->isVisible())
            return;
        // Stopped before the clicks, so that a tick arriving while they run cannot press the
        // buttons a second time.
        warten.stop();
        gedrueckt = true;
        if (DataModule1->TTblTermine->isEmpty())
            DataModule1->TTblTermine->insertRecord({u"VOLL"_s, {}, u"VOLL Bezeichnung"_s});
        setReportEngine(&engine); // the program's own engine stands in for a scripted one
        TerminFormular->TBitBtnTermineVorschau()->click();
        TerminFormular->TBitBtnTermineDrucken()->click();
        // Closes the list from within the timer so that the start can go on.
        TerminFormular->reject();
    });
    warten.start();
    // The setting Boolfeld1 makes the due list open at start, and without it the timer would find
    // nothing to press.
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"VOLL"_s}});
        setSetting(dm.TTblEinstellungenAllgem, u"Boolfeld1"_s, true);
    });
    ASSERT_TRUE(gedrueckt) << "the due list was not shown at start";
    const QStringList gestartet = starts();
    // Asserted before the entries are read by index: one start for the preview, then one for the
    // print.
    ASSERT_EQ(gestartet.size(), 2) << gestartet.join(u" | "_s).toStdString();
    EXPECT_TRUE(gestartet[0].startsWith(u"2 Termine.lst 512 Drucke in Vorschau"_s));
    EXPECT_TRUE(gestartet[1].startsWith(u"2 Termine.lst "_s));
    EXPECT_FALSE(gestartet[1].contains(u"Vorschau"_s));
}

TEST_F(DruckTest, EinFehlerhafterReportMeldetSich)
{
    starten();
    // The scripted engine answers the start of the job with this error, which sends the driver
    // down its failure path.
    engine.startResult = reportengine::BadProject;
    // VOLL has a history row, so the tab's own check passes and the click gets as far as the
    // engine.
    gehe(u"VOLL"_s);
    tab(window().TabHistorie());
    knopf(u"BitBtnHistorieDrucken"_s)->click();
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(dialogs_.messages[0].text, u"Fehlerhafter Report"_s);
    // A failed start has to clean up like a finished one: the table is closed again and no wait
    // cursor is left over the program.
    EXPECT_FALSE(DataModule1->TTblVar->isActive());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
