// The fleet computation: which month rows count for each period, the exact sums per machine
// and for the park, the work table it fills, and the tables of the data module left where
// they stood.

#include "domain/Fuhrpark.h"
#include "data/DataFixture.h"

#include "engine/Errors.h"
#include "engine/Table.h"

#include <array>

namespace {

// Ten amounts in ten-thousandths: the total, the eight cost kinds in their order (repair,
// tyres, maintenance, inspection, fuel, other 1, 2, 3), the litres.
using Zaehler = std::array<qint64, 10>;

// Flattens the amounts into one array of integers, so that a whole row compares exactly and in one
// expectation.
Zaehler zaehler(const domain::FuhrparkBetraege& b)
{
    Zaehler out{b.gesamtKosten.zaehler()};
    for (std::size_t art = 0; art < b.kosten.size(); ++art)
        out[1 + art] = b.kosten[art].zaehler();
    // Index 0 is the total and 1 to 8 are the cost kinds, which leaves 9 for the litres.
    out[9] = b.verbrauchLiter.zaehler();
    return out;
}

// The month-row fields of the ten amounts, in the same order.
QStringList monatsFelder()
{
    QStringList out{u"GesamtKosten"_s};
    // The kinds come from the data module's own list, so names and amounts pair up by index only
    // while that list keeps the order of the kosten array.
    for (const data::Kostenart& art : data::Kostenarten())
        out << art.monatsFeld;
    out << u"VerbrauchLiter"_s;
    return out;
}

// The work-table fields of the ten amounts, in the same order.
QStringList arbeitsFelder()
{
    QStringList out{u"GesamtKosten"_s};
    // Same list, other field names: the work table has its own name for each kind.
    for (const data::Kostenart& art : data::Kostenarten())
        out << art.fuhrparkFeld;
    out << u"VerbrauchLiter"_s;
    return out;
}

} // namespace

