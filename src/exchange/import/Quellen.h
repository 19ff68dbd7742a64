#pragma once

// What an import reads and what it says about it: the sources of a folder or of single CSV
// files, and the summary lines the import window and `kestrova import` show.
//
//     exchange::Import imp(db);
//     QStringList unlesbar;
//     exchange::quellenHinzufuegen(imp, {u"/alt/Daten"_s, {}}, unlesbar, [] { return true; });
//     const exchange::ImportBericht probe = imp.probelauf();
//     exchange::ergebnisZeile(probe, !unlesbar.isEmpty(), true)
//         // "3 Zeilen gelesen: 2 neu, 1 schon vorhanden, 0 abgelehnt. Mit „Importieren“ …"

#include "exchange/Quelle.h"

#include <QString>
#include <QStringList>

namespace exchange {

class Import;
struct ImportBericht;

/// The choice of the sources: a folder of old tables and CSV files, or single CSV files.
struct ImportQuellen {
    QString ordner; ///< the folder; empty: the files below
    QStringList csvDateien;
};

/// Adds the chosen sources to `imp`: a folder brings its Paradox tables (.db) and then its
/// CSV files, each by name; single files come in their order. A source that cannot be opened
/// as such is left out and its message appended to `unlesbar`. `warten` is asked before each
/// source and while a table's reader starts; false stops adding. Names the import after the
/// folder or the files' names. Throws engine::DatabaseError for a folder that does not exist
/// or holds neither tables nor CSV files, and for a choice of no files.
void quellenHinzufuegen(Import& imp, const ImportQuellen& quellen, QStringList& unlesbar,
                        const Warten& warten);

/// Whether a trial run allows the import: every source read, and something new.
bool importierbar(const ImportBericht& probe, bool quellenUnlesbar);

/// The summary under a trial run: "1.250 Zeilen gelesen: 1.000 neu, 200 schon vorhanden, 50
/// abgelehnt.", the note when the refused list is cut, and either the unreadable sources'
/// note (nothing is imported then) or, when something can be imported, how to do it.
QString ergebnisZeile(const ImportBericht& probe, bool quellenUnlesbar);

/// "1 Zeile wurde importiert." or "1.250 Zeilen wurden importiert."
QString wurdenImportiertText(qint64 zeilen);
/// The line after an import: the count and how to take it back.
QString importiertZeile(qint64 zeilen);

} // namespace exchange
