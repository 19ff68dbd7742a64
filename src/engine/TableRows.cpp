/*
 * Loads the visible rows on demand and answers reads, sums, searches and filter changes from them.
 * Changes only mark rows stale; the next read goes through ensureLoaded, which brings the master
 * up to date first, because its current row decides which detail rows are visible. A move of the
 * master travels down through notifyDetails and masterChanged. Counts, sums and walks can work
 * with the link and filter alone, so they need not load this table's rows.
 */
#include "engine/Table.h"

#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Values.h"

#include <algorithm>

// The visible rows: loading them, the master link, reading cells, sums and the filter.

namespace engine {

// --- loading ---------------------------------------------------------------------------

void Table::checkActive() const
{
    if (!isActive())
        throw DatabaseError(QStringLiteral("%1: Die Tabelle ist nicht geöffnet").arg(objectName()));
}

// Ends an open edit before an operation that needs settled rows. The updaters run first because
// they may be what makes the buffer modified; an unmodified record is dropped without a store. An
// exception from post reaches the caller, which then stops before its own step.
void Table::checkBrowseMode()
{
    if (!isEditing())
        return;
    updateRecord();
    if (buffer_.modified())
        post();
    else
        cancel();
}

void Table::ensureLoaded()
{
    if (!isActive())
        return;
    if (masterTable_ && masterTable_->needsReload())
        masterTable_->ensureLoaded(); // may mark this table stale through notifyDetails
    // Asked after the master has loaded, since that load can be what makes this table stale.
    if (needsReload())
        reload();
}

// Converts the master's current values to the stored form of the detail's link fields, in the
// order of masterNames_. The list is empty when the master is closed or has no row. A master being
// inserted counts as having a row, even with no records yet.
QVariantList Table::currentLinkValues() const
{
    QVariantList values;
    if (!masterTable_ || !masterTable_->isActive())
        return values;
    if (!masterTable_->isEditing() && masterTable_->recordCount() == 0)
        return values;
    for (int i = 0; i < masterNames_.size(); ++i) {
        // The remembered index is used only while the field there still has the expected name;
        // otherwise the field is looked up by name.
        const int index = masterFieldIndexes_.value(i, -1);
        const Field* master = index >= 0 && index < masterTable_->fieldCount() &&
                                      masterTable_->field(index)->fieldName().compare(
                                          masterNames_[i], Qt::CaseInsensitive) == 0
                                  ? masterTable_->field(index)
                                  : masterTable_->fieldByName(masterNames_[i]);
        const FieldDef* detail = storedField(linkFields_[i]);
        const QVariant v = master->value();
        // a text key is cut to the detail field's width: KfzNr holds 10 of 30 characters
        if (detail->type == FieldType::Text || detail->type == FieldType::Memo)
            values.append(storedValueFromText(*detail, textFromStored(master->def(), v)));
        else
            values.append(
                storedValueFromVariant(*detail, v.isValid() && master->dataType() == FieldType::Date
                                                    ? QVariant(master->asDate())
                                                    : v));
    }
    return values;
}

// No link values from an active master: it has no current row, so there are no detail rows.
bool Table::linkNone(const QVariantList& link) const
{
    // With an active master and no master names, the empty link does not mean "no rows". The
    // caller must make sure masterTable_ is set.
    return masterTable_->isActive() ? (link.isEmpty() && !masterNames_.isEmpty()) : true;
}

void Table::reload()
{
    // Taken before the load, while the cursor's place among the old rows is still known.
    const Cursor::Load plan = cursor_.beforeLoad();
    bool linkChanged = false;
    if (masterTable_) {
        const QVariantList link = currentLinkValues();
        const bool none = linkNone(link);
        // Compared before setLink replaces the old link; afterwards the two would be equal and a
        // new master row would go unnoticed.
        linkChanged = !rows_.sameLink(link, none); // another master row: its first detail row
        rows_.setLink(link, none);
    }
    rows_.load();
    cursor_.afterLoad(plan, linkChanged, masterTable_ != nullptr);
    notifyDetails();
}

// Marks the whole chain of details below as well, without reading anything. Details come before
// the signals, so a listener that reads a detail gets fresh rows.
void Table::markStale(bool emitSignal)
{
    rows_.invalidate();
    for (Table* detail : details_)
        detail->markStale(emitSignal);
    if (emitSignal) {
        emit dataSetChanged();
        emit recordMoved();
    }
}

void Table::notifyDetails()
{
    // Walks a copy, so the loop stays valid if a handler adds or removes details meanwhile.
    for (Table* detail : std::vector<Table*>(details_))
        detail->masterChanged();
}

void Table::masterChanged()
{
    if (!isActive())
        return;
    // already told since the last load: the rows are read again on next use anyway
    if (rows_.masterMoved() && !isEditing())
        return;
    const QVariantList link = currentLinkValues();
    const bool none =
        !masterTable_ || !masterTable_->isActive() || (link.isEmpty() && !masterNames_.isEmpty());
    // The same master row (a post of the master that left the link alone): the rows and
    // the place stay; a detail that is stale for its own reasons keeps its pending row.
    if (rows_.sameLink(link, none))
        return;
    // An open edit belongs to the old master row, so it is settled before the rows are given up.
    checkBrowseMode();
    rows_.invalidate();
    cursor_.toMasterStart();
    for (Table* detail : details_)
        detail->markStale(false);
    emit dataSetChanged();
    emit recordMoved();
    for (Table* detail : std::vector<Table*>(details_))
        detail->masterChanged();
    // A listener may have loaded the rows during the signals above; only rows still stale are
    // marked as waiting for the master.
    if (rows_.stale())
        rows_.invalidateForMaster();
}

void Table::refresh()
{
    checkActive();
    checkBrowseMode();
    markStale(true);
}

// Returns a reference, so the cases without a value hand out the member null_ and not a temporary.
// While editing, the buffer answers and no load takes place.
const QVariant& Table::currentStored(int storeIndex)
{
    if (isEditing())
        return buffer_.value(storeIndex);
    if (!isActive())
        return null_;
    ensureLoaded();
    if (rows_.empty())
        return null_;
    return rows_.cell(cursor_.row(), storeIndex);
}

// Reads the loaded rows, not the edit buffer, even for the row being edited. A field that is not
// stored takes the key from its key field in the same row and asks the lookup table; a missing
// row, key or lookup table gives an invalid value.
QVariant Table::storedValueAt(int row, const Field& field)
{
    ensureLoaded();
    if (!rows_.has(row))
        return {};
    if (field.isStored())
        return rows_.cell(row, field.storeIndex());
    if (field.keyFieldIndex_ < 0 || !field.decl().lookupTable)
        return {};
    const QVariant key = rows_.cell(row, fields_[std::size_t(field.keyFieldIndex_)]->storeIndex());
    if (!key.isValid())
        return {};
    return field.decl().lookupTable->lookupValue(field.decl().lookupKeyField, key,
                                                 field.decl().lookupResultField);
}

QString Table::textAt(int row, const Field& field)
{
    return textFromStored(field.def(), storedValueAt(row, field));
}

// Answers from a cache of key text to result, built by one pass over the rows. It holds for one
// load, key field and result field; a change in any of them rebuilds it. The first row wins on
// duplicate keys: rows 7/A and 7/B give A for 7. An unknown key gives an invalid value.
QVariant Table::lookupValue(const QString& keyField, const QVariant& keyStored,
                            const QString& resultField)
{
    checkActive();
    ensureLoaded();
    const Field* key = fieldByName(keyField);
    const Field* result = fieldByName(resultField);
    if (lookupLoad_ != rows_.loads() || lookupKey_ != keyField || lookupResult_ != resultField) {
        lookupCache_.clear();
        for (int row = 0; rows_.has(row); ++row) {
            const QString k = textFromStored(key->def(), storedValueAt(row, *key));
            if (!lookupCache_.contains(k))
                lookupCache_.insert(k, storedValueAt(row, *result));
        }
        lookupLoad_ = rows_.loads();
        lookupKey_ = keyField;
        lookupResult_ = resultField;
    }
    return lookupCache_.value(textFromStored(key->def(), keyStored));
}

// Checks all names before summing, so an unknown or non-numeric field fails before the cursor
// moves. The sums stand in the order of the names; an empty list gives no sums but still sends the
// cursor to the last row.
QList<double> Table::sumFields(const QStringList& fieldNames)
{
    checkActive();
    checkBrowseMode();
    QList<int> columns;
    for (const QString& name : fieldNames) {
        const FieldDef* def = storedField(name);
        if (!def)
            fieldNotFound(name);
        if (def->type != FieldType::Money && def->type != FieldType::Number &&
            def->type != FieldType::Integer)
            throw DatabaseError(QStringLiteral("%1: Das Feld '%2' ist kein Zahlenfeld")
                                    .arg(objectName(), def->name));
        columns << int(def - stored_.constData());
    }
    QList<double> sums;
    if (!columns.isEmpty()) {
        QVariantList link;
        bool none = false;
        nextLink(link, none);
        sums = rows_.sums(columns, link, none);
    }
    // the cursor ends where the walk would have left it
    if (rowsCurrent()) {
        last();
    } else {
        // Stale rows are not loaded just to move: the target is remembered for the next load.
        cursor_.target(Position::Kind::Last);
        markStale(true);
    }
    return sums;
}

// Rows also count as outdated when the master needs a reload, as it may come back on another row.
bool Table::rowsCurrent() const
{
    return !needsReload() && !(masterTable_ && masterTable_->needsReload());
}

// Works out the link the next load would use without storing it in rows_, so the later sameLink
// comparison still sees the old one.
void Table::nextLink(QVariantList& link, bool& none) const
{
    link.clear();
    none = false;
    if (masterTable_) {
        link = currentLinkValues();
        none = linkNone(link);
    }
}

qint64 Table::visibleRowCount()
{
    checkActive();
    if (rowsCurrent())
        return rows_.total();
    QVariantList link;
    bool none = false;
    nextLink(link, none);
    return rows_.count(link, none);
}

Table::RowQuery Table::visibleRowsQuery() const
{
    checkActive();
    RowQuery query;
    query.table = Database::quoted(sqlName_);
    QVariantList link;
    bool none = false;
    nextLink(link, none);
    // Fills query.binds along with the condition, so the two belong together.
    query.condition = rows_.condition(link, none, query.binds);
    query.order = rows_.orderColumns();
    return query;
}

// Calls back for each visible row until the callback returns false, and returns the number of rows
// handed over. On loaded rows the one that stops the walk is counted: stopping at the third gives
// 3.
qint64 Table::walkStoredRows(const std::function<bool(const QVariant* stored)>& row)
{
    checkActive();
    if (!rowsCurrent()) {
        QVariantList link;
        bool none = false;
        nextLink(link, none);
        return rows_.walk(link, none, row);
    }
    const quint64 loads = rows_.loads();
    qint64 n = 0;
    for (int i = 0; rows_.has(i); ++i) {
        ++n;
        // A callback that changes the rows and returns false ends the walk here, before the check
        // below can throw.
        if (!row(rows_.width() > 0 ? &rows_.cell(i, 0) : nullptr))
            break;
        // the rows were read again or changed in place while `row` ran: the next index may
        // stand on another row than the walk expects
        if (rows_.loads() != loads)
            throw DatabaseError(QStringLiteral("%1: Die Zeilen haben sich während des Lesens "
                                               "geändert. Bitte versuchen Sie es noch einmal.")
                                    .arg(objectName()));
    }
    return n;
}

// Compares the text as textAt gives it, not the stored value, starting at fromRow; a negative
// start means row 0. With partial set, "Mei" finds "Meier", and an empty text matches the first
// row looked at. Without a match the cursor stays where it is.
bool Table::locate(const QString& fieldName, const QString& text, LocateOptions options,
                   int fromRow)
{
    checkActive();
    checkBrowseMode();
    const Field* f = fieldByName(fieldName);
    ensureLoaded();
    const Qt::CaseSensitivity cs =
        options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = std::max(0, fromRow); rows_.has(row); ++row) {
        const QString value = textAt(row, *f);
        const bool match =
            options.partial ? value.startsWith(text, cs) : value.compare(text, cs) == 0;
        if (match) {
            const int old = cursor_.row();
            cursor_.go(row);
            afterMove(old);
            return true;
        }
    }
    return false;
}

