/*
 * Shows the project as a page of graphics and turns mouse gestures on them into edits. layoutBands
 * computes the band rectangles, and rebuild deletes the old graphics and creates new ones from the
 * project, so graphic pointers do not outlive it and the selection is carried over as item refs
 * and a column index. A press stores the kind of drag and its start data, moves preview item
 * drags, and the release hands the result to the ProjectEditor; the project is not changed here
 * directly. While rebuilding_ is set, selection changes stay silent, and a single focusChanged
 * follows at the end.
 */
#include "reportengine/designer/PageScene.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>

using namespace Qt::StringLiterals;

namespace reportengine::designer {

PageScene::PageScene(ProjectEditor& editor, const DesignValues& values, QObject* parent)
    : QGraphicsScene(parent), editor_(editor), values_(values), content_(values)
{
    // Each graphic selected or removed in a rebuild can raise selectionChanged; the guard keeps
    // listeners from seeing a half-built page.
    connect(this, &QGraphicsScene::selectionChanged, this, [this] {
        if (!rebuilding_)
            emit focusChanged();
    });
    rebuild();
}

PageScene::~PageScene()
{
    // Clearing can change the selection, and listeners should not hear from a scene that is going
    // away. Doing it here also deletes the graphics while this class's members still exist.
    blockSignals(true);
    clear();
}

void PageScene::layoutBands()
{
    const Project& p = editor_.project();
    bands_.clear();
    titleStrip_ = {};
    const qreal left = p.page.marginLeft, width = p.page.printableWidth();
    // A card has one band, the whole printable area, and no title strip.
    if (p.type == ProjectType::Card) {
        bands_.insert(BandId::Card,
                      QRectF(left, p.page.marginTop, width, p.page.printableHeight()));
        return;
    }
    // Each band as tall as it prints: wrapped text and a row's least height make it taller.
    const auto heightOf = [&](BandId id) -> qreal {
        // The result of bandOf is dereferenced, so callers check isPresent first.
        return std::max(bandOf(p, id)->height, content_.part(p, layoutPartOf(id)).height);
    };
    qreal y = p.page.marginTop;
    for (BandId id : ListBands) {
        // The footer hangs from the bottom of the page and is placed after the stack is complete.
        if (id == BandId::PageFooter || !isPresent(p, id))
            continue;
        if (id == BandId::DataRow && !p.columns.empty()) {
            // The column titles sit between the table header and the first row.
            const qreal h = content_.part(p, LayoutPart::ColumnTitles).height;
            // With a top margin of 1000, bands of 1500 above and titles of 600, the strip starts
            // at 2500 and the data row at 3100.
            titleStrip_ = QRectF(left, y, width, h);
            y += h;
        }
        const qreal h = heightOf(id);
        bands_.insert(id, QRectF(left, y, width, h));
        y += h;
    }
    if (isPresent(p, BandId::PageFooter)) {
        // On a page 21000 high with a bottom margin of 1000, a footer of 1500 starts at 18500. If
        // the bands above already reach 19000 it starts there instead, so they do not overlap, and
        // it runs past the margin.
        const qreal h = heightOf(BandId::PageFooter);
        bands_.insert(BandId::PageFooter,
                      QRectF(left, std::max(y, p.page.height - p.page.marginBottom - h), width, h));
    }
}

void PageScene::rebuild()
{
    // Selection and column must be read before clear deletes the graphics that hold them.
    const QList<ItemRef> selected = selectedRefs();
    const int column = selectedColumn();
    rebuilding_ = true;
    clear();
    const Project& p = editor_.project();
    layoutBands();
    // The current band may have left the project. Falling back to the first one present keeps
    // currentBand_ a key of bands_ whenever there are bands.
    if (!bands_.contains(currentBand_))
        currentBand_ = bands_.isEmpty() ? BandId::Card : bands_.firstKey();

    // The paper, its printable area and the bands.
    auto* paper = addRect(0, 0, p.page.width, p.page.height, QPen(Qt::gray, 0), Qt::white);
    // Paper at -10, printable area at -9 and bands at -1 stay behind items and columns at 0.
    paper->setZValue(-10);
    QPen margin(QColor(200, 200, 200), 0, Qt::DotLine);
    margin.setCosmetic(true);
    addRect(p.page.marginLeft, p.page.marginTop, p.page.printableWidth(), p.page.printableHeight(),
            margin)
        ->setZValue(-9);
    // Each band with its content as the layout lays it out.
    const auto addPart = [&](LayoutPart part, qreal top) {
        auto* graphic = new PartGraphic(part, content_.part(p, part));
        graphic->setPos(0, top);
        addItem(graphic);
    };
    for (auto it = bands_.cbegin(); it != bands_.cend(); ++it) {
        auto* band = new BandGraphic(it.key(), bandTitle(it.key()), it.value(), p.page.marginLeft);
        band->current = it.key() == currentBand_;
        addItem(band);
        addPart(layoutPartOf(it.key()), it.value().top());
    }

    // Columns: title strip and data row cells, laid side by side from the left margin.
    // Each column as wide as it prints: fitted to the values, or as set by hand.
    shownWidths_.clear();
    // Reset with the widths above, so a project without columns keeps nothing from the previous
    // table.
    tableScale_ = 1.0;
    if (!p.columns.empty() && bands_.contains(BandId::DataRow)) {
        addPart(LayoutPart::ColumnTitles, titleStrip_.top());
        const PageContent::Part& titles = content_.part(p, LayoutPart::ColumnTitles);
        // Kept beyond this method: a column drag starts from the width shown, which can differ
        // from the stored one.
        shownWidths_ = titles.columnWidths;
        tableScale_ = titles.tableScale;
        const QRectF row = bands_.value(BandId::DataRow);
        qreal x = p.page.marginLeft;
        for (std::size_t i = 0; i < p.columns.size(); ++i) {
            const Column& c = p.columns[i];
            // Falls back to the stored width where the layout reports none for this column. The
            // widths add up in x: from a margin of 2000, widths of 3000 and 2500 put the columns
            // at 2000 and 5000.
            const Hmm width = i < shownWidths_.size() ? shownWidths_[i] : c.width;
            const QRectF title(x, titleStrip_.top(), width, titleStrip_.height());
            const QRectF cell = row.isNull() ? QRectF() : QRectF(x, row.top(), width, row.height());
            auto* graphic = new ColumnGraphic(int(i), c, title, cell, values_, !p.gridLines);
            // Without a selected column the remembered index is -1 and matches nothing.
            graphic->setSelected(int(i) == column);
            addItem(graphic);
            x += width;
        }
    }

    // The items on their bands.
    for (auto it = bands_.cbegin(); it != bands_.cend(); ++it) {
        const std::vector<Item>& items = itemsOf(p, it.key());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const ItemRef ref{it.key(), int(i)};
            auto* graphic = new ElementGraphic(ref, items[i], values_, p.font);
            // The constructor placed the item relative to its band: (500, 300) on a band at (2000,
            // 4500) ends up at (2500, 4800).
            graphic->moveBy(it.value().left(), it.value().top());
            // A ref is a band and a position in its list, so after an insertion or removal the
            // selection stays with the position, not with the item.
            graphic->setSelected(selected.contains(ref));
            addItem(graphic);
        }
    }
    // A footer pushed down by tall bands can reach below the paper; the scene then grows with it.
    // There are 10 mm of free space around the page.
    const qreal bottom = std::max<qreal>(p.page.height, itemsBoundingRect().bottom());
    setSceneRect(-1000, -1000, p.page.width + 2000, bottom + 2000);
    // Lowered before the signal, so that changes made by listeners are reported again.
    rebuilding_ = false;
    emit focusChanged();
}

