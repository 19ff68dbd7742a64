/*
 * Supplies the German month names and the years offered for selection, taken from today's date
 * and, once the data module exists, from the stored data.
 */
#include "data/MonateUndJahre.h"

#include "data/DataMod.h"

#include <QDate>
#include <algorithm>

using namespace Qt::StringLiterals;

const QStringList& Monatsnamen()
{
    static const QStringList namen{u"Januar"_s,    u"Februar"_s, u"März"_s,     u"April"_s,
                                   u"Mai"_s,       u"Juni"_s,    u"Juli"_s,     u"August"_s,
                                   u"September"_s, u"Oktober"_s, u"November"_s, u"Dezember"_s};
    return namen;
}

QString Monatsname(int monat)
{
    return monat >= 1 && monat <= 12 ? Monatsnamen().at(monat - 1) : QString();
}

QStringList Jahresliste()
{
    int von = 1990;
    int bis = QDate::currentDate().year() + 1;
    if (DataModule1) {
        const auto [erstes, letztes] = DataModule1->JahreInDaten();
        // A first year of 0 or less is ignored, as std::min would start the list there; a first
        // year of 1987 moves the start from 1990 to 1987.
        von = std::min(von, erstes > 0 ? erstes : von);
        bis = std::max(bis, letztes);
    }
    QStringList jahre;
    for (int jahr = von; jahr <= bis; ++jahr)
        jahre << QString::number(jahr);
    return jahre;
}
