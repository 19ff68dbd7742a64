// The fleet computation: which month rows count for each period, what the work-table rows
// hold, the park totals, and what the tables look like afterwards.

#include "FuhrparkFixture.h"

#include "engine/Errors.h"

#include <QProgressBar>

#include <functional>

namespace {

// One month row as the test knows it: the same values go into the store and into the expected
// sums, so the two cannot drift apart.
struct MonatsZeile {
    QString ident;
    int jahr;
    int monat;
    Betraege b;
};

// The amount columns of the work table with the month-row amount they sum.
const QList<std::pair<QString, double Betraege::*>> spalten{
    {u"GesamtKosten"_s, &Betraege::gesamt},
    {u"ReparaturKosten"_s, &Betraege::reparatur},
    {u"ReifenKosten"_s, &Betraege::reifen},
    {u"WartungKosten"_s, &Betraege::wartung},
    {u"UntersuchungKosten"_s, &Betraege::untersuchung},
    {u"VerbrauchKosten"_s, &Betraege::benzin},
    {u"SonstigeKosten"_s, &Betraege::sonstige1},
    {u"Sonstige2Kosten"_s, &Betraege::sonstige2},
    {u"Sonstige3Kosten"_s, &Betraege::sonstige3},
    {u"VerbrauchLiter"_s, &Betraege::liter}};

} // namespace

// Runs four periods one after the other in the same window. The exact list of three machines after
// each run also shows that rows of the run before are gone, and M3, which has no month rows, still
// gets a row of zeros.
TEST_F(FuhrparkTest, EachPeriodSumsItsMonthRowsPerMachine)
{
    // M1 has rows in three years, M2 only in 2003, M3 none at all
    const QList<MonatsZeile> zeilen{{u"M1"_s, 2003, 1, {10, 1, 2, 3, 4, 5, 6, 7, 8, 100}},
                                    {u"M1"_s, 2004, 3, {20.5, 2, 3.25, 4, 5, 6.75, 7, 8, 9, 40.5}},
                                    {u"M1"_s, 2004, 4, {30, 3, 4, 5, 6, 7, 8, 9, 10, 30}},
                                    {u"M1"_s, 2005, 3, {40, 4, 5, 6, 7, 8, 9, 10, 11, 20}},
                                    {u"M2"_s, 2003, 3, {50, 5, 6, 7, 8, 9, 10, 11, 12, 10}}};
    for (const QString& ident : {u"M1"_s, u"M2"_s, u"M3"_s})
        maschine(ident);
    for (const MonatsZeile& z : zeilen)
        monat(z.ident, z.jahr, z.monat, z.b);

    struct Fall {
        int sicht;
        QString jahr, monat;
        // Picks the month rows of the period independently of the window's own selection; the
        // expected sums rest on it.
        std::function<bool(const MonatsZeile&)> zaehlt;
        QString zeitraum;
        bool jahrAn, monatAn;
    };
    const QList<Fall> faelle{
        {0, u"2004"_s, u"März"_s, [](const MonatsZeile&) { return true; },
         u"Auswertungszeitraum: Alle Daten"_s, false, false},
        {1, u"2004"_s, u"März"_s, [](const MonatsZeile& z) { return z.jahr == 2004; },
         u"Auswertungszeitraum: Jahr 2004"_s, true, false},
        {2, u"2004"_s, u"März"_s,
         [](const MonatsZeile& z) { return z.jahr == 2004 && z.monat == 3; },
         u"Auswertungszeitraum: Monat März 2004"_s, true, true},
        {1, u"2003"_s, u"März"_s, [](const MonatsZeile& z) { return z.jahr == 2003; },
         u"Auswertungszeitraum: Jahr 2003"_s, true, false}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(qPrintable(fall.zeitraum));
        // Year and month are set even for the view over all data, where they must have no effect
        // on the sums.
        finde<QComboBox>(u"ComboBoxJahr"_s)->setCurrentText(fall.jahr);
        finde<QComboBox>(u"CmbBoxMonat"_s)->setCurrentText(fall.monat);
        fenster().setItemIndex(fall.sicht);
        // Leaves the rows computed from the settings above, whether or not setting the index has
        // already started a run.
        fenster().BerechneFuhrparkKosten();

        EXPECT_EQ(spalte(u"KfzNr"_s), (QStringList{u"M1"_s, u"M2"_s, u"M3"_s}));
        for (const auto& [feld, betrag] : spalten) {
            // One place per machine: the digit after the M less one, so M2 goes to place 1. For
            // GesamtKosten in 2004 M1 gets 20.5 + 30 = 50.5 and the others 0; over all data M1
            // gets 100.5 and M2 gets 50.
            QList<double> erwartet{0, 0, 0};
            for (const MonatsZeile& z : zeilen)
                if (fall.zaehlt(z))
                    erwartet[z.ident.mid(1).toInt() - 1] += z.b.*betrag;
            // Exact comparison of doubles holds because the amounts are multiples of 0.25, which
            // add up without rounding.
            EXPECT_EQ(werte(feld), erwartet) << qPrintable(feld);
        }
        EXPECT_EQ(text(u"LblAuswertungszeitraum"_s), fall.zeitraum);
        EXPECT_EQ(finde<QComboBox>(u"ComboBoxJahr"_s)->isEnabled(), fall.jahrAn);
        EXPECT_EQ(finde<QComboBox>(u"CmbBoxMonat"_s)->isEnabled(), fall.monatAn);
    }
}

