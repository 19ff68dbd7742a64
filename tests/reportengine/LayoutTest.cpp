// The layout pass: what lands on which page, checked on the drawing primitives.

#include "reportengine/Layout.h"
#include "reportengine/DocumentData.h"
#include "reportengine/Project.h"

#include "util/QtPrinters.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace reportengine;

namespace {

using Fields = std::map<QString, QString>;

Item textItem(Hmm x, Hmm y, Hmm w, Hmm h, const QString& text, Align align = Align::Left)
{
    Item item;
    item.kind = Item::Kind::Text;
    item.x = x;
    item.y = y;
    item.width = w;
    item.height = h;
    item.text = text;
    item.align = align;
    return item;
}

Band band(Hmm height, std::vector<Item> items = {})
{
    Band b;
    b.present = true;
    b.height = height;
    b.items = std::move(items);
    return b;
}

// A4 portrait, 175 x 267 mm printable; a header of 20 mm, column titles of 8 mm, rows of
// at least 10 mm, a page footer of 10 mm.
Project listProject()
{
    Project p;
    p.title = u"Var. Kosten"_s;
    p.pageHeader = band(2000, {textItem(0, 0, 10000, 600, u"Kopf {IdentNummer}"_s)});
    p.pageFooter =
        band(1000, {textItem(0, 300, 17500, 500, u"Seite {Seite} von {Seiten}"_s, Align::Right)});
    p.columnTitleHeight = 800;
    p.dataRow = band(1000);
    p.columns.push_back({u"Datum"_s,
                         u"{BelegDatum}"_s,
                         3000,
                         Align::Left,
                         {ValueFormat::Kind::Date, 0, true, {}, {}},
                         false,
                         {}});
    p.columns.push_back({u"Text"_s, u"{Bemerkung}"_s, 8000, Align::Left, {}, false, {}});
    p.columns.push_back({u"Betrag"_s,
                         u"{Betrag}"_s,
                         3000,
                         Align::Right,
                         {ValueFormat::Kind::Money, 0, true, {}, {}},
                         true,
                         {}});
    return p;
}

// The same with every column's width set by hand, as printed exactly.
Project fixedListProject()
{
    Project p = listProject();
    for (Column& c : p.columns)
        c.fixedWidth = true;
    return p;
}

const Hmm PrintableTop = 1500;
const Hmm PrintableBottom = 29700 - 1500;

struct Result {
    std::shared_ptr<DocumentData> data;
    int pageFulls = 0;
    int rowsOnFirstPage = 0;
    int rowsPerPage = 0;
};

// Lays out the rows the way the engine's caller does: a row that does not fit is offered
// again on a new page, and so is the table's end.
Result layOut(const Project& project, const std::vector<Fields>& rows,
              const Fields& variables = {{u"IdentNummer"_s, u"B-101"_s}})
{
    ValueTable fieldTable, variableTable;
    for (const auto& [name, value] : variables)
        variableTable.set(name, value);
    Result result;
    Layout layout(project, fieldTable, variableTable, QDate(2026, 12, 24));
    for (const Fields& row : rows) { // as the driver shows every row before the first page
        for (const auto& [name, value] : row)
            fieldTable.set(name, value);
        layout.sampleRow();
    }
    result.rowsOnFirstPage = layout.rowsOnFirstPage();
    result.rowsPerPage = layout.rowsPerPage();
    layout.beginPage();
    for (const Fields& row : rows) {
        for (const auto& [name, value] : row)
            fieldTable.set(name, value);
        if (!layout.addRow()) {
            ++result.pageFulls;
            layout.beginPage();
            EXPECT_TRUE(layout.addRow()) << "a row must fit on a new page";
        }
    }
    if (!layout.addTableEnd()) {
        layout.beginPage();
        EXPECT_TRUE(layout.addTableEnd());
    }
    result.data = layout.finish();
    return result;
}

std::vector<Fields> amounts(int count, const QString& amount = u"0,10"_s)
{
    std::vector<Fields> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({{u"BelegDatum"_s, u"2004-03-15"_s},
                        {u"Bemerkung"_s, u"Beleg %1"_s.arg(i)},
                        {u"Betrag"_s, amount}});
    return rows;
}

const DocumentData& dataOf(const Result& r)
{
    return *r.data;
}

std::vector<const Primitive*> texts(const DocumentData& d, std::size_t page,
                                    const QString& text = {})
{
    std::vector<const Primitive*> found;
    for (const Primitive& p : d.pages.at(page))
        if (p.kind == Primitive::Kind::Text &&
            (text.isEmpty() || d.texts[std::size_t(p.index)] == text))
            found.push_back(&p);
    return found;
}

const Primitive* firstText(const DocumentData& d, std::size_t page, const QString& text)
{
    const auto found = texts(d, page, text);
    return found.empty() ? nullptr : found.front();
}

int rowsOn(const DocumentData& d, std::size_t page)
{
    int rows = 0;
    for (const Primitive* p : texts(d, page))
        rows += d.texts[std::size_t(p->index)].startsWith(u"Beleg "_s);
    return rows;
}

// "2,30" for 23 rows of 0,10
QString dimes(int count)
{
    return u"%1,%2"_s.arg(count / 10).arg(count % 10) + u'0';
}

TEST(ListLayout, FillsPagesWithAsManyRowsAsTheEstimateSays)
{
    const Result r = layOut(listProject(), amounts(50));
    const DocumentData& d = dataOf(r);
    // 267 mm printable less header 20, titles 8 and footer 10 leave 229 mm: 22 rows of 10 mm.
    EXPECT_EQ(r.rowsOnFirstPage, 22);
    EXPECT_EQ(r.rowsPerPage, 22);
    ASSERT_EQ(d.pages.size(), 3u);
    EXPECT_EQ(rowsOn(d, 0), 22);
    EXPECT_EQ(rowsOn(d, 1), 22);
    EXPECT_EQ(rowsOn(d, 2), 6);
    EXPECT_EQ(r.pageFulls, 2);
    for (const Primitive* p : texts(d, 0))
        EXPECT_LE(p->y + p->h, PrintableBottom);
}

TEST(ListLayout, RepeatsHeaderTableHeaderAndColumnTitlesOnEveryPage)
{
    Project p = listProject();
    p.pageHeaderFirst = band(3000, {textItem(0, 0, 10000, 600, u"Erste Seite"_s)});
    p.tableHeader = band(500, {textItem(0, 0, 10000, 400, u"Kosten der Maschine"_s)});
    const Result r = layOut(p, amounts(50));
    const DocumentData& d = dataOf(r);
    ASSERT_GE(d.pages.size(), 3u);
    for (std::size_t page = 0; page < d.pages.size(); ++page) {
        // the first page has its own header, 10 mm taller
        const Hmm header = page == 0 ? 3000 : 2000;
        ASSERT_EQ(firstText(d, page, u"Erste Seite"_s) != nullptr, page == 0);
        ASSERT_EQ(firstText(d, page, u"Kopf B-101"_s) != nullptr, page > 0);
        const Primitive* tableHeader = firstText(d, page, u"Kosten der Maschine"_s);
        ASSERT_TRUE(tableHeader) << "page " << page;
        EXPECT_EQ(tableHeader->y, PrintableTop + header);
        for (const QString& title : {u"Datum"_s, u"Text"_s, u"Betrag"_s}) {
            const Primitive* t = firstText(d, page, title);
            ASSERT_TRUE(t) << title.toStdString() << " on page " << page;
            EXPECT_GT(t->y, PrintableTop + header + 500 - 1);
            EXPECT_LT(t->y, PrintableTop + header + 500 + 800);
            EXPECT_TRUE(d.fonts[t->font].bold());
        }
    }
}

TEST(ListLayout, FormatsCellsAndAlignsThemInTheirColumns)
{
    const Result r = layOut(fixedListProject(), amounts(1, u"1234.56"_s));
    const DocumentData& d = dataOf(r);
    const Primitive* date = firstText(d, 0, u"15.03.2004"_s);
    const Primitive* money = firstText(d, 0, u"1.234,56"_s);
    ASSERT_TRUE(date);
    ASSERT_TRUE(money);
    EXPECT_EQ(date->align, Align::Left);
    EXPECT_EQ(money->align, Align::Right);
    EXPECT_EQ(date->y, money->y); // one row
    // in their columns: Datum from 20 mm, Betrag from 20 + 30 + 80 mm, inside the padding
    EXPECT_GT(date->x, 2000);
    EXPECT_LE(date->x + date->w, 2000 + 3000);
    EXPECT_GT(money->x, 2000 + 11000);
    EXPECT_LE(money->x + money->w, 2000 + 14000);
}

TEST(ListLayout, PageFooterAtTheBottomOfEveryPageWithThePageCountMarker)
{
    const Result r = layOut(listProject(), amounts(50));
    const DocumentData& d = dataOf(r);
    for (std::size_t page = 0; page < d.pages.size(); ++page) {
        const QString expected = u"Seite %1 von "_s.arg(page + 1) + PageCountMarker;
        const Primitive* footer = firstText(d, page, expected);
        ASSERT_TRUE(footer) << "page " << page;
        EXPECT_TRUE(footer->flags & Primitive::PageCount);
        EXPECT_EQ(footer->y, PrintableBottom - 1000 + 300);
        EXPECT_EQ(footer->align, Align::Right);
    }
    // Only texts holding the marker carry the flag.
    for (const Primitive* p : texts(d, 0)) {
        if (p->flags & Primitive::PageCount) {
            EXPECT_TRUE(d.texts[std::size_t(p->index)].contains(PageCountMarker));
        }
    }
}

TEST(ListLayout, CarryOverShowsRunningTotalsAtFootAndHeadAndTheFooterTheTotal)
{
    Project p = listProject();
    p.carryOver = band(700, {textItem(0, 100, 3000, 500, u"Übertrag"_s)});
    p.tableFooter = band(700, {textItem(0, 100, 3000, 500, u"Summe"_s)});
    const Result r = layOut(p, amounts(50));
    const DocumentData& d = dataOf(r);
    ASSERT_EQ(d.pages.size(), 3u);
    // Carry-over at foot and head take 7 mm each: fewer rows than without it.
    EXPECT_EQ(r.rowsOnFirstPage, 22); // 229 - 7 = 222 mm
    EXPECT_EQ(r.rowsPerPage, 21);     // 229 - 14 = 215 mm

    int before = 0;
    for (std::size_t page = 0; page < d.pages.size(); ++page) {
        const int rows = rowsOn(d, page);
        const auto labels = texts(d, page, u"Übertrag"_s);
        const bool last = page + 1 == d.pages.size();
        ASSERT_EQ(labels.size(), std::size_t((page > 0 ? 1 : 0) + (last ? 0 : 1)))
            << "page " << page;
        if (page > 0) { // at the head, above the first row: the total so far
            const Primitive* head = firstText(d, page, dimes(before));
            ASSERT_TRUE(head) << "page " << page;
            EXPECT_LT(head->y, firstText(d, page, u"Beleg %1"_s.arg(before + 1))->y);
        }
        before += rows;
        if (!last) { // at the foot, below the last row: the total with this page's rows
            const Primitive* foot = firstText(d, page, dimes(before));
            ASSERT_TRUE(foot) << "page " << page;
            EXPECT_GT(foot->y, firstText(d, page, u"Beleg %1"_s.arg(before))->y);
            EXPECT_LE(foot->y + foot->h, PrintableBottom - 1000);
        }
    }
    EXPECT_EQ(before, 50);
    ASSERT_TRUE(firstText(d, 2, u"Summe"_s));
    const Primitive* total = firstText(d, 2, u"5,00"_s);
    ASSERT_TRUE(total);
    EXPECT_EQ(total->align, Align::Right);
    EXPECT_GT(total->y, firstText(d, 2, u"Beleg 50"_s)->y);
}

TEST(ListLayout, TotalsAreExactInFixedPoint)
{
    Project p = listProject();
    p.tableFooter = band(700);
    const Result r = layOut(p, amounts(30));
    EXPECT_TRUE(firstText(dataOf(r), r.data->pages.size() - 1, u"3,00"_s));
}

TEST(ListLayout, WideCellsWrapInsideTheirColumnAndTheRowGrows)
{
    const QString words = u"Hydraulikschlauch am Ausleger getauscht, Filter und Öl "
                          "gewechselt, Probefahrt ohne Befund"_s;
    std::vector<Fields> rows = amounts(2);
    rows[0][u"Bemerkung"_s] = words;
    const Result r = layOut(fixedListProject(), rows);
    const DocumentData& d = dataOf(r);
    std::vector<const Primitive*> lines;
    QStringList parts;
    for (const Primitive* p : texts(d, 0)) {
        const Hmm columnLeft = 2000 + 3000;
        if (p->x >= columnLeft && p->x < columnLeft + 8000 && p->y > PrintableTop + 2800 &&
            !d.texts[std::size_t(p->index)].startsWith(u"Beleg"_s)) {
            lines.push_back(p);
            parts << d.texts[std::size_t(p->index)];
        }
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(parts.join(u' '), words);
    for (const Primitive* p : lines) {
        const QFontMetricsF metrics(d.fonts[p->font]);
        EXPECT_LE(metrics.horizontalAdvance(d.texts[std::size_t(p->index)]), p->w + 1);
        EXPECT_LE(p->x + p->w, 2000 + 3000 + 8000);
    }
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i]->y, lines[i - 1]->y + lines[i - 1]->h);
    // The next row starts below the last wrapped line.
    const Primitive* next = firstText(d, 0, u"Beleg 2"_s);
    ASSERT_TRUE(next);
    EXPECT_GE(next->y, lines.back()->y + lines.back()->h);
}

