// The due list into an office calendar.

#include "appointments/TerminFormular.h"

#include "dbui/Dialogs.h"
#include "engine/Errors.h"
#include "exchange/export/Kalender.h"
#include "exchange/widgets/Exportieren.h"

#include <QDir>
#include <QLocale>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

// Works on liste_, the result of the last scan, and not on the rows of the work table.
// FormDeactivate empties that list, so an export is only possible while the window is shown.
void TTerminFormular::KalenderExportierenClick()
{
    // Tested first, so that nobody is asked for a file name when there is nothing to write.
    if (liste_.maschinen.isEmpty()) {
        dbui::dialogs().message(
            MessageKind::Information,
            u"Die Liste enthält keine fälligen Termine; es gibt nichts zu exportieren."_s,
            {Button::Ok});
        return;
    }
    const QString datei =
        exchange::exportZielFragen(this, u"iCalendar-Datei (*.ics)"_s, u"Termine.ics"_s);
    // An empty name ends the export without a message.
    if (datei.isEmpty())
        return;
    int anzahl = 0;
    try {
        // the list as the scan read it, with each machine's location
        anzahl = exchange::kalenderExportieren(liste_, datei);
    } catch (const engine::DatabaseError& fehler) {
        dbui::dialogs().message(MessageKind::Error, fehler.message(), {Button::Ok});
        return;
    }
    // The count is written the German way, 1234 as 1.234.
    dbui::dialogs().message(
        MessageKind::Information,
        (anzahl == 1 ? u"1 Termin wurde nach „%2“ exportiert."_s
                     : u"%1 Termine wurden nach „%2“ exportiert."_s)
                .arg(QLocale(QLocale::German).toString(anzahl), QDir::toNativeSeparators(datei)) +
            u" Ein Kalender, der die Datei erneut einliest, aktualisiert dieselben Termine, statt "
            "sie doppelt anzulegen."_s,
        {Button::Ok});
}
