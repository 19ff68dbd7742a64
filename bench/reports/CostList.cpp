/*
 * Prints the same cost list in two ways so that their times can be compared: through the report
 * engine, and by hand with QPainter. costRows() supplies the data, and both sides take their
 * measures and columns from the constants below. The engine side feeds rows to a project like that
 * of costListProject(), repeating a row when a page is full. The plain side counts the pages
 * first, because each footer names the total, and then draws page by page while PlainList keeps
 * the running sums. A change to the geometry or to the page break rule has to reach both sides, or
 * they no longer do the same work.
 */
#include "CostList.h"

#include "reportengine/Engine.h"

#include <QDate>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;
using namespace reportengine;

namespace bench {

namespace {

// The list's geometry in 0.01 mm, shared by both sides.
constexpr Hmm PageWidth = 21000, PageHeight = 29700;
// Left and Right leave 17500 of the page width, which is exactly the sum of the six column widths.
constexpr Hmm Left = 2000, Top = 1500, Right = 1500, Bottom = 1500;
constexpr Hmm FirstHeader = 2200, Header = 1000, Titles = 600, Row = 500, CarryOver = 600,
              Footer = 700, PageFooter = 800;
constexpr Hmm Pad = 100;
// The field name serves twice: as the placeholder in the project's column and as the name under
// which printWithEngine() defines the value.
struct ColumnSpec {
    const char16_t* title;
    const char16_t* field;
    Hmm width;
    Align align;
    ValueFormat::Kind kind;
    bool sum;
};
// The order is tied to field(), which picks the CostRow member by column index.
constexpr ColumnSpec Columns[] = {
    {u"Datum", u"BelegDatum", 2200, Align::Left, ValueFormat::Kind::Date, false},
    {u"Beleg", u"BelegNr", 1800, Align::Left, ValueFormat::Kind::Text, false},
    {u"Bemerkung", u"Bemerkung", 6000, Align::Left, ValueFormat::Kind::Text, false},
    {u"Reparatur", u"Reparatur", 2600, Align::Right, ValueFormat::Kind::Money, true},
    {u"Benzin", u"Benzin", 2600, Align::Right, ValueFormat::Kind::Money, true},
    {u"Stunden", u"Betriebsstunden", 2300, Align::Right, ValueFormat::Kind::Hours, false},
};

Item text(Hmm x, Hmm y, Hmm w, Hmm h, const QString& content, double size = 0, bool bold = false,
          Align align = Align::Left)
{
    Item item;
    item.x = x;
    item.y = y;
    item.width = w;
    item.height = h;
    item.text = content;
    item.font.pointSize = size;
    item.font.bold = bold;
    item.align = align;
    return item;
}

Band band(Hmm height, std::vector<Item> items)
{
    return {true, height, std::move(items), {}};
}

// Expects an index from 0 to 5 in the order of Columns. The reference points into the row and
// lives only as long as the row does.
const QString& field(const CostRow& row, int column)
{
    const QString* fields[] = {&row.date,   &row.voucher, &row.text,
                               &row.repair, &row.fuel,    &row.hours};
    return *fields[column];
}

} // namespace

std::vector<CostRow> costRows(int count)
{
    const QString texts[] = {
        u"Hydraulikschlauch getauscht"_s,
        u"Ölwechsel Motor"_s,
        u"Diesel"_s,
        u"Reifen vorne links"_s,
        u"Inspektion 500 h"_s,
        u"Filter und Kleinteile"_s,
        u"Zahnriemen"_s,
        u"Batterie"_s,
    };
    std::vector<CostRow> rows;
    rows.reserve(std::size_t(count));
    const QDate start(2004, 1, 5);
    // Everything derives from i. Row 1 is a repair of 7919 cents, written "79,19"; row 3 has no
    // repair but fuel of "43,5". A row thus fills one of the two amount columns and leaves the
    // other empty, and the date moves on every seven rows.
    for (int i = 0; i < count; ++i) {
        CostRow row;
        row.date = start.addDays(i / 7).toString(u"dd.MM.yyyy"_s);
        row.voucher = u"R-%1"_s.arg(10000 + i);
        row.text = texts[i % 8];
        const int cents = (i * 7919) % 250000;
        row.repair = i % 3 ? u"%1,%2"_s.arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'))
                           : QString();
        row.fuel = i % 3 ? QString() : u"%1,5"_s.arg(40 + i % 60);
        row.hours = QString::number(12000 + i);
        rows.push_back(std::move(row));
    }
    return rows;
}

Project costListProject()
{
    Project p;
    p.title = u"Variable Kosten"_s;
    p.page = {PageWidth, PageHeight, Left, Top, Right, Bottom, {}, {}};
    const Hmm width = PageWidth - Left - Right;
    p.pageHeaderFirst = band(
        FirstHeader, {text(0, 0, width, 900, u"Variable Kosten"_s, 16, true),
                      text(0, 1100, width, 500, u"Maschine {IdentNummer}, {Hersteller/Typ}"_s)});
    Item rule;
    rule.kind = Item::Kind::Line;
    rule.y = 2000;
    rule.width = width;
    p.pageHeaderFirst.items.push_back(rule);
    p.pageHeader =
        band(Header, {text(0, 0, width, 500, u"Variable Kosten {IdentNummer} (Fortsetzung)"_s)});
    p.columnTitleHeight = Titles;
    p.dataRow = band(Row, {});
    p.carryOver = band(CarryOver, {text(Pad, 100, 3000, 400, u"Übertrag"_s)});
    p.tableFooter = band(Footer, {text(Pad, 150, 3000, 400, u"Summe"_s, 0, true)});
    p.pageFooter =
        band(PageFooter,
             {text(0, 300, width, 400, u"Seite {Seite} von {Seiten}"_s, 0, false, Align::Right)});
    // Built from Columns so that widths, formats and sums match what PlainList draws.
    for (const ColumnSpec& c : Columns) {
        Column column;
        column.title = QString::fromUtf16(c.title);
        column.content = u'{' + QString::fromUtf16(c.field) + u'}';
        column.width = c.width;
        column.align = c.align;
        column.format.kind = c.kind;
        column.sum = c.sum;
        p.columns.push_back(column);
    }
    return p;
}

qint64 printWithEngine(const std::vector<CostRow>& rows, const QString& projectDirectory,
                       const QString& pdfFile, bool previewOnly, int* pages)
{
    BatchFrontend frontend;
    frontend.options.fileName = pdfFile;
    Engine engine(frontend);
    engine.setDefaultProjectDirectory(projectDirectory);
    engine.defineVariableStart();
    engine.defineVariable(u"IdentNummer"_s, u"B-101"_s);
    engine.defineVariable(u"Hersteller/Typ"_s, u"Liebherr A 904"_s);
    QString names[std::size(Columns)];
    // Converted once here, since the row loop needs the names for each row.
    for (std::size_t c = 0; c < std::size(Columns); ++c)
        names[c] = QString::fromUtf16(Columns[c].field);
    // Fields are declared before the print job starts, with the first row's values or empty ones
    // when there are no rows. The loop below redefines them row by row.
    engine.defineFieldStart();
    for (std::size_t c = 0; c < std::size(Columns); ++c)
        engine.defineField(names[c], rows.empty() ? QString() : field(rows[0], int(c)));

    const Destination destination = previewOnly ? Destination::Preview : Destination::Printer;
    // If either step does not return Ok, the job is still closed with printEnd() before the
    // failure is reported.
    if (engine.printWithBoxStart(ProjectType::List, u"VarKost.lst"_s, destination, nullptr,
                                 u"Drucke..."_s) != Ok ||
        engine.printOptionsDialog(nullptr, u"Drucke"_s) != Ok) {
        engine.printEnd(0);
        return -1;
    }
    QString printer, port;
    engine.printerInfo(printer, port);
    const QString boxText = u"Drucke auf "_s + printer;
    const int last = engine.printGetOption(OptionLastPage);
    const qint64 n = qint64(rows.size());
    qint64 i = 0;
    int r = Ok;
    // The outer loop handles pages, the inner one rows. When printFields() returns PageFull, i
    // stays where it is, so after the next print() the same row is sent again. Any other result
    // than Ok or PageFull ends both loops, as does passing the last page chosen in the options.
    while (last >= engine.currentPage() && i < n && (r == Ok || r == PageFull)) {
        r = engine.print();
        while (last >= engine.currentPage() && i < n && r == Ok) {
            engine.setBoxText(boxText, int(i * 100 / n));
            // Fields that the project does not use are skipped, which saves defining them for each
            // row.
            for (std::size_t c = 0; c < std::size(Columns); ++c)
                if (engine.isFieldUsed(names[c]))
                    engine.defineField(names[c], field(rows[std::size_t(i)], int(c)));
            r = engine.printFields();
            if (r == Ok)
                ++i;
        }
    }
    // PageFull here means that the end of the table needs another page, so the call is repeated
    // once.
    if (engine.printFieldsEnd() == PageFull)
        engine.printFieldsEnd();
    if (engine.printEnd(0) != Ok)
        return -1;
    if (pages)
        *pages = engine.lastDocument().pageCount();
    return i;
}

namespace {

// The plain side's page: every piece drawn directly, positions worked out by hand.
class PlainList {
public:
    PlainList(QPainter& painter, int pageCount)
        : painter_(painter), pageCount_(pageCount), normal_(font(9, false)), bold_(font(9, true)),
          title_(font(16, true)), normalMetrics_(normal_), boldMetrics_(bold_),
          locale_(QLocale::German, QLocale::Germany)
    {
        // The painter is scaled to 0.01 mm, so this pen is 0.1 mm wide.
        painter_.setPen(QPen(Qt::black, 10));
    }

