// The one-field controls: how typing, loading, cancel, read-only and bad values meet the
// table's states.

#include "ControlsFixture.h"

#include "dbui/Guard.h"
#include "dbui/controls/DBCheckBox.h"
#include "dbui/controls/DBEdit.h"
#include "dbui/controls/DBLookupComboBox.h"
#include "dbui/controls/DBMemo.h"
#include "dbui/controls/DBRadioGroup.h"
#include "engine/Errors.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>

using dbui::DBCheckBox;
using dbui::DBEdit;
using dbui::DBLookupComboBox;
using dbui::DBMemo;
using dbui::DBRadioGroup;
using engine::TableState;

namespace {

// Drives the one-field controls with simulated keys and clicks against real tables, then compares
// what a control shows with what the table holds. A typical test opens the machines on record "A",
// wraps the table in a source, binds controls to it and types; the input puts the table into Edit
// state, and a post or cancel ends it. Results are read back through a second cursor, so unposted
// input does not show there. Tables and sources belong to the fixture and outlive the controls.
// Tests that depend on keyboard focus or an open list must show the form first.
class FieldControls : public ControlsTest {
protected:
    // Two machines, "A" and "B", with different values in every field the controls show.
    engine::Table& machines()
    {
        // Values follow the field order of tables(). The {} stands at Code, which stays without a
        // value.
        engine::Table& t = open(u"Masch.db"_s);
        t.insertRecord({u"A"_s,
                        u"Bagger"_s,
                        1234.5,
                        QDate(2004, 3, 31),
                        true,
                        u"Erdbau"_s,
                        u"L"_s,
                        {},
                        u"erste Zeile"_s});
        t.insertRecord({u"B"_s,
                        u"Kran"_s,
                        99.0,
                        QDate(2005, 1, 2),
                        false,
                        u"Hochbau"_s,
                        u"S"_s,
                        {},
                        u"zweite"_s});
        // Tests count on starting at "A", which the key on Nr sorts before "B".
        t.first();
        return t;
    }

    // The stored value of a machine's field, read through a cursor of its own.
    QString stored(const QString& nr, const QString& field)
    {
        // A separate cursor leaves the record and state of the table under test alone, and it sees
        // a change after the post, not before. Each call adds a table that stays open until
        // TearDown.
        engine::Table& t = open(u"Masch.db"_s);
        // A missing record gives a marker text, so it can't be mistaken for an empty field.
        if (!t.findKey({nr}))
            return u"<kein Datensatz>"_s;
        return t.fieldByName(field)->asString();
    }

    // Items and values pair up by position: a stored "L" checks item 0, "S" checks item 1. Both
    // lists must keep the same order and length.
    DBRadioGroup* rightsGroup(engine::DataSource& ds)
    {
        auto* group = control<DBRadioGroup>(ds, u"Rechte"_s);
        group->setItems({u"Leserechte"_s, u"Schreib/Leserechte"_s});
        group->setValues({u"L"_s, u"S"_s});
        return group;
    }

    // Clicks a check box or radio button on its indicator, as a user aims.
    static void tick(QAbstractButton* button)
    {
        // Without a position QTest clicks the centre of the widget, and the layout may stretch
        // that far past the label. Six pixels from the left edge at half height hits the
        // indicator.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    // Two sources meet here: ds holds the record being edited, groups merely supplies the list to
    // choose from. Both tables name the field "Gruppe".
    DBLookupComboBox* groupBox(engine::DataSource& ds, engine::DataSource& groups)
    {
        auto* box = control<DBLookupComboBox>(ds, u"Gruppe"_s);
        box->setListSource(&groups);
        box->setListField(u"Gruppe"_s);
        return box;
    }
};

// Follows one edit from the first key to the post, with the stored value checked before and after.
TEST_F(FieldControls, TypingBeginsEditStateAndThePostStoresTheText)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    auto* name = control<DBEdit>(ds, u"Name"_s);
    QSignalSpy edited(name, &DBEdit::edited);

