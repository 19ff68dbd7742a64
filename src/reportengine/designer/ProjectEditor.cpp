/*
 * Holds the project being designed and makes each edit of it an undoable step. An edit method
 * hands change() a lambda, which runs on a copy of the project; if the copy differs, before and
 * after go onto the undo stack. The push runs redo(), and that calls apply(), which swaps the
 * project in and emits changed(); undo takes the same path with the older copy. Refs are plain
 * indices, so the item edits check them against the copy before use. Lengths are in 0.01 mm.
 */
#include "reportengine/designer/ProjectEditor.h"

#include <QUndoCommand>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reportengine::designer {

namespace {

// One step of the history: the whole project before and after. Projects are small, and
// a snapshot restores every kind of edit alike, so undo can never miss a detail.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(ProjectEditor& editor, Project before, Project after, const QString& text,
                    const QString& mergeKey)
        : QUndoCommand(text), editor_(editor), before_(std::move(before)), after_(std::move(after)),
          mergeKey_(mergeKey)
    {
    }
    void undo() override { editor_.apply(before_); }
    void redo() override { editor_.apply(after_); }
    // -1 keeps the stack from merging this step. Keyed steps share the id 1, so the stack offers
    // each new one to the step before it.
    int id() const override { return mergeKey_.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const SnapshotCommand*>(other);
        if (next->mergeKey_ != mergeKey_)
            return false;
        // before_ stays, so the merged step spans the whole run: after typing 1, 12, 120, one undo
        // returns to the value before the 1.
        after_ = next->after_;
        return true;
    }

private:
    ProjectEditor& editor_;
    Project before_, after_;
    QString mergeKey_;
};

Item& itemAt(Project& project, const ItemRef& ref)
{
    return itemsOf(project, ref.band)[std::size_t(ref.index)];
}

// Refs can outlive their item, for example when an undo takes back the adding; the edits skip
// those. The index -1 that addItem() returns on failure fails here too.
bool valid(const Project& project, const ItemRef& ref)
{
    return ref.index >= 0 && std::size_t(ref.index) < itemsOf(project, ref.band).size();
}

} // namespace

QString bandTitle(BandId band)
{
    switch (band) {
    case BandId::PageHeaderFirst:
        return u"Seitenkopf (erste Seite)"_s;
    case BandId::PageHeader:
        return u"Seitenkopf"_s;
    case BandId::TableHeader:
        return u"Tabellenkopf"_s;
    case BandId::DataRow:
        return u"Datenzeile"_s;
    case BandId::CarryOver:
        return u"Übertrag"_s;
    case BandId::TableFooter:
        return u"Tabellenfuß"_s;
    case BandId::ReportEnd:
        return u"Berichtsende"_s;
    case BandId::PageFooter:
        return u"Seitenfuß"_s;
    case BandId::Card:
        break;
    }
    return u"Seite"_s;
}

Band* bandOf(Project& project, BandId band)
{
    return const_cast<Band*>(bandOf(std::as_const(project), band));
}

// Card has no Band, and the nullptr tells itemsOf(), isPresent() and bandArea() to use the free
// page instead.
const Band* bandOf(const Project& project, BandId band)
{
    switch (band) {
    case BandId::PageHeaderFirst:
        return &project.pageHeaderFirst;
    case BandId::PageHeader:
        return &project.pageHeader;
    case BandId::TableHeader:
        return &project.tableHeader;
    case BandId::DataRow:
        return &project.dataRow;
    case BandId::CarryOver:
        return &project.carryOver;
    case BandId::TableFooter:
        return &project.tableFooter;
    case BandId::ReportEnd:
        return &project.reportEnd;
    case BandId::PageFooter:
        return &project.pageFooter;
    case BandId::Card:
        break;
    }
    return nullptr;
}

std::vector<Item>& itemsOf(Project& project, BandId band)
{
    Band* b = bandOf(project, band);
    return b ? b->items : project.items;
}

const std::vector<Item>& itemsOf(const Project& project, BandId band)
{
    const Band* b = bandOf(project, band);
    return b ? b->items : project.items;
}

