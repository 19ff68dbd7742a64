/*
 * Keeps the read-only flag and works it out from scratch on each call, so a later call can also
 * clear it again.
 */
#include "data/Leserechte.h"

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

QString NurLeserechteText()
{
    return u"Sie haben nur Leserechte!"_s;
}
