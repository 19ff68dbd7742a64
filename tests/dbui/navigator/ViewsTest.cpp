/*
 * Exercises the navigator's dialogs (table view, memo view, look-up) and its switch between read
 * mode and change mode, on a window with real data controls. A dialog test first registers a
 * handler with onDialog and then presses the key; the handler inspects and closes the dialog, and
 * its return value stands for the dialog's result. Only then does the test check what reached the
 * table and the controls. The remaining tests cover refused look-ups, the read-only state of the
 * controls and the Enter key.
 */
#include "NavigatorFixture.h"

#include "dbui/controls/DBGrid.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using dbui::DialogKind;
using dbui::NavButton;

namespace {

// Table, grid and the dialog's own bar have to agree on the current record, whichever of them
// moves it. The record goes from B to C by the bar and then to A by the grid, and A is still
// current after the dialog has closed.
TEST_F(NavigatorTest, TableViewIsAGridInStepWithTheTable)
{
    addMachines({{u"A"_s, u"Bagger"_s}, {u"B"_s, u"Kran"_s}, {u"C"_s, u"Walze"_s}});
    table().setRecNo(2);
    showWindow();
    QList<DialogKind> asked;
    // Differs from what the dialog would offer by itself, so that finding it on the bar proves the
    // event's answer was used.
    const QSet<NavButton> viewBar{NavButton::nbSearch,     NavButton::nbSearchInc,
                                  NavButton::nbSearchNext, NavButton::nbFirst,
                                  NavButton::nbPrior,      NavButton::nbNext,
                                  NavButton::nbLast,       NavButton::nbMemoView};
    // Called for each dialog about to open, with the button set passed by reference. Only the
    // table view's set is replaced; for the search dialog the call is merely recorded.
    nav->specialForm = [&](DialogKind kind, QSet<NavButton>& buttons) {
        asked << kind;
        if (kind == DialogKind::TableView)
            buttons = viewBar;
    };
    // The description replaces the file name in the window title; the name check keeps other
    // tables unaffected.
    nav->getTblDescription = [](const QString& name, QString& description) {
        if (name == u"Masch.db"_s)
            description = u"Stammdaten"_s;
    };
    // Registered before the key press, because the checks must run while the dialog is open.
    onDialog([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), u"NavTableViewDialog"_s);
        EXPECT_EQ(d.windowTitle(), u"Tabellenansicht – Stammdaten"_s);
        EXPECT_TRUE(d.isSizeGripEnabled());
        auto* bar = child<dbui::NavigatorBar>(d, u"DialogBar"_s);
        auto* grid = child<dbui::DBGrid>(d, u"TableViewGrid"_s);
        // Without these children the rest would dereference null, so the handler gives up early.
        // The cast to int keeps both return statements at one type, which the lambda's deduced
        // return type requires.
        if (!bar || !grid)
            return int(QDialog::Rejected);
        EXPECT_EQ(bar->buttons(), viewBar);
        EXPECT_EQ(grid->model()->rowCount(), 3);
        // Model rows count from 0 and record numbers from 1: record 2 is row 1.
        EXPECT_EQ(grid->currentIndex().row(), 1);

        bar->action(NavButton::nbNext)->trigger(); // the dialog's bar moves the table
        EXPECT_EQ(current(), u"C"_s);
        EXPECT_EQ(grid->currentIndex().row(), 2);

        // Row 0 is machine A; column 1 is the Bezeichnung column, which the search dialog below
        // has to preselect.
        grid->setCurrentIndex(grid->model()->index(0, 1)); // the grid moves it too
        EXPECT_EQ(current(), u"A"_s);

        // the grid's current column is the field the functions work on
        grid->setFocus();
        // A second handler, for the search dialog that opens on top of the table view. It must be
        // in place before nbSearch is triggered.
        onDialog([](QDialog& search) {
            EXPECT_EQ(child<QComboBox>(search, u"SearchFieldCombo"_s)->currentText(),
                      u"Bezeichnung"_s);
            click(search, u"CancelButton"_s);
            return search.result();
        });
        bar->action(NavButton::nbSearch)->trigger();
        EXPECT_EQ(shownDialogs.size(), 2);
        grab(&d, u"tableview"_s);
        click(d, u"CloseButton"_s);
        return d.result();
    });
    press(Qt::Key_F7);
    // The order matters: the table view asked first, the search started from its bar second.
    EXPECT_EQ(asked, (QList<DialogKind>{DialogKind::TableView, DialogKind::Search}));
    EXPECT_EQ(current(), u"A"_s);
    EXPECT_EQ(status->text(), u"1 / 3"_s);
}

