#pragma once

#include "data/DataMod.h"
#include "dbui/testing/ScriptedDialogs.h"
#include "engine/Session.h"
#include "util/Installation.h"
#include "util/QtPrinters.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

// A fresh installation with both aliases registered on its Datenbk folder, the scripted
// dialogs installed, and the working directory moved into the installation.
class DataTest : public ::testing::Test {
protected:
    void TearDown() override { module_.reset(); }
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

    testutil::Installation install_;
    dbui::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<TDataModule1> module_;
};
