/*
 * Checks the navigator's filter and index selection, both through their dialogs and, for the
 * filter, from code. A dialog test first hands onDialog() a handler, then starts the function that
 * opens the dialog; the handler fills it in, clicks OK and returns the result. The outcome is read
 * from the visible record numbers, which must follow the conditions or the chosen order. Change
 * notifications are counted throughout, because they must come once per real change and not for
 * refused input or a switch that changes nothing.
 */
#include "NavigatorFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using dbui::DialogKind;
using dbui::MessageKind;
using dbui::NavButton;
using engine::FilterCondition;

namespace {

// The values overlap on purpose: g1 holds A, B and D, "Bagger" is A and C, and only A meets both.
// A filter that ignored one of two conditions would give a different list.
const QList<NavigatorTest::Machine> Park{{u"A"_s, u"Bagger"_s, u"g1"_s},
                                         {u"B"_s, u"Kran"_s, u"g1"_s},
                                         {u"C"_s, u"Bagger"_s, u"g2"_s},
                                         {u"D"_s, u"Walze"_s, u"g1"_s}};

// One condition as the user sees it. The dialog lists captions, so the field "Name" is chosen here
// as "Bezeichnung", whereas conditions set from code use the field name.
struct Row {
    QString field; // caption
    QString op;
    QString value;
};

// Fills the rows of the filter dialog (adding rows as needed) and presses OK.
void fillRows(QDialog& d, const QList<Row>& rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The dialog numbers its row widgets from 1, so the first list entry fills FilterField1,
        // FilterOp1 and FilterValue1.
        const QString n = QString::number(i + 1);
        if (!d.findChild<QComboBox*>(u"FilterField"_s + n))
            click(d, u"AddConditionButton"_s);
        auto* field = child<QComboBox>(d, u"FilterField"_s + n);
        auto* op = child<QComboBox>(d, u"FilterOp"_s + n);
        auto* value = child<QLineEdit>(d, u"FilterValue"_s + n);
        if (!field || !op || !value)
            return;
        // findText() gives -1 for an unknown caption, which leaves the box without a selection.
        field->setCurrentIndex(field->findText(rows[i].field));
        op->setCurrentIndex(op->findText(rows[i].op));
        EXPECT_EQ(op->currentText(), rows[i].op);
        // A row can still hold the text of an earlier attempt, as after a refused date; without
        // clearing, the new value would be added to it.
        value->clear();
        QTest::keyClicks(value, rows[i].value);
    }
}

