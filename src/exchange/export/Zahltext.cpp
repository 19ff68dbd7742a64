/*
 * Formats doubles with German separators, using the shortest digits that read back equal; the two
 * functions differ in grouping.
 */
#include "exchange/export/Zahltext.h"

#include <QLocale>

#include <cmath>

namespace exchange::ausgabe {

namespace {

const QLocale& deutsch(bool gruppiert)
{
    static const QLocale mit(QLocale::German, QLocale::Germany);
    static const QLocale ohne = [] {
        QLocale l(QLocale::German, QLocale::Germany);
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    return gruppiert ? mit : ohne;
}

} // namespace

// Below 1e15 the cast to qint64 is exact; fractions, larger values and NaN go through the locale:
// 12.0 gives "12", 0.5 gives "0,5".
QString zahlText(double wert)
{
    // whole amounts are most of them, and their digits need no locale
    if (std::fabs(wert) < 1e15 && wert == std::trunc(wert))
        return QString::number(qint64(wert));
    return deutsch(false).toString(wert, 'f', QLocale::FloatingPointShortest);
}

QString zahlLesbar(double wert)
{
    return deutsch(true).toString(wert, 'f', QLocale::FloatingPointShortest);
}

} // namespace exchange::ausgabe
