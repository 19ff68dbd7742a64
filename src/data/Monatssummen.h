#pragma once

// The column sums of month rows, as the data module's MonatsauswertungenSummieren and the
// domain layer's month overview take them.

#include "data/DataMod.h"

namespace engine {
class Table;
}

/// The total, the eight kinds and the litres of the rows `monate` shows now (link and filter),
/// each added up as a walk over the rows would (an empty field adds 0), in one query. The
/// table ends on its last row; bound controls are not repainted meanwhile.
TMonatssummen MonatszeilenSummieren(engine::Table& monate);
