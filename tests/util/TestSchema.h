#pragma once

#include "util/TempDataDir.h"

#include "engine/Types.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace engine {
class Database;
}

namespace testutil {

// A small test schema on a temporary installation: the data directory of TempDataDir
// registered as one alias in a fresh engine configuration, a new-database hook that creates
// the given tables there on first use, and the German locale the program runs in.
//
//   testutil::TestSchema schema({{u"Codes.db"_s,
//                                 {{u"Code"_s, engine::FieldType::Text, 3}},
//                                 {{{u"Code"_s}, true}}}});
//   engine::Table codes(u"TTblCodes"_s);
//   codes.setDatabaseName(schema.alias());   // "Test"
//   codes.setTableName(u"Codes.db"_s);
//   codes.open();                            // the database is built here
//
// Tables opened on the alias must be gone before the object is destroyed. On destruction the
// idle database connections are closed, the hook is cleared, and the default locale and the
// engine configuration variable are restored.
class TestSchema : public TempDataDir {
public:
    explicit TestSchema(QList<engine::TableDef> tables, QString alias = QStringLiteral("Test"));
    ~TestSchema();

    QString alias() const { return m_alias; }

    // Creates these tables in a database, as the hook does for a new one.
    static void create(engine::Database& db, const QList<engine::TableDef>& tables);

private:
    QString m_alias;
    QLocale m_previousLocale;
};

} // namespace testutil