// Cells are measured quickly from their characters and exactly only near the edge: no line
// may end up wider than its column, whatever the letters (kerning pairs, ligatures, tabs).
TEST(ListLayout, NoCellLineIsWiderThanItsColumn)
{
    const QString pieces[] = {u"AV"_s, u"To"_s,    u"Wa"_s,   u"ffi"_s, u"Ärger"_s, u"ß"_s,
                              u"LT"_s, u"\t"_s,    u"W"_s,    u"i"_s,   u"yY"_s,    u"ﬂ"_s,
                              u" "_s,  u"1.234"_s, u"Łódź"_s, u"ŒŸ"_s,  u"€"_s,     u"-"_s};
    std::mt19937 random(1234);
    std::vector<Fields> rows;
    for (int i = 0; i < 300; ++i) {
        QString text;
        const int length = 1 + int(random() % 40);
        for (int k = 0; k < length; ++k)
            text += pieces[random() % std::size(pieces)];
        rows.push_back({{u"BelegDatum"_s, text}, {u"Bemerkung"_s, text}, {u"Betrag"_s, text}});
    }
    const Result r = layOut(listProject(), rows);
    const DocumentData& d = dataOf(r);
    int lines = 0;
    for (const auto& page : d.pages) {
        for (const Primitive& p : page) {
            if (p.kind != Primitive::Kind::Text || p.y < PrintableTop + 2800 ||
                p.y > PrintableBottom - 1000)
                continue;
            const QFontMetricsF metrics(d.fonts[p.font]);
            EXPECT_LE(metrics.horizontalAdvance(d.texts[std::size_t(p.index)]), p.w + 0.5)
                << d.texts[std::size_t(p.index)].toStdString();
            ++lines;
        }
    }
    EXPECT_GT(lines, 300);
}

