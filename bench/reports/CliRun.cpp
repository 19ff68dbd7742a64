/*
 * Measures the report command as a user would meet it, by starting the program afresh for each
 * pass and timing it until it exits.
 */
#include "CliRun.h"

#include "engine/ParkData.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace bench {

double printCostsThroughCli(const QString& baseDir, int runs, const QString& pdfFile)
{
    const QStringList argumente{u"--config"_s,  baseDir + u"/engine.ini"_s,
                                u"report"_s,    u"2"_s,
                                u"--machine"_s, machineId(1),
                                u"--pdf"_s,     pdfFile};
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) { // run 0 warms up (the page cache, the fonts)
        // Without this, a PDF left by the previous pass would satisfy the existence check below.
        QFile::remove(pdfFile);
        QProcess prozess;
        prozess.setWorkingDirectory(baseDir);
        QElapsedTimer timer;
        timer.start();
        prozess.start(QStringLiteral(KESTROVA_CLI_PATH), argumente);
        const bool fertig = prozess.waitForFinished(120000);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // The first failed pass ends the whole measurement. waitForFinished() is also false when
        // the program could not be started.
        if (!fertig || prozess.exitStatus() != QProcess::NormalExit || prozess.exitCode() != 0 ||
            !QFile::exists(pdfFile)) {
            std::fprintf(stderr, "report_bench: kestrova failed: %s\n",
                         prozess.readAllStandardError().constData());
            return -1;
        }
        if (run > 0)
            times.push_back(ms);
    }
    // Needs at least one measured run. Five runs give the third fastest, four give the slower of
    // the two middle ones.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace bench