    // With the old text selected, the first key replaces it; otherwise the letters would be added
    // to "Bagger".
    name->selectAll();
    QTest::keyClicks(name, u"Radlader"_s);

    EXPECT_EQ(t.state(), TableState::Edit);
    // One signal per key: "Radlader" has 8 letters.
    EXPECT_EQ(edited.count(), 8);
    EXPECT_TRUE(name->hasPendingInput());
    // The typed text is still in the control alone, so the second cursor reads the old name.
    EXPECT_EQ(stored(u"A"_s, u"Name"_s), u"Bagger"_s);
    t.post();
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_FALSE(name->hasPendingInput());
    EXPECT_EQ(stored(u"A"_s, u"Name"_s), u"Radlader"_s);
    // The post must not touch the neighbouring record.
    EXPECT_EQ(stored(u"B"_s, u"Name"_s), u"Kran"_s);
}

// Loading a value sets the widget's text or check mark just as a user would, so a control has to
// tell the two apart. If it did not, merely scrolling would put the table into Edit state.
TEST_F(FieldControls, ShowingValuesNeitherSignalsNorStartsEditState)
{
    engine::Table& t = machines();
    engine::Table& groups = open(u"Gruppen.db"_s);
    addRows(groups, u"Gruppe"_s, {u"Erdbau"_s, u"Hochbau"_s});
    engine::DataSource& ds = source(t);
    engine::DataSource& groupSource = source(groups);
    auto* name = control<DBEdit>(ds, u"Name"_s);
    auto* memo = control<DBMemo>(ds, u"Notiz"_s);
    auto* active = control<DBCheckBox>(ds, u"Aktiv"_s);
    auto* rights = rightsGroup(ds);
    auto* group = groupBox(ds, groupSource);
    QSignalSpy nameSpy(name, &DBEdit::edited), memoSpy(memo, &DBMemo::edited),
        activeSpy(active, &DBCheckBox::edited), rightsSpy(rights, &DBRadioGroup::edited),
        groupSpy(group, &DBLookupComboBox::edited);
    // Catches a control that writes the loaded value back into the field, even if its own signal
    // stays silent.
    QSignalSpy fieldWrites(&t, &engine::Table::fieldChanged);

    // B, A, B makes each step a real move, because machines() leaves the cursor on "A". Every
    // control thus loads a different value three times.
    for (const bool second : {true, false, true}) {
        second ? t.last() : t.first();
        SCOPED_TRACE(second ? "on B" : "on A");
        EXPECT_EQ(name->text(), second ? u"Kran"_s : u"Bagger"_s);
        EXPECT_EQ(memo->toPlainText(), second ? u"zweite"_s : u"erste Zeile"_s);
        EXPECT_EQ(active->isChecked(), !second);
        EXPECT_EQ(rights->itemIndex(), second ? 1 : 0);
        EXPECT_EQ(group->text(), second ? u"Hochbau"_s : u"Erdbau"_s);
    }
    // a new list for the box and a refresh of the table are loads as well
    addRows(groups, u"Gruppe"_s, {u"Tiefbau"_s});
    // The refresh reloads the controls while the cursor stays on "B".
    t.refresh();

    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(fieldWrites.count(), 0);
    for (const QSignalSpy* spy : {&nameSpy, &memoSpy, &activeSpy, &rightsSpy, &groupSpy})
        EXPECT_EQ(spy->count(), 0);
    for (dbui::DBControl* c : dbui::dataControls(form_.get()))
        EXPECT_FALSE(c->hasPendingInput()) << c->dataField().toStdString();
}

// Changes five kinds of control in one edit and expects a single cancel of the table to bring all
// of them back to the record's values.
TEST_F(FieldControls, CancelRevertsEveryControl)
{
    engine::Table& t = machines();
    // This table stays empty, so the lookup box has to show and restore texts that its list does
    // not contain.
    engine::Table& groups = open(u"Gruppen.db"_s);
    engine::DataSource& ds = source(t);
    engine::DataSource& groupSource = source(groups);
    auto* name = control<DBEdit>(ds, u"Name"_s);
    auto* memo = control<DBMemo>(ds, u"Notiz"_s);
    auto* active = control<DBCheckBox>(ds, u"Aktiv"_s);
    auto* rights = rightsGroup(ds);
    auto* group = groupBox(ds, groupSource);
    showForm();

    // The first key starts Edit state; the input to the other controls joins the same edit.
    QTest::keyClicks(name, u"xy"_s);
    EXPECT_EQ(t.state(), TableState::Edit);
    QTest::keyClicks(memo, u"neu"_s);
    tick(active);
    tick(rights->button(1));
    group->lineEdit()->selectAll();
    QTest::keyClicks(group, u"Kranbau"_s);
    // Makes sure the input arrived. Had a click missed, the checks after the cancel would pass
    // without proving anything.
    ASSERT_FALSE(active->isChecked());
    ASSERT_EQ(rights->itemIndex(), 1);
    ASSERT_EQ(group->text(), u"Kranbau"_s);

    t.cancel();

    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(name->text(), u"Bagger"_s);
    EXPECT_EQ(memo->toPlainText(), u"erste Zeile"_s);
    EXPECT_TRUE(active->isChecked());
    EXPECT_EQ(rights->itemIndex(), 0);
    EXPECT_EQ(group->text(), u"Erdbau"_s);
    EXPECT_EQ(stored(u"A"_s, u"Gruppe"_s), u"Erdbau"_s);
}

// One wrong input. The texts are UTF-8 and must be read with fromUtf8, because the messages
// contain umlauts.
struct BadValueCase {
    const char* label;
    const char* field;
    const char* typed;
    const char* message;
};

// Adds the parameter to the FieldControls fixture, so the cases can use machines(), stored() and
// the scripted dialogs.
class BadValue : public FieldControls, public ::testing::WithParamInterface<BadValueCase> {};

// A bad value is held back until the post. Then the table stays in Edit state and the control
// keeps the text, so the user can correct it instead of typing it again.
TEST_P(BadValue, IsReportedByThePostAndTheTypedTextStays)
{
    const BadValueCase& c = GetParam();
    const QString field = QString::fromUtf8(c.field);
    const QString typed = QString::fromUtf8(c.typed);
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    auto* edit = control<DBEdit>(ds, field);
    // Gives Tab somewhere to go: focus really has to leave the first edit.
    auto* name = control<DBEdit>(ds, u"Name"_s);
    showForm();
    // Read from the table instead of written out, so the same test serves the money and the date
    // field.
    const QString before = stored(u"A"_s, field);

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Tab); // leaving the edit says nothing yet
    ASSERT_EQ(QApplication::focusWidget(), name);
    EXPECT_TRUE(boxes_.messages.isEmpty());
    EXPECT_EQ(edit->text(), typed);

