#pragma once

#include <QDate>

namespace exchange {

class Import;

/// Adds a sample park to an import, for a first look at every window: 25 machines of six
/// groups at four locations, three years of cost lines of every kind up to `heute` with
/// rising hour readings, the month rows of the last twelve months, history entries, and due
/// dates spread around `heute` (some overdue, some due soon). The same `heute` gives the same
/// park. It goes in through the import, so the import's undo takes it out again.
void beispielparkHinzufuegen(Import& imp, const QDate& heute);

} // namespace exchange
