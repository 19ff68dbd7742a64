#pragma once

// The exit codes of kestrova and the one way a command ends early: throw Abbruch with the
// code and the German reason; main prints "kestrova: <reason>" to the error output (unless
// the program's own message box has said it already) and returns the code.

#include <QString>

#include <exception>
#include <functional>

namespace engine {
class DatabaseError;
}

namespace cli {

enum Rueckgabe {
    Erledigt = 0,
    AndererFehler = 1,
    FalscherAufruf = 2,
    Konfiguration = 3,
    Gesperrt = 4,
    NichtGefunden = 5,
    AusgabeNichtSchreibbar = 6,
    PruefungFehlgeschlagen = 7,
};

class Abbruch : public std::exception {
public:
    Abbruch(Rueckgabe code, QString meldung, bool gemeldet = false)
        : code_(code), meldung_(std::move(meldung)), gemeldet_(gemeldet)
    {
    }
    const char* what() const noexcept override { return "kestrova: command ended early"; }
    Rueckgabe code() const { return code_; }
    const QString& meldung() const { return meldung_; }
    /// The reason has already gone to the error output (a message of the program's windows).
    bool gemeldet() const { return gemeldet_; }

private:
    Rueckgabe code_;
    QString meldung_;
    bool gemeldet_;
};

/// Runs a command and turns every way it can end into an exit code: its own return, an
/// Abbruch (its code; its reason printed unless already said), the engine's error (codeFuer),
/// and anything else a library throws (AndererFehler with a German line), so that no
/// exception leaves main as an abort with a core dump.
int abgesichert(const std::function<int()>& befehl);

/// Gesperrt for the engine's "in use by another program/user" messages (the file's busy
/// wait ran out, a server row was locked), else AndererFehler.
Rueckgabe codeFuer(const QString& engineMeldung);
/// The engine's error as an Abbruch with codeFuer's code.
Abbruch abbruchAus(const engine::DatabaseError& fehler);

} // namespace cli
