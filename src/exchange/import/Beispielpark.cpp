/*
 * Builds a fictional machine park in memory and hands it to an import as four source tables:
 * machines, cost lines, month rows and history. One loop over the groups and their machines fills
 * them together: random vouchers drive an hour meter and are summed by month, and these sums and
 * the last reading then flow into the month rows and the machine row. The random values come from
 * one seeded generator, so the order of the draws decides the data. Rows are filled by position
 * and must keep the order of the column lists.
 */
#include "exchange/import/Beispielpark.h"

#include "data/Kinds.h"
#include "data/MonateUndJahre.h"
#include "exchange/import/Import.h"
#include "exchange/import/SpeicherQuelle.h"

#include <QMap>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;
using engine::FieldType;

namespace exchange {

namespace {

// Template from which the machine loop derives its machines, varying them by a running number n
// and by random draws.
struct Gruppe {
    QString name;
    QString kuerzel;
    QString bezeichnung;
    // Handed out in turn: with three types, machines 1 and 4 get the first one. The list must not
    // be empty, since its size is the divisor.
    QStringList typen;
    int anzahl;
    double preis;       // purchase price of a new one
    double stundenJahr; // hours a year
    double literStunde; // fuel per hour
    bool tuev;          // road vehicles and cranes go to the TÜV
};

// Built once on the first call. The counts add up to 25 machines (6 + 4 + 4 + 2 + 6 + 3); changing
// a count or the order of the groups shifts the random draws of the groups that follow.
const QList<Gruppe>& gruppen()
{
    // clang-format off
    static const QList<Gruppe> g{
        {u"Bagger"_s, u"BAG"_s, u"Mobilbagger"_s, {u"Kestra MB 14"_s, u"Kestra MB 18"_s, u"Hallner H 160"_s}, 6, 185000, 1100, 11, false},
        {u"Radlader"_s, u"RLD"_s, u"Radlader"_s, {u"Borgmann RL 9"_s, u"Borgmann RL 12"_s}, 4, 140000, 950, 9, false},
        {u"Walzen"_s, u"WAL"_s, u"Tandemwalze"_s, {u"Veltro TW 4"_s, u"Veltro TW 7"_s}, 4, 60000, 600, 5, false},
        {u"Krane"_s, u"KRN"_s, u"Autokran"_s, {u"Hallner AK 40"_s}, 2, 420000, 700, 14, true},
        {u"Lkw"_s, u"LKW"_s, u"Kipper 3-Achs"_s, {u"Borgmann K 33"_s, u"Borgmann K 41"_s}, 6, 160000, 1500, 8, true},
        {u"Kompressoren"_s, u"KOM"_s, u"Baukompressor"_s, {u"Veltro K 5"_s}, 3, 18000, 400, 3, false},
    };
    // clang-format on
    return g;
}

const QStringList standorte{u"Bauhof Nord"_s, u"Baustelle Ringstraße"_s, u"Werkstatt"_s,
                            u"Baustelle Kläranlage"_s};

// The last two members are the same for each sample column; only name and type vary.
QuellFeld feld(const QString& name, FieldType typ)
{
    return {name, typ, 0, true};
}

// Keeps the order of the list, because the rows further down are filled by index and not by name.
QList<QuellFeld> felder(const QList<std::pair<QString, FieldType>>& liste)
{
    QList<QuellFeld> out;
    for (const auto& [name, typ] : liste)
        out.append(feld(name, typ));
    return out;
}

// Rounds to two decimals, halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
double runden(double betrag)
{
    return std::round(betrag * 100) / 100;
}

// Cost kinds in the order of data::Kostenarten(): repair, tyres, maintenance, inspection,
// fuel, other 1..3; what a line of each kind costs and how often it comes in a month.
struct Art {
    // Range an amount is drawn from. Fuel has 0 and 0 here because its amount is worked out from
    // litres and a price per litre instead.
    double von, bis;
    // Expected number of vouchers in a month, fractions included: 2.2 means two for certain and a
    // third with a chance of 20 percent.
    double jeMonat;
    QString bemerkung;
};
// The position is the kind's index k. The booking loop tests 2, 3 and 4 by number for maintenance,
// inspection and fuel, so reordering these entries also means changing those tests.
const std::array<Art, data::anzahlKostenarten> arten{{
    {150, 4800, 0.35, u"Reparatur Hydraulik"_s},
    {400, 3200, 0.06, u"Satz Reifen"_s},
    {250, 1400, 0.25, u"Wartung nach Plan"_s},
    {90, 650, 0.09, u"Prüfung"_s},
    {0, 0, 2.2, u"Tankfüllung"_s},
    {40, 400, 0.15, u"Schmierstoffe"_s},
    {60, 900, 0.08, u"Transport"_s},
    {25, 300, 0.05, u"Reinigung"_s},
}};

} // namespace

void beispielparkHinzufuegen(Import& imp, const QDate& heute)
{
    // The fixed seed makes the sequence the same on each run. An extra, dropped or moved draw
    // changes the values drawn after it.
    QRandomGenerator zufall(20261215);
    // Draws from von up to but not including bis, as generateDouble() stays below 1.
    auto zahl = [&](double von, double bis) { return von + zufall.generateDouble() * (bis - von); };
    // Both ends are included: bounded() leaves out its upper limit, hence the + 1. It serves for
    // days, months and years alike.
    auto tage = [&](int von, int bis) { return int(zufall.bounded(von, bis + 1)); };

    // The 24 columns must stay in step with the list m built per machine below; the history also
    // reads the purchase price from it as m[11].
    auto maschinen =
        std::make_unique<SpeicherQuelle>(u"KfzStamm.db"_s,
                                         felder({{u"IdentNummer"_s, FieldType::Text},
                                                 {u"Gruppe"_s, FieldType::Text},
                                                 {u"Standort"_s, FieldType::Text},
                                                 {u"Bezeichnung1"_s, FieldType::Text},
                                                 {u"Bezeichnung2"_s, FieldType::Text},
                                                 {u"Hersteller/Typ"_s, FieldType::Text},
                                                 {u"Baujahr"_s, FieldType::Text},
                                                 {u"Motorleistung"_s, FieldType::Text},
                                                 {u"FahrgestellNr"_s, FieldType::Text},
                                                 {u"MotorNr"_s, FieldType::Text},
                                                 {u"Anschaffung"_s, FieldType::Date},
                                                 {u"Anschaffungspreis"_s, FieldType::Money},
                                                 {u"Finanzierung"_s, FieldType::Money},
                                                 {u"UVVTermin"_s, FieldType::Date},
                                                 {u"WartungJahrTermin"_s, FieldType::Date},
                                                 {u"WartungKleinTermin"_s, FieldType::Date},
                                                 {u"WartungGrossTermin"_s, FieldType::Date},
                                                 {u"BetriebsstundenTermin"_s, FieldType::Number},
                                                 {u"TÜVTermin"_s, FieldType::Date},
                                                 {u"FreierTermin1"_s, FieldType::Date},
                                                 {u"Betriebsstunden"_s, FieldType::Number},
                                                 {u"Freifeld1"_s, FieldType::Text},
                                                 {u"Freifeld2"_s, FieldType::Text},
                                                 {u"Memo"_s, FieldType::Memo}}),
                                         u"Beispiel-Maschinenpark"_s);

    // Layout of a cost line: four fixed columns, then one column per cost kind at 4 + k, then
    // litres, remark and lookup field at 4, 5 and 6 plus the number of kinds.
    QList<std::pair<QString, FieldType>> kostenListe{{u"IdentNummer"_s, FieldType::Text},
                                                     {u"BelegDatum"_s, FieldType::Date},
                                                     {u"BelegNummer"_s, FieldType::Text},
                                                     {u"Betriebsstunden"_s, FieldType::Number}};
    for (const data::Kostenart& art : data::Kostenarten())
        kostenListe.append({art.kostenzeilenFeld, FieldType::Number});
    kostenListe +=
        QList<std::pair<QString, FieldType>>{{u"BenzinLiter"_s, FieldType::Number},
                                             {u"Bemerkung"_s, FieldType::Text},
                                             {u"NachschlagDummyFeld"_s, FieldType::Text}};
    auto kosten = std::make_unique<SpeicherQuelle>(u"KfzVar.DB"_s, felder(kostenListe),
                                                   u"Beispiel-Maschinenpark"_s);

    // Same scheme as the cost lines, but with five fixed columns, so the kinds start at 5 + k,
    // followed by litres and hours.
    QList<std::pair<QString, FieldType>> monatsListe{{u"IdentNummer"_s, FieldType::Text},
                                                     {u"AuswJahr"_s, FieldType::Text},
                                                     {u"AuswMonatNum"_s, FieldType::Number},
                                                     {u"AuswMonatText"_s, FieldType::Text},
                                                     {u"GesamtKosten"_s, FieldType::Money}};
    for (const data::Kostenart& art : data::Kostenarten())
        monatsListe.append({art.monatsFeld, FieldType::Money});
    monatsListe += QList<std::pair<QString, FieldType>>{{u"VerbrauchLiter"_s, FieldType::Number},
                                                        {u"Betriebsstunden"_s, FieldType::Number}};
    auto monate = std::make_unique<SpeicherQuelle>(u"KfzMonat.DB"_s, felder(monatsListe),
                                                   u"Beispiel-Maschinenpark"_s);

    auto historie = std::make_unique<SpeicherQuelle>(u"KfzHisto.DB"_s,
                                                     felder({{u"KfzNr"_s, FieldType::Text},
                                                             {u"Datum"_s, FieldType::Date},
                                                             {u"Kosten"_s, FieldType::Number},
                                                             {u"Reserve1"_s, FieldType::Text},
                                                             {u"Reserve2"_s, FieldType::Text}}),
                                                     u"Beispiel-Maschinenpark"_s);

    // First day of the current month three years back: for 20 May 2026 this is 1 May 2023.
    // Starting on a first keeps the month loop on firsts.
    const QDate beginn = QDate(heute.year() - 3, heute.month(), 1);
    // Runs on across machines and groups, so voucher numbers do not start again with each machine.
    int beleg = 1;
    for (const Gruppe& g : gruppen()) {
        for (int n = 1; n <= g.anzahl; ++n) {
            // Three digits with leading zeros, for example BAG-001.
            const QString ident = u"%1-%2"_s.arg(g.kuerzel).arg(n, 3, 10, QLatin1Char('0'));
            const QString typ = g.typen[(n - 1) % g.typen.size()];
            const int alter = tage(1, 9);
            // Days stop at 28, so the date is valid in each month, February included. With an age
            // of at least one, the purchase lies in an earlier calendar year than heute.
            const QDate anschaffung = QDate(heute.year() - alter, tage(1, 12), tage(1, 28));
            // Adding the group size shifts where a group starts: the first of six excavators gets
            // index (1 + 6) % 4 = 3, the first of four loaders (1 + 4) % 4 = 1.
            const QString standort = standorte[(n + g.anzahl) % standorte.size()];
            // a machine bought within the three years starts its costs with its purchase
            const QDate ab = std::max(beginn, QDate(anschaffung.year(), anschaffung.month(), 1));
            const double stundenAmAnfang =
                anschaffung.daysTo(ab) / 365.0 * g.stundenJahr * zahl(0.6, 0.9);
            double stunden = stundenAmAnfang;

            // cost lines month by month, the hour meter rising with them
            struct Monat {
                // Indexed by kind and zeroed, since the month rows read each kind, even those
                // without a voucher. Costs and litres are added up, while the hours hold the
                // latest reading.
                std::array<double, data::anzahlKostenarten> kosten{};
                double liter = 0;
                double stunden = 0;
            };
            // Keyed by the first of the month and sorted by it. A month without vouchers gets no
            // entry and therefore no month row.
            QMap<QDate, Monat> summen;
            // Kept unrounded; only the values written out are rounded, so the fractions of many
            // small steps do not get lost.
            double zaehler = stundenAmAnfang;
            for (QDate monat = ab; monat <= heute; monat = monat.addMonths(1)) {
                // the month's vouchers first, then booked in date order with the meter rising
                QList<std::pair<QDate, int>> belege;
                for (int k = 0; k < data::anzahlKostenarten; ++k) {
                    // Inspections (k = 3) come at half the rate for groups without the TÜV flag:
                    // 0.045 instead of 0.09 a month.
                    const double erwartet =
                        arten[size_t(k)].jeMonat * (g.tuev || k != 3 ? 1.0 : 0.5);
                    // The whole part is certain and the fraction is the chance of one more: 0.35
                    // gives one voucher in about 35 of 100 months, otherwise none.
                    const int anzahl =
                        int(erwartet) + (zufall.generateDouble() < erwartet - int(erwartet));
                    for (int i = 0; i < anzahl; ++i) {
                        const QDate datum = monat.addDays(tage(0, monat.daysInMonth() - 1));
                        // Vouchers after today or before the purchase are dropped after their day
                        // was drawn, so the first and the current month may hold fewer.
                        if (datum <= heute && datum >= anschaffung)
                            belege.append({datum, k});
                    }
                }
                // The meter must rise with the date, so sorting comes before booking. A stable
                // sort keeps vouchers of one day in the order of their kinds.
                std::stable_sort(belege.begin(), belege.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                for (const auto& [datum, k] : belege) {
                    const Art& art = arten[size_t(k)];
                    // Spreads a month's share of the yearly hours over its vouchers: 1100 hours a
                    // year are 91.7 a month, so with four vouchers each step is 22.9 times 0.6 to
                    // 1.4, about 14 to 32 hours.
                    zaehler +=
                        g.stundenJahr / 12 / std::max<qsizetype>(1, belege.size()) * zahl(0.6, 1.4);
                    // Cells not set below stay invalid variants. Each line carries the amount of
                    // one kind, and the columns of the other kinds stay empty.
                    QVariantList z(kostenListe.size());
                    z[0] = ident;
                    z[1] = datum;
                    // Two digits of the year and five of the running number, for example
                    // R26-00042. The modulo keeps the width at five digits.
                    z[2] = u"R%1-%2"_s.arg(datum.year() % 100, 2, 10, QLatin1Char('0'))
                               .arg(beleg++ % 100000, 5, 10, QLatin1Char('0'));
                    z[3] = std::round(zaehler);
                    double betrag;
                    if (k == 4) {
                        // Scales the tank filling with the machine's consumption: at 11 litres an
                        // hour it takes between 88 and 440 litres.
                        const double liter = std::round(zahl(80, 400) * g.literStunde / 10);
                        betrag = runden(liter * zahl(1.45, 1.85));
                        z[4 + data::anzahlKostenarten] = liter;
                        summen[monat].liter += liter;
                    } else {
                        betrag = runden(zahl(art.von, art.bis));
                    }
                    z[4 + k] = betrag;
                    z[5 + data::anzahlKostenarten] = art.bemerkung;
                    // About one maintenance in three is marked GRW, the others KLW.
                    if (k == 2)
                        z[6 + data::anzahlKostenarten] =
                            zufall.bounded(3) == 0 ? u"GRW"_s : u"KLW"_s;
                    if (k == 3)
                        z[6 + data::anzahlKostenarten] = g.tuev ? u"TUV"_s : u"UVV"_s;
                    kosten->zeile(z);
                    // Adds the same rounded amount that went into the line, so the month rows
                    // agree with the cost lines.
                    summen[monat].kosten[size_t(k)] += betrag;
                    // Overwritten by each later voucher, so the last reading of the month remains.
                    summen[monat].stunden = std::round(zaehler);
                }
            }
            // The machine row shows the same rounded reading as its last cost line.
            stunden = std::round(zaehler);

            // the month evaluations of the last twelve complete months
            const QDate ersterMonat = QDate(heute.year(), heute.month(), 1).addMonths(-12);
            // The current month is left out as incomplete: for 20 May 2026 the rows run from May
            // 2025 to April 2026.
            for (auto it = summen.cbegin(); it != summen.cend(); ++it) {
                if (it.key() < ersterMonat || it.key() >= QDate(heute.year(), heute.month(), 1))
                    continue;
                QVariantList z(monatsListe.size());
                z[0] = ident;
                z[1] = QString::number(it.key().year());
                z[2] = double(it.key().month());
                z[3] = Monatsname(it.key().month());
                double gesamt = 0;
                for (int k = 0; k < data::anzahlKostenarten; ++k) {
                    z[5 + k] = runden(it->kosten[size_t(k)]);
                    gesamt += it->kosten[size_t(k)];
                }
                z[4] = runden(gesamt);
                z[5 + data::anzahlKostenarten] = it->liter;
                z[6 + data::anzahlKostenarten] = it->stunden;
                monate->zeile(z);
            }

            // due dates around today: some overdue, most in the coming months
            auto termin = [&](int von, int bis) { return QVariant(heute.addDays(tage(von, bis))); };
            // Order and count must match the columns of maschinen. The draws within the braces run
            // from left to right, so they are repeatable. The hours of the next service are
            // rounded to steps of 250 after adding one step: 3100 gives 12.4 + 1 = 13.4, then 13,
            // thus 3250. Each third machine is financed at 60 percent of the list price, and the
            // first of each group gets an extra date 5 to 40 days ahead.
            QVariantList m{
                ident,
                g.name,
                standort,
                g.bezeichnung,
                u"Nr. %1 der Gruppe %2"_s.arg(n).arg(g.name),
                typ,
                QString::number(anschaffung.year() - (n % 2)),
                u"%1 kW"_s.arg(int(g.preis / 1500 + 20)),
                u"FG%1%2"_s.arg(g.kuerzel).arg(zufall.bounded(100000, 999999)),
                u"M%1"_s.arg(zufall.bounded(1000000, 9999999)),
                anschaffung,
                runden(g.preis * zahl(0.85, 1.1)),
                n % 3 == 0 ? QVariant(runden(g.preis * 0.6)) : QVariant(),
                termin(-20, 330),
                termin(30, 360),
                termin(-10, 120),
                termin(20, 400),
                std::round(stunden / 250 + 1) * 250,
                g.tuev ? termin(-15, 700) : QVariant(),
                n == 1 ? termin(5, 40) : QVariant(),
                stunden,
                n % 2 ? u"Klimaanlage"_s : QString(),
                g.tuev ? u"Kennz. BA-%1 %2"_s.arg(g.kuerzel).arg(100 + n) : QString(),
                u"%1 %2, angeschafft am %3.\nFahrer: Stammpersonal %4.\nHinweis: "
                "Vor dem Umsetzen Tieflader bei der Disposition anmelden."_s.arg(
                    g.bezeichnung, typ, anschaffung.toString(u"dd.MM.yyyy"_s), standort)};
            maschinen->zeile(m);

            // m[11] is the price just put into the machine row, so both tables show the same sum.
            // The number is cut to ten characters, the form in which the import looks up history
            // rows.
            historie->zeile({ident.left(10), anschaffung, m[11], u"Anschaffung"_s,
                             u"Neumaschine vom Händler"_s});
            historie->zeile({ident.left(10), heute.addDays(-tage(200, 900)),
                             runden(zahl(800, 6500)), u"Motorschaden"_s,
                             u"Turbolader getauscht"_s});
            // Only machines with even numbers were moved; the cost cell stays empty.
            if (n % 2 == 0)
                historie->zeile({ident.left(10), heute.addDays(-tage(10, 150)), QVariant(),
                                 u"Umsetzung"_s, u"nach %1"_s.arg(standort)});
        }
    }
    // The order of these calls does not matter across tables, since the import sorts its sources
    // by table. Ownership passes to the import.
    imp.hinzufuegen(std::move(maschinen));
    imp.hinzufuegen(std::move(kosten));
    imp.hinzufuegen(std::move(monate));
    imp.hinzufuegen(std::move(historie));
    imp.setBezeichnung(u"Beispiel-Maschinenpark"_s);
}

} // namespace exchange
