#pragma once

// The month evaluation of one machine and the sums of its stored month rows, as values. The
// tabs "Monatsauswertung" and "Monatsübersicht" show them, the print driver prints them.
//
//     const domain::Monatswerte m = domain::monatswerteBerechnen(u"B-101"_s, 2004, 3);
//     m.Kosten[0].zaehler()    // 30000 for thirty repair lines of 0,10 in March 2004
//     m.kostenText(0)          // "3,00" (the user's decimal separator, no grouping)
//     m.Betriebsstunden        // the highest reading of all the machine's lines, any month
//
// The money sums are Festkomma counts, added line by line in the lines' order, so the figures
// are the same whichever window, command or test asks for them.

#include "data/DataMod.h"
#include "data/Festkomma.h"
#include "data/Kinds.h"

#include <QString>
#include <array>
#include <optional>

namespace engine {
class Table;
}

namespace domain {

/// The figures of one month of one machine. The eight sums are in the order of
/// data::Kostenarten().
struct Monatswerte {
    /// A computation of a real month (1..12) that ran to its end; only such figures are
    /// stored as a month row.
    bool Gueltig = false;
    QString IdentNummer;
    quint16 Jahr = 0;
    quint16 Monat = 0;
    std::array<Festkomma, data::anzahlKostenarten> Kosten{};
    /// The sum of the eight kinds. The park keeps no fixed costs per month, so it is both
    /// the sum of the variable costs and the total.
    Festkomma Gesamt;
    /// The litres of the month's lines.
    double Liter = 0;
    /// The highest hour reading of all the machine's lines, whatever their month.
    double Betriebsstunden = 0;

    // The figures as the tab and the card show them, in the user's locale without grouping.

    /// "März"; empty outside 1..12.
    QString monatText() const;
    /// "2004"; empty without a year.
    QString jahrText() const;
    /// The sum of cost kind `art` (0..7) with two decimals: "12,35"; empty for another kind.
    QString kostenText(std::size_t art) const;
    QString varKostenSummeText() const;
    QString gesamtKostenSummeText() const;
    /// The litres with two decimals: "7,50".
    QString verbrauchLiterText() const;
    /// The hour reading without decimals: "1200".
    QString betriebsstundenText() const;
};

/// The month `monat` (1..12) of `jahr` from the cost lines `kostenzeilen` shows now (the
/// lines of machine `identNummer`), walked from its first line: it ends after the last one.
/// A line counts for the month by its BelegDatum; a line without one counts only for the
/// hour reading. An empty amount adds nothing. Another month number gives zero sums and
/// Gueltig false. Bound controls are not repainted meanwhile.
Monatswerte monatswerteBerechnen(engine::Table& kostenzeilen, const QString& identNummer, int jahr,
                                 int monat);
/// The same from all cost lines of the machine in the store (KfzVar.DB of the alias
/// "Kestrova"), in the order the cost tab lists them.
Monatswerte monatswerteBerechnen(const QString& identNummer, int jahr, int monat);

/// The column sums of the month rows `monate` shows now (the data module's TTblMonatKosten
/// under the overview's view): the total, the eight kinds, the litres, each as a walk over
/// the rows would add them up (an empty field adds 0), in one query. The table ends on its
/// last row, as after that walk; bound controls are not repainted meanwhile.
TMonatssummen monatsuebersichtSummen(engine::Table& monate);
/// The same over the machine's stored month rows (KfzMonat.DB of the alias "Kestrova"): of
/// every year, or of `jahr` alone.
TMonatssummen monatsuebersichtSummen(const QString& identNummer, std::optional<int> jahr = {});

} // namespace domain
