#pragma once

#include "engine/Cursor.h"
#include "engine/DataSource.h"
#include "engine/EditBuffer.h"
#include "engine/Field.h"
#include "engine/Filter.h"
#include "engine/RowCache.h"
#include "engine/Types.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Database;
class Session;

enum class TableState { Inactive, Browse, Edit, Insert };

/// A cursor over one table of an alias, in the spirit of a classic desktop table engine.
///
/// Set databaseName (the alias), tableName, and optionally index field names, a master link
/// and a filter while closed, then open(). The visible rows (master link and filter, in the
/// order of the current index, equal keys in storing order) are read in one query and read
/// again only when the link, the filter or the table's data has changed, so walking a table
/// costs what its query costs. The cursor keeps its place by row id across such reloads.
///
/// States and what each call does:
///
///     call        browse                         edit                 insert
///     edit()      copy current row to a buffer   -                    -
///                 (on an empty table: insert())
///     insert()    beforeInsert, empty buffer     post or cancel, then as in browse
///     post()      nothing                        beforePost, write, afterPost -> browse
///     cancel()    nothing                        drop buffer -> browse
///     remove()    delete current row             delete current row   drop buffer
///     first() ..  move                           post if modified (else cancel), then move
///
/// A before-event that throws cancels the call and leaves the state and buffer as they
/// were; SilentAbort does so without a message. A failing write (duplicate key:
/// "Indexfehler") keeps the state and buffer too.
///
/// After remove() the cursor stands on the row that followed the deleted one, or on the
/// new last row when the last was deleted: deleting B of A,B,C leaves the cursor on C,
/// and deleting C then leaves it on A, the new last row.
///
/// A detail table (master source and master fields) shows the rows whose leading fields
/// of the current index equal the master's current values, cut to the detail fields'
/// sizes; new rows take those values.
///
/// Inside, a table is three parts that it drives: the RowCache (the visible rows' query and
/// their row ids and cells), the Cursor (where the table stands on them, one Position; its
/// header walks through an example) and the EditBuffer (the row being edited or inserted).
class Table : public QObject {
    Q_OBJECT
public:
    explicit Table(const QString& componentName, QObject* parent = nullptr);
    ~Table() override;

    // --- set-up, while closed -------------------------------------------------------
    void setDatabaseName(const QString& alias);
    QString databaseName() const { return databaseName_; }
    /// The session whose aliases and connections the table uses (the default session unless
    /// set; a second session is a second user with connections of its own). Set while closed.
    void setSession(Session* session) { session_ = session; }
    void setTableName(const QString& name);
    QString tableName() const { return tableName_; }
    /// "IdentNummer" or "A;B": selects the index whose leading fields these are.
    void setIndexFieldNames(const QString& names);
    QString indexFieldNames() const { return indexFieldNames_; }
    void setMasterSource(DataSource* source);
    DataSource* masterSource() const { return masterSource_; }
    void setMasterFields(const QString& names);
    QString masterFields() const { return masterFields_; }
    /// The fields this component works with, in order; without declarations every stored
    /// field of the table is a field of the component.
    void setFieldDecls(const QList<FieldDecl>& decls);
    const QList<FieldDecl>& fieldDecls() const { return decls_; }

    void open();
    void close();
    bool isActive() const { return state_ != TableState::Inactive; }
    /// The database file the open table lives in (null while closed). Callers that write many
    /// rows run them in one Database::transaction, so the file is synced once, not per row.
    Database* database() const { return db_; }
    TableState state() const { return state_; }
    bool isEditing() const { return state_ == TableState::Edit || state_ == TableState::Insert; }
    /// True when a field was written since edit() or insert().
    bool isModified() const { return buffer_.modified(); }

    // --- fields ----------------------------------------------------------------------
    int fieldCount() const { return int(fields_.size()); }
    Field* field(int index) const { return fields_.at(std::size_t(index)).get(); }
    /// Throws "<component>: Das Feld '<name>' wurde nicht gefunden".
    Field* fieldByName(const QString& name) const;
    Field* findField(const QString& name) const;
    /// The stored fields of the current index, in index order.
    QStringList indexFields() const;
    /// The indexes of the table, as field lists (for an index choice).
    QList<QStringList> availableIndexes() const;

