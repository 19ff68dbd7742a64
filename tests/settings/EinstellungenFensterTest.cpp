// The settings window: its tabs and controls, saving, closing without saving, the lookup
// lists, the designer and what it does at start-up.

#include "SettingsFixture.h"

#include "appointments/TerminFormular.h"
#include "dbui/controls/DBGrid.h"
#include "engine/Database.h"
#include "main/StammdatenSeite.h"
#include "reports/Report1.h"
#include "reports/ScriptedEngine.h"
#include "settings/Copyright.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

using dbui::Button;
using dbui::MessageKind;

namespace {

const QString gespeichertText =
    u"Einstellungen gespeichert. Bitte beenden Sie das Programm und starten es erneut, damit "
    "die neuen Einstellungen wirksam werden"_s;

// Finds the label through its buddy, the link that also makes a label's shortcut jump to its
// control. A control without one yields a marker text, so the comparison fails with a readable
// message. If several labels share a buddy, the first one found counts.
QString beschriftung(QWidget* fenster, QWidget* steuerelement)
{
    for (const QLabel* label : fenster->findChildren<QLabel*>())
        if (label->buddy() == steuerelement)
            return label->text();
    return u"<kein Label>"_s;
}

} // namespace

// Compares the freshly created window with tables of expected names, captions, hints and bindings.
// Nothing is typed or saved, so a failure here points to the construction of the window or to the
// defaults of a new installation.
TEST_F(SettingsTest, EveryTabWithItsControlsLabelsAndHints)
{
    start();
    EXPECT_EQ(fenster().windowTitle(), u"Einstellungen"_s);
    QTabWidget* reiter = fenster().PageCtrlEinstellungen();
    EXPECT_EQ(reiter->objectName(), u"PageCtrlEinstellungen"_s);
    QStringList tabs;
    // Object name and caption are joined into one string per tab, so a single list comparison
    // covers names, captions and order. Other tests rely on that order when they go to index 0 for
    // the user rights.
    for (int i = 0; i < reiter->count(); ++i)
        tabs << reiter->widget(i)->objectName() + u'=' + reiter->tabText(i);
    EXPECT_EQ(tabs,
              (QStringList{u"TabSicherheit=Benutzerrechte"_s, u"TabVorgaben=Termin-Vorgaben"_s,
                           u"TabSheetNamenFreifelder=Freifeld-Vorgaben"_s,
                           u"TabSheetHistorieVorgaben=Historie-Vorgaben"_s,
                           u"TabSheetKosten=Var.Kosten-Vorgaben"_s,
                           u"TabSheetDatenbank=Datenbank"_s, u"TabDesigner=Report-Designer"_s}));
    // as created: the first tab, "Stammdaten" for the designer
    EXPECT_EQ(reiter->currentIndex(), 0);

    struct Feld {
        QString edit, tab, field, label;
        bool name; // a name (at most 15 characters), else an interval
    };
    // Holds 35 entries in the end: 3 names of free appointments, 13 single entries, 9 from the
    // loop over costs and history, and 10 free fields. The count is compared with the window
    // below, so a new DBEdit needs an entry here.
    QList<Feld> felder;
    for (int i = 1; i <= 3; ++i)
        felder.append({u"TDBEditNameFreitermin%1"_s.arg(i), u"TabVorgaben"_s,
                       u"NameFreitermin%1"_s.arg(i), u"Bezeichnung Freitermin%1"_s.arg(i), true});
    // Control and column names do not always match: TDBEditBSUTerminIntervall edits
    // FreierT3Intervall, and DBEditNameTreibstoffkosten edits NameBenzinkosten. Renaming one side
    // to fit the other would break the binding checked here.
    felder +=
        QList<Feld>{{u"TDBEditTuevTerminIntervall"_s, u"TabVorgaben"_s, u"TÜVTIntervall"_s,
                     u"TÜV-Termin Intervall/Monate"_s, false},
                    {u"TDBEditKleineWartungTerminIntervall"_s, u"TabVorgaben"_s,
                     u"WartungKleinTIntervall"_s, u"Kl. Wartung Intervall/Monate"_s, false},
                    {u"TDBEditGrosseWartungTerminIntervall"_s, u"TabVorgaben"_s,
                     u"WartungGrossTIntervall"_s, u"Gr. Wartung Intervall/Monate"_s, false},
                    {u"TDBEditUVVTerminIntervall"_s, u"TabVorgaben"_s, u"UVVTIntervall"_s,
                     u"UVV-Termin Intervall/Monate"_s, false},
                    {u"TDBEditFreierTermin1Intervall"_s, u"TabVorgaben"_s, u"FreierT1Intervall"_s,
                     u"Fr. Termin1 Intervall/Monate"_s, false},
                    {u"TDBEditFreierTermin2Intervall"_s, u"TabVorgaben"_s, u"FreierT2Intervall"_s,
                     u"Fr. Termin2 Intervall/Monate"_s, false},
                    {u"TDBEditBSUTerminIntervall"_s, u"TabVorgaben"_s, u"FreierT3Intervall"_s,
                     u"Fr. Termin3 Intervall/Monate"_s, false},
                    {u"TDBEditBetriebsstundenIntervall"_s, u"TabVorgaben"_s,
                     u"BetriebsstundenTIntervall"_s, u"Betriebsstunden Intervall/Std."_s, false},
                    {u"DBEditNameReparaturkosten"_s, u"TabSheetKosten"_s, u"NameReparaturkosten"_s,
                     u"Bezeichn. Reparaturkosten"_s, true},
                    {u"DBEditNameReifenkosten"_s, u"TabSheetKosten"_s, u"NameReifenkosten"_s,
                     u"Bezeichn. Reifenkosten"_s, true},
                    {u"DBEditNameWartungskosten"_s, u"TabSheetKosten"_s, u"NameWartungskosten"_s,
                     u"Bezeichn. Wartungskosten"_s, true},
                    {u"DBEditNameUntersuchungskosten"_s, u"TabSheetKosten"_s,
                     u"NameUntersuchungskosten"_s, u"Bezeichn. Untersuch.kosten"_s, true},
                    {u"DBEditNameTreibstoffkosten"_s, u"TabSheetKosten"_s, u"NameBenzinkosten"_s,
                     u"Bezeichn. Treibstoffkosten"_s, true}};
    for (int i = 1; i <= 3; ++i) {
        felder.append({u"DBEditNameSonstigeKosten%1"_s.arg(i), u"TabSheetKosten"_s,
                       u"NameSonstigekosten%1"_s.arg(i), u"Bezeichn. Sonst.Kosten%1"_s.arg(i),
                       true});
        felder.append({u"DBEditNameVarKostenBemerkung%1"_s.arg(i), u"TabSheetKosten"_s,
                       u"NameVarKostenBemerkung%1"_s.arg(i), u"Bezeichn. Bemerkung%1"_s.arg(i),
                       true});
        // The history remarks carry the same label text as the cost remarks added just above. Only
        // the tab, the control name and the column tell the two groups apart.
        felder.append({u"DBEditNameHistorieBemerkung%1"_s.arg(i), u"TabSheetHistorieVorgaben"_s,
                       u"NameHistorieBemerkung%1"_s.arg(i), u"Bezeichn. Bemerkung%1"_s.arg(i),
                       true});
    }
    for (int i = 1; i <= 10; ++i)
        felder.append({u"DBEditNameFreifeld%1"_s.arg(i), u"TabSheetNamenFreifelder"_s,
                       u"NameFreifeld%1"_s.arg(i), u"Bezeichnung Freifeld%1"_s.arg(i), true});
    for (const Feld& f : felder) {
        SCOPED_TRACE(qPrintable(f.edit));
        dbui::DBEdit* e = edit(f.edit);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(reiterVon(e)->objectName(), f.tab);
        EXPECT_EQ(e->dataSource(), DataModule1->TDataSrcEinstellungenAllgem);
        EXPECT_EQ(e->dataField(), f.field);
        // The column name compared above is only text; a field that is not null shows that the
        // control has really found its column in the data set.
        ASSERT_NE(e->field(), nullptr);
        EXPECT_EQ(beschriftung(&fenster(), e), f.label);
        // The names stop at 15 characters, whereas an interval edit keeps the default length of a
        // plain QLineEdit. Overlong intervals are therefore not cut while typing but have to be
        // refused on saving.
        if (f.name)
            EXPECT_EQ(e->maxLength(), 15);
        else
            EXPECT_EQ(e->maxLength(), QLineEdit().maxLength()); // no limit
    }
    // every data-aware edit of the window is in the table above
    EXPECT_EQ(fenster().findChildren<dbui::DBEdit*>().size(), felder.size());

    auto* termine = steuer<dbui::DBCheckBox>(u"DBCheckBoxTermine"_s);
    EXPECT_EQ(termine->text(), u"Termine bei jedem Programmstart"_s);
    // The column has a general name, but it is the switch that opens the list of due appointments
    // at program start. The last test in this file sets it directly.
    EXPECT_EQ(termine->dataField(), u"Boolfeld1"_s);
    EXPECT_EQ(reiterVon(termine)->objectName(), u"TabVorgaben"_s);
    auto* schreibschutz = fenster().DBCheckBoxSchreibschutz();
    EXPECT_EQ(schreibschutz->objectName(), u"DBCheckBoxSchreibschutz"_s);
    EXPECT_EQ(schreibschutz->text(), u"Änderungen sofort möglich"_s);
    EXPECT_EQ(schreibschutz->toolTip(),
              u"Schreibschutz bei Programmstart zunächst ausgeschaltet"_s);
    EXPECT_EQ(schreibschutz->dataSource(), DataModule1->TDataSrcEinstellungenPriv);
    EXPECT_EQ(schreibschutz->dataField(), u"Schreibschutz"_s);
    dbui::DBRadioGroup* rechte = fenster().TDBRadioGrpRechte();
    EXPECT_EQ(rechte->objectName(), u"TDBRadioGrpRechte"_s);
    EXPECT_EQ(rechte->title(), u"Benutzerrechte"_s);
    EXPECT_EQ(rechte->items(), (QStringList{u"Leserechte"_s, u"Schreib/Leserechte"_s}));
    // The values run parallel to the items: the first caption stands for "L", the second for "S".
    // The item index 1 expected below therefore means that "S" is the current value of Rights.
    EXPECT_EQ(rechte->values(), (QStringList{u"L"_s, u"S"_s}));
    EXPECT_EQ(rechte->dataSource(), DataModule1->TDataSrcEinstellungenPriv);
    EXPECT_EQ(rechte->dataField(), u"Rights"_s);
    EXPECT_EQ(rechte->itemIndex(), 1); // a new installation: read and write
    EXPECT_FALSE(rechte->isEnabled());
    EXPECT_EQ(rechte->toolTip(), u"Änderung nur mit Masterpaßwort möglich.."_s);
    for (QWidget* w : QList<QWidget*>{schreibschutz, rechte})
        EXPECT_EQ(reiterVon(w)->objectName(), u"TabSicherheit"_s);

    const QList<std::array<QString, 3>> knoepfe{
        {u"TBtnPassword"_s, u"Ändern"_s,
         u"Aktiviert nach einer Paßwortabfrage die Benutzerrechte Checkbox"_s},
        {u"TBtnNeuesPasswort"_s, u"Neues Paßwort"_s,
         u"Zur Eingabe eines neuen Paßwortes für die Benutzerrechte"_s},
        {u"BitBtnGruppeLoeschen"_s, u"&Löschen"_s,
         u"Markierten Begriff in Nachschlagetabelle \"Gruppe\" löschen"_s},
        {u"BitBtnStandortLoeschen"_s, u"&Löschen"_s,
         u"Markierten Begriff in Nachschlagetabelle \"Standort\" löschen"_s},
        {u"SpeedBtnDesignerMonatsuebersicht"_s, u"Designer"_s,
         u"Report-Designer-ermöglicht die Anpassung der Reports"_s},
        {u"TBitBtnSpeichern"_s, u"&Speichern"_s, u"Speichert alle Einstellungen"_s},
        {u"BitBtn1"_s, u"OK"_s, u"Formular schließen"_s}};
    // The names are bound as references into the table. The ASSERT ends the test at a missing
    // button, because the checks after it use the pointer.
    for (const auto& [name, text, hinweis] : knoepfe) {
        auto* knopf = steuer<QPushButton>(name);
        ASSERT_NE(knopf, nullptr);
        EXPECT_EQ(knopf->text(), text) << qPrintable(name);
        EXPECT_EQ(knopf->toolTip(), hinweis) << qPrintable(name);
    }

    auto* gruppen = steuer<dbui::DBGrid>(u"DBGridGruppe"_s);
    auto* standorte = steuer<dbui::DBGrid>(u"DBGridStandort"_s);
    EXPECT_EQ(gruppen->dataSource(), DataModule1->TDataSrcGruppe);
    EXPECT_EQ(standorte->dataSource(), DataModule1->DataSrcStandort);
    EXPECT_EQ(beschriftung(&fenster(), gruppen), u"Nachschlagetabelle \"Gruppe\""_s);
    EXPECT_EQ(beschriftung(&fenster(), standorte), u"Nachschlagetabelle \"Standort\""_s);
    EXPECT_EQ(steuer<QLabel>(u"LblNachschlagetabGruppe"_s)->buddy(), gruppen);
    // This label belongs to the Standort grid although its own name says Kostenstelle. The buddy
    // is what counts, both for this check and for the caption lookup above.
    EXPECT_EQ(steuer<QLabel>(u"LblNachschlagetabKostenstelle"_s)->buddy(), standorte);
    for (dbui::DBGrid* grid : {gruppen, standorte})
        EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);

    QComboBox* designer = fenster().ComboBoxDesigner();
    EXPECT_EQ(designer->objectName(), u"ComboBoxDesigner"_s);
    // Being editable, the box accepts texts that are not in its list. The designer test further
    // down types such texts and expects them to open nothing.
    EXPECT_TRUE(designer->isEditable());
    EXPECT_EQ(designer->toolTip(), u"Im Designer zu bearbeitender Report"_s);
    QStringList berichte;
    for (int i = 0; i < designer->count(); ++i)
        berichte << designer->itemText(i);
    EXPECT_EQ(berichte, (QStringList{u"Stammdaten"_s, u"Var. Kosten"_s, u"Monatsauswertung"_s,
                                     u"Monatsübersicht"_s, u"Termine"_s, u"StammdatenListe"_s,
                                     u"Historie"_s, u"Fuhrparkkosten"_s}));
    EXPECT_EQ(designer->currentText(), u"Stammdaten"_s);
}

