/*
 * Builds the SQL for one table's rows and keeps what it returns as a run of chunks, each holding
 * row ids and a flat array of cells. open() fixes the columns and the order, prepareFilter() turns
 * the filter into SQL, and whereSql() joins that to the link values, so loading, counting, summing
 * and walking all select by the same condition. select() fills the chunks: load() replaces them,
 * fetchTo() appends to them and reread() starts them over. open() has to come before any read,
 * because it sets the database, the columns and the version slot. A rise in loads_ tells find()
 * that rows it has already searched may have moved.
 */
#include "engine/RowCache.h"

#include "engine/Database.h"
#include "engine/Errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <limits>

namespace engine {

void RowCache::open(Database& db, const QString& sqlName, const QList<FieldDef>& stored,
                    const QStringList& orderFields, const QStringList& linkFields)
{
    db_ = &db;
    sqlName_ = sqlName;
    stored_ = stored;
    linkFields_ = linkFields;
    width_ = int(stored_.size());
    versionSlot_ = db.versionSlot(sqlName);
    QStringList columns{QStringLiteral("rowid")};
    for (const FieldDef& def : stored_)
        columns << Database::quoted(def.name);
    columnsSql_ = QStringLiteral("SELECT %1 FROM %2")
                      .arg(columns.join(QStringLiteral(", ")), Database::quoted(sqlName_));
    orderColumns_.clear();
    for (const QString& name : orderFields)
        orderColumns_ << Database::quoted(name);
    // The rowid breaks ties between equal keys. Without it the order of such rows could differ
    // between two statements, and windows cut by OFFSET would not fit together.
    orderColumns_ << QStringLiteral("rowid");
    orderSql_ = QStringLiteral(" ORDER BY ") + orderColumns_.join(QStringLiteral(", "));
    clearRows();
    // clearRows() marks the empty cache as complete, so only the stale state shows that a load is
    // still due.
    invalidate();
}

void RowCache::close()
{
    clearRows();
    spare_ = {};
    linkValues_.clear();
    linkFields_.clear();
    db_ = nullptr;
}

const FieldDef* RowCache::storedField(const QString& name) const
{
    for (const FieldDef& def : stored_)
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    return nullptr;
}

void RowCache::prepareFilter()
{
    filterSql_.clear();
    filterBinds_.clear();
    if (!filtered_ || filter_.isEmpty())
        return;
    // toSql() may throw halfway through its values. The local list keeps half a set out of
    // filterBinds_, and both members then stay empty.
    QVariantList binds;
    const QString sql =
        filter_.toSql([this](const QString& name) { return storedField(name); }, binds);
    filterSql_ = sql;
    filterBinds_ = binds;
}

// Appends the values to binds in the order of their placeholders, link first and filter second.
// Callers bind by position, so the two must stay in step.
QString RowCache::whereSql(const QVariantList& link, bool none, QVariantList& binds) const
{
    QString where;
    auto add = [&where](const QString& condition) {
        where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        where += condition;
    };
    if (linked()) {
        if (none || link.size() != linkFields_.size()) {
            add(QStringLiteral("1 = 0")); // no rows; a server wants a truth value here
        } else {
            for (int i = 0; i < linkFields_.size(); ++i) {
                const QVariant& v = link.at(i);
                // The result of storedField() is used unchecked, so each link field must name a
                // stored field, in any case of letters.
                const QString column = Database::quoted(storedField(linkFields_[i])->name);
                // In SQL "= NULL" is true for no row, so an empty link value needs IS NULL and
                // adds no bind.
                if (!v.isValid() || v.isNull()) {
                    add(column + QStringLiteral(" IS NULL"));
                } else {
                    add(column + QStringLiteral(" = ?"));
                    binds << v;
                }
            }
        }
    }
    if (filtered_ && !filterSql_.isEmpty()) {
        // The brackets keep an "or" inside the filter from escaping the link: without them, link
        // AND a OR b would also let in rows of other masters.
        add(QLatin1Char('(') + filterSql_ + QLatin1Char(')'));
        binds << filterBinds_;
    }
    return where;
}

QString RowCache::condition(const QVariantList& link, bool none, QVariantList& binds) const
{
    QString where = whereSql(link, none, binds);
    static const QString keyword = QStringLiteral(" WHERE ");
    return where.startsWith(keyword) ? where.mid(keyword.size()) : where;
}

namespace {
RowCache::Windows windows;
constexpr qint64 allRows = std::numeric_limits<qint64>::max();
} // namespace

const QVariant RowCache::null_;

void RowCache::setFirstWindows(Windows rows)
{
    // A table window is at least 1, because window() reads 0 as "no window" and would then load
    // the whole table at once.
    windows = {std::max(1, rows.table), std::max(0, rows.detail)};
}

RowCache::Windows RowCache::firstWindows()
{
    return windows;
}

int RowCache::window() const
{
    const int rows = linked() ? windows.detail : windows.table;
    return rows > 0 ? rows : -1;
}

void RowCache::select(qint64 offset, qint64 limit, Chunk& into) const
{
    if (limit > 0 && limit <= 4096) { // room up front: no moving cells while it grows
        into.rowids.reserve(std::size_t(limit));
        into.cells.reserve(std::size_t(limit) * std::size_t(width_));
    }
    QVariantList binds;
    const QString sql = columnsSql_ + whereSql(linkValues_, linkNone_, binds) + orderSql_ +
                        QStringLiteral(" LIMIT ? OFFSET ?");
    QSqlQuery& q = db_->prepared(sql);
    int i = 0;
    for (; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    // After the loop i is the position of the LIMIT placeholder, and OFFSET follows it. With two
    // condition values they are bound at 2 and 3.
    q.bindValue(i, limit < 0 ? allRows : limit);
    q.bindValue(i + 1, offset);
    db_->exec(q);
    const int width = width_;
    while (q.next()) {
        into.rowids.push_back(q.value(0).toLongLong());
        for (int c = 0; c < width; ++c) {
            QVariant v = q.value(c + 1);
            // A database null may still carry a column type; storing a plain QVariant() makes
            // every empty cell the same invalid value.
            into.cells.push_back(v.isNull() ? QVariant() : std::move(v));
        }
    }
    // The error is copied before finish(), which resets it, and finish() runs before the throw so
    // that the kept statement is not left open.
    const bool failed = q.lastError().isValid();
    const QString error = failed ? q.lastError().text() : QString();
    q.finish();
    // next() says false for the end and for a failed read alike
    if (failed)
        throw DatabaseError(
            QStringLiteral("Datenbankfehler beim Lesen der Tabelle %1: %2").arg(sqlName_, error));
}

void RowCache::load()
{
    // a detail is read again at every move of its master: its rows take the memory of the
    // rows before, which is already at hand, instead of growing a new block row by row
    Chunk first = std::move(spare_);
    first.start = 0;
    first.rowids.clear();
    first.cells.clear();
    const int rows = window();
    select(0, rows, first); // the old rows stay when this throws
    constexpr std::size_t keptCells = 1 << 18;
    // Only a first chunk with room for at most 262144 cells is kept for reuse, so one huge load
    // does not hold its memory for good.
    if (!chunks_.empty() && chunks_.front().cells.capacity() <= keptCells)
        spare_ = std::move(chunks_.front());
    clearRows();
    const int got = int(first.rowids.size());
    // This must follow clearRows(), which sets complete_ to true. A full window leaves the end
    // open: with exactly 64 rows and a window of 64, a later fetch has to find that nothing
    // follows.
    complete_ = rows < 0 || got < rows;
    if (got > 0)
        chunks_.push_back(std::move(first));
    loaded_ = got;
    validity_ = Validity::Loaded;
    loadedVersion_ = *versionSlot_;
    ++loads_;
}

int RowCache::fetchTo(int want) const
{
    while (!complete_ && (want < 0 || loaded_ < want) && db_) {
        // erase() can also empty the loaded rows while more remain in the table. There is then no
        // last row to overlap with, and chunks_.back() below would be invalid.
        if (loaded_ == 0) { // nothing read (a load that found no rows is complete)
            reread(want);
            // reread() has read at least the wanted rows or reached the end, so there is nothing
            // left to loop for.
            break;
        }
        // the window grows with the rows read, so reading n rows takes about log n statements
        const qint64 rows =
            want < 0 ? -1 : std::max<qint64>({window(), loaded_, qint64(want) - loaded_});
        // With 64 rows loaded and row 64 asked for, rows is 64 and the statement reads 65 from
        // offset 63. The first must be the known last row; the other 64 are new, and the next
        // window is 128.
        const qint64 lastRowid = chunks_.back().rowids.back();
        Chunk chunk;
        chunk.start = loaded_;
        // one row of overlap: the last row read must come first, else the rows have moved
        select(loaded_ - 1, rows < 0 ? -1 : rows + 1, chunk);
        if (chunk.rowids.empty() || chunk.rowids.front() != lastRowid) {
            reread(want);
            break;
        }
        chunk.rowids.erase(chunk.rowids.begin());
        chunk.cells.erase(chunk.cells.begin(), chunk.cells.begin() + width_);
        const int got = int(chunk.rowids.size());
        complete_ = rows < 0 || got < rows;
        if (got > 0) {
            // Growing chunks_ moves the Chunk objects but not the buffers their vectors own, so
            // references to cells stay valid.
            chunks_.push_back(std::move(chunk));
            loaded_ += got;
        }
    }
    return loaded_;
}

// Selects into a local chunk first, so the old rows survive a throw. loadedVersion_ is left as it
// was, so needsLoad() still reports data that changed since the load.
void RowCache::reread(int want) const
{
    const qint64 limit = want < 0 || window() < 0 ? -1 : std::max(want, window());
    Chunk all;
    select(0, limit, all);
    chunks_.clear();
    hint_ = 0;
    const int got = int(all.rowids.size());
    complete_ = limit < 0 || got < limit;
    if (got > 0)
        chunks_.push_back(std::move(all));
    loaded_ = got;
    total_ = -1;
    ++loads_; // rows already handed out may have moved
}

const RowCache::Chunk* RowCache::seek(int row) const
{
    // Finds the first chunk that starts after the row; the one before it holds the row. With
    // starts 0, 64 and 128, row 100 stops at 128 and gives chunk 1, which becomes the hint for the
    // next call.
    const auto it = std::upper_bound(chunks_.begin(), chunks_.end(), row,
                                     [](int r, const Chunk& c) { return r < c.start; });
    if (it == chunks_.begin())
        return nullptr;
    hint_ = int(it - chunks_.begin()) - 1;
    return &chunks_[std::size_t(hint_)];
}

int RowCache::total() const
{
    if (complete_)
        return loaded_;
    // Counted once and kept until the rows are cleared or read again; erase() lowers it along with
    // the rows.
    if (total_ < 0)
        total_ = count(linkValues_, linkNone_);
    return int(total_);
}

int RowCache::find(qint64 rowid) const
{
    if (rowid < 0)
        return -1;
    // k stays past the chunks already searched, so each further window costs only a search of its
    // own rows.
    std::size_t k = 0;
    for (;;) {
        for (; k < chunks_.size(); ++k) {
            const Chunk& c = chunks_[k];
            const auto it = std::find(c.rowids.begin(), c.rowids.end(), rowid);
            if (it != c.rowids.end())
                return c.start + int(it - c.rowids.begin());
        }
        if (complete_)
            return -1;
        const quint64 loads = loads_;
        // When a fetch adds no rows and none were read again, the end is reached or the table is
        // closed; without this check the loop might not end.
        const int before = loaded_;
        fetchTo(loaded_ + 1);
        if (loads_ != loads)
            k = 0; // read again from the start
        else if (loaded_ == before)
            return -1;
    }
}

void RowCache::erase(int row)
{
    const Chunk* found = chunkOf(row);
    if (!found)
        return;
    // Goes through the index to get a chunk that may be changed, since chunkOf() hands out a const
    // pointer.
    const std::size_t k = std::size_t(found - chunks_.data());
    Chunk& c = chunks_[k];
    const std::size_t at = std::size_t(row - c.start);
    c.rowids.erase(c.rowids.begin() + std::ptrdiff_t(at));
    const auto from = c.cells.begin() + std::ptrdiff_t(at * std::size_t(width_));
    c.cells.erase(from, from + width_);
    // Later chunks move up by one so that the starts stay gapless, which seek() relies on.
    for (std::size_t j = k + 1; j < chunks_.size(); ++j)
        --chunks_[j].start;
    // An empty chunk must not stay: fetchTo() takes the last row id from the last chunk.
    if (c.rowids.empty())
        chunks_.erase(chunks_.begin() + std::ptrdiff_t(k));
    hint_ = 0;
    // The table has one row fewer as well, so loaded_ - 1 is still the right offset for the
    // overlap row of the next window.
    --loaded_;
    if (total_ > 0)
        --total_;
}

void RowCache::acceptVersion()
{
    if (validity_ == Validity::Loaded)
        loadedVersion_ = db_->version(sqlName_);
}

QList<double> RowCache::sums(const QList<int>& columns, const QVariantList& link, bool none) const
{
    QStringList selected, totals;
    for (const int column : columns) {
        // Aliases count by position (s0, s1, ...), so a column listed twice still gets two
        // distinct names.
        const QString alias = QStringLiteral("s%1").arg(selected.size());
        selected << Database::quoted(stored_[column].name) + QStringLiteral(" AS ") + alias;
        totals << db_->totalOf(alias);
    }
    // The total adds the rows one by one in plain double arithmetic, empty ones left out; the
    // ordered subquery hands them over in the cursor's order, so the rounding is the walk's.
    QVariantList binds;
    const QString sql =
        QStringLiteral("SELECT %1 FROM (SELECT %2 FROM %3%4%5) AS zeilen")
            .arg(totals.join(QStringLiteral(", ")), selected.join(QStringLiteral(", ")),
                 Database::quoted(sqlName_), whereSql(link, none, binds), orderSql_);
    QSqlQuery& q = db_->prepared(sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    db_->exec(q);
    const bool row = q.next();
    QList<double> out;
    for (int i = 0; i < columns.size(); ++i)
        out << (row ? q.value(i).toDouble() : 0.0);
    q.finish();
    return out;
}

qint64 RowCache::count(const QVariantList& link, bool none) const
{
    QVariantList binds;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1%2")
                            .arg(Database::quoted(sqlName_), whereSql(link, none, binds));
    QSqlQuery& q = db_->prepared(sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    db_->exec(q);
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return n;
}

// The count returned includes the row at which the callback stopped: a false on the third row
// gives 3.
qint64 RowCache::walk(const QVariantList& link, bool none,
                      const std::function<bool(const QVariant* cells)>& row) const
{
    QVariantList binds;
    const QString sql = columnsSql_ + whereSql(link, none, binds) + orderSql_;
    // a statement of its own: a grid that reloads the rows while the walk waits on its
    // caller would otherwise run the kept statement of the same text and cut the walk short
    QSqlQuery q = db_->statement(sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    db_->exec(q);
    // One buffer serves all rows, so the pointer given to the callback holds a row's values only
    // during that call.
    std::vector<QVariant> cells(static_cast<std::size_t>(width_));
    qint64 n = 0;
    bool more = true;
    while (more && q.next()) {
        for (int i = 0; i < width_; ++i) {
            QVariant v = q.value(i + 1);
            cells[std::size_t(i)] = v.isNull() ? QVariant() : std::move(v);
        }
        ++n;
        more = row(cells.data());
    }
    // next() says false for the end and for a failed read alike
    if (more && q.lastError().isValid())
        throw DatabaseError(QStringLiteral("Datenbankfehler beim Lesen der Tabelle %1: %2")
                                .arg(sqlName_, q.lastError().text()));
    return n;
}

} // namespace engine
