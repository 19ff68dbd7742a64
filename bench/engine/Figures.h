#pragma once

#include "ParkData.h"
#include "Timing.h"

#include "engine/Database.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace bench {

/// Where a run of the figures finds its data: the shared alias in a SQLite file or on a
/// PostgreSQL server, the private alias (the work tables Termine and KfzFuKst, the private
/// settings) always in a file. The engine reaches them through the aliases registered for
/// the run; the plain side opens them itself.
struct Store {
    QString sharedFile;           ///< empty when the shared data is on the server
    engine::ServerAddress server; ///< where it is then
    QString privateFile;
    bool onServer() const { return sharedFile.isEmpty(); }
    static Store file(const QString& databaseFile) { return {databaseFile, {}, databaseFile}; }
};

/// The plain side's connections to a store: one to the shared data (QSQLITE, or QPSQL on the
/// server) and one to the private file, the same connection when both are in one file.
/// Closed and removed when the object goes, so every query on them must be gone by then.
class PlainConnections {
public:
    PlainConnections(const Store& store, const QString& name);
    ~PlainConnections();
    PlainConnections(const PlainConnections&) = delete;
    PlainConnections& operator=(const PlainConnections&) = delete;

    QSqlDatabase shared() const { return QSqlDatabase::database(sharedName_, false); }
    QSqlDatabase priv() const { return QSqlDatabase::database(privateName_, false); }
    bool onServer() const { return sharedName_ != privateName_; }

private:
    QString sharedName_, privateName_;
};

/// The figures of the engine bench, each the engine beside plain QtSql doing the same work
/// on the same store:
///
///   a  start: the data module opens its eleven tables, reads the first machine and the
///      record counts; plain: a connection and the same SELECTs
///   b  TTblMain first to eof, every field as text
///   c  1,000 moves of TTblMain with its three detail tables following
///   d  the heavy machine's cost lines, every field as text
///   e  a year filter on those lines, switched through eleven years
///   f  the due-appointment list "Alle" over the whole park as the domain layer reads it;
///      plain: one SELECT with the due tests in its WHERE, the rows read into a list
///   g  the fleet computation of the domain layer over the whole park ("Alle") with the
///      work table KfzFuKst.db filled; plain: one GROUP BY over machines and month rows and
///      the rows inserted into KfzFuKst.db
///
/// With the shared data on a server the plain side reads it through QPSQL in the server's
/// dialect and writes the work tables into the private file, as the engine does.
/// `only` picks figures by letter ("bd"); empty runs all of them.
QList<Figure> runFigures(const Store& store, const ParkSize& size, int runs, const QString& only);

/// Figure f, on a data module of its own.
Figure dueScanFigure(const Store& store, int runs);
/// Figure g (FigureFuhrpark.cpp). Throws when the two ways do not give the same figures.
Figure fleetFigure(const Store& store, const ParkSize& size, int runs);

} // namespace bench
