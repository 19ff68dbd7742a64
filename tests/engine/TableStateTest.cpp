// The cursor's states, events, keys and the cursor position after changes.

#include "EngineFixture.h"

#include "engine/Errors.h"

using engine::DatabaseError;
using engine::SilentAbort;
using engine::TableState;

// The steps build on one another: the row B stored first is edited, cancelled and edited again,
// and A joins it later. A step added in between must leave both rows as the later counts and name
// lists expect them.
TEST_F(EngineTest, InsertPostEditCancelAndDeleteMoveThroughTheStates)
{
    engine::Table& t = open(u"Masch.db"_s);
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_TRUE(t.eof());

    // edit on an empty table begins a new row
    t.edit();
    EXPECT_EQ(t.state(), TableState::Insert);
    t.fieldByName(u"Nr"_s)->setAsString(u"B"_s);
    t.post();
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(t.recordCount(), 1);

    // post and cancel in browse state do nothing
    t.post();
    t.cancel();
    EXPECT_EQ(t.state(), TableState::Browse);

    t.edit();
    t.fieldByName(u"Name"_s)->setAsString(u"Bagger"_s);
    EXPECT_TRUE(t.isModified());
    t.cancel();
    // Cancel drops the pending values and the field reads the stored row again. Its name is empty
    // because B was posted with only Nr filled in.
    EXPECT_EQ(t.fieldByName(u"Name"_s)->asString(), u""_s);

    t.edit();
    t.fieldByName(u"Name"_s)->setAsString(u"Bagger"_s);
    t.post();
    EXPECT_EQ(t.fieldByName(u"Name"_s)->asString(), u"Bagger"_s);

    // a new row pending, then dropped by delete without touching the stored row
    t.insert();
    t.fieldByName(u"Nr"_s)->setAsString(u"C"_s);
    // In insert state remove gives up only the pending row C, so B is still there and the count
    // stays 1.
    t.remove();
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(t.recordCount(), 1);

    // writing in browse state is refused
    EXPECT_THROW(t.fieldByName(u"Name"_s)->setAsString(u"x"_s), DatabaseError);

    // moving away from a modified row posts it; from an unmodified one cancels it
    addMachines(t, {u"A"_s});
    // Rows come in key order, so first stands on A although B was stored before it. The name Auto
    // therefore goes to A, and the list below reads Auto, Bagger.
    t.first();
    t.edit();
    t.fieldByName(u"Name"_s)->setAsString(u"Auto"_s);
    t.next();
    EXPECT_EQ(column(t, u"Name"_s), (QStringList{u"Auto"_s, u"Bagger"_s}));
    t.insert();
    // Nothing was written into the new row, so moving on discards it. Were it posted instead, the
    // count would be 3.
    t.next();
    EXPECT_EQ(t.recordCount(), 2);

    // closing drops a pending change
    t.first();
    t.edit();
    t.fieldByName(u"Name"_s)->setAsString(u"weg"_s);
    t.close();
    // Only opening again shows what was stored: had close posted the change, A would now be called
    // "weg".
    t.open();
    EXPECT_EQ(column(t, u"Name"_s), (QStringList{u"Auto"_s, u"Bagger"_s}));
}

TEST_F(EngineTest, CursorAfterDeleteStandsOnTheFollowingRowOrTheNewLast)
{
    engine::Table& t = open(u"Masch.db"_s);
    addMachines(t, {u"A"_s, u"B"_s, u"C"_s, u"D"_s});
    t.first();
    t.next(); // B
    t.remove();
    EXPECT_EQ(t.fieldByName(u"Nr"_s)->asString(), u"C"_s);
    t.last(); // D
    t.remove();
    EXPECT_EQ(t.fieldByName(u"Nr"_s)->asString(), u"C"_s);
    // Row numbers count from 1 and close up after a delete: with B and D gone, A is 1 and C is 2.
    EXPECT_EQ(t.recNo(), 2);
    // The first call takes C and the cursor falls back to A, the second takes A. With no row left,
    // eof and bof hold together and a further remove throws.
    t.remove();
    t.remove();
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());
    EXPECT_THROW(t.remove(), DatabaseError);

    // deleting while editing deletes the row with its pending change
    addMachines(t, {u"E"_s});
    // The table has a row again, so this edits E and does not begin a new one. That is why remove
    // deletes a stored row here, where in insert state it would only drop the pending one.
    t.edit();
    t.fieldByName(u"Name"_s)->setAsString(u"x"_s);
    t.remove();
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(t.state(), TableState::Browse);
}

