// kestrova export and kestrova calendar: a table with the columns and titles its grid in the
// program shows, and the domain layer's due list as an iCalendar file.

#include "cli/Abbruch.h"
#include "cli/Aufruf.h"
#include "cli/Befehle.h"
#include "cli/Parkzugang.h"
#include "cli/KonsolenDialoge.h"

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "data/Layouts.h"
#include "domain/Termine.h"
#include "engine/Errors.h"
#include "engine/Field.h"
#include "engine/Filter.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "exchange/export/Export.h"
#include "exchange/export/Kalender.h"

#include <QDate>
#include <QDir>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// The tables of the export, by their name on the command line.
struct Exporttabelle {
    QString name;
    engine::Table* TDataModule1::*tabelle;
    QString maschinenFeld; ///< the field that names the machine; empty: a list of the park
    QString jahrFeld;      ///< where --year and --month look
    bool datum;            ///< jahrFeld is a date (else a year, with monatFeld the month)
    QString monatFeld;
};

const QList<Exporttabelle>& exporttabellen()
{
    static const QList<Exporttabelle> tabellen{
        {u"maschinen"_s, &TDataModule1::TTblMain, u"IdentNummer"_s, {}, false, {}},
        {u"kosten"_s, &TDataModule1::TTblVarKosten, u"IdentNummer"_s, u"BelegDatum"_s, true, {}},
        {u"monate"_s, &TDataModule1::TTblMonatKosten, u"IdentNummer"_s, u"AuswJahr"_s, false,
         u"AuswMonatNum"_s},
        {u"historie"_s, &TDataModule1::TTblHistorie, u"KfzNr"_s, u"Datum"_s, true, {}},
        {u"termine"_s, &TDataModule1::TTblTermine, {}, {}, false, {}},
        {u"fuhrpark"_s, &TDataModule1::TTblFuhrparkKosten, {}, {}, false, {}},
    };
    return tabellen;
}

// The period of --year and --month as conditions on a table's field.
QList<engine::FilterCondition> zeitraum(const Exporttabelle& t, const Aufruf& aufruf)
{
    using engine::FilterCondition;
    QList<FilterCondition> bedingungen;
    if (!aufruf.jahr)
        return bedingungen;
    const int jahr = *aufruf.jahr;
    if (t.datum) {
        const QDate von(jahr, aufruf.monat.value_or(1), 1);
        const QDate bis = aufruf.monat ? von.addMonths(1) : von.addYears(1);
        bedingungen << FilterCondition{t.jahrFeld, FilterCondition::GreaterOrEqual,
                                       von.toString(Qt::ISODate), FilterCondition::None}
                    << FilterCondition{t.jahrFeld, FilterCondition::Less, bis.toString(Qt::ISODate),
                                       FilterCondition::And};
    } else {
        bedingungen << FilterCondition{t.jahrFeld, FilterCondition::Equal, QString::number(jahr),
                                       FilterCondition::None};
        if (aufruf.monat)
            bedingungen << FilterCondition{t.monatFeld, FilterCondition::Equal,
                                           QString::number(*aufruf.monat), FilterCondition::And};
    }
    return bedingungen;
}

exchange::Exportformat formatAus(const Aufruf& aufruf, const QString& datei)
{
    if (aufruf.format == u"csv")
        return exchange::Exportformat::Csv;
    if (aufruf.format == u"xlsx")
        return exchange::Exportformat::Xlsx;
    if (!aufruf.format.isEmpty())
        throw Abbruch(FalscherAufruf,
                      u"Das Format „%1“ gibt es nicht; es gibt csv und xlsx."_s.arg(aufruf.format));
    if (const std::optional<exchange::Exportformat> format = exchange::exportformatAusName(datei))
        return *format;
    throw Abbruch(FalscherAufruf, u"Die Datei „%1“ endet weder auf .csv noch auf .xlsx; bitte "
                                  "geben Sie --format csv oder --format xlsx an."_s.arg(datei));
}

} // namespace