bool isPresent(const Project& project, BandId band)
{
    const Band* b = bandOf(project, band);
    return !b || b->present;
}

QSize bandArea(const Project& project, BandId band)
{
    const Band* b = bandOf(project, band);
    return {project.page.printableWidth(), b ? b->height : project.page.printableHeight()};
}

// Negative sizes are turned round: x 1000 with width -300 becomes left 700, width 300.
// setItemRect() is the way back.
QRect itemRect(const Item& item)
{
    return QRect(item.x, item.y, item.width, item.height).normalized();
}

Hmm snapped(Hmm value, Hmm grid)
{
    if (grid <= 0)
        return value;
    // Integer division cuts towards zero, so half a step is added away from zero: with grid 100,
    // 149 becomes 199 and then 100, while 150 becomes 200. With +50 for negative values too, -149
    // would end at 0 instead of -100.
    const Hmm half = value >= 0 ? grid / 2 : -(grid / 2);
    return (value + half) / grid * grid;
}

QRect keptInside(QRect rect, const QSize& area)
{
    // Shrinking first makes area minus size at least 0, which std::clamp needs as its upper bound.
    // In an area 5000 wide, a rectangle at 4800 with width 500 moves to 4500.
    rect.setWidth(std::min(rect.width(), area.width()));
    rect.setHeight(std::min(rect.height(), area.height()));
    rect.moveLeft(std::clamp(rect.left(), 0, area.width() - rect.width()));
    rect.moveTop(std::clamp(rect.top(), 0, area.height() - rect.height()));
    return rect;
}

void setItemRect(Item& item, const QRect& rect)
{
    // A line keeps the direction it runs in: from (x, y) to (x + width, y + height).
    const bool flipX = item.width < 0, flipY = item.height < 0;
    item.width = flipX ? -rect.width() : rect.width();
    item.height = flipY ? -rect.height() : rect.height();
    item.x = flipX ? rect.left() + rect.width() : rect.left();
    item.y = flipY ? rect.top() + rect.height() : rect.top();
}

Hmm itemsExtent(const std::vector<Item>& items)
{
    Hmm bottom = 0;
    for (const Item& item : items)
        bottom = std::max(bottom, itemRect(item).top() + itemRect(item).height());
    return bottom;
}

void keepItemsInside(Project& project)
{
    const Hmm room = project.page.printableHeight();
    // Heights come first because bandArea() in the loops below reads them. Hidden bands are fitted
    // too, so their items fit when they are shown again.
    for (BandId id : ListBands) {
        Band* band = bandOf(project, id);
        band->height = std::clamp(band->height, 0, room);
    }
    project.columnTitleHeight = std::clamp(project.columnTitleHeight, 0, room);
    for (BandId id : ListBands)
        for (Item& item : itemsOf(project, id))
            setItemRect(item, keptInside(itemRect(item), bandArea(project, id)));
    for (Item& item : project.items)
        setItemRect(item, keptInside(itemRect(item), bandArea(project, BandId::Card)));
}

ProjectEditor::ProjectEditor(const Project& project, QObject* parent)
    : QObject(parent), project_(project)
{
}

void ProjectEditor::reset(const Project& project)
{
    // An old step holds a whole project, so undoing it after a load would bring the former project
    // back.
    stack_.clear();
    apply(project);
    stack_.setClean();
}

void ProjectEditor::change(const QString& text, const std::function<void(Project&)>& edit,
                           const QString& mergeKey)
{
    // The edit runs once and at once, so lambdas may capture locals by reference and fill in
    // results, as addItems() does with its refs.
    Project after = project_;
    edit(after);
    if (after == project_)
        return;
    // push() calls redo() straight away, which puts the new project in place; when change()
    // returns, project_ holds the edit.
    stack_.push(new SnapshotCommand(*this, project_, std::move(after), text, mergeKey));
}

void ProjectEditor::apply(const Project& project)
{
    // A reference from project() shows the new state, but references to single items or columns in
    // it may dangle afterwards.
    project_ = project;
    emit changed();
}

