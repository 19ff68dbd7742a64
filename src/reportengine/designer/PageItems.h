#pragma once

#include "reportengine/Format.h"
#include "reportengine/designer/ProjectEditor.h"

#include <QFont>
#include <QGraphicsItem>
#include <QSet>

namespace reportengine::designer {

/// What the page shows for references: the values the driver defined for this report,
/// and which names the report offers at all.
struct DesignValues {
    ValueTable variables;
    ValueTable fields;
    /// True for a defined variable or field and for the built-in names.
    bool knows(const QString& name) const;
    /// The names of `text` (with references) that the report does not offer.
    QStringList unknownNames(const QString& text) const;
    /// The text with the current values, as the layout expands it.
    QString expanded(const QString& text, const ValueFormat& format) const;
};

/// "Text „Variable Kosten“ in Seitenkopf: x 0,0 mm, y 4,5 mm, 270,0 × 8,0 mm" — for the
/// status bar and screen readers.
QString describeItem(const Item& item, BandId band);
QString describeColumn(const Column& column, int index);
/// "12,5 mm"
QString millimetres(Hmm value);

enum GraphicType {
    BandGraphicType = QGraphicsItem::UserType + 1,
    ElementGraphicType,
    ColumnGraphicType,
    PartGraphicType
};

/// A band's area on the page, with its name in the left margin. Not selectable itself:
/// clicking it makes it the band for new items and shows its height in the panel.
class BandGraphic : public QGraphicsItem {
public:
    BandGraphic(BandId band, const QString& title, const QRectF& area, Hmm labelOffset);
    int type() const override { return BandGraphicType; }
    BandId band() const { return band_; }
    QRectF area() const { return area_; }
    bool current = false;
    /// The strip along the bottom edge that resizes the band.
    bool onResizeEdge(const QPointF& scenePos) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    BandId band_;
    QString title_;
    QRectF area_;
    Hmm labelOffset_;
};

/// One item of the project as the handle to grab it: the page's content below shows it as
/// it prints; this draws only what the designer adds (selection, the red frame of names
/// the report does not offer, placeholders for an empty value or a missing picture).
class ElementGraphic : public QGraphicsItem {
public:
    ElementGraphic(const ItemRef& ref, const Item& item, const DesignValues& values,
                   const FontSpec& base);
    int type() const override { return ElementGraphicType; }
    const ItemRef& ref() const { return ref_; }
    const Item& item() const { return item_; }
    /// Names the item shows that the report does not offer (marked red, printed empty).
    const QStringList& unknown() const { return unknown_; }
    /// The picture file could not be read (a placeholder is shown).
    bool pictureMissing() const { return pictureMissing_; }
    bool onResizeHandle(const QPointF& scenePos) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    ItemRef ref_;
    Item item_;
    QRectF rect_;         // in item coordinates: (0, 0) is the item's top left
    QString placeholder_; // the name of a value that is empty now, shown in grey
    QFont font_;
    QStringList unknown_;
    bool pictureMissing_ = false;
};

/// A table column as the handle to grab it: its title in the title strip and its cell in
/// the data row, drawn by the page's content below. Without the report's grid lines it
/// shows faint guides, so that the columns can still be found.
class ColumnGraphic : public QGraphicsItem {
public:
    ColumnGraphic(int index, const Column& column, const QRectF& title, const QRectF& cell,
                  const DesignValues& values, bool guides);
    int type() const override { return ColumnGraphicType; }
    int index() const { return index_; }
    const Column& column() const { return column_; }
    const QStringList& unknown() const { return unknown_; }
    bool onResizeEdge(const QPointF& scenePos) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    int index_;
    Column column_;
    QRectF title_, cell_;
    bool guides_;
    QStringList unknown_;
};

} // namespace reportengine::designer
