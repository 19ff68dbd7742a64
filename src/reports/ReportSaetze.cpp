// The variables and fields each report kind hands to the druckwerk, and the column titles:
// from the tables and from the values the windows hand over (DruckQuellen), never from their
// controls.

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "domain/Monat.h"
#include "domain/Namen.h"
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

// Field names match in any case, so "freifeld3" is taken for "Freifeld3".
bool gleicherName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The user's name for this field of that table, from the names in force; empty when the
// user gave none or none is asked of the user for it.
QString benutzerName(const domain::Namen& namen, const QString& tabelle, const QString& feld)
{
    // The comparisons below are exact, so they rely on sqlTableName() giving the bare lower-case
    // form, such as "kfzvar" for "KfzVar.db".
    const QString sql = engine::sqlTableName(tabelle);
    // One index serves both data::Kostenarten() and namen.kostenarten, so the two must keep the
    // same order.
    for (std::size_t art = 0; art < data::Kostenarten().size(); ++art) {
        const data::Kostenart& kostenart = data::Kostenarten()[art];
        // Each of the three tables has its own column for a cost kind. The last branch is a
        // temporary, so the conditional yields a temporary whose life the reference extends; for
        // another table it is empty and no cost kind matches.
        const QString& kostenFeld = sql == u"kfzvar"_s     ? kostenart.kostenzeilenFeld
                                    : sql == u"kfzmonat"_s ? kostenart.monatsFeld
                                    : sql == u"kfzfukst"_s ? kostenart.fuhrparkFeld
                                                           : QString();
        // A match ends the search even if the user's name is empty; titel() then falls back to the
        // display label.
        if (!kostenFeld.isEmpty() && gleicherName(feld, kostenFeld))
            return namen.kostenarten[art];
    }
    // Free fields run from 1 to 10, the other numbered names only from 1 to 3. The first remark
    // has no number: n = 1 looks for "Bemerkung", n = 2 for "Bemerkung2".
    for (int n = 1; n <= 10; ++n) {
        if (n <= 3) {
            const QString bemerkung = n == 1 ? u"Bemerkung"_s : u"Bemerkung%1"_s.arg(n);
            if (sql == u"kfzvar"_s && gleicherName(feld, bemerkung))
                return namen.kostenBemerkung(n);
            if (sql == u"kfzhisto"_s && gleicherName(feld, u"Reserve%1"_s.arg(n)))
                return namen.historienBemerkung(n);
            // Free appointments and free fields are matched by field name alone, whatever the
            // table, unlike the remarks above.
            if (gleicherName(feld, u"FreierTermin%1"_s.arg(n)))
                return namen.freierTermin(n);
        }
        if (gleicherName(feld, u"Freifeld%1"_s.arg(n)))
            return namen.freiesFeld(n);
    }
    return {};
}

// The data module's component that shows this table in a window.
const engine::Table* fensterTabelle(const QString& tabelle)
{
    // Both sides go through sqlTableName(), so the report table finds the window's component for
    // the same table even if the two names are spelled differently.
    const QString sql = engine::sqlTableName(tabelle);
    for (const engine::Table* t :
         {DataModule1->TTblMain, DataModule1->TTblVarKosten, DataModule1->TTblMonatKosten,
          DataModule1->TTblHistorie, DataModule1->TTblTermine, DataModule1->TTblFuhrparkKosten})
        if (engine::sqlTableName(t->tableName()) == sql)
            return t;
    return nullptr;
}

