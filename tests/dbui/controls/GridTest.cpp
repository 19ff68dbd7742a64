// The grid: columns and cells from the table, following the cursor, editing in place.

#include "ControlsFixture.h"

#include "dbui/Guard.h"
#include "dbui/controls/DBGrid.h"
#include "engine/Errors.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>

using dbui::DBGrid;
using engine::FieldType;
using engine::TableState;

namespace {

// Tests here share one order of setup: machines() fills the tables, source() wraps the table,
// grid() binds a control to it. Tests that send keys or clicks then call showForm() and focus the
// grid. typeInCell() and clickCell() act as the user, while stored() reads back what has been
// posted.
class Grid : public ControlsTest {
protected:
    // Machines with declared fields: Code is hidden, "Art" shows the code's text.
    engine::Table& machines()
    {
        // Opened and filled before Masch.db, because the "Art" declaration below takes this
        // pointer as its lookup table.
        codes_ = &open(u"Codes.db"_s);
        codes_->insertRecord({u"KLW"_s, u"Kleine Wartung"_s});
        codes_->insertRecord({u"TUV"_s, u"TÜV"_s});
        engine::FieldDecl nr{u"Nr"_s, FieldType::Text, 10};
        nr.caption = u"Ident.-Nr."_s;
        engine::FieldDecl price{u"Preis"_s, FieldType::Money, 0};
        // The pattern is written with a comma for thousands and a point for decimals, yet the
        // output uses German separators: 1234.5 appears as "1.234,50".
        price.displayFormat = u"###,###,##0.00"_s;
        price.displayWidth = 14;
        engine::FieldDecl code{u"Code"_s, FieldType::Text, 3};
        // With this field hidden, the grid columns are Nr 0, Name 1, Preis 2, Datum 3, Aktiv 4 and
        // Art 5. Several tests use these numbers directly, so a new or reordered visible field
        // shifts them.
        code.visible = false;
        engine::FieldDecl art{u"Art"_s, FieldType::Text, 20};
        art.keyField = u"Code"_s;
        art.lookupTable = codes_;
        art.lookupKeyField = u"Code"_s;
        art.lookupResultField = u"Text"_s;
        engine::Table& t = open(u"Masch.db"_s, {nr,
                                                {u"Name"_s, FieldType::Text, 20},
                                                price,
                                                {u"Datum"_s, FieldType::Date, 0},
                                                {u"Aktiv"_s, FieldType::Logical, 0},
                                                code,
                                                art});
        // Six values for seven declared fields: "Art" comes last and gets none, since its text is
        // looked up through "Code". Here TUV leads to "TÜV".
        t.insertRecord({u"A"_s, u"Bagger"_s, 1234.5, QDate(2004, 3, 31), true, u"TUV"_s});
        t.insertRecord({u"B"_s, u"Kran"_s, 0.5, QDate(2005, 1, 2), false, {}});
        // Price, date and logical value are left empty on purpose, so that the display of empty
        // cells is covered for each of these types.
        t.insertRecord({u"C"_s, u"Walze"_s, {}, {}, {}, u"KLW"_s});
        // The tests count on starting at record 1, which is grid row 0.
        t.first();
        return t;
    }

    DBGrid* grid(engine::DataSource& ds)
    {
        // The form is the parent and therefore deletes the grid; tests keep only a plain pointer.
        auto* g = new DBGrid(form_.get());
        form_->layout()->addWidget(g);
        g->setDataSource(&ds);
        return g;
    }

    static QString cell(DBGrid* g, int row, int column)
    {
        return g->model()->index(row, column).data().toString();
    }

    static int column(DBGrid* g, const QString& field)
    {
        // Compares field names, not titles, so "Nr" is found although its header reads
        // "Ident.-Nr.". A field without a visible column, such as "Code", gives -1.
        for (int c = 0; c < g->columnCount(); ++c)
            if (g->columnField(c)->fieldName() == field)
                return c;
        return -1;
    }

