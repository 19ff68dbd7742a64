/*
 * Relays a table's signals to whatever is bound to this object and holds them back while the
 * table's controls are disabled. setTable() drops the old table's connections, makes the new ones
 * and then announces the new table itself.
 */
#include "engine/DataSource.h"

#include "engine/Table.h"

namespace engine {

DataSource::DataSource(const QString& name, Table* table, QObject* parent) : QObject(parent)
{
    setObjectName(name);
    setTable(table);
}

Table* DataSource::table() const { return table_; }

void DataSource::setTable(Table* table)
{
    // Also keeps setting the same table twice from doubling its connections.
    if (table_)
        disconnect(table_, nullptr, this, nullptr);
    table_ = table;
    if (!table) {
        emit dataSetChanged();
        return;
    }
    // The check runs when the signal arrives, not when connecting.
    auto forward = [this](auto signal) {
        return [this, signal]() {
            if (table_ && !table_->controlsDisabled())
                emit(this->*signal)();
        };
    };
    connect(table, &Table::dataSetChanged, this, forward(&DataSource::dataSetChanged));
    connect(table, &Table::recordMoved, this, forward(&DataSource::recordMoved));
    connect(table, &Table::stateChanged, this, forward(&DataSource::stateChanged));
    connect(table, &Table::fieldChanged, this, [this](Field* field) {
        if (table_ && !table_->controlsDisabled())
            emit fieldChanged(field);
    });
    // bound controls show the new table at once
    emit stateChanged();
    emit dataSetChanged();
    emit recordMoved();
}

} // namespace engine