TEST_F(EngineTest, WalkingSetsEofAndBofLikeADesktopTableEngine)
{
    engine::Table& t = open(u"Masch.db"_s);
    addMachines(t, {u"C"_s, u"A"_s, u"B"_s});
    EXPECT_EQ(column(t, u"Nr"_s), (QStringList{u"A"_s, u"B"_s, u"C"_s})); // key order
    t.last();
    // After last, eof is already true while the cursor still stands on a row, so a loop that tests
    // eof must start from first.
    EXPECT_TRUE(t.eof());
    QStringList backwards;
    // Reaching A does not yet set bof; only the prior that finds no earlier row does. Otherwise
    // the loop would end before A was collected.
    for (t.last(); !t.bof(); t.prior())
        backwards << t.fieldByName(u"Nr"_s)->asString();
    EXPECT_EQ(backwards, (QStringList{u"C"_s, u"B"_s, u"A"_s}));
    t.setRecNo(2);
    EXPECT_EQ(t.fieldByName(u"Nr"_s)->asString(), u"B"_s);
    // Five steps from row 2 of 3 overshoot the end: the cursor stops at C and sets eof instead of
    // failing.
    t.moveBy(5);
    EXPECT_EQ(t.fieldByName(u"Nr"_s)->asString(), u"C"_s);
    EXPECT_TRUE(t.eof());
}

TEST_F(EngineTest, BeforeEventsRefuseAndKeepTheRecordInItsState)
{
    engine::Table& t = open(u"Masch.db"_s);
    int afterPosts = 0;
    QString seenAfterPost;
    t.beforePost = [](engine::Table& table) {
        if (table.fieldByName(u"Name"_s)->asString().isEmpty())
            throw SilentAbort();
    };
    t.afterPost = [&](engine::Table& table) {
        ++afterPosts;
        seenAfterPost = table.fieldByName(u"Name"_s)->asString();
    };
    t.insert();
    t.fieldByName(u"Nr"_s)->setAsString(u"A"_s);
    // The exception from beforePost reaches the caller before anything is stored, so the row stays
    // pending with its values and afterPost does not run.
    EXPECT_THROW(t.post(), SilentAbort);
    EXPECT_EQ(t.state(), TableState::Insert);
    EXPECT_EQ(t.fieldByName(u"Nr"_s)->asString(), u"A"_s);
    EXPECT_EQ(afterPosts, 0);

    t.fieldByName(u"Name"_s)->setAsString(u"Raupe"_s);
    // The same pending row is posted again without a new insert; the name now satisfies the
    // handler.
    t.post();
    EXPECT_EQ(afterPosts, 1);
    EXPECT_EQ(seenAfterPost, u"Raupe"_s);

    // a refused insert leaves browse state and the current row alone
    t.beforeInsert = [](engine::Table&) { throw SilentAbort(); };
    EXPECT_THROW(t.append(), SilentAbort);
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(t.fieldByName(u"Nr"_s)->asString(), u"A"_s);
}

TEST_F(EngineTest, DuplicateKeyIsIndexfehlerAndKeepsThePendingRow)
{
    engine::Table& t = open(u"Masch.db"_s);
    addMachines(t, {u"A"_s, u"B"_s});
    t.append();
    t.fieldByName(u"Nr"_s)->setAsString(u"A"_s);
    t.fieldByName(u"Name"_s)->setAsString(u"Doppelt"_s);
    try {
        t.post();
        FAIL() << "duplicate key stored";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), u"Indexfehler"_s);
    }
    // A failed post keeps the row pending, so correcting Nr to C and posting again is enough to
    // store it, with its other values intact.
    EXPECT_EQ(t.state(), TableState::Insert);
    EXPECT_EQ(t.fieldByName(u"Name"_s)->asString(), u"Doppelt"_s);
    t.fieldByName(u"Nr"_s)->setAsString(u"C"_s);
    t.post();
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.fieldByName(u"Nr"_s)->asString(), u"C"_s); // the cursor stands on the new row

    // changing an existing key onto another is refused the same way
    t.first();
    // The cursor is on A, and renaming it to B collides with the stored B. The state stays Edit,
    // not Insert, since the row already exists.
    t.edit();
    t.fieldByName(u"Nr"_s)->setAsString(u"B"_s);
    EXPECT_THROW(t.post(), DatabaseError);
    EXPECT_EQ(t.state(), TableState::Edit);
}

TEST_F(EngineTest, NamesIgnoreCaseAndUnknownFieldsNameTheComponent)
{
    engine::Table& a = open(u"Pos.DB"_s);
    engine::Table& b = open(u"pos.db"_s);
    a.append();
    a.fieldByName(u"nr"_s)->setAsString(u"X"_s);
    a.fieldByName(u"BETRAG"_s)->setAsFloat(5);
    a.post();
    // another cursor on the same table, named differently, sees the row at once
    EXPECT_EQ(b.recordCount(), 1);
    EXPECT_EQ(b.fieldByName(u"Betrag"_s)->asFloat(), 5.0);

    engine::Table& m = open(u"Masch.db"_s, u"TTblMain"_s);
    try {
        m.fieldByName(u"Hersteller"_s);
        FAIL() << "unknown field found";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), u"TTblMain: Das Feld 'Hersteller' wurde nicht gefunden"_s);
    }
    // For a field that may be absent, findField returns null where fieldByName throws.
    EXPECT_EQ(m.findField(u"Hersteller"_s), nullptr);
}

