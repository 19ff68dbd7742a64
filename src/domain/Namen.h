#pragma once

// The names the user gives to things in the general settings (Kfzsyste.DB): the eight cost
// kinds, the three free appointments, the ten free fields and the remarks. One source for
// the windows, the print driver and the exports.
//
//     const domain::Namen namen = domain::namenLesen(*DataModule1->TTblEinstellungenAllgem);
//     namen.kostenart(0)      // "Reparatur Fremdfirma", or the built-in "Reparatur"
//     namen.freierTermin(1)   // "Kranprüfung", or "" when the user named none

#include "data/Kinds.h"

#include <QString>
#include <array>

class TDataModule1;

namespace engine {
class Table;
}

namespace domain {

struct Namen {
    /// The user's names of the cost kinds in their order; empty where the user gave none.
    std::array<QString, data::anzahlKostenarten> kostenarten;
    /// NameFreitermin1..3, as typed (possibly empty).
    std::array<QString, 3> freieTermine;
    /// NameFreifeld1..10, as typed (possibly empty).
    std::array<QString, 10> freieFelder;
    /// The remarks of the cost lines (NameVarKostenBemerkung1..3) and of the history rows
    /// (NameHistorieBemerkung1..3), as typed (possibly empty).
    std::array<QString, 3> kostenBemerkungen;
    std::array<QString, 3> historienBemerkungen;

    /// The user's name of a cost kind, else its built-in caption ("Reparatur").
    QString kostenart(std::size_t art) const;
    /// The user's name of free appointment n (1..3), possibly empty.
    QString freierTermin(int n) const;
    /// The same, or "Freier Termin<n>" where the user gave none (or only spaces): the due
    /// list's and the roll-forward's wording.
    QString freierTerminOderStandard(int n) const;
    /// The user's name of free field n (1..10), possibly empty.
    QString freiesFeld(int n) const;
    /// The user's name of remark n (1..3) of the cost lines, of the history rows; possibly
    /// empty.
    QString kostenBemerkung(int n) const;
    QString historienBemerkung(int n) const;
};

/// The names of the current row of the general settings table (the data module's
/// TTblEinstellungenAllgem). A closed or empty table, or one without such a field, gives
/// empty names: the built-in captions stand.
Namen namenLesen(engine::Table& allgemein);

/// Gives the fields of the data module's tables the titles the user knows them by: the cost
/// kinds' names on the cost lines, the month rows and the fleet work table (also while it is
/// closed), the remarks' names on the cost lines and the history rows. A name left empty
/// keeps the field's built-in title. Grids and exports show the fields under these titles.
void feldtitelSetzen(TDataModule1& daten, const Namen& namen);

} // namespace domain