    // --- moving ----------------------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int distance);
    bool eof();
    bool bof();
    int recordCount();
    bool isEmpty() { return recordCount() == 0; }
    /// 1-based number of the current row, 0 when empty.
    int recNo();
    void setRecNo(int recNo);
    /// The row id of the current row (-1 when none): a bookmark that survives reloads.
    qint64 bookmark();
    /// The bookmark of a loaded row (0-based) without moving; -1 outside the rows.
    qint64 bookmarkAt(int row);
    bool gotoBookmark(qint64 bookmark);
    /// Moves to the current row of another cursor on the same table of the same database.
    void gotoCurrent(Table& other);
    /// Searches the current index's leading fields for these values, converted to the
    /// fields' types. Found: positioned there, true. Otherwise not moved, false.
    bool findKey(const QVariantList& values);
    /// What a walk over the visible rows adds up, in one query instead of a load and a walk:
    ///
    ///     for (t.first(); !t.eof(); t.next()) sum += t.fieldByName(name)->asFloat();
    ///
    /// for each of these money, number or whole-number fields: the same rows (master link and
    /// filter as they are now), the same order, an empty field adding 0, so the same doubles.
    /// Like the walk it posts or cancels a pending change first and leaves the cursor on the
    /// last row with eof() true; when the rows are not loaded, they are not read for that:
    /// the cursor goes there when they are next read (a filter changed before then starts at
    /// the first row). Throws DatabaseError for an unknown field or one that is not a number.
    QList<double> sumFields(const QStringList& fieldNames);
    /// A walk over the visible rows that neither moves the cursor nor keeps what it reads, for
    /// an export of a whole table:
    ///
    ///     t.walkStoredRows([&](const QVariant* stored) {
    ///         out << stored[t.fieldByName(u"BelegDatum"_s)->storeIndex()]; return true; });
    ///
    /// `row` gets the stored values of one row at a time, indexed by Field::storeIndex(), in
    /// the rows' order, and stops the walk by returning false. The rows are those the table
    /// shows now (master link and filter as they are, in index order). When they are loaded
    /// and current they are walked where they lie; else they are read in one forward query of
    /// their own and not kept, so a million rows never sit in memory at once and a grid on the
    /// table keeps its rows. A pending edit is not among them. Returns the rows handed over.
    /// Throws DatabaseError when the rows cannot be read, and when something `row` does (an
    /// event loop repainting a grid) reads the loaded rows again in the middle of the walk.
    qint64 walkStoredRows(const std::function<bool(const QVariant* stored)>& row);
    /// How many rows walkStoredRows() would hand over now: the loaded rows when they are
    /// current, else counted by the database without loading them.
    qint64 visibleRowCount();
    /// The visible rows as parts of a statement of the caller's own, for a query that joins
    /// or groups them with other tables in one go instead of a walk:
    ///
    ///     const engine::Table::RowQuery rows = machines.visibleRowsQuery();
    ///     // SELECT ... FROM (SELECT rowid AS zeile, ... FROM <rows.table>
    ///     //                  WHERE <rows.condition>) AS s ... ORDER BY s.<rows.order...>
    ///
    /// `condition` selects the rows the table shows now (master link and filter as they are),
    /// empty when that is every row; its '?' take `binds` in their order. Its columns are
    /// quoted field names without a table name. `order` is the current index's fields, quoted,
    /// then rowid. Neither reads the rows nor moves the cursor, and a pending change is left
    /// alone: the statement sees what is stored.
    struct RowQuery {
        QString table; ///< the SQL table name, quoted
        QString condition;
        QVariantList binds;
        QStringList order;
    };
    RowQuery visibleRowsQuery() const;
    struct LocateOptions {
        bool caseInsensitive = false;
        bool partial = false; ///< prefix match
    };
    /// First row from `fromRow` (0-based) on whose field reads as text like `text`.
    bool locate(const QString& fieldName, const QString& text, LocateOptions options,
                int fromRow = 0);
    void refresh();

    /// Reads a loaded row without moving the cursor (for grids). row is 0-based.
    QVariant storedValueAt(int row, const Field& field);
    QString textAt(int row, const Field& field);

    // --- changing --------------------------------------------------------------------
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void remove();
    /// insert(), the values in field order (invalid QVariant: leave empty), post().
    void insertRecord(const QVariantList& values);
    /// Deletes every row of the table (not only the visible ones); open or closed.
    void emptyTable();
    /// Where a pending new row stands among the rows (0-based), -1 when none.
    int insertRow();

    // --- filter ----------------------------------------------------------------------
    /// Throws DatabaseError naming the text when it is not a valid filter.
    void setFilter(const QString& text);
    QString filter() const { return rows_.filter().text(); }
    void setFiltered(bool on);
    bool filtered() const { return rows_.filtered(); }
    /// Sets the filter from a condition list (see Filter) and switches it on.
    void setConditionFilter(const QList<FilterCondition>& conditions);

