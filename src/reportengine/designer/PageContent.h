#pragma once

#include "reportengine/Document.h"
#include "reportengine/Layout.h"
#include "reportengine/designer/PageItems.h"
#include "reportengine/designer/ProjectEditor.h"

#include <QGraphicsItem>
#include <QMap>

namespace reportengine::designer {

/// The part of the printed page a band shows.
LayoutPart layoutPartOf(BandId band);

/// What the page shows of the print: each band, the column titles and the data row laid
/// out by the engine's own Layout with the report's current values, so that the designer
/// shows exactly what prints. A part is laid out again only when what it depends on
/// changed, so an edit costs the layout of the bands it touched.
class PageContent {
public:
    struct Part {
        Document document; ///< the part as page 0, its top edge at y = 0
        Hmm height = 0;    ///< as the layout measured it: at least the band's height
        /// Of the column titles only: the columns as printed (fitted to the current values
        /// unless set by hand), and < 1 when the table prints smaller to fit them.
        std::vector<Hmm> columnWidths;
        double tableScale = 1.0;
    };

    explicit PageContent(const DesignValues& values) : values_(values) {}

    const Part& part(const Project& project, LayoutPart part);

private:
    struct Entry {
        Project input; // only what the part depends on
        Part laidOut;
    };
    const DesignValues& values_;
    QMap<LayoutPart, Entry> cache_;
};

/// One laid-out part on the page, painted by the document's own renderer. It takes no
/// clicks: the items and columns above it are the transparent graphics that do.
class PartGraphic : public QGraphicsItem {
public:
    PartGraphic(LayoutPart part, const PageContent::Part& laidOut);
    int type() const override { return PartGraphicType; }
    LayoutPart part() const { return part_; }
    const Document& document() const { return document_; }

    QRectF boundingRect() const override { return bounds_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    LayoutPart part_;
    Document document_;
    QRectF bounds_;
};

} // namespace reportengine::designer
