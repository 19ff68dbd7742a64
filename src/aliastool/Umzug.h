#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace engine {
class Database;
}

namespace aliastool {

/// The tables the program opens on the alias Kestrova (the data module's shared tables), as
/// it names them. The import's log tables are not among them.
const QStringList& gemeinsameTabellen();

/// "1 Datensatz", "3 Datensätze".
QString datensaetze(qint64 anzahl);

/// What the move of one table copied and compared.
struct UmzugTabelle {
    QString tabelle; ///< as the program names it, e.g. "KfzVar.DB"
    qint64 saetze = 0;
    int summen = 0; ///< money, number, whole-number and logical fields: sums compared
    int texte = 0;  ///< text, date and memo fields: filled count and checksum compared
};

/// Moves the shared tables of a park file onto an empty server database:
///
///   - every table of gemeinsameTabellen() must be in the file, else nothing happens;
///   - the server must not hold any of them with rows (nothing is ever overwritten); one that
///     is there but empty is used when its layout is the file's, else laid out again;
///   - the tables are created with the file's fields and indexes, and the rows are copied in
///     row-id order with their row ids, in one server transaction; each table's row-id
///     sequence is set past its highest row id;
///   - before the commit each table is read back and compared with the file: row count, row
///     ids, and per field the number of filled values and, for money, number, whole-number
///     and logical fields, the sum (added in row-id order on both sides, so the same values
///     give the same double), for text, date and memo fields a checksum (SHA-256 over the
///     values in row-id order).
///
/// The file is held with its write lock for the whole copy, so nobody changes it meanwhile;
/// it is not changed. Throws engine::DatabaseError with a German message when the move is
/// refused or anything differs; then the server transaction is rolled back and nothing of
/// the move stays on the server.
QList<UmzugTabelle> umziehen(engine::Database& datei, engine::Database& server);

} // namespace aliastool
