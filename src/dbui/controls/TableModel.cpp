/*
 * Presents a data source's table to Qt views from a cached layout: the row count with the insert,
 * current and buffer rows, next to the list of visible fields. Signals of the source end in
 * update(), which compares the cache with a fresh reading and emits a notification that covers the
 * difference, or in fieldWritten() for a single written value. Cell values are not cached: data()
 * fetches them through storedAt(), from the field for the buffer row and from the table for other
 * rows. Since rowCount() and columnCount() answer from the cache, it must change in step with the
 * begin and end calls.
 */
#include "dbui/controls/TableModel.h"

#include "dbui/controls/Format.h"
#include "engine/DataSource.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "engine/Values.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace dbui {

namespace {
bool isNumeric(engine::FieldType type)
{
    return type == engine::FieldType::Money || type == engine::FieldType::Number ||
           type == engine::FieldType::Integer;
}
} // namespace

TableModel::TableModel(QObject* parent) : QAbstractTableModel(parent) {}

engine::Table* TableModel::table() const
{
    return source_ ? source_->table() : nullptr;
}

void TableModel::setDataSource(engine::DataSource* source)
{
    // The slots are lambdas, so they can be dropped only through their stored handles; otherwise
    // the previous source would keep driving this model.
    for (const QMetaObject::Connection& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    source_ = source;
    if (source) {
        using engine::DataSource;
        connections_ << connect(source, &DataSource::dataSetChanged, this,
                                [this] { update(true); });
        connections_ << connect(source, &DataSource::recordMoved, this, [this] { update(false); });
        connections_ << connect(source, &DataSource::stateChanged, this, [this] { update(false); });
        connections_ << connect(source, &DataSource::fieldChanged, this,
                                [this](engine::Field* f) { fieldWritten(f); });
    }
    refresh();
}

void TableModel::setReadOnly(bool readOnly)
{
    if (readOnly == readOnly_)
        return;
    readOnly_ = readOnly;
    // flags() depends on the value just set, so views must ask again for every cell. Without rows
    // or columns there is no valid index to report.
    if (layout_.rows > 0 && !columns_.isEmpty())
        emit dataChanged(index(0, 0), index(layout_.rows - 1, int(columns_.size()) - 1));
}

QList<engine::Field*> TableModel::visibleFields() const
{
    QList<engine::Field*> fields;
    engine::Table* t = table();
    if (!t || !t->isActive())
        return fields;
    for (int i = 0; i < t->fieldCount(); ++i)
        if (t->field(i)->isVisible())
            fields << t->field(i);
    return fields;
}

TableModel::Layout TableModel::readLayout() const
{
    Layout l;
    engine::Table* t = table();
    if (!t || !t->isActive())
        return l;
    // recNo() counts from 1, model rows from 0. With 5 stored records and recNo() 3 the result is
    // 5 rows and current row 2; with a new row pending at 4 it is 6 rows and current row 4.
    const int stored = t->recordCount();
    l.insertRow = t->insertRow();
    l.rows = stored + (l.insertRow >= 0 ? 1 : 0);
    if (l.insertRow >= 0)
        l.currentRow = l.insertRow;
    else if (stored > 0)
        l.currentRow = t->recNo() - 1;
    if (t->isEditing())
        l.bufferRow = l.currentRow;
    return l;
}

void TableModel::refresh()
{
    // A counter rather than a flag, because update() calls refresh() while its own increment is in
    // force; isUpdating() stays true until the outermost call has returned.
    const QScopedValueRollback<int> updating(updating_, updating_ + 1);
    beginResetModel();
    columns_ = visibleFields();
    columnsTable_ = table();
    layout_ = readLayout();
    endResetModel();
}

void TableModel::sync()
{
    if (visibleFields() == columns_ && table() == columnsTable_ && readLayout() == layout_)
        return;
    update(false);
}

void TableModel::update(bool allRows)
{
    const QScopedValueRollback<int> updating(updating_, updating_ + 1);
    // The table is compared as well as the fields, since two tables without visible fields give
    // equal, empty lists.
    if (visibleFields() != columns_ || table() != columnsTable_) {
        refresh();
        return;
    }
    const Layout old = layout_;
    const Layout now = readLayout();
    bool shifted = false;
    if (now.rows == old.rows + 1 && now.insertRow >= 0 && old.insertRow < 0) {
        beginInsertRows({}, now.insertRow, now.insertRow);
        // The layout has to switch between begin and end, so that rowCount() gives the old count
        // before and the new one when views react to endInsertRows().
        layout_ = now;
        endInsertRows();
        shifted = true;
    } else if (now.rows == old.rows - 1 && old.insertRow >= 0 && now.insertRow < 0) {
        // The pending row is gone from the new layout, so its position comes from the old one. A
        // dropped row gets here (6 rows to 5); a posted one does not, because 5 stored plus 1
        // pending becomes 6 stored.
        beginRemoveRows({}, old.insertRow, old.insertRow);
        layout_ = now;
        endRemoveRows();
        shifted = true;
    } else if (now.rows != old.rows) {
        // The count changed in some other way, and the layouts alone do not tell which rows came
        // or went.
        refresh();
        return;
    }
    layout_ = now;
    const int rows = layout_.rows;
    const int last = int(columns_.size()) - 1;
    if (rows == 0 || last < 0)
        return;
    // A different insert row changes which record each model row maps to, even when the count is
    // equal, so all rows are announced.
    if (allRows || shifted || now.insertRow != old.insertRow) {
        emit dataChanged(index(0, 0), index(rows - 1, last));
        emit headerDataChanged(Qt::Vertical, 0, rows - 1);
        return;
    }
    // a move or a state change touches the old and the new current row only
    QList<int> touched{old.currentRow, old.bufferRow, now.currentRow, now.bufferRow};
    // Sorted first, because std::unique drops only neighbouring duplicates. A move from row 2 to
    // row 4 in browse state gives {2, -1, 4, -1}, then {-1, 2, 4}; the loop skips -1 and announces
    // rows 2 and 4.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (const int row : std::as_const(touched)) {
        if (row < 0 || row >= rows)
            continue;
        emit dataChanged(index(row, 0), index(row, last));
        emit headerDataChanged(Qt::Vertical, row, row);
    }
}

