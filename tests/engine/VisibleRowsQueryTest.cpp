// The visible rows as parts of a statement of one's own, against the rows the cursor walks.

#include "EngineFixture.h"

#include <QSqlQuery>

// Builds a SELECT from the table name, condition, order and bind values that visibleRowsQuery()
// hands out, and holds its row ids against those met by stepping the cursor. SetUp links a detail
// table to a master of three machines and books three rows under A, one under B and none under C.
// The tests choose the detail rows by moving the master and, where a case has one, by setting a
// filter. The second test asks for the parts in the middle of an edit and checks that cursor and
// edit are untouched.
class VisibleRowsQueryTest : public MasterDetailTest {
protected:
    void SetUp() override
    {
        MasterDetailTest::SetUp();
        // The machines go in as B, A, C, so the order of storing differs from the key order that
        // the first test expects of the master.
        openLinked({u"B"_s, u"A"_s, u"C"_s});
        master_->findKey({u"A"_s});
        // A's rows are stored as March, January, February: an order by date cannot be mistaken for
        // one by row id.
        book(QDate(2004, 3, 1), u"X"_s);
        book(QDate(2004, 1, 1), u"Y"_s);
        book(QDate(2004, 2, 1), u"X"_s);
        master_->findKey({u"B"_s});
        book(QDate(2003, 1, 1), u"X"_s);
    }
    void book(const QDate& date, const QString& code)
    {
        // The machine is not set here; the row lands under the one the master stands on, so
        // findKey() has to come first.
        detail_->append();
        detail_->fieldByName(u"Datum"_s)->setAsDate(date);
        detail_->fieldByName(u"Code"_s)->setAsString(code);
        detail_->post();
    }
    // The row ids the parts select, in their order.
    static QList<qint64> selected(engine::Table& t)
    {
        const engine::Table::RowQuery rows = t.visibleRowsQuery();
        // The arg() with several arguments replaces the markers in one pass, so a % in the
        // condition is not taken for another marker. An empty condition leaves out the WHERE as
        // well.
        const QString sql = u"SELECT rowid FROM %1%2 ORDER BY %3"_s.arg(
            rows.table, rows.condition.isEmpty() ? QString() : u" WHERE "_s + rows.condition,
            rows.order.join(u", "_s));
        QSqlQuery q = t.database()->statement(sql);
        // Bound by position from 0, so the list has to follow the order of the placeholders in the
        // condition.
        for (int i = 0; i < rows.binds.size(); ++i)
            q.bindValue(i, rows.binds[i]);
        t.database()->exec(q);
        QList<qint64> out;
        while (q.next())
            out << q.value(0).toLongLong();
        return out;
    }
    static QList<qint64> walked(engine::Table& t)
    {
        QList<qint64> out;
        for (t.first(); !t.eof(); t.next())
            out << t.bookmark();
        return out;
    }
};

TEST_F(VisibleRowsQueryTest, SelectsTheRowsTheCursorWalksInItsOrder)
{
    struct Case {
        QString machine, filter;
        qsizetype rows;
    };
    // Of A's rows the March and February ones have code X, which makes 2; adding the date
    // 01.03.2004 leaves 1. B's only row has X, so a filter on Y gives none.
    const QList<Case> cases{{u"A"_s, {}, 3},
                            {u"A"_s, u"Code = 'X'"_s, 2},
                            {u"A"_s, u"(Code = X) and (Datum = '01.03.2004')"_s, 1},
                            {u"B"_s, u"Code = 'Y'"_s, 0},
                            {u"C"_s, {}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.machine + u" "_s + c.filter));
        master_->findKey({c.machine});
        detail_->setFilter(c.filter);
        detail_->setFiltered(!c.filter.isEmpty());
        // Taken before walked() moves the cursor, so the parts come from a table whose master has
        // just moved.
        const QList<qint64> parts = selected(*detail_);
        EXPECT_EQ(parts.size(), c.rows);
        EXPECT_EQ(parts, walked(*detail_));
    }
    // the machines by key, not in the order they were stored
    EXPECT_EQ(selected(*master_), walked(*master_));
    EXPECT_EQ(column(*master_, u"Nr"_s), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
}

TEST_F(VisibleRowsQueryTest, NeitherMovesNorPosts)
{
    master_->findKey({u"A"_s});
    detail_->last();
    detail_->edit();
    detail_->fieldByName(u"Code"_s)->setAsString(u"Z"_s);
    int moved = 0;
    // Declared after `moved`, so it is destroyed first and the connection ends before the counter
    // that the lambda refers to is gone.
    const QObject guard;
    QObject::connect(detail_, &engine::Table::recordMoved, &guard, [&moved] { ++moved; });

    const engine::Table::RowQuery rows = detail_->visibleRowsQuery();
    // With no filter on, the machine's key is the one value to bind.
    EXPECT_EQ(rows.binds, QVariantList{u"A"_s});
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(detail_->state(), engine::TableState::Edit);
    EXPECT_EQ(detail_->fieldByName(u"Code"_s)->asString(), u"Z"_s);
    // last() went to the third of A's three rows, and the cursor must still be there.
    EXPECT_EQ(detail_->recNo(), 3);
}
