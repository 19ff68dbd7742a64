#pragma once

// The command line of kestrova, read into an Aufruf:
//
//     kestrova [--config DATEI] BEFEHL [WERTE] [OPTIONEN]
//
// Options take their value as the next argument or after "=" ("--year 2024", "--year=2024");
// "--" ends the options. --config, -h/--help and --version are understood before and after
// the command; each command knows its own options, and one of another command is a usage
// error. --output and --pdf are the same option.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace cli {

struct Aufruf {
    QString befehl;     ///< "report", "export", "calendar", "backup", "import"; empty: none
    QStringList werte;  ///< the values after the command, in order
    QString config;     ///< --config
    bool hilfe = false; ///< -h, --help
    bool version = false;
    QString maschine;         ///< --machine
    std::optional<int> jahr;  ///< --year
    std::optional<int> monat; ///< --month (only with --year)
    QString ausgabe;          ///< --output / --pdf
    QString format;           ///< --format
    QString terminart;        ///< --kind
    bool probelauf = false;   ///< --dry-run
    QStringList gesetzt;      ///< the options given, by their long name ("--year")

    bool hat(const QString& option) const { return gesetzt.contains(option); }
};

/// Reads the arguments (without the program name). Throws Abbruch (FalscherAufruf) for an
/// unknown command or option, a missing value, a year or month that is none.
Aufruf aufrufLesen(const QStringList& argumente);

/// The help text of the program (befehl empty) or of one command.
QString hilfeText(const QString& befehl);

/// Throws Abbruch (FalscherAufruf) when one of `optionen` was given: "--year gilt nicht für
/// <wofuer>".
void nichtErlaubt(const Aufruf& aufruf, const QStringList& optionen, const QString& wofuer);

} // namespace cli