// The widths come from the rows and the titles: a voucher number, an amount and its total
// never break, a title takes at most two lines broken between its words, and all titles
// have the one size of the project's title font.
TEST(ColumnFit, ValuesStayWholeAndTitlesShareOneSize)
{
    Project p = listProject();
    p.tableFooter = band(600);
    p.columns[0].width = 1000; // far too narrow for "15.03.2004" as designed
    p.columns[1] = {u"Beleg-Nr."_s, u"{BelegNummer}"_s, 1000, Align::Left, {}, false, {}};
    p.columns.push_back({u"Bemerkung"_s, u"{Bemerkung}"_s, 12000, Align::Left, {}, false, {}});
    p.columns[2].title = u"Untersuchungskosten extern"_s;
    p.columns[2].width = 1000;
    std::vector<Fields> rows;
    for (int i = 1; i <= 20; ++i)
        rows.push_back({{u"BelegDatum"_s, u"2024-03-15"_s},
                        {u"BelegNummer"_s, u"R23-%1"_s.arg(i, 6, 10, QChar(u'0'))},
                        {u"Betrag"_s, u"1234,56"_s},
                        {u"Bemerkung"_s, u"Hydraulik-Schlauch getauscht"_s}});
    const Result r = layOut(p, rows);
    const DocumentData& d = dataOf(r);

    for (int i = 1; i <= 20; ++i) {
        const QString number = u"R23-%1"_s.arg(i, 6, 10, QChar(u'0'));
        EXPECT_EQ(texts(d, 0, number).size(), 1u) << qPrintable(number) << " is broken";
    }
    EXPECT_EQ(texts(d, 0, u"15.03.2024"_s).size(), 20u);
    // 20 x 1.234,56 = 24.691,20, the total in the footer, whole
    EXPECT_NE(firstText(d, d.pages.size() - 1, u"24.691,20"_s), nullptr);
    // the long title on one line, as the table has room for it, or at most broken at its
    // space; never inside the word
    const Primitive* first = firstText(d, 0, u"Untersuchungskosten extern"_s);
    if (!first) {
        first = firstText(d, 0, u"Untersuchungskosten"_s);
        const Primitive* second = firstText(d, 0, u"extern"_s);
        ASSERT_TRUE(first && second) << "the title is broken inside a word";
        EXPECT_GT(second->y, first->y);
    }
    // one size for every title
    const QStringList titles = {u"Datum"_s, u"Beleg-Nr."_s, u"Bemerkung"_s};
    for (const QString& title : titles) {
        const Primitive* t = firstText(d, 0, title);
        ASSERT_NE(t, nullptr) << qPrintable(title);
        EXPECT_EQ(d.fonts[t->font], d.fonts[first->font]) << qPrintable(title);
    }
    // the narrow columns took their room from the remark, which still has enough for one
    // line: every row is one line high and all 20 fit on the page
    EXPECT_EQ(texts(d, 0, u"Hydraulik-Schlauch getauscht"_s).size(), 20u);
    EXPECT_EQ(r.pageFulls, 0);
}