TEST_F(NavigatorTest, FilterDialogKeepsTheRecordsThatMeetAllConditions)
{
    addMachines(Park);
    showWindow();
    QList<engine::Table*> changed;
    nav->filterChanged = [&](engine::Table* t) { changed << t; };
    QSignalSpy signal(nav, &dbui::RecordNavigator::filterStateChanged);
    EXPECT_FALSE(nav->isFilterDefined());
    EXPECT_FALSE(nav->action(NavButton::nbActiveFilter)->isEnabled());

    // The handler is registered before the key press, because it runs while the dialog is open.
    onDialog([](QDialog& d) {
        EXPECT_EQ(d.objectName(), u"NavFilterDialog"_s);
        fillRows(d, {{u"Gruppe"_s, u"="_s, u"g1"_s}, {u"Bezeichnung"_s, u"<>"_s, u"Kran"_s}});
        EXPECT_TRUE(child<QWidget>(d, u"FilterJoin2"_s)->isVisible()) << "rows joined by und";
        EXPECT_FALSE(child<QWidget>(d, u"FilterJoin1"_s)->isVisible());
        grab(&d, u"filter"_s);
        click(d, u"OkButton"_s);
        return d.result();
    });
    press(Qt::Key_F, Qt::ControlModifier);
    // g1 leaves A, B and D, and "not Kran" then takes out B. The status counts only the visible
    // records: "1 / 2".
    EXPECT_EQ(visibleNumbers(), (QStringList{u"A"_s, u"D"_s}));
    EXPECT_TRUE(nav->isFilterActive());
    EXPECT_TRUE(nav->action(NavButton::nbActiveFilter)->isChecked());
    EXPECT_EQ(changed, QList<engine::Table*>{&table()});
    EXPECT_EQ(signal.size(), 1);
    EXPECT_EQ(status->text(), u"1 / 2"_s);

    trigger(NavButton::nbActiveFilter);
    EXPECT_FALSE(nav->isFilterActive());
    // Switching the filter off keeps its conditions, so the next trigger brings back the same two
    // records.
    EXPECT_TRUE(nav->isFilterDefined());
    EXPECT_EQ(visibleNumbers(), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
    trigger(NavButton::nbActiveFilter);
    EXPECT_EQ(visibleNumbers(), (QStringList{u"A"_s, u"D"_s}));
    // One notification each for OK, off and on, by callback and signal alike.
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(signal.size(), 3);

    // opened again, it shows what is set
    onDialog([](QDialog& d) {
        EXPECT_EQ(child<QComboBox>(d, u"FilterField2"_s)->currentText(), u"Bezeichnung"_s);
        EXPECT_EQ(child<QComboBox>(d, u"FilterOp2"_s)->currentText(), u"<>"_s);
        EXPECT_EQ(child<QLineEdit>(d, u"FilterValue2"_s)->text(), u"Kran"_s);
        // Removing the first row drops the group condition. "Not Kran" alone then also lets C from
        // group g2 through.
        click(d, u"FilterRemove1"_s);
        click(d, u"OkButton"_s);
        return d.result();
    });
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(visibleNumbers(), (QStringList{u"A"_s, u"C"_s, u"D"_s}));
    EXPECT_EQ(changed.size(), 4);
}

struct ComparisonCase {
    const char* op;
    QStringList expected;
};

class Comparisons : public NavigatorTest, public ::testing::WithParamInterface<ComparisonCase> {};

TEST_P(Comparisons, MeanWhatTheySay)
{
    addMachines(Park);
    onDialog([](QDialog& d) {
        // GetParam() is static, so the handler can call it without capturing anything.
        fillRows(d, {{u"Nummer"_s, QString::fromUtf8(GetParam().op), u"B"_s}});
        click(d, u"OkButton"_s);
        return d.result();
    });
    nav->execute(NavButton::nbTblFilter);
    EXPECT_EQ(visibleNumbers(), GetParam().expected);
}

// "B" has neighbours on both sides, so < and <= differ by exactly that record, as do > and >=.
// Operators are not valid in test names, so the cases keep their default numbers.
INSTANTIATE_TEST_SUITE_P(Cases, Comparisons,
                         ::testing::Values(ComparisonCase{"=", {u"B"_s}},
                                           ComparisonCase{"<>", {u"A"_s, u"C"_s, u"D"_s}},
                                           ComparisonCase{"<", {u"A"_s}},
                                           ComparisonCase{">", {u"C"_s, u"D"_s}},
                                           ComparisonCase{"<=", {u"A"_s, u"B"_s}},
                                           ComparisonCase{">=", {u"B"_s, u"C"_s, u"D"_s}}));

TEST_F(NavigatorTest, AValueThatDoesNotFitKeepsTheDialogOpen)
{
    addMachines(Park);
    int changes = 0;
    nav->filterChanged = [&](engine::Table*) { ++changes; };
    onDialog([this](QDialog& d) {
        fillRows(d, {{u"Datum"_s, u"="_s, u"kein Datum"_s}});
        click(d, u"OkButton"_s);
        EXPECT_TRUE(d.isVisible());
        // Rejected is also the result a dialog starts with; together with its still being visible,
        // this shows that OK did not close it.
        EXPECT_EQ(d.result(), int(QDialog::Rejected));
        EXPECT_EQ(boxes.messages.size(), 1);
        fillRows(d, {{u"Datum"_s, u"="_s, u"31.03.2004"_s}});
        click(d, u"OkButton"_s);
        return d.result();
    });
    nav->execute(NavButton::nbTblFilter);
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(boxes.messages[0].text.contains(u"Datum"_s))
        << boxes.messages[0].text.toStdString();
    // No machine in the list has a date, so the corrected condition is valid but matches nothing.
    // Only this accepted attempt counts as a change.
    EXPECT_TRUE(visibleNumbers().isEmpty());
    EXPECT_EQ(changes, 1);
}

TEST_F(NavigatorTest, FilterConditionsFromCode)
{
    addMachines(Park);
    int changes = 0;
    nav->filterChanged = [&](engine::Table*) { ++changes; };
    // The last value of a condition joins it to the next one, so the final condition can leave it
    // out.
    nav->setFilterConditions({{u"Gruppe"_s, FilterCondition::Equal, u"g1"_s, FilterCondition::And},
                              {u"Name"_s, FilterCondition::Equal, u"Bagger"_s}});
    EXPECT_EQ(visibleNumbers(), (QStringList{u"A"_s}));
    EXPECT_TRUE(nav->isFilterActive());

    nav->setFilterActive(false);
    nav->setFilterActive(false); // no switch, no event
    EXPECT_EQ(visibleNumbers().size(), 4);
    // One change for setting the conditions and one for the first switch-off; the repeated call
    // adds none.
    EXPECT_EQ(changes, 2);

    // a new list replaces the old one, and is on at once
    nav->setFilterConditions({{u"Gruppe"_s, FilterCondition::Equal, u"g2"_s}});
    EXPECT_EQ(visibleNumbers(), (QStringList{u"C"_s}));

    // An empty list removes the definition and the filter together. It is the fourth change, after
    // the replacement by g2.
    nav->setFilterConditions({});
    EXPECT_FALSE(nav->isFilterDefined());
    EXPECT_FALSE(nav->isFilterActive());
    EXPECT_EQ(visibleNumbers().size(), 4);
    EXPECT_EQ(changes, 4);

    // nothing defined: the switch has nothing to switch
    trigger(NavButton::nbActiveFilter);
    nav->execute(NavButton::nbActiveFilter);
    EXPECT_FALSE(nav->isFilterActive());
    EXPECT_EQ(changes, 4);
}

TEST_F(NavigatorTest, IndexDialogChangesTheOrderAndKeepsTheRecord)
{
    addMachines({{u"A"_s, {}, u"g2"_s}, {u"B"_s, {}, u"g1"_s}, {u"C"_s, {}, u"g2"_s}});
    table().setRecNo(3);
    showWindow();
    onDialog([](QDialog& d) {
        EXPECT_EQ(d.objectName(), u"NavIndexDialog"_s);
        auto* list = child<QListWidget>(d, u"IndexList"_s);
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), u"Nummer"_s);
        EXPECT_EQ(list->item(1)->text(), u"Gruppe, Nummer"_s);
        EXPECT_EQ(list->currentRow(), 0);
        grab(&d, u"index"_s);
        list->setCurrentRow(1);
        click(d, u"OkButton"_s);
        return d.result();
    });
    trigger(NavButton::nbIndexSelect); // Ctrl+X in an edit is the edit's cut
    // By group and then number: B from g1 comes first, then A and C from g2. The cursor must still
    // be on C, not merely on the same row number by chance of a reload.
    EXPECT_EQ(visibleNumbers(), (QStringList{u"B"_s, u"A"_s, u"C"_s}));
    EXPECT_EQ(current(), u"C"_s);
    EXPECT_EQ(status->text(), u"3 / 3"_s);
}

} // namespace
