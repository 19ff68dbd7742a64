#include "engine/Cursor.h"

namespace engine {

void Cursor::removed(int row)
{
    if (row >= 0)
        pos_.row = std::clamp(row, 0, std::max(0, rows_.size() - 1));
    pos_.kind = rows_.empty() ? Position::Kind::BofEof : Position::Kind::Row;
    pos_.rowid = -1;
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
    load.wasEmpty = rows_.empty();
    load.keep = targetRowid();
    if (load.keep < 0 && !pos_.isTarget() && !rows_.empty() && pos_.row < rows_.size())
        load.keep = rows_.rowid(pos_.row);
    return load;
}

void Cursor::afterLoad(const Load& load, bool linkChanged, bool linked)
{
    using Kind = Position::Kind;
    const int n = rows_.size();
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
        row = std::clamp(oldRow, 0, std::max(0, n - 1));

    Kind kind = pos_.kind;
    if (n == 0) {
        kind = Kind::BofEof;
    } else if (kind == Kind::Last) { // where a walk to the end left the cursor
        row = n - 1;
        kind = Kind::Eof;
    } else if (pos_.isTarget() || load.wasEmpty) {
        kind = Kind::Row;
    } // else a move that ran into an end stays so
    pos_ = {kind, row, -1};
}

} // namespace engine