PartGraphic* PageScene::partGraphic(LayoutPart part) const
{
    // The scene also holds plain rectangles and other graphics, so the type test has to come
    // before the cast. The lookups for items, columns and bands below work the same way and return
    // null when nothing matches.
    for (QGraphicsItem* item : items())
        if (item->type() == PartGraphicType && static_cast<PartGraphic*>(item)->part() == part)
            return static_cast<PartGraphic*>(item);
    return nullptr;
}

QPointF PageScene::bandOrigin(BandId band) const
{
    // A band that is not on the page gives (0, 0).
    return bands_.value(band).topLeft();
}

std::optional<BandId> PageScene::bandAt(const QPointF& pos) const
{
    for (auto it = bands_.cbegin(); it != bands_.cend(); ++it)
        if (it.value().adjusted(0, 0, 0, 1).contains(pos))
            return it.key();
    return std::nullopt;
}

QList<ItemRef> PageScene::selectedRefs() const
{
    QList<ItemRef> refs;
    for (QGraphicsItem* item : items(Qt::AscendingOrder))
        if (item->isSelected() && item->type() == ElementGraphicType)
            refs.append(static_cast<ElementGraphic*>(item)->ref());
    // Sorted by ref, so the result does not depend on the stacking order.
    std::sort(refs.begin(), refs.end());
    return refs;
}

int PageScene::selectedColumn() const
{
    for (QGraphicsItem* item : selectedItems())
        if (item->type() == ColumnGraphicType)
            return static_cast<ColumnGraphic*>(item)->index();
    return -1;
}