// The title a window shows for a field: the user's name for it, else its display label.
QString titel(const domain::Namen& namen, const QString& tabelle, const QString& feld)
{
    // The order is the rule: user's name, then the window's label, then the bare field name. An
    // empty result of one step leads to the next.
    if (const QString name = benutzerName(namen, tabelle, feld); !name.isEmpty())
        return name;
    if (const engine::Table* t = fensterTabelle(tabelle)) {
        // An open component answers with its live fields. A closed one is asked for its
        // declarations instead, where a field without a caption goes by its name.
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
void alleTitel(ReportEngine& druckwerk, const domain::Namen& namen, const engine::Table& tabelle,
               Definieren definieren)
{
    // The label is looked up through the table's name, not taken from the field at hand, so a
    // report table gets the titles of the window that shows the same data.
    for (int i = 0; i < tabelle.fieldCount(); ++i) {
        const QString name = tabelle.field(i)->fieldName();
        (druckwerk.*definieren)(titelPraefix + name, titel(namen, tabelle.tableName(), name));
    }
}

// The fields the project uses, anew from the table's current row.
void benutzteFelder(ReportEngine& druckwerk, const engine::Table& tabelle, Definieren definieren)
{
    // This runs for every printed row; asking isFieldUsed() first spares converting the text of
    // columns the project does not use.
    for (int i = 0; i < tabelle.fieldCount(); ++i) {
        const engine::Field* feld = tabelle.field(i);
        if (druckwerk.isFieldUsed(feld->fieldName()))
            (druckwerk.*definieren)(feld->fieldName(), inhalt(*feld));
    }
}

// The figures the tab shows, each as its text; every one empty while it shows none.
void monatsauswertungsVariablen(ReportEngine& druckwerk,
                                const std::optional<domain::Monatswerte>& werte)
{
    // The text function is called only when there are figures. Without them the variable is still
    // defined, with empty content, so the project finds the same names either way.
    auto definieren = [&](const QString& variable, auto text) {
        druckwerk.defineVariable(variable, werte ? text(*werte) : QString());
    };
    using W = domain::Monatswerte;
    definieren(u"MonatMonatsauswertung"_s, [](const W& w) { return w.monatText(); });
    definieren(u"JahrMonatsauswertung"_s, [](const W& w) { return w.jahrText(); });
    for (std::size_t art = 0; art < data::Kostenarten().size(); ++art)
        definieren(data::Kostenarten()[art].monatsVariable,
                   [art](const W& w) { return w.kostenText(art); });
    definieren(u"VarKostenSumme"_s, [](const W& w) { return w.varKostenSummeText(); });
    definieren(u"GesamtKostenSumme"_s, [](const W& w) { return w.gesamtKostenSummeText(); });
    definieren(u"VerbrauchLiterMonat"_s, [](const W& w) { return w.verbrauchLiterText(); });
    definieren(u"SummeBetriebsstunden"_s, [](const W& w) { return w.betriebsstundenText(); });
}

// These names bypass titel(), so there is no fallback to a display label.
void freieTerminNamen(ReportEngine& druckwerk, const domain::Namen& namen)
{
    for (int n = 1; n <= 3; ++n)
        druckwerk.defineField(u"NameFreierTermin%1"_s.arg(n), namen.freierTermin(n));
}

// Passing the month table's name makes benutzerName() compare with monatsFeld, the column these
// titles belong to.
void kostenartenTitelVariablen(ReportEngine& druckwerk, const domain::Namen& namen)
{
    const QString monate = DataModule1->TTblMonatKosten->tableName();
    for (const data::Kostenart& art : data::Kostenarten())
        druckwerk.defineVariable(titelPraefix + art.monatsFeld,
                                 titel(namen, monate, art.monatsFeld));
}

// Calling an empty std::function would throw, so an unset source counts as empty text.
QString quellenText(const std::function<QString()>& quelle)
{
    return quelle ? quelle() : QString();
}

} // namespace

HauptfensterWerte hauptfensterWerte()
{
    if (const auto& werte = druckQuellen().hauptfensterWerte)
        return werte();
    // The optional figures and year stay unset here; only the names are filled, and only if there
    // is a data module.
    HauptfensterWerte ohneFenster;
    if (DataModule1)
        ohneFenster.namen = domain::namenLesen(*DataModule1->TTblEinstellungenAllgem);
    return ohneFenster;
}

QString inhalt(const engine::Field& feld)
{
    QString text = feld.asString();
    // The limit counts UTF-16 units: a text of 70000 loses its last 6000, one of exactly 64000
    // stays whole.
    if (text.size() > maxInhaltLaenge)
        text.truncate(maxInhaltLaenge);
    return text;
}

// Needs the run set up first: the table comes from lauf(), and kinds 2, 4 and 6 dereference it.
// DataModule1 must exist for every kind, since the machine table is bound before the switch.
void variablenDefinieren(ReportEngine& druckwerk, int art)
{
    const engine::Table* tabelle = lauf().tabelle;
    const engine::Table& maschinen = *DataModule1->TTblMain;
    constexpr Definieren variable = &ReportEngine::defineVariable;
    // Asked once per call, so the figures and the titles of kind 1 come from the same state of the
    // window.
    const HauptfensterWerte werte = hauptfensterWerte();
    druckwerk.defineVariableStart();
    switch (art) {
    case 0:
        alleFelder(druckwerk, maschinen, variable);
        break;
    case 1:
        alleFelder(druckwerk, maschinen, variable);
        monatsauswertungsVariablen(druckwerk, werte.monatsauswertung);
        alleTitel(druckwerk, werte.namen, maschinen, variable);
        kostenartenTitelVariablen(druckwerk, werte.namen);
        break;
    case 2:
    case 6:
        alleFelder(druckwerk, maschinen, variable);
        druckwerk.defineVariable(u"DatabaseName"_s, tabelle->tableName());
        break;
    case 4:
        alleFelder(druckwerk, *tabelle, variable);
        alleTitel(druckwerk, werte.namen, maschinen, variable);
        break;
    case 5:
        alleFelder(druckwerk, maschinen, variable);
        druckwerk.defineVariable(u"Terminart"_s, quellenText(druckQuellen().terminart));
        break;
    case 8:
        druckwerk.defineVariable(u"Zeitraum"_s, quellenText(druckQuellen().fuhrparkZeitraum));
        // The path is made absolute from the working directory at the time of this call.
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
    // Cards return before defineFieldStart(), so their runs leave the engine's field list
    // untouched.
    if (!tabelle || lauf().typ != reportengine::ProjectType::List)
        return;
    constexpr Definieren feld = &ReportEngine::defineField;
    const domain::Namen namen = hauptfensterWerte().namen;
    druckwerk.defineFieldStart();
    alleFelder(druckwerk, *tabelle, feld);
    if (art == 5 || art == 7)
        freieTerminNamen(druckwerk, namen);
    // Titles are defined only here. felderAuffrischen() walks the table's own field names and so
    // never touches a "Titel." entry.
    alleTitel(druckwerk, namen, *tabelle, feld);
}

void felderAuffrischen(ReportEngine& druckwerk, const engine::Table& tabelle)
{
    benutzteFelder(druckwerk, tabelle, &ReportEngine::defineField);
}

// Used by a card that has a table, just before it prints; the card without one calls
// variablenDefinieren() again instead.
void variablenAuffrischen(ReportEngine& druckwerk, const engine::Table& tabelle)
{
    benutzteFelder(druckwerk, tabelle, &ReportEngine::defineVariable);
}

} // namespace report1
