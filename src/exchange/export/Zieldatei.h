#pragma once

// How the exports put their file in place: written beside the target under a temporary name
// and renamed over it only when complete, so a failed or cancelled export leaves an existing
// file as it was, and what the user is told when that does not work.

#include "engine/Errors.h"

#include <QIODevice>
#include <QString>
#include <QTemporaryFile>
#include <QVariant>

#include <functional>

namespace engine {
class Table;
}

namespace exchange::ausgabe {

/// The error of an export's writing; it names the file already.
class Dateifehler : public engine::DatabaseError {
public:
    using engine::DatabaseError::DatabaseError;
};

/// Throws Dateifehler "Die Datei „<datei>“ konnte nicht geschrieben werden: <grund>".
[[noreturn]] void schreibfehler(const QString& datei, const QString& grund);

/// The visible rows of `tabelle` through Table::walkStoredRows(), with a failure of the table
/// told as one of `datei` (a Dateifehler of `zeile` passes as it is).
qint64 zeilenLesen(engine::Table& tabelle, const QString& datei,
                   const std::function<bool(const QVariant* zeile)>& zeile);

/// Why `datei` could not be written, as far as the file system tells it (no folder, no right to
/// create files there, the file write-protected, no room left); `sonst` when none of these holds.
QString schreibgrund(const QString& datei, const QString& sonst);

/// Writes `datei` through a QSaveFile: `schreiben` writes the bytes into the device it gets and
/// answers false to cancel. True when the file is in place, false when cancelled (the old file
/// kept). A failure throws as schreibfehler().
bool speichern(const QString& datei, const std::function<bool(QIODevice& aus)>& schreiben);

/// A file for a writer that wants a file name of its own (libxlsxwriter): created beside the
/// target, so that the rename stays on one file system, and removed again unless taken over.
class Zwischendatei {
public:
    /// Creates the file; throws as schreibfehler() when the target's folder takes none.
    explicit Zwischendatei(const QString& ziel);
    Zwischendatei(const Zwischendatei&) = delete;
    Zwischendatei& operator=(const Zwischendatei&) = delete;

    const QString& ziel() const { return ziel_; }
    QString pfad() const { return datei_.fileName(); }
    /// Syncs the complete file to the disk, gives it the target's permissions (a new file those
    /// of any new file) and renames it over the target.
    void uebernehmen();

private:
    QString ziel_;
    QTemporaryFile datei_;
};

} // namespace exchange::ausgabe