void PageScene::select(const QList<ItemRef>& refs, int column)
{
    // Clearing and reselecting would raise several signals; they are held back and one is sent at
    // the end. Refs that have no graphic are skipped.
    rebuilding_ = true;
    clearSelection();
    for (const ItemRef& ref : refs)
        if (ElementGraphic* g = graphicOf(ref))
            g->setSelected(true);
    if (ColumnGraphic* g = columnGraphic(column))
        g->setSelected(true);
    if (!refs.isEmpty())
        setCurrentBand(refs.first().band);
    bandSelected_ = false;
    rebuilding_ = false;
    emit focusChanged();
}

void PageScene::setCurrentBand(BandId band)
{
    if (!bands_.contains(band))
        return;
    currentBand_ = band;
    for (QGraphicsItem* item : items())
        if (item->type() == BandGraphicType) {
            auto* b = static_cast<BandGraphic*>(item);
            b->current = b->band() == band;
            // The flag is a plain member, so the graphic has to be told to repaint.
            b->update();
        }
}

ElementGraphic* PageScene::graphicOf(const ItemRef& ref) const
{
    for (QGraphicsItem* item : items())
        if (item->type() == ElementGraphicType && static_cast<ElementGraphic*>(item)->ref() == ref)
            return static_cast<ElementGraphic*>(item);
    return nullptr;
}

ColumnGraphic* PageScene::columnGraphic(int index) const
{
    for (QGraphicsItem* item : items())
        if (item->type() == ColumnGraphicType &&
            static_cast<ColumnGraphic*>(item)->index() == index)
            return static_cast<ColumnGraphic*>(item);
    return nullptr;
}

BandGraphic* PageScene::bandGraphic(BandId band) const
{
    for (QGraphicsItem* item : items())
        if (item->type() == BandGraphicType && static_cast<BandGraphic*>(item)->band() == band)
            return static_cast<BandGraphic*>(item);
    return nullptr;
}

QPointF PageScene::snappedDelta(const QPointF& delta) const
{
    // A grid of 1 only rounds to whole units: 149.6 becomes 150.
    const Hmm grid = snapToGrid ? editor_.grid() : 1;
    return QPointF(snapped(int(std::lround(delta.x())), grid),
                   snapped(int(std::lround(delta.y())), grid));
}

void PageScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    const QPointF pos = event->scenePos();
    pressPos_ = pos;
    // A new press starts clean, even if the previous drag got no release.
    drag_ = Drag::None;
    const bool adding = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);

    // A selected item's resize handle wins over what lies above it.
    for (const ItemRef& ref : selectedRefs())
        if (ElementGraphic* g = graphicOf(ref); g && g->onResizeHandle(pos)) {
            drag_ = Drag::Resize;
            dragRef_ = ref;
            event->accept();
            return;
        }
    // Topmost first: the first item or column found takes the press. Page content and bands are
    // passed over here.
    for (QGraphicsItem* item : items(pos)) {
        if (item->type() == ElementGraphicType) {
            auto* g = static_cast<ElementGraphic*>(item);
            // With Ctrl or Shift the press toggles the item. Without them an item that is already
            // selected keeps the whole selection, so that a group can be dragged.
            if (adding)
                g->setSelected(!g->isSelected());
            else if (!g->isSelected())
                select({g->ref()});
            setCurrentBand(g->ref().band);
            bandSelected_ = false;
            drag_ = Drag::Move;
            startPos_.clear();
            // Start positions are stored for the whole selection, because each move is computed
            // from them and not from the previous step.
            for (QGraphicsItem* s : selectedItems())
                if (s->type() == ElementGraphicType)
                    startPos_.insert(static_cast<ElementGraphic*>(s), s->pos());
            event->accept();
            return;
        }
        if (item->type() == ColumnGraphicType) {
            auto* g = static_cast<ColumnGraphic*>(item);
            select({}, g->index());
            if (g->onResizeEdge(pos)) {
                drag_ = Drag::Column;
                dragColumn_ = g->index();
            }
            event->accept();
            return;
        }
    }
    // Bands get a pass of their own after items and columns, so they take the press only where
    // neither of those lies.
    for (QGraphicsItem* item : items(pos))
        if (item->type() == BandGraphicType) {
            auto* b = static_cast<BandGraphic*>(item);
            select({});
            setCurrentBand(b->band());
            // Has to follow select, which resets the flag and has already sent its signal; hence
            // the second one.
            bandSelected_ = true;
            emit focusChanged();
            if (b->onResizeEdge(pos)) {
                drag_ = Drag::Band;
                dragBand_ = b->band();
                event->accept();
                return;
            }
            break;
        }
    if (!bandAt(pos)) {
        select({});
        bandSelected_ = false;
        emit focusChanged();
    }
    // Not accepted: the view starts a rubber band.
    event->ignore();
}

void PageScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF pos = event->scenePos();
    switch (drag_) {
    case Drag::Move: {
        // Measured from the press, so that rounding to the grid does not add up over many moves.
        const QPointF delta = snappedDelta(pos - pressPos_);
        for (auto it = startPos_.cbegin(); it != startPos_.cend(); ++it) {
            // Shown where the release puts it: inside its band.
            const ItemRef& ref = it.key()->ref();
            const QPointF origin = bandOrigin(ref.band);
            QRect r = itemRect(it.key()->item());
            // From scene to band coordinates: start (2500, 4800) plus (300, 0) minus the origin
            // (2000, 4500) gives (800, 300).
            r.moveTo((it.value() + delta - origin).toPoint());
            // Items are clamped one by one, so in a group one may stop at its band's edge while
            // the others go on.
            r = keptInside(r, bandArea(editor_.project(), ref.band));
            it.key()->setPos(origin + r.topLeft());
        }
        return;
    }
    case Drag::None:
        QGraphicsScene::mouseMoveEvent(event);
        return;
    case Drag::Resize:
    case Drag::Band:
    case Drag::Column:
        return; // applied on release; the cursor shows where
    }
}

void PageScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const Drag drag = drag_;
    // Cleared before the editor is called, so whatever an edit sets off finds no drag in progress.
    drag_ = Drag::None;
    const QPointF pos = event->scenePos();
    const QPointF delta = pos - pressPos_;
    switch (drag) {
    case Drag::Move: {
        const QPointF d = snappedDelta(delta);
        // A plain click, or a move too small for the grid, leaves the project untouched.
        if (!d.isNull())
            editor_.moveItems(selectedRefs(), Hmm(d.x()), Hmm(d.y()), snapToGrid);
        break;
    }
    case Drag::Resize: {
        // The press kept the ref and not the pointer; if the item is gone by now, nothing happens.
        const ElementGraphic* g = graphicOf(dragRef_);
        if (!g)
            break;
        QRect r = itemRect(g->item());
        // Dragging past the opposite edge stops at 0: a width of 500 dragged by -800 gives 0, not
        // -300. Snapping is left to the editor.
        r.setWidth(std::max(0, r.width() + int(std::lround(delta.x()))));
        r.setHeight(std::max(0, r.height() + int(std::lround(delta.y()))));
        editor_.setItemGeometry(dragRef_, r, snapToGrid);
        break;
    }
    case Drag::Band: {
        // Measured from the band's top as shown, because the band may be drawn taller than its
        // stored height. With the top at 3000, a release at 4200 gives 1200.
        const Hmm height = Hmm(std::lround(pos.y() - bandOrigin(dragBand_).y()));
        editor_.setBandHeight(dragBand_, snapToGrid ? snapped(height, editor_.grid()) : height);
        break;
    }
    case Drag::Column: {
        const ColumnGraphic* g = columnGraphic(dragColumn_);
        if (!g)
            break;
        // a column dragged to a width keeps it: from now on it is no longer fitted
        Column c = g->column();
        // Starts from the printed width, so the edge follows the mouse: printed at 3200 but stored
        // as 2500, a drag of 300 gives 3500 and not 2800.
        const Hmm shown = std::size_t(dragColumn_) < shownWidths_.size()
                              ? shownWidths_[std::size_t(dragColumn_)]
                              : c.width;
        const Hmm width = shown + Hmm(std::lround(delta.x()));
        // The minimum of 2 mm is applied after snapping, so rounding cannot go below it and the
        // column stays wide enough to grab.
        c.width = std::max(200, snapToGrid ? snapped(width, editor_.grid()) : width);
        c.fixedWidth = true;
        editor_.setColumn(dragColumn_, c);
        break;
    }
    case Drag::None:
        QGraphicsScene::mouseReleaseEvent(event);
        break;
    }
}

void PageScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    // Entering checks just the format; whether the place is suitable is decided on each move.
    event->setAccepted(event->mimeData()->hasFormat(NameMimeType));
}

void PageScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    event->setAccepted(event->mimeData()->hasFormat(NameMimeType) &&
                       bandAt(event->scenePos()).has_value());
}

void PageScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    // The data is a name, optionally followed by a line with its kind: "field" on the second line
    // marks a field. Without a second line, value(1) is empty and the name is reported as not a
    // field.
    const QStringList parts = QString::fromUtf8(event->mimeData()->data(NameMimeType)).split(u'\n');
    if (parts.isEmpty() || parts.first().isEmpty())
        return;
    event->acceptProposedAction();
    emit nameDropped(parts.first(), parts.value(1) == u"field"_s, event->scenePos());
}

} // namespace reportengine::designer