// Three machines stored out of key order (M3, M1, M2); M3 has no month rows, and "M9" has
// month rows but no machine. Amounts with cents, the kind whose double sum is off by a
// little: 0.10 + 0.20.
//
//   machine year month     total    repair tyres  maint.   insp.  fuel  other3   litres
//   M1      2003 Dezember     0.10   0.10                                          1.25
//   M1      2004 Januar       0.20   0.20                                          0.50
//   M1      2004 Februar      7.05          2.50                  4.55            12.75
//   M2      2004 Januar    1250.55                1000.50               250.05
//   M2      2005 Januar      99.99                         99.99
//   M9      2004 Januar     500.00 500.00
class FuhrparkTest : public DataTest {
protected:
    // The module comes first, since both the machines and the month table need the database it
    // sets up. Machines go in through the module's table, month rows through a separate one.
    void SetUp() override
    {
        module();
        maschine(u"M3"_s, u"Walze 3"_s, u"Walze"_s, u"Süd"_s);
        maschine(u"M1"_s, u"Bagger 1"_s, u"Bagger"_s, u"Nord"_s);
        maschine(u"M2"_s, u"Kran 2"_s, u"Kran"_s, u"Nord"_s);
        // A table object of its own on the month file, apart from the module's TTblMonatKosten,
        // which the tests filter and watch.
        monate_ = std::make_unique<engine::Table>(u"TTblMonatTest"_s);
        monate_->setDatabaseName(u"Kestrova"_s);
        monate_->setTableName(u"KfzMonat.DB"_s);
        monate_->open();
        // The arrays follow the order of Zaehler: 1000 is 0.10 as total and again as repair, and
        // the last entry, 12500, is 1.25 litres.
        monat(u"M1"_s, 2003, 12, u"Dezember"_s, {1000, 1000, 0, 0, 0, 0, 0, 0, 0, 12500});
        monat(u"M1"_s, 2004, 1, u"Januar"_s, {2000, 2000, 0, 0, 0, 0, 0, 0, 0, 5000});
        monat(u"M1"_s, 2004, 2, u"Februar"_s, {70500, 0, 25000, 0, 0, 45500, 0, 0, 0, 127500});
        monat(u"M2"_s, 2004, 1, u"Januar"_s, {12505500, 0, 0, 10005000, 0, 0, 0, 0, 2500500, 0});
        monat(u"M2"_s, 2005, 1, u"Januar"_s, {999900, 0, 0, 0, 999900, 0, 0, 0, 0, 0});
        // M9 has no machine, so its 500.00 must not turn up in any sum.
        monat(u"M9"_s, 2004, 1, u"Januar"_s, {5000000, 5000000, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    void TearDown() override
    {
        // The table is released before the base class takes down what it was opened on.
        monate_.reset();
        DataTest::TearDown();
    }

    // Appends through the module's machine table and so moves its current record; tests that
    // depend on a position look up their machine afterwards.
    void maschine(const QString& ident, const QString& bezeichnung, const QString& gruppe,
                  const QString& standort)
    {
        engine::Table* t = module().TTblMain;
        t->append();
        t->fieldByName(u"IdentNummer"_s)->setAsString(ident);
        t->fieldByName(u"Bezeichnung1"_s)->setAsString(bezeichnung);
        t->fieldByName(u"Gruppe"_s)->setAsString(gruppe);
        t->fieldByName(u"Standort"_s)->setAsString(standort);
        t->post();
    }
    // A stored month row; the amounts in ten-thousandths, stored as the doubles they are.
    void monat(const QString& ident, int jahr, int monatNr, const QString& name,
               const Zaehler& betraege)
    {
        engine::Table& t = *monate_;
        t.append();
        t.fieldByName(u"IdentNummer"_s)->setAsString(ident);
        t.fieldByName(u"AuswJahr"_s)->setAsString(QString::number(jahr));
        t.fieldByName(u"AuswMonatNum"_s)->setAsFloat(monatNr);
        t.fieldByName(u"AuswMonatText"_s)->setAsString(name);
        const QStringList felder = monatsFelder();
        // Zero amounts are not written, so those fields stay empty. The computation thus also
        // meets rows with unset amounts and has to count them as nothing.
        for (int i = 0; i < felder.size(); ++i)
            if (betraege[std::size_t(i)] != 0)
                t.fieldByName(felder[i])->setAsFloat(double(betraege[std::size_t(i)]) / 10000.0);
        t.post();
    }

    std::unique_ptr<engine::Table> monate_;
};

// Runs the computation for five periods on the same data and compares each machine's sums and the
// park's totals as integers.
TEST_F(FuhrparkTest, EachPeriodGivesEveryMachineItsExactSumsAndTheParkItsTotals)
{
    // One period with its expected outcome. The rows are listed in key order, not in the order the
    // machines were stored.
    struct Fall {
        QString name;
        domain::Zeitraum zeitraum;
        std::array<Zaehler, 3> zeilen; // M1, M2, M3
        Zaehler summen;
    };
    const Zaehler null{};
    // For all data, M1's total is 1000 + 2000 + 70500 = 73500 and M2's is 12505500 + 999900 =
    // 13505400. The park's total is their sum, 13578900, without M9's 5000000.
    const QList<Fall> faelle{
        {u"Alle"_s,
         domain::Zeitraum::alle(),
         {Zaehler{73500, 3000, 25000, 0, 0, 45500, 0, 0, 0, 145000},
          Zaehler{13505400, 0, 0, 10005000, 999900, 0, 0, 0, 2500500, 0}, null},
         {13578900, 3000, 25000, 10005000, 999900, 45500, 0, 0, 2500500, 145000}},
        {u"Jahr 2004"_s,
         domain::Zeitraum::imJahr(u"2004"_s),
         {Zaehler{72500, 2000, 25000, 0, 0, 45500, 0, 0, 0, 132500},
          Zaehler{12505500, 0, 0, 10005000, 0, 0, 0, 0, 2500500, 0}, null},
         {12578000, 2000, 25000, 10005000, 0, 45500, 0, 0, 2500500, 132500}},
        {u"Januar 2004"_s,
         domain::Zeitraum::imMonat(u"Januar"_s, u"2004"_s),
         {Zaehler{2000, 2000, 0, 0, 0, 0, 0, 0, 0, 5000},
          Zaehler{12505500, 0, 0, 10005000, 0, 0, 0, 0, 2500500, 0}, null},
         {12507500, 2000, 0, 10005000, 0, 0, 0, 0, 2500500, 5000}},
        {u"Dezember 2003"_s,
         domain::Zeitraum::imMonat(u"Dezember"_s, u"2003"_s),
         {Zaehler{1000, 1000, 0, 0, 0, 0, 0, 0, 0, 12500}, null, null},
         {1000, 1000, 0, 0, 0, 0, 0, 0, 0, 12500}},
        {u"Januar 2003, ohne Zeilen"_s,
         domain::Zeitraum::imMonat(u"Januar"_s, u"2003"_s),
         {null, null, null},
         null},
    };
    // The periods share one set-up, so a computation that left a filter or a position behind would
    // disturb the next one.
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(qPrintable(fall.name));
        const domain::Fuhrpark park = domain::fuhrparkBerechnen(module(), fall.zeitraum);
        // A failed assertion ends the test here, before the loop could index past the end of the
        // list.
        ASSERT_EQ(park.zeilen.size(), 3);
        for (std::size_t i = 0; i < 3; ++i) {
            // Stored as M3, M1, M2, expected as M1, M2, M3: index 0 gives "M1". M3 has no month
            // rows and still gets its row.
            EXPECT_EQ(park.zeilen[qsizetype(i)].identNummer, u"M%1"_s.arg(i + 1));
            EXPECT_EQ(zaehler(park.zeilen[qsizetype(i)].betraege), fall.zeilen[i]) << i;
        }
        EXPECT_EQ(zaehler(park.summen), fall.summen);
    }
}

// The rows take their texts from the machine table and obey the filter set on it, both in which
// machines appear and in what the totals include.
TEST_F(FuhrparkTest, RowsCarryTheMachinesTextsAndFollowTheMachineTablesFilter)
{
    engine::Table* maschinen = module().TTblMain;
    const domain::Fuhrpark alle = domain::fuhrparkBerechnen(module(), domain::Zeitraum::alle());
    ASSERT_EQ(alle.zeilen.size(), 3);
    EXPECT_EQ(alle.zeilen[0].bezeichnung1, u"Bagger 1"_s);
    EXPECT_EQ(alle.zeilen[0].gruppe, u"Bagger"_s);
    EXPECT_EQ(alle.zeilen[0].standort, u"Nord"_s);
    EXPECT_EQ(alle.zeilen[2].bezeichnung1, u"Walze 3"_s);
    EXPECT_EQ(alle.zeilen[2].standort, u"Süd"_s);

    // the main window's filter in force: only its machines, and only their totals
    maschinen->setFilter(u"Standort = 'Nord'"_s);
    maschinen->setFiltered(true);
    const domain::Fuhrpark nord = domain::fuhrparkBerechnen(module(), domain::Zeitraum::alle());
    ASSERT_EQ(nord.zeilen.size(), 2);
    EXPECT_EQ(nord.zeilen[0].identNummer, u"M1"_s);
    EXPECT_EQ(nord.zeilen[1].identNummer, u"M2"_s);
    // The same totals as without a filter, since the machine left out, M3, has no costs.
    EXPECT_EQ(zaehler(nord.summen),
              (Zaehler{13578900, 3000, 25000, 10005000, 999900, 45500, 0, 0, 2500500, 145000}));

    // Replaces the condition while filtering stays switched on. What remains is a machine without
    // month rows: one row, with totals of zero.
    maschinen->setFilter(u"Gruppe = 'Walze'"_s);
    const domain::Fuhrpark walze =
        domain::fuhrparkBerechnen(module(), domain::Zeitraum::imJahr(u"2004"_s));
    ASSERT_EQ(walze.zeilen.size(), 1);
    EXPECT_EQ(walze.zeilen[0].identNummer, u"M3"_s);
    EXPECT_EQ(zaehler(walze.summen), Zaehler{});
}

// Computing and writing must leave the machine table and the month table as the user sees them:
// same record, same filter, same number of rows.
TEST_F(FuhrparkTest, TheDataModulesTablesStayWhereTheyStood)
{
    engine::Table* maschinen = module().TTblMain;
    engine::Table* monate = module().TTblMonatKosten;
    // M2 is current here, not the first machine, so a table merely reset to its start would be
    // noticed.
    ASSERT_TRUE(maschinen->findKey({u"M2"_s}));
    // the monthly overview shows one year of M2
    monate->setFilter(u"AuswJahr = 2005"_s);
    monate->setFiltered(true);
    // Confirms that the filter really hides rows beforehand; otherwise finding it unchanged later
    // would prove little.
    ASSERT_EQ(monate->recordCount(), 1);
    const qint64 maschinenZeile = maschinen->bookmark();
    const qint64 monatsZeile = monate->bookmark();
    int bewegt = 0;
    // Context object of the connection. It is declared after the counter and so destroyed before
    // it, which ends the connection while the counter still exists.
    const QObject wache;
    QObject::connect(maschinen, &engine::Table::recordMoved, &wache, [&bewegt] { ++bewegt; });

    // Computes 2004 while the month table is filtered to 2005, so the computation cannot simply
    // walk that table as it stands.
    const domain::Fuhrpark park =
        domain::fuhrparkBerechnen(module(), domain::Zeitraum::imJahr(u"2004"_s));
    const domain::FuhrparkGeschrieben geschrieben =
        domain::fuhrparkSchreiben(*module().TTblFuhrparkKosten, park);

    EXPECT_FALSE(geschrieben.fehler);
    // Stricter than comparing bookmarks: walking the table and returning to the old record would
    // already count as a move.
    EXPECT_EQ(bewegt, 0);
    EXPECT_EQ(maschinen->bookmark(), maschinenZeile);
    EXPECT_EQ(maschinen->fieldByName(u"IdentNummer"_s)->asString(), u"M2"_s);
    EXPECT_EQ(monate->filter(), u"AuswJahr = 2005"_s);
    EXPECT_TRUE(monate->filtered());
    EXPECT_EQ(monate->recordCount(), 1);
    EXPECT_EQ(monate->bookmark(), monatsZeile);
}

// A change still being edited goes into the result. The computation posts it, so the table is back
// in Browse, and the row carries the new text, with M1 still the current machine.
TEST_F(FuhrparkTest, AMachineBeingEditedIsPostedFirstAsAWalkWouldDo)
{
    engine::Table* maschinen = module().TTblMain;
    ASSERT_TRUE(maschinen->findKey({u"M1"_s}));
    maschinen->edit();
    maschinen->fieldByName(u"Bezeichnung1"_s)->setAsString(u"Bagger 1 neu"_s);
    const domain::Fuhrpark park = domain::fuhrparkBerechnen(module(), domain::Zeitraum::alle());
    EXPECT_EQ(maschinen->state(), engine::TableState::Browse);
    ASSERT_EQ(park.zeilen.size(), 3);
    EXPECT_EQ(park.zeilen[0].bezeichnung1, u"Bagger 1 neu"_s);
    EXPECT_EQ(maschinen->fieldByName(u"IdentNummer"_s)->asString(), u"M1"_s);
}

// Follows one computation into the work table: old rows removed, progress reported, texts and
// amounts stored under the work table's field names.
TEST_F(FuhrparkTest, TheWorkTableGetsOneRowPerMachineInPlaceOfTheOldOnes)
{
    engine::Table& arbeit = *module().TTblFuhrparkKosten;
    // rows of an earlier computation go
    arbeit.open();
    arbeit.insertRecord({u"ALT"_s});
    const domain::Fuhrpark park =
        domain::fuhrparkBerechnen(module(), domain::Zeitraum::imJahr(u"2004"_s));
    // Collects the progress reports as pairs of rows done and rows in all.
    QList<std::pair<int, int>> schritte;
    const domain::FuhrparkGeschrieben geschrieben =
        domain::fuhrparkSchreiben(arbeit, park, [&](int erledigt, int gesamt) {
            schritte << std::pair{erledigt, gesamt};
        });

    EXPECT_FALSE(geschrieben.fehler);
    EXPECT_EQ(geschrieben.zeilen, 3);
    EXPECT_EQ(zaehler(geschrieben.summen),
              (Zaehler{12578000, 2000, 25000, 10005000, 0, 45500, 0, 0, 2500500, 132500}));
    // Counting starts at 1 and ends with the full number, so the last report reads as complete.
    EXPECT_EQ(schritte, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    // Three rows, not four: the ALT row is gone.
    ASSERT_EQ(arbeit.recordCount(), 3);
    // The table is left on its first record, not on the one written last.
    EXPECT_EQ(arbeit.recNo(), 1);
    // Both helpers address a row by its index from 0, unlike recNo, which counts from 1. This one
    // gives the text, the next one the stored value, which is invalid for an empty field.
    auto text = [&arbeit](int zeile, const QString& feld) {
        return arbeit.textAt(zeile, *arbeit.fieldByName(feld));
    };
    auto wert = [&arbeit](int zeile, const QString& feld) {
        return arbeit.storedValueAt(zeile, *arbeit.fieldByName(feld));
    };
    // The names change on the way: the machine number goes to KfzNr, Bezeichnung1 to Info and
    // Standort to Kostenstelle.
    EXPECT_EQ(text(0, u"KfzNr"_s), u"M1"_s);
    EXPECT_EQ(text(0, u"Info"_s), u"Bagger 1"_s);
    EXPECT_EQ(text(0, u"Gruppe"_s), u"Bagger"_s);
    EXPECT_EQ(text(0, u"Kostenstelle"_s), u"Nord"_s);
    EXPECT_EQ(text(2, u"KfzNr"_s), u"M3"_s);
    EXPECT_EQ(text(2, u"Kostenstelle"_s), u"Süd"_s);
    // the amounts as exact as they can be stored: 0.20 + 7.05 is 7.25, not a neighbour of it
    const QStringList felder = arbeitsFelder();
    // The expected amounts in units, not ten-thousandths: M1's litres are 0.50 + 12.75 = 13.25.
    // The value-initialised third row makes every amount of M3 zero.
    const std::array<std::array<double, 10>, 3> erwartet{
        std::array<double, 10>{7.25, 0.20, 2.50, 0, 0, 4.55, 0, 0, 0, 13.25},
        std::array<double, 10>{1250.55, 0, 0, 1000.50, 0, 0, 0, 0, 250.05, 0},
        std::array<double, 10>{}};
    // Compares the doubles with EXPECT_EQ, without a tolerance, because an error in the last
    // binary digit is exactly what has to show.
    for (int zeile = 0; zeile < 3; ++zeile)
        for (int i = 0; i < felder.size(); ++i)
            EXPECT_EQ(wert(zeile, felder[i]).toDouble(),
                      erwartet[std::size_t(zeile)][std::size_t(i)])
                << zeile << ' ' << qPrintable(felder[i]);
    // columns the computation does not fill stay empty
    EXPECT_FALSE(wert(0, u"Ertrag"_s).isValid());
}

TEST_F(FuhrparkTest, SumsOfCentsAreExactWhereAddingDoublesIsNot)
{
    // 0.10 + 0.20 as doubles is 0.30000000000000004; the sum is 0.30 exactly
    const domain::Fuhrpark park = domain::fuhrparkBerechnen(module(), domain::Zeitraum::alle());
    ASSERT_EQ(park.zeilen.size(), 3);
    // Kind 0 is repair: 1000 from December 2003 and 2000 from January 2004 add up as integers to
    // 3000.
    EXPECT_EQ(park.zeilen[0].betraege.kosten[0].zaehler(), 3000);
    // The conversion to double happens once, on the finished sum, and so yields the double nearest
    // to 0.30. The stored field below must hold the same value.
    EXPECT_EQ(park.zeilen[0].betraege.kosten[0].wert(), 0.30);
    engine::Table& arbeit = *module().TTblFuhrparkKosten;
    domain::fuhrparkSchreiben(arbeit, park);
    EXPECT_EQ(arbeit.storedValueAt(0, *arbeit.fieldByName(u"ReparaturKosten"_s)).toDouble(), 0.30);
}

// Writing reports a failure in its result instead of throwing. The rows before the failing one
// stay stored, and count and sums describe just those rows.
TEST_F(FuhrparkTest, ARowThatCannotBeStoredEndsTheWritingAndKeepsTheRowsBefore)
{
    engine::Table& arbeit = *module().TTblFuhrparkKosten;
    const domain::Fuhrpark park = domain::fuhrparkBerechnen(module(), domain::Zeitraum::alle());
    // Refuses the second row, so that one row lies before the failure and one after it.
    arbeit.beforePost = [](engine::Table& t) {
        if (t.fieldByName(u"KfzNr"_s)->asString() == u"M2"_s)
            throw engine::DatabaseError(u"TTblFuhrparkKosten: Schreibfehler"_s);
    };
    const domain::FuhrparkGeschrieben geschrieben = domain::fuhrparkSchreiben(arbeit, park);
    // Removed right after the call, so the hook affects no later post.
    arbeit.beforePost = nullptr;

    ASSERT_TRUE(geschrieben.fehler);
    QString meldung;
    // The result holds an exception pointer; rethrowing it is the way to reach the type and the
    // message. If nothing matching were caught, the text would stay empty and the comparison would
    // fail.
    try {
        std::rethrow_exception(geschrieben.fehler);
    } catch (const engine::DatabaseError& e) {
        meldung = e.message();
    }
    EXPECT_EQ(meldung, u"TTblFuhrparkKosten: Schreibfehler"_s);
    EXPECT_EQ(geschrieben.zeilen, 1);
    // M1's sums alone, not those of the whole park: the caller learns what is actually in the
    // table.
    EXPECT_EQ(zaehler(geschrieben.summen),
              (Zaehler{73500, 3000, 25000, 0, 0, 45500, 0, 0, 0, 145000}));
    // The refused row is given up; the table does not remain in the middle of an insert.
    EXPECT_EQ(arbeit.state(), engine::TableState::Browse);
    // M3, which the hook would have let through, is missing too: writing stops at the first
    // failure.
    ASSERT_EQ(arbeit.recordCount(), 1);
    EXPECT_EQ(arbeit.textAt(0, *arbeit.fieldByName(u"KfzNr"_s)), u"M1"_s);
}

// Unlike the writing, the computation lets the engine's error pass to the caller as an exception.
// If none came, the message would stay empty and the comparison would fail.
TEST_F(FuhrparkTest, AClosedMachineTableIsTheEnginesError)
{
    module().TTblMain->close();
    QString meldung;
    try {
        domain::fuhrparkBerechnen(module(), domain::Zeitraum::alle());
    } catch (const engine::DatabaseError& e) {
        meldung = e.message();
    }
    EXPECT_EQ(meldung, u"TTblMain: Die Tabelle ist nicht geöffnet"_s);
}

// Needs no fixture: the caption is made from the period alone. A month is named together with its
// year.
TEST(FuhrparkZeitraum, TheCaptionNamesThePeriod)
{
    EXPECT_EQ(domain::zeitraumText(domain::Zeitraum::alle()), u"Auswertungszeitraum: Alle Daten"_s);
    EXPECT_EQ(domain::zeitraumText(domain::Zeitraum::imJahr(u"2004"_s)),
              u"Auswertungszeitraum: Jahr 2004"_s);
    EXPECT_EQ(domain::zeitraumText(domain::Zeitraum::imMonat(u"März"_s, u"2004"_s)),
              u"Auswertungszeitraum: Monat März 2004"_s);
}
