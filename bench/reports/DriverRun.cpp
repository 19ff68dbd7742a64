/*
 * Fills a data directory with a one-machine park, prints that machine's cost list repeatedly
 * through the print driver and returns the median time. The working directory, the report engine
 * pointer and the default session outlive a single print, so they are set up before the loop and
 * put back, cleared or closed after it. Errors are gathered by the batch frontend and looked at
 * once all runs are over.
 */
#include "DriverRun.h"

#include "engine/ParkData.h"
#include "engine/Timing.h"

#include "data/DataMod.h"
#include "dbui/Dialogs.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "reportengine/Engine.h"
#include "reports/Report1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace bench {

double printCostsThroughDriver(const QString& baseDir, int rows, int runs, const QString& pdfFile,
                               int* pages)
{
    const QString dataDir = baseDir + u"/Datenbk"_s;
    QDir().mkpath(dataDir);
    // the program's working directory: no project file there, so the built-in one prints
    const QString previous = QDir::currentPath();
    QDir::setCurrent(baseDir);
    qputenv("KESTROVA_ENGINE_CONFIG", QFile::encodeName(baseDir + u"/engine.ini"_s));
    registerAliases(dataDir);
    ParkSize size;
    size.machines = 1;
    size.costLines = rows;
    // The heavy machine is the only one and its line count equals the total, so the whole list
    // belongs to it.
    size.heavyMachine = 1;
    size.heavyLines = rows;
    size.monthYears = 0;
    size.historyRows = 0;
    buildPark(size);

    auto module = std::make_unique<TDataModule1>();
    reportengine::BatchFrontend frontend;
    frontend.options.printer = reportengine::PdfPrinterName;
    frontend.options.fileName = pdfFile;
    reportengine::Engine engine(frontend);
    engine.setDefaultProjectDirectory(u":/berichte"_s);
    setReportEngine(&engine);
    if (!DataModule1->TTblMain->locate(u"IdentNummer"_s, machineId(1), {})) {
        std::fprintf(stderr, "report_bench: the machine is missing\n");
        QDir::setCurrent(previous);
        return -1;
    }

    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) { // run 0 warms up
        QElapsedTimer timer;
        timer.start();
        ReportDrucken(2, 1);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // With runs = 5 the loop prints six times and keeps five figures.
        if (run > 0)
            times.push_back(ms);
    }
    // The engine and its frontend are locals of this function, so the pointer set above must not
    // outlive them.
    setReportEngine(nullptr);
    *pages = engine.lastDocument().pageCount();
    // A run that reports no error but leaves no PDF counts as failed too.
    const bool failed = !frontend.errors.isEmpty() || !QFile::exists(pdfFile);
    for (const QString& error : frontend.errors)
        std::fprintf(stderr, "report_bench: %s\n", qPrintable(error));
    // The data module goes first, while the databases behind its tables are still open.
    module.reset();
    engine::Session::defaultSession().closeDatabases();
    QDir::setCurrent(previous);
    if (failed)
        return -1;
    std::sort(times.begin(), times.end());
    // Needs runs >= 1, as an empty list has no element to return. Five sorted times give index 2,
    // the middle one; four also give index 2, the higher of the two middle ones.
    return times[times.size() / 2];
}

} // namespace bench