    // a post throws the engine's error naming the field and changes nothing
    try {
        // The post collects the pending input, and converting it fails. Called directly, it throws
        // to the caller and opens no message box.
        t.post();
        ADD_FAILURE() << "post accepted " << c.typed;
    } catch (const engine::DatabaseError& error) {
        EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(t.state(), TableState::Edit);
    EXPECT_EQ(edit->text(), typed);
    EXPECT_TRUE(edit->hasPendingInput());
    EXPECT_EQ(stored(u"A"_s, field), before);

    // the navigator posts through the guard: the user reads the message
    EXPECT_FALSE(dbui::guarded([&] { t.post(); }));
    // Exactly one message: the direct post above added none, and guarded() turned the second
    // failure into a box and returned false.
    ASSERT_EQ(boxes_.messages.size(), 1);
    EXPECT_EQ(boxes_.messages[0].kind, dbui::MessageKind::Error);
    EXPECT_EQ(boxes_.messages[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(edit->text(), typed);

    // nor can the cursor leave the record with it
    EXPECT_THROW(t.next(), engine::DatabaseError);
    // Record 1 is still "A"; the failed move left the cursor where it was.
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(stored(u"A"_s, field), before);
}

// "12,3x" begins like a German number but ends in a letter. "31.02.2004" has the right shape, yet
// February 2004 ends on the 29th, so checking the pattern alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadValue,
    ::testing::Values(BadValueCase{"number", "Preis", "12,3x",
                                   "'12,3x' ist keine gültige Zahl für das Feld 'Preis'"},
                      BadValueCase{"date", "Datum", "31.02.2004",
                                   "'31.02.2004' ist kein gültiges Datum für das Feld 'Datum'"}),
    [](const ::testing::TestParamInfo<BadValueCase>& info) {
        // The label becomes part of the test's name, so it must be unique and made of letters,
        // digits or underscores.
        return std::string(info.param.label);
    });

// Display format and edit form differ: 1234.5 reads "1.234,50" without focus and "1234,5" with it.
// The grouping dots would get in the way of typing.
TEST_F(FieldControls, AnEditShowsTheFormattedValueAndThePlainFormWhileEditing)
{
    engine::Table& t = machines();
    t.fieldByName(u"Preis"_s)->setDisplayFormat(u"###,###,##0.00"_s);
    engine::DataSource& ds = source(t);
    auto* price = control<DBEdit>(ds, u"Preis"_s);
    auto* name = control<DBEdit>(ds, u"Name"_s);
    showForm();
    // Focus must be elsewhere first, or the edit might already show its plain form.
    name->setFocus();

    EXPECT_EQ(price->text(), u"1.234,50"_s);
    price->setFocus();
    EXPECT_EQ(price->text(), u"1234,5"_s);
    price->selectAll();
    QTest::keyClicks(price, u"2500,5"_s);
    QTest::keyClick(price, Qt::Key_Tab);

    // leaving wrote the value into the record, so it shows formatted again
    EXPECT_EQ(price->text(), u"2.500,50"_s);
    EXPECT_FALSE(price->hasPendingInput());
    EXPECT_DOUBLE_EQ(t.fieldByName(u"Preis"_s)->asFloat(), 2500.5);
    // Leaving the edit put the value into the record, but the record itself is not posted yet.
    EXPECT_TRUE(t.isModified());
    t.post();
    // stored() opens its own table, which has no display format, so the plain form comes back.
    EXPECT_EQ(stored(u"A"_s, u"Preis"_s), u"2500,5"_s);
}

// Both writes happen in the Edit state that typing began. A change of one field must not reload
// the others, or it would wipe out what the user has typed there.
TEST_F(FieldControls, PendingInputSurvivesStateChangesButCodeWritingTheFieldWins)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    auto* name = control<DBEdit>(ds, u"Name"_s);
    auto* group = control<DBEdit>(ds, u"Gruppe"_s);
    name->selectAll();
    QTest::keyClicks(name, u"Walze"_s);

    // code writes another field: the typed name stays, the group edit follows
    t.fieldByName(u"Gruppe"_s)->setAsString(u"Straßenbau"_s);
    EXPECT_EQ(name->text(), u"Walze"_s);
    EXPECT_EQ(group->text(), u"Straßenbau"_s);

    // code writes the name itself: code wins
    t.fieldByName(u"Name"_s)->setAsString(u"Dumper"_s);
    EXPECT_EQ(name->text(), u"Dumper"_s);
    EXPECT_FALSE(name->hasPendingInput());
    // The discarded "Walze" must not come back here: with no pending input left, the post keeps
    // the value set by code.
    t.post();
    EXPECT_EQ(stored(u"A"_s, u"Name"_s), u"Dumper"_s);
    EXPECT_EQ(stored(u"A"_s, u"Gruppe"_s), u"Straßenbau"_s);
}

// Nr holds 10 characters and Rechte 1, so of the 14 letters typed the first 10 stay, and of "SX"
// just the "S".
TEST_F(FieldControls, TextEditsTakeNoMoreThanTheFieldsSize)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    auto* nr = control<DBEdit>(ds, u"Nr"_s);
    auto* rights = control<DBEdit>(ds, u"Rechte"_s);
    nr->selectAll();
    QTest::keyClicks(nr, u"ABCDEFGHIJKLMN"_s);
    rights->selectAll();
    QTest::keyClicks(rights, u"SX"_s);
    EXPECT_EQ(nr->text(), u"ABCDEFGHIJ"_s);
    EXPECT_EQ(rights->text(), u"S"_s);

