#pragma once

// The park as the commands reach it: the aliases of the engine configuration, the check of
// the data file the program runs at start, and the data module. No window is built: what
// the windows show comes from the domain layer.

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

/// The data module, as the program's start makes it but without a window: the fields carry
/// the titles the user gave in the settings. The globals (DataModule1) point at it while it
/// lives; the program's end (the automatic backup) does not run.
class Datenmodul {
public:
    explicit Datenmodul(KonsolenDialoge& dialoge);
    ~Datenmodul();
    Datenmodul(const Datenmodul&) = delete;
    Datenmodul& operator=(const Datenmodul&) = delete;

    /// Makes the machine with this ident number the current one. Throws Abbruch
    /// (NichtGefunden) when there is none.
    void maschineWaehlen(const QString& identNummer);

    /// Throws Abbruch (with the message already shown) when opening a table reported an error
    /// since the last call.
    void fehlerPruefen();

private:
    void abbauen() noexcept;

    KonsolenDialoge& dialoge_;
    int fehlerBisher_ = 0;
};

} // namespace cli
