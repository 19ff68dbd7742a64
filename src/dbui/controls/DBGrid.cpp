/*
 * Shows a table's records as rows and keeps the current cell and the table's cursor together in
 * both directions: followCursor() moves the cell to the cursor, currentChanged() moves the cursor
 * to the cell the user picked, and syncing_ keeps the first from setting off the second. Typed
 * text lives in one cell editor, editor_, and reaches the field through writeEditor() when the
 * editor commits, the cell changes or the table posts. After a refused value, commitFailed_ and
 * reporting_ make closeEditor() keep the editor open.
 */
#include "dbui/controls/DBGrid.h"

#include "dbui/Dialogs.h"
#include "dbui/Guard.h"
#include "dbui/controls/Format.h"
#include "engine/DataSource.h"
#include "engine/Errors.h"
#include "engine/Field.h"
#include "engine/Table.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dbui {

// Cell editors of a DBGrid: a line edit, or a list of keys for a lookup column. The grid
// writes the values itself (see DBGrid::commitData), so setModelData does nothing.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // The grid creates the editor and remembers it in editor_, by which commitData() and
    // closeEditor() recognise it later.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        return grid_->createCellEditor(parent, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (grid_->cellEditorPending(editor))
            return; // a repaint of the row must not overwrite what the user typed
        // A key that is not in the list gives index -1, and the box shows no choice.
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(text);
    }

    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The base class answers a lost focus by committing and closing the editor. Returning
        // false skips that and still lets the editor see the event.
        if (event->type() == QEvent::FocusOut) {
            // Focus lost to a message box or a popup comes back: no commit for that.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return false;
            // A click into the grid commits when it moves the current cell; committing
            // here as well would report a bad value twice.
            if (QApplication::focusWidget() == grid_)
                return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    DBGrid* grid_;
};

namespace {

DBGrid::ExportHandler& exportHandler()
{
    // Shared by all grids and empty until setExportHandler() is called.
    static DBGrid::ExportHandler handler;
    return handler;
}

} // namespace

void DBGrid::setExportHandler(ExportHandler handler)
{
    exportHandler() = std::move(handler);
}

bool DBGrid::hasExportHandler()
{
    return bool(exportHandler());
}

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), DBControl(this), model_(new TableModel(this)),
      delegate_(new GridDelegate(this)), exportAction_(new QAction(u"Exportieren…"_s, this))
{
    exportAction_->setObjectName(u"AktionExportieren"_s);
    exportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    // The shortcut also works while a cell editor inside the grid has the focus, and does not
    // clash with another grid in the same window.
    exportAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Holds for the moment of construction; contextMenuEvent() asks again, for a handler set
    // later.
    exportAction_->setVisible(hasExportHandler());
    connect(exportAction_, &QAction::triggered, this, [this] {
        // a copy: the handler may run an event loop in which the program replaces it
        if (const ExportHandler handler = exportHandler())
            handler(*this);
    });
    addAction(exportAction_);
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    setWordWrap(false);
    // A font 16 pixels high gives rows of 22.
    const int rowHeight = fontMetrics().height() + 6;
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(u'W') + 10);
    // Connected after setModel(), so the view has finished its own reset, which loses the current
    // cell, before followCursor() sets it again.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths(false);
        followCursor();
    });
    discardInput();
}

DBGrid::~DBGrid() = default;

void DBGrid::contextMenuEvent(QContextMenuEvent* event)
{
    exportAction_->setVisible(hasExportHandler());
    QList<QAction*> eintraege;
    for (QAction* action : actions())
        if (action->isVisible())
            eintraege.append(action);
    if (eintraege.isEmpty()) {
        event->ignore();
        return;
    }
    // The actions still belong to the grid; the menu only shows them and goes away at the end of
    // this function. exec() returns once the user has chosen or closed it.
    QMenu menu(this);
    menu.setObjectName(u"GridKontextmenue"_s);
    menu.addActions(eintraege);
    menu.exec(event->globalPos());
    event->accept();
}

