// Where the cursor stands once the rows are read again: on its row by row id, with the end a
// walk ran into, or where a new filter or a post sends it.

#include "EngineFixture.h"

namespace {
QString nr(engine::Table& t)
{
    return t.fieldByName(u"Nr"_s)->asString();
}
} // namespace

TEST_F(EngineTest, ACursorKeepsItsRowAndItsEndWhenAnotherCursorChangesTheTable)
{
    engine::Table& t = open(u"Masch.db"_s);
    addMachines(t, {u"A"_s, u"B"_s, u"C"_s, u"D"_s});
    engine::Table& other = open(u"Masch.db"_s, u"TTblOther"_s);

    t.setRecNo(3); // C
    other.first();
    other.remove(); // A, a row before the current one
    EXPECT_EQ(nr(t), u"C"_s);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_FALSE(t.eof());

    // a walk to the end, then a row before all others
    t.last();
    addMachines(other, {u"0"_s});
    EXPECT_EQ(nr(t), u"D"_s);
    EXPECT_EQ(t.recNo(), 4);
    EXPECT_TRUE(t.eof());

    // the current row itself goes: the cursor keeps its place, on the row that followed
    t.setRecNo(2); // B of 0,B,C,D
    other.gotoCurrent(t);
    other.remove();
    EXPECT_EQ(nr(t), u"C"_s);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_FALSE(t.eof());
}

TEST_F(EngineTest, ANewFilterKeepsTheCurrentRowElseGoesToTheFirstAndSoDoesARowPostedUnderIt)
{
    engine::Table& t = open(u"Masch.db"_s);
    t.insertRecord({u"A"_s, u"Bagger"_s});
    t.insertRecord({u"B"_s, u"Lader"_s});
    t.insertRecord({u"C"_s, u"Bagger"_s});
    t.insertRecord({u"D"_s, u"Bagger"_s});
    t.insertRecord({u"E"_s, u"Lader"_s});

    t.setRecNo(4); // D
    t.setFilter(u"Name = 'Bagger'"_s);
    t.setFiltered(true);
    EXPECT_EQ(nr(t), u"D"_s);
    EXPECT_EQ(t.recNo(), 3);

    t.setFilter(u"Name = 'Lader'"_s); // D is left out: the first row
    EXPECT_EQ(nr(t), u"B"_s);
    t.next(); // E, the second row

    // a row posted before the new filter is read, and left out by it: the first row again,
    // not the row at the old place
    t.setFilter(u"Name = 'Bagger'"_s);
    t.insertRecord({u"F"_s, u"Lader"_s});
    EXPECT_EQ(nr(t), u"A"_s);
    EXPECT_EQ(t.recNo(), 1);

    // one the filter keeps is current
    t.insertRecord({u"G"_s, u"Bagger"_s});
    EXPECT_EQ(nr(t), u"G"_s);
    EXPECT_EQ(t.recNo(), 4);
}
