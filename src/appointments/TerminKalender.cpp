// The due list into an office calendar.

#include "appointments/TerminFormular.h"

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "data/Layouts.h"
#include "dbui/Dialogs.h"
#include "engine/Errors.h"
#include "engine/Field.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "exchange/export/Kalender.h"
#include "exchange/widgets/Exportieren.h"

#include <QDir>
#include <QHash>
#include <QLocale>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

namespace {

// Every machine's location by its number, read once through a table of its own, so the
// main window's cursor, filter and order stay as they are.
QHash<QString, QString> standorte()
{
    engine::Table maschinen(u"KalenderStandorte"_s);
    maschinen.setDatabaseName(u"Kestrova"_s);
    maschinen.setTableName(u"KfzStamm.db"_s);
    maschinen.setFieldDecls(data::storedFieldDecls(
        engine::Session::defaultSession().database(u"Kestrova"_s), u"KfzStamm.db"_s,
        {u"IdentNummer"_s, u"Standort"_s}, maschinen.objectName()));
    maschinen.open();
    const engine::Field* ident = maschinen.fieldByName(u"IdentNummer"_s);
    const engine::Field* ort = maschinen.fieldByName(u"Standort"_s);
    QHash<QString, QString> orte;
    const int zeilen = maschinen.recordCount();
    for (int zeile = 0; zeile < zeilen; ++zeile)
        orte.insert(maschinen.textAt(zeile, *ident), maschinen.textAt(zeile, *ort));
    return orte;
}

} // namespace

exchange::Kalenderquelle TTerminFormular::kalenderQuelle() const
{
    exchange::Kalenderquelle quelle;
    if (!DataModule1)
        return quelle;
    engine::Table* termine = DataModule1->TTblTermine;
    quelle.termine = termine;
    quelle.identNummer = termine->fieldByName(u"IdentNummer"_s);
    quelle.bezeichnung = termine->findField(u"Bezeichnung1"_s);
    quelle.gruppe = termine->findField(u"Gruppe"_s);
    for (const data::Terminart& art : data::Terminarten())
        if (const engine::Field* feld = termine->findField(art.feld); feld && feld->isVisible())
            quelle.spalten.append({feld, feld->displayLabel(), art.feld, art.stunden});
    quelle.standort = [orte = standorte()](const QString& ident) { return orte.value(ident); };
    quelle.stichtag = stichtag_;
    return quelle;
}

void TTerminFormular::KalenderExportierenClick()
{
    if (!DataModule1)
        return;
    engine::Table* termine = DataModule1->TTblTermine;
    if (!termine->isActive() || termine->recordCount() == 0) {
        dbui::dialogs().message(
            MessageKind::Information,
            u"Die Liste enthält keine fälligen Termine; es gibt nichts zu exportieren."_s,
            {Button::Ok});
        return;
    }
    const QString datei =
        exchange::exportZielFragen(this, u"iCalendar-Datei (*.ics)"_s, u"Termine.ics"_s);
    if (datei.isEmpty())
        return;
    int anzahl = 0;
    try {
        anzahl = exchange::kalenderExportieren(kalenderQuelle(), datei);
    } catch (const engine::DatabaseError& fehler) {
        dbui::dialogs().message(MessageKind::Error, fehler.message(), {Button::Ok});
        return;
    }
    dbui::dialogs().message(
        MessageKind::Information,
        (anzahl == 1 ? u"1 Termin wurde nach „%2“ exportiert."_s
                     : u"%1 Termine wurden nach „%2“ exportiert."_s)
                .arg(QLocale(QLocale::German).toString(anzahl), QDir::toNativeSeparators(datei)) +
            u" Ein Kalender, der die Datei erneut einliest, aktualisiert dieselben Termine, statt "
            "sie doppelt anzulegen."_s,
        {Button::Ok});
}