    // a narrower input limit wins over the field's size, a wider one does not
    t.cancel();
    auto* name = control<DBEdit>(ds, u"Name"_s);
    // The effective limit is the smaller of the two: 15 against the field's 20 gives 15.
    name->setMaxInputLength(15);
    EXPECT_EQ(name->maxLength(), 15);
    name->selectAll();
    QTest::keyClicks(name, u"Abgasuntersuchung"_s); // 17 characters
    EXPECT_EQ(name->text(), u"Abgasuntersuchu"_s);
    t.post();
    EXPECT_EQ(stored(u"A"_s, u"Name"_s), u"Abgasuntersuchu"_s);
    EXPECT_EQ(name->maxLength(), 15); // showing the stored value keeps the limit
    rights->setMaxInputLength(15);
    // The other direction: 15 against a field size of 1 stays 1.
    EXPECT_EQ(rights->maxLength(), 1);
}

// When the table refuses to start an edit, the key that caused it has to be taken back, or the
// control would show text that belongs to no record.
TEST_F(FieldControls, AFailingEditShowsTheErrorAndRevertsTheTyping)
{
    engine::Table& t = open(u"Masch.db"_s); // empty: typing begins a new record
    // Typing into an empty table calls this hook before the new record exists; throwing here stops
    // the insert.
    t.beforeInsert = [](engine::Table&) {
        throw engine::DatabaseError(u"Keine neuen Maschinen"_s);
    };
    engine::DataSource& ds = source(t);
    auto* name = control<DBEdit>(ds, u"Name"_s);
    QSignalSpy edited(name, &DBEdit::edited);

    // The control catches the exception and shows it in a box. It does not escape from the key
    // event into the test.
    QTest::keyClicks(name, u"R"_s);

    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(name->text(), u""_s);
    EXPECT_FALSE(name->hasPendingInput());
    // A rejected key does not count as an edit, so listeners hear nothing of it.
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(boxes_.messageTexts(), QStringList{u"Keine neuen Maschinen"_s});
}

