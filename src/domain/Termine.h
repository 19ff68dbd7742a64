#pragma once

// The due appointments of the park and the roll-forward of one appointment: what the due
// window lists, the calendar exports and "Nächsten Termin" writes, computed on the store
// without a window.
//
//     const domain::Namen namen = domain::namenLesen(*DataModule1->TTblEinstellungenAllgem);
//     const domain::FaelligeTermine liste = domain::faelligeTermine(
//         engine::Session::defaultSession().database(u"Kestrova"_s), domain::alleTerminarten,
//         QDate(2024, 3, 15), namen);
//     liste.ueberschrift                    // "Alle fälligen Termine"
//     liste.anzahlText()                    // "Anzahl Maschinen mit fälligen Terminen: 2"
//     liste.maschinen[0].identNummer        // "B-101", the machines in key order
//     liste.maschinen[0].termine[0].art->feld, .datum   // "TÜVTermin", 31.01.2024
//
//     domain::Fortschreibung f = domain::terminFortschreiben(
//         *DataModule1->TTblMain, *DataModule1->TTblEinstellungenAllgem,
//         *data::TerminartZumCode(u"TUV"_s), namen);
//     f.fortgeschrieben, f.datum, f.text    // true, 15.03.2026, "TÜV-Termin erfolgreich …"

#include "data/Kinds.h"
#include "domain/Namen.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace engine {
class Database;
class Table;
} // namespace engine

namespace domain {

/// The lists of the due window by the index of its radio items: 0 every kind, n (1..8) the
/// kind data::Terminarten()[n - 1] alone (1 TÜV, 5 the operating hours, 8 the third free
/// appointment).
constexpr int alleTerminarten = 0;

/// One due appointment of a machine.
struct FaelligerTermin {
    const data::Terminart* art = nullptr;
    /// A date appointment: its date, not later than the reference date.
    QDate datum;
    /// The operating-hours limit: the limit the machine's hours (empty: 0) have reached.
    double grenze = 0;
};

/// A machine with at least one due appointment of the list's kinds. The texts are as stored
/// (not trimmed); Bezeichnung is the first designation (Bezeichnung1).
struct FaelligeMaschine {
    QString identNummer;
    QString gruppe;
    QString bezeichnung;
    QString standort;
    /// Its due appointments among the list's kinds, in the order of data::Terminarten().
    QList<FaelligerTermin> termine;
};

/// A kind the list shows, under the title its column carries.
struct FaelligeSpalte {
    const data::Terminart* art = nullptr;
    QString titel; ///< "TÜV", "Kl. Wartung", a free appointment by the user's name
};

/// The due list of one choice on one reference date.
struct FaelligeTermine {
    int auswahl = alleTerminarten;
    QDate stichtag;
    /// "Alle fälligen Termine", "Fällige TÜV-Termine", "Fällige Kranprüfung".
    QString ueberschrift;
    /// "Anzahl Maschinen mit fälligen TÜV-Terminen: ", the count follows.
    QString anzahlVorsatz;
    /// The list's kinds in the order of data::Terminarten(): all eight, or the chosen one.
    QList<FaelligeSpalte> spalten;
    /// The machines with something due, in the machine table's key order.
    QList<FaelligeMaschine> maschinen;

    /// "Anzahl Maschinen mit fälligen TÜV-Terminen: 3"
    QString anzahlText() const { return anzahlVorsatz + QString::number(maschinen.size()); }
};

/// The list of a choice without its machines: heading, count text and columns. A free
/// appointment goes by the user's name, "Freier Termin<n>" where the user gave none. A choice
/// outside 0..8 gives a list without columns.
FaelligeTermine faelligeListe(int auswahl, const QDate& stichtag, const Namen& namen);

/// The machines of the machine table KfzStamm.db in `db` (the shared alias) whose
/// appointments of the choice are due on `stichtag`, in one query:
/// - a date appointment when it is set and not later than the reference date (an empty
///   date never is, today's is);
/// - the operating-hours limit when it is set and the machine's hours (empty: 0) have
///   reached it, so a limit of 0 is due at once.
/// Throws engine::DatabaseError when the store fails or the table lacks one of the fields.
FaelligeTermine faelligeTermine(engine::Database& db, int auswahl, const QDate& stichtag,
                                const Namen& namen);

/// Empties the due list's work table (Termine.db, the data module's TTblTermine) and leaves
/// it open. Throws engine::DatabaseError.
void termineLeeren(engine::Table& termine);

/// Writes the list into the due list's work table (`termine`, open): the columns of the
/// list's kinds visible and the others hidden, a free appointment's column under the user's
/// name; then one row per machine with its number, group and designation, and each due
/// appointment in its kind's column (the date, or the hours limit reached). One transaction,
/// so the file is synced once; a row that fails ends the writing, the rows before it stay,
/// and the error is thrown. `fortschritt(geschrieben, gesamt)` is called after rows now and
/// then (by whole percents), for a progress bar. Bound controls repaint once, at the end.
void termineSchreiben(engine::Table& termine, const FaelligeTermine& liste,
                      const std::function<void(int, int)>& fortschritt = {});

/// What a roll-forward did.
struct Fortschreibung {
    /// False when the machine has no such appointment or the settings no interval for it;
    /// nothing was changed then.
    bool fortgeschrieben = false;
    QDate datum;       ///< the new date of a date appointment
    double grenze = 0; ///< the new operating-hours limit
    /// "TÜV-Termin erfolgreich fortgeschrieben." or the failure ("Terminfortschreibung nicht
    /// möglich - …"), a free appointment named as the user named it.
    QString text;
};

/// "Nächsten Termin": moves the appointment `art` of the current machine of `maschine` on
/// by its interval from the general settings `einstellungen`, and posts the machine (a
/// machine the user is editing is posted with the edit). A date moves by the interval in
/// months (naechsterTermin); the hours limit becomes the limit plus the interval, both
/// rounded to whole hours first, halves to even (1500.5 + 250 = 1750). Without a value in
/// the machine or an interval it changes nothing and returns the failure text.
///
/// Throws engine::DatabaseError with datumsFehlerText() when the new date does not exist
/// (31.01. + 1 month), before anything is edited, and whatever the post throws (a row
/// another program changed meanwhile).
Fortschreibung terminFortschreiben(engine::Table& maschine, engine::Table& einstellungen,
                                   const data::Terminart& art, const Namen& namen);

/// The next due date of a date appointment: the old date moved on by `monate`, with the
/// program's own month arithmetic: whole years first, then the remaining months, one wrap
/// into the next year; the day of the month stays. Throws engine::DatabaseError with the
/// date error when that day does not exist in the new month (31 January + 1 month) or the
/// month leaves 1..12 (a negative interval).
///
///     15.11.2004 + 3  -> 15.02.2005
///     29.02.2004 + 48 -> 29.02.2008
///     29.02.2004 + 12 -> error
QDate naechsterTermin(const QDate& alt, int monate);

/// The date error of an impossible date.
QString datumsFehlerText();

} // namespace domain
