/*
 * Draws the finished pages of a report run through a QPainter, whatever the output is.
 * PageRenderer turns the primitives of a page into painter calls and stays in 0.01 mm units
 * throughout; the callers differ only in the transform they set up first. paintPage() fits one
 * page into a rectangle, paintContent() takes the painter as it comes, and paint() walks a page
 * range over a paged device, which writePdf() uses with a PDF writer on top of a save file. A
 * Document is just a shared pointer to constant data, and one without data has zero pages.
 */
#include "reportengine/Document.h"

#include "reportengine/DocumentData.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace reportengine {

namespace {

// Fine enough that the PDF's coordinates lose nothing of the layout's 0.01 mm grid.
constexpr int PdfResolution = 1200;

const QColor FillColor(0xd3, 0xd3, 0xd3); // light grey

// Draws the primitives of one run in page coordinates (0.01 mm); the caller sets up the
// painter's transform. One renderer serves every page of a run, so fonts, metrics and SVG
// renderers are made once per run, not per primitive.
class PageRenderer {
public:
    // Both caches get their full size here and are filled on first use, so a reference to a slot
    // stays valid. The renderer keeps references to the data and the painter, which have to
    // outlive it.
    PageRenderer(const DocumentData& data, QPainter& painter)
        : data_(data), painter_(painter), metrics_(data.fonts.size()), svgs_(data.pictures.size()),
          pageCountText_(QString::number(data.pages.size()))
    {
        painter_.setBrush(Qt::NoBrush);
        painter_.setPen(QPen(Qt::black, 0));
    }

    void drawPage(int index)
    {
        for (const Primitive& primitive : data_.pages[std::size_t(index)]) {
            switch (primitive.kind) {
            case Primitive::Kind::Text:
                drawText(primitive);
                break;
            case Primitive::Kind::Line:
                // Qt draws a pen of width 0 as a one-pixel hairline, so a line without width has
                // to be skipped here or it would become visible.
                if (primitive.pen > 0) {
                    usePen(primitive.pen);
                    painter_.drawLine(
                        QPointF(primitive.x, primitive.y),
                        QPointF(primitive.x + primitive.w, primitive.y + primitive.h));
                }
                break;
            case Primitive::Kind::Rect:
                drawRect(primitive);
                break;
            case Primitive::Kind::Image:
                drawImage(primitive);
                break;
            }
        }
    }

private:
    // The metrics are taken from the font alone, without a paint device, so they come out in the
    // same 0.01 mm units as the layout at any device resolution.
    const QFontMetricsF& metrics(int font)
    {
        std::optional<QFontMetricsF>& slot = metrics_[std::size_t(font)];
        if (!slot)
            slot.emplace(data_.fonts[std::size_t(font)]);
        return *slot;
    }

    void useFont(int font)
    {
        if (font != currentFont_) {
            painter_.setFont(data_.fonts[std::size_t(font)]);
            currentFont_ = font;
        }
    }

    // The pen is remembered so that a run of lines of equal width sets it once; -1 means the
    // painter's pen is unknown and forces the next call to set it.
    void usePen(Hmm width)
    {
        if (width != currentPen_) {
            painter_.setPen(QPen(Qt::black, width));
            currentPen_ = width;
        }
    }

    void drawText(const Primitive& primitive)
    {
        // A primitive that points outside the tables is skipped without a message. The font number
        // is unsigned, so it needs only the upper check.
        if (primitive.index < 0 || std::size_t(primitive.index) >= data_.texts.size() ||
            primitive.font >= data_.fonts.size())
            return;
        const QString* text = &data_.texts[std::size_t(primitive.index)];
        // The texts are shared and constant, so the marker is replaced in a copy. This has to come
        // before the alignment below, which measures the text with the real number in it.
        if (primitive.flags & Primitive::PageCount) {
            scratch_ = *text;
            scratch_.replace(PageCountMarker, pageCountText_);
            text = &scratch_;
        }
        // Text takes the pen's colour; any black pen will do.
        if (currentPen_ < 0)
            usePen(0);
        useFont(primitive.font);
        const QFontMetricsF& fm = metrics(primitive.font);
        qreal x = primitive.x;
        // In a box 5000 wide a text of 3000 leaves room of 2000: right alignment moves it by 2000,
        // centring by 1000. A text wider than its box gives negative room and starts left of the
        // box.
        if (primitive.align != Align::Left) {
            const qreal room = primitive.w - fm.horizontalAdvance(*text);
            x += primitive.align == Align::Right ? room : room / 2;
        }
        painter_.drawText(QPointF(x, primitive.y + fm.ascent()), *text);
    }

    void drawRect(const Primitive& primitive)
    {
        const QRectF box(primitive.x, primitive.y, primitive.w, primitive.h);
        // The fill comes first so that the frame lies on top of it; the frame itself is drawn
        // without a brush and leaves the grey visible.
        if (primitive.flags & Primitive::Fill)
            painter_.fillRect(box, FillColor);
        if (primitive.pen > 0) {
            usePen(primitive.pen);
            painter_.drawRect(box);
        }
    }