// Runs the same list of attempts twice, read-only and then writable. The second run proves that
// the attempts do reach the controls, so the silence of the first is due to the read-only switch.
TEST_F(FieldControls, ReadOnlyControlsTakeNoInput)
{
    engine::Table& t = machines();
    engine::Table& groups = open(u"Gruppen.db"_s);
    addRows(groups, u"Gruppe"_s, {u"Erdbau"_s, u"Hochbau"_s});
    engine::DataSource& ds = source(t);
    engine::DataSource& groupSource = source(groups);
    auto* name = control<DBEdit>(ds, u"Name"_s);
    auto* memo = control<DBMemo>(ds, u"Notiz"_s);
    auto* active = control<DBCheckBox>(ds, u"Aktiv"_s);
    auto* rights = rightsGroup(ds);
    auto* group = groupBox(ds, groupSource);
    showForm();
    QSignalSpy nameSpy(name, &DBEdit::edited), memoSpy(memo, &DBMemo::edited),
        activeSpy(active, &DBCheckBox::edited), rightsSpy(rights, &DBRadioGroup::edited),
        groupSpy(group, &DBLookupComboBox::edited);
    // The loops below switch the controls through this list, so it has to contain all five.
    const QList<dbui::DBControl*> controls = dbui::dataControls(form_.get());
    ASSERT_EQ(controls.size(), 5);

    // A user action together with the signal that would betray its success.
    struct Attempt {
        const char* what;
        std::function<void()> act;
        QSignalSpy* spy;
    };
    const QList<Attempt> attempts{
        {"typing in the edit", [&] { QTest::keyClicks(name, u"x"_s); }, &nameSpy},
        {"typing in the memo", [&] { QTest::keyClicks(memo, u"x"_s); }, &memoSpy},
        {"clicking the check box", [&] { tick(active); }, &activeSpy},
        {"space on the check box",
         [&] {
             active->setFocus();
             QTest::keyClick(active, Qt::Key_Space);
         },
         &activeSpy},
        {"clicking the other item", [&] { tick(rights->button(1 - rights->itemIndex())); },
         &rightsSpy},
        {"arrow to the other item",
         [&] {
             QRadioButton* checked = rights->button(rights->itemIndex());
             checked->setFocus();
             // The direction is chosen when the attempt runs. In the writable pass the click
             // before it has moved the check from item 0 to 1, so the arrow goes Up, back to item
             // 0.
             QTest::keyClick(checked, rights->itemIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
         },
         &rightsSpy},
        {"typing in the lookup box", [&] { QTest::keyClicks(group, u"x"_s); }, &groupSpy},
        {"arrow in the lookup box",
         [&] {
             group->setFocus();
             QTest::keyClick(group, group->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
         },
         &groupSpy},
    };

    for (dbui::DBControl* c : controls)
        c->setReadOnly(true);
    for (const Attempt& a : attempts) {
        a.act();
        EXPECT_EQ(a.spy->count(), 0) << a.what;
    }
    group->showPopup();
    // Code can ask for the list as well as a click can, and a read-only box keeps it closed either
    // way.
    EXPECT_FALSE(group->view()->isVisible());
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(name->text(), u"Bagger"_s);
    EXPECT_EQ(memo->toPlainText(), u"erste Zeile"_s);
    EXPECT_TRUE(active->isChecked());
    EXPECT_EQ(rights->itemIndex(), 0);
    EXPECT_EQ(group->text(), u"Erdbau"_s);
    EXPECT_TRUE(boxes_.messages.isEmpty());

    // switched back, each of the same attempts changes the record
    for (dbui::DBControl* c : controls)
        c->setReadOnly(false);
    for (const Attempt& a : attempts) {
        // Some attempts share a spy and its count keeps growing, so success is a rise above the
        // count just before the attempt.
        const qsizetype before = a.spy->count();
        a.act();
        EXPECT_GT(a.spy->count(), before) << a.what;
    }
    EXPECT_EQ(t.state(), TableState::Edit);
    group->showPopup();
    EXPECT_TRUE(group->view()->isVisible());
    group->hidePopup();
}

// Covers two ways to have no field, an unknown field name and a closed table. Either leaves the
// control empty and deaf to keys, without an exception.
TEST_F(FieldControls, WithoutAnOpenTableNothingCanBeTyped)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    auto* name = control<DBEdit>(ds, u"Name"_s);
    auto* missing = control<DBEdit>(ds, u"GibtEsNicht"_s);
    EXPECT_EQ(missing->field(), nullptr);
    QTest::keyClicks(missing, u"x"_s);
    EXPECT_EQ(missing->text(), u""_s);

    t.close();
    // Closing the table drops the field and clears the shown text; the name given to setDataField
    // is kept.
    EXPECT_EQ(name->field(), nullptr);
    EXPECT_EQ(name->text(), u""_s);
    QTest::keyClicks(name, u"x"_s);
    EXPECT_EQ(name->text(), u""_s);
    t.open();
    // Opening the table again is enough: the control finds its field by name and loads the first
    // record.
    EXPECT_EQ(name->text(), u"Bagger"_s);
    QTest::keyClicks(name, u"x"_s);
    EXPECT_EQ(t.state(), TableState::Edit);
}

// Return must reach the text instead of being swallowed, and the stored line break is a single
// "\n".
TEST_F(FieldControls, MemoTakesEnterAsANewLine)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    auto* memo = control<DBMemo>(ds, u"Notiz"_s);
    memo->selectAll();
    QTest::keyClicks(memo, u"Zeile 1"_s);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, u"Zeile 2"_s);
    t.post();
    EXPECT_EQ(stored(u"A"_s, u"Notiz"_s), u"Zeile 1\nZeile 2"_s);
}