// No month rows are stored, so the texts have to come from the machine rows alone. The cut applies
// to KfzNr only: sixteen characters become BAG-2004-0, while Info still shows the whole number.
TEST_F(FuhrparkTest, RowsCarryTheMachinesTextsWithTheNumberCutToTenCharacters)
{
    maschine(u"BAG-2004-0001-XL"_s, u"Bagger"_s, u"Bauhof Nord"_s);
    maschine(u"WAL-7"_s, u"Walze"_s, u"Werkstatt"_s);
    fenster().BerechneFuhrparkKosten();
    EXPECT_EQ(spalte(u"KfzNr"_s), (QStringList{u"BAG-2004-0"_s, u"WAL-7"_s}));
    EXPECT_EQ(spalte(u"Info"_s),
              (QStringList{u"BAG-2004-0001-XL Bezeichnung"_s, u"WAL-7 Bezeichnung"_s}));
    EXPECT_EQ(spalte(u"Gruppe"_s), (QStringList{u"Bagger"_s, u"Walze"_s}));
    EXPECT_EQ(spalte(u"Kostenstelle"_s), (QStringList{u"Bauhof Nord"_s, u"Werkstatt"_s}));
    // columns nothing writes stay empty
    EXPECT_EQ(spalte(u"Ertrag"_s), (QStringList{QString(), QString()}));
}

TEST_F(FuhrparkTest, AFilteredMachineTableGivesOnlyItsMachinesAndTheirTotals)
{
    maschine(u"B1"_s, u"Bagger"_s);
    maschine(u"W1"_s, u"Walze"_s);
    maschine(u"B2"_s, u"Bagger"_s);
    monat(u"B1"_s, 2004, 1, {100, 100});
    monat(u"W1"_s, 2004, 1, {1000, 1000});
    monat(u"B2"_s, 2004, 2, {10.5, 10.5});
    maschinen().setFilter(u"Gruppe = 'Bagger'"_s);
    maschinen().setFiltered(true);
    fenster().BerechneFuhrparkKosten();
    EXPECT_EQ(spalte(u"KfzNr"_s), (QStringList{u"B1"_s, u"B2"_s}));
    const domain::FuhrparkBetraege& summen = fenster().Summen();
    // Amounts count in ten-thousandths: 100 + 10.5 = 110.5 is 1105000. With the filtered-out W1 it
    // would be 11105000.
    EXPECT_EQ(summen.gesamtKosten.zaehler(), 1105000);
    EXPECT_EQ(summen.kosten[0].zaehler(), 1105000); // repairs
    EXPECT_EQ(summen.kosten[1].zaehler(), 0);       // tyres
}

TEST_F(FuhrparkTest, TheMonthTableKeepsItsFilterAndTheMachineTableItsMachine)
{
    for (const QString& ident : {u"M1"_s, u"M2"_s, u"M3"_s})
        maschine(ident);
    monat(u"M1"_s, 2004, 1, {1});
    monat(u"M2"_s, 2003, 1, {1});
    monat(u"M2"_s, 2004, 1, {1});
    monat(u"M2"_s, 2004, 2, {1});
    // The middle machine, so a run that left the table on its first or last row would be noticed.
    maschinen().findKey({u"M2"_s});
    // the monthly overview shows one year
    monate().setFilter(u"AuswJahr = 2004"_s);
    monate().setFiltered(true);

    fenster().BerechneFuhrparkKosten(); // over all data

    // The filter on 2004 must not narrow a run over all data, and M3 has a row although it has no
    // month rows.
    EXPECT_EQ(arbeit().recordCount(), 3);
    EXPECT_EQ(maschinen().fieldByName(u"IdentNummer"_s)->asString(), u"M2"_s);
    EXPECT_EQ(monate().filter(), u"AuswJahr = 2004"_s);
    EXPECT_TRUE(monate().filtered());
    EXPECT_EQ(monate().recordCount(), 2);
}

