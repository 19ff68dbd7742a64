#pragma once

#include "reportengine/designer/PageContent.h"
#include "reportengine/designer/PageItems.h"
#include "reportengine/designer/ProjectEditor.h"

#include <QGraphicsScene>
#include <QMap>

namespace reportengine::designer {

/// The page being designed, in 0.01 mm: the paper, the bands of a list stacked from the
/// top margin (the page footer at the bottom margin) or a card's printable area. Each band
/// shows its content as the engine's layout lays it out (PageContent: each band as tall as
/// it prints), and above it transparent graphics of the project's items and columns take
/// the clicks. Rebuilt from the editor after every change, laying out again only the parts
/// that changed; the mouse edits go back to the editor as undoable steps when the button is
/// released (while dragging, only the selection frames move).
///
/// Mouse: click selects (Ctrl or Shift adds), drag moves (snapped to the grid when
/// snapping is on), the bottom right corner of a selected item resizes it, a band's
/// bottom edge and a column's right edge resize them, a drag on empty paper selects what
/// the rubber band touches.
class PageScene : public QGraphicsScene {
    Q_OBJECT
public:
    PageScene(ProjectEditor& editor, const DesignValues& values, QObject* parent = nullptr);
    /// Removes the items while this is still a PageScene: the base class would remove them
    /// later and report the lost selection to a scene (and a window) half torn down.
    ~PageScene() override;

    void rebuild();
    /// Where a band's top left corner (its items' origin) lies on the page.
    QPointF bandOrigin(BandId band) const;
    /// The band under a page position; Card for cards; nullopt outside every band.
    std::optional<BandId> bandAt(const QPointF& pos) const;

    QList<ItemRef> selectedRefs() const;
    /// The selected column, -1 when none.
    int selectedColumn() const;
    void select(const QList<ItemRef>& refs, int column = -1);
    /// The band new items go into: the last one clicked, else the first present one.
    BandId currentBand() const { return currentBand_; }
    void setCurrentBand(BandId band);
    /// True after a click on a band's free space: the panel shows the band.
    bool bandSelected() const { return bandSelected_; }

    bool snapToGrid = true;
    /// 1, or the factor by which the table prints smaller because its columns need more
    /// room than its width (as of the last rebuild).
    double tableScale() const { return tableScale_; }

    ElementGraphic* graphicOf(const ItemRef& ref) const;
    ColumnGraphic* columnGraphic(int index) const;
    BandGraphic* bandGraphic(BandId band) const;
    /// The laid-out part on the page; nullptr when it is not shown.
    PartGraphic* partGraphic(LayoutPart part) const;

signals:
    /// The selection or the current band changed.
    void focusChanged();
    /// A name from the list of variables and fields was dropped at a page position.
    void nameDropped(const QString& name, bool field, const QPointF& pos);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    enum class Drag { None, Move, Resize, Band, Column };

    void layoutBands();
    QPointF snappedDelta(const QPointF& delta) const;

    ProjectEditor& editor_;
    const DesignValues& values_;
    PageContent content_;
    QMap<BandId, QRectF> bands_;
    QRectF titleStrip_;
    std::vector<Hmm> shownWidths_; // the columns as printed, from the last rebuild
    double tableScale_ = 1.0;
    BandId currentBand_ = BandId::Card;
    bool bandSelected_ = false;
    bool rebuilding_ = false;

    Drag drag_ = Drag::None;
    QPointF pressPos_;
    ItemRef dragRef_;
    BandId dragBand_ = BandId::Card;
    int dragColumn_ = -1;
    QMap<ElementGraphic*, QPointF> startPos_;
};

/// The MIME type of a variable or field dragged from the designer's list: the name, and
/// "field" or "variable" as the second line.
inline const QString NameMimeType = QStringLiteral("application/x-kestrova-report-name");

} // namespace reportengine::designer
