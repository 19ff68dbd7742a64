#include "reportengine/Layout.h"

#include "reportengine/DocumentData.h"
#include "reportengine/LayoutResources.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace reportengine {

namespace {

constexpr Hmm CellPadX = 100; // 1 mm beside a cell's text
constexpr Hmm CellPadY = 40;  // at least 0.4 mm above and below it
constexpr Hmm GridPen = 10;   // 0.1 mm
constexpr Hmm MissingPicturePen = 10;

// Lines of text at a place relative to their band (or row).
struct Block {
    Hmm x = 0, y = 0, width = 0;
    Align align = Align::Left;
    const FontCache::Entry* font = nullptr;
    bool pageCount = false;
    std::vector<QString> lines;
    std::size_t next = 0; // the first line not yet placed, while a row is split

    Hmm bottom() const { return y + Hmm(lines.size()) * font->lineHeight; }
};

// A band measured with the current values: its text blocks, its other shapes (relative
// primitives) and its height. Kept between rows so that its vectors keep their capacity.
struct Content {
    std::vector<Block> blocks;
    std::size_t used = 0;
    std::vector<Primitive> shapes;
    Hmm height = 0;

    void clear()
    {
        used = 0;
        shapes.clear();
        height = 0;
    }
    Block& addBlock(Hmm x, Hmm y, Hmm width, Align align, const FontCache::Entry& font)
    {
        if (used == blocks.size())
            blocks.emplace_back();
        Block& block = blocks[used++];
        block.x = x;
        block.y = y;
        block.width = width;
        block.align = align;
        block.font = &font;
        block.pageCount = false;
        block.lines.clear();
        block.next = 0;
        return block;
    }
};

struct CompiledItem {
    const Item* item = nullptr;
    TextTemplate text;
    const FontCache::Entry* font = nullptr;
};

struct CompiledBand {
    bool present = false;
    Hmm height = 0;
    std::vector<CompiledItem> items;
    Hmm reserved() const { return present ? height : 0; }
};

struct CompiledColumn {
    const Column* column = nullptr;
    TextTemplate title;
    TextTemplate content;
    Hmm x = 0;
    Hmm width = 0; // as printed: the designed width, or fitted to the rows sampled
    Total total;

    // What the rows sampled before the first page hold (widths at the unscaled data font).
    qreal widestPiece = 0; // the widest text that must stay on one line
    qreal widestValue = 0; // the widest line of a value as it came
    bool spaced = false;   // a text value with a space: the column wraps at its words
    Total sampledTotal;

    bool fitted() const { return !column->fixedWidth; }
    // A text column whose values are words wraps between them; numbers, dates and codes
    // ("R23-00001", "BAG-001") stay on one line.
    bool wraps() const { return spaced && column->format.kind == ValueFormat::Kind::Text; }
};

Primitive shape(Primitive::Kind kind, Hmm x, Hmm y, Hmm w, Hmm h, Hmm pen, quint8 flags = 0)
{
    Primitive p;
    p.kind = kind;
    p.x = x;
    p.y = y;
    p.w = w;
    p.h = h;
    p.pen = pen;
    p.flags = flags;
    return p;
}

// Where a single line sits in a box of `height`: centred, but never closer to the top
// than the padding, so that rows of one line look even and longer ones start alike.
Hmm firstLineOffset(Hmm height, const FontCache::Entry& font)
{
    return std::max(CellPadY, (height - font.lineHeight) / 2);
}

} // namespace

struct Layout::Private {
    Private(const Project& p, const ValueTable& fields, const ValueTable& variables,
            QDate printDate);

    Project project; // a copy: the compiled bands point into it
    std::shared_ptr<DocumentData> data = std::make_shared<DocumentData>();
    ExpandContext context;
    FontCache fonts;
    PictureCache pictures;
    const FontCache::Entry* dataFont = nullptr;
    const FontCache::Entry* titleFont = nullptr;
    const FontCache::Entry* totalFont = nullptr;