bool DBGrid::canEdit() const
{
    // The grid is not bound to a single field, so an open table is enough.
    const engine::Table* t = table();
    return t && t->isActive();
}

void DBGrid::bindingChanged()
{
    // Only for another data source: a new table of the same source reaches the model
    // through the source's signals, and the model must stay connected before the grid.
    if (model_->dataSource() != dataSource())
        model_->setDataSource(dataSource());
}

void DBGrid::loadValue(const engine::Field*)
{
    // The cell values come from the model; what is left to do here is to stand on the right row.
    followCursor();
}

void DBGrid::storeValue(engine::Field&)
{
    // cells are written one by one as their editors commit
}

void DBGrid::applyReadOnly(bool readOnly)
{
    locked_ = readOnly;
    model_->setReadOnly(readOnly);
    setEditTriggers(readOnly
                        ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    // An editor still open when the lock comes is closed without its text being written.
    if (readOnly && editor_)
        closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
}

int DBGrid::selectedColumn() const
{
    // With 3 columns a remembered column 5 becomes 2. Without columns the inner max() keeps the
    // upper bound at 0, since std::clamp needs bounds in order.
    return std::clamp(selectedColumn_, 0, std::max(0, columnCount() - 1));
}

void DBGrid::setSelectedColumn(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    selectedColumn_ = column;
    followCursor();
}

void DBGrid::refreshColumns()
{
    // The model renews its columns first, because the widths are measured from them. Forcing them
    // also replaces widths the user dragged.
    model_->refresh();
    applyColumnWidths(true);
}

QItemSelectionModel::SelectionFlags DBGrid::followFlags() const
{
    if (selectionMode() != QAbstractItemView::SingleSelection)
        return QItemSelectionModel::NoUpdate; // marked rows stay marked
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == QAbstractItemView::SelectRows)
        flags |= QItemSelectionModel::Rows;
    return flags;
}

void DBGrid::followCursor()
{
    model_->sync(); // the model may hear of the change after the grid
    syncReadOnly();
    const int row = model_->currentRow();
    const int columns = columnCount();
    // Without a current record or without columns there is no cell to stand on.
    if (row < 0 || columns == 0)
        return;
    const QModelIndex target = model_->index(row, selectedColumn());
    if (currentIndex() != target) {
        // Tells currentChanged() that the cursor moved and not the user, so it neither writes the
        // editor nor moves the table again.
        QScopedValueRollback<bool> guard(syncing_, true);
        selectionModel()->setCurrentIndex(target, followFlags());
    }
    // Done even when the cell is already current, since the user may have scrolled it out of view.
    scrollTo(target);
}

void DBGrid::followCursorLater()
{
    // Runs once the current event has been dealt with, and not at all if the grid is destroyed
    // before that.
    QTimer::singleShot(0, this, [this] { followCursor(); });
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (model_->isUpdating()) {
        // rows came or went under the current cell: the cursor did not move
        QScopedValueRollback<bool> guard(syncing_, true);
        QTableView::currentChanged(current, previous);
        return;
    }
    // The text is written while the cursor still stands on its row. If that fails, the selection
    // model has already gone to the new cell, so the timer brings it back after the change is
    // complete. selectedColumn_ has not been updated by then, which returns the cell to its old
    // column too.
    if (!syncing_ && editor_ && editorPending_ && !writeEditor(true)) {
        // The value does not fit: the editor stays where it is and so does the cursor.
        QTimer::singleShot(0, this, [this] {
            followCursor();
            if (editor_)
                editor_->setFocus();
        });
        return;
    }
    QTableView::currentChanged(current, previous);
    if (!current.isValid())
        return;
    selectedColumn_ = current.column();
    if (current.column() != previous.column() || !previous.isValid())
        emit columnEntered(current.column());
    // A step sideways within the row does not touch the table, so it causes no post.
    if (!syncing_ && current.row() != model_->currentRow())
        moveCursorTo(current.row());
}

