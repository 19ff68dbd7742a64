#pragma once

#include "data/DataMod.h"
#include "data/Leserechte.h"
#include "dbui/navigator/RecordNavigator.h"
#include "dbui/testing/ScriptedDialogs.h"
#include "engine/Session.h"
#include "main/GuardedTabWidget.h"
#include "main/HauptFormular.h"
#include "main/Program.h"
#include "util/Installation.h"
#include "util/QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

// Numbers read and shown as under German regional settings, for the holder's lifetime.
class GermanNumbers {
public:
    GermanNumbers() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanNumbers() { QLocale::setDefault(old_); }
    GermanNumbers(const GermanNumbers&) = delete;
    GermanNumbers& operator=(const GermanNumbers&) = delete;

private:
    QLocale old_;
};

// Answers the modal window that opens next: once `window()` returns it visible and the
// events of its showing have run, calls `answer` (which closes it).
inline void whenShown(const std::function<QWidget*()>& window, const std::function<void()>& answer)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, window, answer] {
        QWidget* w = window();
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        QCoreApplication::processEvents();
        answer();
    });
    timer->start();
}

// A fresh installation with both aliases, the scripted dialogs, and the program started
// in the installation directory. start() takes a set-up step that runs on a data module of
// its own before the program starts (settings, machines), as a previous run would leave them.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { NurLeserechte = false; }
    void TearDown() override
    {
        program_.reset();
        NurLeserechte = false;
    }

    void start(const std::function<void(TDataModule1&)>& prepare = {})
    {
        if (prepare) {
            TDataModule1 dm;
            prepare(dm);
        }
        program_ = std::make_unique<Program>();
        program_->show();
        HauptFormular->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(HauptFormular));
    }

    struct Machine {
        QString ident, gruppe = {}, standort = {};
    };
    static void addMachines(TDataModule1& dm, const QList<Machine>& machines)
    {
        engine::Table* t = dm.TTblMain;
        for (const Machine& m : machines)
            t->insertRecord({m.ident, m.gruppe, m.standort, m.ident + u" Bezeichnung"_s});
    }
    static void setSetting(engine::Table* table, const QString& field, const QVariant& value)
    {
        table->first();
        table->edit();
        table->fieldByName(field)->setValue(value);
        table->post();
    }

    THauptFormular& window() { return *HauptFormular; }
    engine::Table& machines() { return *DataModule1->TTblMain; }
    dbui::RecordNavigator& navigator() { return *HauptFormular->TDBExtenderMain(); }
    QString current() { return machines().fieldByName(u"IdentNummer"_s)->asString(); }
    /// Makes `ident` the current machine.
    void gehe(const QString& ident)
    {
        ASSERT_TRUE(machines().locate(u"IdentNummer"_s, ident, {})) << qPrintable(ident);
    }
    /// Switches to a tab as a click on it does (the tab guards run).
    void tab(QWidget* page)
    {
        GuardedTabWidget* pages = HauptFormular->PageCtrlMain();
        pages->requestCurrentIndex(pages->indexOf(page));
        ASSERT_EQ(pages->currentWidget(), page);
    }
    template <typename T> T* find(const QString& name)
    {
        return HauptFormular->findChild<T*>(name);
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : HauptFormular;
        QTest::keyClick(target, Qt::Key(k), mods);
    }
    void trigger(const QString& actionName)
    {
        QAction* action = find<QAction>(actionName);
        ASSERT_NE(action, nullptr) << qPrintable(actionName);
        action->trigger();
    }

    testutil::Installation install_;
    dbui::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<Program> program_;
};