// A text column takes from what is left and wraps at spaces and between the parts of a
// hyphenated word; the codes beside it keep their one line.
TEST(ColumnFit, ARemarkWrapsBetweenWordsWhenTheTableIsNarrow)
{
    Project p = listProject();
    p.columns[1] = {u"Bemerkung"_s, u"{Bemerkung}"_s, 3500, Align::Left, {}, false, {}};
    const QString remark = u"Hydraulik-Schlauch am Ausleger links getauscht, Dichtungen neu"_s;
    const Result r = layOut(
        p,
        {{{u"BelegDatum"_s, u"2024-03-15"_s}, {u"Bemerkung"_s, remark}, {u"Betrag"_s, u"99,5"_s}}});
    const DocumentData& d = dataOf(r);
    QStringList lines;
    for (const Primitive* t : texts(d, 0)) {
        const QString& text = d.texts[std::size_t(t->index)];
        if (remark.contains(text) && text.size() > 2)
            lines << text;
    }
    ASSERT_GE(lines.size(), 2) << qPrintable(lines.join(u'|'));
    // the lines put together give the remark: broken only after a space or a hyphen
    QString joined;
    for (const QString& line : lines) {
        if (!joined.isEmpty() && !joined.endsWith(u'-'))
            joined += u' ';
        joined += line;
    }
    EXPECT_EQ(joined, remark);
    for (const QString& line : lines.mid(0, lines.size() - 1))
        EXPECT_TRUE(remark.contains(line + u' ') || line.endsWith(u'-')) << qPrintable(line);
    EXPECT_EQ(texts(d, 0, u"15.03.2024"_s).size(), 1u);
}

