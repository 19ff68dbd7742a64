#pragma once

// The import's log inside the data file: which rows each batch brought in (as runs of row
// ids with a check value per row) and which settings rows it replaced (with their values
// before). The undo compares the check values with the rows as they are now.

#include "engine/Types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace engine {
class Database;
}

namespace exchange::protokoll {

/// The tables an import fills, in the order their rows depend on each other.
const QStringList& importTabellen();

/// Creates the log tables when the database has none yet.
void tabellenAnlegen(engine::Database& db);

/// Keeps other programs from writing to the tables of an import and to the log until the
/// caller's transaction ends, so that what the import or the undo read stays true while it
/// writes (readers go on). A file's write transaction does that already; a server locks the
/// tables, waiting as long as for a locked row.
void schreibenSperren(engine::Database& db);

/// A check value over a row's stored values, stable across program versions and machines
/// (FNV-1a over a typed encoding), so that a row read back later compares equal exactly
/// when no value changed.
quint64 pruefwert(const QList<engine::FieldDef>& felder, const QVariantList& werte);

/// Writes every stored field of row `rowid` of `sqlName` (the import's settings row, and the
/// undo putting back what it replaced).
void zeileErsetzen(engine::Database& db, const QString& sqlName,
                   const QList<engine::FieldDef>& felder, const QVariantList& werte, qint64 rowid);

/// The rows one table received in a batch, in insert order.
struct Eingefuegt {
    QString sqlName;
    std::vector<qint64> rowids;
    std::vector<quint64> pruefwerte;
};

/// A settings row the batch overwrote: its values before, and the check value after.
struct Ersetzt {
    QString sqlName;
    qint64 rowid = 0;
    QVariantList vorher;
    quint64 pruefwertNachher = 0;
};

/// Writes one batch to the log (in the caller's transaction); returns its number.
qint64 stapelSchreiben(engine::Database& db, const QString& bezeichnung, qint64 zeilen,
                       const QList<Eingefuegt>& eingefuegt, const QList<Ersetzt>& ersetzt);

} // namespace exchange::protokoll