    void drawImage(const Primitive& primitive)
    {
        if (primitive.index < 0 || std::size_t(primitive.index) >= data_.pictures.size())
            return;
        const Picture& picture = data_.pictures[std::size_t(primitive.index)];
        const QRectF box(primitive.x, primitive.y, primitive.w, primitive.h);
        // SVG data takes precedence over a raster image.
        if (!picture.svg.isEmpty()) {
            std::unique_ptr<QSvgRenderer>& svg = svgs_[std::size_t(primitive.index)];
            // The renderer is kept even when the SVG cannot be parsed, so a faulty picture on
            // every page is parsed once and simply not drawn.
            if (!svg) {
                svg = std::make_unique<QSvgRenderer>(picture.svg);
                svg->setAspectRatioMode(Qt::KeepAspectRatio);
            }
            if (svg->isValid())
                svg->render(&painter_, box);
            // The renderer leaves the painter's state as it found it, but not our records of it.
            currentFont_ = -1;
            currentPen_ = -1;
            painter_.setPen(QPen(Qt::black, 0));
            painter_.setBrush(Qt::NoBrush);
        } else if (!picture.image.isNull()) {
            // An image of 400 x 200 pixels in a box of 1000 x 1000 becomes 1000 x 500 and is moved
            // down by 250, so it sits in the middle.
            const QSizeF size =
                QSizeF(picture.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
            const QRectF target(box.x() + (box.width() - size.width()) / 2,
                                box.y() + (box.height() - size.height()) / 2, size.width(),
                                size.height());
            painter_.drawImage(target, picture.image);
        }
    }

    const DocumentData& data_;
    QPainter& painter_;
    std::vector<std::optional<QFontMetricsF>> metrics_;
    std::vector<std::unique_ptr<QSvgRenderer>> svgs_;
    const QString pageCountText_;
    QString scratch_;
    int currentFont_ = -1;
    Hmm currentPen_ = -1;
};

QPageLayout pageLayoutOf(Hmm width, Hmm height)
{
    // A landscape sheet is the portrait paper turned: printers know A4 landscape, few know a
    // custom 297 x 210 mm paper.
    const bool landscape = width > height;
    // For a sheet of 29700 x 21000 this gives 210 x 297 mm, and the orientation does the turning.
    const QSizeF portrait(std::min(width, height) / 100.0, std::max(width, height) / 100.0);
    QPageLayout layout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
    // Full page mode puts the origin at the paper's corner, as the primitives expect; otherwise a
    // printer's margins would shift everything.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

} // namespace

Document::Document() = default;

Document::Document(std::shared_ptr<const DocumentData> data) : data_(std::move(data)) {}

int Document::pageCount() const
{
    return data_ ? int(data_->pages.size()) : 0;
}

// Without data the size is the A4 default of DocumentData, not zero.
Hmm Document::pageWidth() const
{
    return data_ ? data_->pageWidth : DocumentData().pageWidth;
}

Hmm Document::pageHeight() const
{
    return data_ ? data_->pageHeight : DocumentData().pageHeight;
}

QString Document::title() const
{
    return data_ ? data_->title : QString();
}

void Document::paintPage(int index, QPainter& painter, const QRectF& target) const
{
    // The index check also guards the access to data_ below: without data pageCount() is 0 and no
    // index passes.
    if (index < 0 || index >= pageCount() || target.isEmpty())
        return;
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.fillRect(target, Qt::white);
    painter.translate(target.topLeft());
    // A page 21000 wide in a target of 2100 pixels is scaled by 0.1; a target with other
    // proportions than the page stretches it, since both axes are scaled on their own.
    painter.scale(target.width() / pageWidth(), target.height() / pageHeight());
    PageRenderer(*data_, painter).drawPage(index);
    painter.restore();
}

void Document::paintContent(int index, QPainter& painter) const
{
    if (index < 0 || index >= pageCount())
        return;
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    PageRenderer(*data_, painter).drawPage(index);
    painter.restore();
}

bool Document::paint(QPagedPaintDevice& device, int first, int last, int copies) const
{
    // The layout is set before the painter opens the device, so that the first page already has
    // the document's paper size.
    device.setPageLayout(pageLayoutOf(pageWidth(), pageHeight()));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    first = std::max(first, 1);
    last = std::min(last, pageCount());
    copies = std::max(copies, 1);
    if (first <= last) {
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        // An inch is 2540 units of 0.01 mm. At 1200 dpi the factor is about 0.472, and the 21000
        // units of an A4 width become about 9921 dots.
        painter.scale(device.logicalDpiX() / 2540.0, device.logicalDpiY() / 2540.0);
        PageRenderer renderer(*data_, painter);
        bool firstSheet = true;
        for (int copy = 0; copy < copies; ++copy) {
            for (int page = first; page <= last; ++page) {
                // begin() has already opened the first sheet, so newPage() comes only before the
                // later ones: two copies of three pages need five calls.
                if (!firstSheet && !device.newPage())
                    return false;
                firstSheet = false;
                renderer.drawPage(page - 1);
            }
        }
    }
    return painter.end();
}

// The pages are written once each; repeated copies have to be in the document already, as
// selectPages() in the engine arranges. error may be null and is set only on failure.
bool Document::writePdf(const QString& fileName, int first, int last, QString* error) const
{
    // Written aside and renamed into place: a failed run leaves an older file intact.
    QSaveFile file(fileName);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        // The writer lives in this inner block so that it is gone before the file is flushed and
        // committed below.
        QPdfWriter writer(&file);
        writer.setResolution(PdfResolution);
        writer.setTitle(title());
        writer.setCreator(u"Kestrova"_s);
        ok = paint(writer, first, last, 1);
    }
    // what is still buffered goes out here: commit() alone does not report a failed write
    ok = ok && file.flush() && file.commit();
    if (!ok && error)
        *error = u"Die Datei „%1“ kann nicht geschrieben werden."_s.arg(
            QDir::toNativeSeparators(fileName));
    return ok;
}

} // namespace reportengine
