/*
 * Draws the handles for grabbing bands, items and columns on the designer page and words the
 * German texts that describe them. The graphics copy their item or column and ask DesignValues
 * once, on construction, for unknown names and empty values, so painting needs no lookups, but a
 * changed project or value shows up only in newly built graphics. Bands and columns hold their
 * rectangles in scene coordinates and stay at position (0, 0), while an item draws from (0, 0) and
 * is placed by its position. The hit tests take scene positions and share one grip width with the
 * bounding rectangles.
 */
#include "reportengine/designer/PageItems.h"

#include "reportengine/LayoutResources.h"

#include <QDate>
#include <QGraphicsScene>
#include <QLocale>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace reportengine::designer {

namespace {

constexpr Hmm EdgeGrip = 120; // 1.2 mm around an edge grabs it for resizing
const QColor SelectionColor(0, 90, 200);
const QColor UnknownColor(220, 0, 0);

// Gives just the horizontal flag; the caller adds the vertical one. Left shares the final return,
// which also covers a value outside the enum.
int alignFlags(Align align)
{
    switch (align) {
    case Align::Center:
        return Qt::AlignHCenter;
    case Align::Right:
        return Qt::AlignRight;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

QString kindName(Item::Kind kind)
{
    switch (kind) {
    case Item::Kind::Text:
        return u"Text"_s;
    case Item::Kind::Value:
        return u"Wert"_s;
    case Item::Kind::Line:
        return u"Linie"_s;
    case Item::Kind::Rect:
        return u"Rechteck"_s;
    case Item::Kind::Picture:
        break;
    }
    return u"Bild"_s;
}

void drawSelection(QPainter* painter, const QRectF& rect)
{
    QPen pen(SelectionColor, 0, Qt::DashLine);
    // The scene counts in hundredths of a millimetre; a cosmetic pen keeps its width on screen
    // whatever the zoom.
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect);
    // A filled square of 1.6 mm centred on the bottom right corner: for a corner at (1000, 500) it
    // covers x 920 to 1080 and y 420 to 580, so it reaches 80 units past the frame.
    painter->fillRect(QRectF(rect.right() - 80, rect.bottom() - 80, 160, 160), SelectionColor);
}

void drawUnknownMark(QPainter* painter, const QRectF& rect)
{
    // Not cosmetic: the frame is 0.3 mm wide on the page and grows with the zoom. Half of it, 15
    // units, lies outside the rectangle.
    QPen pen(UnknownColor, 30);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect);
}

QString unknownTip(const QStringList& names)
{
    return u"Diesen Namen bietet der Report nicht an, er wird leer gedruckt: %1"_s.arg(
        names.join(u", "_s));
}

} // namespace

bool DesignValues::knows(const QString& name) const
{
    return name == PageNumberName || name == PageCountName || name == PrintDateName ||
           variables.find(name) || fields.find(name);
}

QStringList DesignValues::unknownNames(const QString& text) const
{
    // Names follow the order of the parsed segments and are not made unique: a name used twice in
    // the text is listed twice.
    QStringList out;
    const TextTemplate parsed(text);
    for (const TextTemplate::Segment& s : parsed.segments())
        if (s.isReference() && s.builtIn == TextTemplate::BuiltIn::None && !knows(s.name()))
            out << s.name();
    return out;
}

QString DesignValues::expanded(const QString& text, const ValueFormat& format) const
{
    ExpandContext context;
    // The context borrows both tables by pointer, which is enough because it lives no longer than
    // this call.
    context.fields = &fields;
    context.variables = &variables;
    context.page = 1;
    context.printDate = germanDate(QDate::currentDate());
    QString out = expand(TextTemplate(text), context, format);
    // The designer shows the text as page 1 of 1, so a page count marker left by the expansion
    // becomes a 1.
    return out.replace(PageCountMarker, u'1');
}

QString millimetres(Hmm value)
{
    // Dividing by 100.0 keeps the fraction: 1254 gives 12.54 and prints as "12,5 mm". The fixed
    // German locale makes the text independent of the system's settings.
    return QLocale(QLocale::German).toString(value / 100.0, 'f', 1) + u" mm"_s;
}

