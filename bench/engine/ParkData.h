#pragma once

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

/// True when the database file holds a park of this size (a fill that failed left none).
bool parkIsComplete(const QString& databaseFile, const ParkSize& size);

/// The park a bench runs on: in `keepDir` (built there once, reused after), or in a new
/// temporary directory kept in `tmp` when `keepDir` is empty. Points the engine configuration
/// there, registers the aliases on its Datenbk folder, prints a line on the park and returns
/// its database file. Throws std::runtime_error when no directory can be made or the file
/// holds no whole park.
QString openPark(const QString& keepDir, const ParkSize& size, std::unique_ptr<QTemporaryDir>& tmp);

} // namespace bench