void DBGrid::moveCursorTo(int modelRow)
{
    engine::Table* t = table();
    // Negative when the model's row has no record in the table to move to.
    const int target = model_->tableRow(modelRow);
    if (!t || !t->isActive() || target < 0)
        return;
    // Record numbers start at 1: table row 0 is record 1. The move may post the current record,
    // and guarded() shows the error if that fails.
    guarded([t, target] { t->setRecNo(target + 1); });
    // Where the cursor really stands (a refused post keeps it): settled after this event.
    if (model_->currentRow() != modelRow)
        followCursorLater();
}

QWidget* DBGrid::createCellEditor(QWidget* parent, const QModelIndex& index)
{
    // Without an editor the view does not start editing; this covers a locked grid and a column
    // without a field.
    const engine::Field* field = model_->columnField(index.column());
    if (locked_ || !field)
        return nullptr;
    QWidget* editor = nullptr;
    if (field->isLookup()) {
        auto* box = new QComboBox(parent);
        box->addItem(QString()); // no key
        engine::Table* lookup = field->decl().lookupTable;
        // With a closed lookup table the list holds just the empty entry.
        if (lookup && lookup->isActive()) {
            if (const engine::Field* key = lookup->findField(field->decl().lookupKeyField)) {
                const int rows = lookup->recordCount();
                for (int row = 0; row < rows; ++row)
                    box->addItem(lookup->textAt(row, *key));
            }
        }
        // activated comes from the user's choice only, not from setCurrentIndex(), so filling the
        // editor does not count as an edit. The same holds for textEdited and setText() below.
        connect(box, &QComboBox::activated, this, [this, box] { cellEdited(box); });
        editor = box;
    } else {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        if (field->dataType() == engine::FieldType::Text && field->size() > 0)
            line->setMaxLength(field->size());
        connect(line, &QLineEdit::textEdited, this, [this, line] { cellEdited(line); });
        editor = line;
    }
    // A new editor starts without pending input. Its index is kept because cellEdited() and
    // writeEditor() compare its row with the table's.
    editor_ = editor;
    editorIndex_ = index;
    editorPending_ = false;
    return editor;
}

bool DBGrid::cellEditorPending(const QWidget* editor) const
{
    return editor && editor == editor_ && editorPending_;
}

void DBGrid::cellEdited(QWidget* editor)
{
    // An editor that was closed may live on until Qt deletes it; its signals no longer count.
    if (editor != editor_)
        return;
    engine::Table* t = table();
    // The editor must stand on the cursor's row; a refused move can leave it elsewhere.
    if (locked_ || !t || !t->isActive() || editorIndex_.row() != model_->currentRow()) {
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        followCursor();
        return;
    }
    // Set before edit(), whose state change repaints the row: setEditorData() would otherwise put
    // the old value over the typed one.
    editorPending_ = true;
    if (t->state() == engine::TableState::Browse) {
        // If edit state is not reached, the editor closes and the typed text is lost with it.
        if (!guarded([t] { t->edit(); }) || !t->isEditing()) {
            editorPending_ = false;
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return;
        }
    }
    emit edited();
}

// With report set, a value that does not fit is shown in a message and gives false; without it the
// exception goes on to the caller. True also covers having nothing to write.
bool DBGrid::writeEditor(bool report)
{
    if (!editor_ || !editorPending_)
        return true;
    engine::Table* t = table();
    engine::Field* field = model_->columnField(editorIndex_.column());
    if (!t || !field || !t->isEditing() || editorIndex_.row() != model_->bufferRow())
        return true; // nothing to write it into
    QString text;
    if (auto* box = qobject_cast<QComboBox*>(editor_.data()))
        text = box->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor_.data()))
        text = line->text();
    // The list of a lookup column holds keys, so the choice goes into the key field and not into
    // the lookup field.
    engine::Field* target = field;
    if (field->isLookup()) {
        target = t->findField(field->decl().keyField);
        if (!target)
            return true;
    }
    if (!report) {
        // Nothing is caught here: the exception reaches the table running its updaters, and
        // editorPending_ stays true for the next try.
        checkSingleLine(*target, text);
        target->setAsString(text);
        editorPending_ = false;
        return true;
    }
    try {
        checkSingleLine(*target, text);
        target->setAsString(text);
    } catch (const engine::DatabaseError& error) {
        // The message box takes the focus while it is open; until it closes, commitData() and
        // closeEditor() turn down calls for this editor.
        QScopedValueRollback<bool> guard(reporting_, true);
        dialogs().message(MessageKind::Error, error.message(), {Button::Ok});
        return false;
    }
    editorPending_ = false;
    return true;
}