TEST_F(FuhrparkTest, TotalsAreExactFixedPointWithTwoDecimals)
{
    // thirty times 0.10 is 3.00 exactly; 1.005 is a little less as a double, but counts as
    // 10050 ten-thousandths and shows as 1.01
    for (int i = 1; i <= 30; ++i) {
        const QString ident = u"M%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        maschine(ident);
        Betraege b;
        b.reparatur = 0.10;
        b.liter = 0.5;
        // Only the first machine has a total, so the 1.005 reaches the sum alone and its rounding
        // can be seen there.
        if (i == 1) {
            b.gesamt = 1.005;
            b.liter = 12.25;
        }
        monat(ident, 2004, 3, b);
    }
    fenster().BerechneFuhrparkKosten();
    const domain::FuhrparkBetraege& summen = fenster().Summen();
    EXPECT_EQ(summen.kosten[0].zaehler(), 30000);
    EXPECT_EQ(summen.gesamtKosten.zaehler(), 10050);
    // Twenty-nine times 0.5 is 14.5, and 12.25 more makes 26.75 litres.
    EXPECT_EQ(summen.verbrauchLiter.zaehler(), 267500);
    EXPECT_EQ(summen.kosten[7].zaehler(), 0);
    // shown with two decimals, a half hundredth away from zero: 1.0050 as 1,01
    EXPECT_EQ(text(u"LblSummeFuhrparkReparaturKosten"_s), betragText(u"3"_s, u"00"_s));
    EXPECT_EQ(text(u"LblSummeFuhrparkGesamtkosten"_s), betragText(u"1"_s, u"01"_s));
    EXPECT_EQ(text(u"LblSummeFuhrparkVerbrauchL"_s), betragText(u"26"_s, u"75"_s));
    EXPECT_EQ(text(u"LblSummeFuhrparkSonstige3Kosten"_s), betragText(u"0"_s, u"00"_s));
}

TEST_F(FuhrparkTest, AFailureKeepsTheRowsSoFarRestoresTheTablesAndShowsTheEnginesText)
{
    for (const QString& ident : {u"M1"_s, u"M2"_s, u"M3"_s})
        maschine(ident);
    for (const QString& ident : {u"M1"_s, u"M2"_s, u"M3"_s})
        monat(ident, 2004, 1, {7, 7});
    maschinen().findKey({u"M3"_s});
    monate().setFilter(u"AuswJahr = 2003"_s);
    monate().setFiltered(true);
    auto* fortschritt = finde<QProgressBar>(u"ProgBarFuhrparkkosten"_s);
    QList<int> schritte;
    // Called from inside the run just before a row is stored, which is where the progress bar can
    // be seen at work. Throwing at M2 stops the run with one row stored, one begun and one not
    // reached.
    arbeit().beforePost = [&](engine::Table& t) {
        EXPECT_FALSE(fortschritt->isHidden());
        EXPECT_EQ(fortschritt->maximum(), 3);
        schritte << fortschritt->value();
        if (t.fieldByName(u"KfzNr"_s)->asString() == u"M2"_s)
            throw engine::DatabaseError(u"TTblFuhrparkKosten: Schreibfehler"_s);
    };

    fenster().setItemIndex(1); // "Jahr": the handler shows the error

    // The error must reach the user once, with the engine's text unchanged.
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, dbui::MessageKind::Error);
    EXPECT_EQ(dialogs_.messages[0].text, u"TTblFuhrparkKosten: Schreibfehler"_s);
    EXPECT_EQ(spalte(u"KfzNr"_s), QStringList{u"M1"_s});
    // Browse shows that the row begun for M2 was given up and not left open in the table.
    EXPECT_EQ(arbeit().state(), engine::TableState::Browse);
    // Only M1's 7.00 counts, as 70000; the row that failed to post must not be in the totals.
    EXPECT_EQ(fenster().Summen().gesamtKosten.zaehler(), 70000);
    EXPECT_EQ(maschinen().fieldByName(u"IdentNummer"_s)->asString(), u"M3"_s);
    EXPECT_EQ(monate().filter(), u"AuswJahr = 2003"_s);
    EXPECT_TRUE(monate().filtered());
    // The bar already stands at the machine being posted, 1 for M1 and 2 for M2; there is no 3
    // because M3 is never reached.
    EXPECT_EQ(schritte, (QList<int>{1, 2}));
    EXPECT_TRUE(fortschritt->isHidden());
    // The hook refers to local variables of this test and must not outlive them.
    arbeit().beforePost = nullptr;
}
