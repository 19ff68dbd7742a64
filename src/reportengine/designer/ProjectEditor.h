#pragma once

#include "reportengine/Project.h"

#include <QObject>
#include <QRect>
#include <QUndoStack>

#include <compare>
#include <functional>

namespace reportengine::designer {

/// Where an item lives: one of a list's bands or the free page of a card.
enum class BandId {
    PageHeaderFirst,
    PageHeader,
    TableHeader,
    DataRow,
    CarryOver,
    TableFooter,
    ReportEnd,
    PageFooter,
    Card
};

/// The bands of a list from the top of the page down (the page footer sits at the bottom).
inline constexpr BandId ListBands[] = {
    BandId::PageHeaderFirst, BandId::PageHeader,  BandId::TableHeader, BandId::DataRow,
    BandId::CarryOver,       BandId::TableFooter, BandId::ReportEnd,   BandId::PageFooter};

/// "Seitenkopf (erste Seite)", "Datenzeile", … and "Seite" for a card.
QString bandTitle(BandId band);
/// The band in the project; nullptr for Card.
Band* bandOf(Project& project, BandId band);
const Band* bandOf(const Project& project, BandId band);
std::vector<Item>& itemsOf(Project& project, BandId band);
const std::vector<Item>& itemsOf(const Project& project, BandId band);
/// Whether the band takes space (Card: always).
bool isPresent(const Project& project, BandId band);
/// The room items have: the printable width and the band's height (a card's printable
/// height).
QSize bandArea(const Project& project, BandId band);

/// One item of the project.
struct ItemRef {
    BandId band = BandId::Card;
    int index = 0;
    friend auto operator<=>(const ItemRef&, const ItemRef&) = default;
};

/// The rectangle an item covers, normalised (a line may run up or left).
QRect itemRect(const Item& item);
/// `value` on the nearest multiple of `grid` (grid <= 0: unchanged).
Hmm snapped(Hmm value, Hmm grid);
/// `rect` moved (and, when larger, shrunk) so that it lies within `area`.
QRect keptInside(QRect rect, const QSize& area);
/// Sets the item's geometry from a normalised rectangle, keeping a line's direction.
void setItemRect(Item& item, const QRect& rect);
/// The lowest item bottom in the band: a band cannot be made smaller than this.
Hmm itemsExtent(const std::vector<Item>& items);

enum class Alignment { Left, HCenter, Right, Top, VCenter, Bottom };

/// The project being designed and its undo history. Every change goes through change(),
/// which records the project before and after as one undoable step, so undo and redo
/// restore exactly what was there; views listen to changed() and rebuild.
///
///   editor.moveItems({{BandId::PageHeader, 2}}, 100, 0); // 1 mm to the right
///   editor.undoStack()->undo();                          // back where it was
class ProjectEditor : public QObject {
    Q_OBJECT
public:
    explicit ProjectEditor(const Project& project, QObject* parent = nullptr);

    const Project& project() const { return project_; }
    QUndoStack* undoStack() { return &stack_; }

    /// Replaces the project outside the history (loading, "Zurück zum Standard").
    void reset(const Project& project);
    /// One undoable step named `text`. Steps with the same `mergeKey` (not empty) that follow
    /// each other become one (typing in a field, repeated arrow keys). No step when nothing
    /// changed.
    void change(const QString& text, const std::function<void(Project&)>& edit,
                const QString& mergeKey = {});
    /// Sets the project (used by the undo steps).
    void apply(const Project& project);

    Hmm grid() const { return grid_; }
    void setGrid(Hmm grid) { grid_ = grid; }

    // Edits. Items stay inside their band; positions snap to the grid where a mouse
    // places them (snap = true).
    void moveItems(const QList<ItemRef>& items, Hmm dx, Hmm dy, bool snap = false,
                   const QString& mergeKey = {});
    void resizeItems(const QList<ItemRef>& items, Hmm dw, Hmm dh, const QString& mergeKey = {});
    void setItemGeometry(const ItemRef& ref, const QRect& rect, bool snap);
    void setItem(const ItemRef& ref, const Item& item, const QString& mergeKey = {});
    /// Adds the item to the band (which grows to hold it) and returns where it went.
    ItemRef addItem(BandId band, Item item, const QString& text);
    /// Adds several items in one step; returns their places.
    QList<ItemRef> addItems(BandId band, std::vector<Item> items, const QString& text);
    void removeItems(QList<ItemRef> items);
    void align(const QList<ItemRef>& items, Alignment how);
    /// Equal gaps between the items (at least three), left to right or top to bottom.
    void distribute(const QList<ItemRef>& items, Qt::Orientation orientation);

    /// A band's height; never below its items' extent (it grows back to hold them).
    void setBandHeight(BandId band, Hmm height, const QString& mergeKey = {});
    void setBandPresent(BandId band, bool present);
    void setColumnTitleHeight(Hmm height);

    int addColumn(const Column& column);
    void setColumn(int index, const Column& column, const QString& mergeKey = {});
    void removeColumn(int index);
    /// Swaps the column with its neighbour (-1 left, +1 right); returns its new index.
    int moveColumn(int index, int direction);

    /// Page size and margins, kept within the project format's limits; items that would
    /// stick out are moved back in.
    void setPage(const PageSetup& page, const QString& mergeKey = {});

signals:
    void changed();

private:
    Project project_;
    QUndoStack stack_;
    Hmm grid_ = 100;
};

/// Items as clipboard text (a card project holding them) and back; empty when the text
/// holds none.
QString itemsToText(const std::vector<Item>& items);
std::vector<Item> itemsFromText(const QString& text);

/// Makes every item fit its band again after a page or band change.
void keepItemsInside(Project& project);

} // namespace reportengine::designer
