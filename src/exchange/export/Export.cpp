/*
 * Exports the rows of a table with chosen columns as a CSV or an Excel file. exportieren() checks
 * the columns, counts the rows and hands over to csvSchreiben() or xlsxSchreiben(). Both build one
 * Feldleser per column, let ausgabe::zeilenLesen() drive a callback for each row, and turn values
 * into text or typed cells by field type. The progress callback can cancel before, during and
 * after the rows; the result then is marked as cancelled with no rows. The Excel path writes to an
 * intermediate file that is taken over only after the workbook has closed without error.
 */
#include "exchange/export/Export.h"

#include "engine/Errors.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "engine/Values.h"
#include "exchange/csv/Csv.h"
#include "exchange/export/Feldleser.h"
#include "exchange/export/Zahltext.h"
#include "exchange/export/Zieldatei.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <clocale>
#include <cmath>
#include <memory>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;
using engine::FieldType;

namespace exchange {

namespace {

// The progress callback is asked after this many rows (and before the first, after the last).
constexpr qint64 fortschrittAlle = 1024;
// Written to the file in blocks of about this many bytes.
constexpr qsizetype csvBlock = qsizetype(1) << 20;
// The most characters an Excel cell takes.
constexpr qsizetype xlsxZelleMax = 32767;
// Days from 1899-12-30 (Excel's day 0 as it counts from March 1900 on) to a date.
constexpr qint64 excelEpocheJd = 2415019;
// The first day Excel counts right: before it lies the 29 February 1900 it believes in.
constexpr qint64 excelErsterTagJd = 2415080; // 1900-03-01

// Compares addresses, so a field of the same name from another table object is refused too. Later
// code dereferences `feld` without asking again and relies on this check.
void spaltenPruefen(const engine::Table& tabelle, const QList<Exportspalte>& spalten,
                    const QString& datei)
{
    if (spalten.isEmpty())
        ausgabe::schreibfehler(datei, u"Es ist keine Spalte für den Export gewählt."_s);
    for (const Exportspalte& s : spalten)
        if (!s.feld || &s.feld->table() != &tabelle)
            ausgabe::schreibfehler(datei, u"Die Spalte „%1“ gehört nicht zur Tabelle „%2“."_s.arg(
                                              s.titel, tabelle.objectName()));
}

// Reports a database error in the same way as a failed write, with the target file named.
qint64 zeilenZaehlen(engine::Table& tabelle, const QString& datei)
{
    try {
        return tabelle.visibleRowCount();
    } catch (const engine::DatabaseError& e) {
        ausgabe::schreibfehler(datei, e.message());
    }
}

// --- CSV -------------------------------------------------------------------------------------

QString csvText(const engine::Field& feld, const QVariant& wert)
{
    // A null value becomes an empty cell, whereas a stored 0 is written as a number.
    if (!wert.isValid() || wert.isNull())
        return {};
    switch (feld.dataType()) {
    case FieldType::Money:
    case FieldType::Number:
        return ausgabe::zahlText(wert.toDouble());
    case FieldType::Text:
    case FieldType::Memo:
        // a text a spreadsheet would run as a formula goes in behind an apostrophe
        return csvFormelschutz(engine::textFromStored(feld.def(), wert));
    case FieldType::Date:
    case FieldType::Integer:
    case FieldType::Logical:
        break;
    }
    // these do not depend on the user's locale: dd.MM.yyyy, digits, Wahr/Falsch
    return engine::textFromStored(feld.def(), wert);
}

Exportergebnis csvSchreiben(engine::Table& tabelle, const QList<Exportspalte>& spalten,
                            const QString& datei, qint64 gesamt,
                            const Exportfortschritt& fortschritt)
{
    Exportergebnis ergebnis;
    std::vector<ausgabe::Feldleser> leser;
    QStringList titel;
    for (const Exportspalte& s : spalten) {
        // Same order as `spalten`; the row callback uses one index for reader and cell.
        leser.emplace_back(*s.feld);
        titel << csvFormelschutz(s.titel); // a user's title is text like any other
    }
    // The callback returns false for a cancelled export, and that comes back as `fertig`.
    const bool fertig = ausgabe::speichern(datei, [&](QIODevice& aus) {
        QByteArray block = QByteArray(csvBom) + csvZeileSchreiben(titel);
        // A block is written only after a row has taken it past csvBlock. The extra quarter leaves
        // room for that last row, so the buffer seldom has to grow.
        block.reserve(csvBlock + csvBlock / 4);
        auto wegschreiben = [&] {
            // A short write counts as a failure as well, as on a full disk.
            if (aus.write(block) != block.size())
                ausgabe::schreibfehler(datei, ausgabe::schreibgrund(datei, aus.errorString()));
            block.clear();
        };
        if (fortschritt && !fortschritt(0, gesamt))
            return false;
        QStringList werte;
        // One list serves all rows; each cell is overwritten per row, null values included.
        werte.resize(spalten.size());
        qint64 n = 0;
        bool weiter = true;
        ausgabe::zeilenLesen(tabelle, datei, [&](const QVariant* zeile) {
            for (std::size_t i = 0; i < leser.size(); ++i)
                werte[qsizetype(i)] = csvText(leser[i].feld(), leser[i].wert(zeile));
            block += csvZeileSchreiben(werte);
            if (block.size() >= csvBlock)
                wegschreiben();
            ++n;
            // With 2500 rows the callback hears 0, 1024, 2048 and 2500. `n` can pass `gesamt` if
            // rows were added after the count.
            if (fortschritt && n % fortschrittAlle == 0)
                weiter = fortschritt(n, gesamt);
            return weiter;
        });
        // Once the user has cancelled, the callback is not asked again.
        if (!weiter || (fortschritt && !fortschritt(n, gesamt)))
            return false;
        // Writes the rows left since the last full block, and in a small table everything, header
        // included.
        wegschreiben();
        ergebnis.zeilen = n;
        return true;
    });
    if (!fertig)
        return Exportergebnis{0, true, 0};
    return ergebnis;
}

// --- Excel -----------------------------------------------------------------------------------

struct MappeFreigeben {
    // Frees a workbook without writing it; needed when an export is cancelled or fails before
    // schliessen().
    void operator()(lxw_workbook* mappe) const { lxw_workbook_free(mappe); }
};

// "###,###,##0.00" -> "#,##0.00", "########0.00" -> "0.00"; empty: Excel's general format.
QByteArray zahlformat(const QString& anzeige)
{
    if (anzeige.isEmpty())
        return {};
    const qsizetype punkt = anzeige.indexOf(u'.');
    // Only the presence of a comma matters, not how often the pattern groups.
    QByteArray format = anzeige.contains(u',') ? "#,##0" : "0";
    if (punkt >= 0) {
        QByteArray stellen;
        // Keeps digit places alone, so other characters behind the point do not reach Excel: "0.00
        // km" becomes "0.00".
        for (const QChar c : anzeige.mid(punkt + 1))
            if (c == u'0' || c == u'#')
                stellen += char(c.unicode());
        if (!stellen.isEmpty())
            format += '.' + stellen;
    }
    return format;
}

// The sheet's name from the file's: Excel takes at most 31 characters and none of []:*?/\.
QByteArray blattname(const QString& datei)
{
    // Drops only the last extension: "Liste.neu.xlsx" gives "Liste.neu".
    QString name = QFileInfo(datei).completeBaseName();
    name.remove(QRegularExpression(u"[\\[\\]:*?/\\\\]"_s));
    // Excel also refuses an apostrophe at the start or end of a sheet name.
    while (name.startsWith(u'\'') || name.endsWith(u'\''))
        name = name.startsWith(u'\'') ? name.mid(1) : name.chopped(1);
    name = name.left(31).trimmed();
    return name.isEmpty() ? QByteArray("Tabelle1") : name.toUtf8();
}

// The day of a stored date as Excel counts it; false for no date or one before March 1900,
// which Excel cannot hold and which then goes in as text.
bool excelTag(const engine::Field& feld, const QVariant& wert, double& tag)
{
    const QDate d = engine::dateFromStored(feld.def(), wert);
    // 1900-03-01 is day 2415080 - 2415019 = 61, the number Excel shows for it. For earlier dates
    // `tag` is left untouched.
    if (!d.isValid() || d.toJulianDay() < excelErsterTagJd)
        return false;
    tag = double(d.toJulianDay() - excelEpocheJd);
    return true;
}

// Owns the workbook of one export. The sheet and the formats belong to the workbook and die with
// it, so none of these pointers may be used after schliessen().
class Blatt {
public:
    // `pfad` is the file written to; `datei` is the user's target, which supplies the sheet name
    // and appears in messages.
    Blatt(const QString& datei, const QString& pfad) : datei_(datei)
    {
        lxw_workbook_options optionen{};
        // every row goes to a temporary file once it is complete; only one row is held
        optionen.constant_memory = LXW_TRUE;
        mappe_.reset(workbook_new_opt(QFile::encodeName(pfad).constData(), &optionen));
        if (!mappe_)
            ausgabe::schreibfehler(
                datei_,
                ausgabe::schreibgrund(datei_, u"Die Excel-Mappe ließ sich nicht anlegen."_s));
        const QByteArray name = blattname(datei);
        // blattname() removes the common obstacles; a name the library still rejects is replaced,
        // so an odd file name does not stop the export.
        const bool gueltig =
            workbook_validate_sheet_name(mappe_.get(), name.constData()) == LXW_NO_ERROR;
        blatt_ = workbook_add_worksheet(mappe_.get(), gueltig ? name.constData() : "Tabelle1");
        if (!blatt_)
            fehler(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }

    // Returns the same format object for the same request, so a money column and a number column
    // with "#,##0.00" share one. A null pointer stands for the default format and is accepted by
    // the write functions.
    lxw_format* format(const QByteArray& zahlformat, bool fett = false)
    {
        if (zahlformat.isEmpty() && !fett)
            return nullptr;
        // The suffix keeps a bold format apart from the plain one with the same number format.
        const QByteArray schluessel = zahlformat + (fett ? "|fett" : "");
        auto it = formate_.find(schluessel);
        if (it != formate_.end())
            return it.value();
        lxw_format* f = workbook_add_format(mappe_.get());
        if (!f)
            fehler(LXW_ERROR_MEMORY_MALLOC_FAILED);
        if (!zahlformat.isEmpty())
            format_set_num_format(f, zahlformat.constData());
        if (fett)
            format_set_bold(f);
        return formate_.insert(schluessel, f).value();
    }

    lxw_worksheet* operator->() const { return blatt_; }
    lxw_worksheet* get() const { return blatt_; }

    void pruefen(lxw_error fehlernummer) const
    {
        if (fehlernummer != LXW_NO_ERROR)
            fehler(fehlernummer);
    }

    /// Writes the workbook into its file.
    void schliessen()
    {
        // release() comes first because workbook_close() frees the workbook itself; otherwise the
        // deleter would free it a second time.
        const lxw_error e = workbook_close(mappe_.release()); // frees it, written or not
        pruefen(e);
    }

private:
    [[noreturn]] void fehler(lxw_error fehlernummer) const
    {
        const QString grund = QString::fromUtf8(lxw_strerror(fehlernummer));
        ausgabe::schreibfehler(
            datei_, ausgabe::schreibgrund(
                        datei_, u"Die Excel-Mappe ließ sich nicht schreiben (%1)."_s.arg(grund)));
    }

    QString datei_;
    std::unique_ptr<lxw_workbook, MappeFreigeben> mappe_;
    lxw_worksheet* blatt_ = nullptr;
    QHash<QByteArray, lxw_format*> formate_;
};

// libxlsxwriter prints its numbers with printf, which takes the decimal separator from the
// locale: under a German LC_NUMERIC "0,5" would land in the sheet, which Excel cannot read.
// While the workbook is written this thread prints numbers the C way.
class CZahlen {
public:
    // uselocale() changes the calling thread only, so other threads keep their number format. If
    // no locale can be created, the thread's own stays in force.
    CZahlen() : c_(newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr)))
    {
        if (c_)
            alt_ = uselocale(c_);
    }
    ~CZahlen()
    {
        if (c_) {
            // The thread has to leave the locale before it is freed.
            uselocale(alt_);
            freelocale(c_);
        }
    }
    CZahlen(const CZahlen&) = delete;
    CZahlen& operator=(const CZahlen&) = delete;

private:
    locale_t c_;
    locale_t alt_ = LC_GLOBAL_LOCALE;
};

// Column c of the sheet is spalten[c], row 0 holds the titles and data row n goes to sheet row n.
// Rows must be written in ascending order, since the workbook holds only the current one.
Exportergebnis xlsxSchreiben(engine::Table& tabelle, const QList<Exportspalte>& spalten,
                             const QString& datei, qint64 gesamt,
                             const Exportfortschritt& fortschritt)
{
    Exportergebnis ergebnis;
    // Declared before the workbook and so in force until after it is closed, when the last numbers
    // are printed.
    const CZahlen cZahlen;
    // Declared before `blatt`, so on an early return or an exception the workbook is released
    // before the intermediate file object goes.
    ausgabe::Zwischendatei zwischen(datei);
    Blatt blatt(datei, zwischen.pfad());
    lxw_format* titelFormat = blatt.format({}, true);
    lxw_format* datumFormat = blatt.format("dd.mm.yyyy");
    lxw_format* geldFormat = blatt.format("#,##0.00");

    std::vector<ausgabe::Feldleser> leser;
    std::vector<lxw_format*> formate;
    for (qsizetype c = 0; c < spalten.size(); ++c) {
        const engine::Field& feld = *spalten[c].feld;
        leser.emplace_back(feld);
        lxw_format* f = nullptr;
        // Settles the format once per column. Integers, texts and logical values keep the null
        // pointer, that is the default format.
        switch (feld.dataType()) {
        case FieldType::Date:
            f = datumFormat;
            break;
        case FieldType::Money:
            f = geldFormat;
            break;
        case FieldType::Number:
            f = blatt.format(zahlformat(feld.displayFormat()));
            break;
        default:
            break;
        }
        formate.push_back(f);
        // Takes the longer of display width and title plus one character of air, capped at 255,
        // the widest column Excel allows. Width 10 and a title of 14 characters give 15.
        const double breite = std::min<double>(
            255, std::max<qsizetype>(feld.displayWidth(), spalten[c].titel.size()) + 1);
        blatt.pruefen(
            worksheet_set_column(blatt.get(), lxw_col_t(c), lxw_col_t(c), breite, nullptr));
        blatt.pruefen(worksheet_write_string(blatt.get(), 0, lxw_col_t(c),
                                             spalten[c].titel.toUtf8().constData(), titelFormat));
    }
    // Keeps the title row in view while the user scrolls.
    worksheet_freeze_panes(blatt.get(), 1, 0);

    // Writes a text cell and shortens one that Excel could not hold. Length is counted in UTF-16
    // units, as Excel does.
    auto text = [&](lxw_row_t r, lxw_col_t c, const QString& s) {
        if (s.size() <= xlsxZelleMax) {
            blatt.pruefen(
                worksheet_write_string(blatt.get(), r, c, s.toUtf8().constData(), nullptr));
            return;
        }
        qsizetype laenge = xlsxZelleMax;
        if (s[laenge - 1].isHighSurrogate())
            --laenge; // never half a character
        blatt.pruefen(worksheet_write_string(blatt.get(), r, c, s.left(laenge).toUtf8().constData(),
                                             nullptr));
        // Counts cells, not characters; gekuerztHinweis() can turn the number into a message.
        ++ergebnis.gekuerzt;
    };

    // This return, like the one after the rows, leaves before uebernehmen(), so the workbook begun
    // so far is not taken over.
    if (fortschritt && !fortschritt(0, gesamt))
        return Exportergebnis{0, true, 0};
    qint64 n = 0;
    bool weiter = true;
    ausgabe::zeilenLesen(tabelle, datei, [&](const QVariant* zeile) {
        // Raised before use, so the first data row lands in row 1 below the titles.
        ++n;
        // more rows than counted (another user added some): the sheet must still hold them
        if (n > maxXlsxZeilen)
            ausgabe::schreibfehler(datei, u"Die Tabelle hat mehr Zeilen, als ein Excel-Blatt "
                                          "aufnimmt. Bitte exportieren Sie als CSV-Datei oder "
                                          "schränken Sie die Zeilen mit einem Filter ein."_s);
        const auto r = lxw_row_t(n);
        for (std::size_t i = 0; i < leser.size(); ++i) {
            const QVariant& wert = leser[i].wert(zeile);
            // A null value leaves its cell out altogether, so Excel treats it as blank and not as
            // 0 or an empty text.
            if (!wert.isValid() || wert.isNull())
                continue;
            const auto c = lxw_col_t(i);
            switch (leser[i].feld().dataType()) {
            case FieldType::Money:
            case FieldType::Number:
                blatt.pruefen(
                    worksheet_write_number(blatt.get(), r, c, wert.toDouble(), formate[i]));
                break;
            case FieldType::Integer:
                // Excel cells hold doubles, so whole numbers are exact up to 2^53.
                blatt.pruefen(
                    worksheet_write_number(blatt.get(), r, c, double(wert.toLongLong()), nullptr));
                break;
            case FieldType::Date: {
                double tag = 0;
                // A date Excel cannot count is written as text, so the column may hold both kinds
                // of cells.
                if (excelTag(leser[i].feld(), wert, tag))
                    blatt.pruefen(worksheet_write_number(blatt.get(), r, c, tag, formate[i]));
                else
                    text(r, c, engine::textFromStored(leser[i].feld().def(), wert));
                break;
            }
            case FieldType::Logical:
            case FieldType::Text:
            case FieldType::Memo:
                // Goes in as a string cell, which Excel does not evaluate even if it starts with
                // "=". The apostrophe csvText() adds is therefore not needed here.
                text(r, c, engine::textFromStored(leser[i].feld().def(), wert));
                break;
            }
        }
        if (fortschritt && n % fortschrittAlle == 0)
            weiter = fortschritt(n, gesamt);
        return weiter;
    });
    if (!weiter || (fortschritt && !fortschritt(n, gesamt)))
        return Exportergebnis{0, true, 0};
    // Needs the final row number and so comes after the rows. With no rows the range is the title
    // row alone.
    blatt.pruefen(
        worksheet_autofilter(blatt.get(), 0, 0, lxw_row_t(n), lxw_col_t(spalten.size() - 1)));
    // The file is complete only once the workbook is closed, so it is taken over afterwards; an
    // error on closing prevents that step.
    blatt.schliessen();
    zwischen.uebernehmen();
    ergebnis.zeilen = n;
    return ergebnis;
}

} // namespace