void ProjectEditor::moveItems(const QList<ItemRef>& items, Hmm dx, Hmm dy, bool snap,
                              const QString& mergeKey)
{
    change(
        u"Verschieben"_s,
        [&](Project& p) {
            for (const ItemRef& ref : items) {
                if (!valid(p, ref))
                    continue;
                QRect rect = itemRect(itemAt(p, ref)).translated(dx, dy);
                // Snaps the new position, not the distance: with grid 100, left 230 moved by 40 is
                // 270 and lands on 300. Each item is then stopped at its band's edge on its own,
                // so a group can close up there.
                if (snap)
                    rect.moveTo(snapped(rect.left(), grid_), snapped(rect.top(), grid_));
                setItemRect(itemAt(p, ref), keptInside(rect, bandArea(p, ref.band)));
            }
        },
        mergeKey);
}

void ProjectEditor::resizeItems(const QList<ItemRef>& items, Hmm dw, Hmm dh,
                                const QString& mergeKey)
{
    change(
        u"Größe ändern"_s,
        [&](Project& p) {
            for (const ItemRef& ref : items) {
                if (!valid(p, ref))
                    continue;
                QRect rect = itemRect(itemAt(p, ref));
                const QSize area = bandArea(p, ref.band);
                // The top left corner stays, and the size may grow up to the room beyond it. That
                // corner must lie within the band, or std::clamp would get an upper bound below 0.
                rect.setWidth(std::clamp(rect.width() + dw, 0, area.width() - rect.left()));
                rect.setHeight(std::clamp(rect.height() + dh, 0, area.height() - rect.top()));
                setItemRect(itemAt(p, ref), rect);
            }
        },
        mergeKey);
}

void ProjectEditor::setItemGeometry(const ItemRef& ref, const QRect& rect, bool snap)
{
    change(u"Größe ändern"_s, [&](Project& p) {
        if (!valid(p, ref))
            return;
        QRect r = rect.normalized();
        if (snap) {
            // Snaps both edges, not the width, so the right edge meets the grid too: with grid
            // 100, left 130 and width 240 have edges 130 and 370, which become 100 and 400, a
            // width of 300.
            const Hmm left = snapped(r.left(), grid_), top = snapped(r.top(), grid_);
            r = QRect(left, top, snapped(r.left() + r.width(), grid_) - left,
                      snapped(r.top() + r.height(), grid_) - top);
        }
        setItemRect(itemAt(p, ref), keptInside(r, bandArea(p, ref.band)));
    });
}

void ProjectEditor::setItem(const ItemRef& ref, const Item& item, const QString& mergeKey)
{
    change(
        u"Eigenschaft ändern"_s,
        [&](Project& p) {
            if (!valid(p, ref))
                return;
            Item& target = itemAt(p, ref);
            target = item;
            setItemRect(target, keptInside(itemRect(target), bandArea(p, ref.band)));
        },
        mergeKey);
}

ItemRef ProjectEditor::addItem(BandId band, Item item, const QString& text)
{
    std::vector<Item> items;
    items.push_back(std::move(item));
    const QList<ItemRef> refs = addItems(band, std::move(items), text);
    return refs.isEmpty() ? ItemRef{band, -1} : refs.first();
}

QList<ItemRef> ProjectEditor::addItems(BandId band, std::vector<Item> items, const QString& text)
{
    QList<ItemRef> refs;
    const int limit = band == BandId::Card ? limits::MaxCardItems : limits::MaxItemsPerBand;
    change(text, [&](Project& p) {
        std::vector<Item>& target = itemsOf(p, band);
        if (Band* b = bandOf(p, band)) {
            // The band grows to hold what is added, as far as the page allows.
            b->present = true;
            // The band has to grow before the items are fitted, since bandArea() reads this
            // height. A band of 1000 given an item that ends at 1500 becomes 1500, if that much is
            // printable; otherwise the item is moved up or shrunk.
            b->height = std::min(std::max(b->height, itemsExtent(items)), p.page.printableHeight());
        }
        for (Item& item : items) {
            // Items beyond the limit are dropped, so fewer refs may come back than items went in.
            if (int(target.size()) >= limit)
                break;
            setItemRect(item, keptInside(itemRect(item), bandArea(p, band)));
            refs.append({band, int(target.size())});
            target.push_back(std::move(item));
        }
    });
    return refs;
}