    // --- controls --------------------------------------------------------------------
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return controlsDisabled_ > 0; }

    // --- events ----------------------------------------------------------------------
    std::function<void(Table&)> beforeInsert;
    std::function<void(Table&)> beforePost;
    std::function<void(Table&)> afterPost;
    /// Runs inside the post's transaction right after the row is written, while the record is
    /// still in its edit state: what it writes commits or rolls back with the row, so a crash
    /// never keeps one without the other. A throw undoes the row and leaves the record in edit.
    std::function<void(Table&)> whileStoring;
    /// Runs inside the transaction of remove(), before the row goes: what it writes is undone
    /// with the delete when either fails; a SilentAbort cancels the delete.
    std::function<void(Table&)> beforeDelete;

    /// Controls that edit this table's fields register here: before a post (and before a
    /// move posts or cancels a pending change) each writes what the user typed into the
    /// buffer. A value that does not fit throws, and the post does not happen. An updater
    /// is dropped when its owner is destroyed.
    void addRecordUpdater(QObject* owner, std::function<void()> update);
    void removeRecordUpdaters(QObject* owner);
    /// Runs the updaters (edit or insert state only).
    void updateRecord();

    /// The lookup result for a key, from this table's visible rows (cached per data version).
    QVariant lookupValue(const QString& keyField, const QVariant& keyStored,
                         const QString& resultField);

signals:
    void dataSetChanged(); ///< opened, closed, or the row set may have changed
    void recordMoved();    ///< another row is current (or its values were reloaded)
    void stateChanged();   ///< browse/edit/insert/inactive changed
    void fieldChanged(engine::Field* field); ///< a field of the buffer was written

private:
    friend class Field;

    void checkActive() const;
    void checkBrowseMode();
    void ensureLoaded();
    void reload();
    void markStale(bool emitSignal);
    /// The loaded rows are those a load would read now (this table's and its master's).
    bool rowsCurrent() const;
    /// The link values the next load will take, and whether they select no rows at all.
    void nextLink(QVariantList& link, bool& none) const;
    bool needsReload() const { return isActive() && rows_.needsLoad(); }
    void notifyDetails();
    void refilter();
    void beginInsert(bool append);
    void afterMove(int oldRow);
    void masterChanged();
    QVariantList currentLinkValues() const;
    bool linkNone(const QVariantList& link) const;
    const QVariant& currentStored(int storeIndex);
    void writeStored(Field& field, const QVariant& stored);
    const FieldDef* storedField(const QString& name) const;
    [[noreturn]] void fieldNotFound(const QString& name) const;

    QString databaseName_;
    Session* session_ = nullptr;
    QString tableName_;
    QString sqlName_;
    QString indexFieldNames_;
    QPointer<DataSource> masterSource_;
    QString masterFields_;
    QList<FieldDecl> decls_;

    Database* db_ = nullptr;
    QList<FieldDef> stored_; // the stored fields this component reads, in load order
    std::vector<std::unique_ptr<Field>> fields_;
    QHash<QString, Field*> fieldsByName_; // lower-case name
    QStringList orderFields_;
    QList<QStringList> indexes_;
    QStringList linkFields_;

    TableState state_ = TableState::Inactive;
    RowCache rows_;        // the visible rows: query, link, filter, row ids and cells
    Cursor cursor_{rows_}; // where the table stands on them (one Position)
    EditBuffer buffer_;    // the row being edited or inserted, and the record updaters

    QList<int> masterFieldIndexes_;
    QPointer<Table> masterTable_;
    QStringList masterNames_; // the master's fields that feed the link
    std::vector<Table*> details_;

    QMetaObject::Connection dbConnection_;
    int controlsDisabled_ = 0;

    quint64 lookupLoad_ = ~quint64(0);
    QString lookupKey_, lookupResult_;
    QHash<QString, QVariant> lookupCache_;
    static const QVariant null_;
};

/// Holds the repainting of a table's bound controls for a scope, so that a walk over its rows
/// does not repaint them at every row; they follow the table once the scope ends.
///
///   { const engine::ControlsDisabled quiet(*table); for (table->first(); ...) ... }
class ControlsDisabled {
public:
    explicit ControlsDisabled(Table& table) : table_(table) { table_.disableControls(); }
    ~ControlsDisabled() { table_.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    Table& table_;
};

} // namespace engine
