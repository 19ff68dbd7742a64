#pragma once

#include <QString>

namespace bench {

/// Kind 2 as the program prints it: a park of one machine with `rows` cost lines in a data
/// directory under `baseDir`, the data module, the print driver and the built-in
/// "VarKost.lst" (all cost columns), straight to `pdfFile` through the engine's batch
/// frontend. Returns the median milliseconds of `runs` runs, or -1 on failure;
/// `pages` receives the page count.
double printCostsThroughDriver(const QString& baseDir, int rows, int runs, const QString& pdfFile,
                               int* pages);

} // namespace bench
