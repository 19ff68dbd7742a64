#pragma once

// The park as the commands reach it: the aliases of the engine configuration, the check of
// the data file the program runs at start, the data module alone, and the program's windows,
// built on the offscreen platform and never shown, for what only they compute (the fleet
// costs, the month evaluation, the work tables the reports print) and for the captions the
// user gave in the settings.

#include <QString>

namespace engine {
class Database;
}

namespace cli {

class KonsolenDialoge;

/// Reads the engine configuration (`datei`, when given, in place of $KESTROVA_ENGINE_CONFIG)
/// and checks that both aliases are registered and their folders exist. Throws Abbruch
/// (Konfiguration).
void konfigurationPruefen(const QString& datei);

/// The program's check of the shared data file before anything opens it; a server alias has
/// none. Locked by another program: Abbruch (Gesperrt); damaged, not a database, read-only
/// or a full disk: Abbruch (AndererFehler) with the check's message. Nothing is restored:
/// the program offers that at its next start.
void datendateiPruefen();

/// The shared data's database, opened. Throws Abbruch.
engine::Database& gemeinsameDaten();

/// The folder the backups of `db` are named after: the data file's, for a server the alias's
/// Path.
QString datenVerzeichnis(const engine::Database& db);

/// The data module alone, for a command that needs no window: the due scan for the calendar
/// is the domain layer's. DataModule1 points at it while it lives.
class Datenmodul {
public:
    explicit Datenmodul(KonsolenDialoge& dialoge);
    ~Datenmodul();
    Datenmodul(const Datenmodul&) = delete;
    Datenmodul& operator=(const Datenmodul&) = delete;

    /// Throws Abbruch (with the message already shown) when opening a table reported an error.
    void fehlerPruefen();

private:
    void abbauen() noexcept;

    KonsolenDialoge& dialoge_;
    int fehlerBisher_ = 0;
};

/// The data module and the main window, and when asked the due-appointment and the
/// fleet-cost window, as the program block makes them, without the settings window (which
/// would show the due list at start) and without the program's end (no automatic backup).
/// The globals point at them while it lives.
class Fenster {
public:
    Fenster(KonsolenDialoge& dialoge, bool terminFenster, bool fuhrparkFenster);
    ~Fenster();
    Fenster(const Fenster&) = delete;
    Fenster& operator=(const Fenster&) = delete;

    /// Makes the machine with this ident number the current one. Throws Abbruch
    /// (NichtGefunden) when there is none.
    void maschineWaehlen(const QString& identNummer);

    /// Throws Abbruch (with the message already shown) when one of the windows reported an
    /// error since the last call.
    void fehlerPruefen();

private:
    void abbauen() noexcept;

    KonsolenDialoge& dialoge_;
    int fehlerBisher_ = 0;
};

} // namespace cli
