// Reading and writing field values: text forms, the user's locale, and values that do not
// fit their field.

#include "EngineFixture.h"

#include "engine/Errors.h"

#include <optional>

using engine::DatabaseError;

// Values go into fields of a Masch.db row as text or as typed values and are read back through the
// getters. setAsString reads a text by the field's type and the current default locale, and
// asString gives the stored value back in one normal form. A text that cannot be read raises a
// DatabaseError naming field and text, and the old value stays. The default locale is state of the
// whole process: the last test changes it for each case and sets German again before its closing
// checks.
TEST_F(EngineTest, ValuesRoundTripInTheirTextForms)
{
    engine::Table& t = open(u"Masch.db"_s);
    t.append();
    t.fieldByName(u"Nr"_s)->setAsString(u"A"_s);
    // empty fields read as "", 0, no date, false
    EXPECT_EQ(t.fieldByName(u"Preis"_s)->asString(), u""_s);
    EXPECT_EQ(t.fieldByName(u"Preis"_s)->asFloat(), 0.0);
    EXPECT_FALSE(t.fieldByName(u"Datum"_s)->asDate().isValid());
    EXPECT_FALSE(t.fieldByName(u"Aktiv"_s)->asBoolean());

    struct Case {
        QString field, typed, readBack;
    };
    // All cases write to the same row, so a later one replaces an earlier one in the same field.
    // The last leaves Stunden empty and Anzahl stays 42, and the checks after the loop build on
    // both. The read-back column shows the normal form: "12.5" comes back as "12,5", a million has
    // no group dots, and "1.3.04" gets two-digit parts and the year 2004.
    const QList<Case> cases{{u"Preis"_s, u"12,5"_s, u"12,5"_s},
                            {u"Preis"_s, u"12.5"_s, u"12,5"_s},
                            {u"Preis"_s, u"1000000"_s, u"1000000"_s},
                            {u"Stunden"_s, u"0"_s, u"0"_s},
                            {u"Stunden"_s, u"-3,25"_s, u"-3,25"_s},
                            {u"Datum"_s, u"31.03.2004"_s, u"31.03.2004"_s},
                            {u"Datum"_s, u"1.3.04"_s, u"01.03.2004"_s},
                            {u"Datum"_s, u"2004-02-29"_s, u"29.02.2004"_s},
                            {u"Aktiv"_s, u"Wahr"_s, u"Wahr"_s},
                            {u"Aktiv"_s, u"falsch"_s, u"Falsch"_s},
                            {u"Anzahl"_s, u"42"_s, u"42"_s},
                            {u"Name"_s, u"Größe ÄÖÜ"_s, u"Größe ÄÖÜ"_s},
                            {u"Stunden"_s, u""_s, u""_s}};
    for (const Case& c : cases) {
        t.fieldByName(c.field)->setAsString(c.typed);
        EXPECT_EQ(t.fieldByName(c.field)->asString(), c.readBack)
            << qPrintable(c.field + u' ' + c.typed);
    }
    // As doubles, 0.1 + 0.2 gives 0.30000000000000004. The comparison after the post allows the
    // last few bits to differ, so it holds with or without rounding in the money field.
    t.fieldByName(u"Preis"_s)->setAsFloat(0.1 + 0.2);
    t.post();
    EXPECT_DOUBLE_EQ(t.fieldByName(u"Preis"_s)->asFloat(), 0.3);
    EXPECT_EQ(t.fieldByName(u"Anzahl"_s)->asInteger(), 42);
    // "0" is a value, not an empty field
    t.edit();
    // The last case above left Stunden empty, so this shows a zero turning an empty field into a
    // filled one.
    t.fieldByName(u"Stunden"_s)->setAsFloat(0);
    EXPECT_FALSE(t.fieldByName(u"Stunden"_s)->isNull());
    EXPECT_EQ(t.fieldByName(u"Stunden"_s)->asString(), u"0"_s);
}

