// The designer's edits on the selection: inserting, the clipboard, deleting and the keys
// that move and resize.

#include "reportengine/designer/DesignerWindow.h"

#include "reportengine/designer/PageScene.h"

#include "dbui/Dialogs.h"

#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace reportengine::designer {

namespace {

constexpr Hmm NewWidth = 4000;   // 40 mm
constexpr Hmm PasteOffset = 100; // a pasted copy sits 1 mm off its original

// A new text's height: one line of the project's font with a little air.
Hmm lineHeight(const Project& project)
{
    // A point is 1/72 inch and an inch is 2540 hundredths of a millimetre; the factor 1.4 adds the
    // air. A 12 pt font gives 423.3 * 1.4 = 592.7, rounded to 593, or 5.93 mm.
    return Hmm(std::lround(project.font.pointSize * 2540.0 / 72.0 * 1.4));
}

} // namespace

// Builds a default item of the given kind and hands it to the editor, then selects it through the
// returned reference. x and y stay 0, so the item starts at the top left corner of the current
// band.
void DesignerWindow::insertItem(Item::Kind kind)
{
    const Project& p = editor_->project();
    Item item;
    item.kind = kind;
    item.width = NewWidth;
    switch (kind) {
    case Item::Kind::Text:
    case Item::Kind::Value:
        item.text = u"Text"_s;
        item.height = lineHeight(p);
        break;
    case Item::Kind::Line:
        // A line runs to (x + width, y + height), so height 0 makes it horizontal.
        item.height = 0;
        break;
    case Item::Kind::Rect:
    case Item::Kind::Picture:
        item.height = 2000;
        break;
    }
    const ItemRef ref = editor_->addItem(scene_->currentBand(), item, u"Einfügen"_s);
    scene_->select({ref});
}

void DesignerWindow::insertPicture()
{
    const QString file = dbui::dialogs().openFileName(
        this, u"Bilder (*.png *.jpg *.jpeg *.svg);;Alle Dateien (*)"_s);
    // An empty name means no file was picked, and the project stays untouched.
    if (file.isEmpty())
        return;
    Item item;
    item.kind = Item::Kind::Picture;
    item.text = file;
    item.width = 3000;
    item.height = 2000;
    const ItemRef ref = editor_->addItem(scene_->currentBand(), item, u"Bild einfügen"_s);
    scene_->select({ref});
}

void DesignerWindow::insertColumn()
{
    Column column;
    column.title = u"Neue Spalte"_s;
    // The field chosen in the list fills the new column.
    const QTreeWidgetItem* chosen = names_->currentItem();
    // Only a child entry whose UserRole flag is true fills the column. Otherwise the column keeps
    // its placeholder title and empty content.
    if (chosen && chosen->parent() && chosen->data(0, Qt::UserRole).toBool()) {
        const QString name = chosen->text(0);
        column.content = u"{%1}"_s.arg(name);
        // If a field "Titel.BelegDatum" exists, the title becomes the reference
        // "{Titel.BelegDatum}"; otherwise it is the plain name "BelegDatum".
        column.title = values_.fields.find(u"Titel."_s + name) ? u"{Titel.%1}"_s.arg(name) : name;
    }
    const int index = editor_->addColumn(column);
    // A negative index means no column to select, so the old selection stays.
    if (index >= 0)
        scene_->select({}, index);
}

void DesignerWindow::insertName(const QString& name, bool field, std::optional<QPointF> at)
{
    const Project& p = editor_->project();
    // With a position, the band under it is the target, and there may be none; without one, it is
    // the current band.
    const std::optional<BandId> band = at ? scene_->bandAt(*at) : scene_->currentBand();
    if (!band)
        return;
    // A list's data row shows its fields through columns, so a field put there becomes a column
    // and the position plays no part.
    if (field && p.type == ProjectType::List && *band == BandId::DataRow) {
        Column column;
        column.content = u"{%1}"_s.arg(name);
        column.title = values_.fields.find(u"Titel."_s + name) ? u"{Titel.%1}"_s.arg(name) : name;
        const int index = editor_->addColumn(column);
        if (index >= 0)
            scene_->select({}, index);
        return;
    }
    Item item;
    item.kind = Item::Kind::Value;
    item.text = name;
    item.width = NewWidth;
    item.height = lineHeight(p);
    if (at) {
        // Item geometry is relative to its band, so the band's origin is subtracted: a scene y of
        // 5230 in a band starting at 5000 gives 230. With snapping off, the grid is 1, the
        // smallest unit.
        const QPointF local = *at - scene_->bandOrigin(*band);
        const Hmm grid = scene_->snapToGrid ? editor_->grid() : 1;
        item.x = snapped(Hmm(std::lround(local.x())), grid);
        item.y = snapped(Hmm(std::lround(local.y())), grid);
    }
    const ItemRef ref = editor_->addItem(*band, item, u"%1 einfügen"_s.arg(name));
    scene_->select({ref});
}

