#include "data/Festkomma.h"

#include "engine/Errors.h"

#include <QLocale>
#include <cfenv>
#include <cmath>

void Festkomma::addiere(double betrag)
{
    // nearbyint rounds in the current mode, which is to nearest with ties to even unless
    // someone changed it; make sure of it for this one step.
    const int mode = std::fegetround();
    if (mode != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const double neu = std::nearbyint(double(zaehler_) + betrag * 10000.0);
    if (mode != FE_TONEAREST)
        std::fesetround(mode);
    // past about 900 trillion the count no longer fits: say so rather than add up garbage
    if (!std::isfinite(neu) || std::fabs(neu) >= 9.0e18)
        throw engine::DatabaseError(QStringLiteral(
            "Die Summe ist zu groß, um sie genau zu berechnen (mehr als 900 Billionen)."));
    zaehler_ = qint64(neu);
}

QString FestkommaText(double wert, int stellen)
{
    QLocale locale; // the user's locale, as the engine's number texts
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (wert == 0.0 || std::fabs(wert) < 0.5 * std::pow(10.0, -stellen))
        wert = 0.0; // no "-0,00"
    return locale.toString(wert, 'f', stellen);
}

QString FestkommaText(const Festkomma& summe)
{
    // Exact on the count: whole hundredths, a remainder of 50 or more rounds away from zero.
    const qint64 z = summe.zaehler();
    const quint64 betrag = z < 0 ? 0ull - quint64(z) : quint64(z);
    const quint64 hundertstel = betrag / 100 + (betrag % 100 >= 50 ? 1 : 0);
    QLocale locale; // the user's locale, as the engine's number texts
    const QString sign = (z < 0 && hundertstel != 0) ? locale.negativeSign() : QString();
    return sign + QString::number(hundertstel / 100) + locale.decimalPoint() +
           QStringLiteral("%1").arg(hundertstel % 100, 2, 10, QLatin1Char('0'));
}
