#pragma once

#include <QString>

namespace bench {

/// Kind 2 through the command line: `kestrova report 2 --machine M000001 --pdf <pdfFile>` run
/// as a process with the park's configuration (`baseDir`/engine.ini, as
/// printCostsThroughDriver left it) and `baseDir` as its working directory, start and end of
/// the process included. Returns the median wall milliseconds of `runs` runs after one
/// warm-up, or -1 when a run fails (its error output goes to stderr).
double printCostsThroughCli(const QString& baseDir, int runs, const QString& pdfFile);

} // namespace bench
