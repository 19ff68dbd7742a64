// The variables and fields each report kind hands to the druckwerk, and the column titles.

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "engine/Table.h"
#include "engine/Types.h"
#include "reports/Report1.h"
#include "reports/ReportLauf.h"

#include <QDir>

using namespace Qt::StringLiterals;
using reportengine::ReportEngine;

namespace report1 {

namespace {

const QString titelPraefix = u"Titel."_s;

bool gleicherName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString hauptfensterText(const QString& steuerelement)
{
    const auto& text = druckQuellen().hauptfensterText;
    return text ? text(steuerelement) : QString();
}

// The month-evaluation variables in their order, each with the control whose text it takes.
const QList<std::pair<QString, QString>>& monatsauswertungsQuellen()
{
    static const QList<std::pair<QString, QString>> quellen{
        {u"MonatMonatsauswertung"_s, u"CmbBoxMonatsauswertungMonat"_s},
        {u"JahrMonatsauswertung"_s, u"CmbBoxMonatsauswertungJahr"_s},
        {u"VarKostenReparatur"_s, u"TLblReparaturKostenMonat"_s},
        {u"VarKostenReifen"_s, u"TLblReifenKostenMonat"_s},
        {u"VarKostenWartung"_s, u"TLblWartungKostenMonat"_s},
        {u"VarKostenUntersuchung"_s, u"TLblUntersuchungKostenMonat"_s},
        {u"VarKostenBenzin"_s, u"TLblBenzinKostenMonat"_s},
        {u"VarKostenSonstige1"_s, u"TLblSonstige1KostenMonat"_s},
        {u"VarKostenSonstige2"_s, u"TLblSonstige2KostenMonat"_s},
        {u"VarKostenSonstige3"_s, u"TLblSonstige3KostenMonat"_s},
        {u"VarKostenSumme"_s, u"TLblSummeVarKostenMonat"_s},
        {u"GesamtKostenSumme"_s, u"TLblSummeGesamtKostenMonat"_s},
        {u"VerbrauchLiterMonat"_s, u"TLblSummeVerbrauchLiterMonat"_s},
        {u"SummeBetriebsstunden"_s, u"TLblSummeBetriebsstunden"_s}};
    return quellen;
}

// The settings field in which the user names this field of that table; empty when none does.
QString namensEinstellung(const QString& tabelle, const QString& feld)
{
    const QString sql = engine::sqlTableName(tabelle);
    for (const data::Kostenart& art : data::Kostenarten()) {
        const QString& kostenFeld = sql == u"kfzvar"_s     ? art.kostenzeilenFeld
                                    : sql == u"kfzmonat"_s ? art.monatsFeld
                                    : sql == u"kfzfukst"_s ? art.fuhrparkFeld
                                                           : QString();
        if (!kostenFeld.isEmpty() && gleicherName(feld, kostenFeld))
            return art.namensEinstellung;
    }
    for (int n = 1; n <= 10; ++n) {
        if (n <= 3) {
            const QString bemerkung = n == 1 ? u"Bemerkung"_s : u"Bemerkung%1"_s.arg(n);
            if (sql == u"kfzvar"_s && gleicherName(feld, bemerkung))
                return u"NameVarKostenBemerkung%1"_s.arg(n);
            if (sql == u"kfzhisto"_s && gleicherName(feld, u"Reserve%1"_s.arg(n)))
                return u"NameHistorieBemerkung%1"_s.arg(n);
            if (gleicherName(feld, u"FreierTermin%1"_s.arg(n)))
                return u"NameFreitermin%1"_s.arg(n);
        }
        if (gleicherName(feld, u"Freifeld%1"_s.arg(n)))
            return u"NameFreifeld%1"_s.arg(n);
    }
    return {};
}

QString einstellung(const QString& name)
{
    const engine::Table* allgemein = DataModule1->TTblEinstellungenAllgem;
    if (name.isEmpty() || !allgemein->isActive())
        return {};
    const engine::Field* feld = allgemein->findField(name);
    return feld && !feld->isNull() ? feld->asString() : QString();
}

// The data module's component that shows this table in a window.
const engine::Table* fensterTabelle(const QString& tabelle)
{
    const QString sql = engine::sqlTableName(tabelle);
    for (const engine::Table* t :
         {DataModule1->TTblMain, DataModule1->TTblVarKosten, DataModule1->TTblMonatKosten,
          DataModule1->TTblHistorie, DataModule1->TTblTermine, DataModule1->TTblFuhrparkKosten})
        if (engine::sqlTableName(t->tableName()) == sql)
            return t;
    return nullptr;
}

// The title a window shows for a field: the user's name for it, else its display label.
QString titel(const QString& tabelle, const QString& feld)
{
    if (const QString name = einstellung(namensEinstellung(tabelle, feld)); !name.isEmpty())
        return name;
    if (const engine::Table* t = fensterTabelle(tabelle)) {
        if (t->isActive()) {
            if (const engine::Field* f = t->findField(feld))
                return f->displayLabel();
        } else {
            for (const engine::FieldDecl& decl : t->fieldDecls())
                if (gleicherName(decl.name, feld))
                    return decl.caption.isEmpty() ? decl.name : decl.caption;
        }
    }
    return feld;
}

// defineVariable or defineField.
using Definieren = void (ReportEngine::*)(const QString& name, const QString& content);

// Every field of a table under its own name, from its current row.
void alleFelder(ReportEngine& druckwerk, const engine::Table& tabelle, Definieren definieren)
{
    for (int i = 0; i < tabelle.fieldCount(); ++i) {
        const engine::Field* feld = tabelle.field(i);
        (druckwerk.*definieren)(feld->fieldName(), inhalt(*feld));
    }
}

// A title for every field of a table.
void alleTitel(ReportEngine& druckwerk, const engine::Table& tabelle, Definieren definieren)
{
    for (int i = 0; i < tabelle.fieldCount(); ++i) {
        const QString name = tabelle.field(i)->fieldName();
        (druckwerk.*definieren)(titelPraefix + name, titel(tabelle.tableName(), name));
    }
}

// The fields the project uses, anew from the table's current row.
void benutzteFelder(ReportEngine& druckwerk, const engine::Table& tabelle, Definieren definieren)
{
    for (int i = 0; i < tabelle.fieldCount(); ++i) {
        const engine::Field* feld = tabelle.field(i);
        if (druckwerk.isFieldUsed(feld->fieldName()))
            (druckwerk.*definieren)(feld->fieldName(), inhalt(*feld));
    }
}

void monatsauswertungsVariablen(ReportEngine& druckwerk)
{
    for (const auto& [variable, steuerelement] : monatsauswertungsQuellen())
        druckwerk.defineVariable(variable, hauptfensterText(steuerelement));
}

void freieTerminNamen(ReportEngine& druckwerk)
{
    for (int n = 1; n <= 3; ++n)
        druckwerk.defineField(u"NameFreierTermin%1"_s.arg(n),
                              hauptfensterText(u"LabelFreierTermin%1"_s.arg(n)));
}

void kostenartenTitelVariablen(ReportEngine& druckwerk)
{
    const QString monate = DataModule1->TTblMonatKosten->tableName();
    for (const data::Kostenart& art : data::Kostenarten())
        druckwerk.defineVariable(titelPraefix + art.monatsFeld, titel(monate, art.monatsFeld));
}

QString quellenText(const std::function<QString()>& quelle)
{
    return quelle ? quelle() : QString();
}

} // namespace

QString inhalt(const engine::Field& feld)
{
    QString text = feld.asString();
    if (text.size() > maxInhaltLaenge)
        text.truncate(maxInhaltLaenge);
    return text;
}

void variablenDefinieren(ReportEngine& druckwerk, int art)
{
    const engine::Table* tabelle = lauf().tabelle;
    const engine::Table& maschinen = *DataModule1->TTblMain;
    constexpr Definieren variable = &ReportEngine::defineVariable;
    druckwerk.defineVariableStart();
    switch (art) {
    case 0:
        alleFelder(druckwerk, maschinen, variable);
        break;
    case 1:
        alleFelder(druckwerk, maschinen, variable);
        monatsauswertungsVariablen(druckwerk);
        alleTitel(druckwerk, maschinen, variable);
        kostenartenTitelVariablen(druckwerk);
        break;
    case 2:
    case 6:
        alleFelder(druckwerk, maschinen, variable);
        druckwerk.defineVariable(u"DatabaseName"_s, tabelle->tableName());
        break;
    case 4:
        alleFelder(druckwerk, *tabelle, variable);
        alleTitel(druckwerk, maschinen, variable);
        break;
    case 5:
        alleFelder(druckwerk, maschinen, variable);
        druckwerk.defineVariable(u"Terminart"_s, quellenText(druckQuellen().terminart));
        break;
    case 8:
        druckwerk.defineVariable(u"Zeitraum"_s, quellenText(druckQuellen().fuhrparkZeitraum));
        druckwerk.defineVariable(u"Diagramm"_s,
                                 QDir::current().absoluteFilePath(u"Fuhrpks~.wmf"_s));
        break;
    default: // kind 7 has none
        break;
    }
}

void felderDefinieren(ReportEngine& druckwerk, int art)
{
    const engine::Table* tabelle = lauf().tabelle;
    if (!tabelle || lauf().typ != reportengine::ProjectType::List)
        return;
    constexpr Definieren feld = &ReportEngine::defineField;
    druckwerk.defineFieldStart();
    alleFelder(druckwerk, *tabelle, feld);
    if (art == 5 || art == 7)
        freieTerminNamen(druckwerk);
    alleTitel(druckwerk, *tabelle, feld);
}

void felderAuffrischen(ReportEngine& druckwerk, const engine::Table& tabelle)
{
    benutzteFelder(druckwerk, tabelle, &ReportEngine::defineField);
}

void variablenAuffrischen(ReportEngine& druckwerk, const engine::Table& tabelle)
{
    benutzteFelder(druckwerk, tabelle, &ReportEngine::defineVariable);
}

} // namespace report1
