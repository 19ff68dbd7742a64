// A walk over the visible rows without the cursor (Table::walkStoredRows), against the
// cursor's own walk over the same rows.

#include "EngineFixture.h"

#include "engine/Errors.h"

// Compares walkStoredRows(), which hands a callback the stored values of row after row, with a
// first()/next() walk of the cursor, both turned into the same text form. SetUp books three rows
// under machine A, one under B and none under C, and the tests move the master to choose between
// them. Whether the detail table was asked for a row after that move makes the difference between
// the loaded and the not loaded cases. The remaining tests stop the walk early, disturb it from
// within the callback and try it on a table that is not open.
class WalkRowsTest : public MasterDetailTest {
protected:
    void SetUp() override
    {
        MasterDetailTest::SetUp();
        openLinked({u"A"_s, u"B"_s, u"C"_s});
        master_->findKey({u"A"_s});
        // stored out of date order, so the index order is not the storing order
        book(QDate(2004, 3, 1), 3.5, u"X"_s);
        book(QDate(2004, 1, 1), 1.25, u"Y"_s);
        // An empty amount, so that at least one row has a field without a value to compare.
        book(QDate(2004, 2, 1), {}, u"X"_s);
        master_->findKey({u"B"_s});
        book(QDate(2003, 1, 1), 0.1, u"X"_s);
    }
    void book(const QDate& date, const QVariant& amount, const QString& code)
    {
        detail_->append();
        detail_->fieldByName(u"Datum"_s)->setAsDate(date);
        detail_->fieldByName(u"Betrag"_s)->setValue(amount);
        detail_->fieldByName(u"Code"_s)->setAsString(code);
        detail_->post();
    }
    // Each row's stored values as text, "∅" for empty.
    QStringList walked(qint64& handed, int stopAfter = -1)
    {
        QStringList rows;
        // `handed` receives the count the walk returns; the tests hold it against the number of
        // rows the callback collected.
        handed = detail_->walkStoredRows([&](const QVariant* stored) {
            QStringList row;
            for (int i = 0; i < detail_->fieldCount(); ++i) {
                // The array is indexed by storeIndex(), not by the field's position. Going through
                // the fields in order gives the same column order as cursorWalk().
                const QVariant& v = stored[detail_->field(i)->storeIndex()];
                row << (v.isValid() ? v.toString() : u"∅"_s);
            }
            rows << row.join(u'|');
            // The row is added before the check, so with stopAfter 2 the first call returns true
            // (1 < 2) and the second false (2 < 2), and two rows were handed over. A negative
            // stopAfter walks to the end.
            return stopAfter < 0 || rows.size() < stopAfter;
        });
        return rows;
    }
    QStringList cursorWalk()
    {
        QStringList rows;
        for (detail_->first(); !detail_->eof(); detail_->next()) {
            QStringList row;
            for (int i = 0; i < detail_->fieldCount(); ++i) {
                const QVariant v = detail_->field(i)->value();
                // The same text for an empty value as in walked(), otherwise the two lists could
                // not be compared.
                row << (v.isValid() ? v.toString() : u"∅"_s);
            }
            rows << row.join(u'|');
        }
        return rows;
    }
};

TEST_F(WalkRowsTest, HandsOverTheCursorsRowsLoadedOrNotWithoutMovingIt)
{
    struct Case {
        const char* name;
        QString machine, filter;
        bool loaded;
    };
    const QList<Case> cases{
        {"machine A, rows not read since the master moved", u"A"_s, {}, false},
        {"machine A, rows loaded", u"A"_s, {}, true},
        {"machine A filtered, not loaded", u"A"_s, u"Code = 'X'"_s, false},
        {"machine A filtered, loaded", u"A"_s, u"Code = 'X'"_s, true},
        {"machine B", u"B"_s, {}, false},
        {"machine C without rows", u"C"_s, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detail_->setFilter(c.filter);
        detail_->setFiltered(!c.filter.isEmpty());
        // The master moves after the filter is set, and nothing asks the detail for a row
        // afterwards unless the case is a loaded one.
        master_->findKey({c.machine});
        qint64 bookmark = -2;
        if (c.loaded) {
            // Going to the last row makes a lost position show: A has three rows, two with the
            // filter, so a cursor put back to the first would have another bookmark.
            detail_->last();
            bookmark = detail_->bookmark();
        }
        // Counted before either walk, so the count cannot lean on rows that a walk has read.
        const qint64 counted = detail_->visibleRowCount();
        qint64 handed = -1;
        const QStringList rows = walked(handed);
        if (c.loaded) {
            // Checked before cursorWalk(), which moves the cursor itself.
            EXPECT_EQ(detail_->bookmark(), bookmark);
        }
        EXPECT_EQ(handed, rows.size());
        EXPECT_EQ(counted, rows.size());
        EXPECT_EQ(rows, cursorWalk());
        EXPECT_EQ(detail_->recordCount(), rows.size());
    }
}

TEST_F(WalkRowsTest, StopsWhenAskedAndLeavesTheLoadedRowsAlone)
{
    master_->findKey({u"A"_s});
    // The order matters: findKey() runs once before the loop, so the unloaded pass has to come
    // before first() reads the rows.
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "loaded" : "not loaded");
        if (loaded)
            detail_->first();
        qint64 handed = 0;
        const QStringList rows = walked(handed, 2);
        EXPECT_EQ(handed, 2);
        ASSERT_EQ(rows.size(), 2);
        // In date order January and February come first; March, though stored first, is the row
        // cut off by the stop.
        EXPECT_TRUE(rows[0].contains(u"2004-01-01"_s)) << rows[0].toStdString();
        EXPECT_TRUE(rows[1].contains(u"2004-02-01"_s)) << rows[1].toStdString();
    }
    // the walk of rows that were not loaded kept none: the cursor reads them itself
    EXPECT_EQ(detail_->recordCount(), 3);
}

TEST_F(WalkRowsTest, ARowSetReadAgainInTheMiddleOfTheWalkFailsTheWalk)
{
    master_->findKey({u"A"_s});
    detail_->first();
    int calls = 0;
    try {
        detail_->walkStoredRows([&](const QVariant*) {
            // what a repainted grid does when the data changed while the walk waited
            if (++calls == 1) {
                // refresh() and then recordCount() have the row set read again while the walk is
                // still inside its first callback.
                detail_->refresh();
                detail_->recordCount();
            }
            return true;
        });
        FAIL() << "no error";
    } catch (const engine::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"während des Lesens geändert"_s))
            << e.message().toStdString();
    }
    // The callback returned true, yet no second row was handed over: the change is noticed before
    // the next call.
    EXPECT_EQ(calls, 1);
}

TEST_F(WalkRowsTest, AClosedTableIsRefused)
{
    // Made but not opened; both the walk and the count must throw instead of reporting zero rows.
    engine::Table& closed = make(u"Pos.DB"_s, u"TTblZu"_s);
    EXPECT_THROW(closed.walkStoredRows([](const QVariant*) { return true; }),
                 engine::DatabaseError);
    EXPECT_THROW(closed.visibleRowCount(), engine::DatabaseError);
}