// When even the least widths are more than the table's width, titles, cells and totals are
// set smaller by one factor and nothing breaks; a column set by hand keeps its width.
TEST(ColumnFit, ATableTooNarrowForItsValuesIsSetSmallerAsAWhole)
{
    Project p = listProject();
    for (Column& c : p.columns)
        c.width = 1200; // 36 mm for all three
    p.columns[1].content = u"{BelegNummer}"_s;
    p.columns[1].title = u"Beleg-Nr."_s;
    p.columns[2].title = u"Sonstige Kosten3"_s;
    std::vector<Fields> rows;
    for (int i = 1; i <= 5; ++i)
        rows.push_back({{u"BelegDatum"_s, u"2024-03-15"_s},
                        {u"BelegNummer"_s, u"WERKSTATT-RECHNUNG-2024-00000%1"_s.arg(i)},
                        {u"Betrag"_s, u"123456,78"_s}});
    const Result r = layOut(p, rows);
    const DocumentData& d = dataOf(r);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(texts(d, 0, u"WERKSTATT-RECHNUNG-2024-00000%1"_s.arg(i)).size(), 1u);
    const Primitive* date = firstText(d, 0, u"15.03.2024"_s);
    const Primitive* code = firstText(d, 0, u"WERKSTATT-RECHNUNG-2024-000001"_s);
    const Primitive* title = firstText(d, 0, u"Datum"_s);
    const Primitive* header = firstText(d, 0, u"Kopf B-101"_s);
    ASSERT_TRUE(date && code && title && header);
    EXPECT_EQ(d.fonts[date->font], d.fonts[code->font]);
    // smaller than the project's 9 pt, which the header keeps
    EXPECT_LT(d.fonts[date->font].pixelSize(), d.fonts[header->font].pixelSize());
    EXPECT_LT(d.fonts[title->font].pixelSize(), d.fonts[header->font].pixelSize());
    // the two-word title at its least width: two lines, broken at the space
    const Primitive* word1 = firstText(d, 0, u"Sonstige"_s);
    const Primitive* word2 = firstText(d, 0, u"Kosten3"_s);
    ASSERT_TRUE(word1 && word2) << "the title is broken inside a word";
    EXPECT_GT(word2->y, word1->y);
    EXPECT_EQ(d.fonts[word1->font], d.fonts[title->font]);
    // the grid keeps the designed width of 36 mm
    qreal right = 0;
    for (const Primitive& line : d.pages[0])
        if (line.kind == Primitive::Kind::Line && line.w == 0)
            right = std::max<qreal>(right, line.x);
    EXPECT_EQ(right, 2000 + 3600); // left margin + table

    ValueTable none;
    Project fixed = p;
    fixed.columns[0].fixedWidth = true;
    Layout layout(fixed, none, none, QDate(2026, 12, 24));
    const std::vector<Hmm> widths = layout.columnWidths();
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(widths[0], 1200);
    EXPECT_EQ(widths[1] + widths[2], 2400);
}

