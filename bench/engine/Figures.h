#pragma once

#include "ParkData.h"
#include "Timing.h"

#include <QList>
#include <QString>

namespace bench {

/// The figures of the engine bench, each the engine beside plain QtSql doing the same work
/// on the same file:
///
///   a  start: the data module opens its eleven tables, reads the first machine and the
///      record counts; plain: a connection and the same SELECTs
///   b  TTblMain first to eof, every field as text
///   c  1,000 moves of TTblMain with its three detail tables following
///   d  the heavy machine's cost lines, every field as text
///   e  a year filter on those lines, switched through eleven years
///   f  the due-appointment list "Alle" rebuilt over the whole park; plain: the same
///      appointments tested on a SELECT of the machines, the due rows inserted
///   g  the fleet-cost window's computation over the whole park ("Alle"); plain: one
///      GROUP BY over machines and month rows and the rows inserted into KfzFuKst.db
///
/// `only` picks figures by letter ("bd"); empty runs all of them.
QList<Figure> runFigures(const QString& databaseFile, const ParkSize& size, int runs,
                         const QString& only);

/// Figure f, on a data module and a due-appointment window of its own.
Figure dueScanFigure(const QString& databaseFile, int runs);
/// Figure g (FigureFuhrpark.cpp). Throws when the two ways do not give the same figures.
Figure fleetFigure(const QString& databaseFile, const ParkSize& size, int runs);

} // namespace bench