TEST_F(SettingsTest, TheMenuShowsTheWindowModallyAndOkClosesIt)
{
    start();
    bool modal = false;
    QWidget* aktiv = nullptr;
    // The reaction has to be registered before the menu entry is triggered, because a modal window
    // keeps control until it is closed. The click on OK inside the callback is what lets trigger()
    // return; what was seen is kept in local variables and checked afterwards.
    whenShown([] { return EinstellungenFormular; },
              [&] {
                  modal = QApplication::activeModalWidget() == EinstellungenFormular;
                  aktiv = fenster().PageCtrlEinstellungen()->currentWidget();
                  klick(u"BitBtn1"_s);
              });
    trigger(u"Einstellungen1"_s);
    EXPECT_TRUE(modal);
    EXPECT_EQ(aktiv, steuer<QWidget>(u"TabSicherheit"_s));
    EXPECT_FALSE(fenster().isVisible());
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// Starts the program once per value of Rights, each time with a fresh file, and checks that the
// global flag, the check box and the main window's change mode agree.
TEST_F(SettingsTest, RightsDecideTheReadOnlyFlagAndTheCheckBox)
{
    struct Fall {
        QVariant rights;
        bool leserechte;
    };
    // Only the capital "L" restricts the user. A small "l", a null value and "S" all leave full
    // rights, so the comparison is exact and anything unknown counts as permission to write.
    const QList<Fall> faelle{{u"L"_s, true}, {u"l"_s, false}, {QVariant(), false}, {u"S"_s, false}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(u"Rights '%1'"_s.arg(f.rights.toString())));
        start([&f](TDataModule1& dm) {
            setSetting(dm.TTblEinstellungenPriv, u"Rights"_s, f.rights);
            // Switched on in all cases, which asks for changes to be possible at once. With "L"
            // the main window must still stay out of change mode, so the rights win over this
            // setting.
            setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
        });
        EXPECT_EQ(NurLeserechte, f.leserechte);
        EXPECT_EQ(fenster().DBCheckBoxSchreibschutz()->isEnabled(), !f.leserechte);
        EXPECT_EQ(window().inChangeMode(), !f.leserechte);
        // The order matters: the program goes first, as it uses the tables, then the connections
        // are closed, and only then is the file deleted. With the file gone, the next start()
        // cannot pick up the rights of the previous case.
        program_.reset();
        engine::Session::defaultSession().closeDatabases();
        QFile::remove(install_.dataDir() + u"/kestrova.sqlite"_s);
    }
}

