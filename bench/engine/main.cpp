// engine_bench: the table engine beside plain QtSql on a park of 10,000 machines.
//
//   engine_bench                      builds the park in a temporary directory, prints figures
//   engine_bench --data DIR           keeps the park in DIR (built there once, reused after)
//   engine_bench --only bd --runs 3   only figures b and d, three runs each
//   engine_bench --store postgresql   only the second table (the server's)
//
// Every figure is the median of its runs; the ratio is engine time over plain time. The first
// table has the shared data in a SQLite file. When KESTROVA_TEST_PGHOSTADDR,
// KESTROVA_TEST_PGPORT and KESTROVA_TEST_PGUSER name a PostgreSQL server (make bench runs
// the benches through scripts/with-pg-cluster, which sets them), a second table has the same
// figures with the shared alias on a fresh database there, reached over TCP, and plain QtSql
// reading it through QPSQL.

#include "Figures.h"
#include "ParkData.h"

#include "dbui/Dialogs.h"
#include "engine/Errors.h"
#include "engine/Session.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// No box may wait for a click here: a message is printed and answered with OK.
class PrintedDialogs : public dbui::Dialogs {
public:
    dbui::Button message(dbui::MessageKind, const QString& text, QList<dbui::Button> buttons,
                         const QString&) override
    {
        std::fprintf(stderr, "engine_bench: message: %s\n", qPrintable(text));
        return buttons.isEmpty() ? dbui::Button::Ok : buttons.first();
    }
    QString openFileName(QWidget*, const QString&) override { return {}; }
    bool openWithViewer(const QString&) override { return false; }
    QString clipboardText() override { return {}; }
    void setClipboardText(const QString&) override {}
};

void printLine(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Prints a table of figures under its title; returns whether both ways saw the same rows.
bool printFigures(const QString& title, const QList<bench::Figure>& figures, int runs)
{
    printLine(title);
    printLine(u"median of %1 runs (after one warm-up run)"_s.arg(runs));
    printLine(u"%1 %2 %3 %4"_s.arg(u"figure"_s, -50)
                  .arg(u"engine ms"_s, 10)
                  .arg(u"plain ms"_s, 10)
                  .arg(u"ratio"_s, 7));
    bool allWithin = true;
    bool rowsAgree = true;
    for (const bench::Figure& f : figures) {
        printLine(u"%1 %2 %3 %4"_s.arg(f.name, -50)
                      .arg(f.engineMs, 10, 'f', 2)
                      .arg(f.plainMs, 10, 'f', 2)
                      .arg(f.ratio(), 7, 'f', 2));
        if (f.engineRows != f.plainRows) {
            printLine(u"    rows differ: engine %1, plain %2"_s.arg(f.engineRows).arg(f.plainRows));
            rowsAgree = false;
        }
        allWithin = allWithin && f.ratio() <= 2.0;
    }
    printLine(u"all ratios <= 2.0: %1"_s.arg(allWithin ? u"yes"_s : u"no"_s));
    return rowsAgree;
}

int runBench(const QString& keepDir, const QString& only, int runs, const QString& store,
             const bench::ParkSize& size)
{
    bool rowsAgree = true;
    if (store != u"postgresql"_s) {
        std::unique_ptr<QTemporaryDir> tmp;
        const QString file = bench::openPark(keepDir, size, tmp);
        rowsAgree =
            printFigures(u"SQLite: shared and private alias in %1"_s.arg(file),
                         bench::runFigures(bench::Store::file(file), size, runs, only), runs) &&
            rowsAgree;
        engine::Session::defaultSession().closeDatabases(); // before the directory goes
    }
    if (store == u"sqlite"_s)
        return rowsAgree ? 0 : 1;

    const QString missing = bench::serverVariablesMissing();
    if (!missing.isEmpty()) {
        printLine(u"PostgreSQL figures skipped: %1 not set (scripts/with-pg-cluster sets them; "
                  "make bench runs the benches through it)"_s.arg(missing));
        // asked for the server's figures alone, there is nothing to show
        return rowsAgree && store != u"postgresql"_s ? 0 : 1;
    }
    if (store != u"postgresql"_s)
        printLine(QString());
    const bench::ServerPark park(size);
    const bench::Store server{{}, park.address(), park.privateFile()};
    rowsAgree = printFigures(u"PostgreSQL: shared alias on %1 (TCP), private alias in %2"_s.arg(
                                 park.address().display(), park.privateFile()),
                             bench::runFigures(server, size, runs, only), runs) &&
                rowsAgree;
    return rowsAgree ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // no window: the engine, the data module and the domain layer need only the core
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"engine_bench"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"The table engine beside plain QtSql on a large park."_s);
    parser.addHelpOption();
    const QCommandLineOption dataOption(
        u"data"_s, u"Keep the park in <dir>; reuse it when it is there."_s, u"dir"_s);
    const QCommandLineOption onlyOption(u"only"_s, u"Only these figures, by letter (e.g. bd)."_s,
                                        u"letters"_s);
    const QCommandLineOption runsOption(u"runs"_s, u"Timed runs per figure (default 9)."_s, u"n"_s,
                                        u"9"_s);
    const QCommandLineOption storeOption(
        u"store"_s,
        u"Where the shared data is: sqlite, postgresql or both (default; the server's table "
        "only when the KESTROVA_TEST_PG* variables name a server)."_s,
        u"which"_s, u"both"_s);
    const QCommandLineOption machinesOption(
        u"machines"_s,
        u"The park's size: <n> machines with the same mix per machine (100 cost lines, ten "
        "years of month rows, 3 history rows each; the heavy machine in the middle keeps its "
        "5,000 lines). Default 10000."_s,
        u"n"_s, u"10000"_s);
    parser.addOptions({dataOption, onlyOption, runsOption, storeOption, machinesOption});
    parser.process(app);
    bench::ParkSize size;
    size.machines = std::max(10, parser.value(machinesOption).toInt());
    size.costLines = size.machines * 100;
    size.heavyMachine = size.machines / 2;
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QString store = parser.value(storeOption);
    if (store != u"sqlite"_s && store != u"postgresql"_s && store != u"both"_s) {
        std::fprintf(stderr, "engine_bench: --store takes sqlite, postgresql or both\n");
        return 2;
    }

    // numbers as the program's users see them
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    PrintedDialogs dialogs;
    dbui::setDialogs(&dialogs);
    int result = 1;
    try {
        result =
            runBench(parser.value(dataOption), parser.value(onlyOption), runs, store, size);
    } catch (const engine::DatabaseError& e) {
        std::fprintf(stderr, "engine_bench: %s\n", qPrintable(e.message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_bench: %s\n", e.what());
    }
    // the session is a static that outlives Qt Sql's connection list: close its
    // connections while that list is still there
    engine::Session::defaultSession().closeDatabases();
    dbui::setDialogs(nullptr);
    return result;
}
