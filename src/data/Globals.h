#pragma once

// The read-only flag and the month and year lists, for the files that still include them
// under this name; new code includes data/Leserechte.h or data/MonateUndJahre.h.
#include "data/Leserechte.h"
#include "data/MonateUndJahre.h"
