#pragma once

#include "engine/Database.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace bench {

/// How big the park is. The defaults are the figures the bench reports on: one machine
/// with many cost lines (the heavy one), the others with about a hundred each.
struct ParkSize {
    int machines = 10000;
    int costLines = 1000000; ///< all cost lines, the heavy machine's included
    int heavyMachine = 5000; ///< its number: "M005000"
    int heavyLines = 5000;
    int monthYears = 10; ///< month rows: 12 per year per machine
    int historyRows = 3; ///< per machine
};

/// "M000001" for 1.
QString machineId(int number);

/// The aliases Kestrova and KestrovaPriv on `dataDir`, written to the engine configuration
/// that KESTROVA_ENGINE_CONFIG names.
void registerAliases(const QString& dataDir);

/// Creates the database of the alias Kestrova through the data module's layout and fills it
/// with plain SQL in one transaction. Returns the seconds it took. Throws std::runtime_error
/// on failure. The machines' appointments lie around the day of the build, so a park kept
/// for long has more and more of them due.
double buildPark(const ParkSize& size);

/// As buildPark(), on the server the alias Kestrova names: the data module's layout made by
/// the engine, the same rows written with multi-row INSERTs in one transaction, then the
/// tables analysed.
double buildServerPark(const ParkSize& size);

/// True when the database file holds a park of this size (a fill that failed left none).
bool parkIsComplete(const QString& databaseFile, const ParkSize& size);

/// The park a bench runs on: in `keepDir` (built there once, reused after), or in a new
/// temporary directory kept in `tmp` when `keepDir` is empty. Points the engine configuration
/// there, registers the aliases on its Datenbk folder, prints a line on the park and returns
/// its database file. Throws std::runtime_error when no directory can be made or the file
/// holds no whole park.
QString openPark(const QString& keepDir, const ParkSize& size, std::unique_ptr<QTemporaryDir>& tmp);

/// A QPSQL connection named `name` to a server database. Throws std::runtime_error (with
/// the connection removed again) when it cannot be opened.
QSqlDatabase openServerConnection(const QString& name, const engine::ServerAddress& server);

/// The test variables that are not set of those that name the PostgreSQL server the bench
/// runs its second table on (KESTROVA_TEST_PGHOSTADDR, KESTROVA_TEST_PGPORT,
/// KESTROVA_TEST_PGUSER), comma-separated; empty when all are set.
QString serverVariablesMissing();

/// The park on a PostgreSQL server, reached over TCP at KESTROVA_TEST_PGHOSTADDR: a fresh
/// database kestrova_bench_<pid> holds the shared alias, a new temporary directory the
/// private one. The park is built there on construction (a line on it is printed) and the
/// database dropped when the object goes. Throws std::runtime_error when the server cannot
/// be reached or the park not built.
class ServerPark {
public:
    explicit ServerPark(const ParkSize& size);
    ~ServerPark();
    ServerPark(const ServerPark&) = delete;
    ServerPark& operator=(const ServerPark&) = delete;

    const engine::ServerAddress& address() const { return server_; }
    /// The database file of the private alias.
    const QString& privateFile() const { return privateFile_; }

private:
    /// Points the aliases there and builds the park.
    void build(const ParkSize& size);
    /// Closes the engine's connections and drops the database; says so on stderr when that
    /// fails.
    void dropDatabase();
    /// Runs a statement on the server's maintenance database, %1 standing for the bench's
    /// database.
    void administer(const QString& statement) const;

    QTemporaryDir tmp_;
    engine::ServerAddress server_;
    QString privateFile_;
    bool created_ = false;
};

} // namespace bench
