/*
 * Ties a widget to one field of the current record. Values reach the widget through discardInput()
 * and loadValue(), and go back through updateRecord() and storeValue() when the table runs its
 * record updaters or the user leaves the control. pending_ marks input not yet written, while
 * loading_ and storing_ let the control ignore the echo of its own work. The handlers of the
 * source's signals call syncTable() first, so the record updater moves to the table now in use
 * before anything is shown.
 */
#include "dbui/controls/DBControl.h"

#include "dbui/Guard.h"
#include "engine/DataSource.h"
#include "engine/Field.h"
#include "engine/Table.h"

#include <QScopedValueRollback>
#include <QWidget>

#include <exception>

namespace dbui {

// No virtual function of the control can be reached from here, so a subclass shows its first value
// by calling discardInput() in its own constructor.
DBControl::DBControl(QWidget* self) : widget_(self) {}

DBControl::~DBControl()
{
    // The widget's QObject part outlives this base: cut everything that could call back.
    disconnectSource();
    // A table destroyed earlier has already set this QPointer to null.
    if (registered_)
        registered_->removeRecordUpdaters(widget_);
}

void DBControl::setDataSource(engine::DataSource* source)
{
    if (source == source_)
        return;
    disconnectSource();
    source_ = source;
    // When the table changes too, bindingChanged() runs in here, before connectSource(). Qt calls
    // slots in the order they were connected, so a model that connects there hears the source
    // before this control does.
    syncTable();
    connectSource();
    discardInput();
}

engine::DataSource* DBControl::dataSource() const
{
    return source_;
}

void DBControl::setDataField(const QString& name)
{
    if (name == fieldName_)
        return;
    // Input still pending for the old field is dropped below, not written into the new one.
    fieldName_ = name;
    bindingChanged();
    discardInput();
}

engine::Table* DBControl::table() const
{
    return source_ ? source_->table() : nullptr;
}

engine::Field* DBControl::field() const
{
    engine::Table* t = table();
    if (!t || !t->isActive() || fieldName_.isEmpty())
        return nullptr;
    return t->findField(fieldName_);
}

bool DBControl::canEdit() const
{
    return field() != nullptr;
}

void DBControl::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    syncReadOnly();
}

void DBControl::setAlwaysReadOnly(bool on)
{
    alwaysReadOnly_ = on;
    syncReadOnly();
}

void DBControl::syncReadOnly()
{
    // One reason is enough: with both switches off, a closed table still locks the control.
    const bool effective = readOnly_ || alwaysReadOnly_ || !canEdit();
    // The first call always gets past this test, because -1 equals neither 0 nor 1.
    if (appliedReadOnly_ == int(effective))
        return;
    appliedReadOnly_ = int(effective);
    applyReadOnly(effective);
}

void DBControl::connectSource()
{
    if (!source_)
        return;
    using engine::DataSource;
    // DBControl is no QObject, so the widget serves as the receiver whose end also ends the
    // connection.
    connections_ << QObject::connect(source_, &DataSource::dataSetChanged, widget_, [this] {
        syncTable();
        onDataSetChanged();
    });
    connections_ << QObject::connect(source_, &DataSource::recordMoved, widget_, [this] {
        syncTable();
        onRecordMoved();
    });
    connections_ << QObject::connect(source_, &DataSource::stateChanged, widget_, [this] {
        syncTable();
        onStateChanged();
    });
    connections_ << QObject::connect(source_, &DataSource::fieldChanged, widget_,
                                     [this](engine::Field* changed) {
                                         syncTable();
                                         onFieldChanged(changed);
                                     });
}

void DBControl::disconnectSource()
{
    for (const QMetaObject::Connection& c : std::as_const(connections_))
        QObject::disconnect(c);
    connections_.clear();
}

