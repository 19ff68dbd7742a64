/*
 * Puts a check in front of ReportDrucken, so that a given table that is closed or empty leads to a
 * message instead of a report.
 */
#include "main/Drucken.h"

#include "dbui/Dialogs.h"
#include "engine/Table.h"
#include "reports/Report1.h"

void ReportDruckenMitPruefung(int art, int modus, engine::Table* tabelle,
                              const QString& keineZeilen)
{
    if (tabelle && (!tabelle->isActive() || tabelle->recordCount() <= 0)) {
        dbui::dialogs().message(dbui::MessageKind::Information, keineZeilen, {dbui::Button::Ok});
        return;
    }
    ReportDrucken(art, modus);
}
