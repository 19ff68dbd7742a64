/*
 * Drives the record navigator by keyboard, with the focus inside a data control. The parameterized
 * test presses one key combination per case and compares the function reported to the navigator's
 * before-event with the expected one. The last test installs no such event, lets the functions run
 * and follows their effect on the table: a move, a copied field, and an insert that first stores
 * the pending change.
 */
#include "NavigatorFixture.h"

#include "engine/Errors.h"

using dbui::NavButton;

namespace {

// One row of the short-cut table. The label becomes the last part of the generated test name, so
// it has to be unique and made of letters, digits and underscores.
struct KeyCase {
    const char* label;
    int key;
    Qt::KeyboardModifiers modifiers;
    NavButton expected;
};

// Every short-cut reaches its function while a data control has the focus. The
// before-event records the function and refuses it, so nothing else happens.
class Shortcuts : public NavigatorTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Shortcuts, ReachTheirFunction)
{
    const KeyCase& c = GetParam();
    addGroups({u"g1"_s});
    addMachines({{u"A"_s, u"Bagger"_s, u"g1"_s}, {u"B"_s, u"Kran"_s, u"g1"_s}});
    nav->search({u"Name"_s, u"Bagger"_s, true, true}); // search next is available
    nav->setBookmark();                                // the bookmark list too
    nav->setFilterConditions({{u"Nr"_s, engine::FilterCondition::NotEqual, u"X"_s}});
    nav->setGlobalEditManaged(true); // read mode: the edits leave editing keys alone
    table().edit();                  // so that cancel is offered
    showWindow();
    boxGruppe->setFocus();

    // A list rather than a single value, so that a key reaching no function, or two of them, fails
    // the comparison too.
    QList<NavButton> seen;
    nav->beforeHandle = [&](NavButton b, Qt::KeyboardModifiers) {
        seen << b;
        throw engine::SilentAbort();
    };
    press(c.key, c.modifiers);
    EXPECT_EQ(seen, QList<NavButton>{c.expected});
}

using Qt::ControlModifier;
using Qt::NoModifier;
using Qt::ShiftModifier;

// In several rows only the modifiers tell the functions apart: Page Up is nbFirst with Ctrl,
// nbPGroup with Shift and nbPrior with neither.
INSTANTIATE_TEST_SUITE_P(
    Cases, Shortcuts,
    ::testing::Values(
        KeyCase{"CtrlS", Qt::Key_S, ControlModifier, NavButton::nbSearch},
        KeyCase{"CtrlI", Qt::Key_I, ControlModifier, NavButton::nbSearchInc},
        KeyCase{"F3", Qt::Key_F3, NoModifier, NavButton::nbSearchNext},
        KeyCase{"CtrlK", Qt::Key_K, ControlModifier, NavButton::nbSetBookmark},
        KeyCase{"CtrlQ", Qt::Key_Q, ControlModifier, NavButton::nbGotoBookmark},
        KeyCase{"CtrlF", Qt::Key_F, ControlModifier, NavButton::nbTblFilter},
        KeyCase{"CtrlX", Qt::Key_X, ControlModifier, NavButton::nbIndexSelect},
        KeyCase{"F7", Qt::Key_F7, NoModifier, NavButton::nbTableView},
        KeyCase{"CtrlPgUp", Qt::Key_PageUp, ControlModifier, NavButton::nbFirst},
        KeyCase{"ShiftPgUp", Qt::Key_PageUp, ShiftModifier, NavButton::nbPGroup},
        KeyCase{"PgUp", Qt::Key_PageUp, NoModifier, NavButton::nbPrior},
        KeyCase{"PgDn", Qt::Key_PageDown, NoModifier, NavButton::nbNext},
        KeyCase{"ShiftPgDn", Qt::Key_PageDown, ShiftModifier, NavButton::nbNGroup},
        KeyCase{"CtrlPgDn", Qt::Key_PageDown, ControlModifier, NavButton::nbLast},
        KeyCase{"Ins", Qt::Key_Insert, NoModifier, NavButton::nbInsert},
        KeyCase{"CtrlDel", Qt::Key_Delete, ControlModifier, NavButton::nbDelete},
        KeyCase{"CtrlBackspace", Qt::Key_Backspace, ControlModifier, NavButton::nbCancel},
        KeyCase{"F2", Qt::Key_F2, NoModifier, NavButton::nbMemoView},
        KeyCase{"CtrlD", Qt::Key_D, ControlModifier, NavButton::nbDupField},
        KeyCase{"CtrlShiftD", Qt::Key_D, ControlModifier | ShiftModifier, NavButton::nbDupRecord},
        KeyCase{"CtrlSpace", Qt::Key_Space, ControlModifier, NavButton::nbLookUp},
        KeyCase{"F9", Qt::Key_F9, NoModifier, NavButton::nbGlobalEdit}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(NavigatorTest, ShortcutsWorkWhileTypingInChangeMode)
{
    addMachines({{u"A"_s, u"Bagger"_s}, {u"B"_s, u"Kran"_s}});
    showWindow();
    editName->setFocus();
    press(Qt::Key_PageDown);
    EXPECT_EQ(current(), u"B"_s);
    EXPECT_TRUE(editName->hasFocus());
    // Ctrl+D takes the field's value from the record before: B held Kran and now shows A's Bagger,
    // as a change not yet posted.
    press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(current(u"Name"_s), u"Bagger"_s);
    // The insert has to post B's pending change before it opens the new record; the checks below
    // depend on that order.
    press(Qt::Key_Insert);
    EXPECT_EQ(table().state(), engine::TableState::Insert);
    EXPECT_EQ(visibleNumbers(), (QStringList{u"A"_s, u"B"_s})) << "the change to B was posted";
    // Rows count from 0 here, so row 1 is B.
    EXPECT_EQ(table().textAt(1, *table().fieldByName(u"Name"_s)), u"Bagger"_s);
}

} // namespace
