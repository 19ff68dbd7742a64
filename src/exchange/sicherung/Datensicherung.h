#pragma once

#include "engine/Errors.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace engine {
class Database;
struct ServerAddress;
} // namespace engine

namespace exchange {

/// Why a backup was taken; the kind is part of its file name (after it comes the park, see
/// Parkkennung; backups made before names held the park end right after the kind).
enum class Sicherungsart {
    Manuell,             ///< Kestrova_2026-12-15_23-59-07_Park-….sqlite
    Automatisch,         ///< Kestrova_2026-12-15_23-59-07_auto_Park-….sqlite
    VorWiederherstellung ///< Kestrova_2026-12-15_23-59-07_vor-Wiederherstellung_Park-….sqlite
};

/// What a backup holds; the name's ending tells.
enum class Sicherungsformat {
    Datei, ///< a copy of the data file: Kestrova_2026-12-15_23-59-07_Park-….sqlite
    Server ///< a dump of a database on a PostgreSQL server: Kestrova_…_Server-….dump
};

/// Which park a backup belongs to, so that parks sharing one backup folder never list, clean
/// up or restore each other's backups. A data file carries a random number of its own in its
/// header (SQLite's application_id: set at its first backup, kept across restores) and is also
/// known by its place (its canonical path), for when its header is lost; a database on a server
/// by host, port and name.
///
///     "Kestrova_2026-12-15_23-59-07_auto_Park-1a2b3c4d-9f8e7d6c.sqlite"   number, place
///     "Kestrova_2026-12-15_23-59-07_Server-5e6f7a8b.dump"                 place
struct Parkkennung {
    Sicherungsformat format = Sicherungsformat::Datei;
    quint32 nummer = 0; ///< a data file's own number; 0: none known
    QString ort;        ///< 8 hex digits: where the data live
    /// The part of a backup's name that names the park ("Park-1a2b3c4d-9f8e7d6c").
    QString namensteil() const;
};

/// The park of `db`, as it is now (a data file without a number yet has 0; its first backup
/// gives it one).
Parkkennung parkkennung(const engine::Database& db);
/// The park of a data file that may be damaged, read without SQLite: the number from its
/// header when the header is still there, and its place.
Parkkennung parkkennungDerDatei(const QString& datenDatei);

/// Whether a backup is a park's own.
enum class Zugehoerigkeit {
    Eigene,
    Fremde,
    Unbekannt ///< made before backups named their park
};

/// One backup file in a backup folder, as read from its name.
struct Sicherung {
    QString datei;       ///< absolute path
    QDateTime zeitpunkt; ///< local time from the name
    int folge = 1;       ///< 2, 3, … for further backups of the same second ("…_23-59-07-2")
    Sicherungsart art = Sicherungsart::Manuell;
    qint64 groesse = 0; ///< bytes
    Sicherungsformat format = Sicherungsformat::Datei;
    /// the park named in the file name; none for a backup made before names held it
    std::optional<Parkkennung> park;
};

/// Whether `s` is the backup of `park`: one of another format is not; one that names a park
/// is when the numbers are equal (both known) or else the places; one that names none is
/// Unbekannt.
Zugehoerigkeit zugehoerigkeit(const Sicherung& s, const Parkkennung& park);

/// What a check found in a backup: the rows of the machine table and of the cost lines (-1
/// for a server's dump, whose rows are read but not counted).
struct Sicherungsbefund {
    qint64 maschinen = -1;
    qint64 kostenzeilen = -1;
};

/// The format the backups of `db` have.
Sicherungsformat sicherungsformat(const engine::Database& db);
/// The format of a backup file, by its name's ending (".dump" for a server's).
Sicherungsformat sicherungsformat(const QString& datei);

/// Pages copied so far and pages in all, for a progress bar. It runs between two copy steps
/// while the backup holds its read snapshot: it must not use the database.
using Sicherungsfortschritt = std::function<void(qint64 erledigt, qint64 gesamt)>;

/// How the long steps of a backup, check or restore are watched, bounded and ended.
///
///     exchange::Sicherungssteuerung s;
///     s.abbrechen = [&dialog] { QCoreApplication::processEvents(); return dialog.wasCanceled(); };
///     exchange::sichern(db, ordner, exchange::Sicherungsart::Manuell, s);
struct Sicherungssteuerung {
    Sicherungsfortschritt fortschritt;
    /// Asked about ten times a second while pg_dump or pg_restore runs and between two copy
    /// steps of a data file; true ends the work: the client program is stopped, no file of it
    /// is left, a restore leaves the data as they were, and SicherungAbgebrochen is thrown.
    std::function<bool()> abbrechen;
    /// How long pg_dump and pg_restore wait for a lock another session holds (an open
    /// transaction on a table) before they give up with a German message.
    std::chrono::milliseconds sperrWartezeit{30000};
    /// The longest a client program may run before it is stopped; zero: no limit.
    std::chrono::milliseconds hoechstdauer{0};
};

/// The user (or the caller's cancel callback) ended a backup, check or restore; nothing of it
/// is left and the data are as they were. Its text says so in German.
class SicherungAbgebrochen : public engine::DatabaseError {
public:
    using engine::DatabaseError::DatabaseError;
};

/// Removes what a killed backup or restore of this program left in `ordner`: its hidden
/// temporary files (".Kestrova_Ab12Cd.tmp", ".kestrova-wiederherstellung-Ab12Cd.tmp", with
/// their -journal, -wal and -shm; "kestrova-pruefung-Ab12Cd" folders of a check) that were
/// last changed before this process started. Younger ones may belong to a backup running now
/// and stay; other names are never touched. Runs at each backup, restore and program start.
void resteEntfernen(const QString& ordner);

/// Copies the live database of `db` into `ordner` (created when missing) while the program
/// goes on running, through SQLite's online backup on the open connection. The copy keeps the
/// row ids and is one consistent state, even while another program writes. It is written
/// under a temporary name, verified as pruefen() does, synced and then renamed into place;
/// two backups of the same second get different names ("…_23-59-07-2_…"), whatever their kind
/// and park. Returns the new file's path.
///
///     const QString datei = exchange::sichern(db, u"/opt/kestrova/Sicherung"_s,
///                                             exchange::Sicherungsart::Manuell);
///     // "/opt/kestrova/Sicherung/Kestrova_2026-12-15_23-59-07_Park-1a2b3c4d-9f8e7d6c.sqlite"
///
/// A database on a PostgreSQL server is saved by pg_dump (--format=custom) into a file
/// "….dump" of the same naming, readable by its owner only. pg_dump is looked for on the PATH,
/// then in /usr/lib/postgresql/<version>/bin, newest first. It connects as the program does:
/// host, port, database and user of the alias go to it in its environment, and libpq takes the
/// password from PGPASSWORD or ~/.pgpass; it is never on a command line. The dump is one
/// consistent state of the database; the progress is reported at its start and end only.
///
/// The file's name names the park (Parkkennung); a data file without a number gets one first.
/// pg_dump gives up after `steuerung.sperrWartezeit` when another session holds a lock, and
/// `steuerung.abbrechen` ends it at any time. Leftovers of killed backups older than this
/// process are removed from `ordner` first (resteEntfernen()).
///
/// Throws engine::DatabaseError ("Die Datensicherung ist fehlgeschlagen: …") and leaves no
/// file behind when any step fails, or when `db` is inside a transaction (the copy would hold
/// changes that are not committed); SicherungAbgebrochen when it was cancelled.
QString sichern(engine::Database& db, const QString& ordner, Sicherungsart art,
                const Sicherungsfortschritt& fortschritt = {});
QString sichern(engine::Database& db, const QString& ordner, Sicherungsart art,
                const Sicherungssteuerung& steuerung);

/// Checks a backup file: a SQLite database whose integrity check says "ok" and that holds
/// the program's tables. It is read as SQLite reads it: when a -wal or a -journal lies beside
/// it (a data folder copied while the program ran), the file and its logs are copied into a
/// private temporary folder and that copy is opened, so the commits in the log count and the
/// file, its logs and its folder stay exactly as they were; without logs it is read in place,
/// read-only and immutable. A server's dump must be read through to its end by pg_restore and
/// list the program's tables with their rows. Throws engine::DatabaseError with a German text
/// naming the file and the fault.
Sicherungsbefund pruefen(const QString& datei, const Sicherungssteuerung& steuerung = {});
/// As pruefen(datei), and the backup must be of the kind `db` takes back: a copy of a data
/// file for a file, a dump for a server.
Sicherungsbefund pruefen(const engine::Database& db, const QString& datei,
                         const Sicherungssteuerung& steuerung = {});

/// The backups in `ordner`, newest first, of both formats and of every park; files with other
/// names are not ours and left out.
QList<Sicherung> sicherungen(const QString& ordner);
/// The backups of `park` in `ordner`, newest first: its own and those of its format made
/// before backups named their park (they may be its own). Those of other parks are left out.
QList<Sicherung> sicherungen(const QString& ordner, const Parkkennung& park);

/// Deletes the automatic backups of `park` in `ordner` beyond its `behalten` newest. Backups
/// of other parks and of the other format, manual backups, the ones taken before a restore
/// and files that are not ours are never touched. Automatic backups that name no park count
/// as the park's own only while no backup of another park of this format shares the folder.
void automatischeAufraeumen(const QString& ordner, const Parkkennung& park, int behalten);

/// pruefen(datei) of a backup in the backup folder, and when it passes a note beside it
/// ("<datei>.geprueft", naming its size and time of change), so that the list can show it as
/// checked in full. A fresh backup is checked page by page only; this is the full check after.
Sicherungsbefund vollPruefenUndMerken(const QString& datei);
/// Whether the backup `datei` passed vollPruefenUndMerken() and is unchanged since.
bool vollGeprueft(const QString& datei);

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
/// was still open. The backup is copied beside the data file as SQLite reads it (a -wal beside
/// it applied, see pruefen()), and that copy is what gets verified and swapped in, so the
/// check and the restore see the same rows; it keeps the park number the data file had. Then
/// every change still in the old file's write-ahead log is checkpointed into it by a
/// connection of our own, and when its close leaves a -wal (another connection still has the
/// file open) the restore is refused, so a restored file never meets an old log. The copy is
/// synced, renamed over the data file, and the directory is synced. Leftovers of killed
/// restores older than this process are removed from the data directory first.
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
/// pg_restore gives up after `steuerung.sperrWartezeit` when another session holds a lock on
/// a table it must replace, and `steuerung.abbrechen` ends it; its transaction then leaves
/// everything as it was.
///
/// Throws engine::DatabaseError ("Die Wiederherstellung ist fehlgeschlagen: … Die bisherigen
/// Daten sind unverändert."); SicherungAbgebrochen when it was cancelled.
void datenbankErsetzen(const engine::ServerAddress& server, const QString& sicherung,
                       const Sicherungssteuerung& steuerung = {});

} // namespace exchange
