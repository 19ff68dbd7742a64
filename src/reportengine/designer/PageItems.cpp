#include "reportengine/designer/PageItems.h"

#include "reportengine/LayoutResources.h"

#include <QDate>
#include <QGraphicsScene>
#include <QLocale>
#include <QPainter>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace reportengine::designer {

namespace {

constexpr Hmm EdgeGrip = 120; // 1.2 mm around an edge grabs it for resizing
const QColor SelectionColor(0, 90, 200);
const QColor UnknownColor(220, 0, 0);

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
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect);
    painter->fillRect(QRectF(rect.right() - 80, rect.bottom() - 80, 160, 160), SelectionColor);
}

void drawUnknownMark(QPainter* painter, const QRectF& rect)
{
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
    context.fields = &fields;
    context.variables = &variables;
    context.page = 1;
    context.printDate = germanDate(QDate::currentDate());
    QString out = expand(TextTemplate(text), context, format);
    return out.replace(PageCountMarker, u'1');
}

QString millimetres(Hmm value)
{
    return QLocale(QLocale::German).toString(value / 100.0, 'f', 1) + u" mm"_s;
}

QString describeItem(const Item& item, BandId band)
{
    const QRect r = itemRect(item);
    QString what = kindName(item.kind);
    if (!item.text.isEmpty())
        what += u" „%1“"_s.arg(item.text);
    return u"%1 in %2: x %3, y %4, %5 × %6"_s.arg(what, bandTitle(band), millimetres(r.left()),
                                                  millimetres(r.top()), millimetres(r.width()),
                                                  millimetres(r.height()));
}

QString describeColumn(const Column& column, int index)
{
    return u"Spalte %1 „%2“ (%3): Breite %4"_s.arg(QString::number(index + 1), column.title,
                                                   column.content, millimetres(column.width));
}

// --- bands ---------------------------------------------------------------------------

BandGraphic::BandGraphic(BandId band, const QString& title, const QRectF& area, Hmm labelOffset)
    : band_(band), title_(title), area_(area), labelOffset_(labelOffset)
{
    setZValue(-1);
    setToolTip(title);
}

bool BandGraphic::onResizeEdge(const QPointF& scenePos) const
{
    return band_ != BandId::Card && scenePos.x() >= area_.left() && scenePos.x() <= area_.right() &&
           std::abs(scenePos.y() - area_.bottom()) <= EdgeGrip;
}

QRectF BandGraphic::boundingRect() const
{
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
    setPos(r.topLeft());
    rect_ = QRectF(0, 0, r.width(), r.height());
    setFlag(ItemIsSelectable);
    font_ = layoutFont(item.font.family.isEmpty() ? base.family : item.font.family,
                       item.font.pointSize > 0 ? item.font.pointSize : base.pointSize,
                       item.font.bold, item.font.italic);
    switch (item.kind) {
    case Item::Kind::Text:
        unknown_ = values.unknownNames(item.text);
        shown_ = values.expanded(item.text, item.format);
        break;
    case Item::Kind::Value:
        if (!values.knows(item.text))
            unknown_ << item.text;
        shown_ = values.expanded(u"{%1}"_s.arg(item.text), item.format);
        // An empty value would leave nothing to see or grab: show the name instead.
        if (shown_.isEmpty())
            shown_ = u"‹%1›"_s.arg(item.text);
        break;
    case Item::Kind::Picture: {
        unknown_ = values.unknownNames(item.text);
        std::vector<Picture> pictures;
        PictureCache cache(pictures);
        const int index = cache.get(values.expanded(item.text, {}));
        pictureMissing_ = index < 0;
        if (index >= 0) {
            image_ = pictures[std::size_t(index)].image;
            svg_ = pictures[std::size_t(index)].svg;
        }
        break;
    }
    case Item::Kind::Line:
    case Item::Kind::Rect:
        break;
    }
    QString tip = describeItem(item, ref.band);
    if (!unknown_.isEmpty())
        tip += u'\n' + unknownTip(unknown_);
    if (pictureMissing_)
        tip += u"\nDie Bilddatei „%1“ fehlt oder ist nicht lesbar."_s.arg(item.text);
    setToolTip(tip);
}

bool ElementGraphic::onResizeHandle(const QPointF& scenePos) const
{
    const QPointF corner = mapToScene(rect_.bottomRight());
    return std::abs(scenePos.x() - corner.x()) <= EdgeGrip &&
           std::abs(scenePos.y() - corner.y()) <= EdgeGrip;
}

QRectF ElementGraphic::boundingRect() const
{
    return rect_.adjusted(-EdgeGrip, -EdgeGrip, EdgeGrip, EdgeGrip);
}

void ElementGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QPen pen(Qt::black, std::max(item_.lineWidth, 1));
    switch (item_.kind) {
    case Item::Kind::Text:
    case Item::Kind::Value: {
        painter->setFont(font_);
        painter->setPen(shown_.startsWith(u'‹') && item_.kind == Item::Kind::Value
                            ? QColor(120, 120, 120)
                            : QColor(Qt::black));
        const int flags =
            alignFlags(item_.align) | Qt::AlignTop | (item_.wrap ? Qt::TextWordWrap : 0);
        painter->drawText(rect_, flags, shown_);
        if (item_.frame) {
            painter->setPen(pen);
            painter->drawRect(rect_);
        }
        break;
    }
    case Item::Kind::Line: {
        painter->setPen(pen);
        // From (x, y) to (x + width, y + height), whichever corner of the box that is.
        const QRect r = itemRect(item_);
        const QPointF from(item_.x - r.left(), item_.y - r.top());
        painter->drawLine(from, from + QPointF(item_.width, item_.height));
        break;
    }
    case Item::Kind::Rect:
        painter->setPen(item_.lineWidth > 0 ? pen : QPen(Qt::NoPen));
        painter->setBrush(item_.fill ? QBrush(QColor(220, 220, 220)) : QBrush(Qt::NoBrush));
        painter->drawRect(rect_);
        break;
    case Item::Kind::Picture:
        if (!svg_.isEmpty()) {
            QSvgRenderer renderer(svg_);
            renderer.setAspectRatioMode(Qt::KeepAspectRatio);
            renderer.render(painter, rect_);
        } else if (!image_.isNull()) {
            const QSizeF size = QSizeF(image_.size()).scaled(rect_.size(), Qt::KeepAspectRatio);
            painter->drawImage(QRectF(rect_.topLeft(), size), image_);
        } else {
            // The placeholder of a picture that cannot be read: a crossed box and its name.
            QPen thin(QColor(130, 130, 130), 0);
            thin.setCosmetic(true);
            painter->setPen(thin);
            painter->drawRect(rect_);
            painter->drawLine(rect_.topLeft(), rect_.bottomRight());
            painter->drawLine(rect_.topRight(), rect_.bottomLeft());
            painter->setFont(layoutFont(u"DejaVu Sans"_s, 6, false, false));
            painter->drawText(rect_, Qt::AlignCenter | Qt::TextWordWrap,
                              u"Bild fehlt\n%1"_s.arg(item_.text));
        }
        break;
    }
    if (!unknown_.isEmpty())
        drawUnknownMark(painter, rect_);
    if (isSelected())
        drawSelection(painter, rect_);
}

// --- columns -------------------------------------------------------------------------

ColumnGraphic::ColumnGraphic(int index, const Column& column, const QRectF& title,
                             const QRectF& cell, const DesignValues& values, const QFont& titleFont,
                             const QFont& cellFont)
    : index_(index), column_(column), title_(title), cell_(cell), titleFont_(titleFont),
      cellFont_(cellFont)
{
    setFlag(ItemIsSelectable);
    unknown_ = values.unknownNames(column.title) + values.unknownNames(column.content);
    titleText_ = values.expanded(column.title, {});
    cellText_ = values.expanded(column.content, column.format);
    QString tip = describeColumn(column, index);
    if (!unknown_.isEmpty())
        tip += u'\n' + unknownTip(unknown_);
    setToolTip(tip);
}

bool ColumnGraphic::onResizeEdge(const QPointF& scenePos) const
{
    return std::abs(scenePos.x() - title_.right()) <= EdgeGrip && scenePos.y() >= title_.top() &&
           scenePos.y() <= std::max(title_.bottom(), cell_.bottom());
}

QRectF ColumnGraphic::boundingRect() const
{
    return title_.united(cell_).adjusted(0, 0, EdgeGrip, 0);
}

void ColumnGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QPen grid(QColor(160, 160, 160), 0);
    grid.setCosmetic(true);
    painter->setPen(grid);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(title_);
    if (!cell_.isEmpty())
        painter->drawRect(cell_);
    const int align = alignFlags(column_.align) | Qt::AlignVCenter;
    painter->setPen(Qt::black);
    painter->setFont(titleFont_);
    painter->drawText(title_.adjusted(100, 0, -100, 0), align, titleText_);
    painter->setFont(cellFont_);
    painter->drawText(cell_.adjusted(100, 0, -100, 0), align, cellText_);
    const QRectF whole = title_.united(cell_);
    if (!unknown_.isEmpty())
        drawUnknownMark(painter, whole);
    if (isSelected())
        drawSelection(painter, whole);
}

} // namespace reportengine::designer