TEST(ListLayout, ARowTallerThanAPageIsSplitAndContinuesOnTheNextPages)
{
    QStringList memo;
    for (int i = 1; i <= 200; ++i)
        memo << u"Zeile %1"_s.arg(i);
    std::vector<Fields> rows = amounts(3);
    rows[1][u"Bemerkung"_s] = memo.join(u'\n');
    Project p = listProject();
    p.carryOver = band(700, {textItem(0, 100, 3000, 500, u"Übertrag"_s)});
    const Result r = layOut(p, rows);
    const DocumentData& d = dataOf(r);
    // The memo row does not fit below row 1: page full, then it is split from a new page.
    EXPECT_EQ(r.pageFulls, 1);
    ASSERT_GE(d.pages.size(), 4u);
    int next = 1;
    for (std::size_t page = 1; page < d.pages.size(); ++page) {
        ASSERT_TRUE(firstText(d, page, u"Datum"_s)) << "titles on page " << page;
        ASSERT_TRUE(firstText(d, page, u"Seite %1 von "_s.arg(page + 1) + PageCountMarker));
        for (const Primitive* t : texts(d, page)) {
            const QString& text = d.texts[std::size_t(t->index)];
            if (!text.startsWith(u"Zeile "_s))
                continue;
            EXPECT_EQ(text, u"Zeile %1"_s.arg(next)) << "in order, none lost";
            ++next;
            EXPECT_LE(t->y + t->h, PrintableBottom - 1000 - 700) << text.toStdString();
        }
    }
    EXPECT_EQ(next, 201);
    // Row 3 follows the memo's last line on the last page.
    const Primitive* last = firstText(d, d.pages.size() - 1, u"Beleg 3"_s);
    ASSERT_TRUE(last);
    EXPECT_GT(last->y, firstText(d, d.pages.size() - 1, u"Zeile 200"_s)->y);
}

TEST(ListLayout, LinesTallerThanAnyPageGoOnePerPageAndEnd)
{
    Project p = listProject();
    p.pageHeader.height = 24000; // 267 mm less header, titles and footer: 18 mm for rows
    Item huge = textItem(0, 0, 17500, 5000, u"{Riesig}"_s);
    huge.font.pointSize = 100; // a line of about 41 mm
    huge.wrap = true;
    p.dataRow.items = {huge};
    const Result r = layOut(p, {{{u"Riesig"_s, u"A\nB\nC"_s}}, {{u"Riesig"_s, u"D"_s}}});
    const DocumentData& d = dataOf(r);
    QString seen;
    for (std::size_t page = 0; page < d.pages.size(); ++page)
        for (const Primitive* t : texts(d, page))
            if (d.texts[std::size_t(t->index)].size() == 1)
                seen += d.texts[std::size_t(t->index)];
    EXPECT_EQ(seen, u"ABCD"_s);
    // A, B, C one a page; D cannot join C, so it takes a fourth
    EXPECT_EQ(d.pages.size(), 4u);
}

TEST(ListLayout, AnEmptyRowStillTakesOneLine)
{
    Project p = listProject();
    p.dataRow = band(0);
    p.columns.clear();
    const Result r = layOut(p, std::vector<Fields>(200));
    EXPECT_GT(r.rowsPerPage, 0);
    EXPECT_GT(r.data->pages.size(), 1u);
}

TEST(ListLayout, GridLinesOnlyWhenAsked)
{
    const auto thinLines = [](const DocumentData& d) {
        int lines = 0;
        for (const Primitive& p : d.pages[0])
            lines += p.kind == Primitive::Kind::Line && p.pen == 10;
        return lines;
    };
    Project p = listProject();
    const Result with = layOut(p, amounts(5));
    // above and below the titles, below each row, and the four column edges
    EXPECT_EQ(thinLines(dataOf(with)), 2 + 5 + 4);
    p.gridLines = false;
    EXPECT_EQ(thinLines(dataOf(layOut(p, amounts(5)))), 0);
}

class TableEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        project = listProject();
        project.tableFooter = band(700, {textItem(0, 100, 3000, 500, u"Summe"_s)});
        project.reportEnd = band(6000, {textItem(0, 0, 3000, 500, u"Ende"_s)});
    }
    Project project;
    ValueTable fields, variables;
};

