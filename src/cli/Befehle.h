#pragma once

#include <QString>

namespace cli {

struct Aufruf;
class KonsolenDialoge;

// The commands. Each returns its exit code or throws Abbruch; what the user asked to see
// (file names, summaries) goes to the standard output, everything else to the error output.
int report(const Aufruf& aufruf, KonsolenDialoge& dialoge);
int exportieren(const Aufruf& aufruf, KonsolenDialoge& dialoge);
int kalender(const Aufruf& aufruf, KonsolenDialoge& dialoge);
int sicherung(const Aufruf& aufruf);
int importieren(const Aufruf& aufruf, KonsolenDialoge& dialoge);

/// Checks before any work that `datei` can be written: its folder exists and takes a new
/// file, and the name is no folder. Throws Abbruch (AusgabeNichtSchreibbar).
void ausgabePruefen(const QString& datei);
/// The --output of a command that needs one; throws Abbruch (FalscherAufruf) without it.
QString ausgabeDatei(const Aufruf& aufruf, const QString& option);

/// The due-list kind of --kind, as the window's radio group numbers it (0 "alle" .. 8);
/// throws Abbruch (NichtGefunden) for an unknown name.
int terminartAus(const QString& name);

/// The due list as the user gets it: the window opened (all due appointments), then the kind
/// chosen, which scans again.
void terminlisteLesen(int art);
/// The fleet-cost window as the user leaves it: opened (computed over all data), then the
/// period of --year/--month chosen, which computes again. A year the box does not offer is a
/// wrong call.
void fuhrparkZeitraumWaehlen(const Aufruf& aufruf);

} // namespace cli