int exportieren(const Aufruf& aufruf, KonsolenDialoge& dialoge)
{
    if (aufruf.werte.size() != 1)
        throw Abbruch(FalscherAufruf, u"„kestrova export“ braucht genau eine Tabelle."_s);
    const QString name = aufruf.werte.constFirst().toLower();
    const Exporttabelle* t = nullptr;
    QStringList namen;
    for (const Exporttabelle& e : exporttabellen()) {
        namen << e.name;
        if (e.name == name)
            t = &e;
    }
    if (!t)
        throw Abbruch(NichtGefunden, u"Die Tabelle „%1“ gibt es nicht; es gibt %2."_s.arg(
                                         aufruf.werte.constFirst(), namen.join(u", "_s)));
    const QString wofuer = u"die Tabelle „%1“"_s.arg(t->name);
    const bool termine = t->name == u"termine";
    const bool fuhrpark = t->name == u"fuhrpark";
    if (t->maschinenFeld.isEmpty())
        nichtErlaubt(aufruf, {u"--machine"_s}, wofuer);
    if (!termine)
        nichtErlaubt(aufruf, {u"--kind"_s}, wofuer);
    if (t->jahrFeld.isEmpty() && !fuhrpark)
        nichtErlaubt(aufruf, {u"--year"_s}, wofuer);
    const int terminart = termine ? terminartAus(aufruf.terminart) : 0;
    const QString datei = ausgabeDatei(aufruf, u"--output"_s);
    const exchange::Exportformat format = formatAus(aufruf, datei);
    ausgabePruefen(datei);

    konfigurationPruefen(aufruf.config);
    datendateiPruefen();
    Datenmodul daten(dialoge);
    exchange::Exportergebnis ergebnis;
    try {
        engine::Table* gezeigt = DataModule1->*(t->tabelle);
        engine::Table* quelle = gezeigt;
        // the machine's rows as its tab shows them; without a machine the whole table, read
        // through a table of its own that follows no machine
        std::unique_ptr<engine::Table> alle;
        if (!aufruf.maschine.isEmpty()) {
            daten.maschineWaehlen(aufruf.maschine);
            if (gezeigt == DataModule1->TTblMain) {
                gezeigt->setConditionFilter({{u"IdentNummer"_s, engine::FilterCondition::Equal,
                                              aufruf.maschine, engine::FilterCondition::None}});
                gezeigt->setFiltered(true);
            }
        } else if (!t->maschinenFeld.isEmpty() && gezeigt != DataModule1->TTblMain) {
            alle = std::make_unique<engine::Table>(u"TblExport"_s);
            alle->setDatabaseName(gezeigt->databaseName());
            alle->setTableName(gezeigt->tableName());
            alle->setFieldDecls(
                data::declaredFields(gezeigt->tableName(), DataModule1->TTblBetriebsstunden));
            alle->setIndexFieldNames(gezeigt->indexFieldNames());
            quelle = alle.get();
        }
        if (termine) {
            terminlisteLesen(terminart);
        } else if (fuhrpark) {
            fuhrparkLesen(aufruf);
        } else if (aufruf.jahr) {
            quelle->setConditionFilter(zeitraum(*t, aufruf));
            quelle->setFiltered(true);
        }
        if (!quelle->isActive())
            quelle->open();
        daten.fehlerPruefen();
        // the grid's columns under the titles the user sees, on the table that is read
        QList<exchange::Exportspalte> spalten;
        for (const exchange::Exportspalte& spalte : exchange::sichtbareSpalten(*gezeigt))
            spalten.append({quelle->fieldByName(spalte.feld->fieldName()), spalte.titel});
        // the tab shows one machine's rows and hides its number; rows of every machine carry
        // it in front
        if (alle) {
            const engine::Field* maschine = quelle->fieldByName(t->maschinenFeld);
            const bool gezeigtSchon = std::any_of(
                spalten.cbegin(), spalten.cend(),
                [maschine](const exchange::Exportspalte& s) { return s.feld == maschine; });
            if (!gezeigtSchon)
                spalten.prepend({maschine, maschine->displayLabel()});
        }
        ergebnis = exchange::exportieren(*quelle, spalten, datei, format);
    } catch (const engine::DatabaseError& fehler) {
        throw abbruchAus(fehler);
    }
    ausgabe(u"%1\t%2 Zeilen"_s.arg(QDir::toNativeSeparators(datei)).arg(ergebnis.zeilen));
    // a text cut to an Excel cell is never cut without a word
    if (ergebnis.gekuerzt > 0)
        fehlerausgabe(exchange::gekuerztHinweis(ergebnis.gekuerzt));
    return Erledigt;
}

int kalender(const Aufruf& aufruf, KonsolenDialoge& dialoge)
{
    if (!aufruf.werte.isEmpty())
        throw Abbruch(FalscherAufruf, u"„kestrova calendar“ nimmt keine Werte, nur Optionen."_s);
    const int terminart = terminartAus(aufruf.terminart);
    const QString datei = ausgabeDatei(aufruf, u"--output"_s);
    ausgabePruefen(datei);

    konfigurationPruefen(aufruf.config);
    datendateiPruefen();
    Datenmodul daten(dialoge);
    // the list the due window shows for the kind today, as its calendar button writes it
    domain::FaelligeTermine liste;
    try {
        liste = domain::faelligeTermine(engine::Session::defaultSession().database(u"Kestrova"_s),
                                        terminart, QDate::currentDate(),
                                        domain::namenLesen(*DataModule1->TTblEinstellungenAllgem));
    } catch (const engine::DatabaseError&) {
        throw Abbruch(AndererFehler, u"Fehler beim Einlesen der Termine"_s);
    }
    int termine = 0;
    try {
        termine = exchange::kalenderExportieren(liste, datei);
    } catch (const engine::DatabaseError& fehler) {
        throw abbruchAus(fehler);
    }
    ausgabe(u"%1\t%2 Termine"_s.arg(QDir::toNativeSeparators(datei)).arg(termine));
    return Erledigt;
}

} // namespace cli