// Makes one change in each of the two records, goes to the tab under test and presses the save
// button with the mouse. On the designer tab the button is disabled and the changes stay pending.
TEST_F(SettingsTest, SavingStoresBothRecordsFromEveryTabButTheDesigners)
{
    start();
    oeffnen();
    QTabWidget* reiter = fenster().PageCtrlEinstellungen();
    QPushButton* speichern = fenster().TBitBtnSpeichern();
    for (int i = 0; i < reiter->count(); ++i) {
        SCOPED_TRACE(qPrintable(reiter->tabText(i)));
        dialogs_.messages.clear();
        // The stored flag is read back as the German text "Wahr" or "Falsch". Since the click
        // below toggles the box, the expected result is the opposite of what was stored before
        // this pass.
        const bool vorher = privat(u"Schreibschutz"_s) == u"Wahr"_s;
        reiter->setCurrentWidget(steuer<QWidget>(u"TabSicherheit"_s));
        fenster().DBCheckBoxSchreibschutz()->click();
        // The index makes the text differ from the one stored in the pass before, so an old value
        // cannot pass as a new one. "Feld nach 0" has 11 characters and stays below the limit of
        // 15.
        const QString name = u"Feld nach %1"_s.arg(i);
        tippe(u"DBEditNameFreifeld3"_s, name);
        reiter->setCurrentIndex(i);
        // Compared by widget and not by index, so the special case follows the designer tab if the
        // tabs are reordered.
        if (reiter->currentWidget() == steuer<QWidget>(u"TabDesigner"_s)) {
            EXPECT_FALSE(speichern->isEnabled());
            // the button cannot be pressed: nothing is stored
            QTest::mouseClick(speichern, Qt::LeftButton);
            EXPECT_TRUE(dialogs_.messages.isEmpty());
            EXPECT_NE(allgemein(u"NameFreifeld3"_s), name);
            continue;
        }
        EXPECT_TRUE(speichern->isEnabled());
        QTest::mouseClick(speichern, Qt::LeftButton);
        EXPECT_EQ(dialogs_.messageTexts(), QStringList{gespeichertText});
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Information);
        EXPECT_EQ(allgemein(u"NameFreifeld3"_s), name);
        EXPECT_EQ(privat(u"Schreibschutz"_s) == u"Wahr"_s, !vorher);
        // Leaving edit mode shows that both records were really posted. A success message alone
        // would not prove that for the second one.
        EXPECT_FALSE(DataModule1->TTblEinstellungenAllgem->isEditing());
        EXPECT_FALSE(DataModule1->TTblEinstellungenPriv->isEditing());
    }
    // back from the designer, saving works again
    reiter->setCurrentIndex(0);
    EXPECT_TRUE(speichern->isEnabled());
}

