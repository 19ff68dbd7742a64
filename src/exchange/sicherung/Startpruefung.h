#pragma once

#include "exchange/sicherung/Datensicherung.h"

#include <QString>
#include <functional>
#include <memory>

namespace exchange {

/// What the check at start found about the data file.
enum class Dateibefund {
    InOrdnung,      ///< usable (or not there yet: a new one is made)
    KeineDatenbank, ///< not a SQLite database at all
    Beschaedigt,    ///< a database that fails its quick check
    Schreibgeschuetzt,
    DatentraegerVoll,
    Gesperrt, ///< another program holds the write lock
};

struct Startbefund {
    Dateibefund befund = Dateibefund::InOrdnung;
    QString meldung; ///< the German text for the user; empty when InOrdnung
};

struct Startpruefoptionen {
    /// Below this much free space on its disk a file counts as living on a full disk.
    qint64 mindestensFrei = qint64(16) << 20;
    /// Free bytes on the disk of a directory; the default asks the file system.
    std::function<qint64(const QString& verzeichnis)> freierPlatz;
    /// How long to wait for another program's write lock before calling the file locked.
    int sperrWarteMs = 3000;
    /// Also read every page (`PRAGMA quick_check`), which takes time with the file's size;
    /// otherwise only the header, the size, the schema and the program's tables are looked at.
    bool vollstaendig = false;
};

/// Checks the data file before the program opens it: writable, room on its disk, a SQLite
/// database by its header, not shorter than its header says (a cut-off copy), a schema that
/// reads, the program's machine table there (a database of another program is not ours),
/// with `vollstaendig` also `PRAGMA quick_check` "ok", and not locked by another program.
/// Nothing is written to the file (a damaged one is read through a read-only connection; the
/// lock test of a sound file begins a write transaction and rolls it back). A missing or
/// empty file, and a database without any table, is InOrdnung: the program makes its tables.
Startbefund datendateiPruefen(const QString& datei, const Startpruefoptionen& optionen = {});

/// Whether the start should check every page: the last run did not end cleanly (its marker
/// laufMarke() is still there) or damage was met during work (engine::Database's
/// vollpruefungsMarke()).
bool vollpruefungNoetig(const QString& datei);
/// The marker of a running program beside the data file ("<datei>.laeuft"): made after the
/// start's check, removed at a clean end.
QString laufMarke(const QString& datei);

/// `PRAGMA quick_check` of the data file through a read-only connection of its own, for a
/// thread of its own while the program works: the finding (InOrdnung or Beschaedigt, with the
/// message the start gives). abbrechen() from another thread ends it early (InOrdnung then).
class Vollpruefung {
public:
    explicit Vollpruefung(QString datei);
    ~Vollpruefung();
    Vollpruefung(const Vollpruefung&) = delete;
    Vollpruefung& operator=(const Vollpruefung&) = delete;

    Startbefund ausfuehren();
    void abbrechen();

private:
    struct Zustand;
    std::unique_ptr<Zustand> z_;
};

/// The newest backup of the park `park` in `ordner` that passes pruefen(); empty when there
/// is none. Backups of other parks sharing the folder are never offered (nor the dumps of a
/// server); one made before backups named their park only while no other park's backup lies
/// there. For a damaged data file, parkkennungDerDatei() gives its park.
QString letzteGuteSicherung(const QString& ordner, const Parkkennung& park);

/// Puts `sicherung` in place of a damaged data file without writing to it: the damaged file
/// and its -wal/-shm are renamed aside to "<datei>.beschaedigt-2026-12-15_23-59-07" first.
/// Returns that name. Throws engine::DatabaseError when a step fails (the damaged file is
/// then back under its name or aside, never lost).
QString beschaedigteDateiErsetzen(const QString& datei, const QString& sicherung);

} // namespace exchange
