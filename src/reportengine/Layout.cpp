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
    Total total;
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
    const FontCache::Entry& titleFontFor(const QString& title, Hmm width);
    void measureRow(Content& out);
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
        columns.push_back(
            {&column, TextTemplate(column.title), TextTemplate(column.content), tableWidth, {}});
        tableWidth += column.width;
    }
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
                    breakLines(u"Bild fehlt\n%1\n(%2)"_s.arg(QFileInfo(fileName).fileName(),
                                                               reason),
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
        Block& block = out.addBlock(column.x + CellPadX, top, column.column->width - 2 * CellPadX,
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
        const Hmm width = column.column->width - 2 * CellPadX;
        bool pageCount = false;
        const QString title = expand(column.title, context, text, &pageCount);
        const FontCache::Entry& font = titleFontFor(title, width);
        Block& block = out.addBlock(column.x + CellPadX, top, width, column.column->align, font);
        block.pageCount = pageCount;
        if (!title.isEmpty())
            breakLines(title, font, width, true, block.lines);
        out.height = std::max(out.height, block.bottom() + CellPadY);
    }
}

// A title word wider than its column ("Reparaturkosten" over a narrow money column) would
// be broken inside the word; the title is set smaller instead, down to 60 % of its
// size, and only a word that does not fit even then is broken.
const FontCache::Entry& Layout::Private::titleFontFor(const QString& title, Hmm width)
{
    qreal widest = 0;
    for (const QStringView word : QStringView(title).split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, titleFont->metrics.horizontalAdvance(word.toString()));
    if (widest <= width || widest <= 0)
        return *titleFont;
    FontSpec smaller = project.columnTitleFont;
    const double points = project.columnTitleFont.pointSize > 0 ? project.columnTitleFont.pointSize
                                                                : fonts.basePoints();
    constexpr double Smallest = 0.6;
    // a little below the exact ratio, so that shaping cannot push the word over the edge
    const double factor = std::max(Smallest, double(width) / widest * 0.97);
    smaller.pointSize = std::round(points * factor * 10.0) / 10.0;
    return fonts.get(smaller);
}

void Layout::Private::measureRow(Content& out)
{
    measureBand(dataRow, out);
    out.height = std::max(out.height, rowFloor);
    for (const CompiledColumn& column : columns) {
        const Hmm width = column.column->width - 2 * CellPadX;
        Block& block =
            out.addBlock(column.x + CellPadX, cellTop, width, column.column->align, *dataFont);
        const QString text =
            expand(column.content, context, column.column->format, &block.pageCount);
        if (!text.isEmpty())
            breakLines(text, *dataFont, width, true, block.lines);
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

int Layout::rowsOnFirstPage() const
{
    if (d->isCard())
        return 0;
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
