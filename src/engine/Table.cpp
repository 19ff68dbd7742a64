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
    for (Table* detail : details_)
        detail->masterTable_ = nullptr;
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
    if (sqlTableName(name) != sqlName_)
        fields_.clear(); // the fields belong to the old table
    tableName_ = name;
    sqlName_ = sqlTableName(name);
}

void Table::setIndexFieldNames(const QString& names)
{
    indexFieldNames_ = names;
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
    fields_.clear();
}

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
    Database& db = Session::defaultSession().database(databaseName_);
    const TableSchema& schema = db.schema(tableName_);

    QList<FieldDecl> decls = decls_;
    if (decls.isEmpty())
        for (const FieldDef& def : schema.fields)
            decls.append(
                FieldDecl{def.name, def.type, def.size, {}, {}, 0, true, {}, nullptr, {}, {}});

    // Fields are kept across close and open, so controls may hold on to them; they are
    // built again only for another table or other declarations.
    if (fields_.empty()) {
        QList<FieldDef> stored;
        std::vector<std::unique_ptr<Field>> fields;
        for (const FieldDecl& decl : decls) {
            int storeIndex = -1;
            if (!decl.isLookup()) {
                const int si = schema.fieldIndex(decl.name);
                if (si < 0)
                    fieldNotFound(decl.name);
                const FieldDef& def = schema.fields[si];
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
    width_ = int(stored_.size());

    indexes_.clear();
    for (const IndexDef& index : schema.indexes)
        indexes_.append(index.fields);
    orderFields_ = indexes_.value(0);
    const QStringList wanted = splitNames(indexFieldNames_);
    if (!wanted.isEmpty()) {
        bool found = false;
        for (const QStringList& index : indexes_) {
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
        linkFields_ = orderFields_.mid(0, masterNames.size());
        for (const QString& name : linkFields_)
            if (!storedField(name))
                fieldNotFound(name);
        masterNames_ = masterNames;
        masterFieldIndexes_.clear();
        for (const QString& name : masterNames)
            masterFieldIndexes_.append(masterTable_->fieldByName(name)->index());
        masterTable_->details_.push_back(this);
    } else {
        masterTable_ = nullptr;
    }

    db_ = &db;
    versionSlot_ = db_->versionSlot(sqlName_);
    db_->retain();
    QStringList columns{QStringLiteral("rowid")};
    for (const FieldDef& def : stored_)
        columns << Database::quoted(def.name);
    columnsSql_ = QStringLiteral("SELECT %1 FROM %2")
                      .arg(columns.join(QStringLiteral(", ")), Database::quoted(sqlName_));
    QStringList order;
    for (const QString& name : orderFields_)
        order << Database::quoted(name);
    order << QStringLiteral("rowid");
    orderSql_ = QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    dbConnection_ = connect(db_, &Database::tableChanged, this,
                            [this](const QString& name, const void* origin) {
                                if (name == sqlName_ && origin != this)
                                    markStale(true);
                            });
    state_ = TableState::Browse;
    rowids_.clear();
    cells_.clear();
    pos_ = 0;
    bof_ = eof_ = true;
    stale_ = true;
    pendingRowid_ = -1;
    modified_ = false;
    try {
        prepareFilter(); // an unknown field in the filter fails the open
    } catch (...) {
        close();
        throw;
    }
    emit stateChanged();
    emit dataSetChanged();
}

void Table::close()
{
    if (!isActive())
        return;
    state_ = TableState::Inactive;
    buffer_.clear();
    modified_ = false;
    rowids_.clear();
    cells_.clear();
    pos_ = 0;
    bof_ = eof_ = true;
    linkValues_.clear();
    if (masterTable_) {
        auto& list = masterTable_->details_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    masterTable_ = nullptr;
    disconnect(dbConnection_);
    if (db_)
        db_->release();
    db_ = nullptr;
    emit stateChanged();
    emit dataSetChanged();
    notifyDetails();
}

// --- fields ----------------------------------------------------------------------------

Field* Table::findField(const QString& name) const
{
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

// --- loading ---------------------------------------------------------------------------

void Table::checkActive() const
{
    if (!isActive())
        throw DatabaseError(QStringLiteral("%1: Die Tabelle ist nicht geöffnet").arg(objectName()));
}

void Table::checkBrowseMode()
{
    if (!isEditing())
        return;
    updateRecord();
    if (modified_)
        post();
    else
        cancel();
}

bool Table::needsReload() const
{
    return isActive() && (stale_ || loadedVersion_ != *versionSlot_);
}

void Table::ensureLoaded()
{
    if (!isActive())
        return;
    if (masterTable_ && masterTable_->needsReload())
        masterTable_->ensureLoaded(); // may mark this table stale through notifyDetails
    if (needsReload())
        reload();
}

QVariantList Table::currentLinkValues() const
{
    QVariantList values;
    if (!masterTable_ || !masterTable_->isActive())
        return values;
    if (!masterTable_->isEditing() && masterTable_->recordCount() == 0)
        return values;
    for (int i = 0; i < masterNames_.size(); ++i) {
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

QString Table::buildSelect(QVariantList& binds) const
{
    return columnsSql_ + whereSql(linkValues_, linkNone_, binds) + orderSql_;
}

QString Table::whereSql(const QVariantList& link, bool linkNone, QVariantList& binds) const
{
    QString where;
    auto add = [&where](const QString& condition) {
        where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        where += condition;
    };
    if (masterTable_) {
        if (linkNone || link.size() != linkFields_.size()) {
            add(QStringLiteral("0"));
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

// The filter's SQL and values are worked out once per change of the filter, not per load.
void Table::prepareFilter()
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

int Table::findRow(qint64 rowid) const
{
    if (rowid < 0)
        return -1;
    const auto it = std::find(rowids_.begin(), rowids_.end(), rowid);
    return it == rowids_.end() ? -1 : int(it - rowids_.begin());
}

void Table::reload()
{
    const bool wasEmpty = rowids_.empty();
    const bool toFirst = pendingRowid_ == toFirst_;
    const bool toLast = pendingRowid_ == toLast_;
    qint64 keep = toFirst || toLast ? -1 : pendingRowid_;
    if (keep < 0 && !toFirst && !toLast && !rowids_.empty() && pos_ < int(rowids_.size()))
        keep = rowids_[std::size_t(pos_)];
    const int oldPos = toFirst ? 0 : pos_;

    if (masterTable_) {
        const QVariantList link = currentLinkValues();
        const bool none =
            masterTable_->isActive() ? (link.isEmpty() && !masterNames_.isEmpty()) : true;
        if (none != linkNone_ || link != linkValues_)
            keep = -1; // another master row: start at the first detail row
        linkNone_ = none;
        linkValues_ = link;
    }

    QVariantList binds;
    const QString sql = buildSelect(binds);
    QSqlQuery& q = db_->prepared(sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    db_->exec(q);
    rowids_.clear();
    cells_.clear();
    const int width = width_;
    while (q.next()) {
        rowids_.push_back(q.value(0).toLongLong());
        for (int i = 0; i < width; ++i) {
            QVariant v = q.value(i + 1);
            cells_.push_back(v.isNull() ? QVariant() : std::move(v));
        }
    }
    q.finish();

    stale_ = false;
    awaitingLoad_ = false;
    loadedVersion_ = *versionSlot_;
    ++loads_;
    const int n = int(rowids_.size());
    int found = keep >= 0 ? findRow(keep) : -1;
    if (found >= 0)
        pos_ = found;
    else if (keepOrFirst_)
        pos_ = 0;
    else
        pos_ = keep >= 0 || masterTable_ == nullptr ? std::clamp(oldPos, 0, std::max(0, n - 1)) : 0;
    if (keepOrFirst_ && found < 0 && n > 0)
        bof_ = eof_ = false;
    keepOrFirst_ = false;
    if (n == 0) {
        bof_ = eof_ = true;
    } else if (wasEmpty || pendingRowid_ >= 0 || toFirst) {
        bof_ = eof_ = false;
    }
    if (toLast) { // where a walk to the end left the cursor
        pos_ = std::max(0, n - 1);
        eof_ = true;
        bof_ = n == 0;
    }
    pendingRowid_ = -1;
    notifyDetails();
}

void Table::markStale(bool emitSignal)
{
    stale_ = true;
    for (Table* detail : details_)
        detail->markStale(emitSignal);
    if (emitSignal) {
        emit dataSetChanged();
        emit recordMoved();
    }
}

void Table::notifyDetails()
{
    for (Table* detail : std::vector<Table*>(details_))
        detail->masterChanged();
}

void Table::masterChanged()
{
    if (!isActive())
        return;
    // already told since the last load: the rows are read again on next use anyway
    if (stale_ && awaitingLoad_ && !isEditing())
        return;
    const QVariantList link = currentLinkValues();
    const bool none =
        !masterTable_ || !masterTable_->isActive() || (link.isEmpty() && !masterNames_.isEmpty());
    // The same master row (a post of the master that left the link alone): the rows and
    // the place stay; a detail that is stale for its own reasons keeps its pending row.
    if (none == linkNone_ && link == linkValues_)
        return;
    checkBrowseMode();
    stale_ = true;
    pendingRowid_ = -1;
    pos_ = 0;
    for (Table* detail : details_)
        detail->markStale(false);
    emit dataSetChanged();
    emit recordMoved();
    for (Table* detail : std::vector<Table*>(details_))
        detail->masterChanged();
    awaitingLoad_ = stale_;
}

void Table::refresh()
{
    checkActive();
    checkBrowseMode();
    markStale(true);
}

const QVariant& Table::currentStored(int storeIndex)
{
    if (isEditing())
        return buffer_[storeIndex];
    if (!isActive())
        return null_;
    ensureLoaded();
    if (rowids_.empty())
        return null_;
    return cell(pos_, storeIndex);
}

QVariant Table::storedValueAt(int row, const Field& field)
{
    ensureLoaded();
    if (row < 0 || row >= int(rowids_.size()))
        return {};
    if (field.isStored())
        return cell(row, field.storeIndex());
    if (field.keyFieldIndex_ < 0 || !field.decl().lookupTable)
        return {};
    const QVariant key = cell(row, fields_[std::size_t(field.keyFieldIndex_)]->storeIndex());
    if (!key.isValid())
        return {};
    return field.decl().lookupTable->lookupValue(field.decl().lookupKeyField, key,
                                                 field.decl().lookupResultField);
}

QString Table::textAt(int row, const Field& field)
{
    return textFromStored(field.def(), storedValueAt(row, field));
}

QVariant Table::lookupValue(const QString& keyField, const QVariant& keyStored,
                            const QString& resultField)
{
    checkActive();
    ensureLoaded();
    const Field* key = fieldByName(keyField);
    const Field* result = fieldByName(resultField);
    if (lookupLoad_ != loads_ || lookupKey_ != keyField || lookupResult_ != resultField) {
        lookupCache_.clear();
        for (int row = 0; row < int(rowids_.size()); ++row) {
            const QString k = textFromStored(key->def(), storedValueAt(row, *key));
            if (!lookupCache_.contains(k))
                lookupCache_.insert(k, storedValueAt(row, *result));
        }
        lookupLoad_ = loads_;
        lookupKey_ = keyField;
        lookupResult_ = resultField;
    }
    return lookupCache_.value(textFromStored(key->def(), keyStored));
}

// --- moving ----------------------------------------------------------------------------

void Table::afterMove(int oldPos)
{
    if (oldPos == pos_)
        return;
    emit recordMoved();
    notifyDetails();
}

void Table::first()
{
    checkActive();
    checkBrowseMode();
    ensureLoaded();
    const int old = pos_;
    pos_ = 0;
    bof_ = true;
    eof_ = rowids_.empty();
    afterMove(old);
}

void Table::last()
{
    checkActive();
    checkBrowseMode();
    ensureLoaded();
    const int old = pos_;
    pos_ = std::max(0, int(rowids_.size()) - 1);
    eof_ = true;
    bof_ = rowids_.empty();
    afterMove(old);
}

void Table::next()
{
    checkActive();
    checkBrowseMode();
    ensureLoaded();
    const int old = pos_;
    if (pos_ + 1 < int(rowids_.size())) {
        ++pos_;
        bof_ = eof_ = false;
    } else {
        eof_ = true;
    }
    afterMove(old);
}

void Table::prior()
{
    checkActive();
    checkBrowseMode();
    ensureLoaded();
    const int old = pos_;
    if (pos_ > 0 && !rowids_.empty()) {
        --pos_;
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
    afterMove(old);
}

void Table::moveBy(int distance)
{
    for (; distance > 0; --distance)
        next();
    for (; distance < 0; ++distance)
        prior();
}

bool Table::eof()
{
    if (!isActive())
        return true;
    ensureLoaded();
    return eof_ || rowids_.empty();
}

bool Table::bof()
{
    if (!isActive())
        return true;
    ensureLoaded();
    return bof_ || rowids_.empty();
}

int Table::recordCount()
{
    if (!isActive())
        return 0;
    ensureLoaded();
    return int(rowids_.size());
}

int Table::recNo()
{
    if (!isActive())
        return 0;
    ensureLoaded();
    return rowids_.empty() ? 0 : pos_ + 1;
}

void Table::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    ensureLoaded();
    if (rowids_.empty())
        return;
    const int old = pos_;
    pos_ = std::clamp(recNo - 1, 0, int(rowids_.size()) - 1);
    bof_ = eof_ = false;
    afterMove(old);
}

qint64 Table::bookmark()
{
    if (!isActive())
        return -1;
    if (state_ == TableState::Edit)
        return editRowid_;
    ensureLoaded();
    return rowids_.empty() ? -1 : rowids_[std::size_t(pos_)];
}

qint64 Table::bookmarkAt(int row)
{
    if (!isActive())
        return -1;
    ensureLoaded();
    return row >= 0 && row < int(rowids_.size()) ? rowids_[std::size_t(row)] : -1;
}

bool Table::gotoBookmark(qint64 bookmark)
{
    checkActive();
    checkBrowseMode();
    ensureLoaded();
    const int row = findRow(bookmark);
    if (row < 0)
        return false;
    const int old = pos_;
    pos_ = row;
    bof_ = eof_ = false;
    afterMove(old);
    return true;
}

void Table::gotoCurrent(Table& other)
{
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
        keys << storedValueFromVariant(*def, values[i]);
    }
    for (int row = 0; row < int(rowids_.size()); ++row) {
        bool match = true;
        for (int i = 0; i < columns.size() && match; ++i)
            match = storedEqual(stored_[columns[i]], cell(row, columns[i]), keys[i]);
        if (match) {
            const int old = pos_;
            pos_ = row;
            bof_ = eof_ = false;
            afterMove(old);
            return true;
        }
    }
    return false;
}

QList<double> Table::sumFields(const QStringList& fieldNames)
{
    checkActive();
    checkBrowseMode();
    QStringList columns, totals;
    for (const QString& name : fieldNames) {
        const FieldDef* def = storedField(name);
        if (!def)
            fieldNotFound(name);
        if (def->type != FieldType::Money && def->type != FieldType::Number &&
            def->type != FieldType::Integer)
            throw DatabaseError(QStringLiteral("%1: Das Feld '%2' ist kein Zahlenfeld")
                                    .arg(objectName(), def->name));
        const QString alias = QStringLiteral("s%1").arg(columns.size());
        columns << Database::quoted(def->name) + QStringLiteral(" AS ") + alias;
        totals << QStringLiteral("TOTAL(%1)").arg(alias);
    }
    QList<double> sums;
    if (!columns.isEmpty()) {
        // the link as the next load would take it
        QVariantList link;
        bool none = false;
        if (masterTable_) {
            link = currentLinkValues();
            none = masterTable_->isActive() ? (link.isEmpty() && !masterNames_.isEmpty()) : true;
        }
        // TOTAL adds the rows one by one in plain double arithmetic, empty ones left out; the
        // ordered subquery hands them over in the cursor's order, so the rounding is the walk's.
        QVariantList binds;
        const QString sql =
            QStringLiteral("SELECT %1 FROM (SELECT %2 FROM %3%4%5)")
                .arg(totals.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")),
                     Database::quoted(sqlName_), whereSql(link, none, binds), orderSql_);
        QSqlQuery& q = db_->prepared(sql);
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        db_->exec(q);
        const bool row = q.next();
        for (int i = 0; i < columns.size(); ++i)
            sums << (row ? q.value(i).toDouble() : 0.0);
        q.finish();
    }
    // the cursor ends where the walk would have left it
    if (!needsReload() && !(masterTable_ && masterTable_->needsReload())) {
        last();
    } else {
        pendingRowid_ = toLast_;
        keepOrFirst_ = false;
        markStale(true);
    }
    return sums;
}

bool Table::locate(const QString& fieldName, const QString& text, LocateOptions options,
                   int fromRow)
{
    checkActive();
    checkBrowseMode();
    const Field* f = fieldByName(fieldName);
    ensureLoaded();
    const Qt::CaseSensitivity cs =
        options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = std::max(0, fromRow); row < int(rowids_.size()); ++row) {
        const QString value = textAt(row, *f);
        const bool match =
            options.partial ? value.startsWith(text, cs) : value.compare(text, cs) == 0;
        if (match) {
            const int old = pos_;
            pos_ = row;
            bof_ = eof_ = false;
            afterMove(old);
            return true;
        }
    }
    return false;
}

// --- changing --------------------------------------------------------------------------

void Table::writeStored(Field& field, const QVariant& stored)
{
    if (!isEditing())
        throw DatabaseError(
            QStringLiteral("%1: Die Tabelle ist nicht im Bearbeitungs- oder Einfügemodus")
                .arg(objectName()));
    buffer_[field.storeIndex()] = stored;
    modified_ = true;
    emit fieldChanged(&field);
}

void Table::edit()
{
    checkActive();
    if (isEditing())
        return;
    ensureLoaded();
    if (rowids_.empty()) {
        insert();
        return;
    }
    buffer_.resize(width_);
    for (int i = 0; i < width_; ++i)
        buffer_[i] = cell(pos_, i);
    editRowid_ = rowids_[std::size_t(pos_)];
    state_ = TableState::Edit;
    modified_ = false;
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
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    QVector<QVariant> buffer(width_);
    if (masterTable_) {
        const QVariantList link = currentLinkValues();
        for (int i = 0; i < link.size(); ++i)
            buffer[int(storedField(linkFields_[i]) - stored_.constData())] = link[i];
    }
    insertAppend_ = append;
    insertAnchor_ = pendingRowid_ >= 0              ? pendingRowid_
                    : (!stale_ && !rowids_.empty()) ? rowids_[std::size_t(pos_)]
                                                    : -1;
    buffer_ = buffer;
    editRowid_ = -1;
    state_ = TableState::Insert;
    modified_ = false;
    emit stateChanged();
    emit recordMoved();
    notifyDetails(); // a new master row has no detail rows yet
}

int Table::insertRow()
{
    if (state_ != TableState::Insert)
        return -1;
    ensureLoaded();
    if (insertAppend_)
        return int(rowids_.size());
    const int row = findRow(insertAnchor_);
    return row >= 0 ? row : std::min(pos_, int(rowids_.size()));
}

void Table::post()
{
    checkActive();
    if (!isEditing())
        return;
    updateRecord();
    if (beforePost)
        beforePost(*this);
    if (!isEditing())
        return; // the handler settled the record itself
    const bool inserting = state_ == TableState::Insert;
    qint64 rowid = editRowid_;
    db_->transaction([&] {
        QStringList columns, marks;
        for (const FieldDef& def : stored_) {
            columns << Database::quoted(def.name);
            marks << QStringLiteral("?");
        }
        if (inserting) {
            QSqlQuery& q = db_->prepared(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(Database::quoted(sqlName_),
                                                  columns.join(QStringLiteral(", ")),
                                                  marks.join(QStringLiteral(", "))));
            for (int i = 0; i < width_; ++i)
                q.bindValue(i, buffer_[i]);
            rowid = db_->execInsert(q);
        } else {
            QStringList sets;
            for (const QString& c : columns)
                sets << c + QStringLiteral(" = ?");
            QSqlQuery& q = db_->prepared(
                QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                    .arg(Database::quoted(sqlName_), sets.join(QStringLiteral(", "))));
            for (int i = 0; i < width_; ++i)
                q.bindValue(i, buffer_[i]);
            q.bindValue(width_, rowid);
            db_->exec(q);
            if (q.numRowsAffected() == 0)
                throw DatabaseError(
                    QStringLiteral(
                        "%1: Der Datensatz wurde inzwischen von einem anderen Programm gelöscht")
                        .arg(objectName()));
        }
    });
    state_ = TableState::Browse;
    buffer_.clear();
    modified_ = false;
    editRowid_ = -1;
    stale_ = true;
    pendingRowid_ = rowid;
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
    modified_ = false;
    editRowid_ = -1;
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
                          ? editRowid_
                          : (rowids_.empty() ? -1 : rowids_[std::size_t(pos_)]);
    if (id < 0)
        throw DatabaseError(QStringLiteral("%1: Die Tabelle ist leer, es gibt nichts zu löschen")
                                .arg(objectName()));
    db_->transaction([&] {
        if (beforeDelete)
            beforeDelete(*this);
        QSqlQuery& q = db_->prepared(
            QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Database::quoted(sqlName_)));
        q.bindValue(0, id);
        db_->exec(q);
    });
    const bool wasEditing = isEditing();
    state_ = TableState::Browse;
    buffer_.clear();
    modified_ = false;
    editRowid_ = -1;
    // the other rows keep their order, so the loaded rows are still right without the one
    const int row = findRow(id);
    if (row >= 0) {
        rowids_.erase(rowids_.begin() + row);
        const auto from = cells_.begin() + std::ptrdiff_t(row) * width_;
        cells_.erase(from, from + width_);
        pos_ = std::clamp(row, 0, std::max(0, int(rowids_.size()) - 1));
    }
    db_->touch(sqlName_, this);
    if (!stale_)
        loadedVersion_ = db_->version(sqlName_);
    ++loads_;
    if (rowids_.empty())
        bof_ = eof_ = true;
    else
        bof_ = eof_ = false;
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
        for (int i = 0; i < values.size() && i < fieldCount(); ++i)
            if (values[i].isValid())
                field(i)->setValue(values[i]);
        post();
    } catch (...) {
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
        db = &Session::defaultSession().database(databaseName_);
    }
    db->schema(tableName_); // a missing table fails here with its name
    if (isActive())
        cancel();
    db->transaction(
        [&] { db->exec(QStringLiteral("DELETE FROM %1").arg(Database::quoted(sqlName_))); });
    db->touch(sqlName_, this);
    if (isActive()) {
        pos_ = 0;
        markStale(true);
    }
}

// --- filter ----------------------------------------------------------------------------

void Table::refilter()
{
    if (!isActive())
        return;
    checkBrowseMode();
    prepareFilter(); // an unknown field or a value that does not fit fails here
    // the current row stays current when the new filter keeps it, else the first row is
    const qint64 current =
        stale_ ? pendingRowid_ : (rowids_.empty() ? -1 : rowids_[std::size_t(pos_)]);
    pendingRowid_ = current >= 0 ? current : toFirst_;
    keepOrFirst_ = true;
    markStale(true);
}

void Table::setFilter(const QString& text)
{
    Filter parsed = Filter::parse(text);
    const Filter old = filter_;
    filter_ = parsed;
    if (filtered_) {
        try {
            refilter();
        } catch (...) {
            filter_ = old;
            throw;
        }
    }
}

void Table::setFiltered(bool on)
{
    if (filtered_ == on)
        return;
    filtered_ = on;
    try {
        refilter();
    } catch (...) {
        filtered_ = !on;
        throw;
    }
}

void Table::setConditionFilter(const QList<FilterCondition>& conditions)
{
    const Filter old = filter_;
    const bool wasFiltered = filtered_;
    filter_ = Filter::fromConditions(conditions);
    filtered_ = true;
    try {
        refilter();
    } catch (...) {
        filter_ = old;
        filtered_ = wasFiltered;
        throw;
    }
}

void Table::addRecordUpdater(QObject* owner, std::function<void()> update)
{
    updaters_.push_back({owner, std::move(update)});
}

void Table::removeRecordUpdaters(QObject* owner)
{
    std::erase_if(updaters_, [owner](const Updater& u) { return u.owner == owner || !u.owner; });
}

void Table::updateRecord()
{
    if (!isEditing())
        return;
    std::erase_if(updaters_, [](const Updater& u) { return !u.owner; });
    for (const Updater& u : std::vector<Updater>(updaters_))
        if (u.owner)
            u.update();
}

// --- controls --------------------------------------------------------------------------

void Table::disableControls()
{
    ++controlsDisabled_;
}

void Table::enableControls()
{
    if (controlsDisabled_ == 0)
        return;
    if (--controlsDisabled_ == 0) {
        emit stateChanged();
        emit dataSetChanged();
        emit recordMoved();
    }
}

} // namespace engine
