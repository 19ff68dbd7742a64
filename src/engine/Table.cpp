/*
 * Opens a table of an alias, moves a cursor over its visible rows and searches them by key. open()
 * checks the declared fields, the index and the master link against the schema, then hands the
 * query's parts to rows_; the rows themselves are read when a move or a question calls
 * ensureLoaded(). A move follows one pattern: settle a pending change, load, remember the row,
 * move cursor_, and let afterMove() tell controls and detail tables. Master and detail point at
 * each other while the detail is open, so close() and the destructor both have to undo that link.
 * Fields outlive close() and go only when another table or other declarations are set.
 */
#include "engine/Table.h"

#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"
#include "engine/Values.h"

#include <QSqlQuery>
#include <algorithm>

namespace engine {

const QVariant Table::null_;

namespace {
QStringList splitNames(const QString& names)
{
    QStringList out;
    // Blank parts are dropped and the rest trimmed, so "A; ;B " gives A and B, and an empty list
    // means that no names were given.
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}
} // namespace

Table::Table(const QString& componentName, QObject* parent) : QObject(parent)
{
    setObjectName(componentName);
}

Table::~Table()
{
    // Details are cut loose before this table closes: with masterTable_ null, their own later
    // close() no longer reaches into the details_ list of a table that is gone.
    for (Table* detail : details_) {
        detail->masterTable_ = nullptr;
        detail->rows_.unlink();
    }
    details_.clear();
    try {
        close();
    } catch (...) {
        // closing drops pending changes and never writes; nothing to report from here
    }
}

// --- set-up ----------------------------------------------------------------------------

void Table::setDatabaseName(const QString& alias)
{
    if (isActive())
        throw DatabaseError(
            QStringLiteral("%1: Der Alias einer geöffneten Tabelle kann nicht geändert werden")
                .arg(objectName()));
    databaseName_ = alias;
}

void Table::setTableName(const QString& name)
{
    if (isActive())
        throw DatabaseError(
            QStringLiteral("%1: Der Name einer geöffneten Tabelle kann nicht geändert werden")
                .arg(objectName()));
    // The SQL names are compared, so another spelling that leads to the same SQL table keeps the
    // fields and the pointers controls hold to them.
    if (sqlTableName(name) != sqlName_)
        fields_.clear(); // the fields belong to the old table
    tableName_ = name;
    sqlName_ = sqlTableName(name);
}

void Table::setIndexFieldNames(const QString& names)
{
    indexFieldNames_ = names;
    // Unlike the other settings this one may change while the table is open, at the price of a
    // full reopen: a pending change is dropped and the cursor starts afresh. If no index fits,
    // open() throws and the table stays closed.
    if (isActive()) {
        close();
        open();
    }
}

void Table::setMasterSource(DataSource* source)
{
    if (isActive())
        throw DatabaseError(
            QStringLiteral(
                "%1: Die Verknüpfung einer geöffneten Tabelle kann nicht geändert werden")
                .arg(objectName()));
    masterSource_ = source;
}

void Table::setMasterFields(const QString& names)
{
    if (isActive())
        throw DatabaseError(
            QStringLiteral(
                "%1: Die Verknüpfung einer geöffneten Tabelle kann nicht geändert werden")
                .arg(objectName()));
    masterFields_ = names;
}

void Table::setFieldDecls(const QList<FieldDecl>& decls)
{
    if (isActive())
        throw DatabaseError(
            QStringLiteral("%1: Die Felder einer geöffneten Tabelle können nicht geändert werden")
                .arg(objectName()));
    decls_ = decls;
    // Field pointers taken earlier end here; open() builds new fields from the declarations.
    fields_.clear();
}

// Never returns, which callers such as fieldByName() rely on: they have no return statement after
// it.
void Table::fieldNotFound(const QString& name) const
{
    throw DatabaseError(
        QStringLiteral("%1: Das Feld '%2' wurde nicht gefunden").arg(objectName(), name));
}

void Table::open()
{
    if (isActive())
        return;
    if (tableName_.isEmpty())
        throw DatabaseError(
            QStringLiteral("%1: Es ist kein Tabellenname angegeben").arg(objectName()));
    Database& db = (session_ ? *session_ : Session::defaultSession()).database(databaseName_);
    const TableSchema& schema = db.schema(tableName_);

    // The schema's fields go into a local copy. decls_ stays empty, so a later open() of another
    // table takes that table's fields.
    QList<FieldDecl> decls = decls_;
    if (decls.isEmpty())
        for (const FieldDef& def : schema.fields)
            decls.append(
                FieldDecl{def.name, def.type, def.size, {}, {}, 0, true, {}, nullptr, {}, {}});

    // Fields are kept across close and open, so controls may hold on to them; they are
    // built again only for another table or other declarations.
    if (fields_.empty()) {
        // Built in locals and moved into the members only once all checks have passed, so a
        // mismatch leaves fields_ empty and the next open() builds them again.
        QList<FieldDef> stored;
        std::vector<std::unique_ptr<Field>> fields;
        for (const FieldDecl& decl : decls) {
            // Store indexes count only the stored fields. Declarations A, lookup L, B get field
            // indexes 0, 1, 2 and store indexes 0, -1, 1.
            int storeIndex = -1;
            if (!decl.isLookup()) {
                const int si = schema.fieldIndex(decl.name);
                if (si < 0)
                    fieldNotFound(decl.name);
                const FieldDef& def = schema.fields[si];
                // The size has to agree for text only; for other types a different declared size
                // is accepted.
                if (def.type != decl.type || (def.type == FieldType::Text && def.size != decl.size))
                    throw DatabaseError(
                        QStringLiteral(
                            "%1: Das Feld '%2' passt nicht zur Tabelle '%3' (%4 %5 statt %6 %7)")
                            .arg(objectName(), decl.name, tableName_, fieldTypeName(def.type))
                            .arg(def.size)
                            .arg(fieldTypeName(decl.type))
                            .arg(decl.size));
                storeIndex = int(stored.size());
                stored.append(def);
            }
            fields.push_back(std::make_unique<Field>(this, int(fields.size()), decl, storeIndex));
            if (storeIndex >= 0)
                fields.back()->def_.name = stored.last().name; // the file's spelling
        }
        QHash<QString, Field*> byName;
        for (const auto& f : fields)
            byName.insert(f->fieldName().toLower(), f.get());
        // A second pass, because a lookup may be declared before the field that serves as its key.
        for (const auto& f : fields) {
            if (!f->isLookup())
                continue;
            Field* key = byName.value(f->decl().keyField.toLower());
            if (!key)
                fieldNotFound(f->decl().keyField);
            f->keyFieldIndex_ = key->index();
        }
        stored_ = stored;
        fields_ = std::move(fields);
        fieldsByName_ = byName;
    }

    indexes_.clear();
    for (const IndexDef& index : schema.indexes)
        indexes_.append(index.fields);
    // Without a wish the first index gives the order; a table without indexes gets an empty list
    // here.
    orderFields_ = indexes_.value(0);
    const QStringList wanted = splitNames(indexFieldNames_);
    if (!wanted.isEmpty()) {
        bool found = false;
        for (const QStringList& index : indexes_) {
            // The first index that begins with the wanted names is taken, with all its fields.
            // Wanting A with indexes (B,A) and (A,B) skips the first, as B is not A, and orders by
            // A and then B.
            if (index.size() < wanted.size())
                continue;
            bool leading = true;
            for (int i = 0; i < wanted.size() && leading; ++i)
                leading = index[i].compare(wanted[i], Qt::CaseInsensitive) == 0;
            if (leading) {
                orderFields_ = index;
                found = true;
                break;
            }
        }
        if (!found)
            throw DatabaseError(QStringLiteral("%1: Kein Index für die Felder '%2'")
                                    .arg(objectName(), indexFieldNames_));
    }
    // The order needs a field only in the table itself. A link or a key search also needs it among
    // the fields this component reads, which storedField() checks.
    for (const QString& name : orderFields_)
        if (schema.fieldIndex(name) < 0)
            fieldNotFound(name);

    linkFields_.clear();
    masterTable_ = masterSource_ ? masterSource_->table() : nullptr;
    const QStringList masterNames = splitNames(masterFields_);
    if (masterTable_ && !masterNames.isEmpty()) {
        if (masterNames.size() > orderFields_.size())
            throw DatabaseError(
                QStringLiteral("%1: Der Index hat weniger Felder als die Verknüpfung '%2'")
                    .arg(objectName(), masterFields_));
        // Names are paired by position: with the index (A,B,C) and the master fields X;Y, the link
        // is A and B, fed by X and Y.
        linkFields_ = orderFields_.mid(0, masterNames.size());
        for (const QString& name : linkFields_)
            if (!storedField(name))
                fieldNotFound(name);
        masterNames_ = masterNames;
        masterFieldIndexes_.clear();
        // The master need not be open now, but it must have its fields, which exist only after a
        // first open(); otherwise fieldByName() throws.
        for (const QString& name : masterNames)
            masterFieldIndexes_.append(masterTable_->fieldByName(name)->index());
        masterTable_->details_.push_back(this);
    } else {
        // A master source without master fields makes no detail table; the rows are then not
        // limited by any master.
        masterTable_ = nullptr;
    }

    db_ = &db;
    // Paired with release() in close(). The session owns the database and drops the ones not in
    // use, so an open table has to register its use.
    db_->retain();
    rows_.open(db, sqlName_, stored_, orderFields_, linkFields_);
    dbConnection_ = connect(db_, &Database::tableChanged, this,
                            [this](const QString& name, const void* origin) {
                                // Changes this table reports itself carry it as origin and are
                                // skipped; those of other tables on the same connection make its
                                // rows stale.
                                if (name == sqlName_ && origin != this)
                                    markStale(true);
                            });
    // Set before the filter is checked, because close() returns at once on an inactive table and
    // the handler below could not undo the open.
    state_ = TableState::Browse;
    cursor_.reset();
    buffer_.clear();
    try {
        rows_.prepareFilter(); // an unknown field in the filter fails the open
    } catch (...) {
        close();
        throw;
    }
    // Sent last, when everything is in place, since a slot may call straight back into the table
    // and cause the first load.
    emit stateChanged();
    emit dataSetChanged();
}

void Table::close()
{
    if (!isActive())
        return;
    // Set first, so that anything asking during the teardown already finds the table closed. A
    // pending change is dropped with the buffer and not posted.
    state_ = TableState::Inactive;
    buffer_.clear();
    rows_.clearRows();
    rows_.clearLink();
    cursor_.reset();
    if (masterTable_) {
        auto& list = masterTable_->details_;
        // The master keeps plain pointers to its details; one left in the list would dangle once
        // this table is destroyed.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    masterTable_ = nullptr;
    disconnect(dbConnection_);
    rows_.close();
    if (db_)
        db_->release();
    db_ = nullptr;
    // Listeners and details hear of it only after db_ is null and the link is gone, so they see a
    // table that is fully closed.
    emit stateChanged();
    emit dataSetChanged();
    notifyDetails();
}

// --- fields ----------------------------------------------------------------------------

Field* Table::findField(const QString& name) const
{
    // Clearing fields_ leaves the name map as it was, with pointers to deleted fields, until the
    // next open(). The test for empty fields_ keeps those from being returned.
    if (fields_.empty() || fieldsByName_.isEmpty())
        return nullptr;
    return fieldsByName_.value(name.toLower());
}

Field* Table::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return f;
    fieldNotFound(name);
}

const FieldDef* Table::storedField(const QString& name) const
{
    // The result points into stored_; findKey() takes its distance from the start as the column
    // number.
    for (const FieldDef& def : stored_)
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    return nullptr;
}

QStringList Table::indexFields() const
{
    return orderFields_;
}
QList<QStringList> Table::availableIndexes() const
{
    return indexes_;
}

// --- moving ----------------------------------------------------------------------------

void Table::afterMove(int oldRow)
{
    // Only a different row number counts as a move, so last() called on the last row sends nothing
    // and details do not reload for it.
    if (oldRow == cursor_.row())
        return;
    emit recordMoved();
    notifyDetails();
}

void Table::first()
{
    checkActive();
    checkBrowseMode();
    // Taken before the load, unlike in the other moves: the load itself may put the cursor on the
    // first row, and a number read afterwards would hide that move.
    const int old = cursor_.row();
    // rows read again for a move to the first: no need to find the old place in them first
    if (!rowsCurrent())
        cursor_.target(Position::Kind::First);
    ensureLoaded();
    cursor_.first();
    afterMove(old);
}

void Table::last()
{
    checkActive();
    // A pending change is posted if modified and cancelled otherwise. If the post throws, the
    // cursor has not moved yet.
    checkBrowseMode();
    ensureLoaded();
    const int old = cursor_.row();
    cursor_.last();
    afterMove(old);
}

void Table::next()
{
    checkActive();
    checkBrowseMode();
    ensureLoaded();
    const int old = cursor_.row();
    cursor_.next();
    afterMove(old);
}

void Table::prior()
{
    checkActive();
    checkBrowseMode();
    ensureLoaded();
    const int old = cursor_.row();
    cursor_.prior();
    afterMove(old);
}

void Table::moveBy(int distance)
{
    // Single steps, each with its own signals: moveBy(3) is three next() calls and can send
    // recordMoved three times. Zero does nothing.
    for (; distance > 0; --distance)
        next();
    for (; distance < 0; ++distance)
        prior();
}

bool Table::eof()
{
    // A closed table is at its end and at its beginning alike, so a loop that runs until eof()
    // stops at once.
    if (!isActive())
        return true;
    ensureLoaded();
    return cursor_.eof();
}

bool Table::bof()
{
    if (!isActive())
        return true;
    ensureLoaded();
    return cursor_.bof();
}

int Table::recordCount()
{
    if (!isActive())
        return 0;
    ensureLoaded();
    return rows_.total();
}

int Table::recNo()
{
    if (!isActive())
        return 0;
    ensureLoaded();
    return rows_.empty() ? 0 : cursor_.row() + 1;
}

void Table::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    ensureLoaded();
    if (rows_.empty())
        return;
    const int old = cursor_.row();
    // From the 1-based number to a row index, held within the rows: with 5 rows, setRecNo(9) asks
    // for index 8 and gets 4, the last row.
    cursor_.go(rows_.clamp(recNo - 1));
    afterMove(old);
}