// OK neither saves nor discards. The typed values stay in the open records while the window is
// hidden, show up again when it is reopened, and vanish only when the program ends without a save.
TEST_F(SettingsTest, OkClosesWithoutStoringTheEditsShowAgainAndAreLostAtTheEnd)
{
    start();
    oeffnen();
    tippe(u"TDBEditNameFreitermin2"_s, u"Kranprüfung"_s);
    tippe(u"TDBEditTuevTerminIntervall"_s, u"36"_s);
    fenster().PageCtrlEinstellungen()->setCurrentIndex(0);
    fenster().DBCheckBoxSchreibschutz()->click();
    klick(u"BitBtn1"_s);
    EXPECT_FALSE(fenster().isVisible());
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    // The file still has the defaults of the installation: 24 months, not the 36 that were typed.
    EXPECT_EQ(allgemein(u"NameFreitermin2"_s), u"Freier Termin2"_s);
    EXPECT_EQ(allgemein(u"TÜVTIntervall"_s), u"24"_s);

    // reopened: what was typed is still there, pending
    oeffnen();
    EXPECT_EQ(edit(u"TDBEditNameFreitermin2"_s)->text(), u"Kranprüfung"_s);
    EXPECT_EQ(edit(u"TDBEditTuevTerminIntervall"_s)->text(), u"36"_s);
    EXPECT_TRUE(fenster().DBCheckBoxSchreibschutz()->isChecked());
    EXPECT_TRUE(DataModule1->TTblEinstellungenAllgem->isEditing());
    EXPECT_TRUE(DataModule1->TTblEinstellungenPriv->isEditing());
    fenster().hide();

    // what the program posts before it ends is the machine register's, never the settings
    EXPECT_TRUE(window().DatenSichernVorDemBeenden(THauptFormular::BeimBeenden::Fragen));
    // The call above reports success, yet the settings record is still being edited and its file
    // value is unchanged. Posting all open tables on exit would turn an abandoned edit into a
    // saved one.
    EXPECT_TRUE(DataModule1->TTblEinstellungenAllgem->isEditing());
    EXPECT_EQ(allgemein(u"NameFreitermin2"_s), u"Freier Termin2"_s);

    // The restart opens the records from the file again. As the pending edits were never posted,
    // the stored values are back in the window, and the main window uses the stored name too.
    neustart();
    EXPECT_EQ(allgemein(u"NameFreitermin2"_s), u"Freier Termin2"_s);
    EXPECT_EQ(allgemein(u"TÜVTIntervall"_s), u"24"_s);
    EXPECT_EQ(privat(u"Schreibschutz"_s), u"Falsch"_s);
    EXPECT_EQ(window().freierTerminName(2), u"Freier Termin2"_s);
    oeffnen();
    EXPECT_EQ(edit(u"TDBEditNameFreitermin2"_s)->text(), u"Freier Termin2"_s);
    EXPECT_FALSE(fenster().DBCheckBoxSchreibschutz()->isChecked());
}

