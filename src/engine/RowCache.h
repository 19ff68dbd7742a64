#pragma once

#include "engine/Filter.h"
#include "engine/Types.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <algorithm>
#include <functional>
#include <vector>

namespace engine {

class Database;

/// The visible rows of an open table: the rows of its master link and filter, in the order of
/// its index (equal keys in storing order), kept as row ids and cells.
///
/// A load reads a first window of rows; the rest is read in growing windows when a caller
/// asks for a row beyond them (has(), find(), size()), so opening a big table or moving to a
/// machine with thousands of lines reads only what is looked at. Each window overlaps the
/// last row read: when that row is not where it was (the data changed between two windows),
/// the rows read so far are read again in one statement, so the rows never skip or repeat.
/// Cells of rows already read keep their addresses when more rows are read.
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

    /// Rows of a load's first window (and the least any later window reads), for every
    /// table of the process. A table of its own (the machines) can be large; a detail's rows
    /// are those of one master row, read at once (0: no window). Tests make both small so
    /// that their few rows cross windows.
    struct Windows {
        int table = 64;
        int detail = 0;
    };
    static void setFirstWindows(Windows rows);
    static Windows firstWindows();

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

    /// Reads the first rows for the current link and filter; the rest follow on demand.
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
    /// Whether row `row` exists; reads windows up to it when needed.
    bool has(int row) const
    {
        if (row < loaded_)
            return row >= 0;
        return row >= 0 && fetchTo(row + 1) > row;
    }
    bool empty() const { return !has(0); }
    /// All rows: reads the rest when needed.
    int size() const { return complete_ ? loaded_ : fetchTo(-1); }
    /// How many rows there are, counted by the database when not all are read yet.
    int total() const;
    /// Rows read so far (at most size()).
    int loaded() const { return loaded_; }
    bool complete() const { return complete_; }
    /// The row id of row `row` (read on demand), -1 past the last row.
    qint64 rowid(int row) const
    {
        const Chunk* c = chunkOf(row);
        return c ? c->rowids[std::size_t(row - c->start)] : -1;
    }
    /// The row (0-based) of a row id, -1 when it is not among the rows; reads on until found.
    int find(qint64 rowid) const;
    int width() const { return width_; }
    /// A cell of row `row` (read on demand); an empty value past the last row.
    const QVariant& cell(int row, int column) const
    {
        const Chunk* c = chunkOf(row);
        return c ? c->cells[std::size_t(row - c->start) * std::size_t(width_) + std::size_t(column)]
                 : null_;
    }
    /// `row` if it exists, else the last row (0 when there are none).
    int clamp(int row) const
    {
        row = std::max(0, row);
        return has(row) ? row : std::max(0, size() - 1);
    }
    /// No rows until the next load.
    void clearRows()
    {
        chunks_.clear();
        loaded_ = 0;
        complete_ = true;
        total_ = -1;
        hint_ = 0;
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

    /// Rows read by one statement: rows start .. start + rowids.size() - 1.
    struct Chunk {
        int start = 0;
        std::vector<qint64> rowids;
        std::vector<QVariant> cells; // rowids.size() x width_, stored forms
    };
    /// The chunk holding row `row`, read on demand; nullptr past the last row.
    const Chunk* chunkOf(int row) const
    {
        if (row >= loaded_ && (row < 0 || fetchTo(row + 1) <= row))
            return nullptr;
        if (row < 0)
            return nullptr;
        const Chunk& hinted = chunks_[std::size_t(hint_)];
        if (row >= hinted.start && row - hinted.start < int(hinted.rowids.size()))
            return &hinted;
        return seek(row);
    }
    const Chunk* seek(int row) const;
    /// Reads windows until `want` rows are read (-1: all) or there are no more; returns
    /// the rows read.
    int fetchTo(int want) const;
    /// Rows of the first window, -1 for all.
    int window() const;
    /// Reads up to `limit` rows from `offset` into `into` (limit < 0: all).
    void select(qint64 offset, qint64 limit, Chunk& into) const;
    /// Reads rows 0 .. want - 1 again in one statement (-1: all).
    void reread(int want) const;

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

    // read on demand by const callers, so mutable
    mutable std::vector<Chunk> chunks_;
    mutable int loaded_ = 0;
    mutable bool complete_ = false;
    mutable qint64 total_ = -1; // COUNT(*) of this load, -1 when not asked yet
    mutable int hint_ = 0;      // the chunk of the last row asked for
    Chunk spare_; // the first rows of the load before, whose memory the next load reuses
    mutable quint64 loads_ = 0;
    int width_ = 0;
    static const QVariant null_;
};

} // namespace engine
