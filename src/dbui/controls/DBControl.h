#pragma once

// engine/DataSource.h alone does not compile: its table() needs the complete Table.
#include "engine/Table.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace dbui {

/// The shared base of the data-aware controls. A control shows one field of the current
/// record of a DataSource's table and writes what the user types back into that field.
///
/// How a control follows its table:
/// - it shows the field again after every move, state change and data change (so a
///   cancel() reverts it), and whenever code writes its field;
/// - the user's first change while the table is in browse state calls edit(); showing a
///   value never counts as a change and emits no edited() signal;
/// - the user's input stays pending in the control until the table runs its record
///   updaters (every post, and every move that posts or cancels). updateRecord() then
///   writes it through the field's setter; a value that does not fit throws the engine's
///   DatabaseError naming the field, the post does not happen and the typed text stays;
/// - while the table is in edit or insert state a control with pending input is not
///   reloaded, except when code writes its own field: then code wins.
///
///     auto* edit = new dbui::DBEdit(form);
///     edit->setDataSource(module.TDataSrcMain);
///     edit->setDataField(u"Bezeichnung1"_s);
///     // user types "Radlader": TTblMain goes into edit state; post() stores "Radlader"
///
/// Without an open table or without the field the control shows nothing and takes no
/// input, whatever setReadOnly() says.
class DBControl {
public:
    virtual ~DBControl();
    DBControl(const DBControl&) = delete;
    DBControl& operator=(const DBControl&) = delete;

    void setDataSource(engine::DataSource* source);
    engine::DataSource* dataSource() const;
    void setDataField(const QString& name);
    QString dataField() const { return fieldName_; }
    /// The bound table; nullptr without a data source or table.
    engine::Table* table() const;
    /// The bound field; nullptr when the table is closed or has no such field.
    engine::Field* field() const;
    QWidget* widget() const { return widget_; }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    /// A control that only lists (an overview grid) never edits, whatever setReadOnly says,
    /// so a window-wide read/change switch leaves it read-only.
    void setAlwaysReadOnly(bool on);

    /// True while the control holds input of the user that is not yet in the field.
    bool hasPendingInput() const { return pending_; }
    /// Writes pending input into the field (the table's record updater calls this).
    /// Throws engine::DatabaseError when it does not fit; the input then stays pending.
    virtual void updateRecord();
    /// Shows the field's value again and drops pending input.
    void discardInput();

protected:
    explicit DBControl(QWidget* self);

    /// Shows the field's current value; nullptr: show nothing.
    virtual void loadValue(const engine::Field* field) = 0;
    /// Writes the control's value through one of the field's setters.
    virtual void storeValue(engine::Field& field) = 0;
    /// Lets or stops the user changing the control.
    virtual void applyReadOnly(bool readOnly) = 0;
    /// Emits the control's edited() signal.
    virtual void emitEdited() = 0;

    /// Whether there is something to edit: by default, the field.
    virtual bool canEdit() const;
    /// Called when the data source, its table or the field name changes.
    virtual void bindingChanged() {}

    // The data source's signals. The defaults show the value again as described above.
    virtual void onDataSetChanged() { followTable(); }
    virtual void onRecordMoved() { followTable(); }
    virtual void onStateChanged() { followTable(); }
    virtual void onFieldChanged(engine::Field* changed);

    /// Call from the widget's user-edit signal. Starts edit state on the first change;
    /// when that fails the error is shown and the value reloaded.
    void userChanged();
    /// Call when the user leaves the control: pending input that fits is written now, so
    /// code sees it and the control can show it formatted. Input that does not fit stays
    /// pending for the post to report.
    void leaveControl();
    /// False when focus went to a message box or a menu and will come back.
    static bool userLeft(Qt::FocusReason reason)
    {
        return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    }
    /// True while the field's value is being shown.
    bool isLoading() const { return loading_; }
    /// Reloads unless pending input must be kept (edit or insert state).
    void followTable();
    /// Reads the read-only state again (the field may have come or gone).
    void syncReadOnly();

private:
    bool syncTable();
    void connectSource();
    void disconnectSource();

    QWidget* widget_;
    QPointer<engine::DataSource> source_;
    QPointer<engine::Table> registered_; // the table our record updater is registered with
    QList<QMetaObject::Connection> connections_;
    QString fieldName_;
    bool readOnly_ = false;
    bool alwaysReadOnly_ = false;
    int appliedReadOnly_ = -1; // -1: not applied yet
    bool pending_ = false;
    bool loading_ = false;
    bool storing_ = false;
};

/// Every data-aware control in root and below it in the same window, root itself included
/// when it is one; the window's read/change switch sets them all read-only. Dialogs that
/// root owns are windows of their own: their controls are not listed.
QList<DBControl*> dataControls(QWidget* root);

} // namespace dbui
