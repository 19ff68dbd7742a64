// The main window as a user meets it: layout, captions from the settings, the tabs and
// their guards, ending the program, help and about.

#include "MainFixture.h"

#include "appointments/TerminFormular.h"
#include "data/MonateUndJahre.h"
#include "dbui/controls/DBEdit.h"
#include "dbui/controls/DBGrid.h"
#include "dbui/controls/DBLookupComboBox.h"
#include "engine/Database.h"
#include "main/GuardedTabWidget.h"
#include "main/StammdatenSeite.h"
#include "settings/Copyright.h"
#include "settings/HilfeFormular.h"

#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

// Starts the program with a single machine and then looks the widgets up by object name, so
// renaming one in the form breaks this test even if the screen looks the same.
TEST_F(MainWindowTest, LayoutTabsInputOrderMenusAndStatusRow)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"M1"_s, u"Bagger"_s, u"Köln"_s}}); });
    EXPECT_EQ(window().windowTitle(), u"TALVEN Maschinenpark"_s);
    EXPECT_EQ(window().minimumSize(), QSize(1022, 766));
    // The minimum size is checked exactly, but the actual width only has a lower bound, since the
    // window may open wider than its minimum.
    EXPECT_GE(window().width(), 1022);

    GuardedTabWidget* tabs = window().PageCtrlMain();
    QStringList captions, names;
    for (int i = 0; i < tabs->count(); ++i) {
        captions << tabs->tabText(i);
        names << tabs->widget(i)->objectName();
    }
    // The space in front of "Var. Kosten" is part of the expected caption. Other tests here switch
    // tabs by number and so rely on this order: 1 is Memo, 2 Historie, 3 the costs, 4
    // Monatsauswertung.
    EXPECT_EQ(captions, (QStringList{u"Stammdaten"_s, u"Memo"_s, u"Historie"_s, u" Var. Kosten"_s,
                                     u"Monatsauswertung"_s, u"Monatsübersicht"_s}));
    EXPECT_EQ(names,
              (QStringList{u"TabStammDaten"_s, u"TabMemo"_s, u"TabHistorie"_s, u"TabKosten"_s,
                           u"TabMonatsAuswertung"_s, u"TabMonatsuebersicht"_s}));
    EXPECT_EQ(tabs->currentWidget(), window().TabStammDaten());

    // Tab walks the master data in its input order
    const QStringList order{
        u"EditIdentNr"_s,      u"EditBezeichnung1"_s,   u"EditBezeichnung2"_s,
        u"EditBezeichnung3"_s, u"DBLkpCmbBoxGruppe"_s,  u"EditHersteller"_s,
        u"EditBaujahr"_s,      u"EditKWPS"_s,           u"EditFahrgestellNr"_s,
        u"EditMotornummer"_s,  u"EditAnschaffung"_s,    u"EditAnschaffungswert"_s,
        u"EditFinanzierung"_s, u"EditBetriebsstunden"_s};
    QWidget* w = find<QWidget>(order.first());
    // The walk needs a known starting point, so the focus is put on the first field before any Tab
    // is sent.
    w->setFocus();
    for (const QString& name : order) {
        // A fatal check, because one wrong stop would shift all the later ones. The name is
        // compared before Tab is pressed, so the fourteenth Tab leaves the last listed field, and
        // the focus must then be on EditFreifeld1.
        ASSERT_EQ(QApplication::focusWidget()->objectName(), name);
        key(Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"EditFreifeld1"_s);

    // the controls show the current machine; the header always does, read-only
    EXPECT_EQ(find<dbui::DBEdit>(u"EditIdentNr"_s)->text(), u"M1"_s);
    EXPECT_EQ(find<dbui::DBLookupComboBox>(u"DBLkpCmbBoxStandort"_s)->text(), u"Köln"_s);
    auto* kopf = find<dbui::DBEdit>(u"DBEditKopfzeileBezeichnung1"_s);
    // addMachines builds the description from the number, so "M1" becomes "M1 Bezeichnung".
    EXPECT_EQ(kopf->text(), u"M1 Bezeichnung"_s);
    EXPECT_FALSE(kopf->isEnabled());

    const QList<std::pair<QString, QString>> panels{
        {u"TPanelStatus"_s, u"Statusinformationen"_s},
        {u"TPanelMessage"_s, u"Meldungen"_s},
        {u"TPanelFilter"_s, u"Filter ein/aus"_s},
        {u"TPaGlobalEdit"_s, u"Daten ändern ein/aus"_s}};
    for (const auto& [name, hint] : panels)
        EXPECT_EQ(find<QLabel>(name)->toolTip(), hint) << qPrintable(name);
    EXPECT_EQ(find<QPushButton>(u"TBitBtnEnde"_s)->text(), u"&Ende"_s);
    EXPECT_EQ(find<QPushButton>(u"TBitBtnEnde"_s)->toolTip(), u"Programm beenden"_s);

    QStringList menus;
    for (QAction* a : window().menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{u"&Datei"_s, u"&Bearbeiten"_s, u"&Terminverwaltung"_s,
                                  u"Auswertungen"_s, u"&Optionen"_s, u"&Hilfe"_s}));
    QStringList optionen;
    for (QAction* a : find<QMenu>(u"Optionen1"_s)->actions())
        optionen << a->objectName() + u'=' + a->text();
    EXPECT_EQ(optionen, QStringList{u"Einstellungen1=Einstellungen"_s});
    QStringList bearbeiten;
    // Separators are written as "-", so that their position in the menu is compared along with the
    // captions.
    for (QAction* a : find<QMenu>(u"Bearbeiten1"_s)->actions())
        bearbeiten << (a->isSeparator() ? u"-"_s : a->text());
    EXPECT_EQ(
        bearbeiten,
        (QStringList{u"&Ausschneiden"_s, u"&Kopieren"_s, u"&Einfügen"_s, u"-"_s, u"&Suchen..."_s,
                     u"&Weitersuchen"_s, u"&Inkr. Suchen ein/aus"_s, u"Lesezeichen setzen"_s,
                     u"Lesezeichenverwaltung..."_s, u"Filter"_s, u"Filter ein/aus"_s}));
    // Leaves a picture of the window in the temporary directory for viewing. The result of save()
    // is not checked, so a failed write does not fail the test.
    window().grab().save(QDir::temp().filePath(u"kestrova-stammdaten.png"_s));
}

