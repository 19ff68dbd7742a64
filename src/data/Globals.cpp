#include "data/Globals.h"

#include "data/DataMod.h"

using namespace Qt::StringLiterals;

bool NurLeserechte = false;

void NurLeserechteSetzen()
{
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
    static const QStringList names{u"Januar"_s, u"Februar"_s, u"März"_s,     u"April"_s,
                                   u"Mai"_s,    u"Juni"_s,    u"Juli"_s,     u"August"_s,
                                   u"September"_s, u"Oktober"_s, u"November"_s, u"Dezember"_s};
    return names;
}

QString Monatsname(int month)
{
    return month >= 1 && month <= 12 ? Monatsnamen().at(month - 1) : QString();
}

const QStringList& Jahresliste()
{
    static const QStringList years = [] {
        QStringList out;
        for (int y = 1990; y <= 2020; ++y)
            out << QString::number(y);
        return out;
    }();
    return years;
}

QString nurLeserechteText() { return u"Sie haben nur Leserechte!"_s; }
