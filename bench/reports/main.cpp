// report_bench: a cost list through the report engine beside plain QPainter code.
//
//   report_bench                     5,000 rows, median of 5 runs each
//   report_bench --rows 20000 --runs 3
//   report_bench --keep DIR          leaves both PDFs in DIR to look at
//
// Figures: the engine from the driver's first call to the written PDF; the same with the
// pages only laid out (a preview run: what the layout costs); plain QPainter onto a
// QPdfWriter. The ratio is engine time over plain time. Last, kind 2 as the program prints
// it: the cost lines read from a table by the print driver into the built-in "VarKost.lst"
// (all cost columns, so more text per row than the comparison's six columns), and then the
// same through the command line, `kestrova report 2 ... --pdf`, as a process: wall time from
// its start to its end (goal: under 2 s).

#include "CliRun.h"
#include "CostList.h"
#include "DriverRun.h"
#include "engine/Timing.h"

#include "reportengine/Project.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void printLine(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

QString figureLine(const QString& name, double ms, double plainMs)
{
    return u"%1 %2 %3"_s.arg(name, -44)
        .arg(ms, 10, 'f', 1)
        .arg(plainMs > 0 ? ms / plainMs : 0.0, 7, 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(u"report_bench"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"A cost list through the report engine and plain QPainter."_s);
    parser.addHelpOption();
    const QCommandLineOption rowsOption(u"rows"_s, u"Rows of the list (default 5000)."_s, u"n"_s,
                                        u"5000"_s);
    const QCommandLineOption runsOption(u"runs"_s, u"Timed runs per figure (default 5)."_s, u"n"_s,
                                        u"5"_s);
    const QCommandLineOption keepOption(u"keep"_s, u"Write the PDFs into <dir> and keep them."_s,
                                        u"dir"_s);
    parser.addOptions({rowsOption, runsOption, keepOption});
    parser.process(app);
    const int rowCount = std::max(1, parser.value(rowsOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        std::fprintf(stderr, "report_bench: no temporary directory\n");
        return 1;
    }
    const QString outDir = parser.isSet(keepOption)
                               ? QFileInfo(parser.value(keepOption)).absoluteFilePath()
                               : tmp.path();
    QDir().mkpath(outDir);
    // The project as the driver finds it: a file in the engine's default directory.
    QFile project(tmp.filePath(u"VarKost.lst"_s));
    if (!project.open(QIODevice::WriteOnly) ||
        project.write(reportengine::saveProject(bench::costListProject())) < 0) {
        std::fprintf(stderr, "report_bench: cannot write the project\n");
        return 1;
    }
    project.close();
    // Run from the temporary directory so no VarKost.lst of the caller's is picked up.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(tmp.path());

    const std::vector<bench::CostRow> rows = bench::costRows(rowCount);
    const QString enginePdf = QDir(outDir).filePath(u"engine.pdf"_s);
    const QString plainPdf = QDir(outDir).filePath(u"plain.pdf"_s);
    int enginePages = 0, plainPages = 0;

    const bench::Figure pdf = bench::compare(
        u"engine to PDF"_s, runs,
        {[] {},
         [&] { return bench::printWithEngine(rows, tmp.path(), enginePdf, false, &enginePages); }},
        {[] {}, [&] { return bench::printWithQPainter(rows, plainPdf, &plainPages); }});
    const bench::Figure layout = bench::compare(
        u"engine layout only"_s, runs,
        {[] {}, [&] { return bench::printWithEngine(rows, tmp.path(), QString(), true); }},
        {[] {}, [] { return qint64(0); }});
    QDir::setCurrent(previous);

    printLine(
        u"cost list of %1 rows, median of %2 runs (after one warm-up run)"_s.arg(rowCount).arg(
            runs));
    printLine(u"engine: %1 rows on %2 pages, %3 KB; plain: %4 rows on %5 pages, %6 KB"_s
                  .arg(pdf.engineRows)
                  .arg(enginePages)
                  .arg(QFileInfo(enginePdf).size() / 1024)
                  .arg(pdf.plainRows)
                  .arg(plainPages)
                  .arg(QFileInfo(plainPdf).size() / 1024));
    printLine(u"%1 %2 %3"_s.arg(u"figure"_s, -44).arg(u"ms"_s, 10).arg(u"ratio"_s, 7));
    printLine(figureLine(u"plain QPainter to QPdfWriter"_s, pdf.plainMs, pdf.plainMs));
    printLine(figureLine(u"engine to PDF (Engine + BatchFrontend)"_s, pdf.engineMs, pdf.plainMs));
    printLine(figureLine(u"  of it the layout (a preview run)"_s, layout.engineMs, pdf.plainMs));
    int driverPages = 0;
    const double driverMs =
        bench::printCostsThroughDriver(tmp.filePath(u"driver"_s), rowCount, runs,
                                       QDir(outDir).filePath(u"kind2.pdf"_s), &driverPages);
    printLine(u"%1 %2  (%3 pages)"_s.arg(u"kind 2 through the driver, from the table"_s, -44)
                  .arg(driverMs, 10, 'f', 1)
                  .arg(driverPages));
    const double cliMs = driverMs >= 0
                             ? bench::printCostsThroughCli(tmp.filePath(u"driver"_s), runs,
                                                           QDir(outDir).filePath(u"kestrova.pdf"_s))
                             : -1;
    printLine(u"%1 %2  (goal: under 2000 ms: %3)"_s
                  .arg(u"kestrova report 2 (a process, start incl.)"_s, -44)
                  .arg(cliMs, 10, 'f', 1)
                  .arg(cliMs >= 0 && cliMs < 2000 ? u"met"_s : u"not met"_s));
    const bool met = pdf.ratio() <= 1.5 && pdf.engineMs < 1000;
    printLine(u"goal (ratio <= 1.5, engine under 1 s): %1"_s.arg(met ? u"met"_s : u"not met"_s));
    if (parser.isSet(keepOption))
        printLine(u"PDFs: %1, %2"_s.arg(enginePdf, plainPdf));
    return pdf.engineRows == pdf.plainRows && driverMs >= 0 && cliMs >= 0 ? 0 : 1;
}
