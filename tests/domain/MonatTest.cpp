// The month evaluation and the month overview's sums, against the month worked out by hand in
// data/Monatsbeispiel.h: from the store, and from the data module's tables as the tabs walk
// them.

#include "domain/Monat.h"
#include "data/DataFixture.h"
#include "data/Monatsbeispiel.h"

#include "engine/Table.h"

namespace {

using Zaehler = std::array<qint64, data::anzahlKostenarten>;

} // namespace

// Sets up cost lines, month rows and four machines. OHNE gets a machine but no cost lines here,
// which gives the case of a month with nothing in it.
class MonatTest : public DataTest {
protected:
    void SetUp() override
    {
        module(); // the aliases read, the tables open
        monatsbeispiel::kostenzeilenSchreiben();
        monatsbeispiel::monatszeilenSchreiben();
        // thirty lines of 0,10 in one month: exactly 3,00, no binary remainder
        QList<monatsbeispiel::Werte> dreissig;
        // June has 30 days, so each line gets a valid date of its own and all of them fall into
        // one month.
        for (int tag = 1; tag <= 30; ++tag)
            dreissig.append(monatsbeispiel::kostenzeile(u"FEST"_s, QDate(2004, 6, tag),
                                                        {{u"ReparaturKosten"_s, 0.10}}, 1.0));
        monatsbeispiel::zeilen(u"Kestrova"_s, u"KfzVar.DB"_s, dreissig);
        // The machines need records in the main table, because the tests make each one current
        // before they read the module's detail tables.
        for (const QString& ident : {u"B-101"_s, u"B-202"_s, u"FEST"_s, u"OHNE"_s})
            addMachine(ident);
    }
};

// Each case is computed twice, once from the store by machine number and once over the module's
// cost lines, and both results must match the same figures.
TEST_F(MonatTest, TheMonthOfAMachineFromItsCostLines)
{
    // The costs are integers in ten-thousandths. Cases count as valid unless they say otherwise;
    // the one that does is the case with month 0.
    struct Fall {
        const char* name;
        QString ident;
        int jahr, monat;
        Zaehler kosten; // ten-thousandths per kind
        qint64 gesamt;
        double liter, stunden;
        bool gueltig = true;
    };
    // The first case adds up by kind: 1204500 + 13100500 + 456700 = 14761700, that is 1476.17. Its
    // 1250 hours return in the other months of B-101, even in one without lines, since the reading
    // does not depend on the month.
    const QList<Fall> faelle{
        {"March 2004: three lines of two kinds and a fuel line",
         u"B-101"_s,
         2004,
         3,
         {1204500, 13100500, 0, 0, 456700, 0, 0, 0},
         14761700,
         30.25,
         1250},
        {"April: its own line",
         u"B-101"_s,
         2004,
         4,
         {9999900, 0, 0, 0, 0, 0, 0, 0},
         9999900,
         12.5,
         1250},
        {"March of another year",
         u"B-101"_s,
         2003,
         3,
         {0, 0, 500000, 0, 0, 0, 0, 0},
         500000,
         0,
         1250},
        {"a month without lines keeps the highest reading", u"B-101"_s, 2004, 5, {}, 0, 0, 1250},
        {"no month: nothing counts, nothing to store", u"B-101"_s, 2004, 0, {}, 0, 0, 1250, false},
        {"the other machine's line",
         u"B-202"_s,
         2004,
         3,
         {5000000, 0, 0, 0, 0, 0, 0, 0},
         5000000,
         0,
         9999},
        {"0,10 thirty times", u"FEST"_s, 2004, 6, {30000, 0, 0, 0, 0, 0, 0, 0}, 30000, 0, 1},
        {"a machine without lines", u"OHNE"_s, 2004, 3, {}, 0, 0, 0},
    };
    engine::Table& maschinen = *module().TTblMain;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Must come before the computation: the module's cost lines are those of the current
        // machine, so a wrong position would give another machine's figures.
        ASSERT_TRUE(maschinen.locate(u"IdentNummer"_s, f.ident, {}));
        // from the store, and as the tab walks the data module's lines of the current machine
        const QList<domain::Monatswerte> ergebnisse{
            domain::monatswerteBerechnen(f.ident, f.jahr, f.monat),
            domain::monatswerteBerechnen(*module().TTblVarKosten, f.ident, f.jahr, f.monat)};
        for (const domain::Monatswerte& m : ergebnisse) {
            Zaehler kosten{};
            for (std::size_t art = 0; art < kosten.size(); ++art)
                kosten[art] = m.Kosten[art].zaehler();
            EXPECT_EQ(kosten, f.kosten);
            EXPECT_EQ(m.Gesamt.zaehler(), f.gesamt);
            EXPECT_DOUBLE_EQ(m.Liter, f.liter);
            EXPECT_DOUBLE_EQ(m.Betriebsstunden, f.stunden);
            EXPECT_EQ(m.Gueltig, f.gueltig);
            // Machine, year and month come back as they were passed in, even when the month is 0
            // or has no lines.
            EXPECT_EQ(m.IdentNummer, f.ident);
            EXPECT_EQ(m.Jahr, f.jahr);
            EXPECT_EQ(m.Monat, f.monat);
        }
    }
}