// The names are written by the preparation step, before the program exists, because the captions
// are checked as they stand right after the start. Fields 3 and 4 cover a given and an empty name;
// field 5 is left alone and must keep its built-in caption.
TEST_F(MainWindowTest, SettingsNameTheCaptionsAtStart)
{
    start([](TDataModule1& dm) {
        engine::Table* sys = dm.TTblEinstellungenAllgem;
        setSetting(sys, u"NameFreifeld3"_s, u"Reifengröße"_s);
        setSetting(sys, u"NameFreifeld4"_s, QVariant());
        setSetting(sys, u"NameFreitermin2"_s, u"Kranprüfung"_s);
        setSetting(sys, u"NameReparaturkosten"_s, u"Instandsetzung"_s);
        setSetting(sys, u"NameVarKostenBemerkung2"_s, u"Lieferant"_s);
        setSetting(sys, u"NameHistorieBemerkung1"_s, u"Werkstatt"_s);
    });
    TStammdatenSeite* page = window().stammdaten();
    EXPECT_EQ(page->LblFreifeld(3)->text(), u"Reifengröße"_s);
    EXPECT_EQ(page->LblFreifeld(4)->text(), u""_s); // an empty name empties the label
    EXPECT_EQ(page->LblFreifeld(5)->text(), u"Freifeld5"_s);
    EXPECT_EQ(page->LabelFreierTermin(2)->text(), u"Kranprüfung"_s);
    EXPECT_EQ(page->LabelFreierTermin(1)->text(), u"Freier Termin1"_s);

    struct Caption {
        engine::Table* table;
        QString field, caption;
    };
    TDataModule1& dm = *DataModule1;
    // One setting can reach several tables whose field names differ in case: NameReparaturkosten
    // must label both ReparaturKosten in the cost lines and Reparaturkosten in the month costs.
    // Without a name for the tyres, the two tables keep different built-in captions,
    // "Reifenkosten" and "Reifen".
    const QList<Caption> captions{
        {dm.TTblVarKosten, u"ReparaturKosten"_s, u"Instandsetzung"_s},
        {dm.TTblMonatKosten, u"Reparaturkosten"_s, u"Instandsetzung"_s},
        {dm.TTblVarKosten, u"ReifenKosten"_s, u"Reifenkosten"_s}, // empty name: built-in caption
        {dm.TTblMonatKosten, u"Reifenkosten"_s, u"Reifen"_s},
        {dm.TTblVarKosten, u"Bemerkung2"_s, u"Lieferant"_s},
        {dm.TTblHistorie, u"Reserve1"_s, u"Werkstatt"_s}};
    for (const Caption& c : captions)
        EXPECT_EQ(c.table->fieldByName(c.field)->displayLabel(), c.caption) << qPrintable(c.field);
    // The table is opened here first, so the check covers the label its field carries once the
    // table is open.
    dm.TTblFuhrparkKosten->open();
    EXPECT_EQ(dm.TTblFuhrparkKosten->fieldByName(u"ReparaturKosten"_s)->displayLabel(),
              u"Instandsetzung"_s);
    // the month evaluation's caption loses its colon; the grids title their columns anew
    EXPECT_EQ(find<QLabel>(u"LblMonatsauswertungReparatur"_s)->text(), u"Instandsetzung"_s);
    EXPECT_EQ(find<QLabel>(u"LblMonatsauswertungReifen"_s)->text(), u"Reifen:"_s);
    // Looks the column up by its field and not by position, so rearranging a grid does not break
    // the test. If no column shows the field, the result is an empty string, which fails the
    // comparisons below because they all expect a title.
    auto titel = [this](const QString& grid, const QString& field) {
        auto* g = find<dbui::DBGrid>(grid);
        for (int c = 0; c < g->columnCount(); ++c)
            if (g->columnField(c)->fieldName() == field)
                return g->model()->headerData(c, Qt::Horizontal).toString();
        return QString();
    };
    EXPECT_EQ(titel(u"DBGrid1"_s, u"Reparaturkosten"_s), u"Instandsetzung"_s);
    EXPECT_EQ(titel(u"DBGridHistorie"_s, u"Reserve1"_s), u"Werkstatt"_s);
    EXPECT_EQ(titel(u"DBGridHistorie"_s, u"Reserve2"_s), u"Bemerkung2"_s);

    EXPECT_EQ(window().StartJahrText, QString::number(QDate::currentDate().year()));
    EXPECT_EQ(window().StartMonatName, Monatsname(QDate::currentDate().month()));
    EXPECT_EQ(window().StartVerzeichnis, install_.dir());
    EXPECT_TRUE(window().FilterName.isEmpty());
}

