#pragma once

#include "engine/RowCache.h"

#include <QtGlobal>
#include <algorithm>

namespace engine {

/// Where a table's cursor stands, as one value.
///
/// While the rows are loaded the cursor is on row `row` of them, and `kind` says whether a
/// move ran into an end there (that is bof() and eof()). While they are stale it either stays
/// where it was (and finds its row again by row id when they are read), or it holds a target
/// for the next load:
///
///     kind         loaded rows                           next load
///     Row          on row `row`                          the same row id, else the same
///     Bof          on row `row`, bof()                   place (`row`, at most the last);
///     Eof          on row `row`, eof()                   bof()/eof() kept. A detail whose
///     BofEof       both: no rows, or the one row of a    master moved: its first row
///                  one-row table run past both ends
///     First        -                                     the first row
///     Last         -                                     the last row, eof() (sums taken
///                                                        instead of a walk)
///     Goto         -                                     row id `rowid`, else the same
///                                                        place (a posted row)
///     KeepOrFirst  -                                     row id `rowid`, else the first
///                                                        (a new filter, or a row posted
///                                                        before it was read)
///
/// Example, rows A,B,C: first() gives {Bof, 0}; next() {Row, 1}; next() {Row, 2}; next()
/// {Eof, 2}. Another cursor deletes B: the rows go stale and the cursor stays {Eof, 2}; on
/// the next read it finds C again at 1: {Eof, 1}. A filter that drops C then gives
/// {KeepOrFirst, C} and, once read, {Row, 0}. A post of a new row R gives {Goto, R} and, once
/// read, the cursor on R.
struct Position {
    enum class Kind : quint8 { Row, Bof, Eof, BofEof, First, Last, Goto, KeepOrFirst };
    Kind kind = Kind::BofEof;
    int row = 0;       ///< loaded: the current row; a target: the row before the rows went stale
    qint64 rowid = -1; ///< Goto and KeepOrFirst: the row id to find

    bool isTarget() const { return kind >= Kind::First; }
    bool bof() const { return kind == Kind::Bof || kind == Kind::BofEof; }
    bool eof() const { return kind == Kind::Eof || kind == Kind::BofEof; }
};

/// The cursor over a table's loaded rows: moves, and where it stands after a load.
class Cursor {
public:
    explicit Cursor(const RowCache& rows) : rows_(rows) {}

    /// The current row (0-based) of the loaded rows; 0 when there are none.
    int row() const { return pos_.row; }
    bool bof() const { return pos_.bof() || rows_.empty(); }
    bool eof() const { return pos_.eof() || rows_.empty(); }
    /// The row id a target holds (Goto, KeepOrFirst), else -1.
    qint64 targetRowid() const
    {
        return pos_.kind == Position::Kind::Goto || pos_.kind == Position::Kind::KeepOrFirst
                   ? pos_.rowid
                   : -1;
    }

    /// Opened or closed: no rows.
    void reset() { pos_ = Position{}; }

    // --- moves over the loaded rows --------------------------------------------------
    void first() { pos_ = {rows_.empty() ? Position::Kind::BofEof : Position::Kind::Bof, 0, -1}; }
    void last()
    {
        const int n = rows_.size();
        pos_ = {n == 0 ? Position::Kind::BofEof : Position::Kind::Eof, std::max(0, n - 1), -1};
    }
    void next();
    void prior()
    {
        if (pos_.row > 0 && !rows_.empty())
            pos_ = {Position::Kind::Row, pos_.row - 1, -1};
        else
            pos_.kind = pos_.eof() ? Position::Kind::BofEof : Position::Kind::Bof;
    }
    /// On a loaded row.
    void go(int row) { pos_ = {Position::Kind::Row, row, -1}; }
    /// The table deleted loaded row `row` (-1: one that was not loaded) and the rows dropped it.
    void removed(int row);

    // --- targets for the next load ---------------------------------------------------
    void target(Position::Kind kind, qint64 rowid = -1) { pos_ = {kind, pos_.row, rowid}; }
    /// A posted row: Goto it; under a new filter not read yet, KeepOrFirst it, since the
    /// filter may drop it.
    void toPosted(qint64 rowid)
    {
        const bool newFilter =
            pos_.kind == Position::Kind::First || pos_.kind == Position::Kind::KeepOrFirst;
        target(newFilter ? Position::Kind::KeepOrFirst : Position::Kind::Goto, rowid);
    }
    /// The master moved: the detail's first row on the next load, and no target.
    void toMasterStart();
    /// The table was emptied: the place falls back to the first row.
    void toStart() { pos_.row = 0; }

    // --- loading -----------------------------------------------------------------------
    struct Load {
        qint64 keep = -1;      ///< the row id to stand on again, -1 for none
        bool wasEmpty = false; ///< no rows were loaded before
    };
    /// What to look for on the next load; taken before the rows are read.
    Load beforeLoad() const;
    /// Where the cursor stands on the rows just read. linkChanged: a detail whose master row
    /// is another one, so the old place means nothing; linked: the table is a detail.
    void afterLoad(const Load& load, bool linkChanged, bool linked);

private:
    const RowCache& rows_;
    Position pos_;
};

} // namespace engine