TEST_F(MonatTest, TheFiguresAsTheTabAndTheCardShowThem)
{
    // Kept as a named object for the whole test; the texts below are expected with a decimal
    // comma.
    const monatsbeispiel::DeutscheZahlen deutsch;
    const domain::Monatswerte m = domain::monatswerteBerechnen(u"B-101"_s, 2004, 3);
    EXPECT_EQ(m.monatText(), u"März"_s);
    EXPECT_EQ(m.jahrText(), u"2004"_s);
    QStringList kosten;
    for (std::size_t art = 0; art < data::anzahlKostenarten; ++art)
        kosten << m.kostenText(art);
    EXPECT_EQ(kosten, (QStringList{u"120,45"_s, u"1310,05"_s, u"0,00"_s, u"0,00"_s, u"45,67"_s,
                                   u"0,00"_s, u"0,00"_s, u"0,00"_s}));
    // An index one past the last kind gives an empty text rather than reading beyond the array.
    EXPECT_EQ(m.kostenText(data::anzahlKostenarten), QString());
    // With variable costs only, both sums agree: 120,45 + 1310,05 + 45,67 = 1476,17.
    EXPECT_EQ(m.varKostenSummeText(), u"1476,17"_s);
    EXPECT_EQ(m.gesamtKostenSummeText(), u"1476,17"_s);
    EXPECT_EQ(m.verbrauchLiterText(), u"30,25"_s);
    EXPECT_EQ(m.betriebsstundenText(), u"1250"_s);

    // Month 0 has no name and gives an empty text, as does the year of a default-constructed
    // result.
    const domain::Monatswerte ohneMonat = domain::monatswerteBerechnen(u"B-101"_s, 2004, 0);
    EXPECT_EQ(ohneMonat.monatText(), QString());
    EXPECT_EQ(domain::Monatswerte().jahrText(), QString());
}

// Adds up the stored month rows of a machine, for one year or for all, and again compares two
// ways: from the store, and over the module's filtered table.
TEST_F(MonatTest, TheOverviewSumsTheMachinesMonthRows)
{
    struct Fall {
        const char* name;
        QString ident;
        // No value means every year, which is different from a year without rows.
        std::optional<int> jahr;
        double gesamt, reparatur, reifen, wartung, benzin, liter;
    };
    // Every year together is 2004 plus 2003: 2476.16 + 50 = 2526.16. The 2004 total is itself
    // 1120.44 + 1310.05 + 45.67.
    const QList<Fall> faelle{
        {"every year", u"B-101"_s, {}, 2526.16, 1120.44, 1310.05, 50, 45.67, 42.75},
        {"2004", u"B-101"_s, 2004, 2476.16, 1120.44, 1310.05, 0, 45.67, 42.75},
        {"2003", u"B-101"_s, 2003, 50, 0, 0, 50, 0, 0},
        {"a year without rows", u"B-101"_s, 2005, 0, 0, 0, 0, 0, 0},
        {"the other machine", u"B-202"_s, {}, 500, 500, 0, 0, 0, 0},
    };
    engine::Table& maschinen = *module().TTblMain;
    engine::Table& monate = *module().TTblMonatKosten;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(maschinen.locate(u"IdentNummer"_s, f.ident, {}));
        // as the overview's view filters the data module's month rows
        monate.setFilter(f.jahr ? u"AuswJahr = %1"_s.arg(*f.jahr) : QString());
        // Filtering is switched off again for a case without a year, because the table is shared
        // and would otherwise keep the previous case's filter active.
        monate.setFiltered(f.jahr.has_value());
        const QList<TMonatssummen> ergebnisse{domain::monatsuebersichtSummen(f.ident, f.jahr),
                                              domain::monatsuebersichtSummen(monate)};
        for (const TMonatssummen& s : ergebnisse) {
            // These sums are doubles, unlike the integer amounts of the month evaluation, so they
            // are compared with a small tolerance.
            EXPECT_NEAR(s.GesamtKosten, f.gesamt, 1e-9);
            EXPECT_NEAR(s.Kosten[0], f.reparatur, 1e-9);
            EXPECT_NEAR(s.Kosten[1], f.reifen, 1e-9);
            EXPECT_NEAR(s.Kosten[2], f.wartung, 1e-9);
            EXPECT_EQ(s.Kosten[3], 0);
            EXPECT_NEAR(s.Kosten[4], f.benzin, 1e-9);
            // No case has costs in the remaining kinds, and a sum that stays at zero can be
            // compared exactly.
            for (std::size_t art = 5; art < s.Kosten.size(); ++art)
                EXPECT_EQ(s.Kosten[art], 0);
            EXPECT_NEAR(s.VerbrauchLiter, f.liter, 1e-9);
        }
    }
}