// The guard is reached in two ways, by a direct request and by a real click on the tab bar. The
// messages add up in dialogs_ over the whole test, so a total of 2 after the click shows that each
// attempt was refused with one message of its own.
TEST_F(MainWindowTest, APendingNewMachineOrCostLineHoldsTheUserOnTheTab)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"M1"_s}}); });
    GuardedTabWidget* tabs = window().PageCtrlMain();
    // Puts the machine table into insert state, which is what the guard reacts to when leaving the
    // first tab.
    navigator().execute(dbui::NavButton::nbInsert);
    tabs->requestCurrentIndex(1);
    EXPECT_EQ(tabs->currentIndex(), 0);
    // Fatal, because the next lines read messages[0], which must exist.
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, dbui::MessageKind::Warning);
    EXPECT_EQ(
        dialogs_.messages[0].text,
        u"Bitte speichern Sie zunächst die neue Maschine ab (Haken-Symboltaste) oder verwerfen Sie die Daten (X-Symboltaste)."_s);
    // a click on the tab bar is asked the same way
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(dialogs_.messages.size(), 2);

    // a changed existing machine does not hold the user
    navigator().execute(dbui::NavButton::nbCancel);
    machines().edit();
    machines().fieldByName(u"Bezeichnung2"_s)->setAsString(u"geändert"_s);
    tabs->requestCurrentIndex(3);
    EXPECT_EQ(tabs->currentWidget(), window().TabKosten());

    // a pending cost line holds the user on " Var. Kosten"
    DataModule1->TTblVarKosten->append();
    tabs->requestCurrentIndex(0);
    EXPECT_EQ(tabs->currentWidget(), window().TabKosten());
    EXPECT_EQ(
        dialogs_.messages.last().text,
        u"Bitte speichern Sie zunächst den neuen Kostendatensatz ab (Speichern-Taste) oder verwerfen Sie die Daten (Löschen-Taste)."_s);
}

