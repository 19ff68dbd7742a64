// Filter texts and condition lists: grammar, typing of values, and that no text becomes SQL.

#include "EngineFixture.h"

#include "engine/Errors.h"
#include "engine/Filter.h"

using engine::DatabaseError;
using engine::FilterCondition;

// Five machines are filtered by text or by a condition list, and the rows left over are compared
// by their Nr. SetUp fills the table for each test, and filtered() sets a text, switches the
// filter on and walks the rows. Grammar errors come from setFilter itself, while unknown fields
// and unfitting values show only when the filter is applied. The filter stays on the shared table_
// from one call to the next, so tests that count all rows switch it off first or rely on a failed
// switch leaving it off.
class FilterTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine::Table& t = open(u"Masch.db"_s);
        // Rows come back in the order of the text key, so "2004" stands before "4" in the expected
        // lists. The later rows leave columns out, which lets the comparisons meet empty fields.
        t.insertRecord({u"1"_s, u"Bagger"_s, 100.0, QDate(2004, 3, 1), true, 5.0});
        t.insertRecord({u"2"_s, u"Bagger"_s, 250.0, QDate(2005, 3, 1), false, 7.0});
        t.insertRecord({u"2004"_s, u"Lader"_s, 100.0, QDate(2004, 12, 31), false});
        t.insertRecord({u"4"_s, u"O'Neil; DROP TABLE masch"_s, 5.0});
        t.insertRecord({u"5"_s});
        table_ = &t;
    }
    QStringList filtered(const QString& filter)
    {
        // From the second call on the filter is already on, so this line alone selects new rows.
        table_->setFilter(filter);
        table_->setFiltered(true);
        return column(*table_, u"Nr"_s);
    }
    engine::Table* table_ = nullptr;
};

TEST_F(FilterTest, TextsOfTheGrammarSelectTheRightRows)
{
    struct Case {
        QString filter;
        QStringList rows;
    };
    // Two cases traced: prices from 100 up are rows 1, 2 and 2004, and "not" drops 2004, the
    // Lader. In the "or" case 2004 matches by name and 4 by its price of 5, while row 5 has no
    // price and does not count as below 10.
    const QList<Case> cases{
        {u"Nr = 2004"_s, {u"2004"_s}}, // unquoted number against a text field: compared as text
        {u"Name = 'Bagger'"_s, {u"1"_s, u"2"_s}},
        {u"(Name = 'Bagger') and (Preis = 250)"_s, {u"2"_s}},
        {u"(name = 'Bagger') AND (preis = '100')"_s, {u"1"_s}},
        {u"Preis >= 100 and not (Name = 'Lader')"_s, {u"1"_s, u"2"_s}},
        {u"Name = 'Lader' or Preis < 10"_s, {u"2004"_s, u"4"_s}},
        {u"Datum = '31.12.2004'"_s, {u"2004"_s}},
        {u"Datum > '2004-06-30'"_s, {u"2"_s, u"2004"_s}},
        {u"Aktiv = Wahr"_s, {u"1"_s}},
        {u"Name = ''"_s, {u"5"_s}},
        {u"Name = 'O''Neil; DROP TABLE masch'"_s, {u"4"_s}},
        {u"Name = 'bagger'"_s, {}}, // letter case counts
        {u"[Name] = \"Lader\""_s, {u"2004"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filtered(c.filter), c.rows) << qPrintable(c.filter);
    table_->setFiltered(false);
    EXPECT_EQ(table_->recordCount(), 5);
}

TEST_F(FilterTest, TextsOutsideTheGrammarAreRefusedWithTheirText)
{
    const QStringList bad{
        u"Name ="_s, u"Name == 'A'"_s, u"(Name = 'A'"_s,    u"Name = 'A"_s,
        u"= 'A'"_s,  u"Name 'A'"_s,    u"Name = 'A' and"_s, u"Name = 'A' Preis = 1"_s};
    for (const QString& text : bad) {
        try {
            table_->setFilter(text);
            ADD_FAILURE() << "accepted " << qPrintable(text);
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(text)) << qPrintable(e.message());
        }
    }
    // an unknown field or a value that does not fit its field fails when the filter is applied
    table_->setFilter(u"Hersteller = 'A'"_s);
    // The text is well formed, so setFilter took it; the field is looked up only here. The failed
    // switch leaves the filter off, which is why all five rows are counted at the end.
    EXPECT_THROW(table_->setFiltered(true), DatabaseError);
    EXPECT_FALSE(table_->filtered());
    table_->setFilter(u"Preis = 'viel'"_s);
    EXPECT_THROW(table_->setFiltered(true), DatabaseError);
    EXPECT_EQ(table_->recordCount(), 5);
}

TEST_F(FilterTest, ValuesNeverBecomeSql)
{
    for (const QString& value : {u"x' OR '1'='1"_s, u"1; DELETE FROM masch"_s, u"') or 1=1 --"_s}) {
        // This call also switches the filter on. Pasted into a statement, the first value would
        // close its quote and match every row; compared as plain text, it matches none.
        table_->setConditionFilter({{u"Name"_s, FilterCondition::Equal, value, 0}});
        EXPECT_EQ(table_->recordCount(), 0) << qPrintable(value);
    }
    table_->setFiltered(false);
    EXPECT_EQ(table_->recordCount(), 5);
}

TEST_F(FilterTest, ConditionListsJoinTheirConditions)
{
    // The joiner of a condition ties it to the next one: Bagger gives rows 1 and 2, and the price
    // of 100 leaves row 1.
    table_->setConditionFilter(
        {{u"Name"_s, FilterCondition::Equal, u"Bagger"_s, FilterCondition::And},
         {u"Preis"_s, FilterCondition::Equal, u"100"_s, FilterCondition::None}});
    EXPECT_EQ(column(*table_, u"Nr"_s), QStringList{u"1"_s});
    EXPECT_TRUE(table_->filtered());
    // only the conditions handed over count
    table_->setConditionFilter(
        {{u"Name"_s, FilterCondition::Equal, u"Bagger"_s, FilterCondition::And}});
    // The And has no condition after it and joins nothing, so both Bagger rows count.
    EXPECT_EQ(table_->recordCount(), 2);
    // the filter survives switching it off and on again
    table_->setFiltered(false);
    table_->setFiltered(true);
    EXPECT_EQ(table_->recordCount(), 2);
    // a new row outside the filter disappears once posted
    table_->append();
    // Row 9 gets no Name, so the filter on Bagger leaves it out although it is stored.
    table_->fieldByName(u"Nr"_s)->setAsString(u"9"_s);
    table_->post();
    EXPECT_EQ(table_->recordCount(), 2);
}
