#pragma once

#include "exchange/sicherung/Datensicherung.h"

#include <QString>
#include <QStringList>

struct sqlite3;

// Helpers of the backup code around raw SQLite connections and file syncing.
namespace exchange::detail {

/// A raw SQLite connection that is closed with its owner.
class SqliteVerbindung {
public:
    SqliteVerbindung() = default;
    ~SqliteVerbindung();
    SqliteVerbindung(const SqliteVerbindung&) = delete;
    SqliteVerbindung& operator=(const SqliteVerbindung&) = delete;

    /// sqlite3_open_v2 with these flags; empty when it worked, else SQLite's reason.
    QString oeffnen(const QByteArray& name, int flags);
    /// Closes now; false when SQLite could not (statements still open).
    bool schliessen();
    /// Runs SQL without rows; empty when it worked, else SQLite's reason.
    QString ausfuehren(const char* sql);
    QString letzterFehler() const;

    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

/// The tables without which a backup is no backup of ours (lower case).
const QStringList& pflichtTabellen();

/// The first column of every row of `sql`; SQLite's result code in `code` (SQLITE_OK when it
/// worked) and its message in `fehler`.
QStringList ersteSpalte(sqlite3* db, const char* sql, int& code, QString& fehler);

/// The logs SQLite would read together with `datei`: its -wal and its -journal, where they
/// are there and not empty.
QStringList beiliegendeLogs(const QString& datei);

/// Copies `quelle` into `ziel` (a file of ours, created or emptied) as SQLite reads it: when
/// logs lie beside it, they are copied beside `ziel` too, and the copy is opened, its log
/// applied (or a half-written change rolled back) and made a plain file without logs. The
/// source is only read. When the source changes while it is copied, the copy is taken again, a
/// few times at most. Empty when it worked, else why not (German); `ziel`'s logs are then gone.
QString lesbareKopie(const QString& quelle, const QString& ziel);

/// The note beside a backup that passed the full check: its name, what it holds for `datei`
/// as it is now, and the writing of it (a folder that takes no file goes without).
QString geprueftNotiz(const QString& datei);
QByteArray geprueftInhalt(const QString& datei);
void alsGeprueftMerken(const QString& datei);

/// How much of a backup the check reads.
enum class Pruefumfang {
    /// `PRAGMA integrity_check`: every page, and every row against its indexes
    Vollstaendig,
    /// `PRAGMA quick_check`: every page and its structure, not the indexes against the rows;
    /// enough for a fresh page-by-page copy, whose indexes are the source's
    Seiten,
};

/// Why `datei` is no usable backup, or empty when it is one; `befund` receives the rows found.
/// A file without logs beside it is opened read-only and immutable; one with logs is read
/// through lesbareKopie() in a private temporary folder.
QString pruefFehler(const QString& datei, Sicherungsbefund* befund = nullptr,
                    Pruefumfang umfang = Pruefumfang::Vollstaendig);

/// The park number (Parkkennung::nummer) of the open data file `db`; a data file without one
/// gets a random one first, in a write transaction, so that two programs never give it two.
/// 0 when none can be stored (a file that may not be written).
quint32 parknummerVergeben(sqlite3* db);
/// The park number in the header of a database file, through SQLite; 0 when none.
quint32 parknummerLesen(sqlite3* db);
/// Writes `nummer` into the header of `datei`, a closed copy of ours without logs, which stays
/// a plain file. Empty when it worked, else why not.
QString parknummerSetzen(const QString& datei, quint32 nummer);

/// The backups in `ordner` that are surely `park`'s own, newest first: its own, and those that
/// name no park while no other park of its format shares the folder (the ones a clean-up and
/// the rescue at start may take as its own).
QList<Sicherung> eigeneSicherungen(const QString& ordner, const Parkkennung& park);

/// fsync of a file or a directory; false when it cannot be opened or synced.
bool syncPfad(const QString& pfad);

/// Removes a database file and the journal files SQLite may have left beside it.
void dateienEntfernen(const QString& datei);

} // namespace exchange::detail