// Visits the tabs in turn and compares the state of the navigator with a table. The case for tab 0
// comes last on purpose: after four tabs that switch something off, it proves that the keys come
// back.
TEST_F(MainWindowTest, TabsSwitchTheNavigatorsKeys)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"M1"_s}, {u"M2"_s}}); });
    using dbui::NavButton;
    struct Case {
        int tab;
        bool bar, insert, searchInc;
    };
    // The values are tab, bar, insert, searchInc. The insert value also stands for the delete key.
    // {1, true, false, true} reads: on Memo the bar is on, the insert and delete keys are off, and
    // the key for incremental search works.
    const QList<Case> cases{{1, true, false, true},
                            {2, true, false, false},
                            {3, true, false, false},
                            {4, false, false, false},
                            {0, true, true, true}};
    for (const Case& c : cases) {
        window().PageCtrlMain()->requestCurrentIndex(c.tab);
        EXPECT_EQ(navigator().isBarEnabled(), c.bar) << c.tab;
        // With the bar disabled, as on tab 4, the individual keys are not checked.
        if (c.bar) {
            EXPECT_EQ(navigator().isKeyEnabled(NavButton::nbInsert), c.insert) << c.tab;
            EXPECT_EQ(navigator().isKeyEnabled(NavButton::nbDelete), c.insert) << c.tab;
            EXPECT_EQ(navigator().isKeyEnabled(NavButton::nbSearchInc), c.searchInc) << c.tab;
            // only the keys: the bar's buttons and the menu go on working
            EXPECT_TRUE(navigator().isFunctionEnabled(NavButton::nbInsert)) << c.tab;
            EXPECT_TRUE(find<QAction>(u"nbDupRecord"_s)->isEnabled()) << c.tab;
        }
        // the read/change switch stays reachable on every tab
        EXPECT_TRUE(find<QAction>(u"nbGlobalEdit"_s)->isEnabled()) << c.tab;
    }
    // Ins on the history tab inserts no machine; on "Stammdaten" it does
    window().PageCtrlMain()->requestCurrentIndex(2);
    // The key goes to whichever widget has the focus after the tab change, as a real key press
    // would. Browse state afterwards means that no insert was begun.
    key(Qt::Key_Insert);
    EXPECT_EQ(machines().state(), engine::TableState::Browse);
    window().PageCtrlMain()->requestCurrentIndex(0);
    // Focus is placed in a field of the page so that the key press comes from there. The last
    // check expects the cursor to be in the number field once the insert has begun, ready for
    // typing.
    window().stammdaten()->EditIdentNr()->setFocus();
    key(Qt::Key_Insert);
    EXPECT_EQ(machines().state(), engine::TableState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), window().stammdaten()->EditIdentNr());
}

// An answer is queued before each action that asks, because the question has to be answered while
// click() or trigger() is still running. The final count of 2 shows that closing the window
// directly added no third question.
TEST_F(MainWindowTest, EndeAsksAndTheCloseBoxDoesNot)
{
    start();
    dialogs_.queueAnswer(dbui::Button::No);
    find<QPushButton>(u"TBitBtnEnde"_s)->click();
    EXPECT_TRUE(window().isVisible());
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].text, u"Möchten Sie das Programm beenden"_s);
    EXPECT_EQ(dialogs_.messages[0].buttons,
              (QList<dbui::Button>{dbui::Button::Yes, dbui::Button::No}));
    dialogs_.queueAnswer(dbui::Button::Yes);
    trigger(u"Beenden1"_s);
    EXPECT_FALSE(window().isVisible());
    // "Beenden" has hidden the window but the objects still exist, so it can be shown again and
    // closed by the other route.
    window().show();
    window().close();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(dialogs_.messages.size(), 2);
}