    CompiledBand headerFirst, header, tableHeader, dataRow, carryOver, tableFooter, pageFooter,
        reportEnd, card;
    std::vector<CompiledColumn> columns;
    Hmm tableWidth = 0;
    double tableScale = 1.0; // < 1 when the columns' least widths are more than the table's
    int rowsSampled = 0;
    bool columnsFitted = false;
    Hmm cellTop = 0;  // a cell's first line below the row's top
    Hmm rowFloor = 0; // the least height of a row: one line of text at least

    // The page being laid out. Lengths are page coordinates.
    bool pageOpen = false;
    Hmm y = 0;        // where the next band or row goes
    Hmm rowLimit = 0; // rows end above the carry-over's and the page footer's room
    Hmm endLimit = 0; // the table's end stops above the page footer
    Hmm freshY = 0;   // y after the page's headers: no row yet while y == freshY
    Hmm tableTop = -1, tableBottom = -1; // the grid's extent on this page
    int rowsPlaced = 0;
    bool tableEnded = false;
    bool partRowCounted = false; // addPart() counted the one row into the totals
    Content row;                 // the row being placed; a split row keeps it over its pages
    Content scratch;             // every other band

    Hmm left() const { return project.page.marginLeft; }
    Hmm pageBottom() const { return project.page.height - project.page.marginBottom; }
    bool isCard() const { return project.type == ProjectType::Card; }
    bool fresh() const { return y == freshY; }

    void compile(CompiledBand& out, const Band& band);
    CompiledItem compile(const Item& item);

    // Measuring with the current values.
    void measureItems(const std::vector<CompiledItem>& items, Content& out);
    void measureBand(const CompiledBand& band, Content& out);
    void measureTotals(const CompiledBand& band, Content& out);
    void measureTitles(Content& out);
    void measureRow(Content& out);

    // Fitting the columns to the rows: sample() per row before the first page, then
    // fitColumns() once (by the first page, the first part or the first count of rows).
    void sample();
    void fitColumns();
    void rowMetrics();
    Hmm titlesHeightEstimate();

    // Drawing.
    std::vector<Primitive>& page() { return data->pages.back(); }
    void emitText(QString&& text, Hmm x, Hmm y, Hmm width, const FontCache::Entry& font,
                  Align align, bool pageCount);
    void draw(Content& content, Hmm top);
    void drawShapes(const Content& content, Hmm top);
    void emitLines(Block& block, Hmm x, Hmm y, Hmm room, bool force);
    void gridLine(Hmm at);
    void gridColumns(Hmm top, Hmm height);
    /// Draws the band at `top` (with the sum columns' totals) and returns its height.
    Hmm placeBand(const CompiledBand& band, Hmm top, bool withTotals = false);

    void openPage();
    void closePage(bool tableContinues);
    void addTotals();
    void placeRow(Content& row);
    void splitRow(Content& row);
};

Layout::Private::Private(const Project& p, const ValueTable& fields, const ValueTable& variables,
                         QDate printDate)
    : project(p), fonts(data->fonts, project.font), pictures(data->pictures)
{
    data->title = project.title;
    data->pageWidth = project.page.width;
    data->pageHeight = project.page.height;
    context.fields = &fields;
    context.variables = &variables;
    context.printDate = germanDate(printDate);

    dataFont = &fonts.get(FontSpec{});
    titleFont = &fonts.get(project.columnTitleFont);
    FontSpec bold;
    bold.bold = true;
    totalFont = &fonts.get(bold);

    compile(headerFirst, project.pageHeaderFirst);
    compile(header, project.pageHeader);
    compile(tableHeader, project.tableHeader);
    compile(dataRow, project.dataRow);
    compile(carryOver, project.carryOver);
    compile(tableFooter, project.tableFooter);
    compile(pageFooter, project.pageFooter);
    compile(reportEnd, project.reportEnd);
    card.present = true;
    for (const Item& item : project.items)
        card.items.push_back(compile(item));

    for (const Column& column : project.columns) {
        CompiledColumn compiled;
        compiled.column = &column;
        compiled.title = TextTemplate(column.title);
        compiled.content = TextTemplate(column.content);
        compiled.x = tableWidth;
        compiled.width = column.width;
        columns.push_back(std::move(compiled));
        tableWidth += column.width;
    }
    rowMetrics();
}