// In read mode the memo dialog shows the text but offers no way to change it: the edit is
// read-only, there is no OK button, and the table stays in Browse.
TEST_F(NavigatorTest, MemoViewIsReadOnlyInReadMode)
{
    addMachines({{u"A"_s, u"Bagger"_s}});
    // The note is stored before read mode is switched on, so the dialog has a posted value to
    // show.
    table().edit();
    table().fieldByName(u"Notiz"_s)->setAsString(u"Kette gewechselt"_s);
    table().post();
    nav->setGlobalEditManaged(true);
    showWindow();
    editName->setFocus(); // not a memo: the table's memo field is shown
    onDialog([](QDialog& d) {
        EXPECT_EQ(d.objectName(), u"NavMemoDialog"_s);
        EXPECT_EQ(d.windowTitle(), u"Memoansicht: Notiz – Masch.db"_s);
        auto* memo = child<QPlainTextEdit>(d, u"MemoEdit"_s);
        EXPECT_EQ(memo->toPlainText(), u"Kette gewechselt"_s);
        EXPECT_TRUE(memo->isReadOnly());
        EXPECT_TRUE(d.isSizeGripEnabled());
        EXPECT_EQ(d.findChild<QPushButton*>(u"OkButton"_s), nullptr);
        grab(&d, u"memo-read"_s);
        click(d, u"CloseButton"_s);
        return d.result();
    });
    press(Qt::Key_F2);
    EXPECT_EQ(table().state(), engine::TableState::Browse);
}

// Two rounds on the same empty memo: the first is cancelled and must leave no trace, the second is
// accepted. The field's value after the second round therefore comes from that round alone.
TEST_F(NavigatorTest, MemoViewEditsInChangeMode)
{
    addMachines({{u"A"_s, u"Bagger"_s}});
    nav->setGlobalEditManaged(true);
    // Managed mode starts as read mode, so change mode has to be switched on explicitly.
    nav->setGlobalEdit(true);
    showWindow();
    memo->setFocus();

    onDialog([](QDialog& d) {
        auto* memo = child<QPlainTextEdit>(d, u"MemoEdit"_s);
        EXPECT_FALSE(memo->isReadOnly());
        memo->setFocus();
        QTest::keyClicks(memo, u"neu"_s);
        click(d, u"CancelButton"_s);
        return d.result();
    });
    press(Qt::Key_F2);
    EXPECT_EQ(table().state(), engine::TableState::Browse) << "cancelled: nothing to post";
    EXPECT_TRUE(current(u"Notiz"_s).isEmpty());

    onDialog([](QDialog& d) {
        auto* memo = child<QPlainTextEdit>(d, u"MemoEdit"_s);
        memo->setFocus();
        QTest::keyClicks(memo, u"Zeile 1"_s);
        QTest::keyClick(memo, Qt::Key_Return); // a line break, not OK
        QTest::keyClicks(memo, u"Zeile 2"_s);
        // Had Return activated the default button, the dialog would be gone by now.
        EXPECT_TRUE(d.isVisible());
        grab(&d, u"memo-edit"_s);
        click(d, u"OkButton"_s);
        return d.result();
    });
    press(Qt::Key_F2);
    // OK hands the text to the field but leaves the record in Edit; it is stored only by the
    // nbPost below.
    EXPECT_EQ(table().state(), engine::TableState::Edit) << "posting is the user's";
    EXPECT_EQ(current(u"Notiz"_s), u"Zeile 1\nZeile 2"_s);
    EXPECT_EQ(memo->toPlainText(), u"Zeile 1\nZeile 2"_s) << "the window's memo shows it";
    trigger(NavButton::nbPost);
    EXPECT_EQ(table().textAt(0, *table().fieldByName(u"Notiz"_s)), u"Zeile 1\nZeile 2"_s);
}

