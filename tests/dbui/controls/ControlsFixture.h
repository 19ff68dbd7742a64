#pragma once

#include "dbui/testing/ScriptedDialogs.h"
#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "util/TestSchema.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

// The alias "Test" on a fresh data directory in a temporary engine configuration
// (testutil::TestSchema), German locale, scripted dialogs, and a shown, active form to put
// controls on. Tables:
//   Masch.db    Nr text 10 (key), Name text 20, Preis money, Datum date, Aktiv logical,
//               Gruppe text 20, Rechte text 1, Code text 3, Notiz memo
//   Gruppen.db  Gruppe text 20 (key)
//   Codes.db    Code text 3 (key), Text text 20
class ControlsTest : public ::testing::Test {
private:
    testutil::TestSchema schema_{tables()}; // goes after everything on it

protected:
    void SetUp() override
    {
        form_ = std::make_unique<QWidget>();
        new QVBoxLayout(form_.get());
        form_->resize(480, 360);
    }

    void TearDown() override
    {
        form_.reset(); // controls go before their tables
        sources_.clear();
        tables_.clear();
    }

    static QList<engine::TableDef> tables()
    {
        using engine::FieldType;
        return {{u"Masch.db"_s,
                 {{u"Nr"_s, FieldType::Text, 10},
                  {u"Name"_s, FieldType::Text, 20},
                  {u"Preis"_s, FieldType::Money, 0},
                  {u"Datum"_s, FieldType::Date, 0},
                  {u"Aktiv"_s, FieldType::Logical, 0},
                  {u"Gruppe"_s, FieldType::Text, 20},
                  {u"Rechte"_s, FieldType::Text, 1},
                  {u"Code"_s, FieldType::Text, 3},
                  {u"Notiz"_s, FieldType::Memo, 0}},
                 {{{u"Nr"_s}, true}}},
                {u"Gruppen.db"_s, {{u"Gruppe"_s, FieldType::Text, 20}}, {{{u"Gruppe"_s}, true}}},
                {u"Codes.db"_s,
                 {{u"Code"_s, FieldType::Text, 3}, {u"Text"_s, FieldType::Text, 20}},
                 {{{u"Code"_s}, true}}}};
    }

    // An open table on the alias "Test", with these field declarations if any.
    engine::Table& open(const QString& name, const QList<engine::FieldDecl>& decls = {})
    {
        tables_.push_back(std::make_unique<engine::Table>(u"TTbl"_s + name.section(u'.', 0, 0)));
        engine::Table& t = *tables_.back();
        t.setDatabaseName(u"Test"_s);
        t.setTableName(name);
        if (!decls.isEmpty())
            t.setFieldDecls(decls);
        t.open();
        return t;
    }

    engine::DataSource& source(engine::Table& table)
    {
        sources_.push_back(std::make_unique<engine::DataSource>(u"DataSrc"_s, &table));
        return *sources_.back();
    }

    // Rows of one field each; a value per row, in order.
    static void addRows(engine::Table& t, const QString& field, const QStringList& values)
    {
        for (const QString& v : values) {
            t.append();
            t.fieldByName(field)->setAsString(v);
            t.post();
        }
    }

    // A control of type W on the form, bound to a field.
    template <typename W> W* control(engine::DataSource& ds, const QString& field)
    {
        auto* w = new W(form_.get());
        form_->layout()->addWidget(w);
        w->setDataSource(&ds);
        w->setDataField(field);
        return w;
    }

    // Shows the form and makes it the active window, so that focus moves as it would.
    void showForm()
    {
        form_->show();
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }

    static QString text(engine::Table& t, const QString& field)
    {
        return t.fieldByName(field)->asString();
    }

    std::unique_ptr<QWidget> form_;
    dbui::ScopedScriptedDialogs boxes_;

private:
    std::vector<std::unique_ptr<engine::Table>> tables_;
    std::vector<std::unique_ptr<engine::DataSource>> sources_;
};