TEST_F(TableEnd, ThatDoesNotFitGoesOnANewPage)
{
    Layout layout(project, fields, variables, QDate(2026, 12, 24));
    layout.beginPage();
    fields.set(u"Betrag"_s, u"1"_s);
    for (int i = 0; i < 20; ++i) // 20 of 22 rows: 29 mm left, the end needs 67
        ASSERT_TRUE(layout.addRow());
    EXPECT_FALSE(layout.addTableEnd());
    EXPECT_FALSE(layout.tableEnded());
    layout.beginPage();
    EXPECT_TRUE(layout.addTableEnd());
    EXPECT_TRUE(layout.tableEnded());
    const auto data = layout.finish();
    ASSERT_EQ(data->pages.size(), 2u);
    EXPECT_TRUE(firstText(*data, 1, u"Summe"_s));
    EXPECT_TRUE(firstText(*data, 1, u"20,00"_s));
    EXPECT_TRUE(firstText(*data, 1, u"Ende"_s));
    EXPECT_FALSE(firstText(*data, 0, u"Summe"_s));
}

TEST_F(TableEnd, TooTallForAnyPageIsRefusedEvenOnAFreshPage)
{
    project.tableFooter.height = 25000;
    Layout layout(project, fields, variables, QDate(2026, 12, 24));
    layout.beginPage();
    EXPECT_FALSE(layout.addTableEnd());
    layout.beginPage();
    EXPECT_FALSE(layout.addTableEnd());
}

TEST_F(TableEnd, OnAPageOfItsOwnTheReportEndMayFollowOnTheNext)
{
    project.tableFooter.height = 20000;
    project.reportEnd.height = 5000;
    Layout layout(project, fields, variables, QDate(2026, 12, 24));
    EXPECT_TRUE(layout.addTableEnd()); // begins page 1 itself
    const auto data = layout.finish();
    ASSERT_EQ(data->pages.size(), 2u);
    EXPECT_TRUE(firstText(*data, 0, u"Summe"_s));
    EXPECT_TRUE(firstText(*data, 1, u"Ende"_s));
    // the table is over: page 2 has its header but no column titles
    EXPECT_TRUE(firstText(*data, 1, u"Kopf "_s));
    EXPECT_FALSE(firstText(*data, 1, u"Datum"_s));
}

TEST_F(TableEnd, OfAnEmptyTableShowsZeroTotals)
{
    Layout layout(project, fields, variables, QDate(2026, 12, 24));
    EXPECT_TRUE(layout.addTableEnd());
    const auto data = layout.finish();
    ASSERT_EQ(data->pages.size(), 1u);
    EXPECT_TRUE(firstText(*data, 0, u"0,00"_s));
    EXPECT_TRUE(firstText(*data, 0, u"Datum"_s));
}

TEST(CardLayout, PlacesItemsFromVariablesOnOnePage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString svg = dir.filePath(u"Fuhrpks~.wmf"_s);
    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::WriteOnly));
    svgFile.write(R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" )"
                  R"(width="10" height="10"><rect width="10" height="10"/></svg>)");
    svgFile.close();
    const QString png = dir.filePath(u"foto.jpg"_s); // a PNG, whatever the name says
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png, "PNG"));

    Project p;
    p.type = ProjectType::Card;
    Item value;
    value.kind = Item::Kind::Value;
    value.x = 1000;
    value.y = 2000;
    value.width = 5000;
    value.height = 500;
    value.text = u"Kaufpreis"_s;
    value.format.kind = ValueFormat::Kind::Money;
    Item picture;
    picture.kind = Item::Kind::Picture;
    picture.width = picture.height = 3000;
    picture.text = u"{Bild}"_s;
    Item chart = picture;
    chart.text = svg;
    Item missing = picture;
    missing.text = dir.filePath(u"fehlt.png"_s);
    p.items = {textItem(0, 0, 8000, 600, u"Maschine {IdentNummer}"_s),
               value,
               picture,
               picture,
               chart,
               missing};

    ValueTable fields, variables;
    variables.set(u"IdentNummer"_s, u"B-101"_s);
    variables.set(u"Kaufpreis"_s, u"12345"_s);
    variables.set(u"Bild"_s, png);
    Layout layout(p, fields, variables, QDate(2026, 12, 24));
    EXPECT_EQ(layout.rowsPerPage(), 0);
    layout.beginPage();
    const auto data = layout.finish();
    ASSERT_EQ(data->pages.size(), 1u);
    const Primitive* title = firstText(*data, 0, u"Maschine B-101"_s);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->x, p.page.marginLeft);
    EXPECT_EQ(title->y, p.page.marginTop);
    const Primitive* price = firstText(*data, 0, u"12.345,00"_s);
    ASSERT_TRUE(price);
    EXPECT_EQ(price->x, p.page.marginLeft + 1000);

    std::vector<int> images;
    int frames = 0;
    for (const Primitive& prim : data->pages[0]) {
        if (prim.kind == Primitive::Kind::Image)
            images.push_back(prim.index);
        frames += prim.kind == Primitive::Kind::Rect;
    }
    // the photo twice from one read, the chart as vectors, the missing file as a frame
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0], images[1]);
    ASSERT_EQ(data->pictures.size(), 2u);
    EXPECT_FALSE(data->pictures[std::size_t(images[0])].image.isNull());
    EXPECT_TRUE(data->pictures[std::size_t(images[2])].svg.contains("<svg"));
    EXPECT_EQ(frames, 1);
}