// Goes through three endings on the same record: the save succeeds, the save fails and the user
// stays, the save fails and the user gives up the change. The steps build on each other, so their
// order matters.
TEST_F(MainWindowTest, ClosingKeepsWhatIsStillInAControlOrAsksBeforeDroppingIt)
{
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"M1"_s}, {u"M2"_s}});
        setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
    });
    // With Schreibschutz stored as true the window has to come up in change mode; without that
    // mode the typing below would prove nothing.
    ASSERT_TRUE(window().inChangeMode());
    const QString verwerfen = u"Änderungen verwerfen und beenden?"_s;
    // Replaces the text of the field and leaves the focus in it. No Tab or Enter follows, so the
    // closing code itself must fetch the text from the control.
    auto tippe = [this](const QString& text) {
        auto* edit = find<dbui::DBEdit>(u"EditBezeichnung2"_s);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    // Reads the description through a second table object, so the result is what was stored and
    // not the pending edit in TTblMain. The table is closed before its name and index are changed
    // and closed again at the end, ready for the next call. "?" means that M1 was not found, as
    // distinct from an empty description.
    auto gespeichert = [] {
        engine::Table& t = *DataModule1->TTblVar;
        t.close();
        t.setDatabaseName(u"Kestrova"_s);
        t.setTableName(u"KfzStamm.db"_s);
        t.setIndexFieldNames(QString());
        t.open();
        const QString text =
            t.findKey({u"M1"_s}) ? t.fieldByName(u"Bezeichnung2"_s)->asString() : u"?"_s;
        t.close();
        return text;
    };

    // "Beenden" › "Ja" with the text still in the focused edit: it is stored
    gehe(u"M1"_s);
    tippe(u"Radlader"_s);
    dialogs_.queueAnswer(dbui::Button::Yes);
    trigger(u"Beenden1"_s);
    EXPECT_FALSE(window().isVisible());
    // Exactly one message: as the save succeeded, the question about discarding changes must not
    // appear.
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{u"Möchten Sie das Programm beenden"_s});
    EXPECT_EQ(gespeichert(), u"Radlader"_s);

    // the file refuses: its message, then the question; "Nein" keeps window, record and text
    window().show();
    // From here on the database rejects updates of kfzstamm with this text. The trigger stays
    // until the end of the test, so both later attempts to close run into it.
    DataModule1->TTblMain->database()->exec(u"CREATE TRIGGER gesperrt BEFORE UPDATE ON kfzstamm "
                                            "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"_s);
    tippe(u"Kettenbagger"_s);
    dialogs_.messages.clear();
    // The answers are queued in the order of the dialogs: Ok for the error message, then No for
    // the question whether to discard.
    dialogs_.queueAnswer(dbui::Button::Ok);
    dialogs_.queueAnswer(dbui::Button::No);
    window().close(); // the title bar's close box
    EXPECT_TRUE(window().isVisible());
    ASSERT_EQ(dialogs_.messages.size(), 2);
    EXPECT_EQ(dialogs_.messages[0].kind, dbui::MessageKind::Error);
    EXPECT_TRUE(dialogs_.messages[0].text.contains(u"Datenträger voll"_s))
        << qPrintable(dialogs_.messages[0].text);
    EXPECT_EQ(dialogs_.messages[1].text, verwerfen);
    EXPECT_EQ(dialogs_.messages[1].buttons,
              (QList<dbui::Button>{dbui::Button::Yes, dbui::Button::No}));
    // Edit state and the typed text together show that the refused record is still open and can be
    // corrected.
    EXPECT_EQ(machines().state(), engine::TableState::Edit);
    EXPECT_EQ(find<dbui::DBEdit>(u"EditBezeichnung2"_s)->text(), u"Kettenbagger"_s);

    // "Ja" drops the change and ends
    dialogs_.messages.clear();
    // The text is not typed again; closing tries to save the same pending edit, so the error
    // message comes first once more and needs its own Ok.
    dialogs_.queueAnswer(dbui::Button::Ok);
    dialogs_.queueAnswer(dbui::Button::Yes);
    window().close();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(machines().state(), engine::TableState::Browse);
    // Still the value from the first ending: "Kettenbagger" was refused twice and never reached
    // the file.
    EXPECT_EQ(gespeichert(), u"Radlader"_s);
}

