#pragma once

// The due list as an iCalendar file (RFC 5545) for an office calendar: one all-day event per
// due appointment of a machine.
//
//     const domain::FaelligeTermine liste = domain::faelligeTermine(db, art, heute, namen);
//     exchange::kalenderExportieren(liste, u"/home/bauhof/Termine.ics"_s);
//
// Every machine of the list and every due appointment of it make one event:
//   - a date appointment: an all-day event on its date;
//   - the operating-hours limit: an all-day event on the reference date of the list, the day
//     the list found the limit reached, its text naming the limit in hours.
// SUMMARY "<column title>: <ident number> <Bezeichnung1>"; LOCATION the machine's location;
// DESCRIPTION machine, group, location and what is due. The texts are trimmed; a machine
// without its ident number makes no event. The UID depends on the ident number and the kind's
// field name only ("<hex of the ident number>-<hex of the field name>@kestrova"), so a list
// exported again updates the calendar's events instead of adding a second set.
//
// The calendar is built with libical and written beside its target under a temporary name,
// then renamed over it.

#include <QString>

namespace domain {
struct FaelligeTermine;
}

namespace exchange {

/// The UID of the event of one machine and appointment kind (its field name, "TÜVTermin").
QString kalenderUid(const QString& identNummer, const QString& schluessel);

/// Writes the events of the due list into `datei`: its machines in their order, each due
/// appointment under its column's title, the location from the list, its reference date for
/// the operating-hours limit. Returns how many events. Throws engine::DatabaseError with a
/// German message naming the file when it cannot be written.
int kalenderExportieren(const domain::FaelligeTermine& liste, const QString& datei);

} // namespace exchange
