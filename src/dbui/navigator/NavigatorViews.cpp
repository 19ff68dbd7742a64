// The record navigator's dialogs and the functions that copy values.

#include "dbui/controls/DBControl.h"
#include "dbui/controls/DBLookupComboBox.h"
#include "dbui/controls/DBMemo.h"
#include "dbui/navigator/NavDialogs.h"
#include "dbui/navigator/NavigatorBar.h"
#include "dbui/navigator/RecordNavigator.h"
#include "engine/DataSource.h"
#include "engine/Field.h"
#include "engine/Table.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace dbui {

namespace {

// Collects both lists in one pass and falls back to all fields when none is visible, so the choice
// is empty only if no field qualifies. With storedOnly, fields that are not stored are missing
// from both lists.
QList<FieldChoice> fieldChoices(const engine::Table& t, bool storedOnly)
{
    QList<FieldChoice> visible, all;
    for (int i = 0; i < t.fieldCount(); ++i) {
        const engine::Field* f = t.field(i);
        if (storedOnly && !f->isStored())
            continue;
        all.append({f->displayLabel(), f->fieldName()});
        if (f->isVisible())
            visible.append(all.last());
    }
    return visible.isEmpty() ? all : visible;
}

} // namespace

QString RecordNavigator::dialogTitle(const QString& function) const
{
    const QString description = tableDescription();
    return description.isEmpty() ? function : u"%1 – %2"_s.arg(function, description);
}

QWidget* RecordNavigator::dialogParent() const
{
    // A dialog opened from another dialog gets that one as parent, so it stays in front of it.
    if (!openDialogWidgets_.isEmpty() && openDialogWidgets_.last())
        return openDialogWidgets_.last();
    return root_ ? root_->window() : nullptr;
}

QSet<NavButton> RecordNavigator::dialogButtons(DialogKind kind) const
{
    QSet<NavButton> buttons = defaultDialogButtons(kind);
    // The callback is given the default set to work on; if the result is empty, addDialogBar()
    // leaves the dialog without a bar.
    if (specialForm)
        specialForm(kind, buttons);
    return buttons;
}

void RecordNavigator::addDialogBar(NavDialog& dialog, DialogKind kind)
{
    const QSet<NavButton> buttons = dialogButtons(kind);
    if (buttons.isEmpty())
        return;
    // The constructor of the bar calls attachBar() on this navigator, and the counter is above
    // zero during exactly that call.
    ++buildingDialog_;
    auto* bar = new NavigatorBar(this, buttons, &dialog);
    --buildingDialog_;
    bar->setObjectName(u"DialogBar"_s);
    dialog.setBar(bar);
}

int RecordNavigator::execDialog(NavDialog& dialog, DialogKind kind)
{
    openDialogs_.insert(kind);
    openDialogWidgets_.append(&dialog);
    // Added even when null, so that each open dialog has one entry and removeLast() below takes
    // the right one.
    dialogBars_.append(dialog.bar());
    // The dialog's controls are new and have not yet been given the navigator's edit mode.
    if (globalEditManaged_)
        for (DBControl* control : dataControls(&dialog))
            control->setReadOnly(!globalEdit_);
    updateActions();
    // Undoes the entries on each way out, also on an exception. Dialogs nest, so an inner one has
    // removed its entries before the outer one gets here and the last entry is its own.
    const auto restore = qScopeGuard([this, kind] {
        openDialogs_.remove(kind);
        openDialogWidgets_.removeLast();
        dialogBars_.removeLast();
        updateActions();
    });
    // runDialog, when set, takes the place of the modal loop, and its return value is treated like
    // that of exec().
    return runDialog ? runDialog(dialog, kind) : dialog.exec();
}

bool RecordNavigator::isDialogOpen(DialogKind kind) const
{
    return openDialogs_.contains(kind);
}

// --- search, bookmarks, filter, index --------------------------------------------------------

void RecordNavigator::openSearchDialog()
{
    engine::Table& t = activeTable();
    // The actions remain reachable through the dialog's own bar, so a second dialog of the same
    // kind is refused.
    if (isDialogOpen(DialogKind::Search))
        return;
    // Text and options come from the last search, but the focused field wins over its field. After
    // searching "x" in one field with the focus now in another, the dialog offers "x" in the
    // focused one. The group field is used only before the first search.
    SearchRequest initial = lastSearch_;
    if (const engine::Field* f = focusedField())
        initial.fieldName = f->fieldName();
    else if (!hasLastSearch_)
        if (const engine::Field* g = groupField())
            initial.fieldName = g->fieldName();
    SearchDialog dialog(dialogTitle(u"Feldwert suchen"_s), fieldChoices(t, false), initial,
                        dialogParent());
    addDialogBar(dialog, DialogKind::Search);
    if (execDialog(dialog, DialogKind::Search) == QDialog::Accepted)
        search(dialog.request());
}