QString describeItem(const Item& item, BandId band)
{
    const QRect r = itemRect(item);
    QString what = kindName(item.kind);
    if (!item.text.isEmpty())
        what += u" „%1“"_s.arg(item.text);
    // The parts go in through a single arg call, so a "%1" typed into the item's text stays as it
    // is; chained calls would fill it with the next part.
    return u"%1 in %2: x %3, y %4, %5 × %6"_s.arg(what, bandTitle(band), millimetres(r.left()),
                                                  millimetres(r.top()), millimetres(r.width()),
                                                  millimetres(r.height()));
}

QString describeColumn(const Column& column, int index)
{
    // The index counts from 0, the text from 1: index 0 reads "Spalte 1". Title and content appear
    // unexpanded, with their references.
    return u"Spalte %1 „%2“ (%3): Breite %4"_s.arg(QString::number(index + 1), column.title,
                                                   column.content, millimetres(column.width));
}

// --- bands ---------------------------------------------------------------------------

BandGraphic::BandGraphic(BandId band, const QString& title, const QRectF& area, Hmm labelOffset)
    : band_(band), title_(title), area_(area), labelOffset_(labelOffset)
{
    // Below items and columns, which keep the default of 0 and so come first in a lookup under the
    // mouse.
    setZValue(-1);
    setToolTip(title);
}

bool BandGraphic::onResizeEdge(const QPointF& scenePos) const
{
    // A card's band is the printable area itself and has no edge to drag. For other bands a bottom
    // at 3000 is grabbed from y 2880 to 3120, across the band's width but not in the label margin.
    return band_ != BandId::Card && scenePos.x() >= area_.left() && scenePos.x() <= area_.right() &&
           std::abs(scenePos.y() - area_.bottom()) <= EdgeGrip;
}

QRectF BandGraphic::boundingRect() const
{
    // Takes in the label on the left and the outer half of the grip below, so a press just under
    // the edge still finds the band.
    return area_.adjusted(-labelOffset_, 0, 0, EdgeGrip);
}

void BandGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->fillRect(area_, current ? QColor(230, 240, 255) : QColor(248, 248, 248));
    QPen pen(QColor(150, 150, 150), 0, Qt::DashLine);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawLine(area_.bottomLeft(), area_.bottomRight());
    if (band_ == BandId::Card)
        return;
    QFont font = layoutFont(u"DejaVu Sans"_s, 6, current, false);
    painter->setFont(font);
    painter->setPen(QColor(90, 90, 90));
    const QRectF label(area_.left() - labelOffset_ + 50, area_.top(), labelOffset_ - 100,
                       std::max<qreal>(area_.height(), 300));
    painter->drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title_);
}

// --- items ---------------------------------------------------------------------------

ElementGraphic::ElementGraphic(const ItemRef& ref, const Item& item, const DesignValues& values,
                               const FontSpec& base)
    : ref_(ref), item_(item)
{
    const QRect r = itemRect(item);
    // The position is relative to the band here; the scene adds the band's origin afterwards.
    setPos(r.topLeft());
    rect_ = QRectF(0, 0, r.width(), r.height());
    setFlag(ItemIsSelectable);
    switch (item.kind) {
    case Item::Kind::Text:
        unknown_ = values.unknownNames(item.text);
        break;
    case Item::Kind::Value:
        // A value item holds a bare name, not a text with references. It is therefore looked up
        // directly here and put in braces for the expansion below.
        if (!values.knows(item.text))
            unknown_ << item.text;
        // An empty value prints nothing and would leave nothing to see: its name in grey.
        if (values.expanded(u"{%1}"_s.arg(item.text), item.format).isEmpty()) {
            placeholder_ = u"‹%1›"_s.arg(item.text);
            // An empty family or a size of 0 or less means the item has none of its own and takes
            // the project's font.
            font_ = layoutFont(item.font.family.isEmpty() ? base.family : item.font.family,
                               item.font.pointSize > 0 ? item.font.pointSize : base.pointSize,
                               item.font.bold, item.font.italic);
        }
        break;
    case Item::Kind::Picture: {
        unknown_ = values.unknownNames(item.text);
        std::vector<Picture> pictures;
        PictureCache cache(pictures);
        // The path may contain references, so it is expanded before the file is looked up. The
        // cache and its list serve this one lookup; a negative index means there is no usable
        // picture.
        pictureMissing_ = cache.get(values.expanded(item.text, {})) < 0;
        break;
    }
    case Item::Kind::Line:
    case Item::Kind::Rect:
        break;
    }
    // Must follow the switch, which fills the unknown names and the missing picture flag that the
    // tip reports.
    QString tip = describeItem(item, ref.band);
    if (!unknown_.isEmpty())
        tip += u'\n' + unknownTip(unknown_);
    if (pictureMissing_)
        tip += u"\nDie Bilddatei „%1“ fehlt oder ist nicht lesbar."_s.arg(item.text);
    setToolTip(tip);
}

