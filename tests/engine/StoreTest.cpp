// What both stores must answer alike: names with umlauts and slashes, the order of German
// text, whole-number filters, sums and the layout read back.

#include "EngineFixture.h"

#include "engine/Errors.h"

namespace {

class StoreTest : public EngineTest {
protected:
    // A table whose names need quoting, made in the database of the alias "Test".
    engine::Table& openOddTable()
    {
        using engine::FieldType;
        engine::Table& codes = open(u"Codes.db"_s); // builds the database
        engine::Database& db = *codes.database();
        db.createTable({u"Kosten/Übersicht.DB"_s,
                        {{u"Maschine Nr."_s, FieldType::Text, 10},
                         {u"Größe/Gewicht"_s, FieldType::Number, 0},
                         {u"Jahr"_s, FieldType::Integer, 0},
                         {u"Betrag \"brutto\""_s, FieldType::Money, 0},
                         {u"Geprüft"_s, FieldType::Logical, 0},
                         {u"Am"_s, FieldType::Date, 0},
                         {u"Notiz"_s, FieldType::Memo, 0}},
                        {{{u"Maschine Nr."_s}, false}, {{u"Jahr"_s, u"Größe/Gewicht"_s}, true}}});
        return open(u"Kosten/Übersicht.DB"_s, u"TTblOdd"_s);
    }
};

TEST_F(StoreTest, TheLayoutIsReadBackAsItWasMadeWhateverTheNames)
{
    engine::Table& t = openOddTable();
    const engine::TableSchema& schema = t.database()->schema(u"Kosten/Übersicht.DB"_s);
    QStringList fields;
    for (const engine::FieldDef& f : schema.fields)
        fields << u"%1:%2:%3"_s.arg(f.name, engine::fieldTypeName(f.type)).arg(f.size);
    EXPECT_EQ(fields, (QStringList{u"Maschine Nr.:Text:10"_s, u"Größe/Gewicht:Zahl:0"_s,
                                   u"Jahr:Ganzzahl:0"_s, u"Betrag \"brutto\":Währung:0"_s,
                                   u"Geprüft:Logisch:0"_s, u"Am:Datum:0"_s, u"Notiz:Memo:0"_s}));
    ASSERT_EQ(schema.indexes.size(), 2);
    EXPECT_EQ(schema.indexes[0].fields, QStringList{u"Maschine Nr."_s});
    EXPECT_FALSE(schema.indexes[0].unique);
    EXPECT_EQ(schema.indexes[1].fields, (QStringList{u"Jahr"_s, u"Größe/Gewicht"_s}));
    EXPECT_TRUE(schema.indexes[1].unique);
}

// A server's schema may hold tables of other programs. A start reads the layouts of all
// tables at once; one with a type that is not ours is left out of that, so ours still open,
// and the foreign one, when asked for, is refused with its field named.
TEST_F(StoreTest, AForeignTableOnTheServerLeavesOursOpenAndIsRefusedByName)
{
    if (!testutil::TestServer::wanted())
        GTEST_SKIP() << "only a server's schema is shared with other programs";
    open(u"Codes.db"_s); // builds the database
    testutil::TestServer::exec(u"CREATE TABLE fremd (wert jsonb, anzahl int4)"_s);

    engine::Session later; // a new start: nothing read yet
    engine::Table& machines = make(u"Masch.db"_s, u"TTblM"_s);
    machines.setSession(&later);
    ASSERT_NO_THROW(machines.open());
    addMachines(machines, {u"M1"_s});
    EXPECT_EQ(machines.recordCount(), 1);
    EXPECT_EQ(machines.database()->schema(u"Pos.DB"_s).indexes.value(0).fields,
              (QStringList{u"Nr"_s, u"Datum"_s}));

    engine::Table& foreign = make(u"fremd"_s, u"TTblF"_s);
    foreign.setSession(&later);
    try {
        foreign.open();
        ADD_FAILURE() << "the foreign table opened";
    } catch (const engine::DatabaseError& e) {
        EXPECT_EQ(e.message(),
                  u"Das Feld 'wert' der Tabelle 'fremd' hat einen unbekannten Typ 'jsonb'"_s);
    }
    machines.close();
    later.closeDatabases();
}

TEST_F(StoreTest, GermanTextSortsByCodePointAndEqualKeysKeepTheirOrder)
{
    engine::Table& t = openOddTable();
    const QStringList names{u"Zange"_s,  u"Äpfel"_s,  u"apfel"_s, u"Bagger"_s, u"Öl"_s,
                            u"Bagger"_s, u"ß-Test"_s, u"10"_s,    u"9"_s};
    int year = 2000;
    for (const QString& n : names)
        t.insertRecord({n, 1.5, year++, 0.1, true, QDate(2004, 2, 29), n.repeated(100)});
    t.setIndexFieldNames(u"Maschine Nr."_s);
    QStringList seen;
    for (t.first(); !t.eof(); t.next())
        seen << t.fieldByName(u"Maschine Nr."_s)->asString() + u"/"_s +
                    t.fieldByName(u"Jahr"_s)->asString();
    // as the file has always sorted: by code point, upper case before lower case, umlauts
    // after z; the two "Bagger" in the order they were stored
    EXPECT_EQ(seen, (QStringList{u"10/2007"_s, u"9/2008"_s, u"Bagger/2003"_s, u"Bagger/2005"_s,
                                 u"Zange/2000"_s, u"apfel/2002"_s, u"Äpfel/2001"_s, u"Öl/2004"_s,
                                 u"ß-Test/2006"_s}));

    // a whole-number filter, the sums over it, the unique index, a memo kept whole
    t.setFilter(u"Jahr >= 2004"_s);
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 5);
    const QList<double> sums = t.sumFields({u"Betrag \"brutto\""_s, u"Größe/Gewicht"_s});
    ASSERT_EQ(sums.size(), 2);
    EXPECT_DOUBLE_EQ(sums[0], 0.1 + 0.1 + 0.1 + 0.1 + 0.1); // added one by one, as a walk would
    EXPECT_DOUBLE_EQ(sums[1], 7.5);
    t.setFilter(u"Jahr = 2004"_s);
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.fieldByName(u"Notiz"_s)->asString().size(), 200);
    EXPECT_EQ(t.fieldByName(u"Am"_s)->asString(), u"29.02.2004"_s);
    EXPECT_TRUE(t.fieldByName(u"Geprüft"_s)->asBoolean());
    try {
        t.insertRecord({u"X"_s, 1.5, 2004});
        ADD_FAILURE() << "a second row with the same unique key was stored";
    } catch (const engine::DatabaseError& e) {
        EXPECT_EQ(e.message(), u"Indexfehler"_s);
    }
}

} // namespace

namespace {

TEST_F(MasterDetailTest, ADetailOfAnEmptyMasterHasNoRowsOnEitherStore)
{
    openLinked({});
    EXPECT_EQ(detail_->recordCount(), 0);
    EXPECT_TRUE(detail_->eof());
    EXPECT_EQ(detail_->sumFields({u"Betrag"_s}).value(0), 0.0);
}

} // namespace
