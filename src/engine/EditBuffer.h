#pragma once

#include "engine/Types.h"

#include <QPointer>
#include <QVariant>
#include <QVector>
#include <functional>
#include <vector>

namespace engine {

class Database;
class RowCache;

/// The row a table edits or inserts, in stored forms, until it is posted or dropped, and the
/// controls' record updaters that write into it before a post.
///
/// It knows nothing of states and events (Table runs those); it holds the values, whether one
/// was written, which row an edit changes and where a new row stands, and it writes or
/// deletes a row in SQL:
///
///     buffer.startEdit(rows, 3);           // a copy of loaded row 3
///     buffer.write(1, u"Raupe"_s);         // modified()
///     buffer.store(db, "masch", stored);   // UPDATE ... WHERE rowid = <row 3's id>
class EditBuffer {
public:
    /// A copy of loaded row `row`, to change.
    void startEdit(const RowCache& rows, int row);
    /// An empty row of `width` stored fields. append: it goes after the last row; else before
    /// the row with id `anchor` (-1: where the cursor stands).
    void startInsert(int width, bool append, qint64 anchor);
    void clear();

    const QVariant& value(int column) const { return values_[column]; }
    /// Sets a value without counting as a change (the link values of a new detail row).
    void preset(int column, const QVariant& value) { values_[column] = value; }
    void write(int column, const QVariant& value)
    {
        values_[column] = value;
        modified_ = true;
    }
    bool modified() const { return modified_; }
    /// The row id of the edited row; -1 for a new row.
    qint64 rowid() const { return rowid_; }
    bool appending() const { return append_; }
    qint64 anchor() const { return anchor_; }

    /// Writes the row, inside the caller's transaction: INSERT for a new row, else UPDATE of
    /// the edited one while it still holds the values it was read with. Returns the row id.
    /// Throws ConflictError when someone else changed the row since, and "<component>: Der
    /// Datensatz wurde inzwischen von einem anderen Programm gelöscht" when it is gone.
    qint64 store(Database& db, const QString& sqlName, const QList<FieldDef>& stored,
                 const QString& component) const;
    /// Deletes one row, inside the caller's transaction.
    static void deleteRow(Database& db, const QString& sqlName, qint64 rowid);

    // --- record updaters -------------------------------------------------------------
    void addUpdater(QObject* owner, std::function<void()> update);
    void removeUpdaters(QObject* owner);
    /// Runs every updater whose owner still lives.
    void runUpdaters();

private:
    QVector<QVariant> values_;
    QVector<QVariant> read_; // an edited row as it was read
    bool modified_ = false;
    qint64 rowid_ = -1;
    bool append_ = false;
    qint64 anchor_ = -1;

    struct Updater {
        QPointer<QObject> owner;
        std::function<void()> update;
    };
    std::vector<Updater> updaters_;
};

} // namespace engine