// Selects a row with the mouse, answers the question and compares what is left in the lookup
// table. The cases build on each other, because the table is not refilled between them.
TEST_F(SettingsTest, LookupEntriesAreDeletedOnlyAfterYes)
{
    struct Fall {
        QString knopf, grid, frage;
        int zeile;
        Button antwort;
        QStringList bleiben;
    };
    const QString gruppeFrage =
        u"Möchten Sie die markierte Gruppe wirklich in der Nachschlagetabelle löschen"_s;
    const QString standortFrage =
        u"Möchten Sie den markierten Standort wirklich in der Nachschlagetabelle löschen"_s;
    // For each list No comes before Yes on the same row: refusing must leave the row in place for
    // the second case. Row 1 of the groups is "Kran" and row 0 of the locations is "Bonn", the two
    // values the machine uses.
    const QList<Fall> faelle{
        {u"BitBtnGruppeLoeschen"_s,
         u"DBGridGruppe"_s,
         gruppeFrage,
         1,
         Button::No,
         {u"Bagger"_s, u"Kran"_s, u"Walze"_s}},
        {u"BitBtnGruppeLoeschen"_s,
         u"DBGridGruppe"_s,
         gruppeFrage,
         1,
         Button::Yes,
         {u"Bagger"_s, u"Walze"_s}},
        {u"BitBtnStandortLoeschen"_s,
         u"DBGridStandort"_s,
         standortFrage,
         0,
         Button::No,
         {u"Bonn"_s, u"Köln"_s}},
        {u"BitBtnStandortLoeschen"_s,
         u"DBGridStandort"_s,
         standortFrage,
         0,
         Button::Yes,
         {u"Köln"_s}},
    };
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"M1"_s, u"Kran"_s, u"Bonn"_s}});
        for (const QString& g : {u"Bagger"_s, u"Kran"_s, u"Walze"_s})
            dm.TTblGruppe->insertRecord({g});
        // Inserted as Köln, Bonn but expected as Bonn, Köln. The rows are therefore in sorted
        // order, which makes row 0 "Bonn" and not the entry that was inserted first.
        for (const QString& s : {u"Köln"_s, u"Bonn"_s})
            dm.TblStandort->insertRecord({s});
    });
    oeffnen();
    // The grids must be on the visible tab before a cell is looked up, since a page that was never
    // shown may not be laid out yet and visualRect would give no usable place to click.
    fenster().PageCtrlEinstellungen()->setCurrentWidget(steuer<QWidget>(u"TabSheetDatenbank"_s));
    // Walks the grid's own table and leaves its cursor at the end. That does no harm to the next
    // case, which selects its row again with a click.
    auto zeilen = [](engine::Table* t) {
        QStringList out;
        for (t->first(); !t->eof(); t->next())
            out << t->field(0)->asString();
        return out;
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.knopf + (f.antwort == Button::Yes ? u" Ja"_s : u" Nein"_s)));
        auto* grid = steuer<dbui::DBGrid>(f.grid);
        const QRect zelle = grid->visualRect(grid->model()->index(f.zeile, 0));
        // The click goes to the viewport because visualRect gives viewport coordinates; on the
        // grid itself the point would be shifted by the header.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, zelle.center());
        dialogs_.messages.clear();
        // The answer must be queued before the button is pressed, as the question is asked and
        // answered while klick() is still running.
        dialogs_.queueAnswer(f.antwort);
        klick(f.knopf);
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Confirmation);
        EXPECT_EQ(dialogs_.messages[0].text, f.frage);
        EXPECT_EQ(dialogs_.messages[0].buttons, (QList<Button>{Button::Yes, Button::No}));
        engine::Table* tabelle = grid->table();
        EXPECT_EQ(zeilen(tabelle), f.bleiben);
    }
    // the machine keeps the values that are gone from the lists
    machines().refresh();
    // The machine stores the text itself, so removing "Kran" and "Bonn" from the lookup lists does
    // not touch it.
    EXPECT_EQ(machines().fieldByName(u"Gruppe"_s)->asString(), u"Kran"_s);
    EXPECT_EQ(machines().fieldByName(u"Standort"_s)->asString(), u"Bonn"_s);
}