    static void clickCell(DBGrid* g, int row, int column)
    {
        // visualRect() answers in viewport coordinates, so the click has to go to the viewport and
        // not to the grid widget.
        const QRect rect = g->visualRect(g->model()->index(row, column));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Types into the current cell as a user does: the first key opens the editor.
    static QWidget* typeInCell(DBGrid* g, const QString& text)
    {
        // Only the first character goes to the grid; the rest goes to whatever widget has the
        // focus afterwards. For "77,25" the grid receives "7" and the editor "7,25". If the focus
        // stays on the grid or is lost, no editor opened and the result is null. The grid must
        // have the focus beforehand.
        QTest::keyClicks(g, text.left(1));
        QWidget* editor = QApplication::focusWidget();
        if (editor == g || !editor)
            return nullptr;
        QTest::keyClicks(editor, text.mid(1));
        return editor;
    }

    QString stored(const QString& nr, const QString& field)
    {
        // Reads through a second opening of the table, which does not see an edit still pending in
        // the test's own table. The marker text for a missing record keeps that case apart from an
        // empty field.
        engine::Table& t = open(u"Masch.db"_s);
        return t.findKey({nr}) ? t.fieldByName(field)->asString() : u"<kein Datensatz>"_s;
    }

    // Set by machines() and null until then.
    engine::Table* codes_ = nullptr;
};

TEST_F(Grid, ShowsTheVisibleFieldsWithTitlesWidthsAndFormattedValues)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    DBGrid* g = grid(ds);

    QStringList titles;
    for (int c = 0; c < g->columnCount(); ++c)
        titles << g->model()->headerData(c, Qt::Horizontal).toString();
    // A declared caption replaces the field name as the title; the other columns fall back to the
    // name. "Code" must not appear.
    EXPECT_EQ(titles, (QStringList{u"Ident.-Nr."_s, u"Name"_s, u"Preis"_s, u"Datum"_s, u"Aktiv"_s,
                                   u"Art"_s}));
    ASSERT_EQ(g->model()->rowCount(), 3);
    const QStringList rows[] = {
        {u"A"_s, u"Bagger"_s, u"1.234,50"_s, u"31.03.2004"_s, u"Wahr"_s, u"TÜV"_s},
        {u"B"_s, u"Kran"_s, u"0,50"_s, u"02.01.2005"_s, u"Falsch"_s, u""_s},
        {u"C"_s, u"Walze"_s, u""_s, u""_s, u""_s, u"Kleine Wartung"_s}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            EXPECT_EQ(cell(g, r, c), rows[r][c]) << "row " << r << " column " << c;

    // 14 characters for the price, the title's width for the short "Aktiv" field
    const int digit = g->fontMetrics().horizontalAdvance(u'0');
    // The lower bound holds the declared 14 characters, the upper one leaves room for margins but
    // not for a much wider column. With a digit of 8 pixels, the width must lie from 112 to 159.
    EXPECT_GE(g->columnWidth(2), 14 * digit);
    EXPECT_LT(g->columnWidth(2), 20 * digit);
    EXPECT_GE(g->columnWidth(4),
              g->horizontalHeader()->fontMetrics().horizontalAdvance(u"Aktiv"_s));
    // painting moved nothing
    EXPECT_EQ(t.recNo(), 1);
}

TEST_F(Grid, FollowsTheCursorAndMovesItWhenTheUserPicksARow)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    DBGrid* g = grid(ds);
    showForm();
    g->setFocus();
    EXPECT_EQ(g->currentIndex().row(), 0);
    EXPECT_EQ(g->model()->headerData(0, Qt::Vertical).toString(), u"▶"_s);

    t.last();
    // Rows count from 0 and records from 1, so the last of three records is row 2.
    EXPECT_EQ(g->currentIndex().row(), 2);
    EXPECT_EQ(g->model()->headerData(2, Qt::Vertical).toString(), u"▶"_s);
    // The marker has to leave the old row as well; checking only the new row would miss a header
    // that was not refreshed.
    EXPECT_EQ(g->model()->headerData(0, Qt::Vertical).toString(), u""_s);

    // Now the other direction: the view's current cell moves the table's cursor. Row 1 is record
    // 2.
    clickCell(g, 1, 1);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(g->selectedColumn(), 1);

    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(t.recNo(), 1);
    QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(t.recNo(), 3);
    // Moving about by mouse or keys must not put the record into edit state.
    EXPECT_EQ(t.state(), TableState::Browse);
}

TEST_F(Grid, TypingInACellEditsTheRecordAndEnterWritesThroughTheField)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    DBGrid* g = grid(ds);
    QSignalSpy edited(g, &DBGrid::edited);
    showForm();
    g->setFocus();
    g->setSelectedColumn(column(g, u"Preis"_s));

