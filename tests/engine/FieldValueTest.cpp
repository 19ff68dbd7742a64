// Reading and writing field values: text forms, the user's locale, and values that do not
// fit their field.

#include "EngineFixture.h"

#include "engine/Errors.h"

using engine::DatabaseError;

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
    t.fieldByName(u"Preis"_s)->setAsFloat(0.1 + 0.2);
    t.post();
    EXPECT_DOUBLE_EQ(t.fieldByName(u"Preis"_s)->asFloat(), 0.3);
    EXPECT_EQ(t.fieldByName(u"Anzahl"_s)->asInteger(), 42);
    // "0" is a value, not an empty field
    t.edit();
    t.fieldByName(u"Stunden"_s)->setAsFloat(0);
    EXPECT_FALSE(t.fieldByName(u"Stunden"_s)->isNull());
    EXPECT_EQ(t.fieldByName(u"Stunden"_s)->asString(), u"0"_s);
}

TEST_F(EngineTest, AValueThatDoesNotFitNamesTheFieldAndStoresNothing)
{
    engine::Table& t = open(u"Masch.db"_s);
    t.insertRecord({u"A"_s, u"Lader"_s, 10.0, QDate(2004, 1, 1), true, 7.0, 3});
    struct Case {
        QString field, typed;
    };
    const QList<Case> cases{{u"Preis"_s, u"zehn"_s},      {u"Stunden"_s, u"1,2,3"_s},
                            {u"Stunden"_s, u"1.234,5"_s}, {u"Datum"_s, u"31.02.2004"_s},
                            {u"Datum"_s, u"morgen"_s},    {u"Datum"_s, u"12.2004"_s},
                            {u"Anzahl"_s, u"1,5"_s},      {u"Aktiv"_s, u"vielleicht"_s}};
    t.edit();
    for (const Case& c : cases) {
        try {
            t.fieldByName(c.field)->setAsString(c.typed);
            ADD_FAILURE() << "accepted " << qPrintable(c.typed) << " for " << qPrintable(c.field);
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(c.field)) << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(c.typed)) << qPrintable(e.message());
        }
    }
    EXPECT_FALSE(t.isModified());
    t.post();
    EXPECT_EQ(t.fieldByName(u"Preis"_s)->asFloat(), 10.0);
    EXPECT_EQ(t.fieldByName(u"Datum"_s)->asDate(), QDate(2004, 1, 1));
    EXPECT_EQ(t.fieldByName(u"Anzahl"_s)->asInteger(), 3);
}

TEST_F(EngineTest, NumbersFollowTheUsersLocale)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    engine::Table& t = open(u"Masch.db"_s);
    t.append();
    t.fieldByName(u"Preis"_s)->setAsString(u"12.5"_s);
    EXPECT_EQ(t.fieldByName(u"Preis"_s)->asString(), u"12.5"_s);
    // grouping is refused rather than read as something else
    EXPECT_THROW(t.fieldByName(u"Preis"_s)->setAsString(u"1,250"_s), DatabaseError);
}
