#pragma once

// Numbers as the exports write them for German readers.

#include <QString>

namespace exchange::ausgabe {

/// A number as the CSV file holds it: a decimal comma, no thousands separator (the import reads
/// "1.250" as one thousand two hundred and fifty), and the fewest digits that read back to the
/// same double: "0,30000000000000004", "1234567,891", "-0,005", "12".
QString zahlText(double wert);

/// A number as a person reads it: with thousands separators, "1.250" or "12.500,5".
QString zahlLesbar(double wert);

} // namespace exchange::ausgabe
