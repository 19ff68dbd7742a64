#include "engine/Cursor.h"

namespace engine {

void Cursor::removed(int row)
{
    if (row >= 0)
        pos_.row = rows_.clamp(row);
    pos_.kind = rows_.empty() ? Position::Kind::BofEof : Position::Kind::Row;
    pos_.rowid = -1;
}

void Cursor::next()
{
    if (pos_.row + 1 < rows_.loaded()) {
        pos_ = {Position::Kind::Row, pos_.row + 1, -1};
        return;
    }
    // Reading the next window may find that the rows moved (another user's change) and read
    // them again: the cursor then finds its row again by its id, so no row comes twice.
    const quint64 loads = rows_.loads();
    const qint64 here = pos_.row < rows_.loaded() ? rows_.rowid(pos_.row) : -1;
    int nextRow = pos_.row + 1;
    bool more = rows_.has(nextRow);
    if (rows_.loads() != loads && here >= 0) {
        const int at = rows_.find(here);
        nextRow = at >= 0 ? at + 1 : pos_.row; // gone: the row now in its place comes next
        more = rows_.has(nextRow);
    }
    if (more) {
        pos_ = {Position::Kind::Row, nextRow, -1};
    } else {
        pos_.row = rows_.clamp(nextRow);
        pos_.kind = pos_.bof() || rows_.empty() ? Position::Kind::BofEof : Position::Kind::Eof;
    }
}

void Cursor::toMasterStart()
{
    if (pos_.isTarget())
        pos_ = {Position::Kind::Row, 0, -1};
    else
        pos_.row = 0;
}

Cursor::Load Cursor::beforeLoad() const
{
    Load load;
    // only the rows read so far: the cursor stands on one of them, and the old rows are
    // not worth reading further
    load.wasEmpty = rows_.loaded() == 0;
    load.keep = targetRowid();
    if (load.keep < 0 && !pos_.isTarget() && pos_.row < rows_.loaded())
        load.keep = rows_.rowid(pos_.row);
    return load;
}

void Cursor::afterLoad(const Load& load, bool linkChanged, bool linked)
{
    using Kind = Position::Kind;
    // Another master row makes the old place meaningless, but not a row id set since the
    // master moved: a row posted there stays current.
    const qint64 keep = linkChanged && !pos_.isTarget() ? -1 : load.keep;
    const int found = keep >= 0 ? rows_.find(keep) : -1;
    const int oldRow = pos_.kind == Kind::First ? 0 : pos_.row;
    int row = 0;
    if (found >= 0)
        row = found;
    else if (pos_.kind == Kind::KeepOrFirst)
        row = 0;
    else if (keep >= 0 || !linked)
        row = rows_.clamp(oldRow);

    Kind kind = pos_.kind;
    if (rows_.empty()) {
        kind = Kind::BofEof;
    } else if (kind == Kind::Last) { // where a walk to the end left the cursor
        row = rows_.size() - 1;
        kind = Kind::Eof;
    } else if (pos_.isTarget() || load.wasEmpty) {
        kind = Kind::Row;
    } // else a move that ran into an end stays so
    pos_ = {kind, row, -1};
}

} // namespace engine
