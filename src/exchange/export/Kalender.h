#pragma once

// The due list as an iCalendar file (RFC 5545) for an office calendar: one all-day event per
// due appointment of a machine.
//
//     const domain::FaelligeTermine liste = domain::faelligeTermine(db, art, heute, namen);
//     exchange::kalenderExportieren(liste, u"/home/bauhof/Termine.ics"_s);
//
// or from a table that holds such a list, column by column:
//
//     exchange::Kalenderquelle q;
//     q.termine = DataModule1->TTblTermine;        // the due list as it is shown
//     q.spalten = {{tuevFeld, u"TÜV"_s, u"TÜVTermin"_s, false}, ...};
//     q.standort = [](const QString& ident) { ... the machine's location ... };
//     q.stichtag = QDate::currentDate();
//     exchange::kalenderExportieren(q, u"/home/bauhof/Termine.ics"_s);
//
// Every machine of the list and every due appointment of it (every row of the table and every
// given column that holds a value) make one event:
//   - a date column: an all-day event on that date;
//   - the operating-hours column (stunden): an all-day event on the reference date, the day
//     the list found the limit reached, its text naming the limit in hours.
// SUMMARY "<column title>: <ident number> <Bezeichnung1>"; LOCATION the machine's location;
// DESCRIPTION machine, group, location and what is due. The UID depends on the ident number
// and the column's key only ("<hex of the ident number>-<hex of the key>@kestrova"), so a
// list exported again updates the calendar's events instead of adding a second set.
//
// The calendar is built with libical and written beside its target under a temporary name,
// then renamed over it.

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace engine {
class Field;
class Table;
} // namespace engine
namespace domain {
struct FaelligeTermine;
}

namespace exchange {

struct Kalenderspalte {
    const engine::Field* feld = nullptr; ///< a due column of the list
    QString titel;                       ///< as the list shows it ("TÜV", a free name)
    QString schluessel;                  ///< stable across runs: the field name ("TÜVTermin")
    bool stunden = false;                ///< the operating-hours limit, not a date
};

struct Kalenderquelle {
    engine::Table* termine = nullptr; ///< its visible rows, in their order
    const engine::Field* identNummer = nullptr;
    const engine::Field* bezeichnung = nullptr; ///< may be null
    const engine::Field* gruppe = nullptr;      ///< may be null
    QList<Kalenderspalte> spalten;
    /// The location of a machine by its ident number; unset or empty: no location.
    std::function<QString(const QString& identNummer)> standort;
    QDate stichtag; ///< the day of the list
};

/// The UID of the event of one machine and column key.
QString kalenderUid(const QString& identNummer, const QString& schluessel);

/// Writes the events into `datei`; returns how many. Throws engine::DatabaseError with a
/// German message naming the file when it cannot be written.
int kalenderExportieren(const Kalenderquelle& quelle, const QString& datei);

/// The same for the due list of the domain layer: its machines in their order, each due
/// appointment under its column's title, the location from the list, its reference date.
int kalenderExportieren(const domain::FaelligeTermine& liste, const QString& datei);

} // namespace exchange
