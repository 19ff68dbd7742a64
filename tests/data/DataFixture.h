#pragma once

#include "data/DataMod.h"
#include "dbui/testing/ScriptedDialogs.h"
#include "engine/Session.h"
#include "util/QtPrinters.h"
#include "util/TempDataDir.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

// A fresh installation with both aliases registered on its Datenbk folder, the scripted
// dialogs installed, and the working directory moved into the installation.
class DataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(install_.dir());
        engine::Session& s = engine::Session::defaultSession();
        s.closeDatabases();
        s.reload();
        for (const QString& alias : {u"Kestrova"_s, u"KestrovaPriv"_s})
            s.addStandardAlias(alias, install_.dataDir());
        s.saveConfigFile();
    }
    void TearDown() override
    {
        module_.reset();
        engine::Session::defaultSession().closeDatabases();
        QDir::setCurrent(oldDir_);
    }
    TDataModule1& module()
    {
        if (!module_)
            module_ = std::make_unique<TDataModule1>();
        return *module_;
    }
    void addMachine(const QString& ident)
    {
        engine::Table* t = module().TTblMain;
        t->append();
        t->fieldByName(u"IdentNummer"_s)->setAsString(ident);
        t->post();
    }

    testutil::TempDataDir install_;
    dbui::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<TDataModule1> module_;
    QString oldDir_;
};