QString gekuerztHinweis(qint64 gekuerzt)
{
    // The count is grouped the German way: 1234 appears as "1.234".
    return u"%1 Text(e) waren länger als die 32.767 Zeichen, die eine Excel-Zelle fasst, und "
           "wurden gekürzt. Als CSV-Datei bleiben sie vollständig."_s.arg(
               QLocale(QLocale::German).toString(gekuerzt));
}

// Goes by the ending alone, in either case: "LISTE.XLSX" is Excel, while "liste.xls" gives no
// format and leaves the decision to the caller.
std::optional<Exportformat> exportformatAusName(const QString& datei)
{
    if (datei.endsWith(u".csv"_s, Qt::CaseInsensitive))
        return Exportformat::Csv;
    if (datei.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        return Exportformat::Xlsx;
    return std::nullopt;
}

// The columns point to fields of `tabelle` and are valid only as long as it is. Order is that of
// the table's fields.
QList<Exportspalte> sichtbareSpalten(const engine::Table& tabelle)
{
    QList<Exportspalte> spalten;
    for (int i = 0; i < tabelle.fieldCount(); ++i) {
        const engine::Field* feld = tabelle.field(i);
        if (feld->isVisible())
            spalten.append({feld, feld->displayLabel()});
    }
    return spalten;
}

// The checks run before a writer is chosen, so a wrong column or a failed count ends the export
// before a file is begun.
Exportergebnis exportieren(engine::Table& tabelle, const QList<Exportspalte>& spalten,
                           const QString& datei, Exportformat format,
                           const Exportfortschritt& fortschritt)
{
    spaltenPruefen(tabelle, spalten, datei);
    // Serves as the total for the progress callback and, for Excel, for the row limit. It is a
    // snapshot, which is why xlsxSchreiben() checks the limit again row by row.
    const qint64 gesamt = zeilenZaehlen(tabelle, datei);
    // CSV leaves before the row limit, which concerns Excel sheets only.
    if (format == Exportformat::Csv)
        return csvSchreiben(tabelle, spalten, datei, gesamt, fortschritt);
    // refused before anything is written
    if (gesamt > maxXlsxZeilen)
        ausgabe::schreibfehler(
            datei, u"Die Tabelle hat %1 Zeilen; ein Excel-Blatt nimmt höchstens %2 Zeilen auf. "
                   "Bitte exportieren Sie als CSV-Datei oder schränken Sie die Zeilen mit einem "
                   "Filter ein."_s.arg(QLocale(QLocale::German).toString(gesamt),
                                       QLocale(QLocale::German).toString(maxXlsxZeilen)));
    return xlsxSchreiben(tabelle, spalten, datei, gesamt, fortschritt);
}

} // namespace exchange
