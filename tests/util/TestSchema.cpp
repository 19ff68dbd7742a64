/*
 * Joins alias registration, a hook that builds the tables and the German default locale into one
 * fixture, and undoes the hook and the locale on destruction.
 */
#include "util/TestSchema.h"

#include "engine/Database.h"
#include "engine/Session.h"

#include <utility>

namespace testutil {

TestSchema::TestSchema(QList<engine::TableDef> tables, QString alias) : m_alias(std::move(alias))
{
    registerAliases({m_alias});
    // The lambda owns the table definitions, as the hook runs after this constructor has returned.
    engine::Session::defaultSession().setNewDatabaseHook(
        [tables = std::move(tables)](engine::Database& db) { create(db, tables); });
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

TestSchema::~TestSchema()
{
    engine::Session& session = engine::Session::defaultSession();
    // The base class removes the folder after this body, so the connections are closed first.
    session.closeDatabases();
    session.setNewDatabaseHook({});
    QLocale::setDefault(m_previousLocale);
}

void TestSchema::create(engine::Database& db, const QList<engine::TableDef>& tables)
{
    for (const engine::TableDef& table : tables)
        db.createTable(table);
}

} // namespace testutil