TEST_F(EngineTest, TextIsCutToTheFieldSize)
{
    engine::Table& t = open(u"Masch.db"_s);
    t.append();
    t.fieldByName(u"Nr"_s)->setAsString(u"1234567890ABC"_s);
    t.fieldByName(u"Notiz"_s)->setAsString(QString(1000, u'x'));
    t.post();
    // Nr holds ten characters, so the thirteen given lose "ABC" without an error, while the memo
    // keeps all 1000.
    EXPECT_EQ(t.fieldByName(u"Nr"_s)->asString(), u"1234567890"_s);
    EXPECT_EQ(t.fieldByName(u"Notiz"_s)->asString().size(), 1000);
}

TEST_F(EngineTest, InsertRecordAndEmptyTable)
{
    engine::Table& t = open(u"Masch.db"_s);
    // Values are assigned by position in the order of the table's fields, and the row is posted at
    // once. Fields at the end may be left out.
    t.insertRecord({u"A"_s, u"Lader"_s, 1250.5, QDate(2004, 3, 31), true});
    EXPECT_EQ(t.fieldByName(u"Name"_s)->asString(), u"Lader"_s);
    EXPECT_EQ(t.fieldByName(u"Datum"_s)->asDate(), QDate(2004, 3, 31));
    EXPECT_TRUE(t.fieldByName(u"Aktiv"_s)->asBoolean());
    EXPECT_EQ(t.state(), TableState::Browse);
    // a failing insertRecord leaves nothing pending
    EXPECT_THROW(t.insertRecord({u"A"_s}), DatabaseError);
    // This differs from append and post, where a duplicate key leaves the row pending in insert
    // state.
    EXPECT_EQ(t.state(), TableState::Browse);

    // This cursor is never opened: emptyTable works on a closed one, and the open cursor t sees
    // the rows gone at once.
    engine::Table& closed = make(u"MASCH.DB"_s);
    closed.emptyTable();
    EXPECT_EQ(t.recordCount(), 0);
}

TEST_F(EngineTest, FindKeyPositionsOrLeavesTheCursor)
{
    engine::Table& t = open(u"Pos.db"_s);
    const QList<QVariantList> rows{{u"A"_s, QDate(2004, 1, 5), 1.0},
                                   {u"A"_s, QDate(2004, 2, 5), 2.0},
                                   {u"B"_s, QDate(2004, 1, 5), 3.0}};
    for (const QVariantList& row : rows)
        t.insertRecord(row);
    t.first();
    // The key is Nr and Datum, but fewer values may be given; they are compared with the leading
    // key fields.
    EXPECT_TRUE(t.findKey({u"B"_s}));
    EXPECT_EQ(t.fieldByName(u"Betrag"_s)->asFloat(), 3.0);
    // The date may be given as German text: 05.02.2004 finds the row of 5 February, whose amount
    // is 2.0.
    EXPECT_TRUE(t.findKey({u"A"_s, u"05.02.2004"_s}));
    EXPECT_EQ(t.fieldByName(u"Betrag"_s)->asFloat(), 2.0);
    EXPECT_FALSE(t.findKey({u"A"_s, QDate(2004, 3, 1)}));
    // The failed search left the cursor on the row found before, so a caller must check the result
    // before using the current row.
    EXPECT_EQ(t.fieldByName(u"Betrag"_s)->asFloat(), 2.0);
    // search values are only values: quotes and SQL words find nothing and break nothing
    EXPECT_FALSE(t.findKey({u"A' OR '1'='1"_s}));
    EXPECT_EQ(t.recordCount(), 3);
}

TEST_F(EngineTest, GotoCurrentNeedsTheSameTable)
{
    engine::Table& a = open(u"Masch.db"_s);
    engine::Table& b = open(u"masch.DB"_s);
    engine::Table& other = open(u"Codes.db"_s);
    addMachines(a, {u"A"_s, u"B"_s, u"C"_s});
    a.findKey({u"B"_s});
    b.first();
    // The names differ only in case, so both cursors are on one table and b can move from A to a's
    // row B.
    b.gotoCurrent(a);
    EXPECT_EQ(b.fieldByName(u"Nr"_s)->asString(), u"B"_s);
    try {
        other.gotoCurrent(a);
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), u"Quell- und Zieltabellen sind inkompatibel"_s);
    }
}

TEST_F(EngineTest, BookmarksAndLocate)
{
    engine::Table& t = open(u"Masch.db"_s);
    addMachines(t, {u"A1"_s, u"B1"_s, u"b2"_s});
    t.findKey({u"B1"_s});
    const qint64 mark = t.bookmark();
    t.first();
    EXPECT_TRUE(t.gotoBookmark(mark));
    EXPECT_EQ(t.fieldByName(u"Nr"_s)->asString(), u"B1"_s);
    // The cursor is on B1, row 2, and its number is passed along. With both options set, the part
    // "b" is enough to find b2.
    EXPECT_TRUE(t.locate(u"Nr"_s, u"b"_s, {true, true}, t.recNo()));
    EXPECT_EQ(t.fieldByName(u"Nr"_s)->asString(), u"b2"_s);
    // With both options off the whole value must match, and no Nr is just "B", although B1 begins
    // with it.
    EXPECT_FALSE(t.locate(u"Nr"_s, u"B"_s, {false, false}));
}
