// The report designer: the history of edits, the rules that keep items on their band and
// on the grid, the built-in projects through the designer's save, and the window.

#include "DesignerFixture.h"

#include "reportengine/designer/DesignerWindow.h"
#include "reportengine/designer/PagePreview.h"
#include "reportengine/designer/PageScene.h"
#include "reportengine/designer/ProjectEditor.h"
#include "reportengine/designer/PropertyPanel.h"

#include "reportengine/DocumentData.h"

#include "dbui/testing/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "util/Dateigrenze.h"

#include <algorithm>
#include <functional>

using namespace designertest;

namespace {

// --- history ------------------------------------------------------------------------

struct EditCase {
    const char* name;
    // Has to change the project and leave exactly one undo step; the test asserts both.
    std::function<void(ProjectEditor&)> edit;
    // Runs on the project before the editor gets it, so its change is not part of the history. The
    // default does nothing, which lets most cases leave it out.
    std::function<void(Project&)> prepare = [](Project&) {};
};

class EditHistory : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditHistory, UndoRestoresAndRedoRepeatsTheEdit)
{
    Project start = builtIn(u"VarKost.lst"_s);
    GetParam().prepare(start);
    ProjectEditor editor(start);
    // Taken from the editor and not from `start`, so that the comparison begins at the state the
    // editor itself holds. It has to be a copy, since the edit changes the editor's project.
    const Project before = editor.project();
    GetParam().edit(editor);
    const Project after = editor.project();
    // If both states were equal, the comparisons after undo and redo would prove nothing.
    ASSERT_NE(after, before) << "the edit changed nothing";
    ASSERT_EQ(editor.undoStack()->count(), 1);
    editor.undoStack()->undo();
    EXPECT_EQ(editor.project(), before);
    editor.undoStack()->redo();
    EXPECT_EQ(editor.project(), after);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfEdit, EditHistory,
    ::testing::Values(
        EditCase{"Move", [](ProjectEditor& e) { e.moveItems({Title}, 500, 100); }},
        EditCase{"Resize", [](ProjectEditor& e) { e.resizeItems({Title}, -1000, 0); }},
        EditCase{"Geometry",
                 [](ProjectEditor& e) { e.setItemGeometry(Title, QRect(100, 0, 900, 400), true); }},
        EditCase{"Property",
                 [](ProjectEditor& e) {
                     // Index 2 is the item Title refers to. The item is copied, changed and handed
                     // back whole, so two changed properties still make one step.
                     Item item = e.project().pageHeader.items[2];
                     item.font.italic = true;
                     item.format.kind = ValueFormat::Kind::Money;
                     e.setItem(Title, item);
                 }},
        EditCase{"Add",
                 [](ProjectEditor& e) {
                     Item line;
                     line.kind = Item::Kind::Line;
                     line.width = 3000;
                     e.addItem(BandId::ReportEnd, line, u"Einfügen"_s);
                 }},
        EditCase{"Remove",
                 [](ProjectEditor& e) {
                     // Both references count in the list as it was before the removal, so taking
                     // out item 0 must not shift Title's index 2 to its neighbour. Undo has to put
                     // both back at their old positions.
                     e.removeItems({Title, {BandId::PageHeader, 0}});
                 }},
        EditCase{"Align",
                 [](ProjectEditor& e) {
                     e.align({{BandId::PageHeader, 1}, Title}, Alignment::Top);
                 }},
        EditCase{"Distribute",
                 [](ProjectEditor& e) {
                     // The case moves item 0 to y = 1400 beforehand so that distributing has
                     // something to change; an edit without effect fails the test.
                     e.distribute({{BandId::PageHeader, 0}, {BandId::PageHeader, 1}, Title},
                                  Qt::Vertical);
                 },
                 [](Project& p) { p.pageHeader.items[0].y = 1400; }},
        EditCase{"BandHeight", [](ProjectEditor& e) { e.setBandHeight(BandId::PageHeader, 3000); }},
        EditCase{"BandShown",
                 [](ProjectEditor& e) { e.setBandPresent(BandId::TableHeader, true); }},
        EditCase{"AddColumn", [](ProjectEditor& e) { e.addColumn(Column{}); }},
        EditCase{"ChangeColumn",
                 [](ProjectEditor& e) {
                     Column c = e.project().columns[0];
                     // Toggled instead of set, so the edit is a change whichever value the
                     // built-in column has.
                     c.sum = !c.sum;
                     e.setColumn(0, c);
                 }},
        EditCase{"RemoveColumn", [](ProjectEditor& e) { e.removeColumn(1); }},
        EditCase{"MoveColumn", [](ProjectEditor& e) { e.moveColumn(0, 1); }},
        EditCase{"Page",
                 [](ProjectEditor& e) {
                     PageSetup page = e.project().page;
                     // Paper size and margin change together and have to come back with a single
                     // undo.
                     std::swap(page.width, page.height);
                     page.marginLeft = 2500;
                     e.setPage(page);
                 }},
        EditCase{"Paste",
                 [](ProjectEditor& e) {
                     // The items take the way through their text form, as with the clipboard, and
                     // the whole group has to arrive as one step.
                     e.addItems(BandId::PageFooter,
                                itemsFromText(itemsToText(e.project().pageHeader.items)),
                                u"Einfügen"_s);
                 }}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(EditHistory, RepeatedKeyStepsBecomeOneStepAndAnEditWithoutChangeNone)
{
    ProjectEditor editor(builtIn(u"VarKost.lst"_s));
    const Hmm y = editor.project().pageHeader.items[2].y;
    // The fourth argument turns off snapping to the grid, the last is the name under which
    // successive moves merge. The two "key" moves become one step of 200 and "other" starts a
    // second, so the first undo leads to y + 200 and the next one to y.
    editor.moveItems({Title}, 0, 100, false, u"key"_s);
    editor.moveItems({Title}, 0, 100, false, u"key"_s);
    editor.moveItems({Title}, 0, 100, false, u"other"_s);
    EXPECT_EQ(editor.undoStack()->count(), 2);
    editor.undoStack()->undo();
    EXPECT_EQ(editor.project().pageHeader.items[2].y, y + 200);
    editor.undoStack()->undo();
    EXPECT_EQ(editor.project().pageHeader.items[2].y, y);
    // Emptied so that the count below speaks for the move by zero alone.
    editor.undoStack()->clear();
    editor.moveItems({Title}, 0, 0);
    EXPECT_EQ(editor.undoStack()->count(), 0);
}

// --- grid and room ------------------------------------------------------------------

TEST(Grid, SnapsToTheNearestMultiple)
{
    struct Case {
        Hmm value, grid, expected;
    };
    // A value halfway between two multiples goes up, 150 to 200. Negative values go to the nearest
    // multiple as well: -149 gives -100 and -151 gives -200. A grid of 0 turns snapping off and
    // returns the value as it is.
    for (const Case& c : {Case{149, 100, 100}, Case{150, 100, 200}, Case{-149, 100, -100},
                          Case{-151, 100, -200}, Case{1234, 10, 1230}, Case{1234, 0, 1234}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(snapped(c.value, c.grid), c.expected);
    }
}

TEST(Grid, AMouseMoveLandsOnTheGridAndAKeyStepDoesNot)
{
    Project p;
    p.type = ProjectType::Card;
    Item rect;
    rect.kind = Item::Kind::Rect;
    rect.x = 1030;
    rect.y = 2070;
    rect.width = 1000;
    rect.height = 500;
    p.items.push_back(rect);
    ProjectEditor editor(p);
    // The last argument asks for the grid of 100. x becomes 1030 + 210 = 1240 and lands on 1200; y
    // is not moved at all but is still pulled from 2070 to 2100.
    editor.moveItems({{BandId::Card, 0}}, 210, 0, true);
    EXPECT_EQ(editor.project().items[0].x, 1200);
    EXPECT_EQ(editor.project().items[0].y, 2100);
    // Without the grid argument the step is taken exactly: 1200 + 10 = 1210 and 2100 - 10 = 2090.
    editor.moveItems({{BandId::Card, 0}}, 10, -10);
    EXPECT_EQ(editor.project().items[0].x, 1210);
    EXPECT_EQ(editor.project().items[0].y, 2090);
}

TEST(Room, ItemsStayInsideTheirArea)
{
    struct Case {
        const char* name;
        QRect rect, expected;
    };
    const QSize area(10000, 2000);
    // A rectangle is first pushed back with its size kept: 9800 + 500 reaches past 10000, so x
    // becomes 9500. The size is cut only where it exceeds the area, as with 12000 x 3000, which
    // then starts at 0, 0.
    for (const Case& c : {Case{"inside", {100, 100, 500, 500}, {100, 100, 500, 500}},
                          Case{"past the right", {9800, 0, 500, 500}, {9500, 0, 500, 500}},
                          Case{"past the bottom", {0, 1900, 500, 500}, {0, 1500, 500, 500}},
                          Case{"above and left", {-300, -50, 500, 500}, {0, 0, 500, 500}},
                          Case{"too large", {500, 500, 12000, 3000}, {0, 0, 10000, 2000}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keptInside(c.rect, area), c.expected);
    }
}

TEST(Room, DraggedItemsStayInTheirBandAndALineKeepsItsDirection)
{
    Project p = builtIn(u"VarKost.lst"_s);
    Item rising;
    rising.kind = Item::Kind::Line;
    rising.x = 1000;
    rising.y = 400;
    rising.width = 2000;
    // A negative height makes the line rise from its start: it runs from y = 400 up to y = 100.
    // Keeping it in the band must not turn the height positive, which would flip the line.
    rising.height = -300;
    p.pageFooter.items.push_back(rising);
    ProjectEditor editor(p);
    const ItemRef line{BandId::PageFooter, int(p.pageFooter.items.size()) - 1};
    // The distance is far beyond either band. The two items lie in different bands, so each has to
    // stop at the edge of its own and not at a limit shared by the selection.
    editor.moveItems({Title, line}, 100000, 100000);
    const Item& title = editor.project().pageHeader.items[2];
    EXPECT_EQ(title.x + title.width, p.page.printableWidth());
    EXPECT_EQ(title.y + title.height, p.pageHeader.height);
    const Item& moved = editor.project().pageFooter.items.back();
    EXPECT_EQ(moved.width, 2000);
    EXPECT_EQ(moved.height, -300);
    EXPECT_EQ(moved.x + moved.width, p.page.printableWidth());
    EXPECT_EQ(moved.y, p.pageFooter.height); // the line's start is its lower end
}

TEST(Room, ABandTooSmallForItsItemsGrowsBack)
{
    const Project p = builtIn(u"VarKost.lst"_s);
    ProjectEditor editor(p);
    editor.setBandHeight(BandId::PageHeader, 100);
    EXPECT_EQ(editor.project().pageHeader.height, itemsExtent(p.pageHeader.items));
    // Shows that the band did shrink, down to what its items need, and that the request was not
    // simply ignored.
    EXPECT_LT(editor.project().pageHeader.height, p.pageHeader.height);
    // and a page too small for a band cuts it, moving the items back in
    PageSetup small = p.page;
    small.width = 6000;
    small.height = 5000;
    small.marginLeft = 4500; // leaves less than the least printable width
    editor.setPage(small);
    const Project& now = editor.project();
    // The page is accepted although its margins leave too little, and the printable width ends up
    // exactly at the minimum.
    EXPECT_EQ(now.page.printableWidth(), limits::MinPrintable);
    // QRect::right() is x + width - 1, so 1 is added to get the item's real right edge.
    for (const Item& item : now.pageHeader.items)
        EXPECT_LE(itemRect(item).right() + 1, now.page.printableWidth());
}

// --- saving -------------------------------------------------------------------------

TEST(RoundTrip, EveryBuiltInProjectComesBackIdenticalThroughTheDesignersSave)
{
    QTemporaryDir dir;
    for (const QString& name : BuiltInNames) {
        SCOPED_TRACE(qPrintable(name));
        const Project original = builtIn(name);
        DesignerRequest request;
        // The built-in projects include cards as well as lists, so the type is taken from the
        // project itself.
        request.type = original.type;
        request.projectName = name;
        request.saveFile = dir.filePath(name);
        request.sourceFile = BuiltIn + u'/' + name;
        request.defaultFile = request.sourceFile;
        DesignerWindow window(request);
        // Checked before saving, so that a difference from loading is not mistaken for one from
        // the save.
        ASSERT_EQ(window.editor().project(), original);
        ASSERT_TRUE(window.save());
        QFile saved(request.saveFile);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        const std::optional<Project> back = parseProject(bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, original);
        // Equal projects show that nothing is lost between memory and file; equal bytes show in
        // addition that saving the same project twice gives the same file.
        EXPECT_EQ(saveProject(*back), bytes);
    }
}

// --- the window ---------------------------------------------------------------------

TEST_F(DesignerWindowTest, TitleNamesTheFileAndMarksUnsavedChanges)
{
    DesignerWindow window(request);
    EXPECT_EQ(window.windowTitle(), u"Report-Designer – VarKost.lst"_s);
    window.editor().moveItems({Title}, 0, 100);
    EXPECT_EQ(window.windowTitle(), u"Report-Designer – VarKost.lst *"_s);
    // The star has to go although the project still differs from the built-in one: it marks what
    // is not saved, not what is not standard.
    ASSERT_TRUE(window.save());
    EXPECT_EQ(window.windowTitle(), u"Report-Designer – VarKost.lst"_s);
}

TEST_F(DesignerWindowTest, ClosingWithChangesAsksAndEachAnswerDoesWhatItSays)
{
    struct Case {
        dbui::Button answer;
        bool closes, saved;
    };
    // Cancel keeps the window and writes nothing, No closes without a file, Yes writes the file
    // and then closes.
    for (const Case& c :
         {Case{dbui::Button::Cancel, false, false}, Case{dbui::Button::No, true, false},
          Case{dbui::Button::Yes, true, true}}) {
        SCOPED_TRACE(int(c.answer));
        // The file of an earlier case would spoil the check for its existence below, so each round
        // starts without one.
        QFile::remove(request.saveFile);
        boxes.messages.clear();
        DesignerWindow window(request);
        window.show();
        window.editor().moveItems({Title}, 0, 100);
        // Queued before reject(), because the question is asked and answered inside that call.
        boxes.queueAnswer(c.answer);
        window.reject();
        ASSERT_EQ(boxes.messages.size(), 1);
        EXPECT_EQ(boxes.messages[0].text, u"Änderungen am Report speichern?"_s);
        EXPECT_EQ(boxes.messages[0].buttons,
                  (QList<dbui::Button>{dbui::Button::Yes, dbui::Button::No, dbui::Button::Cancel}));
        EXPECT_EQ(window.isVisible(), !c.closes);
        EXPECT_EQ(QFile::exists(request.saveFile), c.saved);
    }
    // without changes nothing is asked
    boxes.messages.clear();
    // The Yes case has left its file behind. A window opened now has no edit of its own, so it
    // closes without a question.
    DesignerWindow window(request);
    window.show();
    window.reject();
    EXPECT_TRUE(boxes.messages.isEmpty());
    EXPECT_FALSE(window.isVisible());
}

// A project is small enough to sit in the file's buffer until the end: a disk that is full
// then must still fail the save, not leave a cut-off project in place of the old one.
TEST_F(DesignerWindowTest, AFullDiskFailsTheSaveAndKeepsTheOldProject)
{
    {
        QFile alt(request.saveFile);
        ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
        // Two bytes stand in for the old project; they are easy to recognise when the file is read
        // again at the end.
        alt.write("{}");
    }
    DesignerWindow window(request);
    window.editor().moveItems({Title}, 0, 100);
    // Starts as true, so that only the result of save() can make the check below pass.
    bool gespeichert = true;
    {
        // Lives for this one save; the checks below run after it has been destroyed.
        const Dateigrenze voll(64);
        gespeichert = window.save();
    }
    EXPECT_FALSE(gespeichert);
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0].kind, dbui::MessageKind::Error);
    EXPECT_TRUE(boxes.messages[0].text.startsWith(u"Der Report kann nicht in"_s))
        << qPrintable(boxes.messages[0].text);
    // The edit still counts as unsaved after the failure, so the user can save again or is asked
    // on closing.
    EXPECT_FALSE(window.editor().undoStack()->isClean());
    QFile alt(request.saveFile);
    ASSERT_TRUE(alt.open(QIODevice::ReadOnly));
    // The old bytes can survive only if the file is replaced after the new content has been
    // written completely.
    EXPECT_EQ(alt.readAll(), QByteArray("{}"));
}

TEST_F(DesignerWindowTest, AFolderThatCannotBeWrittenSaysSoAndKeepsTheWork)
{
    {
        // A folder that is gone: the same message with its reason.
        DesignerRequest gone = request;
        // The folder "weg" is not created anywhere in the test, so the save fails for a missing
        // folder and not for missing rights.
        gone.saveFile = dir.filePath(u"weg/VarKost.lst"_s);
        DesignerWindow window(gone);
        window.editor().moveItems({Title}, 0, 100);
        EXPECT_FALSE(window.save());
        ASSERT_EQ(boxes.messages.size(), 1);
        EXPECT_EQ(boxes.messages[0].kind, dbui::MessageKind::Error);
        EXPECT_TRUE(boxes.messages[0].text.contains(u"gibt es nicht"_s))
            << qPrintable(boxes.messages[0].text);
        EXPECT_FALSE(window.editor().undoStack()->isClean());
        boxes.messages.clear();
    }
    // Without the owner's write right no file can be created in the directory, while it can still
    // be listed and entered.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(dir.path()).isWritable())
        GTEST_SKIP() << "running with rights that ignore the directory's permissions";
    DesignerWindow window(request);
    window.show();
    window.editor().moveItems({Title}, 0, 100);
    EXPECT_FALSE(window.save());
    // The rights come back before the checks, because a failed ASSERT ends the test and the
    // temporary directory could then not be cleaned up.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0].kind, dbui::MessageKind::Error);
    EXPECT_TRUE(boxes.messages[0].text.contains(u"dürfen keine Dateien angelegt werden"_s))
        << qPrintable(boxes.messages[0].text);
    EXPECT_FALSE(window.editor().undoStack()->isClean());
    // closing then asks, and a failed save keeps the window open
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Yes starts a save that cannot succeed. Closing has to be given up then, or the edit would be
    // lost with the window.
    boxes.queueAnswer(dbui::Button::Yes);
    window.reject();
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(DesignerWindowTest, AFileChangedMeanwhileIsNotOverwrittenWithoutAsking)
{
    DesignerWindow window(request);
    window.editor().moveItems({Title}, 0, 100);
    {
        // The file appears after the window was opened, when there was none. The window therefore
        // has to compare the file with what it found on opening, not just with its own last save.
        QFile other(request.saveFile);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("from elsewhere");
    }
    // No makes save() return false and leaves the foreign content untouched; the Yes further down
    // overwrites it.
    boxes.queueAnswer(dbui::Button::No);
    EXPECT_FALSE(window.save());
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0].kind, dbui::MessageKind::Confirmation);
    EXPECT_EQ(savedBytes(), "from elsewhere");
    boxes.queueAnswer(dbui::Button::Yes);
    EXPECT_TRUE(window.save());
    // savedBytes() goes through parseProject again, so a file that cannot be read as a project
    // fails the comparison too.
    EXPECT_EQ(parseProject(savedBytes()), window.editor().project());
    // our own file again: saved without a question
    window.editor().moveItems({Title}, 0, 100);
    EXPECT_TRUE(window.save());
    // The two messages are the two questions from above. After the overwriting the file counts as
    // the window's own, so the third save adds none.
    EXPECT_EQ(boxes.messages.size(), 2);
}

TEST_F(DesignerWindowTest, BackToTheDefaultAsksThenDropsTheUsersFile)
{
    DesignerWindow window(request);
    window.editor().moveItems({Title}, 0, 500);
    // Creates the user's file that the action is meant to drop; without it the checks for its
    // existence would say nothing.
    ASSERT_TRUE(window.save());
    boxes.queueAnswer(dbui::Button::No);
    window.action(u"Zurück zum Standard"_s)->trigger();
    EXPECT_TRUE(QFile::exists(request.saveFile));
    EXPECT_NE(window.editor().project(), builtIn(u"VarKost.lst"_s));
    // Yes deletes the saved file and loads the default again. The undo stack has to be clean
    // afterwards, since there is nothing left to save.
    boxes.queueAnswer(dbui::Button::Yes);
    window.action(u"Zurück zum Standard"_s)->trigger();
    EXPECT_FALSE(QFile::exists(request.saveFile));
    EXPECT_EQ(window.editor().project(), builtIn(u"VarKost.lst"_s));
    EXPECT_TRUE(window.editor().undoStack()->isClean());
    EXPECT_EQ(boxes.messages.size(), 2);
}

TEST_F(DesignerWindowTest, KeysMoveAndResizeTheSelectionAndUndoIt)
{
    DesignerWindow window(request);
    window.show();
    window.activateWindow();
    // Shortcuts and keyboard focus need an active window, so the test waits for it before sending
    // keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.scene().select({Title});
    window.view()->setFocus();
    // A copy, because the edits below change the item in the editor's project.
    const Item start = window.editor().project().pageHeader.items[2];
    struct Case {
        QKeyCombination key;
        // Expected change of position and size: an arrow key moves by 100, Shift makes the step
        // 10, and Ctrl changes the size instead of the position.
        Hmm dx, dy, dw, dh;
    };
    // The title spans the printable width: it is made narrower before it can move sideways.
    for (const Case& c :
         {Case{Qt::CTRL | Qt::Key_Left, 0, 0, -100, 0}, Case{Qt::Key_Right, 100, 0, 0, 0},
          Case{Qt::Key_Down, 0, 100, 0, 0}, Case{Qt::SHIFT | Qt::Key_Left, -10, 0, 0, 0},
          Case{Qt::CTRL | Qt::SHIFT | Qt::Key_Up, 0, 0, 0, -10}}) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // Taken anew for each key, so a row shows only its own effect and not that of the rows
        // before it.
        const Item before = window.editor().project().pageHeader.items[2];
        QTest::keyClick(window.view(), c.key.key(), c.key.keyboardModifiers());
        const Item& after = window.editor().project().pageHeader.items[2];
        EXPECT_EQ(after.x - before.x, c.dx);
        EXPECT_EQ(after.y - before.y, c.dy);
        EXPECT_EQ(after.width - before.width, c.dw);
        EXPECT_EQ(after.height - before.height, c.dh);
        // The selection has to outlast the edit, or the next key would have nothing to act on.
        EXPECT_EQ(window.scene().selectedRefs(), QList<ItemRef>{Title});
    }
    // Five undos for five keys: no key follows itself, so none of the steps have merged.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(window.view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window.editor().project().pageHeader.items[2], start);
    // Redo brings back only the first step, Ctrl+Left, which made the title 100 narrower.
    QTest::keyClick(window.view(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(window.editor().project().pageHeader.items[2].width, start.width - 100);
    const std::size_t count = window.editor().project().pageHeader.items.size();
    QTest::keyClick(window.view(), Qt::Key_Delete);
    EXPECT_EQ(window.editor().project().pageHeader.items.size(), count - 1);
    // Index 2 now holds the item that followed the title; its different text shows that the title
    // was deleted and not a neighbour.
    EXPECT_NE(window.editor().project().pageHeader.items[2].text, start.text);
}

TEST_F(DesignerWindowTest, CopyAndPasteGoThroughTheClipboard)
{
    DesignerWindow window(request);
    window.scene().select({Title});
    window.copy();
    ASSERT_EQ(boxes.clipboardWrites.size(), 1);
    // Pasting goes into the current band, not into the one the item was copied from.
    window.scene().setCurrentBand(BandId::PageFooter);
    window.paste();
    const Item& copy = window.editor().project().pageFooter.items.back();
    EXPECT_EQ(copy.text, u"Variable Kosten"_s);
    // The pasted copy replaces the title as the selection, so that it can be moved at once.
    EXPECT_EQ(window.scene().selectedRefs().size(), 1);
    EXPECT_EQ(window.scene().selectedRefs().first().band, BandId::PageFooter);
    // Text from another program is no list of items; pasting it must neither fail nor change the
    // project.
    boxes.clipboard = u"no project"_s;
    const Project before = window.editor().project();
    window.paste();
    EXPECT_EQ(window.editor().project(), before);
}

TEST_F(DesignerWindowTest, ANameDroppedOnThePageBecomesAValueOrAColumn)
{
    DesignerWindow window(request);
    PageScene& scene = window.scene();
    // The drop point is given relative to the footer's origin and snaps to the grid of 100: 1234
    // becomes 1200 and 56 becomes 100.
    const QPointF footer = scene.bandOrigin(BandId::PageFooter) + QPointF(1234, 56);
    // The flag tells fields from variables. IdentNummer is one of the request's variables and
    // becomes a value item; ReparaturKosten is a field and, dropped on the data row, becomes a
    // column.
    window.insertName(u"IdentNummer"_s, false, footer);
    const Item& value = window.editor().project().pageFooter.items.back();
    EXPECT_EQ(value.kind, Item::Kind::Value);
    EXPECT_EQ(value.text, u"IdentNummer"_s);
    EXPECT_EQ(value.x, 1200);
    EXPECT_EQ(value.y, 100);
    const auto columns = window.editor().project().columns.size();
    window.insertName(u"ReparaturKosten"_s, true,
                      scene.bandOrigin(BandId::DataRow) + QPointF(100, 100));
    ASSERT_EQ(window.editor().project().columns.size(), columns + 1);
    // The column stores names in braces, not the sample values; its title refers to the field's
    // own "Titel." entry.
    EXPECT_EQ(window.editor().project().columns.back().content, u"{ReparaturKosten}"_s);
    EXPECT_EQ(window.editor().project().columns.back().title, u"{Titel.ReparaturKosten}"_s);
    // The new column is appended, so its index equals the former number of columns.
    EXPECT_EQ(scene.selectedColumn(), int(columns));
}

TEST_F(DesignerWindowTest, ANameTheReportDoesNotOfferIsMarkedAndPrintsEmpty)
{
    DesignerWindow window(request);
    Item item;
    item.text = u"Maschine {GibtEsNicht} {IdentNummer}"_s;
    item.width = 5000;
    item.height = 500;
    const ItemRef ref = window.editor().addItem(BandId::ReportEnd, item, u"Einfügen"_s);
    const ElementGraphic* graphic = window.scene().graphicOf(ref);
    ASSERT_NE(graphic, nullptr);
    // IdentNummer stands in the same text but is offered by the request, so only the other name is
    // listed.
    EXPECT_EQ(graphic->unknown(), QStringList{u"GibtEsNicht"_s});
    EXPECT_TRUE(graphic->toolTip().contains(u"GibtEsNicht"_s));
    // The counter-check: an item whose names are known must not be marked.
    const ElementGraphic* title = window.scene().graphicOf(Title);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->unknown().isEmpty());

    window.setPreviewShown(true);
    const DocumentData* data = window.preview()->document().data();
    ASSERT_NE(data, nullptr);
    // The unknown name prints as nothing while the spaces around it stay, hence the two spaces
    // before B-101.
    EXPECT_TRUE(std::count(data->texts.begin(), data->texts.end(), u"Maschine  B-101"_s) > 0);
}

TEST_F(DesignerWindowTest, AMissingPictureShowsAPlaceholder)
{
    DesignerWindow window(request);
    // The file name is queued before the action asks for it. No such file is created, yet the item
    // has to be inserted and selected.
    boxes.queueFileName(dir.filePath(u"fehlt.png"_s));
    window.action(u"Bild…"_s)->trigger();
    ASSERT_EQ(window.scene().selectedRefs().size(), 1);
    const ElementGraphic* picture = window.scene().graphicOf(window.scene().selectedRefs().first());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->item().kind, Item::Kind::Picture);
    EXPECT_TRUE(picture->pictureMissing());
}

