#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace engine {
class Database;
struct ServerAddress;
} // namespace engine

namespace exchange {

/// Why a backup was taken; the kind is part of its file name.
enum class Sicherungsart {
    Manuell,             ///< Kestrova_2026-12-15_23-59-07.sqlite
    Automatisch,         ///< Kestrova_2026-12-15_23-59-07_auto.sqlite
    VorWiederherstellung ///< Kestrova_2026-12-15_23-59-07_vor-Wiederherstellung.sqlite
};

/// What a backup holds; the name's ending tells.
enum class Sicherungsformat {
    Datei, ///< a copy of the data file: Kestrova_2026-12-15_23-59-07.sqlite
    Server ///< a dump of a database on a PostgreSQL server: Kestrova_2026-12-15_23-59-07.dump
};

/// One backup file in a backup folder, as read from its name.
struct Sicherung {
    QString datei;       ///< absolute path
    QDateTime zeitpunkt; ///< local time from the name
    int folge = 1;       ///< 2, 3, … for further backups of the same second ("…_23-59-07-2")
    Sicherungsart art = Sicherungsart::Manuell;
    qint64 groesse = 0; ///< bytes
    Sicherungsformat format = Sicherungsformat::Datei;
};

/// The format the backups of `db` have.
Sicherungsformat sicherungsformat(const engine::Database& db);
/// The format of a backup file, by its name's ending (".dump" for a server's).
Sicherungsformat sicherungsformat(const QString& datei);

/// Pages copied so far and pages in all, for a progress bar. It runs between two copy steps
/// while the backup holds its read snapshot: it must not use the database.
using Sicherungsfortschritt = std::function<void(qint64 erledigt, qint64 gesamt)>;

/// Copies the live database of `db` into `ordner` (created when missing) while the program
/// goes on running, through SQLite's online backup on the open connection. The copy keeps the
/// row ids and is one consistent state, even while another program writes. It is written
/// under a temporary name, verified as pruefen() does, synced and then renamed into place;
/// two backups of the same second get different names. Returns the new file's path.
///
///     const QString datei = exchange::sichern(db, u"/opt/kestrova/Sicherung"_s,
///                                             exchange::Sicherungsart::Manuell);
///     // "/opt/kestrova/Sicherung/Kestrova_2026-12-15_23-59-07.sqlite"
///
/// A database on a PostgreSQL server is saved by pg_dump (--format=custom) into a file
/// "….dump" of the same naming, readable by its owner only. pg_dump is looked for on the PATH,
/// then in /usr/lib/postgresql/<version>/bin, newest first. It connects as the program does:
/// host, port, database and user of the alias go to it in its environment, and libpq takes the
/// password from PGPASSWORD or ~/.pgpass; it is never on a command line. The dump is one
/// consistent state of the database; the progress is reported at its start and end only.
///
/// Throws engine::DatabaseError ("Die Datensicherung ist fehlgeschlagen: …") and leaves no
/// file behind when any step fails, or when `db` is inside a transaction (the copy would hold
/// changes that are not committed).
QString sichern(engine::Database& db, const QString& ordner, Sicherungsart art,
                const Sicherungsfortschritt& fortschritt = {});

/// Checks a backup file: a SQLite database whose integrity check says "ok" and that holds
/// the program's tables. Opens it read-only and immutable, so the file stays as it is and no
/// -wal or -shm file appears beside it. A server's dump must be read through to its end by
/// pg_restore and list the program's tables with their rows. Throws engine::DatabaseError
/// with a German text naming the file and the fault.
void pruefen(const QString& datei);
/// As pruefen(datei), and the backup must be of the kind `db` takes back: a copy of a data
/// file for a file, a dump for a server.
void pruefen(const engine::Database& db, const QString& datei);

/// The backups in `ordner`, newest first, of both formats; files with other names are not
/// ours and left out.
QList<Sicherung> sicherungen(const QString& ordner);

/// Deletes the automatic backups of `ordner` beyond the `behalten` newest of their format (a
/// folder that served a data file and then a server keeps as many of each). Manual backups,
/// the ones taken before a restore and files that are not ours are never touched.
void automatischeAufraeumen(const QString& ordner, int behalten);

/// Where backups go: the folder the user chose, else <install>/Sicherung beside the data
/// directory <install>/Datenbk.
QString sicherungsOrdner(const QString& datenVerzeichnis);
/// Stores the folder; an empty one means the default again.
void setSicherungsOrdner(const QString& ordner);
/// How many automatic backups are kept: 10 unless set, always 1 … 999.
int sicherungenBehalten();
void setSicherungenBehalten(int anzahl);

/// Puts a backup in place of the data file `datenDatei` (the swap of a restore).
///
/// The caller must have closed every table and connection on `datenDatei` first (the
/// session's databases included) and should have taken a VorWiederherstellung backup while it
/// was still open. The backup is verified first; then every change still in the old file's
/// write-ahead log is checkpointed into it by a connection of our own, and when its close
/// leaves a -wal (another connection still has the file open) the restore is refused, so a
/// restored file never meets an old log. The backup is copied beside the data file, synced,
/// renamed over it, and the directory is synced.
///
/// Throws engine::DatabaseError ("Die Wiederherstellung ist fehlgeschlagen: …"); the old
/// data file is then untouched.
void dateiErsetzen(const QString& datenDatei, const QString& sicherung);

/// Puts a server's dump in place of the data of the database at `server` (the restore of a
/// server alias).
///
/// The dump is verified as pruefen() does, then pg_restore (--clean --if-exists
/// --single-transaction --no-owner) replaces every object the dump holds in one transaction:
/// either all of the backup is in place or nothing changed. Then the tables of the import log
/// that the backup lacks are taken out, so that the database holds what the backup held, and
/// every table counts as changed for the other programs on the server. The caller should have
/// taken a VorWiederherstellung backup first and closed its tables on the database (their
/// layout may be another afterwards).
///
/// Throws engine::DatabaseError ("Die Wiederherstellung ist fehlgeschlagen: … Die bisherigen
/// Daten sind unverändert.").
void datenbankErsetzen(const engine::ServerAddress& server, const QString& sicherung);

} // namespace exchange
