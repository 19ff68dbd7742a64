// Moving, inserting, copying, deleting and saving machines in the main window; read and
// change mode; the menu "Bearbeiten".

#include "MainFixture.h"

#include "dbui/controls/DBEdit.h"
#include "dbui/navigator/NavButton.h"
#include "engine/Database.h"
#include "main/GuardedTabWidget.h"
#include "main/StammdatenSeite.h"

#include <QLabel>
#include <QMenu>
#include <QTabBar>

using dbui::Button;
using dbui::MessageKind;
using dbui::NavButton;

// The tests work on the machine records of the main window as a user would, with shortcuts,
// navigator commands and menu items. Each one first calls start() with a function that fills the
// tables, then sets the focus to the number field before it sends keys. Outcomes are checked in
// the machine table, in the edit fields and in dialogs_, which records messages, hands out queued
// answers and stands in for the clipboard. Changing data needs change mode, so the tests that edit
// either store the setting for it or switch with F9.
TEST_F(MainWindowTest, ShortCutsMoveThroughTheMachines)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"A"_s}, {u"B"_s}, {u"C"_s}, {u"D"_s}}); });
    window().stammdaten()->EditIdentNr()->setFocus();
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        QString machine;
    };
    // The steps build on each other: from A one down to B, with Ctrl to the last one D, one up to
    // C, with Ctrl to the first one A.
    const QList<Step> steps{{Qt::Key_PageDown, Qt::NoModifier, u"B"_s},
                            {Qt::Key_PageDown, Qt::ControlModifier, u"D"_s},
                            {Qt::Key_PageUp, Qt::NoModifier, u"C"_s},
                            {Qt::Key_PageUp, Qt::ControlModifier, u"A"_s}};
    // The table, the number field and the header field must agree after each move, or a control
    // would be showing an old record.
    for (const Step& s : steps) {
        key(s.key, s.mods);
        EXPECT_EQ(current(), s.machine);
        EXPECT_EQ(window().stammdaten()->EditIdentNr()->text(), s.machine);
        EXPECT_EQ(find<dbui::DBEdit>(u"DBEditKopfzeileIdentnr"_s)->text(), s.machine);
    }
    EXPECT_EQ(window().TPanelStatus()->text(), u"1 / 4"_s);
}

// A number that is already taken must not end the insertion: the new record and the typed text
// stay, so the user can correct the number and save again.
TEST_F(MainWindowTest, InsertSaveAndTheDuplicateNumberMessage)
{
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"A"_s}});
        setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
    });
    ASSERT_TRUE(window().inChangeMode());
    window().stammdaten()->EditIdentNr()->setFocus();
    key(Qt::Key_Insert);
    ASSERT_EQ(machines().state(), engine::TableState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), window().stammdaten()->EditIdentNr());
    // The same number as the existing machine, to provoke the refusal.
    QTest::keyClicks(window().stammdaten()->EditIdentNr(), u"A"_s);
    navigator().execute(NavButton::nbPost);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(
        dialogs_.messages[0].text,
        u"Bitte ändern Sie die Identifikationsnummer dieser Maschine - eine Maschine mit dieser Nummer ist schon vorhanden"_s);
    EXPECT_EQ(machines().state(), engine::TableState::Insert);
    EXPECT_EQ(window().stammdaten()->EditIdentNr()->text(), u"A"_s);

    // The "2" is added to the "A" still standing in the field, which gives the free number A2.
    QTest::keyClicks(window().stammdaten()->EditIdentNr(), u"2"_s);
    navigator().execute(NavButton::nbPost);
    EXPECT_EQ(machines().state(), engine::TableState::Browse);
    EXPECT_EQ(machines().recordCount(), 2);
    EXPECT_EQ(current(), u"A2"_s);
    EXPECT_TRUE(window().TPanelMessage()->text().isEmpty() || dialogs_.messages.size() == 1);

    // Ctrl+Backspace drops a new machine
    key(Qt::Key_Insert);
    // The record was never saved, so it vanishes without a question and the count stays at 2.
    key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(machines().state(), engine::TableState::Browse);
    EXPECT_EQ(machines().recordCount(), 2);
}