TEST_F(DesignerWindowTest, ThePanelEditsTheSelectedItemAsOneStep)
{
    DesignerWindow window(request);
    window.scene().select({Title});
    PropertyPanel* panel = window.panel();
    ASSERT_EQ(panel->mode(), PropertyPanel::Mode::Item);
    // Selected first, so that the typed letters replace the old text instead of being added to it.
    panel->textEdit()->selectAll();
    QTest::keyClicks(panel->textEdit(), u"Kosten"_s);
    panel->boldBox()->setChecked(false);
    EXPECT_EQ(window.editor().project().pageHeader.items[2].text, u"Kosten"_s);
    EXPECT_FALSE(window.editor().project().pageHeader.items[2].font.bold);
    // The six letters merge into one step. The second step also shows that the title was bold
    // before, since setChecked(false) on a box without a tick signals nothing.
    EXPECT_EQ(window.editor().undoStack()->count(), 2); // the typing, the check box
    EXPECT_TRUE(window.statusLabel()->text().contains(u"Kosten"_s));
}

// A width typed in for a column is kept as it is, on the page and in print; the box
// "Feste Breite" ticked off lets the print fit the column again.
TEST_F(DesignerWindowTest, AColumnWidthTypedInIsKeptUntilItsBoxIsTickedOff)
{
    DesignerWindow window(request);
    // No items, but column 0: this selection switches the panel to its column mode.
    window.scene().select({}, 0);
    PropertyPanel* panel = window.panel();
    ASSERT_EQ(panel->mode(), PropertyPanel::Mode::Column);
    auto* fest = panel->findChild<QCheckBox*>(u"Feste Breite"_s);
    ASSERT_NE(fest, nullptr);
    EXPECT_FALSE(fest->isChecked());
    // The box counts in millimetres and the project in hundredths of them, so 41.0 arrives as
    // 4100. Changing the width also sets fixedWidth, and the box "Feste Breite" has to follow.
    panel->widthBox()->setValue(41.0);
    const Column& column = window.editor().project().columns[0];
    EXPECT_EQ(column.width, 4100);
    EXPECT_TRUE(column.fixedWidth);
    EXPECT_TRUE(fest->isChecked());
    const ColumnGraphic* shown = window.scene().columnGraphic(0);
    ASSERT_NE(shown, nullptr);
    // the frame on the page is the printed width (and the 1.2 mm resize grip beside it)
    EXPECT_EQ(shown->boundingRect().width(), 4100 + 120);

    // The way back: taking the tick away has to clear the flag in the project, not only in the
    // panel.
    fest->setChecked(false);
    EXPECT_FALSE(window.editor().project().columns[0].fixedWidth);
}