void DBGrid::updateRecord()
{
    // The grid's pending input is the open cell editor, so this replaces the base class's version,
    // which goes by pending_.
    writeEditor(false);
}

void DBGrid::commitData(QWidget* editor)
{
    // Editors that createCellEditor() did not hand out last are left to the base class.
    if (editor != editor_) {
        QTableView::commitData(editor);
        return;
    }
    // While the message about the last try is up, losing focus to it is no new try.
    commitFailed_ = reporting_ || !writeEditor(true);
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Qt calls commitData() and then closeEditor() on Enter. If the field refuses "abc", the first
    // call sets commitFailed_, and this one clears it and returns the focus to the editor. The
    // flag serves for one call, so Escape can close the editor afterwards.
    if (commitFailed_ || reporting_) {
        commitFailed_ = false;
        if (editor)
            editor->setFocus();
        return;
    }
    if (editor == editor_) {
        // Cleared before the base class runs: its hint may move to the next cell and open an
        // editor there. Clearing afterwards would forget that new editor, and currentChanged()
        // would meanwhile write the old one again.
        editor_ = nullptr;
        editorPending_ = false;
    }
    QTableView::closeEditor(editor, hint);
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    engine::Table* t = table();
    // With a cell editor open, Escape first closes that editor; pressed again, it cancels the
    // changes to the whole record.
    if (event->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState && t &&
        t->isEditing() && !locked_) {
        guarded([t] { t->cancel(); });
        event->accept();
        return;
    }
    // Used up even in a locked grid, so the base class does not see the key.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        if (!locked_)
            askRemove();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::askRemove()
{
    engine::Table* t = table();
    // An empty table has nothing to delete unless a new record is just being entered.
    if (!t || !t->isActive() || (t->isEmpty() && t->state() != engine::TableState::Insert))
        return;
    if (dialogs().message(MessageKind::Confirmation, QStringLiteral("Datensatz löschen?"),
                          {Button::Ok, Button::Cancel}) != Button::Ok)
        return;
    guarded([t] { t->remove(); });
}

void DBGrid::applyColumnWidths(bool force)
{
    // The field pointers stand for the columns: a reset that brings the same fields in the same
    // order leaves the widths alone.
    QList<engine::Field*> fields;
    for (int c = 0; c < columnCount(); ++c)
        fields << columnField(c);
    // widths the user dragged stay until the columns themselves change
    if (!force && fields == widthsFor_)
        return;
    widthsFor_ = fields;
    const QFontMetrics cell(font());
    // The header may use another font, so titles are measured with their own.
    const QFontMetrics title(horizontalHeader()->font());
    const int digit = cell.horizontalAdvance(u'0');
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    for (int c = 0; c < fields.size(); ++c) {
        // The wider of value and title wins. For a display width of 10 with digits 7 pixels wide
        // and a title of 90, that is max(70, 90) = 90; a focus margin of 2 adds 2 * 2 + 8 = 12,
        // giving 102.
        const int width = std::max(fields[c]->displayWidth() * digit,
                                   title.horizontalAdvance(fields[c]->displayLabel()));
        setColumnWidth(c, width + padding);
    }
}

} // namespace dbui