void ProjectEditor::removeItems(QList<ItemRef> items)
{
    // Highest index first, so an erase does not shift items still to go: with refs 1 and 3,
    // erasing 1 first would move item 3 to index 2. A ref must not be listed twice, or the second
    // erase would hit the item that moved up.
    std::sort(items.begin(), items.end(), std::greater<>());
    change(u"Löschen"_s, [&](Project& p) {
        for (const ItemRef& ref : items)
            if (valid(p, ref))
                itemsOf(p, ref.band).erase(itemsOf(p, ref.band).begin() + ref.index);
    });
}

void ProjectEditor::align(const QList<ItemRef>& items, Alignment how)
{
    if (items.size() < 2 || !valid(project_, items.first()))
        return;
    // The first item is the anchor and stays put. Positions count from each item's own band, so
    // items in different bands match by their distance from their band's corner.
    const QRect anchor = itemRect(itemsOf(project_, items.first().band)[items.first().index]);
    change(u"Ausrichten"_s, [&](Project& p) {
        for (const ItemRef& ref : items.mid(1)) {
            if (!valid(p, ref))
                continue;
            QRect r = itemRect(itemAt(p, ref));
            switch (how) {
            case Alignment::Left:
                r.moveLeft(anchor.left());
                break;
            case Alignment::HCenter:
                r.moveLeft(anchor.left() + (anchor.width() - r.width()) / 2);
                break;
            case Alignment::Right:
                r.moveLeft(anchor.left() + anchor.width() - r.width());
                break;
            case Alignment::Top:
                r.moveTop(anchor.top());
                break;
            case Alignment::VCenter:
                r.moveTop(anchor.top() + (anchor.height() - r.height()) / 2);
                break;
            case Alignment::Bottom:
                r.moveTop(anchor.top() + anchor.height() - r.height());
                break;
            }
            setItemRect(itemAt(p, ref), keptInside(r, bandArea(p, ref.band)));
        }
    });
}

void ProjectEditor::distribute(const QList<ItemRef>& items, Qt::Orientation orientation)
{
    if (items.size() < 3)
        return;
    const bool horizontal = orientation == Qt::Horizontal;
    change(u"Verteilen"_s, [&](Project& p) {
        QList<ItemRef> sorted;
        for (const ItemRef& ref : items)
            if (valid(p, ref))
                sorted.append(ref);
        auto start = [&](const ItemRef& r) {
            const QRect rect = itemRect(itemAt(p, r));
            return horizontal ? rect.left() : rect.top();
        };
        auto length = [&](const ItemRef& r) {
            const QRect rect = itemRect(itemAt(p, r));
            return horizontal ? rect.width() : rect.height();
        };
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const ItemRef& a, const ItemRef& b) { return start(a) < start(b); });
        const Hmm first = start(sorted.first());
        // The end of the item that starts last, not the furthest edge, so that the first and last
        // item stay in place.
        const Hmm end = start(sorted.last()) + length(sorted.last());
        Hmm lengths = 0;
        for (const ItemRef& r : sorted)
            lengths += length(r);
        // Three items of width 100 at 0, 150 and 500 end at 600, so the gap is (600 - 300) / 2 =
        // 150 and they go to 0, 250 and 500. If they need more room than there is, the gap is
        // negative and they overlap evenly.
        const double gap = double(end - first - lengths) / double(sorted.size() - 1);
        // Kept as a double and rounded per item, so fractions of the gap do not add up.
        double at = first;
        for (const ItemRef& r : sorted) {
            QRect rect = itemRect(itemAt(p, r));
            if (horizontal)
                rect.moveLeft(int(std::lround(at)));
            else
                rect.moveTop(int(std::lround(at)));
            at += length(r) + gap;
            setItemRect(itemAt(p, r), keptInside(rect, bandArea(p, r.band)));
        }
    });
}

