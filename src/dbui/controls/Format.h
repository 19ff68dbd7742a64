#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

namespace engine {
class Field;
}

namespace dbui {

// How grids and edits show a stored value. A number field with a display format follows
// it in the given locale; everything else reads as the engine's text form (dates
// 31.03.2004, logicals "Wahr"/"Falsch", numbers without grouping).
//
// Display formats, as the data module declares them:
//   "########0.00"    1234.5 -> "1234,50"     (German locale)
//   "###,###,##0.00"  1234.5 -> "1.234,50"    ("1,234.50" in English)
//   "0.0#"            0.125  -> "0,13", 2.5 -> "2,5"
//   "#,##0 km"        text after or before the digits is kept: "1.235 km"
//   "0.00;(0.00)"     a second section for negative values, a third for zero
// '0' is a digit always shown, '#' a digit shown when it counts, ',' asks for the
// locale's grouping, '.' marks the decimal separator; both are written the locale's way.
// Text in quotes is written as it stands.
QString formatValue(const engine::Field& field, const QVariant& stored,
                    const QLocale& locale = QLocale());

// A number in a display format as above; an empty format gives the engine's text form.
QString formatFloat(double value, const QString& displayFormat, const QLocale& locale = QLocale());

/// Text from a one-line control: throws DatabaseError naming the field when it holds a tab,
/// a line break or another control character, as a block pasted from a spreadsheet does.
void checkSingleLine(const engine::Field& field, const QString& text);

} // namespace dbui