void TableModel::fieldWritten(engine::Field* field)
{
    const int row = layout_.bufferRow;
    if (row < 0 || row >= layout_.rows || !field)
        return;
    for (int column = 0; column < columns_.size(); ++column) {
        const engine::Field* shown = columns_[column];
        // A lookup column shows a value that depends on its key field, so writing the key must
        // repaint the lookup cell too.
        if (shown == field || (shown->isLookup() && keyField(*shown) == field))
            emit dataChanged(index(row, column), index(row, column));
    }
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : layout_.rows;
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

engine::Field* TableModel::columnField(int column) const
{
    // columns_ holds plain pointers into columnsTable_. Once that table is destroyed or the source
    // has switched to another, they must not be handed out until refresh() has read the new ones.
    if (!columnsTable_ || columnsTable_ != table())
        return nullptr;
    return columns_.value(column);
}

int TableModel::fieldColumn(const engine::Field* field) const
{
    return field ? int(columns_.indexOf(field)) : -1;
}

int TableModel::tableRow(int modelRow) const
{
    if (modelRow < 0 || modelRow >= layout_.rows)
        return -1;
    // Rows below the pending one are shifted by one. With the insert row at 2, model rows 0 and 1
    // map to themselves, 2 gives -1 and 3 gives table row 2.
    if (layout_.insertRow < 0 || modelRow < layout_.insertRow)
        return modelRow;
    return modelRow == layout_.insertRow ? -1 : modelRow - 1;
}

engine::Field* TableModel::keyField(const engine::Field& lookup) const
{
    return columnsTable_ ? columnsTable_->findField(lookup.decl().keyField) : nullptr;
}

QVariant TableModel::storedAt(int row, const engine::Field& field) const
{
    // This test must precede tableRow(), which returns -1 for a pending new row and would leave
    // its cells empty. In browse state bufferRow is -1 and matches no valid row.
    if (row == layout_.bufferRow)
        return field.value();
    const int stored = tableRow(row);
    engine::Table* t = table();
    if (stored < 0 || !t)
        return {};
    return t->storedValueAt(stored, field);
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= layout_.rows)
        return {};
    const engine::Field* field = columnField(index.column());
    if (!field)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        ++cellReads_;
        return formatValue(*field, storedAt(index.row(), *field));
    case Qt::EditRole: {
        ++cellReads_;
        const engine::Field* key = field->isLookup() ? keyField(*field) : field;
        if (!key)
            return QString();
        // For a lookup column both the value and the definition that turns it into text are those
        // of the key field; without a key field the text is empty.
        return engine::textFromStored(key->def(), storedAt(index.row(), *key));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (isNumeric(field->dataType()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const engine::Field* field = columnField(section);
        if (role == Qt::DisplayRole && field)
            return field->displayLabel();
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole)
        return {};
    // An empty string is returned explicitly, as the base class would show row numbers here.
    if (section != layout_.currentRow)
        return QString();
    const engine::Table* t = table();
    if (t && t->state() == engine::TableState::Insert)
        return QStringLiteral("*");
    if (t && t->state() == engine::TableState::Edit)
        return QStringLiteral("✎");
    return QStringLiteral("▶");
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const engine::Field* field = columnField(index.column());
    // A field that is not stored can still be edited if its key field is found, because EditRole
    // then offers the key's text.
    if (!readOnly_ && field && (field->isStored() || keyField(*field)))
        flags |= Qt::ItemIsEditable;
    return flags;
}

} // namespace dbui
