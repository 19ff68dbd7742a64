#pragma once

#include "engine/Filter.h"
#include "engine/Types.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

namespace engine {

class Database;

/// The visible rows of an open table: the rows of its master link and filter, in the order of
/// its index (equal keys in storing order), read in one query and kept as row ids and cells.
///
/// The cache says when it must be read again (stale(), or the table's data version moved on
/// since the load) but never reads by itself: Table decides when, and Cursor where it stands
/// afterwards. The link values are handed in by Table, which knows the master.
///
///     rows.setLink({"A-100"}, false);   // WHERE "IdentNummer" = ? ... ORDER BY ..., rowid
///     rows.load();                      // rowid(i), cell(i, column) for i < size()
class RowCache {
public:
    /// Fixes the query for an open table: its stored fields (the cells' columns, in order),
    /// index order and, for a detail, the detail fields of the link.
    void open(Database& db, const QString& sqlName, const QList<FieldDef>& stored,
              const QStringList& orderFields, const QStringList& linkFields);
    void close();

    // --- filter (kept while closed) ---------------------------------------------------
    const Filter& filter() const { return filter_; }
    void setFilter(const Filter& filter) { filter_ = filter; }
    bool filtered() const { return filtered_; }
    void setFiltered(bool on) { filtered_ = on; }
    /// Works the filter out as SQL with its values, once per change of the filter. An unknown
    /// field or a value that does not fit throws.
    void prepareFilter();

    // --- link --------------------------------------------------------------------------
    bool linked() const { return !linkFields_.isEmpty(); }
    /// Whether these link values select the rows that are loaded (or asked for).
    bool sameLink(const QVariantList& values, bool none) const
    {
        return none == linkNone_ && values == linkValues_;
    }
    /// none: the master has no current row, so there are no detail rows.
    void setLink(const QVariantList& values, bool none)
    {
        linkValues_ = values;
        linkNone_ = none;
    }
    void clearLink() { linkValues_.clear(); }
    /// The master is gone: from now on the rows are those of the filter alone.
    void unlink() { linkFields_.clear(); }

    // --- validity ----------------------------------------------------------------------
    /// The rows must be read again: the link, the filter or the data changed.
    void invalidate()
    {
        if (validity_ == Validity::Loaded)
            validity_ = Validity::Stale;
    }
    /// As invalidate(), and the master has moved since the last load.
    void invalidateForMaster() { validity_ = Validity::MasterMoved; }
    bool stale() const { return validity_ != Validity::Loaded; }
    bool masterMoved() const { return validity_ == Validity::MasterMoved; }
    bool needsLoad() const
    {
        return validity_ != Validity::Loaded || loadedVersion_ != *versionSlot_;
    }

    /// Reads the rows for the current link and filter.
    void load();
    /// The table deleted one of its own rows: the others keep their order, so the loaded rows
    /// stay right without it.
    void erase(int row);
    /// After a change by this table that the rows already show: they count as read at the
    /// table's current data version (unless they are stale anyway).
    void acceptVersion();
    /// Grows with every load and with every change of the rows in place.
    quint64 loads() const { return loads_; }
    void countChange() { ++loads_; }

    // --- the rows ------------------------------------------------------------------------
    int size() const { return int(rowids_.size()); }
    bool empty() const { return rowids_.empty(); }
    qint64 rowid(int row) const { return rowids_[std::size_t(row)]; }
    /// The row (0-based) of a row id, -1 when it is not loaded.
    int find(qint64 rowid) const;
    int width() const { return width_; }
    const QVariant& cell(int row, int column) const
    {
        return cells_[std::size_t(row) * std::size_t(width_) + std::size_t(column)];
    }
    void clearRows()
    {
        rowids_.clear();
        cells_.clear();
    }

    /// TOTAL of each column over the rows this link (and the filter) selects, in the rows'
    /// order, so the rounding is a walk's; an empty field adds 0. Needs no load.
    QList<double> sums(const QList<int>& columns, const QVariantList& link, bool none) const;
    /// How many rows this link (and the filter) selects, counted by the database.
    qint64 count(const QVariantList& link, bool none) const;
    /// Reads the rows this link (and the filter) selects, in their order, with a statement of
    /// its own and without keeping them: `row` gets the cells of one row (width() of them) and
    /// stops the walk by returning false. Returns the rows handed over.
    qint64 walk(const QVariantList& link, bool none,
                const std::function<bool(const QVariant* cells)>& row) const;
    /// The condition of the rows this link (and the filter) selects, without "WHERE" and
    /// empty when every row is; its placeholders' values are appended to `binds`.
    QString condition(const QVariantList& link, bool none, QVariantList& binds) const;
    /// The columns of the rows' order, quoted: the index fields, then rowid.
    const QStringList& orderColumns() const { return orderColumns_; }

private:
    enum class Validity { Loaded, Stale, MasterMoved };

    QString whereSql(const QVariantList& link, bool none, QVariantList& binds) const;
    const FieldDef* storedField(const QString& name) const;

    Database* db_ = nullptr;
    QString sqlName_;
    QList<FieldDef> stored_;
    QStringList linkFields_;
    QString columnsSql_, orderSql_; // parts of the row query, fixed while open
    QStringList orderColumns_;

    Filter filter_;
    bool filtered_ = false;
    QString filterSql_; // the filter as SQL, with its values
    QVariantList filterBinds_;

    QVariantList linkValues_;
    bool linkNone_ = false;

    Validity validity_ = Validity::Stale;
    quint64 loadedVersion_ = 0;
    const quint64* versionSlot_ = nullptr;
    quint64 loads_ = 0;

    std::vector<qint64> rowids_;
    std::vector<QVariant> cells_; // size() x width_, stored forms
    int width_ = 0;
};

} // namespace engine
