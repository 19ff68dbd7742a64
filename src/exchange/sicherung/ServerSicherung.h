#pragma once

#include "exchange/sicherung/Datensicherung.h"

#include <QString>
#include <QStringList>

namespace engine {
class Database;
struct ServerAddress;
} // namespace engine

// Helpers of the backup code around the PostgreSQL client programs.
namespace exchange::detail {

/// Whether the program's connection to the server is inside a transaction.
bool serverInTransaktion(const engine::Database& db);

/// Writes a pg_dump of the database at `server` into the existing file `datei`; empty when it
/// worked, else why not (German, a whole sentence). Throws SicherungAbgebrochen when
/// `steuerung.abbrechen` said stop; pg_dump is then ended.
QString dumpSchreiben(const engine::ServerAddress& server, const QString& datei,
                      const Sicherungssteuerung& steuerung);

/// Why `datei` is no usable dump, or empty when it is one: pg_restore must read it to its end,
/// and it must hold the program's tables with their rows. `tabellen` receives the tables it
/// holds (lower case). Throws SicherungAbgebrochen as dumpSchreiben() does.
QString dumpPruefFehler(const QString& datei, QStringList* tabellen = nullptr,
                        const Sicherungssteuerung& steuerung = {});

} // namespace exchange::detail