// Puts a scripted report engine in place of the real one and reads from its call log which project
// file the designer was asked to open for the text in the combo box.
TEST_F(SettingsTest, TheDesignerOpensTheKindOfTheExactText)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"M1"_s}}); });
    testutil::ScriptedEngine engine;
    setReportEngine(&engine);
    oeffnen();
    fenster().PageCtrlEinstellungen()->setCurrentWidget(steuer<QWidget>(u"TabDesigner"_s));
    // An empty project means that nothing may open. The text must match exactly: a small first
    // letter, a missing space in "Var.Kosten" or a space after "Stammdaten" is enough to find no
    // report.
    const QList<std::pair<QString, QString>> faelle{{u"Stammdaten"_s, u"Stammdat.crd"_s},
                                                    {u"Var. Kosten"_s, u"VarKost.lst"_s},
                                                    {u"Monatsauswertung"_s, u"Mon_Aus.crd"_s},
                                                    {u"Monatsübersicht"_s, u"Mon_Ueb.lst"_s},
                                                    {u"Termine"_s, u"Termine.lst"_s},
                                                    {u"StammdatenListe"_s, u"StammLis.lst"_s},
                                                    {u"Historie"_s, u"Historie.lst"_s},
                                                    {u"Fuhrparkkosten"_s, u"Fuhrpark.lst"_s},
                                                    {u"stammdaten"_s, {}},
                                                    {u"Var.Kosten"_s, {}},
                                                    {u"Stammdaten "_s, {}},
                                                    {u""_s, {}}};
    QComboBox* auswahl = fenster().ComboBoxDesigner();
    for (const auto& [text, projekt] : faelle) {
        SCOPED_TRACE(qPrintable(text));
        engine.calls.clear();
        // Reset together with the call log; otherwise the parent left by the previous text could
        // satisfy the check below.
        engine.lastParent = nullptr;
        auswahl->setEditText(text);
        klick(u"SpeedBtnDesignerMonatsuebersicht"_s);
        const QStringList entwuerfe = engine.callsStartingWith(u"defineLayout "_s);
        if (projekt.isEmpty()) {
            EXPECT_TRUE(entwuerfe.isEmpty()) << qPrintable(entwuerfe.join(u'|'));
            continue;
        }
        ASSERT_EQ(entwuerfe.size(), 1);
        // The space in front makes the project the whole last word of the logged call, so a longer
        // file name that merely ends the same way does not pass.
        EXPECT_TRUE(entwuerfe[0].endsWith(u' ' + projekt)) << qPrintable(entwuerfe[0]);
        EXPECT_EQ(engine.lastParent, EinstellungenFormular);
    }
    // Unknown texts are ignored without a word to the user, so the message list is still empty
    // after all of them.
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    // The engine is a local object, so the global pointer must be withdrawn before the test ends
    // and destroys it.
    setReportEngine(nullptr);
}