struct StyleCase {
    const char* name;
    // Works the panel as a user would and has to end in a single undo step for all the texts
    // together.
    std::function<void(PropertyPanel&)> change;
    /// What the change makes of each text; `first` is the first one as it was (the panel
    /// shows its style).
    std::function<void(Item& text, const Item& first)> expected;
};

class ThePanelStylesSeveralItems : public DesignerWindowTest,
                                   public ::testing::WithParamInterface<StyleCase> {};

// The texts of a selection take the changed property, each keeping the rest of its style;
// the line among them stays as it was, and one undo takes it all back.
TEST_P(ThePanelStylesSeveralItems, AsOneStep)
{
    DesignerWindow window(request);
    // Three texts and a line. Item 3 is left out on purpose, to show that an unselected neighbour
    // stays untouched.
    const QList<ItemRef> refs{
        {BandId::PageHeader, 0}, {BandId::PageHeader, 1}, Title, {BandId::PageHeader, 4}};
    const Project before = window.editor().project();
    // The test relies on item 4 of the built-in project being a line; it stops here if that ever
    // changes.
    ASSERT_EQ(before.pageHeader.items[4].kind, Item::Kind::Line);
    window.scene().select(refs);
    PropertyPanel& panel = *window.panel();
    ASSERT_EQ(panel.mode(), PropertyPanel::Mode::Several);
    GetParam().change(panel);
    EXPECT_EQ(window.editor().undoStack()->count(), 1);
    const Project& after = window.editor().project();
    for (std::size_t i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        // The expectation starts from the text's own former state, so a property that was
        // overwritten along with the changed one would show.
        Item expected = before.pageHeader.items[i];
        // The first text is passed along because the toggles follow it: if it was bold, all three
        // texts end up not bold, even one that was not bold before.
        GetParam().expected(expected, before.pageHeader.items[0]);
        EXPECT_EQ(after.pageHeader.items[i], expected);
    }
    EXPECT_EQ(after.pageHeader.items[4], before.pageHeader.items[4]);
    EXPECT_EQ(after.pageHeader.items[3], before.pageHeader.items[3]); // not selected
    // The edit must not drop or reorder the selection, so that a second property can be set right
    // after the first.
    EXPECT_EQ(window.scene().selectedRefs(), refs);
    window.editor().undoStack()->undo();
    EXPECT_EQ(window.editor().project(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Properties, ThePanelStylesSeveralItems,
    ::testing::Values(
        StyleCase{"TypedFontSize",
                  [](PropertyPanel& p) {
                      p.fontSizeBox()->selectAll();
                      QTest::keyClicks(p.fontSizeBox(), u"11"_s); // 1, then 11: one step
                  },
                  [](Item& text, const Item&) { text.font.pointSize = 11; }},
        StyleCase{"Bold", [](PropertyPanel& p) { p.boldBox()->click(); },
                  [](Item& text, const Item& first) { text.font.bold = !first.font.bold; }},
        StyleCase{"Italic", [](PropertyPanel& p) { p.italicBox()->click(); },
                  [](Item& text, const Item& first) { text.font.italic = !first.font.italic; }},
        StyleCase{"RightAligned",
                  [](PropertyPanel& p) {
                      p.alignBox()->setCurrentIndex(int(Align::Right));
                      // Setting the index from code does not emit activated(), which Qt reserves
                      // for a choice by the user, so the test sends it itself.
                      emit p.alignBox()->activated(int(Align::Right));
                  },
                  [](Item& text, const Item&) { text.align = Align::Right; }}),
    [](const ::testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

TEST_F(DesignerWindowTest, TheFittedPageFollowsTheWindowsSizeUntilTheUserZooms)
{
    DesignerWindow window(request);
    window.resize(1100, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The page's width and some air in the viewport (give or take a scroll bar that the
    // fit brings or takes away).
    const auto fits = [&] {
        // Hundredths of a millimetre to pixels at zoom 1: 2540 make an inch of 96 pixels, and 1000
        // are the air beside the page. A page 21000 wide needs 22000 * 96 / 2540, about 831
        // pixels, so a viewport of 1663 pixels gives a zoom of about 2.
        const double pageWidth = (window.editor().project().page.width + 1000) * 96.0 / 2540.0;
        const double fitted = window.view()->viewport()->width() / pageWidth;
        return std::abs(window.zoom() - fitted) < 0.03 * fitted;
    };
    // The events are processed several times, because a resize can lead to further layout, for
    // instance when a scroll bar comes or goes.
    const auto resized = [&](int width) {
        window.resize(width, 800);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    const double small = window.zoom();
    EXPECT_TRUE(fits());
    resized(1800);
    // Fitting alone could hold by chance at one size; the clear growth from 1100 to 1800 shows
    // that the zoom followed the window.
    EXPECT_GT(window.zoom(), small * 1.2);
    EXPECT_TRUE(fits());
    // The user's own zoom stays.
    window.setZoom(1.0);
    resized(1000);
    EXPECT_EQ(window.zoom(), 1.0);
    // Fitting on request also turns the following on again, which the resize after it shows.
    window.fitPageWidth();
    resized(1700);
    EXPECT_TRUE(fits());
}

// A look at the window as a user sees it: build/designer-<name>.png.
TEST_F(DesignerWindowTest, Screenshots)
{
    // A long title for a money column, so that the picture shows how the page deals with it.
    request.fields.append({u"Titel.Untersuchungskosten"_s, u"Untersuchungskosten"_s});
    for (const QString& name : {u"VarKost.lst"_s, u"Stammdat.crd"_s}) {
        request.projectName = name;
        request.saveFile = dir.filePath(name);
        request.sourceFile = BuiltIn + u'/' + name;
        // The second project is a card, so the type has to be set with the names; it also decides
        // below in which band item 2 is selected.
        request.type = builtIn(name).type;
        DesignerWindow window(request);
        window.resize(1400, 900);
        window.show();
        window.scene().select(
            {{request.type == ProjectType::List ? BandId::PageHeader : BandId::Card, 2}});
        // Lets pending layout and painting happen before the picture is taken.
        QApplication::processEvents();
        const QImage shot = window.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        // The name up to its first dot goes into the file name: "VarKost.lst" gives
        // designer-VarKost.png.
        shot.save(QStringLiteral(SCREENSHOT_DIR) + u"/designer-"_s + name.section(u'.', 0, 0) +
                  u".png"_s);
    }
}

} // namespace
