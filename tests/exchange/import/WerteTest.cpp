/*
 * Checks how imported values are turned into numbers, dates and field contents. Two tests run
 * tables of texts through deutscheZahl() and deutschesDatum(), which report separately whether the
 * text was acceptable. The third hands wertUebernehmen() values that already carry a type and
 * checks the stored value or the refusal.
 */
#include "exchange/import/Werte.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ImportWerte, GermanNumbersNeverChangeByAFactor)
{
    struct Fall {
        QString text;
        bool ok;
        double wert;
    };
    // Dots before groups of exactly three digits separate thousands, so 1.250 is 1250, while the
    // single dot in 12.5 is a decimal point. Wrong grouping such as 1.25.0 is refused, not guessed
    // at.
    const QList<Fall> faelle{
        {u"1.250"_s, true, 1250},
        {u"1.250,50"_s, true, 1250.5},
        {u"-12,5"_s, true, -12.5},
        {u"12.5"_s, true, 12.5},
        {u"1.234.567"_s, true, 1234567},
        {u",5"_s, true, 0.5},
        {u"100 €"_s, true, 100},
        {u"0"_s, true, 0},
        {u"12a"_s, false, 0},
        {u"1.25.0"_s, false, 0},
        {u"1,2,3"_s, false, 0},
        {u"12,"_s, false, 0},
        {u"1.2345,6"_s, false, 0},
        {u"--1"_s, false, 0},
        {u"1e5"_s, false, 0},
    };
    for (const Fall& f : faelle) {
        double w = 0;
        EXPECT_EQ(exchange::deutscheZahl(f.text, w), f.ok) << f.text.toStdString();
        if (f.ok) {
            EXPECT_DOUBLE_EQ(w, f.wert) << f.text.toStdString();
        }
    }
}

TEST(ImportWerte, DatesThatDoNotExistReadApartFromText)
{
    struct Fall {
        QString text;
        bool form;
        QDate datum;
    };
    // form tells whether the text is shaped like a date, the QDate whether that day exists:
    // 29.02.2005 gives true with an invalid date, abc gives false. Two-digit years land in both
    // centuries, 04 in 2004 and 98 in 1998.
    const QList<Fall> faelle{
        {u"29.02.2004"_s, true, QDate(2004, 2, 29)},
        {u"1.3.2004"_s, true, QDate(2004, 3, 1)},
        {u"01.03.04"_s, true, QDate(2004, 3, 1)},
        {u"01.03.98"_s, true, QDate(1998, 3, 1)},
        {u"2004-02-29"_s, true, QDate(2004, 2, 29)},
        {u"15.03.2004 00:00"_s, true, QDate(2004, 3, 15)},
        {u"29.02.2005"_s, true, QDate()},
        {u"31.02.2004"_s, true, QDate()},
        {u"00.00.0000"_s, true, QDate()},
        {u"abc"_s, false, QDate()},
        {u"15/03/2004"_s, false, QDate()},
    };
    for (const Fall& f : faelle) {
        bool form = false;
        EXPECT_EQ(exchange::deutschesDatum(f.text, form), f.datum) << f.text.toStdString();
        EXPECT_EQ(form, f.form) << f.text.toStdString();
    }
}

TEST(ImportWerte, TypedValuesKeepTheirEmptinessAndTextMustFit)
{
    // Room for four characters: 1998.0 must arrive as 1998 without decimals, and the five of 19988
    // are refused, not cut.
    const engine::FieldDef text{u"Baujahr"_s, engine::FieldType::Text, 4};
    const engine::FieldDef betrag{u"Kosten"_s, engine::FieldType::Money, 0};
    const engine::FieldDef ganz{u"TÜVTIntervall"_s, engine::FieldType::Integer, 0};
    const exchange::QuellFeld typisiert{u"x"_s, engine::FieldType::Number, 0, true};
    QVariant w;
    QString grund;
    // a typed empty value stays empty, never 0
    EXPECT_TRUE(exchange::wertUebernehmen(betrag, typisiert, QVariant(), w, grund));
    EXPECT_FALSE(w.isValid());
    EXPECT_TRUE(exchange::wertUebernehmen(betrag, typisiert, -17.5, w, grund));
    EXPECT_EQ(w, QVariant(-17.5));
    // an old table may keep the year of construction as a number
    EXPECT_TRUE(exchange::wertUebernehmen(text, typisiert, 1998.0, w, grund));
    EXPECT_EQ(w, QVariant(u"1998"_s));
    EXPECT_FALSE(exchange::wertUebernehmen(text, typisiert, u"19988"_s, w, grund));
    EXPECT_FALSE(exchange::wertUebernehmen(ganz, typisiert, 2.5, w, grund));
    EXPECT_TRUE(grund.contains(u"keine ganze Zahl"_s));
}