// "A" starts true and "B" false, so the two clicks test both directions.
TEST_F(FieldControls, CheckBoxWritesTheLogicalField)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    auto* active = control<DBCheckBox>(ds, u"Aktiv"_s);
    tick(active);
    EXPECT_EQ(t.state(), TableState::Edit);
    t.post();
    // As text, a logical field reads "Wahr" or "Falsch".
    EXPECT_EQ(stored(u"A"_s, u"Aktiv"_s), u"Falsch"_s);
    t.last();
    EXPECT_FALSE(active->isChecked());
    tick(active);
    t.post();
    EXPECT_EQ(stored(u"B"_s, u"Aktiv"_s), u"Wahr"_s);
}

// Covers the way from item to stored value and back, including a value that matches no item.
TEST_F(FieldControls, RadioGroupWritesTheChosenItemsValue)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    auto* rights = rightsGroup(ds);
    ASSERT_EQ(rights->itemIndex(), 0); // "L"

    // the checked item clicked again is no change
    tick(rights->button(0));
    EXPECT_EQ(t.state(), TableState::Browse);

    tick(rights->button(1));
    EXPECT_EQ(t.state(), TableState::Edit);
    t.post();
    EXPECT_EQ(stored(u"A"_s, u"Rechte"_s), u"S"_s);

    // a value that is no item checks none; choosing from code acts like the user
    t.edit();
    // Writing a field from code needs the Edit state begun just above, since the post before it
    // returned the table to Browse.
    t.fieldByName(u"Rechte"_s)->setAsString(u"X"_s);
    EXPECT_EQ(rights->itemIndex(), -1);
    rights->setItemIndex(0);
    t.post();
    EXPECT_EQ(stored(u"A"_s, u"Rechte"_s), u"L"_s);

    // without values the item texts are stored
    rights->setValues({});
    // No edit() is needed here: choosing an item starts Edit state by itself, as a click does.
    rights->setItemIndex(1);
    t.post();
    EXPECT_EQ(stored(u"A"_s, u"Rechte"_s), u"S"_s); // "Schreib/Leserechte" cut to 1 character
}