void RecordNavigator::openBookmarkDialog()
{
    activeTable();
    if (isDialogOpen(DialogKind::Bookmarks))
        return;
    QStringList descriptions;
    for (const Bookmark& b : std::as_const(bookmarks_))
        descriptions << b.description;
    // The callback changes bookmarks_ as soon as the dialog calls it, so cancelling brings nothing
    // back, and the chosen index refers to the shortened list.
    BookmarkDialog dialog(
        dialogTitle(u"Lesezeichenverwaltung"_s), descriptions,
        [this](int index) { removeBookmark(index); }, dialogParent());
    addDialogBar(dialog, DialogKind::Bookmarks);
    if (execDialog(dialog, DialogKind::Bookmarks) == QDialog::Accepted)
        gotoBookmark(dialog.chosen());
}

void RecordNavigator::openFilterDialog()
{
    engine::Table& t = activeTable();
    if (isDialogOpen(DialogKind::Filter))
        return;
    // The dialog shows the conditions in force; a filter set as text starts it empty.
    const bool ours = isFilterDefined() && !conditions_.isEmpty() &&
                      t.filter() == engine::Filter::fromConditions(conditions_).text();
    // If the table's filter text was changed by other code, it no longer equals the text built
    // from conditions_, and the outdated conditions are not offered.
    const QList<engine::FilterCondition> current =
        ours ? conditions_ : QList<engine::FilterCondition>{};
    FilterDialog dialog(
        dialogTitle(u"Filter"_s), fieldChoices(t, true), current,
        [this](const QList<engine::FilterCondition>& conditions) {
            // The result of runGuarded() is the answer the dialog waits for: on false it stays
            // open with the user's rows.
            return runGuarded([&] { setFilterConditions(conditions); });
        },
        dialogParent());
    addDialogBar(dialog, DialogKind::Filter);
    // The result is not needed, as the filter has already been set from within the dialog.
    execDialog(dialog, DialogKind::Filter);
}

void RecordNavigator::openIndexDialog()
{
    engine::Table& t = activeTable();
    if (isDialogOpen(DialogKind::IndexSelect))
        return;
    const QList<QStringList> indexes = t.availableIndexes();
    QStringList captions;
    // Stays -1 when the present sort order is not among the available indexes.
    int current = -1;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        QStringList names;
        for (const QString& name : indexes[i]) {
            const engine::Field* f = t.findField(name);
            names << (f ? f->displayLabel() : name);
        }
        captions << names.join(u", "_s);
        // Field lists are compared as joined text without regard to case, so "Name;Ort" equals
        // "name;ort", while another field order is another index. The first match is kept.
        if (current < 0 &&
            indexes[i].join(u';').compare(t.indexFields().join(u';'), Qt::CaseInsensitive) == 0)
            current = int(i);
    }
    IndexDialog dialog(dialogTitle(u"Sortierung"_s), captions, current, dialogParent());
    addDialogBar(dialog, DialogKind::IndexSelect);
    if (execDialog(dialog, DialogKind::IndexSelect) != QDialog::Accepted)
        return;
    const int chosen = dialog.chosen();
    if (chosen < 0 || chosen == current)
        return;
    settle();
    // Taken before the index changes, because the new order gives the records other positions; the
    // bookmark leads back to the same record.
    const qint64 id = t.bookmark();
    t.setIndexFieldNames(indexes[chosen].join(u';'));
    if (id >= 0)
        t.gotoBookmark(id);
}

// --- views -----------------------------------------------------------------------------------

void RecordNavigator::openTableView()
{
    activeTable();
    if (isDialogOpen(DialogKind::TableView))
        return;
    TableViewDialog dialog(dialogTitle(u"Tabellenansicht"_s), source_, dialogParent());
    addDialogBar(dialog, DialogKind::TableView);
    execDialog(dialog, DialogKind::TableView);
}

