#pragma once

// A month worked out by hand, for the month evaluation, the month overview and the card that
// prints them. Machine B-101 in March 2004:
//
//   03.03.2004  Reparatur  120,35                         1180 h
//   17.03.2004  Reparatur    0,10                         1195 h
//   20.03.2004  Benzin      45,67   30,25 l               1193 h
//   28.03.2004  Reifen    1310,05                         1190 h  (a lower reading later on)
//   02.04.2004  Reparatur  999,99   12,50 l               1250 h  (April: only its reading)
//   15.03.2003  Wartung     50,00                          900 h  (March of another year)
//   no date     Reparatur   77,00                          no reading
//
//   Reparatur 120,45   Reifen 1310,05   Benzin 45,67   the others 0,00
//   sum 1476,17 (120,45 + 1310,05 + 45,67)   litres 30,25   highest reading 1250
//
// B-202 has a line in March 2004 too (Reparatur 500,00, 9999 h), which B-101 never sees.
//
// The stored month rows (KfzMonat.DB) of B-101: March 2004 as above, April 2004 (999,99,
// 12,50 l), March 2003 (Wartung 50,00); of B-202: March 2004 (500,00). The overview of B-101
// sums to 2526,16 in all (Reparatur 1120,44, Reifen 1310,05, Wartung 50,00, Benzin 45,67,
// 42,75 l) and to 2476,16 in 2004.

#include "engine/Table.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <utility>

namespace monatsbeispiel {

// The figures' texts as under German regional settings, while the holder lives.
class DeutscheZahlen {
public:
    DeutscheZahlen() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~DeutscheZahlen() { QLocale::setDefault(alt_); }
    DeutscheZahlen(const DeutscheZahlen&) = delete;
    DeutscheZahlen& operator=(const DeutscheZahlen&) = delete;

private:
    QLocale alt_;
};

using Werte = QList<std::pair<QString, QVariant>>;

// Rows written straight into a table of the alias, past the record rules, as a user booked
// them earlier.
inline void zeilen(const QString& alias, const QString& tabelle, const QList<Werte>& rows)
{
    engine::Table t(QStringLiteral("Monatsbeispiel"));
    t.setDatabaseName(alias);
    t.setTableName(tabelle);
    t.open();
    for (const Werte& row : rows) {
        t.append();
        for (const auto& [feld, wert] : row)
            t.fieldByName(feld)->setValue(wert);
        t.post();
    }
}

inline Werte kostenzeile(const QString& ident, const QDate& datum, const Werte& betraege,
                         const QVariant& stunden)
{
    Werte zeile{{QStringLiteral("IdentNummer"), ident},
                {QStringLiteral("BelegDatum"), datum},
                {QStringLiteral("Betriebsstunden"), stunden}};
    return zeile + betraege;
}

/// The cost lines of B-101 and B-202 above (KfzVar.DB of the alias Kestrova).
inline void kostenzeilenSchreiben()
{
    const QString reparatur = QStringLiteral("ReparaturKosten");
    const QString a = QStringLiteral("B-101");
    zeilen(
        QStringLiteral("Kestrova"), QStringLiteral("KfzVar.DB"),
        {kostenzeile(a, QDate(2004, 3, 3), {{reparatur, 120.35}}, 1180.0),
         kostenzeile(a, QDate(2004, 3, 17), {{reparatur, 0.10}}, 1195.0),
         kostenzeile(
             a, QDate(2004, 3, 20),
             {{QStringLiteral("Benzinkosten"), 45.67}, {QStringLiteral("BenzinLiter"), 30.25}},
             1193.0),
         kostenzeile(a, QDate(2004, 3, 28), {{QStringLiteral("ReifenKosten"), 1310.05}}, 1190.0),
         kostenzeile(a, QDate(2004, 4, 2),
                     {{reparatur, 999.99}, {QStringLiteral("BenzinLiter"), 12.5}}, 1250.0),
         kostenzeile(a, QDate(2003, 3, 15), {{QStringLiteral("Wartungskosten"), 50.0}}, 900.0),
         kostenzeile(a, QDate(), {{reparatur, 77.0}}, QVariant()),
         kostenzeile(QStringLiteral("B-202"), QDate(2004, 3, 10), {{reparatur, 500.0}}, 9999.0)});
}

inline Werte monatszeile(const QString& ident, const QString& jahr, int monat, double gesamt,
                         const Werte& betraege)
{
    static const QStringList namen{QStringLiteral("Januar"), QStringLiteral("Februar"),
                                   QStringLiteral("März"), QStringLiteral("April")};
    Werte zeile{{QStringLiteral("IdentNummer"), ident},
                {QStringLiteral("AuswJahr"), jahr},
                {QStringLiteral("AuswMonatNum"), double(monat)},
                {QStringLiteral("AuswMonatText"), namen.value(monat - 1)},
                {QStringLiteral("GesamtKosten"), gesamt}};
    return zeile + betraege;
}

/// The stored month rows of B-101 and B-202 above (KfzMonat.DB of the alias Kestrova).
inline void monatszeilenSchreiben()
{
    const QString a = QStringLiteral("B-101");
    const QString liter = QStringLiteral("VerbrauchLiter");
    zeilen(QStringLiteral("Kestrova"), QStringLiteral("KfzMonat.DB"),
           {monatszeile(a, QStringLiteral("2004"), 3, 1476.17,
                        {{QStringLiteral("Reparaturkosten"), 120.45},
                         {QStringLiteral("Reifenkosten"), 1310.05},
                         {QStringLiteral("Benzinkosten"), 45.67},
                         {liter, 30.25}}),
            monatszeile(a, QStringLiteral("2004"), 4, 999.99,
                        {{QStringLiteral("Reparaturkosten"), 999.99}, {liter, 12.5}}),
            monatszeile(a, QStringLiteral("2003"), 3, 50.0,
                        {{QStringLiteral("Wartungskosten"), 50.0}}),
            monatszeile(QStringLiteral("B-202"), QStringLiteral("2004"), 3, 500.0,
                        {{QStringLiteral("Reparaturkosten"), 500.0}})});
}

} // namespace monatsbeispiel