// The list is an offer and not a restriction: picked and typed values reach the record the same
// way.
TEST_F(FieldControls, LookupBoxOffersTheListAndWritesPickedOrTypedValues)
{
    engine::Table& t = machines();
    engine::Table& groups = open(u"Gruppen.db"_s);
    addRows(groups, u"Gruppe"_s, {u"Hochbau"_s, u"Erdbau"_s, u"Kranbau"_s});
    engine::DataSource& ds = source(t);
    engine::DataSource& groupSource = source(groups);
    auto* group = groupBox(ds, groupSource);
    showForm();
    // The rows were added as Hochbau, Erdbau, Kranbau; the list shows them in the order of the
    // table's key.
    EXPECT_EQ(group->listValues(), (QStringList{u"Erdbau"_s, u"Hochbau"_s, u"Kranbau"_s}));

    // picked from the open list
    group->showPopup();
    QAbstractItemView* list = group->view();
    ASSERT_TRUE(list->isVisible());
    // Row 2 is the third entry in key order: Erdbau 0, Hochbau 1, Kranbau 2.
    const QModelIndex kran = list->model()->index(2, 0);
    // visualRect() answers in viewport coordinates, so the click has to go to the viewport and not
    // to the view.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(kran).center());
    EXPECT_EQ(group->text(), u"Kranbau"_s);
    EXPECT_EQ(t.state(), TableState::Edit);
    t.post();
    EXPECT_EQ(stored(u"A"_s, u"Gruppe"_s), u"Kranbau"_s);

    // typed: a new value, written as shown even though the list does not have it
    group->setFocus();
    group->lineEdit()->selectAll();
    QTest::keyClicks(group, u"Tiefbau"_s);
    EXPECT_EQ(group->text(), u"Tiefbau"_s);
    // the list follows its table and the typed text stays
    addRows(groups, u"Gruppe"_s, {u"Abbruch"_s});
    // "Abbruch" sorts to the front and shifts the other entries. Rebuilding the list must not pull
    // the text along to another entry.
    EXPECT_EQ(group->listValues(),
              (QStringList{u"Abbruch"_s, u"Erdbau"_s, u"Hochbau"_s, u"Kranbau"_s}));
    EXPECT_EQ(group->text(), u"Tiefbau"_s);
    t.post();
    EXPECT_EQ(stored(u"A"_s, u"Gruppe"_s), u"Tiefbau"_s);
    EXPECT_EQ(group->listValues().size(), 4) << "the box itself adds nothing to the list";

    // a value differing only in letter case is not completed to the listed one
    group->lineEdit()->selectAll();
    // An editable QComboBox by default completes inline and ignores case, which would turn "erd"
    // into the listed entry.
    QTest::keyClicks(group, u"erd"_s);
    EXPECT_EQ(group->text(), u"erd"_s);
}

