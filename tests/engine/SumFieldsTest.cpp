// Sums of number fields in one query, against the walk they stand in for.

#include "EngineFixture.h"

#include "engine/DataSource.h"
#include "engine/Errors.h"

#include <optional>

class SumFieldsTest : public MasterDetailTest {
protected:
    void SetUp() override
    {
        MasterDetailTest::SetUp();
        openLinked({u"A"_s, u"B"_s, u"C"_s});
        // Stored out of key (date) order, with magnitudes where the order of adding shows:
        // by date 1e16 + 1 + 1 - 1e16 gives 0, in storing order 1 + 1e16 - 1e16 + 1 gives 1.
        master_->findKey({u"A"_s});
        book(QDate(2004, 3, 1), 1.0, u"X"_s);
        book(QDate(2004, 1, 1), 1e16, u"X"_s);
        book(QDate(2004, 4, 1), -1e16, u"X"_s);
        book(QDate(2004, 2, 1), 1.0, u"Y"_s);
        book(QDate(2004, 5, 1), std::nullopt, u"X"_s);
        master_->findKey({u"B"_s});
        book(QDate(2003, 1, 1), 0.1, u"X"_s);
        book(QDate(2003, 2, 1), 0.2, u"X"_s);
        book(QDate(2003, 3, 1), 0.3, u"Y"_s);
    }
    void book(const QDate& date, std::optional<double> amount, const QString& code)
    {
        detail_->append();
        detail_->fieldByName(u"Datum"_s)->setAsDate(date);
        if (amount)
            detail_->fieldByName(u"Betrag"_s)->setAsFloat(*amount);
        detail_->fieldByName(u"Code"_s)->setAsString(code);
        detail_->post();
    }
    double walk(const QString& field)
    {
        double sum = 0;
        for (detail_->first(); !detail_->eof(); detail_->next())
            sum += detail_->fieldByName(field)->asFloat();
        return sum;
    }
    void setFilter(const QString& filter)
    {
        detail_->setFilter(filter);
        detail_->setFiltered(!filter.isEmpty());
    }
};

TEST_F(SumFieldsTest, GivesTheWalksSumsOverTheLinkedFilteredRowsInCursorOrder)
{
    struct Case {
        QString machine, filter;
    };
    const QList<Case> cases{{u"A"_s, {}},
                            {u"A"_s, u"Code = 'X'"_s},
                            {u"B"_s, {}},
                            {u"B"_s, u"Code = X"_s},
                            {u"C"_s, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.machine + u" "_s + c.filter));
        master_->findKey({c.machine});
        setFilter(c.filter);
        const double walked = walk(u"Betrag"_s);
        master_->first(); // the detail's rows are read again for the sum
        master_->findKey({c.machine});
        const QList<double> sums = detail_->sumFields({u"Betrag"_s, u"Betrag"_s});
        ASSERT_EQ(sums.size(), 2);
        EXPECT_EQ(sums[0], walked);
        EXPECT_EQ(sums[1], walked);
    }
    // machine A by date adds up to 0, where adding in storing order would give 1
    master_->findKey({u"A"_s});
    setFilter({});
    EXPECT_EQ(detail_->sumFields({u"Betrag"_s}).value(0), 0.0);
}

TEST_F(SumFieldsTest, SumsMoneyAndWholeNumbersOfAnUnlinkedTable)
{
    const QList<std::pair<double, qint64>> values{{10.25, 3}, {0.1, 4}, {-2.5, 0}};
    master_->first();
    for (const auto& [price, count] : values) {
        master_->edit();
        master_->fieldByName(u"Preis"_s)->setAsFloat(price);
        master_->fieldByName(u"Anzahl"_s)->setAsInteger(count);
        master_->post();
        master_->next();
    }
    double price = 0, count = 0;
    for (master_->first(); !master_->eof(); master_->next()) {
        price += master_->fieldByName(u"Preis"_s)->asFloat();
        count += master_->fieldByName(u"Anzahl"_s)->asFloat();
    }
    EXPECT_EQ(master_->sumFields({u"Preis"_s, u"Anzahl"_s}), (QList<double>{price, count}));
}

TEST_F(SumFieldsTest, LeavesTheCursorOnTheLastRowAsTheWalkDoes)
{
    master_->findKey({u"A"_s});
    // rows loaded: the cursor moves at once
    detail_->first();
    detail_->sumFields({u"Betrag"_s});
    EXPECT_TRUE(detail_->eof());
    EXPECT_EQ(detail_->recNo(), 5);
    EXPECT_EQ(detail_->fieldByName(u"Datum"_s)->asDate(), QDate(2004, 5, 1));
    // rows not loaded since the filter changed: the cursor goes there when they are read
    setFilter(u"Code = 'X'"_s);
    detail_->sumFields({u"Betrag"_s});
    EXPECT_TRUE(detail_->eof());
    EXPECT_EQ(detail_->recNo(), detail_->recordCount());
    EXPECT_EQ(detail_->fieldByName(u"Datum"_s)->asDate(), QDate(2004, 5, 1));
    // another machine starts at its first row again
    master_->findKey({u"B"_s});
    EXPECT_EQ(detail_->fieldByName(u"Datum"_s)->asDate(), QDate(2003, 1, 1));
}

TEST_F(SumFieldsTest, PostsAPendingChangeFirst)
{
    master_->findKey({u"B"_s});
    detail_->first();
    detail_->edit();
    detail_->fieldByName(u"Betrag"_s)->setAsFloat(5.0);
    const double sum = detail_->sumFields({u"Betrag"_s}).value(0);
    EXPECT_EQ(detail_->state(), engine::TableState::Browse);
    EXPECT_EQ(sum, walk(u"Betrag"_s));
    EXPECT_EQ(sum, 5.0 + 0.2 + 0.3);
}

TEST_F(SumFieldsTest, RefusesFieldsThatAreMissingOrNoNumbers)
{
    for (const QString& field : {u"Nix"_s, u"Code"_s, u"Datum"_s}) {
        SCOPED_TRACE(qPrintable(field));
        EXPECT_THROW(detail_->sumFields({u"Betrag"_s, field}), engine::DatabaseError);
    }
}