void Layout::Private::rowMetrics()
{
    cellTop = firstLineOffset(project.dataRow.height, *dataFont);
    rowFloor = std::max(project.dataRow.height, cellTop + dataFont->lineHeight + CellPadY);
}

void Layout::Private::compile(CompiledBand& out, const Band& band)
{
    out.present = band.present;
    out.height = band.height;
    for (const Item& item : band.items)
        out.items.push_back(compile(item));
}

CompiledItem Layout::Private::compile(const Item& item)
{
    CompiledItem compiled;
    compiled.item = &item;
    switch (item.kind) {
    case Item::Kind::Value:
        compiled.text = TextTemplate::ofName(item.text);
        compiled.font = &fonts.get(item.font);
        break;
    case Item::Kind::Text:
        compiled.text = TextTemplate(item.text);
        compiled.font = &fonts.get(item.font);
        break;
    case Item::Kind::Picture:
        compiled.text = TextTemplate(item.text);
        compiled.font = &fonts.get(item.font); // for the placeholder's words
        break;
    case Item::Kind::Line:
    case Item::Kind::Rect:
        break;
    }
    return compiled;
}

void Layout::Private::measureItems(const std::vector<CompiledItem>& items, Content& out)
{
    for (const CompiledItem& compiled : items) {
        const Item& item = *compiled.item;
        switch (item.kind) {
        case Item::Kind::Text:
        case Item::Kind::Value: {
            Block& block = out.addBlock(item.x, item.y, item.width, item.align, *compiled.font);
            const QString text = expand(compiled.text, context, item.format, &block.pageCount);
            if (!text.isEmpty())
                breakLines(text, *compiled.font, item.width, item.wrap, block.lines);
            const Hmm height = std::max(item.height, block.bottom() - item.y);
            if (item.wrap)
                out.height = std::max(out.height, item.y + height);
            if (item.frame)
                out.shapes.push_back(shape(Primitive::Kind::Rect, item.x, item.y, item.width,
                                           height, item.lineWidth));
            break;
        }
        case Item::Kind::Line:
            out.shapes.push_back(shape(Primitive::Kind::Line, item.x, item.y, item.width,
                                       item.height, item.lineWidth));
            break;
        case Item::Kind::Rect:
            out.shapes.push_back(shape(Primitive::Kind::Rect, item.x, item.y, item.width,
                                       item.height, item.lineWidth,
                                       item.fill ? quint8(Primitive::Fill) : quint8(0)));
            break;
        case Item::Kind::Picture: {
            const QString fileName = expand(compiled.text, context, ValueFormat{});
            QString reason;
            const int index = pictures.get(fileName, &reason);
            if (index < 0) {
                out.shapes.push_back(shape(Primitive::Kind::Rect, item.x, item.y, item.width,
                                           item.height, MissingPicturePen));
                // a named picture that cannot be printed says so in its frame, with the
                // file and why, so the user knows what to mend
                if (!fileName.isEmpty()) {
                    Block& block = out.addBlock(item.x + CellPadX, item.y + CellPadY,
                                                std::max<Hmm>(item.width - 2 * CellPadX, 1),
                                                Align::Center, *compiled.font);
                    breakLines(
                        u"Bild fehlt\n%1\n(%2)"_s.arg(QFileInfo(fileName).fileName(), reason),
                        *compiled.font, block.width, true, block.lines);
                }
            } else {
                Primitive image =
                    shape(Primitive::Kind::Image, item.x, item.y, item.width, item.height, 0);
                image.index = index;
                out.shapes.push_back(image);
            }
            break;
        }
        }
    }
}

void Layout::Private::measureBand(const CompiledBand& band, Content& out)
{
    out.clear();
    if (!band.present)
        return;
    out.height = band.height;
    measureItems(band.items, out);
}

void Layout::Private::measureTotals(const CompiledBand& band, Content& out)
{
    measureBand(band, out);
    if (!band.present)
        return;
    const Hmm top = firstLineOffset(band.height, *totalFont);
    for (const CompiledColumn& column : columns) {
        if (!column.column->sum)
            continue;
        Block& block = out.addBlock(column.x + CellPadX, top, column.width - 2 * CellPadX,
                                    column.column->align, *totalFont);
        block.lines.push_back(column.total.text(column.column->format));
        out.height = std::max(out.height, block.bottom() + CellPadY);
    }
}

