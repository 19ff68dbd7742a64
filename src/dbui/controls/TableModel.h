#pragma once

// engine/DataSource.h alone does not compile: its table() needs the complete Table.
#include "engine/Table.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

namespace dbui {

/// The rows of a DataSource's table for a grid. Columns are the table's visible fields in
/// field order, titled with their display labels; rows are the table's rows, read with
/// Table::storedValueAt only when a cell is shown, so a grid never moves the cursor to
/// paint. While the table is in edit state the current row shows the edit buffer; in
/// insert state the pending new row stands at Table::insertRow() with the buffer's values.
///
/// The vertical header marks the current row: "▶" browse, "✎" edit, "*" insert.
///
/// The model follows the table's signals itself. A change that keeps the number of rows
/// is passed on as dataChanged(), a new row begun or dropped as rowsInserted/rowsRemoved,
/// anything else as a reset; so an open cell editor and the selection survive a post.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(QObject* parent = nullptr);

    void setDataSource(engine::DataSource* source);
    engine::DataSource* dataSource() const { return source_; }
    engine::Table* table() const;

    /// Read-only: no cell is editable.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    /// DisplayRole: formatted (display format, "Wahr"/"Falsch", dd.MM.yyyy).
    /// EditRole: the plain text Field::setAsString reads; for a lookup column the key.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    engine::Field* columnField(int column) const;
    /// The column of a field, -1 when it has none.
    int fieldColumn(const engine::Field* field) const;
    /// The row of the table's current record (the pending new row in insert state), -1
    /// when there is none.
    int currentRow() const { return layout_.currentRow; }
    /// The row that shows the edit or insert buffer, -1 in browse state.
    int bufferRow() const { return layout_.bufferRow; }
    /// The table row (0-based) a model row shows; -1 for the pending new row.
    int tableRow(int modelRow) const;

    /// Catches up with the table's rows and state; cheap when nothing changed.
    void sync();
    /// Reads the columns again: after code changed the fields' visibility or captions.
    void refresh();

    /// True while the model passes a change of the table on: the views' current cell
    /// moves then because rows come and go, not because the user moved it.
    bool isUpdating() const { return updating_ > 0; }

    /// How many cells have been read from the table so far: painting reads only what
    /// is on screen, never the whole table.
    quint64 cellReads() const { return cellReads_; }

private:
    struct Layout {
        int rows = 0;
        int insertRow = -1;
        int currentRow = -1;
        int bufferRow = -1;
        bool operator==(const Layout&) const = default;
    };

    Layout readLayout() const;
    QList<engine::Field*> visibleFields() const;
    void update(bool allRows);
    void fieldWritten(engine::Field* field);
    QVariant storedAt(int row, const engine::Field& field) const;
    engine::Field* keyField(const engine::Field& lookup) const;

    QPointer<engine::DataSource> source_;
    QList<QMetaObject::Connection> connections_;
    QPointer<engine::Table> columnsTable_; // the table whose fields are in columns_
    QList<engine::Field*> columns_;
    Layout layout_;
    bool readOnly_ = false;
    int updating_ = 0;
    mutable quint64 cellReads_ = 0;
};

} // namespace dbui