bool ElementGraphic::onResizeHandle(const QPointF& scenePos) const
{
    // Mapped to the scene because the item moves: with the corner at (5000, 3000), x 4880 to 5120
    // and y 2880 to 3120 count as the handle, even if the item has no size.
    const QPointF corner = mapToScene(rect_.bottomRight());
    return std::abs(scenePos.x() - corner.x()) <= EdgeGrip &&
           std::abs(scenePos.y() - corner.y()) <= EdgeGrip;
}

QRectF ElementGraphic::boundingRect() const
{
    // The margin holds the resize grip and also covers what paint draws outside the frame: the
    // selection's corner square and half the red pen.
    return rect_.adjusted(-EdgeGrip, -EdgeGrip, EdgeGrip, EdgeGrip);
}

void ElementGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!placeholder_.isEmpty()) {
        painter->setFont(font_);
        painter->setPen(QColor(120, 120, 120));
        painter->drawText(rect_, alignFlags(item_.align) | Qt::AlignTop, placeholder_);
    }
    if (pictureMissing_) {
        // Over the thin frame the print leaves: a cross and what is missing.
        QPen thin(QColor(130, 130, 130), 0);
        thin.setCosmetic(true);
        painter->setPen(thin);
        painter->drawLine(rect_.topLeft(), rect_.bottomRight());
        painter->drawLine(rect_.topRight(), rect_.bottomLeft());
        painter->setFont(layoutFont(u"DejaVu Sans"_s, 6, false, false));
        painter->drawText(rect_, Qt::AlignCenter | Qt::TextWordWrap,
                          u"Bild fehlt\n%1"_s.arg(item_.text));
    }
    if (!unknown_.isEmpty())
        drawUnknownMark(painter, rect_);
    // Drawn last, so that the selection stays visible over the placeholder and the red frame.
    if (isSelected())
        drawSelection(painter, rect_);
}

// --- columns -------------------------------------------------------------------------

ColumnGraphic::ColumnGraphic(int index, const Column& column, const QRectF& title,
                             const QRectF& cell, const DesignValues& values, bool guides)
    : index_(index), column_(column), title_(title), cell_(cell), guides_(guides)
{
    setFlag(ItemIsSelectable);
    unknown_ = values.unknownNames(column.title) + values.unknownNames(column.content);
    QString tip = describeColumn(column, index);
    if (!unknown_.isEmpty())
        tip += u'\n' + unknownTip(unknown_);
    setToolTip(tip);
}

bool ColumnGraphic::onResizeEdge(const QPointF& scenePos) const
{
    // The edge runs from the top of the title to the lower of both bottoms. The maximum matters
    // for an empty cell, whose bottom is 0.
    return std::abs(scenePos.x() - title_.right()) <= EdgeGrip && scenePos.y() >= title_.top() &&
           scenePos.y() <= std::max(title_.bottom(), cell_.bottom());
}

QRectF ColumnGraphic::boundingRect() const
{
    // A null cell adds nothing to the union. The extra strip on the right lets a press just
    // outside the last column still land on it.
    return title_.united(cell_).adjusted(0, 0, EdgeGrip, 0);
}

void ColumnGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (guides_) {
        QPen guide(QColor(190, 190, 190), 0, Qt::DotLine);
        guide.setCosmetic(true);
        painter->setPen(guide);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(title_);
        if (!cell_.isEmpty())
            painter->drawRect(cell_);
    }
    const QRectF whole = title_.united(cell_);
    if (!unknown_.isEmpty())
        drawUnknownMark(painter, whole);
    if (isSelected())
        drawSelection(painter, whole);
}

} // namespace reportengine::designer
