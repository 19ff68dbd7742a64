/*
 * Drives the navigator's record functions through their actions or shortcuts and checks what the
 * table, the bound edits and the status or message label show afterwards. A typical test fills the
 * machine table with addMachines(), which leaves the cursor on the first record, places the cursor
 * with setRecNo() and then triggers one button. Parameterized suites cover moving, deleting, group
 * moves and copying a field, while single tests cover insert, post, cancel and record copies. An
 * answer to an expected question is queued before the trigger, because the message box is answered
 * while the action runs. Tests that depend on focus or typed keys show the window first.
 */
#include "NavigatorFixture.h"

#include <QTest>

using dbui::Button;
using dbui::MessageKind;
using dbui::NavButton;

namespace {

struct MoveCase {
    // Becomes the suffix of the test name through the generator lambda, so it may hold only
    // letters and digits and must be unique within the suite.
    const char* label;
    // Counted from 1, as setRecNo() takes it: 3 is the last of the three machines.
    int startRecNo;
    NavButton button;
    const char* expectedNr;
    bool expectedEof;
    // Position and record count as the status label prints them, for example "2 / 3" after Next
    // from the first record.
    const char* expectedStatus;
};

class Moves : public NavigatorTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Moves, GoWhereTheButtonSays)
{
    const MoveCase& c = GetParam();
    addMachines({{u"A"_s, u"Bagger"_s}, {u"B"_s, u"Kran"_s}, {u"C"_s, u"Walze"_s}});
    table().setRecNo(c.startRecNo);
    trigger(c.button);
    EXPECT_EQ(current(), QString::fromUtf8(c.expectedNr));
    // Eof does not mean that the cursor has left the data: after Next on record 3 of 3 the table
    // reports eof, yet current() is still C and the status still reads "3 / 3".
    EXPECT_EQ(table().eof(), c.expectedEof);
    EXPECT_EQ(status->text(), QString::fromUtf8(c.expectedStatus));
    EXPECT_EQ(editNr->text(), QString::fromUtf8(c.expectedNr)) << "the controls follow";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Moves,
    ::testing::Values(MoveCase{"NextFromFirst", 1, NavButton::nbNext, "B", false, "2 / 3"},
                      MoveCase{"NextOnLastHitsEof", 3, NavButton::nbNext, "C", true, "3 / 3"},
                      MoveCase{"PriorFromMiddle", 2, NavButton::nbPrior, "A", false, "1 / 3"},
                      MoveCase{"PriorOnFirstStays", 1, NavButton::nbPrior, "A", false, "1 / 3"},
                      MoveCase{"First", 3, NavButton::nbFirst, "A", false, "1 / 3"},
                      MoveCase{"LastIsEof", 1, NavButton::nbLast, "C", true, "3 / 3"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(NavigatorTest, InsertPostAndCancelANewRecord)
{
    addMachines({{u"A"_s, u"Bagger"_s}, {u"C"_s, u"Walze"_s}});
    showWindow();
    trigger(NavButton::nbInsert);
    ASSERT_EQ(table().state(), engine::TableState::Insert);
    // The pending record is not counted: two machines are stored, so the label reads "Neu / 2"
    // until Post makes it three.
    EXPECT_EQ(status->text(), u"Neu / 2"_s);
    EXPECT_TRUE(editNr->text().isEmpty());
    EXPECT_TRUE(nav->action(NavButton::nbPost)->isEnabled());

    editNr->setFocus();
    QTest::keyClicks(editNr, u"B"_s);
    // The edit still has the focus here, so the typed "B" has to reach the field as part of
    // posting, without a focus change to commit it.
    trigger(NavButton::nbPost);

    EXPECT_EQ(table().state(), engine::TableState::Browse);
    // The key order decides the place, not the order of entry: B lands between A and C, and the
    // cursor stays on it, which gives "2 / 3" below.
    EXPECT_EQ(visibleNumbers(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(current(), u"B"_s);
    EXPECT_EQ(status->text(), u"2 / 3"_s);
    EXPECT_FALSE(nav->action(NavButton::nbPost)->isEnabled()) << "nothing to post in browse";

    trigger(NavButton::nbInsert);
    QTest::keyClicks(editNr, u"D"_s);
    // Cancel must drop both the pending record and the typed "D", and bring the cursor back to B,
    // where it stood before the insert.
    trigger(NavButton::nbCancel);
    EXPECT_EQ(table().state(), engine::TableState::Browse);
    EXPECT_EQ(visibleNumbers(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(current(), u"B"_s);
}

struct DeleteCase {
    const char* label;
    Button answer;
    // Numbers left in the table after the answer, in key order.
    QStringList expectedRows;
    const char* expectedCurrent;
};

class Delete : public NavigatorTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(Delete, AsksTheConfiguredQuestionFirst)
{
    const DeleteCase& c = GetParam();
    addMachines({{u"A"_s, {}}, {u"B"_s, {}}, {u"C"_s, {}}});
    nav->deleteQuestion = u"Möchten Sie diese Maschine wirklich löschen."_s;
    // Starts on B, the middle record, so that a wrong choice of neighbour after the delete would
    // show.
    table().setRecNo(2);
    boxes.queueAnswer(c.answer);
    trigger(NavButton::nbDelete);
    // An ASSERT, because the lines below index messages[0], which must not happen on an empty
    // list.
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(boxes.messages[0].text, u"Möchten Sie diese Maschine wirklich löschen."_s);
    EXPECT_EQ(boxes.messages[0].buttons, (QList<Button>{Button::Yes, Button::No}));
    EXPECT_EQ(visibleNumbers(), c.expectedRows);
    // After Yes the cursor moves on to the record that followed the deleted one (B goes, C becomes
    // current); after No it stays on B.
    EXPECT_EQ(current(), QString::fromUtf8(c.expectedCurrent));
}

INSTANTIATE_TEST_SUITE_P(Cases, Delete,
                         ::testing::Values(DeleteCase{"Yes", Button::Yes, {u"A"_s, u"C"_s}, "C"},
                                           DeleteCase{
                                               "No", Button::No, {u"A"_s, u"B"_s, u"C"_s}, "B"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(NavigatorTest, DeleteOnAnEmptyTableAsksNothing)
{
    // No machine was added and no answer is queued, so the delete has to end before it gets as far
    // as the question.
    trigger(NavButton::nbDelete);
    EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messageTexts().join(u'|').toStdString();
}

// Group moves go to the nearest record whose group value differs.
struct GroupCase {
    const char* label;
    // Decides which field's value forms the groups: BoxGruppe groups by Gruppe, EditName by Name.
    const char* focus; // objectName of the focused control, "" for none
    int startRecNo;
    NavButton button;
    const char* expectedNr;
};

class GroupMoves : public NavigatorTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GroupMoves, FollowTheFocusedField)
{
    const GroupCase& c = GetParam();
    // Gruppe and Name group the rows differently on purpose: by Gruppe the runs are A1-A2, B1-B2
    // and C1, by Name they are A1, A2-B2 and C1. The same start record therefore leads to
    // different targets, and a test shows which field was used.
    addMachines({{u"A1"_s, u"Bagger"_s, u"g1"_s},
                 {u"A2"_s, u"Kran"_s, u"g1"_s},
                 {u"B1"_s, u"Kran"_s, u"g2"_s},
                 {u"B2"_s, u"Kran"_s, u"g2"_s},
                 {u"C1"_s, u"Walze"_s, u"g3"_s}});
    // The window must be active before setFocus(), or the control would not become the
    // application's focus widget.
    showWindow();
    if (const QString focus = QString::fromUtf8(c.focus); !focus.isEmpty())
        window->findChild<QWidget*>(focus)->setFocus();
    table().setRecNo(c.startRecNo);
    trigger(c.button);
    // Moving back stops at the nearest differing record, which is the end of the previous group:
    // from B2 (g2) it is A2, not A1. Without a differing record in that direction the cursor
    // stays, as from C1 forwards or from A2 backwards by Gruppe.
    EXPECT_EQ(current(), QString::fromUtf8(c.expectedNr));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupMoves,
    ::testing::Values(GroupCase{"NextGroup", "BoxGruppe", 1, NavButton::nbNGroup, "B1"},
                      GroupCase{"NextGroupFromInside", "BoxGruppe", 3, NavButton::nbNGroup, "C1"},
                      GroupCase{"NoFurtherGroup", "BoxGruppe", 5, NavButton::nbNGroup, "C1"},
                      GroupCase{"PriorGroup", "BoxGruppe", 4, NavButton::nbPGroup, "A2"},
                      GroupCase{"PriorGroupOnFirst", "BoxGruppe", 2, NavButton::nbPGroup, "A2"},
                      GroupCase{"NameField", "EditName", 2, NavButton::nbNGroup, "C1"},
                      GroupCase{"NameFieldBack", "EditName", 4, NavButton::nbPGroup, "A1"},
                      // no data control: the key field, where every record is a group
                      GroupCase{"KeyField", "", 2, NavButton::nbNGroup, "B1"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(NavigatorTest, DupRecordLeavesACopyPending)
{
    addMachines({{u"A"_s, u"Bagger"_s, u"g1"_s}, {u"B"_s, u"Kran"_s, u"g2"_s}});
    table().setRecNo(2);
    // addMachines() does not fill Notiz, so the memo is written separately; its line break checks
    // that the copy keeps multi-line text.
    table().edit();
    table().fieldByName(u"Notiz"_s)->setAsString(u"Zeile 1\nZeile 2"_s);
    table().post();

    trigger(NavButton::nbDupRecord);
    ASSERT_EQ(table().state(), engine::TableState::Insert);
    // current() reads the pending record here, so these values are the copy before anything is
    // posted.
    EXPECT_EQ(current(u"Name"_s), u"Kran"_s);
    EXPECT_EQ(current(u"Gruppe"_s), u"g2"_s);
    EXPECT_EQ(current(u"Notiz"_s), u"Zeile 1\nZeile 2"_s);
    EXPECT_EQ(editName->text(), u"Kran"_s);
    EXPECT_EQ(status->text(), u"Neu / 2"_s);

    // Nr is the key of the table, so the copy gets a number of its own before it is posted.
    table().fieldByName(u"Nr"_s)->setAsString(u"B2"_s);
    trigger(NavButton::nbPost);
    EXPECT_EQ(visibleNumbers(), (QStringList{u"A"_s, u"B"_s, u"B2"_s}));
    EXPECT_EQ(column(u"Name"_s), (QStringList{u"Bagger"_s, u"Kran"_s, u"Kran"_s}));
}

// Ctrl+D copies the focused field's value of the previous record.
struct DupFieldCase {
    const char* label;
    const char* currentName; // Name of the record the user stands on
    // Whether a question is expected. When false, answer is only a filler and is not queued.
    bool asked;
    Button answer;
    const char* expectedName;
    // True when the copied value is left pending in an edit that has not been posted; answering No
    // must not leave the table in edit mode.
    bool expectedEditing;
};

class DupField : public NavigatorTest, public ::testing::WithParamInterface<DupFieldCase> {};

TEST_P(DupField, CopiesFromThePreviousRecord)
{
    const DupFieldCase& c = GetParam();
    addMachines({{u"A"_s, u"Bagger"_s}, {u"B"_s, QString::fromUtf8(c.currentName)}});
    nav->dupFieldQuestion = u"Möchten sie den aktuellen Feldwert wirklich überschreiben."_s;
    table().setRecNo(2);
    showWindow();
    editName->setFocus();
    if (c.asked)
        boxes.queueAnswer(c.answer);
    press(Qt::Key_D, Qt::ControlModifier);

    // Covers both directions: a missing question and an unexpected one. The texts of the boxes are
    // printed when the count is wrong.
    ASSERT_EQ(boxes.messages.size(), c.asked ? 1 : 0)
        << boxes.messageTexts().join(u'|').toStdString();
    if (c.asked) {
        EXPECT_EQ(boxes.messages[0].kind, MessageKind::Confirmation);
        EXPECT_EQ(boxes.messages[0].text,
                  u"Möchten sie den aktuellen Feldwert wirklich überschreiben."_s);
    }
    EXPECT_EQ(current(u"Name"_s), QString::fromUtf8(c.expectedName));
    EXPECT_EQ(editName->text(), QString::fromUtf8(c.expectedName));
    EXPECT_EQ(table().isEditing(), c.expectedEditing);
    // Reading the value from A must not leave the cursor there.
    EXPECT_EQ(current(), u"B"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DupField,
    ::testing::Values(DupFieldCase{"EmptyIsFilledWithoutAsking", "", false, Button::No, "Bagger",
                                   true},
                      DupFieldCase{"OverwriteOnYes", "Kran", true, Button::Yes, "Bagger", true},
                      DupFieldCase{"KeepOnNo", "Kran", true, Button::No, "Kran", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(NavigatorTest, DupFieldTakesTheValueTheUserTypedAsCurrent)
{
    addMachines({{u"A"_s, u"Bagger"_s}, {u"B"_s, {}}});
    table().setRecNo(2);
    showWindow();
    editName->setFocus();
    // The Name field of B is still empty at this point and only the edit holds "Kr". If the field
    // alone were looked at, the value would be copied without asking.
    QTest::keyClicks(editName, u"Kr"_s); // not yet in the field
    boxes.queueAnswer(Button::No);
    press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(boxes.messages.size(), 1) << "typed text counts as a value";
    // After No the typed text is kept and has even been written to the field, instead of being
    // lost or replaced by "Bagger".
    EXPECT_EQ(current(u"Name"_s), u"Kr"_s);
}

TEST_F(NavigatorTest, DupFieldInANewRecordCopiesFromTheRecordBeforeIt)
{
    addMachines({{u"A"_s, u"Bagger"_s}, {u"B"_s, u"Kran"_s}, {u"C"_s, u"Walze"_s}});
    table().setRecNo(3);
    showWindow();
    trigger(NavButton::nbInsert); // the new record stands before C
    editName->setFocus();
    press(Qt::Key_D, Qt::ControlModifier);
    // The previous record is taken from the place of the new one: inserted before C, it follows B
    // and gets "Kran". Its Name is empty, so no question is asked.
    EXPECT_EQ(current(u"Name"_s), u"Kran"_s);
    EXPECT_EQ(table().state(), engine::TableState::Insert);
    EXPECT_TRUE(boxes.messages.isEmpty());

    // a record appended while standing on A comes after C
    trigger(NavButton::nbCancel);
    table().first();
    // Append puts the new record at the end whatever the cursor position, so its predecessor is C
    // with "Walze", although the cursor stood on A.
    table().append();
    press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(current(u"Name"_s), u"Walze"_s);
}

TEST_F(NavigatorTest, DupFieldOnTheFirstRecordSaysThereIsNone)
{
    addMachines({{u"A"_s, u"Bagger"_s}, {u"B"_s, u"Kran"_s}});
    showWindow();
    editName->setFocus();
    press(Qt::Key_D, Qt::ControlModifier);
    // The notice goes to the message label, and the record is neither changed nor put into edit
    // mode.
    EXPECT_EQ(messages->text(), u"Es gibt keinen vorigen Datensatz"_s);
    EXPECT_EQ(current(u"Name"_s), u"Bagger"_s);
    EXPECT_FALSE(table().isEditing());
}

} // namespace
