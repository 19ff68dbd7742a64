// Display formats and the text forms of grid cells and edits, in German and English.

#include "dbui/controls/Format.h"
#include "engine/Field.h"
#include "engine/Values.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks how a stored value turns into display text, with one row of data per rule of the format
// language. Each row is formatted under a German and an English default locale, then once more
// with German passed in explicitly. The default locale is shared by the whole process, so the
// tests put the earlier one back. A separate test compares the output without a format with the
// engine's own text form.
struct FormatCase {
    const char* label;
    engine::FieldType type;
    QString format;
    QVariant stored;
    QString german;
    QString english;
};

// Keeps the default locale across a case, so the last one set does not leak into other tests.
class Formatting : public ::testing::TestWithParam<FormatCase> {
protected:
    // A default-constructed QLocale is a copy of the current default, so it has to be taken before
    // the test changes it.
    void SetUp() override { saved_ = QLocale(); }
    void TearDown() override { QLocale::setDefault(saved_); }

    QLocale saved_;
};

TEST_P(Formatting, FollowsTheDisplayFormatInTheUsersLocale)
{
    const FormatCase& c = GetParam();
    // Text fields need a size; the other types here are declared with 0.
    engine::FieldDecl decl{u"Wert"_s, c.type, c.type == engine::FieldType::Text ? 20 : 0};
    decl.displayFormat = c.format;
    // The field belongs to no table and supplies just type and format. The value is passed to
    // formatValue separately.
    const engine::Field field(nullptr, 0, decl, 0);

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(dbui::formatValue(field, c.stored), c.german);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(dbui::formatValue(field, c.stored), c.english);
    // the locale can be given instead of taken from the default
    EXPECT_EQ(dbui::formatValue(field, c.stored, QLocale(QLocale::German, QLocale::Germany)),
              c.german)
        << "an explicit German locale";
}

using engine::FieldType;

// Values are given in stored form: a date as ISO text, a logical as 0 or 1. Semicolons divide a
// format into positive, negative and zero sections, so -3 under "0.00;(0.00)" gives "(3,00)" with
// no minus sign. Rounding comes before the sign: -0.001 to two decimals is "0,00", not "-0,00". A
// "#" drops a digit that isn't needed, as in ",5" for 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Formatting,
    ::testing::Values(
        FormatCase{"fixed", FieldType::Number, u"########0.00"_s, 1234.5, u"1234,50"_s,
                   u"1234.50"_s},
        FormatCase{"fixedRounds", FieldType::Number, u"####0.00"_s, 12.3456, u"12,35"_s,
                   u"12.35"_s},
        FormatCase{"grouped", FieldType::Money, u"###,###,##0.00"_s, 1234567.891, u"1.234.567,89"_s,
                   u"1,234,567.89"_s},
        FormatCase{"groupedSmall", FieldType::Money, u"###,###,##0.00"_s, 0.5, u"0,50"_s,
                   u"0.50"_s},
        FormatCase{"groupedNegative", FieldType::Money, u"###,###,##0.00"_s, -1234.5,
                   u"-1.234,50"_s, u"-1,234.50"_s},
        FormatCase{"noNegativeZero", FieldType::Number, u"####0.00"_s, -0.001, u"0,00"_s,
                   u"0.00"_s},
        FormatCase{"optionalDecimals", FieldType::Number, u"0.0#"_s, 2.5, u"2,5"_s, u"2.5"_s},
        FormatCase{"optionalDecimalsUsed", FieldType::Number, u"0.0#"_s, 0.1267, u"0,13"_s,
                   u"0.13"_s},
        FormatCase{"noLeadingZero", FieldType::Number, u"#.##"_s, 0.5, u",5"_s, u".5"_s},
        FormatCase{"suffix", FieldType::Number, u"#,##0 km"_s, 1234.6, u"1.235 km"_s,
                   u"1,235 km"_s},
        FormatCase{"negativeSection", FieldType::Number, u"0.00;(0.00)"_s, -3.0, u"(3,00)"_s,
                   u"(3.00)"_s},
        FormatCase{"zeroSection", FieldType::Number, u"0.00;(0.00);\"keine\""_s, 0.0, u"keine"_s,
                   u"keine"_s},
        FormatCase{"integerGrouped", FieldType::Integer, u"#,##0"_s, qlonglong(1234567),
                   u"1.234.567"_s, u"1,234,567"_s},
        // no format: the engine's text form
        FormatCase{"plainNumber", FieldType::Number, u""_s, 12.5, u"12,5"_s, u"12.5"_s},
        FormatCase{"plainNumberNoGrouping", FieldType::Number, u""_s, 1000000.0, u"1000000"_s,
                   u"1000000"_s},
        FormatCase{"date", FieldType::Date, u""_s, u"2004-03-31"_s, u"31.03.2004"_s,
                   u"31.03.2004"_s},
        FormatCase{"logicalTrue", FieldType::Logical, u""_s, qlonglong(1), u"Wahr"_s, u"Wahr"_s},
        FormatCase{"logicalFalse", FieldType::Logical, u""_s, qlonglong(0), u"Falsch"_s,
                   u"Falsch"_s},
        FormatCase{"textIgnoresFormat", FieldType::Text, u"0.00"_s, u"Radlader"_s, u"Radlader"_s,
                   u"Radlader"_s},
        FormatCase{"empty", FieldType::Money, u"###,###,##0.00"_s, QVariant(), u""_s, u""_s}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.label); });

// The values include zero, a negative, a fraction that binary cannot hold exactly and one small
// enough to tempt a conversion into exponent form.
TEST(FormatFloat, WithoutFormatMatchesTheEnginesTextForm)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const engine::FieldDef def{u"Wert"_s, FieldType::Number, 0};
    for (const double v : {0.0, 0.1, -2.75, 123456.789, 1e-7})
        EXPECT_EQ(dbui::formatFloat(v, {}), engine::textFromStored(def, v)) << v;
    // EXPECT_EQ carries on after a mismatch, so this line is reached even when a value differs.
    QLocale::setDefault(saved);
}

} // namespace