TEST_F(FieldControls, DataControlsFindsEveryBoundControlBelowTheRoot)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    auto* name = control<DBEdit>(ds, u"Name"_s);
    auto* box = new QGroupBox(form_.get());
    form_->layout()->addWidget(box);
    // Has neither source nor field and is still found, one level below the form.
    auto* nested = new DBMemo(box);
    new QLineEdit(box); // not data-aware
    auto* rights = rightsGroup(ds);

    const QList<dbui::DBControl*> all = dbui::dataControls(form_.get());
    EXPECT_EQ(all.size(), 3);
    EXPECT_TRUE(all.contains(name));
    EXPECT_TRUE(all.contains(nested));
    EXPECT_TRUE(all.contains(rights));
    EXPECT_EQ(dbui::dataControls(box), QList<dbui::DBControl*>{nested});
    // The root counts too if it is a data control itself.
    EXPECT_EQ(dbui::dataControls(name), QList<dbui::DBControl*>{name});

    // a dialog the form owns is a window of its own: the form's read/change switch must not
    // make its controls editable or read-only
    auto* dialog = new QDialog(form_.get());
    auto* inDialog = new DBEdit(dialog);
    inDialog->setDataSource(&ds);
    inDialog->setDataField(u"Name"_s);
    EXPECT_EQ(dbui::dataControls(form_.get()).size(), 3);
    // Passed as the root, the same dialog does give up its control.
    EXPECT_EQ(dbui::dataControls(dialog), QList<dbui::DBControl*>{inDialog});
}

// Two cursors on one file, "A" in the first table and "B" in the other, show which of them the
// control is working with.
TEST_F(FieldControls, AControlFollowsItsSourceToAnotherTable)
{
    engine::Table& first = machines();
    engine::Table& other = open(u"Masch.db"_s);
    other.last(); // "B"
    engine::DataSource& ds = source(first);
    auto* name = control<DBEdit>(ds, u"Name"_s);
    ds.setTable(&other);
    other.refresh(); // the source passes on the new table's signals
    EXPECT_EQ(name->text(), u"Kran"_s);
    // Nothing is selected, so the letter is added to the end: "Kran" becomes "Kranx".
    QTest::keyClicks(name, u"x"_s);
    EXPECT_EQ(other.state(), TableState::Edit);
    EXPECT_EQ(first.state(), TableState::Browse);
    other.post();
    EXPECT_EQ(stored(u"B"_s, u"Name"_s), u"Kranx"_s);
    // If the control were still attached to the old table, this post could write its text into
    // "A".
    first.edit();
    first.post(); // the old table runs no updater of this control any more
    EXPECT_EQ(stored(u"A"_s, u"Name"_s), u"Bagger"_s);
}

} // namespace