// The look-up starts on the value the box holds, moves by its own bar, and on OK writes the choice
// into the box and its field, leaving the record in Edit.
TEST_F(NavigatorTest, LookupPutsTheChosenValueIntoTheBox)
{
    addGroups({u"Bagger"_s, u"Kran"_s, u"Walze"_s});
    addMachines({{u"A"_s, u"Bagger"_s, u"Kran"_s}});
    showWindow();
    boxGruppe->setFocus();
    QList<DialogKind> asked;
    // The event receives the proposed buttons and may replace them. The set arrives filled, which
    // the nbFirst check confirms before it is overwritten.
    nav->specialForm = [&](DialogKind kind, QSet<NavButton>& buttons) {
        asked << kind;
        EXPECT_TRUE(buttons.contains(NavButton::nbFirst));
        buttons = dbui::moveButtons();
    };
    onDialog([](QDialog& d) {
        EXPECT_EQ(d.objectName(), u"NavLookupDialog"_s);
        auto* list = child<QListWidget>(d, u"LookupList"_s);
        auto* bar = child<dbui::NavigatorBar>(d, u"LookupBar"_s);
        if (!list || !bar)
            return int(QDialog::Rejected);
        EXPECT_EQ(list->count(), 3);
        EXPECT_EQ(list->currentItem()->text(), u"Kran"_s) << "starts on the box's value";
        EXPECT_EQ(bar->buttons(), dbui::moveButtons());
        bar->action(NavButton::nbLast)->trigger();
        EXPECT_EQ(list->currentItem()->text(), u"Walze"_s);
        // From Walze, prior goes to Kran and first to Bagger, so the accepted value differs from
        // the Kran it started with.
        bar->action(NavButton::nbPrior)->trigger();
        bar->action(NavButton::nbFirst)->trigger();
        EXPECT_EQ(list->currentItem()->text(), u"Bagger"_s);
        grab(&d, u"lookup"_s);
        click(d, u"OkButton"_s);
        return d.result();
    });
    press(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(asked, QList<DialogKind>{DialogKind::Lookup});
    EXPECT_EQ(boxGruppe->currentText(), u"Bagger"_s);
    EXPECT_EQ(current(u"Gruppe"_s), u"Bagger"_s);
    EXPECT_EQ(table().state(), engine::TableState::Edit);
}

// Two refusals, each with one cause: first the focus is in a plain edit while editing is allowed,
// then in the look-up box while it is read-only. The single check at the end covers both key
// presses.
TEST_F(NavigatorTest, LookupNeedsAnEditableLookupBox)
{
    addGroups({u"Bagger"_s});
    addMachines({{u"A"_s, u"Bagger"_s, u"Bagger"_s}});
    showWindow();
    editName->setFocus();
    press(Qt::Key_Space, Qt::ControlModifier);
    nav->setGlobalEditManaged(true); // read mode
    boxGruppe->setFocus();
    press(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(shownDialogs.isEmpty());
}

TEST_F(NavigatorTest, GlobalEditSwitchesEveryDataControl)
{
    addMachines({{u"A"_s, u"Bagger"_s}});
    const QList<dbui::DBControl*> controls{editNr, editName, boxGruppe, memo};
    for (const dbui::DBControl* c : controls)
        EXPECT_FALSE(c->isReadOnly());
    EXPECT_TRUE(nav->globalEdit()) << "unmanaged: always change mode";
    EXPECT_FALSE(nav->action(NavButton::nbGlobalEdit)->isEnabled());

    // Connected before the navigator becomes managed, since that step already changes the mode and
    // is part of the count below.
    QSignalSpy spy(nav, &dbui::RecordNavigator::globalEditChanged);
    nav->setGlobalEditManaged(true);
    EXPECT_FALSE(nav->globalEdit());
    for (const dbui::DBControl* c : controls)
        EXPECT_TRUE(c->isReadOnly());
    // Asks the Qt base class explicitly: the widget itself must refuse typing, not just the data
    // control's own flag.
    EXPECT_TRUE(editName->QLineEdit::isReadOnly());

    showWindow();
    editName->setFocus();
    press(Qt::Key_F9);
    EXPECT_TRUE(nav->globalEdit());
    EXPECT_TRUE(nav->action(NavButton::nbGlobalEdit)->isChecked());
    for (const dbui::DBControl* c : controls)
        EXPECT_FALSE(c->isReadOnly());
    QTest::keyClicks(editName, u"X"_s);
    EXPECT_EQ(table().state(), engine::TableState::Edit) << "typing works in change mode";

    press(Qt::Key_F9); // leaving change mode leaves the pending change to the user
    EXPECT_FALSE(nav->globalEdit());
    EXPECT_EQ(table().state(), engine::TableState::Edit);
    for (const dbui::DBControl* c : controls)
        EXPECT_TRUE(c->isReadOnly());
    // One signal for entering managed mode, which turns change mode off, and one for each of the
    // two F9 presses.
    EXPECT_EQ(spy.size(), 3);

    // a control that came later follows when the switch is applied again
    auto* late = new dbui::DBEdit(window.get());
    // Read mode is on at this point, yet the new control starts out editable; only applyGlobalEdit
    // brings it into line. The window is its parent and deletes it.
    late->setDataSource(source_.get());
    late->setDataField(u"Name"_s);
    EXPECT_FALSE(late->isReadOnly());
    nav->applyGlobalEdit();
    EXPECT_TRUE(late->isReadOnly());
}

// Return and the keypad's Enter are different key codes in Qt, so both are pressed. The memo keeps
// the key as a line break, and a control that is not a data control keeps its focus.
TEST_F(NavigatorTest, EnterGoesToTheNextControlExceptInTheMemo)
{
    addMachines({{u"A"_s, u"Bagger"_s}});
    showWindow();
    editNr->setFocus();
    press(Qt::Key_Return);
    EXPECT_TRUE(editName->hasFocus());
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(editName->hasFocus());

    memo->setFocus();
    press(Qt::Key_Return);
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), u"\n"_s);

    // A stack object with a parent: it is destroyed before the window and takes itself off the
    // window's child list, so it is not deleted twice.
    QLineEdit plain(window.get()); // not a data control: Enter stays
    plain.show();
    plain.setFocus();
    press(Qt::Key_Return);
    EXPECT_TRUE(plain.hasFocus());
}

} // namespace
