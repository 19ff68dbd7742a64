#pragma once

#include "dbui/controls/DBControl.h"
#include "dbui/controls/TableModel.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

#include <functional>

class QAction;

namespace dbui {

class GridDelegate;

/// A grid over a DataSource's table (see TableModel for rows and columns). The current
/// row follows the cursor; clicking or moving to another row moves the cursor, which
/// posts or cancels a pending change first, as any move does.
///
/// Editing in place: typing in a cell opens its editor and puts the table into edit
/// state; the text is written through Field::setAsString when the editor commits (Enter,
/// Tab, leaving the cell) or when the table runs its record updaters. A value that does
/// not fit shows the engine's message, and the editor stays open with what was typed;
/// nothing is stored. A lookup column edits with a list of the lookup table's keys and
/// writes the key. Tab moves from cell to cell; Escape closes the editor, a second
/// Escape cancels the record; Ctrl+Delete asks "Datensatz löschen?" and deletes the row.
///
/// Column widths come from Field::displayWidth() (characters) or the title, whichever is
/// wider. Read-only: no editing.
///
/// The context menu (right mouse button, the menu key or Shift+F10) lists the grid's own
/// actions, with "Exportieren…" (Ctrl+Shift+E) first when the program has installed an
/// export handler; a window adds entries of its own with addAction().
class DBGrid : public QTableView, public DBControl {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    TableModel* tableModel() const { return model_; }

    int columnCount() const { return model_->columnCount(); }
    engine::Field* columnField(int column) const { return model_->columnField(column); }
    /// The column of the current cell.
    int selectedColumn() const;
    /// Makes a column the current one in the current row, without moving the cursor.
    void setSelectedColumn(int column);
    /// Reads columns, titles and widths again, after code changed the fields' captions,
    /// widths or visibility.
    void refreshColumns();

    /// The open cell editor, nullptr when none is open.
    QWidget* cellEditor() const { return editor_; }

    /// Writes what the open cell editor holds; throws engine::DatabaseError when it does
    /// not fit (the editor then stays open).
    void updateRecord() override;

    /// What "Exportieren…" does with a grid. The export lives above the controls, so the
    /// program installs it; an empty handler (the default) leaves the entry out.
    using ExportHandler = std::function<void(DBGrid& grid)>;
    static void setExportHandler(ExportHandler handler);
    static bool hasExportHandler();
    /// "Exportieren…" (object name "AktionExportieren"); hidden while no handler is installed.
    QAction* exportAction() const { return exportAction_; }

signals:
    /// The user typed into a cell or picked a value (never when values are loaded).
    void edited();
    /// Another column became the current one.
    void columnEntered(int column);

protected:
    void loadValue(const engine::Field* field) override;
    void storeValue(engine::Field& field) override;
    void applyReadOnly(bool readOnly) override;
    void emitEdited() override { emit edited(); }
    bool canEdit() const override;
    void bindingChanged() override;
    void onDataSetChanged() override { followCursor(); }
    void onRecordMoved() override { followCursor(); }
    void onStateChanged() override { followCursor(); }
    void onFieldChanged(engine::Field*) override {}

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class GridDelegate;

    QWidget* createCellEditor(QWidget* parent, const QModelIndex& index);
    bool cellEditorPending(const QWidget* editor) const;
    void cellEdited(QWidget* editor);
    /// Writes the open editor's pending text. report: show a failure and answer false;
    /// otherwise throw it.
    bool writeEditor(bool report);
    void followCursor();
    void followCursorLater();
    void moveCursorTo(int modelRow);
    void applyColumnWidths(bool force);
    void askRemove();
    QItemSelectionModel::SelectionFlags followFlags() const;

    TableModel* model_;
    GridDelegate* delegate_;
    QAction* exportAction_;
    QPointer<QWidget> editor_;
    QPersistentModelIndex editorIndex_;
    bool editorPending_ = false;
    bool syncing_ = false;      // the grid itself moves the current cell to the cursor
    bool reporting_ = false;    // a failed write is being shown
    bool commitFailed_ = false; // the last commitData() did not fit: keep the editor
    bool locked_ = true;
    int selectedColumn_ = 0;
    QList<engine::Field*> widthsFor_;
};

} // namespace dbui
