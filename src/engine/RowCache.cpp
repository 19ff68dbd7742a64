#include "engine/RowCache.h"

#include "engine/Database.h"
#include "engine/Errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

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
    orderColumns_ << QStringLiteral("rowid");
    orderSql_ = QStringLiteral(" ORDER BY ") + orderColumns_.join(QStringLiteral(", "));
    clearRows();
    invalidate();
}

void RowCache::close()
{
    clearRows();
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
    QVariantList binds;
    const QString sql =
        filter_.toSql([this](const QString& name) { return storedField(name); }, binds);
    filterSql_ = sql;
    filterBinds_ = binds;
}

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
                const QString column = Database::quoted(storedField(linkFields_[i])->name);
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

void RowCache::load()
{
    QVariantList binds;
    const QString sql = columnsSql_ + whereSql(linkValues_, linkNone_, binds) + orderSql_;
    QSqlQuery& q = db_->prepared(sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    db_->exec(q);
    clearRows();
    const int width = width_;
    while (q.next()) {
        rowids_.push_back(q.value(0).toLongLong());
        for (int i = 0; i < width; ++i) {
            QVariant v = q.value(i + 1);
            cells_.push_back(v.isNull() ? QVariant() : std::move(v));
        }
    }
    q.finish();
    validity_ = Validity::Loaded;
    loadedVersion_ = *versionSlot_;
    ++loads_;
}

int RowCache::find(qint64 rowid) const
{
    if (rowid < 0)
        return -1;
    const auto it = std::find(rowids_.begin(), rowids_.end(), rowid);
    return it == rowids_.end() ? -1 : int(it - rowids_.begin());
}

void RowCache::erase(int row)
{
    rowids_.erase(rowids_.begin() + row);
    const auto from = cells_.begin() + std::ptrdiff_t(row) * width_;
    cells_.erase(from, from + width_);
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