// DataSource says nothing when it gets another table, so the control checks whenever it
// hears from it or is about to use it.
bool DBControl::syncTable()
{
    engine::Table* now = table();
    if (now == registered_)
        return false;
    if (registered_)
        registered_->removeRecordUpdaters(widget_);
    registered_ = now;
    // The old table may still run this updater after the source has switched but before the
    // control has heard of it. Comparing with the captured table keeps input from landing in the
    // wrong one.
    if (now)
        now->addRecordUpdater(widget_, [this, now] {
            if (table() == now)
                updateRecord();
        });
    // Called after registered_ is set, so a syncTable() from within finds nothing left to do.
    bindingChanged();
    return true;
}

void DBControl::discardInput()
{
    syncTable();
    {
        // While this is set, userChanged() and onFieldChanged() return at once, so showing a value
        // is not taken for typing. The flag is restored even if loadValue() throws.
        QScopedValueRollback<bool> guard(loading_, true);
        pending_ = false;
        loadValue(field());
    }
    syncReadOnly();
}

void DBControl::followTable()
{
    const engine::Table* t = table();
    // The change from browse to edit state finds pending_ set and keeps the typed text; after a
    // cancel the table no longer edits, and the field's value is shown again.
    if (pending_ && t && t->isEditing())
        return;
    discardInput();
}

void DBControl::onFieldChanged(engine::Field* changed)
{
    // storeValue() changes the field itself; reloading on that signal would replace the input in
    // the middle of being written.
    if (storing_ || loading_ || !changed)
        return;
    const engine::Field* mine = field();
    if (!mine)
        return;
    // A lookup field shows what its key field selects.
    const bool mineChanged =
        changed == mine ||
        (mine->isLookup() &&
         changed->fieldName().compare(mine->decl().keyField, Qt::CaseInsensitive) == 0);
    if (mineChanged)
        discardInput();
}

void DBControl::userChanged()
{
    if (loading_)
        return;
    // Typed over a value of the old table: start again from the new one.
    if (syncTable() || readOnly_ || alwaysReadOnly_ || !canEdit()) {
        discardInput();
        return;
    }
    engine::Table* t = table();
    // Set before edit(): its stateChanged must not reload what the user just typed.
    pending_ = true;
    if (t->state() == engine::TableState::Browse) {
        // edit() can also return normally without reaching edit state, hence the second test.
        // Either way the typed text gives way to the field's value.
        if (!guarded([t] { t->edit(); }) || !t->isEditing()) {
            discardInput();
            return;
        }
    }
    emitEdited();
}

void DBControl::updateRecord()
{
    if (!pending_)
        return;
    engine::Field* f = field();
    if (!f || !f->table().isEditing())
        return;
    {
        // If storeValue() throws, the flag is restored but pending_ stays true, so a later post
        // tries the same input again.
        QScopedValueRollback<bool> guard(storing_, true);
        storeValue(*f);
    }
    pending_ = false;
}

void DBControl::leaveControl()
{
    if (!pending_)
        return;
    try {
        updateRecord();
    } catch (const std::exception&) {
        return; // the post names the field; until then the typed text stays
    }
    // Still pending when the table was not editing; the typed text then stays. Otherwise the
    // reload shows the value as the field now holds it.
    if (!pending_)
        discardInput();
}

QList<DBControl*> dataControls(QWidget* root)
{
    QList<DBControl*> controls;
    if (!root)
        return controls;
    if (auto* control = dynamic_cast<DBControl*>(root))
        controls << control;
    // a dialog that the root only owns is a window of its own, with its own controls
    const QWidget* window = root->window();
    // The search is recursive and also enters dialogs owned by root, which the window test below
    // drops. DBControl is no QObject, so dynamic_cast has to find it.
    const QList<QWidget*> children = root->findChildren<QWidget*>();
    for (QWidget* child : children)
        if (auto* control = dynamic_cast<DBControl*>(child); control && child->window() == window)
            controls << control;
    return controls;
}

} // namespace dbui