TEST_F(EngineTest, AValueThatDoesNotFitNamesTheFieldAndStoresNothing)
{
    engine::Table& t = open(u"Masch.db"_s);
    // Seven values fill the columns in their order, Nr to Anzahl, and Notiz gets none. The checks
    // at the end look for 10.0, the date and 3 again.
    t.insertRecord({u"A"_s, u"Lader"_s, 10.0, QDate(2004, 1, 1), true, 7.0, 3});
    struct Case {
        QString field, typed;
    };
    // Each text is close to a valid one: "1.23,4" has a group of two digits, February has no 31st,
    // "12.2004" lacks a part, "1,5" is not whole, and the last two carry a minus sign in the year.
    const QList<Case> cases{{u"Preis"_s, u"zehn"_s},       {u"Stunden"_s, u"1,2,3"_s},
                            {u"Stunden"_s, u"1.23,4"_s},   {u"Datum"_s, u"31.02.2004"_s},
                            {u"Datum"_s, u"morgen"_s},     {u"Datum"_s, u"12.2004"_s},
                            {u"Anzahl"_s, u"1,5"_s},       {u"Aktiv"_s, u"vielleicht"_s},
                            {u"Datum"_s, u"31.03.-004"_s}, {u"Datum"_s, u"31.03.-4"_s}};
    // One edit serves all cases, since a refused value does not end it.
    t.edit();
    for (const Case& c : cases) {
        try {
            t.fieldByName(c.field)->setAsString(c.typed);
            // This records the failure and goes on, so one run shows every text that was wrongly
            // accepted.
            ADD_FAILURE() << "accepted " << qPrintable(c.typed) << " for " << qPrintable(c.field);
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(c.field)) << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(c.typed)) << qPrintable(e.message());
        }
    }
    // A refused value must not mark the row as changed either, even after ten attempts.
    EXPECT_FALSE(t.isModified());
    t.post();
    EXPECT_EQ(t.fieldByName(u"Preis"_s)->asFloat(), 10.0);
    EXPECT_EQ(t.fieldByName(u"Datum"_s)->asDate(), QDate(2004, 1, 1));
    EXPECT_EQ(t.fieldByName(u"Anzahl"_s)->asInteger(), 3);
}

TEST_F(EngineTest, NumbersFollowTheUsersLocaleAndNeverChangeByAFactor)
{
    // expected: the stored number, or nothing when the text must be refused
    struct Case {
        QLocale locale;
        QString typed;
        std::optional<double> expected;
    };
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale c = QLocale::c();
    // In German a dot groups digits only where the groups fit: "1.250" is 1250, but "1.5" is 1.5,
    // "0.250" is 0.25 because no group starts with a lone zero, and "1234.5" has too many digits
    // before the dot. English and C group with the comma, so "1.250" is 1.25 there, and "1,5" is
    // refused rather than read as 15.
    const QList<Case> cases{
        {de, u"1.250"_s, 1250},
        {de, u"1.250,50"_s, 1250.5},
        {de, u"1,5"_s, 1.5},
        {de, u"1.5"_s, 1.5},
        {de, u"12.75"_s, 12.75},
        {de, u"1.250.000"_s, 1250000},
        {de, u"-1.250,5"_s, -1250.5},
        {de, u"0.250"_s, 0.25},
        {de, u",5"_s, 0.5},
        {de, u"1234.5"_s, 1234.5},
        {de, u" 42 "_s, 42},
        {de, u"1.25.0"_s, {}},
        {de, u"1,250.50"_s, {}},
        {de, u"1,2,3"_s, {}},
        {de, u"12.50.3"_s, {}},
        {de, u"1e5"_s, {}},
        {de, u"-"_s, {}},
        {de, u"1.2a"_s, {}},
        {en, u"1,250"_s, 1250},
        {en, u"1,250.50"_s, 1250.5},
        {en, u"12.5"_s, 12.5},
        {en, u"1.250"_s, 1.25},
        {en, u"1,5"_s, {}},
        {en, u"1.250,50"_s, {}},
        {c, u"12.5"_s, 12.5},
        {c, u"1,250"_s, 1250},
        {c, u"1,5"_s, {}},
    };
    engine::Table& t = open(u"Masch.db"_s);
    t.append();
    for (const Case& k : cases) {
        QLocale::setDefault(k.locale);
        const QString what = k.locale.name() + u" \""_s + k.typed + u'"';
        engine::Field* preis = t.fieldByName(u"Preis"_s);
        // No case expects -7. An accepted text must therefore replace it, and a refused one must
        // leave exactly this number behind.
        preis->setAsFloat(-7);
        if (k.expected) {
            EXPECT_NO_THROW(preis->setAsString(k.typed)) << qPrintable(what);
            EXPECT_DOUBLE_EQ(preis->asFloat(), *k.expected) << qPrintable(what);
        } else {
            EXPECT_THROW(preis->setAsString(k.typed), DatabaseError) << qPrintable(what);
            EXPECT_EQ(preis->asFloat(), -7) << qPrintable(what);
        }
    }
    // what the program writes it reads back unchanged
    QLocale::setDefault(de);
    t.fieldByName(u"Preis"_s)->setAsFloat(1250.5);
    EXPECT_EQ(t.fieldByName(u"Preis"_s)->asString(), u"1250,5"_s);
    // The text just written goes through the parser again. A form it took differently, such as a
    // dot read as a group mark, would change the amount here.
    t.fieldByName(u"Preis"_s)->setAsString(t.fieldByName(u"Preis"_s)->asString());
    EXPECT_EQ(t.fieldByName(u"Preis"_s)->asFloat(), 1250.5);
}
