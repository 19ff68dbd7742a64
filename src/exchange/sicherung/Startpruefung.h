#pragma once

#include "exchange/sicherung/Datensicherung.h"

#include <QString>
#include <functional>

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
};

/// Checks the data file before the program opens it: writable, room on its disk, a
/// database, `PRAGMA quick_check` "ok", not locked by another program. Nothing is written to
/// the file (a damaged one is read through a read-only connection; the lock test of a sound
/// file begins a write transaction and rolls it back). A missing file is InOrdnung.
Startbefund datendateiPruefen(const QString& datei, const Startpruefoptionen& optionen = {});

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