void Layout::Private::measureTitles(Content& out)
{
    out.clear();
    if (columns.empty())
        return;
    out.height = project.columnTitleHeight;
    const Hmm top = firstLineOffset(project.columnTitleHeight, *titleFont);
    const ValueFormat text;
    for (const CompiledColumn& column : columns) {
        const Hmm width = column.width - 2 * CellPadX;
        bool pageCount = false;
        const QString title = expand(column.title, context, text, &pageCount);
        Block& block =
            out.addBlock(column.x + CellPadX, top, width, column.column->align, *titleFont);
        block.pageCount = pageCount;
        if (!title.isEmpty())
            breakLines(title, *titleFont, width, true, block.lines);
        out.height = std::max(out.height, block.bottom() + CellPadY);
    }
}

namespace {

// The widest piece of a line that must not be broken: a word, or in a word joined by
// hyphens ("Hydraulik-Schlauch") the part up to and with a hyphen between two letters.
// Numbers and codes ("R23-00001", "12.03.2024") are one piece.
qreal widestUnbreakable(QStringView line, const FontCache::Entry& font)
{
    qreal widest = 0;
    qsizetype start = 0;
    auto piece = [&](qsizetype end) {
        if (end > start)
            widest = std::max(
                widest, font.metrics.horizontalAdvance(line.mid(start, end - start).toString()));
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u' ') {
            piece(i);
            start = i + 1;
        } else if (line[i] == u'-' && i > 0 && i + 1 < line.size() && line[i - 1].isLetter() &&
                   line[i + 1].isLetter()) {
            piece(i + 1);
            start = i + 1;
        }
    }
    piece(line.size());
    return widest;
}

// The least width that holds the title in at most two lines, broken at a space.
qreal twoLineWidth(const QString& title, const FontCache::Entry& font)
{
    const QStringList words = title.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return 0;
    qreal least = font.metrics.horizontalAdvance(words.join(u' '));
    for (qsizetype split = 1; split < words.size(); ++split) {
        const qreal first = font.metrics.horizontalAdvance(words.mid(0, split).join(u' '));
        const qreal second = font.metrics.horizontalAdvance(words.mid(split).join(u' '));
        least = std::min(least, std::max(first, second));
    }
    return least;
}

} // namespace

void Layout::Private::sample()
{
    if (columnsFitted)
        return;
    ++rowsSampled;
    for (CompiledColumn& column : columns) {
        if (!column.fitted())
            continue;
        const QString text = expand(column.content, context, column.column->format);
        const bool words = column.column->format.kind == ValueFormat::Kind::Text;
        for (const QStringView line : QStringView(text).split(u'\n')) {
            const QStringView trimmed = line.trimmed();
            if (trimmed.isEmpty())
                continue;
            const qreal whole = dataFont->metrics.horizontalAdvance(trimmed.toString());
            column.widestValue = std::max(column.widestValue, whole);
            if (words && trimmed.contains(u' ')) {
                column.spaced = true;
                column.widestPiece =
                    std::max(column.widestPiece, widestUnbreakable(trimmed, *dataFont));
            } else {
                column.widestPiece = std::max(column.widestPiece, whole);
            }
        }
        if (!column.column->sum)
            continue;
        const TextTemplate::Segment* reference = column.content.firstReference();
        if (reference && reference->builtIn == TextTemplate::BuiltIn::None)
            if (const QString* value = lookupValue(context, reference->name()))
                column.sampledTotal.add(*value);
    }
}