// The copy takes over the other fields but not the number, which has to be unique. It remains an
// unsaved insertion until the user has typed a number and saved.
TEST_F(MainWindowTest, CopyingAMachineEmptiesItsNumber)
{
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"A"_s, u"Bagger"_s, u"Köln"_s}});
        setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
    });
    window().stammdaten()->EditIdentNr()->setFocus();
    key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(machines().state(), engine::TableState::Insert);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs_.messages[0].text,
              u"Bitte geben Sie anschließend die neue Identifikationsnummer ein!"_s);
    EXPECT_EQ(QApplication::focusWidget(), window().stammdaten()->EditIdentNr());
    EXPECT_EQ(window().stammdaten()->EditIdentNr()->text(), u""_s);
    // The group is already there before saving, so the values are copied into the open record.
    EXPECT_EQ(machines().fieldByName(u"Gruppe"_s)->asString(), u"Bagger"_s);
    QTest::keyClicks(window().stammdaten()->EditIdentNr(), u"B"_s);
    navigator().execute(NavButton::nbPost);
    EXPECT_EQ(machines().recordCount(), 2);
    EXPECT_EQ(machines().fieldByName(u"Standort"_s)->asString(), u"Köln"_s);
}

// "Nein" leaves both machines in place; "Ja" deletes the current one and moves on to B. These
// machines have no further rows, so the question names no counts.
TEST_F(MainWindowTest, DeleteAsksFirst)
{
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"A"_s}, {u"B"_s}});
        setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
    });
    window().stammdaten()->EditIdentNr()->setFocus();
    dialogs_.queueAnswer(Button::No);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(machines().recordCount(), 2);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].text, u"Möchten Sie diese Maschine wirklich löschen."_s);
    dialogs_.queueAnswer(Button::Yes);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(machines().recordCount(), 1);
    EXPECT_EQ(current(), u"B"_s);
}

// Deleting a machine also removes its cost lines, month rows and history, and the question names
// their numbers beforehand. History rows are left alone and not counted when another machine
// shares their shortened number.
TEST_F(MainWindowTest, DeletingAMachineNamesAndDeletesWhatGoesWithIt)
{
    start([](TDataModule1& dm) {
        // BAGGER-01 and BAGGER-02 keep their history under their own numbers; the two
        // KRAN-LANG-x share "KRAN-LANG-", the ten characters of their history rows
        addMachines(dm,
                    {{u"BAGGER-01"_s}, {u"BAGGER-02"_s}, {u"KRAN-LANG-1"_s}, {u"KRAN-LANG-2"_s}});
        setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
        // The cost lines below carry nothing but a date, so the booking handlers are switched off
        // before they are posted.
        dm.TTblVarKosten->beforePost = nullptr;
        dm.TTblVarKosten->afterPost = nullptr;
        dm.TTblVarKosten->whileStoring = nullptr;
        // KRAN-LANG-2 gets no rows of its own. It is there to share the history number of
        // KRAN-LANG-1.
        for (const QString& ident : {u"BAGGER-01"_s, u"BAGGER-02"_s, u"KRAN-LANG-1"_s}) {
            // Cost and history rows take their number from the current machine, so it must be
            // found before they are appended.
            ASSERT_TRUE(dm.TTblMain->locate(u"IdentNummer"_s, ident, {}));
            // Two rows for BAGGER-01 and one for the others, so that both the plural and the
            // singular wording of the question are met.
            const int n = ident == u"BAGGER-01"_s ? 2 : 1;
            for (int i = 0; i < n; ++i) {
                dm.TTblVarKosten->append();
                dm.TTblVarKosten->fieldByName(u"BelegDatum"_s)->setAsDate(QDate(2004, 1, 1 + i));
                dm.TTblVarKosten->post();
                dm.TTblHistorie->append();
                dm.TTblHistorie->fieldByName(u"Datum"_s)->setAsDate(QDate(2004, 1, 1 + i));
                dm.TTblHistorie->post();
            }
            // The month row gets its number directly as a value. One per machine is enough for the
            // singular "Monatsauswertung".
            dm.TTblMonatKosten->insertRecord({ident, u"2004"_s, 1, u"Januar"_s});
        }
    });
    // Counts in the database itself. The tables of the data module follow the current machine and
    // could not show rows left behind by a deleted one.
    auto zaehle = [](const QString& table, const QString& field, const QString& value) {
        return DataModule1->TTblMain->database()->countWhereEqual(table, field, value);
    };
    window().stammdaten()->EditIdentNr()->setFocus();

    gehe(u"BAGGER-01"_s);
    dialogs_.queueAnswer(Button::No);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs_.messageTexts(),
              QStringList{u"Möchten Sie diese Maschine mit 2 Kostenzeilen, 1 Monatsauswertung "
                          "und 2 Historieneinträgen wirklich löschen."_s});
    // After "Nein" the cost lines must be untouched, not just the machine.
    EXPECT_EQ(zaehle(u"KfzVar.DB"_s, u"IdentNummer"_s, u"BAGGER-01"_s), 2);

    dialogs_.queueAnswer(Button::Yes);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(zaehle(u"KfzVar.DB"_s, u"IdentNummer"_s, u"BAGGER-01"_s), 0);
    EXPECT_EQ(zaehle(u"KfzMonat.DB"_s, u"IdentNummer"_s, u"BAGGER-01"_s), 0);
    EXPECT_EQ(zaehle(u"KfzHisto.DB"_s, u"KfzNr"_s, u"BAGGER-01"_s), 0);
    // BAGGER-02 differs in the last character alone. Its history number fits in full, so its rows
    // must survive.
    EXPECT_EQ(zaehle(u"KfzHisto.DB"_s, u"KfzNr"_s, u"BAGGER-02"_s), 1);
    EXPECT_EQ(zaehle(u"KfzVar.DB"_s, u"IdentNummer"_s, u"BAGGER-02"_s), 1);

    // a new machine with the old number starts empty
    machines().append();
    machines().fieldByName(u"IdentNummer"_s)->setAsString(u"BAGGER-01"_s);
    machines().post();
    EXPECT_EQ(DataModule1->TTblVarKosten->recordCount(), 0);
    EXPECT_EQ(DataModule1->TTblMonatKosten->recordCount(), 0);

    // the shared history stays with the machine that still carries its number
    gehe(u"KRAN-LANG-1"_s);
    dialogs_.messages.clear();
    dialogs_.queueAnswer(Button::Yes);
    key(Qt::Key_Delete, Qt::ControlModifier);
    // The history is not named, because KRAN-LANG-2 still uses the number "KRAN-LANG-". The counts
    // of 1 take the singular words.
    EXPECT_EQ(dialogs_.messageTexts(),
              QStringList{u"Möchten Sie diese Maschine mit 1 Kostenzeile und 1 Monatsauswertung "
                          "wirklich löschen."_s});
    EXPECT_EQ(zaehle(u"KfzHisto.DB"_s, u"KfzNr"_s, u"KRAN-LANG-"_s), 1);
}

