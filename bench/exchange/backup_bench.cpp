// backup_bench: exchange::sichern beside `sqlite3 <file> ".backup <out>"` on a park of 10,000
// machines and 1,000,000 cost lines.
//
//   backup_bench                  builds the park in a temporary directory, prints figures
//   backup_bench --data DIR       keeps the park in DIR (built there once, reused after)
//   backup_bench --runs 5         five timed runs of each side (median), after one warm-up
//
// Our figure includes what the sqlite3 program does not do: the page check of the copy
// (quick_check) and the table check, the fsync of file and folder and the rename into place.
// The full check (integrity_check) that a restore runs before it uses a backup is printed
// beside it.

#include "engine/ParkData.h"
#include "engine/Timing.h"

#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"
#include "exchange/sicherung/Datensicherung.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

void printLine(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void emptyFolder(const QString& folder)
{
    QDir dir(folder);
    dir.removeRecursively();
    QDir().mkpath(folder);
}

int runBench(const QString& keepDir, int runs)
{
    std::unique_ptr<QTemporaryDir> tmp;
    const bench::ParkSize size;
    const QString file = bench::openPark(keepDir, size, tmp);
    const QString base = QFileInfo(QFileInfo(file).absolutePath()).absolutePath();
    engine::Database& db = engine::Session::defaultSession().database(u"Kestrova"_s);
    printLine(u"file: %1 MB"_s.arg(double(QFileInfo(file).size()) / 1e6, 0, 'f', 1));

    const QString ours = base + u"/Sicherung"_s;
    const QString theirs = base + u"/sqlite3"_s;
    const QString theirFile = theirs + u"/backup.sqlite"_s;
    bench::Side sichern;
    sichern.before = [&] { emptyFolder(ours); };
    sichern.work = [&] {
        const QString out = exchange::sichern(db, ours, exchange::Sicherungsart::Manuell);
        return QFileInfo(out).size();
    };
    bench::Side cli;
    cli.before = [&] { emptyFolder(theirs); };
    cli.work = [&]() -> qint64 {
        QProcess p;
        p.start(u"sqlite3"_s, {file, u".backup '%1'"_s.arg(theirFile)});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            throw std::runtime_error("sqlite3 .backup failed: " +
                                     p.readAllStandardError().toStdString());
        return QFileInfo(theirFile).size();
    };
    const bench::Figure f = bench::compare(u"backup"_s, runs, sichern, cli);

    // what the full check a restore runs first takes, beside the backup
    emptyFolder(ours);
    const QString copy = exchange::sichern(db, ours, exchange::Sicherungsart::Manuell);
    QElapsedTimer timer;
    timer.start();
    exchange::pruefen(copy);
    const double checkMs = double(timer.nsecsElapsed()) / 1e6;

    printLine(u"median of %1 runs (after one warm-up run)"_s.arg(runs));
    printLine(u"exchange::sichern (copy + page check + sync + rename):     %1 ms"_s.arg(
        f.engineMs, 0, 'f', 1));
    printLine(u"  the full check before a restore (pruefen, measured once): %1 ms"_s.arg(checkMs, 0,
                                                                                         'f', 1));
    printLine(u"sqlite3 .backup (copy only, process start included):        %1 ms"_s.arg(
        f.plainMs, 0, 'f', 1));
    printLine(u"ratio: %1 (goal <= 1.5)"_s.arg(f.ratio(), 0, 'f', 2));
    if (f.engineRows != f.plainRows)
        printLine(u"    sizes differ: ours %1 bytes, sqlite3 %2 bytes"_s.arg(f.engineRows)
                      .arg(f.plainRows));
    emptyFolder(ours);
    emptyFolder(theirs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"backup_bench"_s);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dataOption(u"data"_s, u"Keep the park in DIR."_s, u"DIR"_s);
    const QCommandLineOption runsOption(u"runs"_s, u"Timed runs per side."_s, u"N"_s, u"3"_s);
    parser.addOptions({dataOption, runsOption});
    parser.process(app);
    try {
        const int code = runBench(parser.value(dataOption), parser.value(runsOption).toInt());
        engine::Session::defaultSession().closeDatabases();
        return code;
    } catch (const engine::DatabaseError& e) {
        std::fprintf(stderr, "backup_bench: %s\n", qPrintable(e.message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "backup_bench: %s\n", e.what());
    }
    return 1;
}
