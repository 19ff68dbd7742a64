#pragma once

// CSV files as an import source, in the dialect of a German spreadsheet: ";" between the
// values (also "," or Tab, told by the header line), "…" around values that hold a
// separator, a quote or a line break, inner quotes doubled, UTF-8 (with or without BOM) or
// Windows-1252. The export writes the same dialect with csvZeileSchreiben().
//
//     auto t = exchange::csvTabelleOeffnen(u"/home/bauhof/Kosten.csv"_s);
//     // t->tabellenName() == "KfzVar.DB" for a header "IdentNummer;BelegDatum;Reparaturkosten"
//     QVariantList werte;
//     while (t->naechsteZeile(werte))
//         ... werte[i] is the text of t->felder()[i], or invalid for an empty cell ...

#include "exchange/Quelle.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>

namespace exchange {

/// What the reader refuses to hold in memory. Tests lower the limit.
struct CsvGrenzen {
    /// A record (one line, or several when a quoted value holds line breaks) longer than
    /// this is refused as soon as the limit is passed, never read whole first.
    qint64 satzBytes = qint64(16) << 20;
};

/// Opens a CSV file as rows of `tabelle` ("KfzStamm.db", "KfzVar.DB", "KfzMonat.DB",
/// "KfzHisto.DB"); with an empty `tabelle` the header row decides (a cost-line column such
/// as BelegDatum → KfzVar.DB, else machine columns → KfzStamm.db, …); tabellenName() says
/// which.
///
/// Header names match our fields without regard to case, with "ue" for "ü" (also ä, ö, ß)
/// and with spaces, dots, underscores, hyphens and slashes ignored; the column titles the
/// program shows are accepted too ("Treibstoffkosten" for Benzinkosten). Every value is the
/// text of its cell (typisiert = false), an empty cell an invalid QVariant. Throws
/// engine::DatabaseError with a German text naming the file and line when the file cannot
/// be read as such a table.
std::unique_ptr<QuellTabelle> csvTabelleOeffnen(const QString& datei, const QString& tabelle = {});
std::unique_ptr<QuellTabelle> csvTabelleOeffnen(const QString& datei, const QString& tabelle,
                                                const CsvGrenzen& grenzen);

/// The same reader over any device that can seek (a QBuffer in tests and fuzz targets);
/// `name` stands for the file in messages.
std::unique_ptr<QuellTabelle> csvTabelleLesen(std::unique_ptr<QIODevice> geraet,
                                              const QString& name, const QString& tabelle = {},
                                              const CsvGrenzen& grenzen = {});

/// The byte order mark the export writes first, so that spreadsheets take the file as UTF-8.
inline constexpr char csvBom[] = "\xEF\xBB\xBF";

/// One value as it goes into the file: in quotes (inner quotes doubled) when it holds a
/// separator, a quote, a line break or space at its ends, which the reader would otherwise
/// split or trim.
QString csvFeldSchreiben(const QString& wert);
/// A text cell as a spreadsheet must not run it: a text that begins with "=", "+", "-",
/// "@", Tab or CR (or with apostrophes before one of those) gets one more apostrophe in
/// front, so Excel and LibreOffice show it as text instead of evaluating a formula.
/// csvFormelschutzAufheben() takes exactly that apostrophe off again, so the import reads
/// its own export back equal; any other text passes both unchanged.
///
///     csvFormelschutz(u"=SUMME(A1)"_s)          -> "'=SUMME(A1)"
///     csvFormelschutz(u"'=x"_s)                 -> "''=x"
///     csvFormelschutz(u"'Bagger"_s)             -> "'Bagger"
///     csvFormelschutzAufheben(u"''=x"_s)        -> "'=x"
QString csvFormelschutz(const QString& text);
QString csvFormelschutzAufheben(const QString& text);

/// One line of the file in UTF-8: the values joined by ";", ended by CR LF.
QByteArray csvZeileSchreiben(const QStringList& werte);

} // namespace exchange