// Goes through combinations of the rights text and the setting, starting the program anew for
// each. Just the capital "L" means read rights: it forces read mode whatever the setting says and
// makes F9 refuse. For the other texts the setting decides the starting mode and F9 switches it.
TEST_F(MainWindowTest, ChangeModeFollowsRightsAndSetting)
{
    struct Case {
        QString rights;
        bool schreibschutz;
        bool startsInChangeMode;
        bool f9Refused;
    };
    // The lower case "l" and an empty text are listed to show that they do not count as read
    // rights.
    const QList<Case> cases{{u"S"_s, true, true, false}, {u"S"_s, false, false, false},
                            {u"L"_s, true, false, true}, {u"L"_s, false, false, true},
                            {u"l"_s, true, true, false}, {u""_s, true, true, false},
                            {u""_s, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(
            qPrintable(u"Rights '%1', Schreibschutz %2"_s.arg(c.rights).arg(c.schreibschutz)));
        start([&c](TDataModule1& dm) {
            addMachines(dm, {{u"A"_s}});
            setSetting(dm.TTblEinstellungenPriv, u"Rights"_s, c.rights);
            setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, c.schreibschutz);
        });
        // The global flag has to be set by this start and must not keep the value of the round
        // before.
        EXPECT_EQ(NurLeserechte, c.rights == u"L"_s);
        EXPECT_EQ(window().inChangeMode(), c.startsInChangeMode);
        EXPECT_EQ(window().TPaGlobalEdit()->text(),
                  c.startsInChangeMode ? u"Ändern"_s : u"Lesen"_s);
        // The colour warns the user: red while data can be changed, green while reading.
        EXPECT_TRUE(window().TPaGlobalEdit()->styleSheet().contains(
            c.startsInChangeMode ? u"red"_s : u"green"_s));
        auto* edit = window().stammdaten()->EditIdentNr();
        EXPECT_EQ(edit->isReadOnly(), !c.startsInChangeMode);

        edit->setFocus();
        key(Qt::Key_F9);
        if (c.f9Refused) {
            ASSERT_EQ(dialogs_.messages.size(), 1);
            EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Information);
            EXPECT_EQ(dialogs_.messages[0].text, u"Sie haben nur Leserechte!"_s);
            EXPECT_FALSE(window().inChangeMode());
        } else {
            EXPECT_TRUE(dialogs_.messages.isEmpty());
            // F9 leads to the opposite of the starting mode, and the number field has to follow
            // with its read-only state.
            EXPECT_EQ(window().inChangeMode(), !c.startsInChangeMode);
            EXPECT_EQ(edit->isReadOnly(), c.startsInChangeMode);
        }
        // typing in read mode changes nothing
        if (!window().inChangeMode()) {
            // Reached after a refused F9 as well as after a switch from change to read mode. The
            // key must neither open the record for editing nor alter the number.
            QTest::keyClicks(edit, u"X"_s);
            EXPECT_EQ(machines().state(), engine::TableState::Browse);
            EXPECT_EQ(current(), u"A"_s);
        }
        // The order matters: the program lets go of its tables, then the databases are closed,
        // then the file is removed. The next round can so start from an empty database; otherwise
        // machine A would already exist.
        program_.reset();
        engine::Session::defaultSession().closeDatabases();
        QFile::remove(install_.dataDir() + u"/kestrova.sqlite"_s);
        dialogs_.messages.clear();
    }
}