// Calls the save step directly with Behalten, the mode that may not ask. A refused save then has
// to show up in the return value alone: false, no message, and the record still in edit state.
TEST_F(MainWindowTest, ASessionEndWithoutQuestionsKeepsARefusedRecordAndStopsTheEnd)
{
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"M1"_s}});
        setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
    });
    DataModule1->TTblMain->database()->exec(u"CREATE TRIGGER gesperrt BEFORE UPDATE ON kfzstamm "
                                            "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"_s);
    auto* edit = find<dbui::DBEdit>(u"EditBezeichnung2"_s);
    edit->setFocus();
    // No selectAll() is needed here, because addMachines leaves this field empty and the typed
    // text becomes the whole content.
    QTest::keyClicks(edit, u"Raupe"_s);
    EXPECT_FALSE(window().DatenSichernVorDemBeenden(THauptFormular::BeimBeenden::Behalten));
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    EXPECT_EQ(machines().state(), engine::TableState::Edit);
    EXPECT_EQ(edit->text(), u"Raupe"_s);
}

TEST_F(MainWindowTest, HelpShowsTheStoredTextReadOnlyBesideTheWindow)
{
    // in change mode too: the main window's switch leaves the windows it owns alone
    start([](TDataModule1& dm) { setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true); });
    ASSERT_TRUE(window().inChangeMode());
    trigger(u"ErsteSchritte1"_s);
    ASSERT_TRUE(HilfeFormular->isVisible());
    EXPECT_FALSE(HilfeFormular->isModal());
    EXPECT_EQ(HilfeFormular->windowTitle(), u"Hilfe-Formular"_s);
    auto* memo = HilfeFormular->findChild<QPlainTextEdit*>(u"TDBMemo1"_s);
    EXPECT_TRUE(memo->toPlainText().startsWith(u"Erste Schritte"_s));
    EXPECT_TRUE(memo->isReadOnly());
    // Typing is tried in addition to checking the read-only flag. The Browse state below shows
    // that the keys did not put the help table into edit state either.
    QTest::keyClicks(memo, u"xyz"_s);
    EXPECT_FALSE(memo->toPlainText().contains(u"xyz"_s));
    EXPECT_EQ(DataModule1->TTblHilfe->state(), engine::TableState::Browse);
    // the main window stays usable, and the menu item brings the same window back
    trigger(u"ErsteSchritte1"_s);
    // The second call must reuse the existing form; a new one per call would make this count 2.
    EXPECT_EQ(window().findChildren<THilfeFormular*>().size(), 1);

    // The timer is set before the menu item is triggered because the dialog is modal: trigger()
    // returns only once it is closed, and the timer fires inside the dialog's own event loop. The
    // labels can still be read afterwards, since accepting hides the dialog without destroying it.
    QTimer::singleShot(0, [] { Copyright->accept(); });
    trigger(u"Copyright1"_s);
    EXPECT_TRUE(
        Copyright->findChild<QLabel*>(u"LblProdukt"_s)->text().contains(u"TALVEN Maschinenpark"_s));
    EXPECT_TRUE(Copyright->findChild<QLabel*>(u"LblVersion"_s)->text().startsWith(u"Version "_s));
}

