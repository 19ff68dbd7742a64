/*
 * Derives the read-only flag from the private settings and supplies the month names and the range
 * of years offered for choice. Both the flag and the years depend on DataModule1 and fall back to
 * defaults without it.
 */
#include "data/Globals.h"

#include "data/DataMod.h"

#include <QDate>
#include <algorithm>

using namespace Qt::StringLiterals;

bool NurLeserechte = false;

void NurLeserechteSetzen()
{
    // Reset first: without a module, or with a closed or empty table, the flag stays false.
    NurLeserechte = false;
    if (!DataModule1)
        return;
    engine::Table* priv = DataModule1->TTblEinstellungenPriv;
    if (!priv->isActive() || priv->isEmpty())
        return;
    NurLeserechte = priv->fieldByName(u"Rights"_s)->asString() == u"L"_s;
}

const QStringList& Monatsnamen()
{
    static const QStringList names{u"Januar"_s,    u"Februar"_s, u"März"_s,     u"April"_s,
                                   u"Mai"_s,       u"Juni"_s,    u"Juli"_s,     u"August"_s,
                                   u"September"_s, u"Oktober"_s, u"November"_s, u"Dezember"_s};
    return names;
}

QString Monatsname(int month)
{
    return month >= 1 && month <= 12 ? Monatsnamen().at(month - 1) : QString();
}

QStringList Jahresliste()
{
    int von = 1990;
    int bis = QDate::currentDate().year() + 1;
    if (DataModule1) {
        const auto [erstes, letztes] = DataModule1->JahreInDaten();
        // A first year of 0 means no data and must not pull the start down. Data from 1987 starts
        // the list at 1987, otherwise it starts at 1990.
        von = std::min(von, erstes > 0 ? erstes : von);
        bis = std::max(bis, letztes);
    }
    QStringList out;
    for (int y = von; y <= bis; ++y)
        out << QString::number(y);
    return out;
}

QString nurLeserechteText()
{
    return u"Sie haben nur Leserechte!"_s;
}
