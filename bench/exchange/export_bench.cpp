// export_bench: the export of a million cost lines (KfzVar.DB, every visible field, the table
// opened in its key order) through exchange::exportieren beside a plain loop doing the same
// work by hand: one SELECT of the same columns in the same order, each row written with
// csvZeileSchreiben, or with libxlsxwriter's constant-memory writer and the same cell types.
//
//   export_bench                  builds the park in a temporary directory, prints figures
//   export_bench --data DIR       keeps the park in DIR (built there once, reused after)
//   export_bench --runs 5         five timed runs of each side (median), after one warm-up
//
// The CSV files of both sides must be the same bytes and both sides must see every row; the
// bench fails only when they differ, never on a figure.

#include "engine/ParkData.h"
#include "engine/Timing.h"

#include "data/Layouts.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/Values.h"
#include "exchange/csv/Csv.h"
#include "exchange/export/Export.h"
#include "exchange/export/Zahltext.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

// Flushes after each line, so that a figure shows up before the next long run even when stdout
// goes to a pipe.
void printLine(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// What the plain loop reads of one export column: the stored column (for the looked-up code
// its key, which the code list returns as it is) and the field's type and display format.
struct PlainColumn {
    QString column;
    engine::FieldDef def;
    // Only whether it is empty matters here: plainXlsx then writes the number without a cell
    // format.
    QString displayFormat;
};

// Keeps the order of spalten, so that column i of the SELECT, title i and cell i belong together.
// The values are copied out of the fields, and the plain loop needs no engine object while it
// runs.
QList<PlainColumn> plainColumns(const QList<exchange::Exportspalte>& spalten)
{
    QList<PlainColumn> out;
    for (const exchange::Exportspalte& s : spalten) {
        const engine::Field& f = *s.feld;
        out.append({f.isLookup() ? f.decl().keyField : f.fieldName(), f.def(), f.displayFormat()});
    }
    return out;
}

QString selectSql(const QList<PlainColumn>& columns)
{
    QStringList names;
    for (const PlainColumn& c : columns)
        names << engine::Database::quoted(c.column);
    // rowid settles the order of lines with the same machine and date. Without it SQLite could
    // return them in any order and the byte comparison of the CSV files would mean nothing.
    return u"SELECT %1 FROM %2 ORDER BY \"IdentNummer\", \"BelegDatum\", rowid"_s.arg(
        names.join(u", "_s), engine::Database::quoted(engine::sqlTableName(u"KfzVar.DB"_s)));
}

// Null becomes an empty field. Numbers and money go through zahlText and the other types through
// textFromStored, because a single differently written value would make the two CSV files differ.
QString plainText(const PlainColumn& c, const QVariant& v)
{
    if (v.isNull())
        return {};
    if (c.def.type == engine::FieldType::Number || c.def.type == engine::FieldType::Money)
        return exchange::ausgabe::zahlText(v.toDouble());
    return engine::textFromStored(c.def, v);
}

// Returns the data rows without the title line, the count that runBench holds against the export's
// own. Throws when the file cannot be opened or the query fails.
qint64 plainCsv(const QSqlDatabase& db, const QList<PlainColumn>& columns,
                const QStringList& titles, const QString& file)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + file.toStdString());
    QSqlQuery q(db);
    // Has to be set before exec. Qt then does not keep the rows already read, which would
    // otherwise pile up to a million in memory.
    q.setForwardOnly(true);
    if (!q.exec(selectSql(columns)))
        throw std::runtime_error(q.lastError().text().toStdString());
    QByteArray block = QByteArray(exchange::csvBom) + exchange::csvZeileSchreiben(titles);
    QStringList values;
    // Sized once and overwritten in place for each row, so no list is built per row.
    values.resize(columns.size());
    qint64 rows = 0;
    while (q.next()) {
        for (int i = 0; i < columns.size(); ++i)
            values[i] = plainText(columns[i], q.value(i));
        block += exchange::csvZeileSchreiben(values);
        if (block.size() >= (1 << 20)) {
            out.write(block);
            block.clear();
        }
        ++rows;
    }
    // The rows gathered since the last full block of 1 MiB, or the whole file when it is smaller.
    out.write(block);
    return rows;
}