// Each fitted column gets what its widest unbreakable value, its total and its title in at
// most two lines need; what the table's width leaves over goes first to the text columns
// that would wrap, then to titles that would take two lines, then to every column alike.
// When even the least widths do not fit (or only with rows of several lines), the whole
// table (titles, cells, totals) is set smaller by one factor, never one column alone.
void Layout::Private::fitColumns()
{
    if (columnsFitted)
        return;
    if (rowsSampled == 0)
        sample(); // the designer, or a list without rows: the current fields
    columnsFitted = true;
    if (columns.empty())
        return;

    // a little room for shaping and rounding, so a measured value never ends up one
    // hundredth of a millimetre too wide
    auto room = [](qreal text) { return Hmm(std::ceil(text * 1.02)) + 2 * CellPadX + 2; };
    const ValueFormat plain;
    std::vector<Hmm> least(columns.size(), 0), wanted(columns.size(), 0);
    Hmm budget = 0, leastSum = 0, wantedSum = 0, fixed = 0;
    Hmm unwrapped = 0; // what the wrapping columns need more to hold their values on one line
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const CompiledColumn& column = columns[i];
        if (!column.fitted()) {
            fixed += column.width;
            continue;
        }
        budget += column.column->width;
        const QString title = expand(column.title, context, plain);
        qreal need = std::max(column.widestPiece, twoLineWidth(title, *titleFont));
        if (column.column->sum)
            need = std::max(need, totalFont->metrics.horizontalAdvance(
                                      column.sampledTotal.text(column.column->format)));
        least[i] = room(need);
        qreal want = std::max(need, titleFont->metrics.horizontalAdvance(title));
        if (column.wraps()) {
            want = std::max(want, column.widestValue);
            unwrapped += std::max<Hmm>(0, room(std::max(need, column.widestValue)) - least[i]);
        }
        wanted[i] = std::max(least[i], room(want));
        leastSum += least[i];
        wantedSum += wanted[i];
    }
    if (budget == 0)
        return;
    const Hmm designed = budget; // the fitted columns' widths as the designer gave them
    // a table designed a little narrower than the page (by a tenth at most) may take the
    // page's width rather than wrap or shrink; a narrow table keeps its width
    const Hmm page = project.page.printableWidth();
    if (wantedSum > budget && (budget + fixed) * 10 >= page * 9)
        budget = std::max(budget, page - fixed);

    // Smaller by what the least widths need; by what one line per row needs when that costs
    // no more than a sixth of the size, as a list reads better in smaller type than in
    // rows of two or three lines.
    constexpr double SmallestForOneLine = 0.85;
    double scale = 1.0;
    if (leastSum + unwrapped > budget) {
        const double oneLine = double(budget) / double(leastSum + unwrapped);
        scale = oneLine >= SmallestForOneLine ? oneLine
                                              : std::min(1.0, double(budget) / double(leastSum));
    }
    std::vector<Hmm> widths = least;
    if (scale < 1.0) {
        tableScale = std::floor(scale * 100.0) / 100.0;
        auto scaled = [&](FontSpec font) {
            const double points = font.pointSize > 0 ? font.pointSize : fonts.basePoints();
            font.pointSize = std::max(1.0, std::floor(points * tableScale * 10.0) / 10.0);
            return font;
        };
        FontSpec bold;
        bold.bold = true;
        titleFont = &fonts.get(scaled(project.columnTitleFont));
        dataFont = &fonts.get(scaled(FontSpec{}));
        totalFont = &fonts.get(scaled(bold));
        rowMetrics();
        for (Hmm& width : widths)
            width = Hmm(std::floor(width * tableScale));
        for (Hmm& width : wanted)
            width = Hmm(std::floor(width * tableScale));
    }
    Hmm used = 0;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].fitted())
            used += widths[i];
    // what is left: toward the wrapping columns' whole values, then the one-line titles,
    // then to every fitted column in proportion to its designed width
    Hmm left = budget - used;
    for (const bool wrapping : {true, false}) {
        Hmm short_ = 0;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].fitted() && columns[i].wraps() == wrapping)
                short_ += std::max<Hmm>(0, wanted[i] - widths[i]);
        if (short_ <= 0 || left <= 0)
            continue;
        const double share = std::min(1.0, double(left) / double(short_));
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (!columns[i].fitted() || columns[i].wraps() != wrapping)
                continue;
            const Hmm more = Hmm(std::floor(std::max<Hmm>(0, wanted[i] - widths[i]) * share));
            widths[i] += more;
            left -= more;
        }
    }
    if (left > 0) { // in the proportions the designer gave the columns
        Hmm given = 0;
        std::size_t last = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (!columns[i].fitted())
                continue;
            const Hmm more =
                Hmm(std::floor(double(left) * columns[i].column->width / double(designed)));
            widths[i] += more;
            given += more;
            last = i;
        }
        widths[last] += left - given; // the rounding's rest, so the table keeps its width
    }
    Hmm x = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        CompiledColumn& column = columns[i];
        if (column.fitted())
            column.width = widths[i];
        column.x = x;
        x += column.width;
    }
    tableWidth = x;
}

