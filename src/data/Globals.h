#pragma once

#include <QString>
#include <QStringList>

/// The process-wide read-only flag: false until it is set once at start-up from the private
/// setting Rights, then true exactly when Rights is "L". Read by the change-mode gate and by
/// every command that writes on the user's behalf.
extern bool NurLeserechte;

/// Sets NurLeserechte from the current row of the private settings ("L", exactly: read only).
/// A closed or empty settings table leaves read and write rights.
void NurLeserechteSetzen();

/// "Januar" .. "Dezember"; index 1..12 (0 gives an empty text).
QString Monatsname(int month);
const QStringList& Monatsnamen();

/// The years the year boxes offer: "1990" to the year after this one, widened to take in the
/// years of the cost lines and month rows (read once per data module; years before 1900 or
/// after 2199 are not offered).
QStringList Jahresliste();

/// The text of a refused write for read-only users.
QString nurLeserechteText();
