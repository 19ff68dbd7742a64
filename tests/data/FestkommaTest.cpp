// Money sums in ten-thousandths and their two-decimal text.

#include "data/Festkomma.h"

#include "engine/Errors.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;

TEST(FestkommaTest, AddingRoundsHalvesToEven)
{
    struct Fall {
        QList<double> betraege;
        qint64 zaehler;
    };
    const QList<Fall> faelle{
        {QList<double>(30, 0.10), 30000},
        {{0.00005}, 0}, // half a count: to the even 0
        {{0.00025}, 2}, // two and a half: to the even 2, not away from zero
        {{-0.00025}, -2},
        {{19.99, -19.99}, 0},
        {{1e9, 0.0001}, 10000000000001},
    };
    for (const Fall& f : faelle) {
        Festkomma summe;
        for (double b : f.betraege)
            summe.addiere(b);
        EXPECT_EQ(summe.zaehler(), f.zaehler) << f.betraege.size() << " amounts";
    }
}

TEST(FestkommaTest, TextHasTwoDecimalsTheUsersSeparatorAndNoGrouping)
{
    const QLocale alt;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Festkomma summe;
    summe.addiere(1234567.5);
    EXPECT_EQ(FestkommaText(summe), u"1234567,50"_s);
    Festkomma halb;
    halb.addiere(12.345); // 123450 ten-thousandths: the half cent goes up
    EXPECT_EQ(FestkommaText(halb), u"12,35"_s);
    Festkomma minus;
    minus.addiere(-0.004);
    EXPECT_EQ(FestkommaText(minus), u"0,00"_s);
    EXPECT_EQ(FestkommaText(35.7, 0), u"36"_s);
    EXPECT_EQ(FestkommaText(1234.5), u"1234,50"_s);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(FestkommaText(summe), u"1234567.50"_s);
    QLocale::setDefault(alt);
}

TEST(FestkommaTest, ASumPastTheCountsRangeIsRefusedNotWrapped)
{
    for (const double betrag : {1e15, -1e15, 1e300, std::numeric_limits<double>::infinity()}) {
        Festkomma summe;
        summe.addiere(5.0);
        EXPECT_THROW(summe.addiere(betrag), engine::DatabaseError) << betrag;
        EXPECT_EQ(summe.zaehler(), 50000) << "the sum so far stays";
    }
    Festkomma gross;
    gross.addiere(-8.0e14); // still in range: the text is exact, the sign kept
    EXPECT_EQ(FestkommaText(gross).left(4), QLocale().negativeSign() + u"800"_s);
}