void Layout::Private::measureRow(Content& out)
{
    measureBand(dataRow, out);
    out.height = std::max(out.height, rowFloor);
    for (const CompiledColumn& column : columns) {
        const Hmm width = column.width - 2 * CellPadX;
        Block& block =
            out.addBlock(column.x + CellPadX, cellTop, width, column.column->align, *dataFont);
        const QString text =
            expand(column.content, context, column.column->format, &block.pageCount);
        // a fitted column that does not wrap is as wide as its widest value; a value wider
        // than a column set by hand still wraps rather than running into the next column
        if (!text.isEmpty())
            breakLines(text, *dataFont, width, !column.fitted() || column.wraps(), block.lines);
        out.height = std::max(out.height, block.bottom() + CellPadY);
    }
}

Hmm Layout::Private::titlesHeightEstimate()
{
    if (columns.empty())
        return 0;
    return std::max(project.columnTitleHeight,
                    firstLineOffset(project.columnTitleHeight, *titleFont) + titleFont->lineHeight +
                        CellPadY);
}

void Layout::Private::emitText(QString&& text, Hmm x, Hmm y, Hmm width,
                               const FontCache::Entry& font, Align align, bool pageCount)
{
    if (text.isEmpty())
        return;
    Primitive p;
    p.kind = Primitive::Kind::Text;
    p.align = align;
    p.flags =
        pageCount && text.contains(PageCountMarker) ? quint8(Primitive::PageCount) : quint8(0);
    p.font = font.index;
    p.x = x;
    p.y = y;
    p.w = width;
    p.h = font.lineHeight;
    p.index = int(data->texts.size());
    data->texts.push_back(std::move(text));
    page().push_back(p);
}

void Layout::Private::drawShapes(const Content& content, Hmm top)
{
    for (Primitive p : content.shapes) {
        p.x += left();
        p.y += top;
        page().push_back(p);
    }
}

void Layout::Private::draw(Content& content, Hmm top)
{
    const Hmm x = left();
    drawShapes(content, top);
    for (std::size_t i = 0; i < content.used; ++i) {
        Block& block = content.blocks[i];
        Hmm lineTop = top + block.y;
        for (QString& line : block.lines) {
            emitText(std::move(line), x + block.x, lineTop, block.width, *block.font, block.align,
                     block.pageCount);
            lineTop += block.font->lineHeight;
        }
    }
}

void Layout::Private::gridLine(Hmm at)
{
    if (project.gridLines && tableWidth > 0)
        page().push_back(shape(Primitive::Kind::Line, left(), at, tableWidth, 0, GridPen));
}

void Layout::Private::gridColumns(Hmm top, Hmm height)
{
    if (!project.gridLines || height <= 0 || tableWidth <= 0)
        return;
    for (const CompiledColumn& column : columns)
        page().push_back(shape(Primitive::Kind::Line, left() + column.x, top, 0, height, GridPen));
    page().push_back(shape(Primitive::Kind::Line, left() + tableWidth, top, 0, height, GridPen));
}

Hmm Layout::Private::placeBand(const CompiledBand& band, Hmm top, bool withTotals)
{
    if (!band.present)
        return 0;
    if (withTotals)
        measureTotals(band, scratch);
    else
        measureBand(band, scratch);
    draw(scratch, top);
    return scratch.height;
}

