#pragma once

// What "Exportieren…" of a grid and "In Kalender exportieren…" of the due list do on the
// screen: ask for the file, write it under a progress box, and say what was written.
//
//     dbui::DBGrid::setExportHandler(&exchange::gridExportieren);   // the program, once

#include "exchange/export/Export.h"

#include <QString>

class QWidget;

namespace dbui {
class DBGrid;
}

namespace exchange {

/// Exports what the grid shows: its rows in the table's filter and order, its columns in
/// the order the user sees them (moved or hidden columns included) under their titles. A
/// pending edit is posted first; when the table refuses it, its message is shown and
/// nothing is exported. Asks for an Excel or CSV file (proposed after the table, in the
/// folder of the last export), writes it with a progress box that can cancel, and tells
/// how many rows went into which file, or why none did.
void gridExportieren(dbui::DBGrid& grid);

/// The grid's columns as it shows them.
QList<Exportspalte> gridSpalten(const dbui::DBGrid& grid);

/// The name an export of this table is proposed under, without folder or ending
/// ("Kosten" for KfzVar.DB, "Maschinen" for KfzStamm.db, else the table's name).
QString exportName(const engine::Table& tabelle);

/// Asks where to write: `filter` for the file dialog, `vorschlag` a file name that goes
/// into the folder of the last export (the home folder at first). A name without one of
/// the filter's endings gets the ending of the chosen filter entry. Empty: cancelled.
QString exportZielFragen(QWidget* parent, const QString& filter, const QString& vorschlag);

} // namespace exchange