qint64 Table::bookmark()
{
    if (!isActive())
        return -1;
    // While editing, the id comes from the buffer and needs no load. During an insert the new row
    // has no id yet, and the row under the cursor answers.
    if (state_ == TableState::Edit)
        return buffer_.rowid();
    ensureLoaded();
    return rows_.empty() ? -1 : rows_.rowid(cursor_.row());
}

qint64 Table::bookmarkAt(int row)
{
    if (!isActive())
        return -1;
    ensureLoaded();
    return rows_.rowid(row);
}

bool Table::gotoBookmark(qint64 bookmark)
{
    checkActive();
    checkBrowseMode();
    ensureLoaded();
    const int row = rows_.find(bookmark);
    // The row may be deleted or hidden by filter or link. The cursor stays, though a pending
    // change has already been posted or cancelled.
    if (row < 0)
        return false;
    const int old = cursor_.row();
    cursor_.go(row);
    afterMove(old);
    return true;
}

void Table::gotoCurrent(Table& other)
{
    // Row ids mean the same row only within one table of one database. The Database objects are
    // compared, so tables of two sessions do not match even on the same file.
    if (!isActive() || !other.isActive() || db_ != other.db_ || sqlName_ != other.sqlName_)
        throw DatabaseError(QStringLiteral("Quell- und Zieltabellen sind inkompatibel"));
    const qint64 id = other.bookmark();
    if (id < 0 || !gotoBookmark(id))
        throw DatabaseError(QStringLiteral("%1: Datensatz nicht gefunden").arg(objectName()));
}