// Mutated projects that the reader accepts are laid out to the end, whatever they hold.
TEST(LayoutRobustness, AcceptedMutantsAlwaysFinish)
{
    QFile file(QStringLiteral(REPORTENGINE_TEST_DATA) + u"/projects/unknown-keys.lst"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    QStringList memo;
    for (int i = 0; i < 120; ++i)
        memo << u"Zeile %1 mit etwas Text, der umbricht"_s.arg(i);
    std::vector<Fields> rows = amounts(6);
    rows[2][u"Bemerkung"_s] = memo.join(u'\n');
    std::mt19937 random(20040315);
    int laidOut = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = good;
        for (int e = 0; e < 3; ++e) {
            const auto at = qsizetype(random() % std::size_t(bytes.size()));
            bytes[at] = "0123456789-{}\"e"[random() % 15];
        }
        const auto project = parseProject(bytes);
        if (!project)
            continue;
        ++laidOut;
        const Result r = layOut(*project, rows);
        EXPECT_GE(r.data->pages.size(), 1u);
        EXPECT_LE(r.data->pages.size(), 2000u) << "round " << round;
    }
    EXPECT_GT(laidOut, 0);
}

} // namespace

// A project may name any path as a picture. Only regular files are read; a FIFO (whose
// open would wait for a writer for ever), a folder or a missing file print as the framed
// placeholder that names the file and the reason.
TEST(LayoutPictures, OnlyRegularFilesAreReadAndAnythingElseIsAPlaceholderWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(u"rohr"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString ordner = dir.filePath(u"ordner.png"_s);
    ASSERT_TRUE(QDir().mkpath(ordner));
    const QString kaputt = dir.filePath(u"kaputt.png"_s);
    {
        QFile f(kaputt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kein Bild");
    }
    struct Fall {
        QString datei;
        QString grund;
    };
    const QList<Fall> faelle{{fifo, u"keine gewöhnliche Datei"_s},
                             {ordner, u"keine gewöhnliche Datei"_s},
                             {dir.filePath(u"weg.png"_s), u"Datei nicht gefunden"_s},
                             {kaputt, u"kein lesbares Bild"_s}};
    Project p;
    p.type = ProjectType::Card;
    for (qsizetype i = 0; i < faelle.size(); ++i) {
        Item picture;
        picture.kind = Item::Kind::Picture;
        picture.y = Hmm(i) * 4000;
        picture.width = 8000;
        picture.height = 3500;
        picture.text = faelle[i].datei;
        p.items.push_back(picture);
    }
    ValueTable fields, variables;
    Layout layout(p, fields, variables, QDate(2026, 12, 24));
    layout.beginPage();
    const auto data = layout.finish();
    ASSERT_EQ(data->pages.size(), 1u);
    EXPECT_TRUE(data->pictures.empty());
    QStringList gedruckt;
    int rahmen = 0;
    for (const Primitive& prim : data->pages[0]) {
        if (prim.kind == Primitive::Kind::Text)
            gedruckt << data->texts[std::size_t(prim.index)];
        rahmen += prim.kind == Primitive::Kind::Rect;
    }
    EXPECT_EQ(rahmen, faelle.size());
    EXPECT_EQ(gedruckt.count(u"Bild fehlt"_s), faelle.size());
    for (const Fall& f : faelle) {
        EXPECT_TRUE(gedruckt.contains(QFileInfo(f.datei).fileName()))
            << gedruckt.join(u'|').toStdString();
        EXPECT_TRUE(gedruckt.contains(u"(%1)"_s.arg(f.grund))) << f.grund.toStdString();
    }
}