    static QFont font(double points, bool bold)
    {
        QFont f(u"DejaVu Sans"_s);
        // The size is set in pixels because one pixel is one unit of 0.01 mm under the painter's
        // scale. 9 points become 9 * 2540 / 72 = 317.5, rounded to 318.
        f.setPixelSize(int(std::lround(points * 2540.0 / 72.0)));
        f.setBold(bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }

    // Returns the top of the first row: 4300 on page 1, and 3700 on later pages, whose header is
    // shorter but which open with the carry-over. That line shows the sums so far, so all rows of
    // the earlier pages must have been drawn already.
    Hmm beginPage(int page)
    {
        Hmm y = Top;
        if (page == 1) {
            draw(title_, u"Variable Kosten"_s, Left, y);
            draw(normal_, u"Maschine B-101, Liebherr A 904"_s, Left, y + 1100);
            painter_.drawLine(QPointF(Left, y + 2000), QPointF(PageWidth - Right, y + 2000));
            y += FirstHeader;
        } else {
            draw(normal_, u"Variable Kosten B-101 (Fortsetzung)"_s, Left, y);
            y += Header;
        }
        tableTop_ = y;
        painter_.drawLine(QPointF(Left, y), QPointF(PageWidth - Right, y));
        Hmm x = Left;
        for (const ColumnSpec& c : Columns) {
            cell(bold_, QString::fromUtf16(c.title), x, c.width, c.align, y + 114);
            x += c.width;
        }
        y += Titles;
        painter_.drawLine(QPointF(Left, y), QPointF(PageWidth - Right, y));
        if (page > 1)
            y = totals(u"Übertrag"_s, y, CarryOver);
        return y;
    }

    // Parses and formats the values again, as German text: "43,5" becomes "43,50" and hours of
    // "12000" become "12.000". Empty values stay empty, and text that is not a number is shown
    // unchanged and left out of the sums.
    Hmm row(const CostRow& row, Hmm y)
    {
        Hmm x = Left;
        for (int c = 0; c < int(std::size(Columns)); ++c) {
            const ColumnSpec& column = Columns[c];
            const QString& value = field(row, c);
            QString shown = value;
            if (column.kind == ValueFormat::Kind::Date) {
                shown = QDate::fromString(value, u"dd.MM.yyyy"_s).toString(u"dd.MM.yyyy"_s);
            } else if (column.kind != ValueFormat::Kind::Text && !value.isEmpty()) {
                bool ok = false;
                const double number = locale_.toDouble(value, &ok);
                if (ok && column.kind == ValueFormat::Kind::Money)
                    shown = locale_.toString(number, 'f', 2);
                else if (ok)
                    shown = locale_.toString(qint64(std::llround(number)));
                // Adds the parsed number, not the rounded text. The sums run on over page ends,
                // which makes them usable for carry-over and final total alike.
                if (ok && column.sum)
                    sums_[c] += number;
            }
            cell(normal_, shown, x, column.width, column.align, y + 64);
            x += column.width;
        }
        y += Row;
        painter_.drawLine(QPointF(Left, y), QPointF(PageWidth - Right, y));
        return y;
    }

    // The column lines are drawn last because their length is known only when the page is full.
    // They reach down to y, so a carry-over printed here stands below the grid, while the final
    // total, drawn before this call, lies inside it.
    void endPage(int page, Hmm y, bool continues)
    {
        Hmm x = Left;
        for (const ColumnSpec& c : Columns) {
            painter_.drawLine(QPointF(x, tableTop_), QPointF(x, y));
            x += c.width;
        }
        painter_.drawLine(QPointF(x, tableTop_), QPointF(x, y));
        if (continues)
            totals(u"Übertrag"_s, y, CarryOver);
        const QString footer = u"Seite %1 von %2"_s.arg(page).arg(pageCount_);
        // The box is widened by Pad on both sides to cancel the padding in cell(), so the text
        // ends exactly at the right margin, at 19500.
        cell(normal_, footer, Left - Pad, PageWidth - Left - Right + 2 * Pad, Align::Right,
             PageHeight - Bottom - PageFooter + 300);
    }

    // Prints the current sums without resetting them. The height only moves the returned position.
    Hmm totals(const QString& label, Hmm y, Hmm height)
    {
        draw(normal_, label, Left + Pad, y + 100);
        Hmm x = Left;
        for (int c = 0; c < int(std::size(Columns)); ++c) {
            if (Columns[c].sum)
                cell(bold_, locale_.toString(sums_[c], 'f', 2), x, Columns[c].width,
                     Columns[c].align, y + 114);
            x += Columns[c].width;
        }
        return y + height;
    }

private:
    void draw(const QFont& f, const QString& text, Hmm x, Hmm top)
    {
        painter_.setFont(f);
        // drawText() expects the baseline, so the ascent is added to the top edge.
        painter_.drawText(QPointF(x, top + QFontMetricsF(f).ascent()), text);
    }

    void cell(const QFont& f, const QString& text, Hmm x, Hmm width, Align align, Hmm top)
    {
        if (text.isEmpty())
            return;
        // The font is recognised by its address. A copy of normal_ would get the bold metrics and
        // be misplaced when aligned right.
        const QFontMetricsF& metrics = &f == &normal_ ? normalMetrics_ : boldMetrics_;
        painter_.setFont(f);
        qreal left = x + Pad;
        if (align == Align::Right)
            left = x + width - Pad - metrics.horizontalAdvance(text);
        painter_.drawText(QPointF(left, top + metrics.ascent()), text);
    }

    QPainter& painter_;
    int pageCount_;
    QFont normal_, bold_, title_;
    // Must stay below the fonts: members are initialised in the order of declaration, and the
    // metrics are built from normal_ and bold_.
    QFontMetricsF normalMetrics_, boldMetrics_;
    QLocale locale_;
    // Indexed like Columns; entries of columns without a sum stay 0.
    double sums_[std::size(Columns)] = {};
    Hmm tableTop_ = 0;
};

// Where the rows break: rows per page from the fixed heights, the footer after the last
// row or on a page of its own.
int plainPageCount(qint64 rows)
{
    // These limits and the two tests below repeat those in printWithQPainter(). If they drift
    // apart, the "von" number in the footers is wrong.
    const Hmm rowLimit = PageHeight - Bottom - PageFooter - CarryOver;
    const Hmm endLimit = PageHeight - Bottom - PageFooter;
    int pages = 1;
    Hmm y = Top + FirstHeader + Titles;
    for (qint64 i = 0; i < rows; ++i) {
        // Room for a carry-over is kept free under the last row. Page 1 takes (26800 - 4300) / 500
        // = 45 rows, a later page 46.
        if (y + Row > rowLimit) {
            ++pages;
            y = Top + Header + Titles + CarryOver;
        }
        y += Row;
    }
    // With 44 rows the total ends at 27000 and fits on page 1. With 45 it would end at 27500, past
    // 27400, and moves to page 2.
    return y + Footer > endLimit ? pages + 1 : pages;
}

} // namespace

qint64 printWithQPainter(const std::vector<CostRow>& rows, const QString& pdfFile, int* pages)
{
    const int pageCount = plainPageCount(qint64(rows.size()));
    QPdfWriter writer(pdfFile);
    writer.setResolution(1200);
    writer.setTitle(u"Variable Kosten"_s);
    writer.setCreator(u"Kestrova"_s);
    // Zero margins put the origin at the paper's corner, as the constants include the margins
    // themselves.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                     QPageLayout::Millimeter));
    QPainter painter(&writer);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Maps 2540 units to one inch, so that all drawing can use 0.01 mm.
    painter.scale(writer.logicalDpiX() / 2540.0, writer.logicalDpiY() / 2540.0);

    PlainList list(painter, pageCount);
    const Hmm rowLimit = PageHeight - Bottom - PageFooter - CarryOver;
    const Hmm endLimit = PageHeight - Bottom - PageFooter;
    int page = 1;
    Hmm y = list.beginPage(page);
    qint64 drawn = 0;
    for (const CostRow& row : rows) {
        if (y + Row > rowLimit) {
            // The order matters: endPage() still draws on the old page, and beginPage() needs the
            // new one.
            list.endPage(page, y, true);
            writer.newPage();
            y = list.beginPage(++page);
        }
        y = list.row(row, y);
        ++drawn;
    }
    // The total does not fit, so it goes to a page that holds a carry-over but no rows.
    if (y + Footer > endLimit) {
        list.endPage(page, y, true);
        writer.newPage();
        y = list.beginPage(++page);
    }
    // Drawn before endPage() so that the column lines include the total's band.
    y = list.totals(u"Summe"_s, y, Footer);
    list.endPage(page, y, false);
    painter.end();
    if (pages)
        *pages = page;
    return drawn;
}

} // namespace bench
