#pragma once

#include <QObject>
#include <QPointer>

namespace engine {

class Field;
class Table;

/// Binds controls and detail tables to a table. Passes the table's signals on, except
/// while the table's controls are disabled; enabling them again sends dataSetChanged().
/// Detail tables follow their master's table directly, so they keep following while its
/// controls are disabled.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(const QString& name, Table* table = nullptr, QObject* parent = nullptr);

    Table* table() const;
    void setTable(Table* table);

signals:
    void dataSetChanged();
    void recordMoved();
    void stateChanged();
    void fieldChanged(engine::Field* field);

private:
    QPointer<Table> table_;
};

} // namespace engine