qint64 plainXlsx(const QSqlDatabase& db, const QList<PlainColumn>& columns,
                 const QStringList& titles, const QString& file)
{
    lxw_workbook_options options{};
    // Holds just the current row in memory. In return the cells must come in row order, since a
    // finished row can no longer be changed; the titles in row 0 therefore come first.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Kosten");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* number = workbook_add_format(book);
    format_set_num_format(number, "0.00"); // the cost columns' "########0.00"
    for (int c = 0; c < titles.size(); ++c) {
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 12, nullptr);
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c].toUtf8().constData(), bold);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(selectSql(columns)))
        throw std::runtime_error(q.lastError().text().toStdString());
    // Row 0 holds the titles and the counter is raised before the cells are written. At the end it
    // is thus both the index of the last row and the number of data rows.
    lxw_row_t row = 0;
    while (q.next()) {
        ++row;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = q.value(i);
            // A null leaves the cell out altogether, so it stays blank instead of turning into 0
            // or an empty text.
            if (v.isNull())
                continue;
            const auto c = lxw_col_t(i);
            switch (columns[i].def.type) {
            case engine::FieldType::Number:
            case engine::FieldType::Money:
                worksheet_write_number(sheet, row, c, v.toDouble(),
                                       columns[i].displayFormat.isEmpty() ? nullptr : number);
                break;
            case engine::FieldType::Integer:
                worksheet_write_number(sheet, row, c, double(v.toLongLong()), nullptr);
                break;
            case engine::FieldType::Date:
                // A spreadsheet date is a day number. The Julian day less 2415019 gives it:
                // 2000-01-01 is 2451545, so the cell gets 36526, shown as 01.01.2000 by the date
                // format.
                worksheet_write_number(
                    sheet, row, c,
                    double(QDate::fromString(v.toString(), Qt::ISODate).toJulianDay() - 2415019),
                    date);
                break;
            default:
                worksheet_write_string(sheet, row, c, v.toString().toUtf8().constData(), nullptr);
                break;
            }
        }
    }
    worksheet_autofilter(sheet, 0, 0, row, lxw_col_t(titles.size() - 1));
    // The file is put together here, so its cost belongs to the timed work, and write errors show
    // up in the return value.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("workbook_close failed");
    return qint64(row);
}

// SHA-256 as hex. The hash reads from the device itself, so a large CSV file need not be held in
// memory as a whole.
QByteArray digest(const QString& file)
{
    QFile f(file);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
        throw std::runtime_error("cannot read " + file.toStdString());
    return h.result().toHex();
}