void Layout::Private::openPage()
{
    data->pages.emplace_back();
    pageOpen = true;
    context.page = int(data->pages.size());
    y = project.page.marginTop;
    tableTop = tableBottom = -1;
    if (isCard()) {
        measureBand(card, scratch);
        draw(scratch, y);
        freshY = y;
        return;
    }
    const CompiledBand& top = context.page == 1 && headerFirst.present ? headerFirst : header;
    y += placeBand(top, y);

    measureBand(pageFooter, scratch);
    endLimit = pageBottom() - scratch.height;
    Hmm carry = 0;
    if (carryOver.present) {
        measureTotals(carryOver, scratch);
        carry = scratch.height;
    }
    rowLimit = endLimit - carry;

    if (!tableEnded) {
        fitColumns();
        y += placeBand(tableHeader, y);
        tableTop = y;
        measureTitles(scratch);
        if (!columns.empty()) {
            gridLine(y);
            draw(scratch, y);
            y += scratch.height;
            gridLine(y);
        }
        if (rowsPlaced > 0 && carryOver.present) {
            y += placeBand(carryOver, y, true);
            gridLine(y);
        }
        tableBottom = y;
    }
    freshY = y;
}

void Layout::Private::closePage(bool tableContinues)
{
    if (!pageOpen)
        return;
    pageOpen = false;
    if (isCard())
        return;
    if (tableBottom > tableTop)
        gridColumns(tableTop, tableBottom - tableTop);
    if (tableContinues && rowsPlaced > 0 && carryOver.present)
        y += placeBand(carryOver, y, true);
    if (pageFooter.present) {
        measureBand(pageFooter, scratch);
        draw(scratch, endLimit);
    }
}

void Layout::Private::addTotals()
{
    for (CompiledColumn& column : columns) {
        if (!column.column->sum)
            continue;
        const TextTemplate::Segment* reference = column.content.firstReference();
        if (!reference || reference->builtIn != TextTemplate::BuiltIn::None)
            continue;
        if (const QString* value = lookupValue(context, reference->name()))
            column.total.add(*value);
    }
}

void Layout::Private::placeRow(Content& row)
{
    draw(row, y);
    y += row.height;
    gridLine(y);
    tableBottom = y;
}

// A row taller than a page's room, on a page without rows: each text block gives the page
// the lines that fit, the rest continues on the following pages below their headers. Every
// following page takes at least one line of each unfinished block, so this always ends.
void Layout::Private::splitRow(Content& row)
{
    const Hmm x = left();
    bool first = true;
    for (;;) {
        const Hmm room = rowLimit - y;
        Hmm used = 0;
        bool done = true;
        if (first)
            drawShapes(row, y);
        for (std::size_t i = 0; i < row.used; ++i) {
            Block& block = row.blocks[i];
            if (block.next >= block.lines.size())
                continue;
            const Hmm blockTop = first ? block.y : CellPadY;
            Hmm lineTop = blockTop;
            while (block.next < block.lines.size()) {
                const bool fits = lineTop + block.font->lineHeight <= room;
                // A block's first line on a page goes even when it is too tall for any page,
                // unless the block starts below the room (it waits for the next page).
                if (!fits && (lineTop != blockTop || blockTop >= room))
                    break;
                emitText(std::move(block.lines[block.next]), x + block.x, y + lineTop, block.width,
                         *block.font, block.align, block.pageCount);
                lineTop += block.font->lineHeight;
                ++block.next;
                if (!fits)
                    break;
            }
            if (lineTop != blockTop)
                used = std::max(used, lineTop + CellPadY);
            if (block.next < block.lines.size())
                done = false;
        }
        if (done) {
            y += std::max(used, first ? std::min(row.height, room) : rowFloor);
            gridLine(y);
            tableBottom = y;
            return;
        }
        y = std::max(rowLimit, y + used);
        gridLine(y);
        tableBottom = y;
        closePage(true);
        openPage();
        first = false;
    }
}

Layout::Layout(const Project& project, const ValueTable& fields, const ValueTable& variables,
               QDate printDate)
    : d(std::make_unique<Private>(project, fields, variables, printDate))
{
}

Layout::~Layout() = default;

int Layout::pageNumber() const
{
    return d->context.page;
}

void Layout::sampleRow()
{
    if (!d->isCard())
        d->sample();
}

double Layout::tableScale() const
{
    d->fitColumns();
    return d->tableScale;
}

std::vector<Hmm> Layout::columnWidths() const
{
    d->fitColumns();
    std::vector<Hmm> widths;
    widths.reserve(d->columns.size());
    for (const CompiledColumn& column : d->columns)
        widths.push_back(column.width);
    return widths;
}

