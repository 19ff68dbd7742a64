/*
 * Lays out single parts of the printed page for display in the designer and draws them. A band is
 * mapped to its layout part, the project is cut down to what that part depends on, and this
 * reduced copy serves both as input of the layout and as the key that decides whether the cached
 * result still holds. The graphic then takes its document from that result and computes bounds
 * wide enough for everything painted.
 */
#include "reportengine/designer/PageContent.h"

#include "reportengine/DocumentData.h"

#include <QDate>
#include <QPainter>

namespace reportengine::designer {

namespace {

// A project holding only what `part` depends on: comparing it with the last one tells
// whether the part must be laid out again, and laying it out compiles nothing else.
Project inputOf(const Project& project, LayoutPart part)
{
    // Whatever is not copied stays at its default and cannot cause a new layout. A setting that
    // starts to influence a part must therefore be copied here, or the page keeps showing the old
    // result.
    Project in;
    in.type = project.type;
    in.page = project.page;
    in.font = project.font;
    in.gridLines = project.gridLines;
    // For the parts that follow the columns: changing a column renews titles, data row, carry-over
    // and table footer, but not the table header.
    const auto table = [&] {
        in.columns = project.columns;
        in.columnTitleHeight = project.columnTitleHeight;
        in.columnTitleFont = project.columnTitleFont;
    };
    switch (part) {
    case LayoutPart::PageHeaderFirst:
        in.pageHeaderFirst = project.pageHeaderFirst;
        break;
    case LayoutPart::PageHeader:
        in.pageHeader = project.pageHeader;
        break;
    case LayoutPart::TableHeader:
        in.tableHeader = project.tableHeader;
        break;
    case LayoutPart::ColumnTitles:
        table();
        break;
    case LayoutPart::DataRow:
        table();
        in.dataRow = project.dataRow;
        break;
    case LayoutPart::CarryOver:
        table();
        in.carryOver = project.carryOver;
        break;
    case LayoutPart::TableFooter:
        table();
        in.tableFooter = project.tableFooter;
        break;
    case LayoutPart::ReportEnd:
        in.reportEnd = project.reportEnd;
        break;
    case LayoutPart::PageFooter:
        in.pageFooter = project.pageFooter;
        break;
    case LayoutPart::Card:
        in.items = project.items;
        break;
    }
    return in;
}

} // namespace

LayoutPart layoutPartOf(BandId band)
{
    switch (band) {
    case BandId::PageHeaderFirst:
        return LayoutPart::PageHeaderFirst;
    case BandId::PageHeader:
        return LayoutPart::PageHeader;
    case BandId::TableHeader:
        return LayoutPart::TableHeader;
    case BandId::DataRow:
        return LayoutPart::DataRow;
    case BandId::CarryOver:
        return LayoutPart::CarryOver;
    case BandId::TableFooter:
        return LayoutPart::TableFooter;
    case BandId::ReportEnd:
        return LayoutPart::ReportEnd;
    case BandId::PageFooter:
        return LayoutPart::PageFooter;
    case BandId::Card:
        break;
    }
    return LayoutPart::Card;
}

// The reference points into the cache, and its content is replaced when the same part is laid out
// again. The comparison covers the project alone, so values_ must not change while the cache
// lives.
const PageContent::Part& PageContent::part(const Project& project, LayoutPart part)
{
    Project input = inputOf(project, part);
    auto it = cache_.find(part);
    if (it != cache_.end() && it->input == input)
        return it->laidOut;
    Layout layout(input, values_.fields, values_.variables, QDate::currentDate());
    Part laidOut;
    laidOut.height = layout.addPart(part);
    if (part == LayoutPart::ColumnTitles) {
        laidOut.columnWidths = layout.columnWidths();
        laidOut.tableScale = layout.tableScale();
    }
    laidOut.document = Document(layout.finish());
    // input is moved away only here, after the layout built from it has finished.
    it = cache_.insert(part, Entry{std::move(input), std::move(laidOut)});
    return it->laidOut;
}

PartGraphic::PartGraphic(LayoutPart part, const PageContent::Part& laidOut)
    : part_(part), document_(laidOut.document)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setZValue(-0.5); // above the band's background, below the items that take the clicks
    // Across the paper, since a text may run past its box; a little above and below for
    // the pens of lines on the part's edges.
    const DocumentData* data = document_.data();
    // With no page or no primitives the bounds rest on the measured height alone.
    qreal top = 0, bottom = laidOut.height;
    if (data && !data->pages.empty())
        for (const Primitive& p : data->pages.front()) {
            // Height may be negative, so both ends are compared: y 500, h -200 and pen 20 reach
            // from 280 to 520.
            top = std::min<qreal>(top, std::min(p.y, p.y + p.h) - p.pen);
            bottom = std::max<qreal>(bottom, std::max(p.y, p.y + p.h) + p.pen);
        }
    // Adds 50 units above and below: a part from 0 to 1000 gets bounds from -50 to 1050.
    bounds_ = QRectF(0, top - 50, document_.pageWidth(), bottom - top + 100);
}

void PartGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    document_.paintContent(0, *painter);
}

} // namespace reportengine::designer