bool Table::findKey(const QVariantList& values)
{
    checkActive();
    checkBrowseMode();
    // Fewer values than index fields are fine: two values on the index (A,B,C) search by A and B.
    if (values.isEmpty() || values.size() > orderFields_.size())
        throw DatabaseError(
            QStringLiteral("%1: Der Index hat %2 Felder, gesucht wird mit %3 Werten")
                .arg(objectName())
                .arg(orderFields_.size())
                .arg(values.size()));
    ensureLoaded();
    QList<int> columns;
    QVariantList keys;
    for (int i = 0; i < values.size(); ++i) {
        const FieldDef* def = storedField(orderFields_[i]);
        if (!def)
            fieldNotFound(orderFields_[i]);
        columns << int(def - stored_.constData());
        // Converted to the stored form, so that the query and the comparison of loaded cells below
        // work on the same values.
        keys << storedValueFromVariant(*def, values[i]);
    }
    // The database finds the first matching row over the index, so a key far down a large
    // table costs no walk over the rows before it (nor reading them); only its row id is
    // looked up among the rows read.
    {
        QVariantList link;
        bool none = false;
        nextLink(link, none);
        QVariantList binds;
        // The condition puts its own values into binds first, and the keys follow in the order of
        // their question marks. One mark from the condition and two keys make three binds, in the
        // order of the text.
        QString where = rows_.condition(link, none, binds);
        for (int i = 0; i < columns.size(); ++i) {
            const QString column = Database::quoted(stored_[columns[i]].name);
            const QVariant& key = keys[i];
            if (!where.isEmpty())
                where += QStringLiteral(" AND ");
            // In SQL a comparison with NULL by = is never true, so an empty key needs IS NULL and
            // takes no bind.
            if (!key.isValid() || key.isNull()) {
                where += column + QStringLiteral(" IS NULL");
            } else {
                where += column + QStringLiteral(" = ?");
                binds << key;
            }
        }
        // At least one key was required above, so the WHERE text is never empty. The order columns
        // decide which of several equal keys is the first.
        QSqlQuery& q =
            db_->prepared(QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY %3 LIMIT 1")
                              .arg(Database::quoted(sqlName_), where,
                                   rows_.orderColumns().join(QStringLiteral(", "))));
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        db_->exec(q);
        const qint64 id = q.next() ? q.value(0).toLongLong() : -1;
        // Ends the statement after its one row; a SELECT left active would go on holding SQLite's
        // read lock.
        q.finish();
        if (id < 0)
            return false;
        const int row = rows_.find(id);
        if (row >= 0) {
            const int old = cursor_.row();
            cursor_.go(row);
            afterMove(old);
            return true;
        }
        // not among the rows read, though the database has it (another program's change
        // not seen yet): the rows decide, as for every other move
    }
    // Goes through the rows in index order, so the first match is again the first of equal keys.
    // Without a match the cursor stays where it was.
    for (int row = 0; rows_.has(row); ++row) {
        bool match = true;
        for (int i = 0; i < columns.size() && match; ++i)
            match = storedEqual(stored_[columns[i]], rows_.cell(row, columns[i]), keys[i]);
        if (match) {
            const int old = cursor_.row();
            cursor_.go(row);
            afterMove(old);
            return true;
        }
    }
    return false;
}

} // namespace engine