int runBench(const QString& keepDir, int runs)
{
    std::unique_ptr<QTemporaryDir> tmp;
    const bench::ParkSize size;
    const QString dbFile = bench::openPark(keepDir, size, tmp);
    QTemporaryDir outDir;
    const QString ours = outDir.filePath(u"engine"_s), theirs = outDir.filePath(u"plain"_s);

    // the cost lines as a grid shows them, the code looked up in the code list
    engine::Table codes(u"TTblBetriebsstunden"_s);
    codes.setDatabaseName(u"Kestrova"_s);
    codes.setTableName(u"TerminKz.db"_s);
    codes.open();
    // The field declarations below take the address of codes. It is therefore opened first and,
    // being declared first, destroyed after lines.
    engine::Table lines(u"TTblVarKosten"_s);
    lines.setDatabaseName(u"Kestrova"_s);
    lines.setTableName(u"KfzVar.DB"_s);
    lines.setFieldDecls(data::declaredFields(u"KfzVar.DB"_s, &codes));
    lines.open();
    const QList<exchange::Exportspalte> spalten = exchange::sichtbareSpalten(lines);
    const QList<PlainColumn> columns = plainColumns(spalten);
    QStringList titles;
    for (const exchange::Exportspalte& s : spalten)
        titles << s.titel;

    // A connection of its own under its own name, so the plain loop reads the same file without
    // passing through engine::Database.
    QSqlDatabase plainDb = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"export_bench_plain"_s);
    plainDb.setDatabaseName(dbFile);
    if (!plainDb.open())
        throw std::runtime_error(plainDb.lastError().text().toStdString());

    printLine(u"%1 cost lines, %2 columns; median of %3 runs (after one warm-up run)"_s
                  .arg(lines.visibleRowCount())
                  .arg(spalten.size())
                  .arg(runs));
    // Gathers the result over both formats: a difference in the CSV run does not keep the XLSX run
    // from being measured.
    bool same = true;
    for (const auto& [format, ending] : {std::pair{exchange::Exportformat::Csv, u"csv"_s},
                                         std::pair{exchange::Exportformat::Xlsx, u"xlsx"_s}}) {
        const QString ourFile = ours + u'.' + ending, theirFile = theirs + u'.' + ending;
        bench::Side engineSide;
        engineSide.before = [&] { lines.refresh(); }; // the rows not loaded, as after open
        engineSide.work = [&] {
            return exchange::exportieren(lines, spalten, ourFile, format).zeilen;
        };
        bench::Side plainSide;
        // Each timed run executes its query anew and overwrites the file, so this side needs no
        // before step.
        plainSide.work = [&] {
            return format == exchange::Exportformat::Csv
                       ? plainCsv(plainDb, columns, titles, theirFile)
                       : plainXlsx(plainDb, columns, titles, theirFile);
        };
        const bench::Figure f = bench::compare(ending, runs, engineSide, plainSide);
        printLine(u"%1: exchange::exportieren %2 ms | plain loop %3 ms | ratio %4 (goal <= 1.5)"_s
                      .arg(ending.toUpper())
                      .arg(f.engineMs, 0, 'f', 1)
                      .arg(f.plainMs, 0, 'f', 1)
                      .arg(f.ratio(), 0, 'f', 2));
        printLine(
            u"     files: %1 MB and %2 MB"_s.arg(double(QFileInfo(ourFile).size()) / 1e6, 0, 'f', 1)
                .arg(double(QFileInfo(theirFile).size()) / 1e6, 0, 'f', 1));
        // The park's own size is checked as well, since two sides that miss the same rows would
        // still agree with each other.
        if (f.engineRows != f.plainRows || f.engineRows != size.costLines) {
            printLine(u"     rows differ: export %1, plain %2, park %3"_s.arg(f.engineRows)
                          .arg(f.plainRows)
                          .arg(size.costLines));
            same = false;
        }
        // The files of the last run are compared. XLSX is left to the row count, because zip
        // containers with equal cells need not be equal bytes.
        if (format == exchange::Exportformat::Csv && digest(ourFile) != digest(theirFile)) {
            printLine(u"     the CSV files differ"_s);
            same = false;
        }
    }
    // Drops the last handle first; removeDatabase warns about a connection still in use as long as
    // a QSqlDatabase refers to it.
    plainDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"export_bench_plain"_s);
    return same ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"export_bench"_s);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dataOption(u"data"_s, u"Keep the park in DIR."_s, u"DIR"_s);
    const QCommandLineOption runsOption(u"runs"_s, u"Timed runs per side."_s, u"N"_s, u"3"_s);
    parser.addOptions({dataOption, runsOption});
    // Ends the program by itself on --help or an unknown option, so nothing has been built at that
    // point.
    parser.process(app);
    try {
        const int code = runBench(parser.value(dataOption), parser.value(runsOption).toInt());
        engine::Session::defaultSession().closeDatabases();
        return code;
    } catch (const engine::DatabaseError& e) {
        std::fprintf(stderr, "export_bench: %s\n", qPrintable(e.message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "export_bench: %s\n", e.what());
    }
    // Reached after an exception only; a difference found by runBench ends with the same exit code
    // through the return above.
    return 1;
}
