#pragma once

#include <QString>
#include <QStringList>

/// "Januar" .. "Dezember"; index 1..12 (0 gives an empty text).
QString Monatsname(int monat);
const QStringList& Monatsnamen();

/// The years the year boxes offer: "1990" to the year after this one, widened to take in the
/// years of the cost lines and month rows (read once per data module; years before 1900 or
/// after 2199 are not offered).
QStringList Jahresliste();
