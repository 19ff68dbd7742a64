#pragma once

#include <QString>

namespace engine {
class Table;
}

/// What the "D&rucken" (modus 1) and "&Vorschau" (modus 2) buttons of the tabs do: print or
/// preview report kind `art` when `tabelle`, as the user sees it, has rows; otherwise show
/// `keineZeilen` (information, OK) and print nothing. Without a table there is no check.
///
///     ReportDruckenMitPruefung(6, 2, DataModule1->TTblHistorie,
///                              u"Sie haben noch keine Historie für diese Maschine angelegt"_s);
void ReportDruckenMitPruefung(int art, int modus, engine::Table* tabelle = nullptr,
                              const QString& keineZeilen = {});
