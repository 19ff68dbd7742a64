#pragma once

#include "dbui/testing/ScriptedDialogs.h"
#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

// The alias "Test" on a fresh data directory in a temporary engine configuration, German
// locale, scripted dialogs, and a shown, active form to put controls on. Tables:
//   Masch.db    Nr text 10 (key), Name text 20, Preis money, Datum date, Aktiv logical,
//               Gruppe text 20, Rechte text 1, Code text 3, Notiz memo
//   Gruppen.db  Gruppe text 20 (key)
//   Codes.db    Code text 3 (key), Text text 20
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        oldConfig_ = qgetenv("KESTROVA_ENGINE_CONFIG");
        qputenv("KESTROVA_ENGINE_CONFIG", tmp_.filePath(u"engine.ini"_s).toUtf8());
        QDir(tmp_.path()).mkdir(u"Datenbk"_s);
        engine::Session& s = engine::Session::defaultSession();
        s.closeDatabases();
        s.reload();
        s.addStandardAlias(u"Test"_s, tmp_.filePath(u"Datenbk"_s));
        s.saveConfigFile();
        s.setNewDatabaseHook(&createSchema);
        oldLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

        form_ = std::make_unique<QWidget>();
        new QVBoxLayout(form_.get());
        form_->resize(480, 360);
    }

    void TearDown() override
    {
        form_.reset(); // controls go before their tables
        sources_.clear();
        tables_.clear();
        engine::Session::defaultSession().closeDatabases();
        engine::Session::defaultSession().setNewDatabaseHook({});
        QLocale::setDefault(oldLocale_);
        if (oldConfig_.isNull())
            qunsetenv("KESTROVA_ENGINE_CONFIG");
        else
            qputenv("KESTROVA_ENGINE_CONFIG", oldConfig_);
    }

    static void createSchema(engine::Database& db)
    {
        using engine::FieldType;
        db.createTable({u"Masch.db"_s,
                        {{u"Nr"_s, FieldType::Text, 10},
                         {u"Name"_s, FieldType::Text, 20},
                         {u"Preis"_s, FieldType::Money, 0},
                         {u"Datum"_s, FieldType::Date, 0},
                         {u"Aktiv"_s, FieldType::Logical, 0},
                         {u"Gruppe"_s, FieldType::Text, 20},
                         {u"Rechte"_s, FieldType::Text, 1},
                         {u"Code"_s, FieldType::Text, 3},
                         {u"Notiz"_s, FieldType::Memo, 0}},
                        {{{u"Nr"_s}, true}}});
        db.createTable(
            {u"Gruppen.db"_s, {{u"Gruppe"_s, FieldType::Text, 20}}, {{{u"Gruppe"_s}, true}}});
        db.createTable({u"Codes.db"_s,
                        {{u"Code"_s, FieldType::Text, 3}, {u"Text"_s, FieldType::Text, 20}},
                        {{{u"Code"_s}, true}}});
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
    QTemporaryDir tmp_;
    QByteArray oldConfig_;
    QLocale oldLocale_;
    std::vector<std::unique_ptr<engine::Table>> tables_;
    std::vector<std::unique_ptr<engine::DataSource>> sources_;
};