// The menu items are set anew whenever the menu is about to open. The test changes one condition
// at a time, opens the menu and looks at the items.
TEST_F(MainWindowTest, BearbeitenEnablesItsItemsByFocusSelectionModeAndFilter)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"ABC"_s, u"Bagger"_s}}); });
    QMenu* menu = find<QMenu>(u"Bearbeiten1"_s);
    auto enabled = [&](const QString& name) { return find<QAction>(name)->isEnabled(); };
    // Sends the signal by hand, so no menu has to pop up. It must be called after a change and
    // before enabled(), or the items would still show the earlier state.
    auto open = [&] { emit menu->aboutToShow(); };
    auto* edit = window().stammdaten()->EditIdentNr();

    // focus outside a data control: nothing to copy, cut or paste
    window().PageCtrlMain()->tabBar()->setFocus();
    // The clipboard is filled on purpose: paste must be disabled because of the focus and not for
    // want of text.
    dialogs_.clipboard = u"Zwischenablage"_s;
    open();
    EXPECT_FALSE(enabled(u"Kopieren1"_s));
    EXPECT_FALSE(enabled(u"Ausschneiden1"_s));
    EXPECT_FALSE(enabled(u"Einfgen1"_s));
    EXPECT_TRUE(enabled(u"Suchen1"_s));
    EXPECT_TRUE(enabled(u"Lesezeichensetzen1"_s));
    EXPECT_FALSE(enabled(u"Filtereinaus1"_s));
    EXPECT_FALSE(enabled(u"Weitersuchen1"_s));
    EXPECT_FALSE(enabled(u"Lesezeichenverwaltung1"_s));

    // read mode, text selected: copy only
    edit->setFocus();
    edit->selectAll();
    open();
    // The clipboard still holds text, so it is read mode that keeps paste disabled here.
    EXPECT_TRUE(enabled(u"Kopieren1"_s));
    EXPECT_FALSE(enabled(u"Ausschneiden1"_s));
    EXPECT_FALSE(enabled(u"Einfgen1"_s));
    trigger(u"Kopieren1"_s);
    EXPECT_EQ(dialogs_.clipboard, u"ABC"_s);

    // change mode: cut and paste too
    key(Qt::Key_F9);
    edit->setFocus();
    // Selects the "A" of "ABC". Cutting it leaves "BC", puts "A" on the clipboard and opens the
    // record for editing.
    edit->setSelection(0, 1);
    open();
    EXPECT_TRUE(enabled(u"Ausschneiden1"_s));
    EXPECT_TRUE(enabled(u"Einfgen1"_s));
    trigger(u"Ausschneiden1"_s);
    EXPECT_EQ(dialogs_.clipboard, u"A"_s);
    EXPECT_EQ(edit->text(), u"BC"_s);
    EXPECT_EQ(machines().state(), engine::TableState::Edit);
    // Puts the cursor behind "BC", so that pasting gives "BCA" and not the old "ABC".
    edit->setCursorPosition(2);
    open();
    trigger(u"Einfgen1"_s);
    EXPECT_EQ(edit->text(), u"BCA"_s);
    // an empty clipboard: nothing to paste
    dialogs_.clipboard.clear();
    open();
    EXPECT_FALSE(enabled(u"Einfgen1"_s));
    // Drops the open edit, so that the filter and the tab changes below start from a record
    // without unsaved changes.
    navigator().execute(NavButton::nbCancel);

    // a defined filter enables "Filter ein/aus", on or off; the month tabs switch off
    // incremental search
    trigger(u"Gruppe"_s);
    open();
    EXPECT_TRUE(enabled(u"Filtereinaus1"_s));
    // Switches the filter to its other state. Its definition remains, so the item must stay
    // enabled to switch it back.
    trigger(u"Filtereinaus1"_s);
    open();
    EXPECT_TRUE(enabled(u"Filtereinaus1"_s));
    window().PageCtrlMain()->requestCurrentIndex(4);
    open();
    EXPECT_FALSE(enabled(u"InkrSucheneinaus1"_s));
    // Back on the first tab the item must be enabled again, so the lock is not permanent.
    window().PageCtrlMain()->requestCurrentIndex(0);
    open();
    EXPECT_TRUE(enabled(u"InkrSucheneinaus1"_s));
}
