#pragma once

#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include "util/QtPrinters.h"
#include "util/TestSchema.h"
#include "util/TestServer.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

// The alias "Test" on a fresh data directory in a temporary engine configuration
// (testutil::TestSchema), German locale, and a database with three small tables:
//   Masch.db  Nr text 10 (key), Name text 20, Preis money, Datum date, Aktiv logical,
//             Stunden number, Anzahl whole number, Notiz memo
//   Pos.DB    Nr text 5, Datum date, Betrag number, Code text 3; index (Nr, Datum)
//   Codes.db  Code text 3 (key), Text text 20
class EngineTest : public ::testing::Test {
protected:
    // Two rows per first window: the fixtures' few rows then cross the windows in which a
    // table reads its rows, so every test here runs over windows too.
    EngineTest() : windows_(engine::RowCache::firstWindows())
    {
        engine::RowCache::setFirstWindows({2, 2});
    }
    void TearDown() override
    {
        tables_.clear();
        engine::RowCache::setFirstWindows(windows_);
    }

    QString configPath() const { return schema_.configPath(); }
    QString dataDir() const { return schema_.dataDir(); }

    static QList<engine::TableDef> tables()
    {
        using engine::FieldType;
        return {{u"Masch.db"_s,
                 {{u"Nr"_s, FieldType::Text, 10},
                  {u"Name"_s, FieldType::Text, 20},
                  {u"Preis"_s, FieldType::Money, 0},
                  {u"Datum"_s, FieldType::Date, 0},
                  {u"Aktiv"_s, FieldType::Logical, 0},
                  {u"Stunden"_s, FieldType::Number, 0},
                  {u"Anzahl"_s, FieldType::Integer, 0},
                  {u"Notiz"_s, FieldType::Memo, 0}},
                 {{{u"Nr"_s}, true}}},
                {u"Pos.DB"_s,
                 {{u"Nr"_s, FieldType::Text, 5},
                  {u"Datum"_s, FieldType::Date, 0},
                  {u"Betrag"_s, FieldType::Number, 0},
                  {u"Code"_s, FieldType::Text, 3}},
                 {{{u"Nr"_s, u"Datum"_s}, false}}},
                {u"Codes.db"_s,
                 {{u"Code"_s, FieldType::Text, 3}, {u"Text"_s, FieldType::Text, 20}},
                 {{{u"Code"_s}, true}}}};
    }

    // What the new-database hook of the fixture does.
    static void createSchema(engine::Database& db) { testutil::TestSchema::create(db, tables()); }

    // An open table on the alias "Test", owned by the fixture.
    engine::Table& open(const QString& table, const QString& component = u"TTbl"_s)
    {
        engine::Table& t = make(table, component);
        t.open();
        return t;
    }

    // The same, not yet opened.
    engine::Table& make(const QString& table, const QString& component = u"TTbl"_s)
    {
        tables_.push_back(std::make_unique<engine::Table>(component));
        engine::Table& t = *tables_.back();
        t.setDatabaseName(u"Test"_s);
        t.setTableName(table);
        return t;
    }

    // Machines with these numbers, posted in this order.
    void addMachines(engine::Table& t, const QStringList& numbers)
    {
        for (const QString& nr : numbers) {
            t.append();
            t.fieldByName(u"Nr"_s)->setAsString(nr);
            t.post();
        }
    }

    static QStringList column(engine::Table& t, const QString& field)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName(field)->asString();
        return out;
    }

private:
    const engine::RowCache::Windows windows_;
    testutil::TestSchema schema_{tables()}; // goes after the tables
    std::vector<std::unique_ptr<engine::Table>> tables_;
};

// The machine table "TTblMain" with the given numbers, and Pos.DB as "TTblPos" linked to
// it over Nr, as the program's detail tables are linked to its machines.
class MasterDetailTest : public EngineTest {
protected:
    void openLinked(const QStringList& machines)
    {
        master_ = &open(u"Masch.db"_s, u"TTblMain"_s);
        source_ = std::make_unique<engine::DataSource>(u"TDataSrcMain"_s, master_);
        addMachines(*master_, machines);
        detail_ = &make(u"Pos.DB"_s, u"TTblPos"_s);
        detail_->setIndexFieldNames(u"Nr"_s);
        detail_->setMasterSource(source_.get());
        detail_->setMasterFields(u"Nr"_s);
        detail_->open();
    }
    void TearDown() override
    {
        source_.reset();
        EngineTest::TearDown();
    }

    engine::Table* master_ = nullptr;
    engine::Table* detail_ = nullptr;
    std::unique_ptr<engine::DataSource> source_;
};