// Blocks one of the two tables, saves, and checks which record was stored and which is still open.
// Then the block is lifted and a second click must store the rest without anything being typed
// again.
TEST_F(SettingsTest, WhenTheFileRefusesTheEditsStayInTheOpenRecords)
{
    struct Fall {
        QString tabelle;
        bool allgemeinGespeichert;
    };
    // the general record is posted first: when it is refused, the private one is not tried
    const QList<Fall> faelle{{u"kfzsyste"_s, false}, {u"kfzsyspr"_s, true}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.tabelle));
        start();
        oeffnen();
        // The trigger aborts updates of this one table and leaves reading alone, so the stored
        // values can still be checked while saving fails. It needs the tables to exist and is
        // therefore created after start().
        DataModule1->TTblMain->database()->exec(
            u"CREATE TRIGGER gesperrt BEFORE UPDATE ON %1 "
            "BEGIN SELECT RAISE(ABORT, 'database is locked'); END"_s.arg(f.tabelle));
        tippe(u"DBEditNameReparaturkosten"_s, u"Instandsetzung"_s);
        fenster().PageCtrlEinstellungen()->setCurrentIndex(0);
        fenster().DBCheckBoxSchreibschutz()->click();
        klick(u"TBitBtnSpeichern"_s);
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(dialogs_.messages[0].text, u"Kann Einstellungen nicht speichern."_s);
        EXPECT_EQ(allgemein(u"NameReparaturkosten"_s),
                  f.allgemeinGespeichert ? u"Instandsetzung"_s : u""_s);
        EXPECT_EQ(privat(u"Schreibschutz"_s), u"Falsch"_s);
        // A refused record stays in edit mode, a stored one leaves it. With kfzsyspr blocked, the
        // general record is through and only the private one is still open.
        EXPECT_EQ(DataModule1->TTblEinstellungenAllgem->isEditing(), !f.allgemeinGespeichert);
        // True in both cases, for different reasons: with kfzsyste blocked the private record is
        // never tried, with kfzsyspr blocked it is tried and refused.
        EXPECT_TRUE(DataModule1->TTblEinstellungenPriv->isEditing());
        EXPECT_EQ(edit(u"DBEditNameReparaturkosten"_s)->text(), u"Instandsetzung"_s);
        EXPECT_TRUE(fenster().DBCheckBoxSchreibschutz()->isChecked());

        // the file takes it again: the same edits are stored
        DataModule1->TTblMain->database()->exec(u"DROP TRIGGER gesperrt"_s);
        dialogs_.messages.clear();
        // In the second case the general record is already stored and no longer being edited, so
        // this click has only the private one left to post. It must still end in the normal
        // success message.
        klick(u"TBitBtnSpeichern"_s);
        EXPECT_EQ(dialogs_.messageTexts(), QStringList{gespeichertText});
        EXPECT_EQ(allgemein(u"NameReparaturkosten"_s), u"Instandsetzung"_s);
        EXPECT_EQ(privat(u"Schreibschutz"_s), u"Wahr"_s);
        // Same order as in the rights test: program, connections, file. The trigger and the stored
        // name must not reach the next case.
        program_.reset();
        engine::Session::defaultSession().closeDatabases();
        QFile::remove(install_.dataDir() + u"/kestrova.sqlite"_s);
        dialogs_.messages.clear();
    }
}