    QWidget* editor = typeInCell(g, u"77,25"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), u"77,25"_s);
    // The first keystroke alone starts the edit state and changes the row marker, although the
    // field keeps its old value until the cell is committed.
    EXPECT_EQ(t.state(), TableState::Edit);
    EXPECT_EQ(g->model()->headerData(0, Qt::Vertical).toString(), u"✎"_s);
    EXPECT_GT(edited.count(), 0);
    EXPECT_DOUBLE_EQ(t.fieldByName(u"Preis"_s)->asFloat(), 1234.5) << "written only on commit";

    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits Enter after the editor saw it
    EXPECT_DOUBLE_EQ(t.fieldByName(u"Preis"_s)->asFloat(), 77.25);
    EXPECT_EQ(cell(g, 0, 2), u"77,25"_s);
    // Enter writes the cell into the record buffer only. The second opening of the table still
    // reads 1234,5 until the record is posted.
    EXPECT_EQ(stored(u"A"_s, u"Preis"_s), u"1234,5"_s);

    // moving to another row posts the change
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(stored(u"A"_s, u"Preis"_s), u"77,25"_s);
}

// One entry the field refuses. The label becomes part of the test name, and the message must match
// exactly twice: in the box shown to the user and in the exception thrown by post().
struct BadCell {
    const char* label;
    const char* field;
    const char* typed;
    const char* message;
};

class GridBadValue : public Grid, public ::testing::WithParamInterface<BadCell> {};

TEST_P(GridBadValue, KeepsTheEditorOpenAndStoresNothing)
{
    const BadCell& c = GetParam();
    // The case texts are narrow literals holding umlauts, so they are decoded as UTF-8 before they
    // are compared.
    const QString field = QString::fromUtf8(c.field);
    const QString typed = QString::fromUtf8(c.typed);
    const QString message = QString::fromUtf8(c.message);
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    DBGrid* g = grid(ds);
    showForm();
    g->setFocus();
    const int col = column(g, field);
    g->setSelectedColumn(col);
    // Taken before typing, as the reference for the later checks that the displayed value did not
    // change.
    const QString before = cell(g, 0, col);

    auto* editor = qobject_cast<QLineEdit*>(typeInCell(g, typed));
    // The cast passes a null result through, so this stops both when no editor opened and when it
    // is not a line edit.
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();

    ASSERT_EQ(boxes_.messages.size(), 1);
    EXPECT_EQ(boxes_.messages[0].kind, dbui::MessageKind::Error);
    EXPECT_EQ(boxes_.messages[0].text, message);
    EXPECT_EQ(boxes_.messages[0].buttons, QList<dbui::Button>{dbui::Button::Ok});
    // The same editor object must survive with its text and the focus, so that the user can
    // correct the entry instead of typing it again.
    EXPECT_EQ(g->cellEditor(), editor);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->text(), typed);
    EXPECT_EQ(cell(g, 0, col), before);
    // The record is in edit state but unmodified, because the refused text never reached the
    // field.
    EXPECT_FALSE(t.isModified());

    // Tab and a click on another row are refused the same way
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes_.messages.size(), 2);
    // Row 2 is record 3. The click first tries to commit the open cell, and as that fails, both
    // the cursor and the current cell stay on record 1. The box count grows by one per attempt:
    // Enter, Tab, click.
    clickCell(g, 2, col);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes_.messages.size(), 3) << boxes_.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(g->currentIndex(), g->model()->index(0, col));
    EXPECT_EQ(editor->text(), typed);

    // a post from elsewhere (the navigator) throws the engine's error and stores nothing
    try {
        // Called from code, the refusal arrives as an exception and not as a box. ADD_FAILURE is
        // reached only if post() returns normally.
        t.post();
        ADD_FAILURE() << "post accepted " << c.typed;
    } catch (const engine::DatabaseError& error) {
        EXPECT_EQ(error.message(), message);
    }
    EXPECT_EQ(t.state(), TableState::Edit);
    EXPECT_EQ(stored(u"A"_s, field), t.fieldByName(field)->asString());
    EXPECT_EQ(cell(g, 0, col), before);

    // Escape drops the text, a second Escape the record's edit state
    QTest::keyClick(editor, Qt::Key_Escape);
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_EQ(t.state(), TableState::Browse);
}

// "31.02.2004" has the form of a date but names a day that does not exist, so the check must go
// beyond the pattern. The labels serve as test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridBadValue,
    ::testing::Values(BadCell{"number", "Preis", "zwanzig",
                              "'zwanzig' ist keine gültige Zahl für das Feld 'Preis'"},
                      BadCell{"date", "Datum", "31.02.2004",
                              "'31.02.2004' ist kein gültiges Datum für das Feld 'Datum'"}),
    [](const ::testing::TestParamInfo<BadCell>& info) { return std::string(info.param.label); });

