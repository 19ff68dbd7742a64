/*
 * Tests the ways to find a record again: the search dialog, search next, the incremental search
 * box and bookmarks. The tests share the four machines in Park and mostly work through shortcuts,
 * so they show the window before pressing keys. A dialog script has to be queued with onDialog()
 * before the key that opens the dialog, because it runs inside that call. Afterwards the tests
 * check the current record, the message label and whether the function can be used again.
 */
#include "NavigatorFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

using dbui::DialogKind;
using dbui::MessageKind;
using dbui::NavButton;

namespace {

// Two names start with "bagger" in different case and are not neighbours. Ignoring case, a search
// finds A10 and then C30; with exact case it finds only C30.
const QList<NavigatorTest::Machine> Park{{u"A10"_s, u"Bagger 1"_s},
                                         {u"B20"_s, u"Kran"_s},
                                         {u"C30"_s, u"bagger 2"_s},
                                         {u"D40"_s, u"Radlader"_s}};

// Fills the search dialog as a user would and presses "Suchen".
NavigatorTest::DialogScript searchFor(const QString& fieldCaption, const QString& text,
                                      bool wholeField, bool ignoreCase)
{
    // Captures by value, because the script runs only when the dialog opens, after the arguments
    // of this call may be gone.
    return [=](QDialog& d) {
        auto* field = child<QComboBox>(d, u"SearchFieldCombo"_s);
        auto* value = child<QLineEdit>(d, u"SearchValueEdit"_s);
        if (!field || !value)
            return int(QDialog::Rejected);
        // An unknown caption gives index -1 and so an empty selection, which the check on the next
        // line reports.
        field->setCurrentIndex(field->findText(fieldCaption));
        EXPECT_EQ(field->currentText(), fieldCaption);
        // The dialog may offer the text of an earlier search, and typing would otherwise add to
        // it.
        value->clear();
        QTest::keyClicks(value, text);
        auto* option =
            child<QRadioButton>(d, wholeField ? u"WholeFieldRadio"_s : u"FieldStartRadio"_s);
        // Clicks 6 pixels from the left at half height, on the round indicator. A radio button
        // stretched by a layout can be wider than its clickable part, so its middle might miss.
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
        EXPECT_TRUE(option->isChecked());
        child<QCheckBox>(d, u"IgnoreCaseCheck"_s)->setChecked(ignoreCase);
        click(d, u"OkButton"_s);
        // The click on OkButton has closed the dialog by now, so its result can be handed on as
        // the result of the script.
        return d.result();
    };
}

struct SearchCase {
    const char* label;
    const char* field;
    const char* text;
    // True demands that the whole value matches, false only its beginning: "Bagger" finds "Bagger
    // 1" by its start, but nothing as a whole field.
    bool wholeField;
    bool ignoreCase;
    const char* expectedNr; // "" when nothing is found
};

class Search : public NavigatorTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Search, GoesToTheFirstMatch)
{
    const SearchCase& c = GetParam();
    addMachines(Park);
    // Starts on the last record, D40, so a hit on A10 shows that the search begins at the top and
    // not at the cursor. D40 matches none of the searches, so it also shows that a failed one
    // leaves the cursor alone.
    table().setRecNo(4);
    showWindow();
    onDialog(searchFor(QString::fromUtf8(c.field), QString::fromUtf8(c.text), c.wholeField,
                       c.ignoreCase));
    press(Qt::Key_S, Qt::ControlModifier);
    // Checks that the key opened exactly one dialog, and the right one, before looking at the
    // outcome.
    ASSERT_EQ(shownDialogs, QList<DialogKind>{DialogKind::Search});
    const QString expected = QString::fromUtf8(c.expectedNr);
    EXPECT_EQ(current(), expected.isEmpty() ? u"D40"_s : expected);
    // A successful search leaves the message label empty; only a failed one writes to it.
    EXPECT_EQ(messages->text(), expected.isEmpty() ? u"Kein Datensatz gefunden"_s : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Search,
    ::testing::Values(SearchCase{"StartAnyCase", "Bezeichnung", "bagger", false, true, "A10"},
                      SearchCase{"StartExactCase", "Bezeichnung", "bagger", false, false, "C30"},
                      SearchCase{"WholeFieldAnyCase", "Bezeichnung", "KRAN", true, true, "B20"},
                      SearchCase{"WholeFieldNeedsAll", "Bezeichnung", "Bagger", true, true, ""},
                      SearchCase{"OtherField", "Nummer", "c3", false, true, "C30"},
                      SearchCase{"NothingFound", "Bezeichnung", "Walze", false, true, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(NavigatorTest, SearchDialogStartsOnTheFocusedField)
{
    addMachines(Park);
    showWindow();
    // The focused edit is bound to Name, so the dialog should start on that field's caption,
    // "Bezeichnung", and not on the first entry, "Nummer".
    editName->setFocus();
    onDialog([](QDialog& d) {
        EXPECT_EQ(d.objectName(), u"NavSearchDialog"_s);
        EXPECT_EQ(d.windowTitle(), u"Feldwert suchen – Masch.db"_s);
        EXPECT_EQ(child<QComboBox>(d, u"SearchFieldCombo"_s)->currentText(), u"Bezeichnung"_s);
        QStringList captions;
        auto* fields = child<QComboBox>(d, u"SearchFieldCombo"_s);
        for (int i = 0; i < fields->count(); ++i)
            captions << fields->itemText(i);
        // Captions in the order of the field declarations. The date and memo fields are offered
        // too.
        EXPECT_EQ(captions, (QStringList{u"Nummer"_s, u"Bezeichnung"_s, u"Gruppe"_s, u"Datum"_s,
                                         u"Notiz"_s}));
        grab(&d, u"search"_s);
        click(d, u"CancelButton"_s);
        return d.result();
    });
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(current(), u"A10"_s);
    // Only a search that was carried out may be repeated, so the cancelled dialog must not leave
    // its field and text behind for F3.
    EXPECT_FALSE(nav->canSearchNext()) << "a cancelled search is no search";
}

TEST_F(NavigatorTest, SearchNextFindsTheFollowingMatches)
{
    addMachines(Park);
    showWindow();
    EXPECT_FALSE(nav->canSearchNext());
    EXPECT_FALSE(nav->action(NavButton::nbSearchNext)->isEnabled());
    onDialog(searchFor(u"Bezeichnung"_s, u"bagger"_s, false, true));
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(current(), u"A10"_s);
    EXPECT_TRUE(nav->canSearchNext());

    // Goes on after the current record: from A10 it passes "Kran" and stops at "bagger 2". The
    // next F3 finds nothing, stays on C30 and does not start again from the top.
    press(Qt::Key_F3);
    EXPECT_EQ(current(), u"C30"_s);
    EXPECT_TRUE(messages->text().isEmpty());
    press(Qt::Key_F3);
    EXPECT_EQ(current(), u"C30"_s);
    EXPECT_EQ(messages->text(), u"Kein Datensatz gefunden"_s);

    // the dialog offers the last search again
    onDialog([](QDialog& d) {
        EXPECT_EQ(child<QLineEdit>(d, u"SearchValueEdit"_s)->text(), u"bagger"_s);
        EXPECT_TRUE(child<QRadioButton>(d, u"FieldStartRadio"_s)->isChecked());
        click(d, u"CancelButton"_s);
        return d.result();
    });
    // Runs the script above before it returns. If no dialog opened, the script would be left over
    // and TearDown() would report it.
    nav->execute(NavButton::nbSearch);
}

TEST_F(NavigatorTest, IncrementalSearchJumpsWhileTyping)
{
    addMachines(Park);
    showWindow();
    editName->setFocus();
    EXPECT_TRUE(nav->incrementalSearchAvailable());
    QLineEdit* box = bar->incrementalSearchBox();

    press(Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(box->isVisible());
    EXPECT_TRUE(box->hasFocus());
    EXPECT_TRUE(nav->action(NavButton::nbSearchInc)->isChecked());
    // The box searches the start of Nr without regard to case, although the Name edit had the
    // focus: "c" leads to C30, while no name begins with it.
    QTest::keyClicks(box, u"c"_s);
    EXPECT_EQ(current(), u"C30"_s);
    // Empties the box again, so the following text is "b2" and not "cb2".
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, u"b2"_s);
    EXPECT_EQ(current(), u"B20"_s);
    QTest::keyClicks(box, u"9"_s); // "b29" matches nothing: stay
    EXPECT_EQ(current(), u"B20"_s);
    grab(bar, u"bar-incremental"_s);

    // The same key switches the box off while the box itself has the focus.
    press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(editName->hasFocus()) << "the focus goes back where it was";
    EXPECT_FALSE(nav->action(NavButton::nbSearchInc)->isChecked());

    // Escape in the box switches it off too
    press(Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(box->isVisible());
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
}

TEST_F(NavigatorTest, BookmarksAreSetVisitedAndDeleted)
{
    addMachines(Park);
    showWindow();
    EXPECT_FALSE(nav->bookmarksAvailable());
    table().setRecNo(2);
    press(Qt::Key_K, Qt::ControlModifier);
    // Marking B20 a second time must not add another entry; the dialog below lists B20 and D40
    // once each.
    press(Qt::Key_K, Qt::ControlModifier); // once per record
    table().setRecNo(4);
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(nav->bookmarksAvailable());
    // Moves away from both marked records, so reaching D40 can only come from the bookmark.
    table().first();

    onDialog([](QDialog& d) {
        EXPECT_EQ(d.objectName(), u"NavBookmarkDialog"_s);
        auto* list = child<QListWidget>(d, u"BookmarkList"_s);
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        EXPECT_EQ(shown, (QStringList{u"B20"_s, u"D40"_s}));
        grab(&d, u"bookmarks"_s);
        // Rows count from 0, so this picks the second bookmark, D40.
        list->setCurrentRow(1);
        click(d, u"GotoButton"_s);
        return d.result();
    });
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(current(), u"D40"_s);

    onDialog([](QDialog& d) {
        auto* list = child<QListWidget>(d, u"BookmarkList"_s);
        list->setCurrentRow(0);
        click(d, u"DeleteButton"_s);
        // Deleting works while the dialog stays open: the list shrinks at once, and D40 moves up
        // to row 0.
        EXPECT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), u"D40"_s);
        click(d, u"CloseButton"_s);
        return d.result();
    });
    press(Qt::Key_Q, Qt::ControlModifier);
    // The cursor was on D40 already; deleting a bookmark and closing the dialog must not move it.
    EXPECT_EQ(current(), u"D40"_s);
    ASSERT_EQ(nav->bookmarks().size(), 1);
    EXPECT_EQ(nav->bookmarks()[0].description, u"D40"_s);

    table().first();
    // The index follows the shortened list: after B20 is gone, D40 is bookmark 0.
    EXPECT_TRUE(nav->gotoBookmark(0));
    EXPECT_EQ(current(), u"D40"_s);
}

TEST_F(NavigatorTest, ABookmarkOfAFilteredOutRecordSaysSo)
{
    addMachines(Park);
    table().setRecNo(2);
    nav->setBookmark();
    // The filter leaves only A10 visible, so the bookmarked B20 still exists in the table but
    // cannot be reached.
    nav->setFilterConditions({{u"Nr"_s, engine::FilterCondition::Equal, u"A10"_s}});
    // The failed jump returns false and keeps the cursor on a visible record. The message quotes
    // the bookmark's description, here the Nr of its record.
    EXPECT_FALSE(nav->gotoBookmark(0));
    EXPECT_EQ(current(), u"A10"_s);
    EXPECT_EQ(messages->text(), u"Der Datensatz des Lesezeichens \"B20\" wurde nicht gefunden"_s);
}

} // namespace
