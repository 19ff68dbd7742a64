#pragma once

// The fleet computation: for every machine the machine table shows (its filter and order as
// they are), the sums of its month rows in a period, and the totals of the whole park; and
// the work table KfzFuKst.db that the fleet-cost window, its chart and the fleet report show
// them from.
//
//     const domain::Fuhrpark park = domain::fuhrparkBerechnen(
//         *DataModule1, domain::Zeitraum::imMonat(u"März"_s, u"2004"_s));
//     park.zeilen[0].identNummer                      // "BAG-001", the first machine by key
//     park.zeilen[0].betraege.gesamtKosten.wert()     // 1250.5: its month rows of March 2004
//     park.summen.kosten[0].zaehler()                 // the park's repairs in ten-thousandths
//     const domain::FuhrparkGeschrieben g =
//         domain::fuhrparkSchreiben(*DataModule1->TTblFuhrparkKosten, park);
//
// The sums are one grouped statement per store, not a query per machine. Each machine's sum
// is rounded to ten-thousandths (Festkomma) as the park totals always took it, so the order
// in which a store adds the rows never shows: 0.10 + 0.20 is 0.30, on the file as on the
// server, and the totals add whole ten-thousandths exactly.

#include "data/Festkomma.h"
#include "data/Kinds.h"

#include <QList>
#include <QString>
#include <array>
#include <exception>
#include <functional>

class TDataModule1;

namespace engine {
class Table;
}

namespace domain {

/// Which month rows count, as the fleet window's period buttons choose them: all, those of
/// a year (AuswJahr), or those of a month of a year (AuswJahr and AuswMonatText). The year
/// and the month name are compared as the month rows store them ("2004", "März"); an empty
/// one matches an empty field.
struct Zeitraum {
    enum class Art { Alle, Jahr, Monat };
    Art art = Art::Alle;
    QString jahr;
    QString monat;

    static Zeitraum alle() { return {}; }
    static Zeitraum imJahr(const QString& jahr) { return {Art::Jahr, jahr, {}}; }
    static Zeitraum imMonat(const QString& monat, const QString& jahr)
    {
        return {Art::Monat, jahr, monat};
    }
};

/// The caption of a period as the fleet window and its report show it: "Auswertungszeitraum:
/// Alle Daten", "… Jahr 2004", "… Monat März 2004".
QString zeitraumText(const Zeitraum& zeitraum);

/// The amounts of one machine or of the park: the total costs, the eight cost kinds in the
/// order of data::Kostenarten(), and the litres used.
struct FuhrparkBetraege {
    Festkomma gesamtKosten;
    std::array<Festkomma, data::anzahlKostenarten> kosten{};
    Festkomma verbrauchLiter;

    /// Adds each amount of `andere`; throws as Festkomma::addiere past its limit.
    FuhrparkBetraege& operator+=(const FuhrparkBetraege& andere);
};

/// One machine: its texts as the machine table holds them (the whole number, not cut to the
/// work table's ten characters) and the sums of its month rows in the period, each rounded
/// to ten-thousandths; zeros when it has none there.
struct FuhrparkZeile {
    QString identNummer;
    QString bezeichnung1;
    QString gruppe;
    QString standort;
    FuhrparkBetraege betraege;
};

/// The machines in the machine table's order, and the totals over all of them.
struct Fuhrpark {
    QList<FuhrparkZeile> zeilen;
    FuhrparkBetraege summen;
};

/// The sums of the month rows of each machine the machine table shows now (link and filter,
/// in the order of its index), in one grouped statement over `maschinen`'s table and
/// `monate`'s table (KfzStamm.db and KfzMonat.DB, on one database). A month row belongs to
/// the machine whose IdentNummer it carries. Only the stored rows count: a change pending in
/// either table is posted first (or dropped when nothing was typed), as a walk over them
/// would. Otherwise neither table moves, reloads or changes its filter; the filter `monate`
/// has (the monthly overview's year) plays no part. Throws engine::DatabaseError when a table
/// is closed or the statement fails, and when a sum passes about 900 trillion (Festkomma).
Fuhrpark fuhrparkBerechnen(engine::Table& maschinen, engine::Table& monate,
                           const Zeitraum& zeitraum);
/// The same on the data module's TTblMain and TTblMonatKosten.
Fuhrpark fuhrparkBerechnen(TDataModule1& daten, const Zeitraum& zeitraum);

/// How far the writing of the work table is: `erledigt` of `gesamt` rows, told before each.
using Fortschritt = std::function<void(int erledigt, int gesamt)>;

/// What fuhrparkSchreiben stored: how many rows, their totals, and the failure that ended it
/// early (null when every row is stored).
struct FuhrparkGeschrieben {
    int zeilen = 0;
    FuhrparkBetraege summen;
    std::exception_ptr fehler;
};

/// Fills the work table (the data module's TTblFuhrparkKosten, put on KfzFuKst.db of the
/// alias KestrovaPriv and opened) with one row per machine of `park`, in its order: KfzNr
/// (the number cut to ten characters), Info, Gruppe, Kostenstelle and the amounts; the other
/// columns stay empty. Emptying and the rows are one transaction. A row that fails (its post
/// throws) ends the writing: the rows before it are kept, as are their totals, and the
/// failure is returned, not thrown; when the transaction itself fails nothing is kept. The
/// table's controls follow only at the end, standing on its first row.
FuhrparkGeschrieben fuhrparkSchreiben(engine::Table& arbeit, const Fuhrpark& park,
                                      const Fortschritt& fortschritt = {});

} // namespace domain
