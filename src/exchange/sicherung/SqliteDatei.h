#pragma once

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

/// Why `datei` is no usable backup, or empty when it is one. Opens it read-only and
/// immutable.
QString pruefFehler(const QString& datei);

/// fsync of a file or a directory; false when it cannot be opened or synced.
bool syncPfad(const QString& pfad);

/// Removes a database file and the journal files SQLite may have left beside it.
void dateienEntfernen(const QString& datei);

} // namespace exchange::detail