// The help table is emptied before the start, so opening the help finds no record. That must give
// a blank window and not an error message.
TEST_F(MainWindowTest, AnEmptyHelpTableShowsAnEmptyWindow)
{
    start([](TDataModule1& dm) { dm.TTblHilfe->emptyTable(); });
    trigger(u"ErsteSchritte1"_s);
    EXPECT_TRUE(HilfeFormular->findChild<QPlainTextEdit*>(u"TDBMemo1"_s)->toPlainText().isEmpty());
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(MainWindowTest, TheDueListShowsAtStartWhenAskedAndFromTheMenu)
{
    // Starts as true so that the later check for false passes only if the callback has really run
    // and found the main window still hidden.
    bool hauptSichtbar = true;
    QString anzahl;
    // Must be set up before start(), because the due list opens during the start and holds it up
    // until it is accepted. The form is asked for afresh on each timer tick, as it does not exist
    // yet at this point.
    whenShown([] { return TerminFormular; },
              [&] {
                  hauptSichtbar = HauptFormular->isVisible();
                  anzahl = TerminFormular->findChild<QLabel*>(u"TLblTerminAnzahl"_s)->text();
                  TerminFormular->accept();
              });
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"FAELLIG"_s, u"Walzen"_s}, {u"SPAETER"_s, u"Bagger"_s}});
        // a second order of the machines that the user can choose
        dm.TTblMain->database()->exec(u"CREATE INDEX \"kfzstamm$1\" ON kfzstamm (\"Gruppe\")"_s);
        // The first record is FAELLIG, and it alone gets a date, today's. SPAETER has none, so the
        // list must count 1 of the 2 machines; a date of today already counts as due.
        dm.TTblMain->first();
        dm.TTblMain->edit();
        dm.TTblMain->fieldByName(u"TÜVTermin"_s)->setAsDate(QDate::currentDate());
        dm.TTblMain->post();
        setSetting(dm.TTblEinstellungenAllgem, u"Boolfeld1"_s, true);
    });
    EXPECT_FALSE(hauptSichtbar);
    EXPECT_EQ(anzahl, u"Anzahl Maschinen mit fälligen Terminen: 1"_s);

    // Cleared so that the text left from the start cannot satisfy the second check.
    anzahl.clear();
    // whenShown answers one opening and then removes its timer, so the opening from the menu needs
    // its own call.
    whenShown([] { return TerminFormular; },
              [&] {
                  anzahl = TerminFormular->findChild<QLabel*>(u"TLblTerminAnzahl"_s)->text();
                  TerminFormular->accept();
              });
    trigger(u"Terminverwaltung"_s);
    EXPECT_EQ(anzahl, u"Anzahl Maschinen mit fälligen Terminen: 1"_s);
}

TEST_F(MainWindowTest, ZeigeMaschJumpsToTheMachinesMasterData)
{
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"FAELLIG"_s, u"Walzen"_s}, {u"SPAETER"_s, u"Bagger"_s}});
        // a second order of the machines that the user can choose
        dm.TTblMain->database()->exec(u"CREATE INDEX \"kfzstamm$1\" ON kfzstamm (\"Gruppe\")"_s);
        dm.TTblMain->first();
        dm.TTblMain->edit();
        // A date three days in the past, so the list must also contain machines whose date has
        // gone by.
        dm.TTblMain->fieldByName(u"UVVTermin"_s)->setAsDate(QDate::currentDate().addDays(-3));
        dm.TTblMain->post();
    });
    // the user sorted the machines by another field: the machine is still found by its number
    machines().setIndexFieldNames(u"Gruppe"_s);
    // Makes the other machine and another tab current, so the jump has to change both for the
    // checks below to pass.
    gehe(u"SPAETER"_s);
    tab(window().TabHistorie());
    // The button both closes the list and makes the jump, so no accept() is needed for trigger()
    // to return.
    whenShown([] { return TerminFormular; },
              [] { TerminFormular->findChild<QPushButton*>(u"BtnTermineGeheZu"_s)->click(); });
    trigger(u"Terminverwaltung"_s);
    EXPECT_FALSE(TerminFormular->isVisible());
    EXPECT_EQ(current(), u"FAELLIG"_s);
    EXPECT_EQ(window().PageCtrlMain()->currentWidget(), window().TabStammDaten());
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// Nothing is set up to answer a dialog, as none may open. The form of the due list exists even so
// and can be asked whether it is visible.
TEST_F(MainWindowTest, WithoutTheSettingTheProgramStartsWithoutTheDueList)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"M1"_s}}); });
    EXPECT_FALSE(TerminFormular->isVisible());
    EXPECT_TRUE(window().isVisible());
}

// The file dialog of an export and the print dialog are Qt's own: they speak German too.
TEST_F(MainWindowTest, QtsOwnDialogsSpeakGerman)
{
    // Fatal, because without the loaded translations the lookups below would just return the
    // English source texts. The program is not started; the function is called directly.
    ASSERT_TRUE(qtDialogeAufDeutsch()) << "Qt's translations (qt6-translations-l10n) are missing";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), u"Suchen in:"_s);
    // The source text must match Qt's own exactly, including the ampersand, or the lookup finds
    // nothing. The German text has its ampersand inside the word, so the shortcut stays on the
    // "n".
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), u"Datei&name:"_s);
}