// Tries the edges of the allowed ranges and texts that are no whole numbers. The cases share one
// program, so a refused value is replaced by the stored one before the next case begins.
TEST_F(SettingsTest, IntervalsTakeWholeNumbersInTheirRange)
{
    struct Fall {
        QString edit, feld, eingabe;
        QString meldung; // empty: stored
    };
    const QString tuev = u"TDBEditTuevTerminIntervall"_s;
    const QString stunden = u"TDBEditBetriebsstundenIntervall"_s;
    auto bereich = [](const QString& label, int bis) {
        // The first arg() fills %1 and the second fills %2. A label that itself contained a place
        // marker would be filled by the second call, so labels must be free of them.
        return u"Bitte geben Sie für „%1“ eine ganze Zahl von 0 bis %2 ein."_s.arg(label).arg(bis);
    };
    // Intervals in months go from 0 to 999 and operating hours up to 99999: 999 is stored and 1000
    // refused, 0 is stored and -1 refused, 100000 hours are one too many. "abc" and "12,5" get the
    // other message, as they are not whole numbers at all.
    const QList<Fall> faelle{
        {tuev, u"TÜVTIntervall"_s, u"12"_s, {}},
        {tuev, u"TÜVTIntervall"_s, u"0"_s, {}},
        {tuev, u"TÜVTIntervall"_s, u"999"_s, {}},
        {tuev, u"TÜVTIntervall"_s, u""_s, {}}, // no interval: the roll-forward says so
        {tuev, u"TÜVTIntervall"_s, u"abc"_s,
         u"'abc' ist keine gültige ganze Zahl für das Feld 'TÜVTIntervall'"_s},
        {tuev, u"TÜVTIntervall"_s, u"12,5"_s,
         u"'12,5' ist keine gültige ganze Zahl für das Feld 'TÜVTIntervall'"_s},
        {tuev, u"TÜVTIntervall"_s, u"1000"_s, bereich(u"TÜV-Termin Intervall/Monate"_s, 999)},
        {u"TDBEditUVVTerminIntervall"_s, u"UVVTIntervall"_s, u"-1"_s,
         bereich(u"UVV-Termin Intervall/Monate"_s, 999)},
        {u"TDBEditBSUTerminIntervall"_s, u"FreierT3Intervall"_s, u"5000"_s,
         bereich(u"Fr. Termin3 Intervall/Monate"_s, 999)},
        {stunden, u"BetriebsstundenTIntervall"_s, u"1500"_s, {}},
        {stunden, u"BetriebsstundenTIntervall"_s, u"100000"_s,
         bereich(u"Betriebsstunden Intervall/Std."_s, 99999)},
    };
    GermanNumbers deutsch;
    start();
    oeffnen();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.edit + u' ' + f.eingabe));
        const QString vorher = allgemein(f.feld);
        dialogs_.messages.clear();
        tippe(f.edit, f.eingabe);
        fenster().PageCtrlEinstellungen()->setCurrentIndex(0);
        klick(u"TBitBtnSpeichern"_s);
        ASSERT_EQ(dialogs_.messages.size(), 1);
        if (f.meldung.isEmpty()) {
            EXPECT_EQ(dialogs_.messages[0].text, gespeichertText);
            // The input can be compared directly, because the accepted ones here contain no
            // thousands separator. "1.250" would come back as 1250.
            EXPECT_EQ(allgemein(f.feld), f.eingabe);
            continue;
        }
        EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(dialogs_.messages[0].text, f.meldung);
        EXPECT_EQ(allgemein(f.feld), vorher);
        // the user is taken to the value to correct
        EXPECT_EQ(fenster().PageCtrlEinstellungen()->currentWidget(),
                  steuer<QWidget>(u"TabVorgaben"_s));
        // Saving was started from the first tab, so the refusal has to switch the tab as well as
        // set the focus. The wrong text stays in the edit to be corrected.
        EXPECT_EQ(fenster().focusWidget(), edit(f.edit));
        EXPECT_EQ(edit(f.edit)->text(), f.eingabe);
        tippe(f.edit, vorher);
    }
}

TEST_F(SettingsTest, NamesAreCutInTheControlNeverInTheFile)
{
    // Five characters more than the edit allows. It is written through the table before the window
    // exists, so the limit of the control does not apply to it.
    const QString lang = u"Zwanzig Zeichen lang"_s; // 20 characters, as an older program left it
    start([&](TDataModule1& dm) {
        setSetting(dm.TTblEinstellungenAllgem, u"NameFreifeld8"_s, lang);
    });
    oeffnen();
    tippe(u"DBEditNameFreifeld7"_s, u"Hydraulikölsorte Nr"_s); // 19 typed
    // The 19 typed characters stop at 15, which cuts "e Nr". What the user sees before saving is
    // thus exactly what is stored.
    EXPECT_EQ(edit(u"DBEditNameFreifeld7"_s)->text(), u"Hydraulikölsort"_s);
    klick(u"TBitBtnSpeichern"_s);
    EXPECT_EQ(allgemein(u"NameFreifeld7"_s), u"Hydraulikölsort"_s);
    // a longer name that nobody typed over keeps every character
    EXPECT_EQ(allgemein(u"NameFreifeld8"_s), lang);
    // The label on the main data page shows all 20 characters, so the limit of 15 belongs to the
    // edit and not to the display.
    EXPECT_EQ(window().stammdaten()->LblFreifeld(8)->text(), lang);
}

TEST_F(SettingsTest, TheDueListOpensWhileTheSettingsWindowIsCreated)
{
    bool imAufbau = false;
    // Registered before start(), because the list opens while the program is still starting.
    // Accepting it in the callback lets the start go on. If it never opened, imAufbau would stay
    // false and the test would fail.
    whenShown([] { return TerminFormular; },
              [&] {
                  // after the settings window, before the about window and the main window
                  imAufbau = EinstellungenFormular && !Copyright && !PasswordDlg &&
                             !HauptFormular->isVisible();
                  TerminFormular->accept();
              });
    start([](TDataModule1& dm) { setSetting(dm.TTblEinstellungenAllgem, u"Boolfeld1"_s, true); });
    EXPECT_TRUE(imAufbau);
    EXPECT_FALSE(TerminFormular->isVisible());
}