TEST_F(Grid, TabMovesFromCellToCell)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    DBGrid* g = grid(ds);
    QSignalSpy entered(g, &DBGrid::columnEntered);
    showForm();
    g->setFocus();
    g->setSelectedColumn(0);
    // Selecting the start column may itself emit the signal; clearing here makes the count cover
    // the two Tab steps only, 0 to 1 and 1 to 2.
    entered.clear();

    QTest::keyClick(g, Qt::Key_Tab);
    EXPECT_EQ(g->selectedColumn(), 1);
    QWidget* editor = typeInCell(g, u"Mobilkran"_s);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab); // writes, then goes on to the price
    EXPECT_EQ(g->selectedColumn(), 2);
    EXPECT_EQ(t.fieldByName(u"Name"_s)->asString(), u"Mobilkran"_s);
    EXPECT_EQ(entered.count(), 2);
    EXPECT_EQ(entered.last().at(0).toInt(), 2);
    // Tab commits the cell but stays within the record.
    EXPECT_EQ(t.recNo(), 1);
}

TEST_F(Grid, LookupColumnOffersTheKeysAndWritesTheKey)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    DBGrid* g = grid(ds);
    showForm();
    g->setFocus();
    t.setRecNo(2); // "B", no code
    g->setSelectedColumn(column(g, u"Art"_s));

    // F2 opens the editor without typing a character, so the combo box still shows the record's
    // own empty key when it is examined.
    QTest::keyClick(g, Qt::Key_F2);
    auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(box, nullptr);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // The list offers the keys of Codes.db, not their texts, after a blank entry. Record "B" has
    // no code and starts on the blank, which is why one Down reaches "KLW".
    EXPECT_EQ(items, (QStringList{u""_s, u"KLW"_s, u"TUV"_s}));

    QTest::keyClick(box, Qt::Key_Down); // picks "KLW"
    EXPECT_EQ(t.state(), TableState::Edit);
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The edited column is "Art", but the choice is stored in its key field "Code". The cell then
    // shows the text looked up for that key.
    EXPECT_EQ(t.fieldByName(u"Code"_s)->asString(), u"KLW"_s);
    EXPECT_EQ(cell(g, 1, column(g, u"Art"_s)), u"Kleine Wartung"_s);
    t.post();
    EXPECT_EQ(stored(u"B"_s, u"Code"_s), u"KLW"_s);
}

TEST_F(Grid, PendingCellTextIsWrittenByAPostFromElsewhere)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    DBGrid* g = grid(ds);
    showForm();
    g->setFocus();
    g->setSelectedColumn(1);
    ASSERT_NE(typeInCell(g, u"Raupe"_s), nullptr);
    // At this point "Raupe" exists only in the editor. The post has to fetch it from there first,
    // or "Bagger" would remain stored.
    t.post(); // the editor is still open
    EXPECT_EQ(stored(u"A"_s, u"Name"_s), u"Raupe"_s);
    EXPECT_EQ(cell(g, 0, 1), u"Raupe"_s);
}

TEST_F(Grid, ReadOnlyGridOpensNoEditor)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    DBGrid* g = grid(ds);
    showForm();
    g->setFocus();
    g->setReadOnly(true);
    g->setSelectedColumn(1);
    // Typing, F2 and a double click are each tried as a way to open an editor. Ctrl+Delete must
    // not even ask, hence the check for no messages at the end.
    EXPECT_EQ(typeInCell(g, u"x"_s), nullptr);
    QTest::keyClick(g, Qt::Key_F2);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {},
                       g->visualRect(g->model()->index(0, 1)).center());
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(g->cellEditor(), nullptr);
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_TRUE(boxes_.messages.isEmpty());
}

TEST_F(Grid, APendingNewRowShowsTheBufferUntilPostedOrCancelled)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    DBGrid* g = grid(ds);
    t.setRecNo(2);

    t.insert(); // before "B"
    // The pending record counts as a row of its own: three stored records plus the new one. It
    // sits at row 1 and pushes "B" down to row 2.
    ASSERT_EQ(g->model()->rowCount(), 4);
    EXPECT_EQ(g->currentIndex().row(), 1);
    EXPECT_EQ(g->model()->headerData(1, Qt::Vertical).toString(), u"*"_s);
    EXPECT_EQ(cell(g, 1, 0), u""_s);
    EXPECT_EQ(cell(g, 2, 0), u"B"_s);
    t.fieldByName(u"Nr"_s)->setAsString(u"AB"_s);
    t.fieldByName(u"Code"_s)->setAsString(u"KLW"_s);
    EXPECT_EQ(cell(g, 1, 0), u"AB"_s);
    // Column 5 is "Art": the lookup follows the code in the unposted buffer, not a stored value.
    EXPECT_EQ(cell(g, 1, 5), u"Kleine Wartung"_s);

    t.cancel();
    EXPECT_EQ(g->model()->rowCount(), 3);
    EXPECT_EQ(cell(g, 1, 0), u"B"_s);

    t.append();
    t.fieldByName(u"Nr"_s)->setAsString(u"0"_s);
    EXPECT_EQ(cell(g, 3, 0), u"0"_s);
    // The row was at index 3 while pending. "0" sorts before "A", so posting moves it to row 0,
    // and the current row must go with it.
    t.post(); // sorts first by its key
    EXPECT_EQ(g->model()->rowCount(), 4);
    EXPECT_EQ(cell(g, 0, 0), u"0"_s);
    EXPECT_EQ(g->currentIndex().row(), 0) << t.recNo() << " " << g->tableModel()->currentRow();
}