void RecordNavigator::openMemoView()
{
    engine::Table& t = activeTable();
    if (isDialogOpen(DialogKind::MemoView))
        return;
    engine::Field* memo = focusedField();
    // A focused field of another type is dropped, and the loop then takes the first stored memo
    // field of the table.
    if (memo && memo->dataType() != engine::FieldType::Memo)
        memo = nullptr;
    for (int i = 0; !memo && i < t.fieldCount(); ++i)
        if (t.field(i)->dataType() == engine::FieldType::Memo && t.field(i)->isStored())
            memo = t.field(i);
    if (!memo) {
        message(u"Die Tabelle hat kein Memofeld"_s, MessageKind::Information);
        return;
    }
    const bool editable = globalEdit_;
    // Read before the dialog runs, since typing in it can put the table into edit mode.
    const bool wasEditing = t.isEditing();
    MemoDialog dialog(dialogTitle(u"Memoansicht: %1"_s.arg(memo->displayLabel())), source_, memo,
                      editable, dialogParent());
    addDialogBar(dialog, DialogKind::MemoView);
    const int result = execDialog(dialog, DialogKind::MemoView);
    auto* editor = dialog.findChild<DBMemo*>(u"MemoEdit"_s);
    if (!editor || !editable)
        return;
    if (result == QDialog::Accepted) {
        editor->updateRecord();
    } else {
        editor->discardInput();
        // Ends the edit only if it began during the dialog and nothing was modified. An edit the
        // user had open before stays open with its other changes.
        if (!wasEditing && t.isEditing() && !t.isModified())
            t.cancel(); // only the dialog had started editing
    }
}

// --- copying values --------------------------------------------------------------------------

void RecordNavigator::dupField()
{
    const DBControl* control = focusedControl();
    engine::Field* f = focusedField();
    if (!control || control->isReadOnly() || !f || !f->isStored())
        return;
    engine::Table& t = activeTable();
    // Zero-based row of the record before this one. recNo() counts from 1, so record 5 gives row
    // 3, which is record 4, and record 1 gives -1. While inserting, it is the row ahead of the
    // insert position.
    const int previous =
        t.state() == engine::TableState::Insert ? t.insertRow() - 1 : t.recNo() - 2;
    if (previous < 0) {
        message(u"Es gibt keinen vorigen Datensatz"_s, MessageKind::Information);
        return;
    }
    t.updateRecord(); // what the user typed is the current value
    const QString value = t.textAt(previous, *f);
    // Asks only when there is a value to lose; an empty field is filled at once.
    if (!f->asString().isEmpty() && dialogs().message(MessageKind::Confirmation, dupFieldQuestion,
                                                      {Button::Yes, Button::No}) != Button::Yes)
        return;
    if (!t.isEditing())
        t.edit();
    f->setAsString(value);
}

void RecordNavigator::dupRecord()
{
    engine::Table& t = activeTable();
    settle();
    if (t.isEmpty())
        return;
    // The values are read before insert(), after which the fields belong to the new record.
    QList<std::pair<engine::Field*, QString>> values;
    for (int i = 0; i < t.fieldCount(); ++i)
        if (t.field(i)->isStored())
            values.append({t.field(i), t.field(i)->asString()});
    t.insert();
    try {
        for (const auto& [field, text] : values)
            field->setAsString(text);
    } catch (...) {
        // A value that cannot be set would leave a half-filled record, so the insert is taken back
        // before the error goes on. On success the new record stays open, not yet posted.
        t.cancel();
        throw;
    }
}

void RecordNavigator::openLookup()
{
    activeTable();
    auto* box = dynamic_cast<DBLookupComboBox*>(focusedControl());
    // Without a focused control, or with one of another kind, the cast gives null and nothing
    // happens.
    if (!box || box->isReadOnly() || isDialogOpen(DialogKind::Lookup))
        return;
    engine::Field* f = box->field();
    const QString caption = f ? f->displayLabel() : QString();
    // Gets its button set directly and not through addDialogBar(), because its bar moves in the
    // list and not in the table.
    LookupDialog dialog(
        dialogTitle(caption.isEmpty() ? u"Auswahlliste"_s : u"Auswahlliste: %1"_s.arg(caption)),
        box->listValues(), box->currentText(), dialogButtons(DialogKind::Lookup), dialogParent());
    if (execDialog(dialog, DialogKind::Lookup) != QDialog::Accepted)
        return;
    const QString value = dialog.chosen();
    if (f && f->isStored()) {
        if (!f->table().isEditing())
            f->table().edit();
        f->setAsString(value); // the box shows what code writes into its field
    }
    // Needed when no stored field carries the value to the box; otherwise the box usually shows it
    // already.
    if (box->currentText() != value)
        box->setCurrentText(value);
}

} // namespace dbui