void DesignerWindow::copy()
{
    const QList<ItemRef> refs = scene_->selectedRefs();
    if (refs.isEmpty())
        return;
    std::vector<Item> items;
    for (const ItemRef& ref : refs)
        items.push_back(itemsOf(editor_->project(), ref.band)[std::size_t(ref.index)]);
    dbui::dialogs().setClipboardText(itemsToText(items));
}

void DesignerWindow::cut()
{
    // Copying must come first, because it reads the items through references that the removal
    // makes stale.
    copy();
    editor_->removeItems(scene_->selectedRefs());
    scene_->select({});
}

void DesignerWindow::paste()
{
    std::vector<Item> items = itemsFromText(dbui::dialogs().clipboardText());
    if (items.empty())
        return;
    for (Item& item : items) {
        item.x += PasteOffset;
        item.y += PasteOffset;
    }
    const QList<ItemRef> refs =
        editor_->addItems(scene_->currentBand(), std::move(items), u"Einfügen"_s);
    scene_->select(refs);
}

// Selected items take precedence; a selected column is removed only when no item is selected.
void DesignerWindow::deleteSelection()
{
    const QList<ItemRef> refs = scene_->selectedRefs();
    if (!refs.isEmpty())
        editor_->removeItems(refs);
    else if (scene_->selectedColumn() >= 0)
        editor_->removeColumn(scene_->selectedColumn());
    scene_->select({});
}

void DesignerWindow::selectAll()
{
    QList<ItemRef> refs;
    const Project& p = editor_->project();
    const BandId bands[] = {BandId::PageHeaderFirst, BandId::PageHeader, BandId::TableHeader,
                            BandId::DataRow,         BandId::CarryOver,  BandId::TableFooter,
                            BandId::ReportEnd,       BandId::PageFooter, BandId::Card};
    // A card project takes part with its card page alone, a list project with its present bands,
    // so items kept in an absent band are not selected.
    for (BandId band : bands)
        if (p.type == ProjectType::Card ? band == BandId::Card
                                        : band != BandId::Card && isPresent(p, band))
            for (int i = 0; i < int(itemsOf(p, band).size()); ++i)
                refs.append({band, i});
    scene_->select(refs);
}

void DesignerWindow::nudge(Hmm dx, Hmm dy, bool resize)
{
    const QList<ItemRef> refs = scene_->selectedRefs();
    const int column = scene_->selectedColumn();
    // Repeated presses on the same selection become one step of the history.
    QString key = resize ? u"size"_s : u"move"_s;
    // The key names the action and each item: moving items 0 and 2 of band number 3 gives
    // "move/3.0/3.2". Another selection or action gives another key and so a separate step.
    for (const ItemRef& ref : refs)
        key += u"/%1.%2"_s.arg(int(ref.band)).arg(ref.index);
    if (!refs.isEmpty()) {
        if (resize)
            editor_->resizeItems(refs, dx, dy, key);
        else
            editor_->moveItems(refs, dx, dy, false, key);
    } else if (column >= 0 && resize && dx != 0) {
        Column c = editor_->project().columns[std::size_t(column)];
        // A column never gets narrower than 200 (2 mm): 250 with dx -100 would be 150 and becomes
        // 200.
        c.width = std::max(200, c.width + dx);
        editor_->setColumn(column, c, key + u"/column"_s + QString::number(column));
    } else if (column >= 0 && !resize && dx != 0) {
        // Only the sign of dx counts: a press shifts the column by one place, and the index
        // returned keeps it selected.
        scene_->select({}, editor_->moveColumn(column, dx > 0 ? 1 : -1));
    }
}

} // namespace reportengine::designer