TEST_F(Grid, ControlDeleteAsksFirst)
{
    engine::Table& t = machines();
    engine::DataSource& ds = source(t);
    DBGrid* g = grid(ds);
    showForm();
    g->setFocus();
    t.setRecNo(2);

    // The answer is queued before the key press, because the question is asked and answered while
    // the key is handled. Cancel must leave all three records.
    boxes_.queueAnswer(dbui::Button::Cancel);
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(t.recordCount(), 3);
    boxes_.queueAnswer(dbui::Button::Ok);
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(stored(u"B"_s, u"Name"_s), u"<kein Datensatz>"_s);
    ASSERT_EQ(boxes_.messages.size(), 2);
    EXPECT_EQ(boxes_.messages[0].text, u"Datensatz löschen?"_s);
    EXPECT_EQ(boxes_.messages[0].kind, dbui::MessageKind::Confirmation);
    // After the deletion the cursor stands on the following record, "C". Its row is taken from the
    // current index, so the check covers cursor and view together.
    EXPECT_EQ(cell(g, g->currentIndex().row(), 0), u"C"_s);
}

TEST_F(Grid, ALargeTableIsReadOnlyAsFarAsItIsShown)
{
    engine::Table& t = open(u"Masch.db"_s);
    engine::Database& db = engine::Session::defaultSession().database(u"Test"_s);
    // A single transaction for all 5000 inserts spares the database a commit per row.
    db.transaction([&] {
        QSqlQuery& q =
            db.prepared(u"INSERT INTO masch (\"Nr\", \"Name\", \"Preis\") VALUES (?, ?, ?)"_s);
        for (int i = 0; i < 5000; ++i) {
            // Zero padding makes text order equal number order, M00000 to M04999, so the last
            // record is number 4999.
            q.bindValue(0, u"M%1"_s.arg(i, 5, 10, QLatin1Char('0')));
            q.bindValue(1, u"Maschine %1"_s.arg(i));
            q.bindValue(2, i * 1.5);
            db.exec(q);
        }
    });
    // The rows were inserted by SQL, past the open table, so the change is announced by hand
    // before the grid is bound.
    db.touch(u"masch"_s, nullptr);
    engine::DataSource& ds = source(t);
    DBGrid* g = grid(ds);
    g->resize(600, 400);
    showForm();
    QCoreApplication::processEvents();
    ASSERT_EQ(g->model()->rowCount(), 5000);
    // The cost of reading each cell once. The limit of a twentieth equals 250 full rows, well
    // above what a 400 pixel high grid shows and far below a sweep through the table.
    const quint64 all = quint64(5000) * quint64(g->columnCount());

    // Measures the cell reads of one change as a difference of the model's running counter. The
    // repaint and the event loop run inside the measurement, so that reads caused by delayed
    // drawing are counted too.
    auto readsFor = [&](const std::function<void()>& change) {
        const quint64 before = g->tableModel()->cellReads();
        change();
        g->repaint();
        QCoreApplication::processEvents();
        return g->tableModel()->cellReads() - before;
    };
    EXPECT_LT(readsFor([&] { t.last(); }), all / 20);
    EXPECT_EQ(g->currentIndex().row(), 4999);
    EXPECT_LT(readsFor([&] {
                  // Posting one changed record must not make the grid read the other rows again.
                  t.edit();
                  t.fieldByName(u"Name"_s)->setAsString(u"Letzte"_s);
                  t.post();
              }),
              all / 20);
    EXPECT_EQ(cell(g, 4999, 1), u"Letzte"_s);
    EXPECT_LT(readsFor([&] { t.first(); }), all / 20);
}

} // namespace
