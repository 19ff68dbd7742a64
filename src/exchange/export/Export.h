#pragma once

// Taking data out: what a grid shows, as a CSV file or an Excel workbook.
//
//     QList<exchange::Exportspalte> spalten = exchange::sichtbareSpalten(*tabelle);
//     exchange::exportieren(*tabelle, spalten, u"/home/bauhof/Kosten.xlsx"_s,
//                           exchange::Exportformat::Xlsx);
//
// The rows are the table's visible rows as they stand (master link, filter and index order),
// read without moving the cursor; the columns are the given fields under the given titles,
// so a grid passes its model's columns and the titles the user sees.
//
// CSV: the dialect the import reads (csvZeileSchreiben): ";" between values, UTF-8 with a
// byte order mark, CR LF. Dates dd.MM.yyyy, numbers with a decimal comma, no thousands
// separator and every digit the double needs to be read back equal, logical fields
// "Wahr"/"Falsch", empty fields empty.
//
// Excel: one sheet, the titles in a frozen first row with an autofilter over the columns;
// dates are date cells (dd.mm.yyyy), money and numbers number cells with their full double
// (money shown as #,##0.00, numbers by their display decimals), whole numbers as numbers,
// logical fields as "Wahr"/"Falsch" text. Column widths follow the fields' display widths
// and titles. (libxlsxwriter prints a number with 16 significant digits: a double that needs
// 17, such as 0.1 + 0.2, reaches the sheet as the nearest 16-digit decimal. Dates before
// March 1900, which Excel cannot count, go in as dd.MM.yyyy text; a text longer than the
// 32,767 characters of a cell is cut, and Exportergebnis::gekuerzt counts it.)
//
// The file is written beside its target under a temporary name and renamed over it only
// when complete: a failed or cancelled export leaves an existing file as it was.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace engine {
class Field;
class Table;
} // namespace engine

namespace exchange {

enum class Exportformat { Csv, Xlsx };

/// The format a file name asks for by its ending (".csv", ".xlsx", any case); nullopt for
/// any other name.
std::optional<Exportformat> exportformatAusName(const QString& datei);

/// One column of an export: a field of the table (a stored or a lookup field) and its title.
struct Exportspalte {
    const engine::Field* feld = nullptr;
    QString titel;
};

/// The table's visible fields in field order, titled with their display labels: the columns
/// a grid over the table shows.
QList<Exportspalte> sichtbareSpalten(const engine::Table& tabelle);

/// Asked now and then during an export with the rows written so far and the rows in all;
/// answering false cancels it.
using Exportfortschritt = std::function<bool(qint64 geschrieben, qint64 gesamt)>;

struct Exportergebnis {
    qint64 zeilen = 0;        ///< data rows written (the title row not counted)
    bool abgebrochen = false; ///< cancelled through the progress callback; no file written
    /// Excel: texts longer than the 32,767 characters a cell takes, written cut to that length
    /// (a caller tells the user; CSV takes every text whole).
    qint64 gekuerzt = 0;
};

/// What a user is told when an Excel export cut `gekuerzt` texts to the length of a cell.
QString gekuerztHinweis(qint64 gekuerzt);

/// The most data rows one Excel sheet takes below its title row.
inline constexpr qint64 maxXlsxZeilen = 1048575;

/// Writes the visible rows of `tabelle` with `spalten` into `datei`. A pending edit of the
/// table is not written: callers post it first. Throws engine::DatabaseError with a German
/// message naming the file when it cannot be written (no room, no right, a folder missing),
/// when the table fails, or when an Excel sheet would need more than maxXlsxZeilen rows.
Exportergebnis exportieren(engine::Table& tabelle, const QList<Exportspalte>& spalten,
                           const QString& datei, Exportformat format,
                           const Exportfortschritt& fortschritt = {});

} // namespace exchange
