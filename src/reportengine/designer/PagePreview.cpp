#include "reportengine/designer/PagePreview.h"

#include "reportengine/Layout.h"

#include <QPaintEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace reportengine::designer {

namespace {

constexpr int PageGap = 12; // pixels between pages
// Screen pixels per 0.01 mm at zoom 1: the paper at its real size on a 96 dpi screen.
constexpr double PixelsPerHmm = 96.0 / 2540.0;

} // namespace

Document previewDocument(const Project& project, const DesignValues& values)
{
    Layout layout(project, values.fields, values.variables, QDate::currentDate());
    layout.beginPage();
    if (project.type == ProjectType::List) {
        if (!layout.addRow()) {
            layout.beginPage();
            layout.addRow();
        }
        // The table's end goes on a page of its own when it does not fit; a few tries are
        // enough, since it cannot need more than a page of its own.
        for (int attempt = 0; attempt < 3 && !layout.addTableEnd(); ++attempt)
            layout.beginPage();
    }
    return Document(layout.finish());
}

PagePreview::PagePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"Vorschau"_s);
    setAccessibleName(u"Vorschau"_s);
}

void PagePreview::display(const Project& project, const DesignValues& values)
{
    document_ = previewDocument(project, values);
    setAccessibleDescription(u"%1 Seite(n)"_s.arg(document_.pageCount()));
    updateGeometry();
    resize(sizeHint());
    update();
}

void PagePreview::setZoom(double zoom)
{
    zoom_ = zoom;
    resize(sizeHint());
    update();
}

QSize PagePreview::sizeHint() const
{
    const int w = int(document_.pageWidth() * PixelsPerHmm * zoom_);
    const int h = int(document_.pageHeight() * PixelsPerHmm * zoom_);
    return {w + 2 * PageGap, (h + PageGap) * std::max(1, document_.pageCount()) + PageGap};
}

void PagePreview::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().dark());
    const int w = int(document_.pageWidth() * PixelsPerHmm * zoom_);
    const int h = int(document_.pageHeight() * PixelsPerHmm * zoom_);
    for (int page = 0; page < document_.pageCount(); ++page) {
        const QRect target(PageGap, PageGap + page * (h + PageGap), w, h);
        if (target.intersects(event->rect()))
            document_.paintPage(page, painter, target);
    }
}

} // namespace reportengine::designer
