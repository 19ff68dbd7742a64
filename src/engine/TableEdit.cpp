/*
 * Moves a table between browsing, editing and inserting. Changed values collect in buffer_ and
 * reach the database only when post stores them in a transaction; cancel drops them. State and
 * buffer are settled before the signals go out, so listeners read the new situation. After a post
 * the rows are invalidated and read again on next use, while remove takes its one row out in
 * place.
 */
#include "engine/Table.h"

#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"

#include <algorithm>

// Changing rows: the edit buffer's states, their events and the record updaters.

namespace engine {

// --- changing --------------------------------------------------------------------------

void Table::writeStored(Field& field, const QVariant& stored)
{
    if (!isEditing())
        throw DatabaseError(
            QStringLiteral("%1: Die Tabelle ist nicht im Bearbeitungs- oder Einfügemodus")
                .arg(objectName()));
    // Written before the signal, so a listener that calls currentStored gets the new value.
    buffer_.write(field.storeIndex(), stored);
    emit fieldChanged(&field);
}

void Table::edit()
{
    checkActive();
    if (isEditing())
        return;
    ensureLoaded();
    // With no row to edit the call becomes an insert, so callers can end up in Insert state.
    if (rows_.empty()) {
        insert();
        return;
    }
    buffer_.startEdit(rows_, cursor_.row());
    state_ = TableState::Edit;
    emit stateChanged();
}

void Table::insert()
{
    beginInsert(false);
}
void Table::append()
{
    beginInsert(true);
}

void Table::beginInsert(bool append)
{
    checkActive();
    // A changed record is posted first; if that throws, no insert begins.
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    QVariantList link;
    if (masterTable_)
        link = currentLinkValues();
    // the new row stands before the current one (or the row a load will go to)
    const qint64 anchor = cursor_.targetRowid() >= 0           ? cursor_.targetRowid()
                          : (!rows_.stale() && !rows_.empty()) ? rows_.rowid(cursor_.row())
                                                               : -1;
    buffer_.startInsert(int(stored_.size()), append, anchor);
    // storedField points into stored_, so the difference is a column index: the third element
    // gives 2. Without link values nothing is preset.
    for (int i = 0; i < link.size(); ++i)
        buffer_.preset(int(storedField(linkFields_[i]) - stored_.constData()), link[i]);
    state_ = TableState::Insert;
    emit stateChanged();
    emit recordMoved();
    notifyDetails(); // a new master row has no detail rows yet
}

// Where the new row shows among the loaded ones. With 5 rows, an append gives 5 and an anchor
// found at row 2 gives 2; an anchor that is not found falls back to the cursor's row, at most 5.
int Table::insertRow()
{
    if (state_ != TableState::Insert)
        return -1;
    ensureLoaded();
    if (buffer_.appending())
        return rows_.size();
    const int row = rows_.find(buffer_.anchor());
    return row >= 0 ? row : std::min(cursor_.row(), rows_.size());
}

void Table::post()
{
    checkActive();
    if (!isEditing())
        return;
    // Updaters can still write to the buffer, so they run before the handler and the store.
    updateRecord();
    if (beforePost)
        beforePost(*this);
    if (!isEditing())
        return; // the handler settled the record itself
    qint64 rowid = -1;
    try {
        db_->transaction([&] {
            rowid = buffer_.store(*db_, sqlName_, stored_, objectName());
            if (whileStoring)
                whileStoring(*this);
        });
    } catch (const ConflictError&) {
        // someone else's change stands: the edit is dropped and the row read again, so the
        // user sees what is stored now
        cancel();
        markStale(true);
        throw;
    }
    // Reached only when the store succeeded. After an error other than a conflict, state and
    // buffer stay as they are, so the record can be corrected and posted again.
    state_ = TableState::Browse;
    buffer_.clear();
    rows_.invalidate();
    cursor_.toPosted(rowid); // the posted row stays current
    db_->touch(sqlName_, this);
    for (Table* detail : details_)
        detail->markStale(false);
    emit stateChanged();
    emit dataSetChanged();
    emit recordMoved();
    if (!details_.empty())
        notifyDetails();
    if (afterPost)
        afterPost(*this);
}

void Table::cancel()
{
    if (!isEditing())
        return;
    state_ = TableState::Browse;
    buffer_.clear();
    emit stateChanged();
    emit recordMoved();
    notifyDetails();
}

void Table::remove()
{
    checkActive();
    if (state_ == TableState::Insert) {
        cancel();
        return;
    }
    ensureLoaded();
    const qint64 id = state_ == TableState::Edit
                          ? buffer_.rowid()
                          : (rows_.empty() ? -1 : rows_.rowid(cursor_.row()));
    if (id < 0)
        throw DatabaseError(QStringLiteral("%1: Die Tabelle ist leer, es gibt nichts zu löschen")
                                .arg(objectName()));
    // The handler runs inside the transaction; if it throws, the delete is not reached and an open
    // edit stays open.
    db_->transaction([&] {
        if (beforeDelete)
            beforeDelete(*this);
        EditBuffer::deleteRow(*db_, sqlName_, id);
    });
    const bool wasEditing = isEditing();
    state_ = TableState::Browse;
    buffer_.clear();
    // the other rows keep their order, so the loaded rows are still right without the one
    const int row = rows_.find(id);
    if (row >= 0)
        rows_.erase(row);
    cursor_.removed(row);
    db_->touch(sqlName_, this);
    rows_.acceptVersion();
    rows_.countChange();
    if (wasEditing)
        emit stateChanged();
    emit dataSetChanged();
    emit recordMoved();
    notifyDetails();
}

void Table::insertRecord(const QVariantList& values)
{
    insert();
    try {
        // Values go by position; invalid ones leave their field alone and surplus ones are
        // ignored: (5, invalid, 7) sets fields 0 and 2.
        for (int i = 0; i < values.size() && i < fieldCount(); ++i)
            if (values[i].isValid())
                field(i)->setValue(values[i]);
        post();
    } catch (...) {
        // Does nothing if post has already left the editing state, as it does after a conflict.
        cancel();
        throw;
    }
}

void Table::emptyTable()
{
    Database* db = db_;
    if (!db) {
        if (tableName_.isEmpty())
            throw DatabaseError(
                QStringLiteral("%1: Es ist kein Tabellenname angegeben").arg(objectName()));
        db = &(session_ ? *session_ : Session::defaultSession()).database(databaseName_);
    }
    db->schema(tableName_); // a missing table fails here with its name
    if (isActive())
        cancel();
    // Neither the filter nor the master link applies here: the whole table is emptied.
    db->transaction(
        [&] { db->exec(QStringLiteral("DELETE FROM %1").arg(Database::quoted(sqlName_))); });
    db->touch(sqlName_, this);
    if (isActive()) {
        cursor_.toStart();
        markStale(true);
    }
}

void Table::addRecordUpdater(QObject* owner, std::function<void()> update)
{
    buffer_.addUpdater(owner, std::move(update));
}

void Table::removeRecordUpdaters(QObject* owner)
{
    buffer_.removeUpdaters(owner);
}

void Table::updateRecord()
{
    if (!isEditing())
        return;
    buffer_.runUpdaters();
}

// --- controls --------------------------------------------------------------------------

void Table::disableControls()
{
    ++controlsDisabled_;
}

void Table::enableControls()
{
    // A surplus call is ignored, so the count stays at zero or above. Calls nest: after two
    // disables, the second enable emits.
    if (controlsDisabled_ == 0)
        return;
    if (--controlsDisabled_ == 0) {
        emit stateChanged();
        emit dataSetChanged();
        emit recordMoved();
    }
}

} // namespace engine
