// Value formats, column totals, references and the value tables of a run.

#include "reportengine/Format.h"
#include "reportengine/DocumentData.h"

#include "util/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace reportengine;

namespace {

// Checks how values become text, from single values up to whole templates. formatValue() turns one
// input into German notation and hands back what it cannot read; Total sums a column in fixed
// point and shows the sum through the same formats; ValueTable keeps the definitions of a run; and
// expand() joins them by replacing the references of a TextTemplate with formatted values from the
// tables in an ExpandContext. The tests need no engine or project. fmt() only shortens the
// building of a format for the case tables.
ValueFormat fmt(ValueFormat::Kind kind, int decimals = 0, bool grouping = true,
                const QString& suffix = {})
{
    return {kind, decimals, grouping, suffix, {}};
}

using K = ValueFormat::Kind;

TEST(Formats, ShowValuesTheGermanWay)
{
    struct Case {
        QString input;
        ValueFormat format;
        QString expected;
    };
    // Rounding comes before sign and grouping: 999,995 rounds up to 1000,00 and only then gets its
    // point, and -0,001 becomes 0,00 without a minus because nothing is left of it, while -0,005
    // rounds away from zero to -0,01. The number of 30 digits keeps all of them, which a
    // conversion through double would not. Input that cannot be read comes back unchanged and
    // without the suffix, as "morgen" shows.
    const Case cases[] = {
        // dates, from the short German form and from ISO
        {u"15.03.2004"_s, fmt(K::Date), u"15.03.2004"_s},
        {u"2004-03-31"_s, fmt(K::Date), u"31.03.2004"_s},
        {u"1.3.2004"_s, fmt(K::Date), u"01.03.2004"_s},
        {u"29.02.2004"_s, fmt(K::Date), u"29.02.2004"_s},
        {u"29.02.2003"_s, fmt(K::Date), u"29.02.2003"_s}, // no such day: as it came
        {u"2004-3-31"_s, fmt(K::Date), u"2004-3-31"_s},
        {u"15.03.04"_s, fmt(K::Date), u"15.03.04"_s},
        {u"morgen"_s, fmt(K::Date, 0, true, u" *"_s), u"morgen"_s},
        // numbers with either decimal separator, rounded half away from zero
        {u"1234,567"_s, fmt(K::Number, 2), u"1.234,57"_s},
        {u"1234.5"_s, fmt(K::Number, 2), u"1.234,50"_s},
        {u"-12"_s, fmt(K::Number), u"-12"_s},
        {u"0,0001"_s, fmt(K::Number, 4), u"0,0001"_s},
        {u"0,0001"_s, fmt(K::Number, 2), u"0,00"_s},
        {u"-0,001"_s, fmt(K::Number, 2), u"0,00"_s},
        {u"999,995"_s, fmt(K::Number, 2), u"1.000,00"_s},
        {u",5"_s, fmt(K::Number, 1), u"0,5"_s},
        {u"+7"_s, fmt(K::Number, 1), u"7,0"_s},
        {u"1e-05"_s, fmt(K::Number, 5), u"0,00001"_s},
        {u"2.5E+3"_s, fmt(K::Number), u"2.500"_s},
        {u"1234567"_s, fmt(K::Number, 0, false), u"1234567"_s},
        {u"1234,5"_s, fmt(K::Number, 1, true, u" L"_s), u"1.234,5 L"_s},
        {u"0001234"_s, fmt(K::Number), u"1.234"_s},
        {u"123456789012345678901234567890"_s, fmt(K::Number),
         u"123.456.789.012.345.678.901.234.567.890"_s},
        // not numbers: as they came
        {u"1.234,5"_s, fmt(K::Number, 2), u"1.234,5"_s},
        {u"12a"_s, fmt(K::Number, 2), u"12a"_s},
        {u"."_s, fmt(K::Number, 2), u"."_s},
        {u"-"_s, fmt(K::Money), u"-"_s},
        {u"1e999"_s, fmt(K::Number), u"1e999"_s},
        {u" 12"_s, fmt(K::Number), u" 12"_s},
        // money: two decimals; hours: none
        {u"1234,56"_s, fmt(K::Money), u"1.234,56"_s},
        {u"-1234.56"_s, fmt(K::Money), u"-1.234,56"_s},
        {u"0,005"_s, fmt(K::Money), u"0,01"_s},
        {u"-0,005"_s, fmt(K::Money), u"-0,01"_s},
        {u"1000000"_s, fmt(K::Money, 0, true, u" €"_s), u"1.000.000,00 €"_s},
        {u"1000000"_s, fmt(K::Money, 0, false), u"1000000,00"_s},
        {u"12500"_s, fmt(K::Hours), u"12.500"_s},
        {u"12499,5"_s, fmt(K::Hours), u"12.500"_s},
        {u"12500,4"_s, fmt(K::Hours, 0, true, u" h"_s), u"12.500 h"_s},
        // text, and the empty value, which never gets a suffix
        {u"B-101"_s, fmt(K::Text, 0, true, u" (alt)"_s), u"B-101 (alt)"_s},
        {u""_s, fmt(K::Money, 0, true, u" €"_s), u""_s},
        {u""_s, fmt(K::Text, 0, true, u" L"_s), u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.input, c.format), c.expected)
            << c.input.toStdString() << " as kind " << int(c.format.kind);
}

TEST(Formats, NamesInReferences)
{
    EXPECT_EQ(formatFromName(u"money")->kind, K::Money);
    EXPECT_EQ(formatFromName(u"date")->kind, K::Date);
    EXPECT_EQ(formatFromName(u"hours")->kind, K::Hours);
    EXPECT_EQ(formatFromName(u"text")->kind, K::Text);
    // A bare "number" means no decimals; one digit from 0 to 6 may follow to set them.
    EXPECT_EQ(formatFromName(u"number")->decimals, 0);
    EXPECT_EQ(formatFromName(u"number3")->decimals, 3);
    EXPECT_EQ(formatFromName(u"number6")->decimals, 6);
    // An unknown name gives no format at all rather than a default. The expansion relies on that
    // to tell a format after a colon from a colon that belongs to the field's name.
    EXPECT_FALSE(formatFromName(u"number7"));
    EXPECT_FALSE(formatFromName(u"number12"));
    EXPECT_FALSE(formatFromName(u"Money"));
    EXPECT_FALSE(formatFromName(u""));
}

TEST(Totals, AddInFixedPointWithHalvesToEven)
{
    Total thirtyDimes;
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(thirtyDimes.add(u"0,10"));
    // A total counts in ten-thousandths: 0,10 is 1000 units, and thirty of them give exactly
    // 30000. Adding 0.1 in binary floating point would drift.
    EXPECT_EQ(thirtyDimes.tenThousandths(), 30000);
    EXPECT_EQ(thirtyDimes.text(fmt(K::Money)), u"3,00"_s);

    struct Case {
        QString value;
        qint64 expected;
    };
    // Digits beyond the fourth decimal are rounded for each value, with exact halves going to the
    // even unit: 0,00015 is 1.5 units and becomes 2, 0,00025 is 2.5 and also becomes 2, but
    // 0,000251 lies above the half and becomes 3. formatValue() differs here, as it rounds halves
    // away from zero.
    const Case cases[] = {
        {u"0,00005"_s, 0},   {u"0,00015"_s, 2},       {u"0,00025"_s, 2},       {u"0,000251"_s, 3},
        {u"-0,00015"_s, -2}, {u"1234.5"_s, 12345000}, {u"-1,23456"_s, -12346},
    };
    for (const Case& c : cases) {
        Total total;
        EXPECT_TRUE(total.add(c.value));
        EXPECT_EQ(total.tenThousandths(), c.expected) << c.value.toStdString();
    }
}

TEST(Totals, SkipWhatIsNoNumberAndWhatWouldOverflow)
{
    Total total;
    EXPECT_TRUE(total.add(u"10"));
    // A refused value returns false and adds nothing, so one faulty row does not spoil the
    // column's sum.
    EXPECT_FALSE(total.add(u""));
    EXPECT_FALSE(total.add(u"zehn"));
    EXPECT_FALSE(total.add(u"1.000,00"));
    // In ten-thousandths this would be 10^19, and a qint64 ends near 9.22 × 10^18.
    EXPECT_FALSE(total.add(u"1000000000000000")); // 16 digits: beyond a total's range
    EXPECT_TRUE(total.add(u"99999999999999"));
    // Each value is just under 10^18 units, so nine of them fit and a tenth would pass the limit.
    // The results are not checked here, because add() must start to refuse during the loop.
    for (int i = 0; i < 1000; ++i)
        total.add(u"99999999999999");
    EXPECT_GT(total.tenThousandths(), 0); // saturated below the overflow, never wrapped
    // A total without any value shows as 0,00, whereas formatValue() leaves an empty value empty.
    EXPECT_EQ(Total().text(fmt(K::Money)), u"0,00"_s);
}

TEST(Totals, ShowThroughTheColumnFormat)
{
    Total total;
    total.add(u"1234,5");
    total.add(u"-0,25");
    // 1234,5 is 12345000 units and -0,25 is -2500, which leaves 12342500, or 1234,25.
    EXPECT_EQ(total.text(fmt(K::Money, 0, true, u" €"_s)), u"1.234,25 €"_s);
    EXPECT_EQ(total.text(fmt(K::Number, 3)), u"1.234,250"_s);
    EXPECT_EQ(total.text(fmt(K::Hours)), u"1.234"_s);
    // a text or date column shows as many decimals as the total has
    EXPECT_EQ(total.text(fmt(K::Text)), u"1.234,25"_s);
    Total negative;
    negative.add(u"-1234,56");
    EXPECT_EQ(negative.text(fmt(K::Money)), u"-1.234,56"_s);
    Total whole;
    whole.add(u"12");
    // Trailing zeros of the fixed-point value are dropped in such a column: the sum 12 shows as
    // "12" and not as "12,0000".
    EXPECT_EQ(whole.text(fmt(K::Date)), u"12"_s);
}

TEST(ValueTables, LastDefinitionWinsAndNamesAreCaseSensitive)
{
    ValueTable table;
    table.set(u"Reparatur"_s, u"1"_s);
    table.set(u"Liter"_s, u"2"_s);
    table.set(u"Reparatur"_s, u"3"_s);
    table.set(u"reparatur"_s, u"4"_s);
    ASSERT_TRUE(table.find(u"Reparatur"_s));
    EXPECT_EQ(*table.find(u"Reparatur"_s), u"3"_s);
    EXPECT_EQ(*table.find(u"reparatur"_s), u"4"_s);
    EXPECT_FALSE(table.find(u"REPARATUR"_s));
    ASSERT_EQ(table.entries().size(), 3);
    // A redefinition changes the value in place, so Reparatur keeps its first position and the
    // entries stay in the order in which the names first came.
    EXPECT_EQ(table.entries()[0], qMakePair(u"Reparatur"_s, u"3"_s));
    table.clear();
    EXPECT_FALSE(table.find(u"Liter"_s));
    EXPECT_TRUE(table.entries().isEmpty());
}

// Sets up one page's worth of values for the expansion. The context holds pointers to the two
// tables, which are members beside it and so live as long as it does.
class References : public ::testing::Test {
protected:
    void SetUp() override
    {
        fields.set(u"Reparatur"_s, u"1234,5"_s);
        fields.set(u"Hersteller/Typ"_s, u"Liebherr A 904"_s);
        fields.set(u"TÜVTermin"_s, u"2004-03-15"_s);
        // A name with a colon whose second half is no format, to check that it is then looked up
        // whole.
        fields.set(u"Zeit:xyz"_s, u"odd"_s);
        fields.set(u"b"_s, u"B"_s);
        variables.set(u"IdentNummer"_s, u"B-101"_s);
        // The same name stands in both tables with different values, so a result shows which one
        // was asked first.
        variables.set(u"Reparatur"_s, u"999"_s);
        context.fields = &fields;
        context.variables = &variables;
        context.page = 2;
        context.printDate = u"24.12.2026"_s;
    }
    // Parses the text anew for each call. The fallback applies to references without a format of
    // their own, and pageCount may stay null when the caller does not need the flag.
    QString run(const QString& text, const ValueFormat& fallback = {}, bool* pageCount = nullptr)
    {
        return expand(TextTemplate(text), context, fallback, pageCount);
    }
    ValueTable fields, variables;
    ExpandContext context;
};

TEST_F(References, AreReplacedByTheirValues)
{
    struct Case {
        QString text;
        QString expected;
    };
    // Doubled braces stand for single ones and are read from the left: in {{{IdentNummer}}} the
    // first two give "{", the third opens the reference, and the last two give "}". A brace that
    // opens no complete reference stays as text, so {a{b} keeps "{a" and replaces only {b}. An
    // unknown name leaves nothing behind, not even its braces.
    const Case cases[] = {
        {u"{IdentNummer}"_s, u"B-101"_s},
        {u"Maschine {IdentNummer}: {Hersteller/Typ}"_s, u"Maschine B-101: Liebherr A 904"_s},
        {u"{Reparatur}"_s, u"1234,5"_s}, // the field before the variable of that name
        {u"{Reparatur:money} €"_s, u"1.234,50 €"_s},
        {u"{Reparatur:number0}"_s, u"1.235"_s},
        {u"{TÜVTermin:date}"_s, u"15.03.2004"_s},
        {u"{{IdentNummer}}"_s, u"{IdentNummer}"_s},
        {u"{{{IdentNummer}}}"_s, u"{B-101}"_s},
        {u"a}}b{{c"_s, u"a}b{c"_s},
        {u"[{Unbekannt}]"_s, u"[]"_s},
        {u"{IdentNummer"_s, u"{IdentNummer"_s},
        {u"{a{b}"_s, u"{aB"_s},
        {u"{}"_s, u"{}"_s},
        {u"}"_s, u"}"_s},
        {u"{Zeit:xyz}"_s, u"odd"_s}, // not a format: part of the name
        {u"Seite {Seite}"_s, u"Seite 2"_s},
        {u"{Druckdatum}"_s, u"24.12.2026"_s},
        {u""_s, u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.text), c.expected) << c.text.toStdString();
}

TEST_F(References, WithoutOwnFormatUseTheFallback)
{
    const ValueFormat money = fmt(K::Money);
    EXPECT_EQ(run(u"{Reparatur}"_s, money), u"1.234,50"_s);
    // A format of its own beats the fallback, even "text", which is how a template gets at the raw
    // value in a money column.
    EXPECT_EQ(run(u"{Reparatur:text}"_s, money), u"1234,5"_s);
    EXPECT_EQ(run(u"{IdentNummer}"_s, money), u"B-101"_s);
}

TEST_F(References, PageCountIsAMarkerTheRendererFillsIn)
{
    bool pageCount = false;
    EXPECT_EQ(run(u"Seite {Seite}"_s, {}, &pageCount), u"Seite 2"_s);
    EXPECT_FALSE(pageCount);
    // The number of pages is not known while a page is being laid out, so a marker takes its
    // place, and the flag tells the caller that this text has to be completed later.
    EXPECT_EQ(run(u"Seite {Seite} von {Seiten}"_s, {}, &pageCount),
              u"Seite 2 von "_s + PageCountMarker);
    EXPECT_TRUE(pageCount);
}

TEST_F(References, BareNamesTakeAnyCharacters)
{
    // The table is changed after SetUp(), and the context sees it because it only points there.
    fields.set(u"a}b:c{"_s, u"x"_s);
    // ofName() takes the whole string as one name without parsing it, which is the only way to
    // reach a name containing braces; built-in names such as Seite still work.
    EXPECT_EQ(expand(TextTemplate::ofName(u"a}b:c{"_s), context, {}), u"x"_s);
    EXPECT_EQ(expand(TextTemplate::ofName(u"Seite"_s), context, {}), u"2"_s);
    EXPECT_TRUE(TextTemplate::ofName(QString()).isEmpty());
    const TextTemplate text(u"Summe {Reparatur:money} und {Liter}"_s);
    ASSERT_TRUE(text.firstReference());
    // The name comes without its format, and of the two references the first in the text is
    // returned.
    EXPECT_EQ(text.firstReference()->name(), u"Reparatur"_s);
}

} // namespace