int Layout::rowsOnFirstPage() const
{
    if (d->isCard())
        return 0;
    d->fitColumns();
    const Project& p = d->project;
    const Hmm top = p.page.marginTop +
                    (d->headerFirst.present ? d->headerFirst : d->header).reserved() +
                    d->tableHeader.reserved() + d->titlesHeightEstimate();
    const Hmm room = d->pageBottom() - d->pageFooter.reserved() - d->carryOver.reserved() - top;
    return std::max(0, room / d->rowFloor);
}

int Layout::rowsPerPage() const
{
    if (d->isCard())
        return 0;
    d->fitColumns();
    const Project& p = d->project;
    const Hmm top = p.page.marginTop + d->header.reserved() + d->tableHeader.reserved() +
                    d->titlesHeightEstimate() + d->carryOver.reserved();
    const Hmm room = d->pageBottom() - d->pageFooter.reserved() - d->carryOver.reserved() - top;
    return std::max(0, room / d->rowFloor);
}

void Layout::beginPage()
{
    d->closePage(!d->tableEnded);
    d->openPage();
}

bool Layout::addRow()
{
    if (d->isCard() || d->tableEnded)
        return true;
    if (!d->pageOpen)
        beginPage();
    d->measureRow(d->row);
    if (d->y + d->row.height > d->rowLimit && !d->fresh())
        return false;
    d->addTotals();
    ++d->rowsPlaced;
    if (d->y + d->row.height <= d->rowLimit)
        d->placeRow(d->row);
    else
        d->splitRow(d->row);
    return true;
}

bool Layout::addTableEnd()
{
    if (d->isCard() || d->tableEnded)
        return true;
    if (!d->pageOpen)
        beginPage();
    Content footer;
    d->measureTotals(d->tableFooter, footer);
    Content end;
    d->measureBand(d->reportEnd, end);
    const bool nothing = footer.height + end.height == 0;
    if (!nothing && d->y + footer.height + end.height > d->endLimit &&
        (!d->fresh() || d->y + footer.height > d->endLimit))
        return false;
    d->draw(footer, d->y);
    d->y += footer.height;
    d->tableEnded = true;
    // On a page of its own that still has no room for both, the report end goes on.
    if (end.height > 0 && d->y + end.height > d->endLimit) {
        beginPage();
        d->measureBand(d->reportEnd, end);
    }
    d->draw(end, d->y);
    d->y += end.height;
    return true;
}

bool Layout::tableEnded() const
{
    return d->tableEnded;
}

Hmm Layout::addPart(LayoutPart part)
{
    Private& p = *d;
    if (!p.isCard())
        p.fitColumns();
    p.data->pages.emplace_back();
    p.context.page = 1;
    switch (part) {
    case LayoutPart::PageHeaderFirst:
        return p.placeBand(p.headerFirst, 0);
    case LayoutPart::PageHeader:
        return p.placeBand(p.header, 0);
    case LayoutPart::TableHeader:
        return p.placeBand(p.tableHeader, 0);
    case LayoutPart::ColumnTitles: {
        if (p.columns.empty())
            return 0;
        p.measureTitles(p.scratch);
        const Hmm height = p.scratch.height;
        p.gridLine(0);
        p.draw(p.scratch, 0);
        p.gridLine(height);
        p.gridColumns(0, height);
        return height;
    }
    case LayoutPart::DataRow: {
        p.measureRow(p.row);
        const Hmm height = p.row.height;
        p.draw(p.row, 0);
        p.gridLine(height);
        p.gridColumns(0, height);
        return height;
    }
    case LayoutPart::CarryOver:
    case LayoutPart::TableFooter:
        if (!p.partRowCounted) {
            p.addTotals();
            p.partRowCounted = true;
        }
        return p.placeBand(part == LayoutPart::CarryOver ? p.carryOver : p.tableFooter, 0, true);
    case LayoutPart::ReportEnd:
        return p.placeBand(p.reportEnd, 0);
    case LayoutPart::PageFooter:
        return p.placeBand(p.pageFooter, 0);
    case LayoutPart::Card:
        return p.placeBand(p.card, 0);
    }
    return 0;
}

std::shared_ptr<DocumentData> Layout::finish()
{
    d->closePage(false);
    return std::move(d->data);
}

} // namespace reportengine