void ProjectEditor::setBandHeight(BandId band, Hmm height, const QString& mergeKey)
{
    change(
        u"Bandhöhe ändern"_s,
        [&](Project& p) {
            // Items that reach 1200 turn a request for 800 into 1200, but the printable height has
            // the last word. Card has no band, so no step is recorded.
            if (Band* b = bandOf(p, band))
                b->height = std::clamp(std::max(height, itemsExtent(b->items)), 0,
                                       p.page.printableHeight());
        },
        mergeKey);
}

void ProjectEditor::setBandPresent(BandId band, bool present)
{
    change(present ? u"Band einblenden"_s : u"Band ausblenden"_s, [&](Project& p) {
        if (Band* b = bandOf(p, band)) {
            b->present = present;
            if (present && b->height == 0)
                b->height = std::min(500, p.page.printableHeight());
        }
    });
}

void ProjectEditor::setColumnTitleHeight(Hmm height)
{
    change(u"Bandhöhe ändern"_s, [&](Project& p) {
        p.columnTitleHeight = std::clamp(height, 0, p.page.printableHeight());
    });
}

int ProjectEditor::addColumn(const Column& column)
{
    if (int(project_.columns.size()) >= limits::MaxColumns)
        return -1;
    change(u"Spalte einfügen"_s, [&](Project& p) { p.columns.push_back(column); });
    // change() has already applied the step, so the last index is the new column's.
    return int(project_.columns.size()) - 1;
}

void ProjectEditor::setColumn(int index, const Column& column, const QString& mergeKey)
{
    change(
        u"Spalte ändern"_s,
        [&](Project& p) {
            if (index >= 0 && std::size_t(index) < p.columns.size()) {
                p.columns[std::size_t(index)] = column;
                p.columns[std::size_t(index)].width =
                    std::clamp(column.width, 0, p.page.printableWidth());
            }
        },
        mergeKey);
}

void ProjectEditor::removeColumn(int index)
{
    change(u"Spalte löschen"_s, [&](Project& p) {
        if (index >= 0 && std::size_t(index) < p.columns.size())
            p.columns.erase(p.columns.begin() + index);
    });
}

int ProjectEditor::moveColumn(int index, int direction)
{
    const int target = index + direction;
    if (index < 0 || target < 0 || std::size_t(index) >= project_.columns.size() ||
        std::size_t(target) >= project_.columns.size())
        return index;
    change(u"Spalte verschieben"_s, [&](Project& p) {
        std::swap(p.columns[std::size_t(index)], p.columns[std::size_t(target)]);
    });
    return target;
}

void ProjectEditor::setPage(const PageSetup& page, const QString& mergeKey)
{
    change(
        u"Seite einrichten"_s,
        [&](Project& p) {
            PageSetup s = page;
            s.width = std::clamp(s.width, limits::MinPageSize, limits::MaxPageSize);
            s.height = std::clamp(s.height, limits::MinPageSize, limits::MaxPageSize);
            // The left margin is fitted first and the right one gets what remains, so at least
            // MinPrintable stays between them. If MinPrintable were 1000, a page 10000 wide with
            // margins 8000 and 3000 would keep 8000 and cut the right one to 1000.
            s.marginLeft = std::clamp(s.marginLeft, 0, s.width - limits::MinPrintable);
            s.marginRight =
                std::clamp(s.marginRight, 0, s.width - limits::MinPrintable - s.marginLeft);
            s.marginTop = std::clamp(s.marginTop, 0, s.height - limits::MinPrintable);
            s.marginBottom =
                std::clamp(s.marginBottom, 0, s.height - limits::MinPrintable - s.marginTop);
            p.page = s;
            // Reads the printable size from the project, so the new page has to be stored first.
            keepItemsInside(p);
        },
        mergeKey);
}

QString itemsToText(const std::vector<Item>& items)
{
    Project holder;
    // The type marks the text as items, since itemsFromText() accepts nothing but a card.
    holder.type = ProjectType::Card;
    holder.items = items;
    return QString::fromUtf8(saveProject(holder));
}

std::vector<Item> itemsFromText(const QString& text)
{
    std::optional<Project> holder = parseProject(text.toUtf8());
    // Clipboard text can be anything; what does not parse, or holds a list, counts as no items.
    if (!holder || holder->type != ProjectType::Card)
        return {};
    return holder->items;
}

} // namespace reportengine::designer