// --- filter ----------------------------------------------------------------------------

void Table::refilter()
{
    if (!isActive())
        return;
    checkBrowseMode();
    // Runs before the cursor target and the rows are touched, so a failure leaves both as they
    // were.
    rows_.prepareFilter(); // an unknown field or a value that does not fit fails here
    // the current row stays current when the new filter keeps it, else the first row is
    const qint64 current = rows_.stale()   ? cursor_.targetRowid()
                           : rows_.empty() ? -1
                                           : rows_.rowid(cursor_.row());
    if (current >= 0)
        cursor_.target(Position::Kind::KeepOrFirst, current);
    else
        cursor_.target(Position::Kind::First);
    markStale(true);
}

void Table::setFilter(const QString& text)
{
    // Parsed before anything changes: if this throws, the old filter is still in place.
    Filter parsed = Filter::parse(text);
    const Filter old = rows_.filter();
    rows_.setFilter(parsed);
    // While filtering is off the text is only kept; setFiltered(true) applies it later.
    if (rows_.filtered()) {
        try {
            refilter();
        } catch (...) {
            rows_.setFilter(old);
            throw;
        }
    }
}

void Table::setFiltered(bool on)
{
    if (rows_.filtered() == on)
        return;
    rows_.setFiltered(on);
    try {
        refilter();
    } catch (...) {
        // Also reached when posting an open edit fails inside refilter; the switch then goes back
        // to its former position.
        rows_.setFiltered(!on);
        throw;
    }
}

// Replaces the filter and turns filtering on in one step. Both old settings are saved first,
// because a failure has to restore the pair: the old filter may have been switched off.
void Table::setConditionFilter(const QList<FilterCondition>& conditions)
{
    const Filter old = rows_.filter();
    const bool wasFiltered = rows_.filtered();
    rows_.setFilter(Filter::fromConditions(conditions));
    rows_.setFiltered(true);
    try {
        refilter();
    } catch (...) {
        rows_.setFilter(old);
        rows_.setFiltered(wasFiltered);
        throw;
    }
}

} // namespace engine
