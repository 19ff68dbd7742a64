/*
 * Takes one row from the cache, through editing, into SQL. startEdit() keeps two copies, one to
 * change and one as read; store() writes the first and uses the second as the condition of its
 * UPDATE. A negative rowid_ marks a new row and makes store() insert instead. The updaters live
 * apart from the row, so starting or clearing one leaves them registered.
 */
#include "engine/EditBuffer.h"

#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/RowCache.h"

#include <QSqlQuery>

namespace engine {

void EditBuffer::startEdit(const RowCache& rows, int row)
{
    const int width = rows.width();
    values_.resize(width);
    for (int i = 0; i < width; ++i)
        values_[i] = rows.cell(row, i);
    read_ = values_;
    rowid_ = rows.rowid(row);
    modified_ = false;
}

void EditBuffer::startInsert(int width, bool append, qint64 anchor)
{
    // Columns start as invalid variants, so a field nobody sets is bound as NULL. read_ may still
    // hold an older row; an insert does not look at it.
    values_ = QVector<QVariant>(width);
    rowid_ = -1;
    append_ = append;
    anchor_ = anchor;
    modified_ = false;
}

void EditBuffer::clear()
{
    values_.clear();
    read_.clear();
    modified_ = false;
    rowid_ = -1;
}

qint64 EditBuffer::store(Database& db, const QString& sqlName, const QList<FieldDef>& stored,
                         const QString& component) const
{
    const int width = int(stored.size());
    QStringList columns, marks;
    for (const FieldDef& def : stored) {
        columns << Database::quoted(def.name);
        marks << QStringLiteral("?");
    }
    if (rowid_ < 0) {
        QSqlQuery& q = db.preparedInsert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(Database::quoted(sqlName),
                                                  columns.join(QStringLiteral(", ")),
                                                  marks.join(QStringLiteral(", "))));
        for (int i = 0; i < width; ++i)
            q.bindValue(i, values_[i]);
        return db.execInsert(q);
    }
    // The row is written only while it still holds what was read: two programs editing one
    // row must not overwrite each other's changes without a word.
    QStringList sets, unchanged;
    // For columns a and b, quotes left out, SQLite gets SET a = ?, b = ? WHERE rowid = ? AND a IS
    // ? AND b IS ?. A plain = does not match NULL, so a row with an empty field could not be
    // saved.
    for (const QString& c : columns) {
        sets << c + QStringLiteral(" = ?");
        unchanged << QStringLiteral("%1 %2 ?").arg(c, db.nullSafeEquals());
    }
    QSqlQuery& q = db.prepared(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ? AND %3")
                                   .arg(Database::quoted(sqlName), sets.join(QStringLiteral(", ")),
                                        unchanged.join(QStringLiteral(" AND "))));
    // With two columns, positions 0 and 1 take the new values, 2 the row id, 3 and 4 the values as
    // read.
    for (int i = 0; i < width; ++i)
        q.bindValue(i, values_[i]);
    q.bindValue(width, rowid_);
    for (int i = 0; i < width; ++i)
        q.bindValue(width + 1 + i, read_[i]);
    if (db.exec(q) > 0)
        return rowid_;

    // No row matched, so it was changed or deleted; a search by id alone tells which.
    QSqlQuery& there = db.prepared(
        QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(Database::quoted(sqlName)));
    there.bindValue(0, rowid_);
    db.exec(there);
    const bool found = there.next();
    // exec() leaves a statement with rows open, and this one is kept for reuse, so it is ended
    // before the throw.
    there.finish();
    if (found)
        throw ConflictError(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen "
                                           "Benutzer geändert. Ihre Änderungen wurden nicht "
                                           "gespeichert; der Datensatz wird neu gelesen."));
    throw DatabaseError(
        QStringLiteral("%1: Der Datensatz wurde inzwischen von einem anderen Programm gelöscht")
            .arg(component));
}

void EditBuffer::deleteRow(Database& db, const QString& sqlName, qint64 rowid)
{
    QSqlQuery& q = db.prepared(
        QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Database::quoted(sqlName)));
    q.bindValue(0, rowid);
    db.exec(q);
}

void EditBuffer::addUpdater(QObject* owner, std::function<void()> update)
{
    updaters_.push_back({owner, std::move(update)});
}

void EditBuffer::removeUpdaters(QObject* owner)
{
    // A null owner means the object was destroyed; such entries go too.
    std::erase_if(updaters_, [owner](const Updater& u) { return u.owner == owner || !u.owner; });
}

void EditBuffer::runUpdaters()
{
    std::erase_if(updaters_, [](const Updater& u) { return !u.owner; });
    // The loop runs over a copy because an updater may add or remove updaters. The owner is tested
    // again since an earlier updater may have destroyed it.
    for (const Updater& u : std::vector<Updater>(updaters_))
        if (u.owner)
            u.update();
}

} // namespace engine
