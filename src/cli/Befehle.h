#pragma once

#include "domain/Fuhrpark.h"
#include "domain/Termine.h"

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

/// The due list of kind `art` on today's date, written into its work table (Termine.db) as
/// the due window fills it. Throws Abbruch when the scan or the writing fails.
domain::FaelligeTermine terminlisteLesen(int art);
/// The fleet computation of the period of --year and --month (all data without them) over
/// every machine, written into the work table (KfzFuKst.db) as the fleet window fills it. A
/// year the window does not offer is a wrong call.
domain::Zeitraum fuhrparkLesen(const Aufruf& aufruf);

} // namespace cli
