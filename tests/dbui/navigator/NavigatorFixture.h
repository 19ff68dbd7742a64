#pragma once

#include "dbui/controls/DBEdit.h"
#include "dbui/controls/DBLookupComboBox.h"
#include "dbui/controls/DBMemo.h"
#include "dbui/navigator/NavigatorBar.h"
#include "dbui/navigator/RecordNavigator.h"
#include "dbui/testing/ScriptedDialogs.h"
#include "engine/DataSource.h"
#include "engine/Table.h"
#include "util/QtPrinters.h"
#include "util/TestSchema.h"

#include <QDialog>
#include <QLabel>
#include <QQueue>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

// A small machine table on the alias "Test" of a temporary installation with the German
// locale (testutil::TestSchema), shown in a window with a navigator:
//
//   Masch.db   Nr text 10 "Nummer" (key), Name text 20 "Bezeichnung", Gruppe text 10,
//              Datum date, Notiz memo; second index Gruppe, Nr
//   Gruppen.db Gruppe text 10 (key): the list of the group box
//
// The window holds the bar, edits for Nr and Name, a lookup box for Gruppe, a memo for
// Notiz, a status and a message label. Message boxes go to the scripted dialogs; the
// navigator's own dialogs run the scripts queued with onDialog().
class NavigatorTest : public ::testing::Test {
public:
    struct Machine {
        QString nr;
        QString name;
        QString gruppe = {};
    };
    using DialogScript = std::function<int(QDialog&)>;

protected:
    void SetUp() override;
    void TearDown() override;

    // Masch.db and Gruppen.db as above.
    static QList<engine::TableDef> tables();

    void addMachines(const QList<Machine>& machines);
    void addGroups(const QStringList& groups);

    engine::Table& table() { return *table_; }
    QString current(const QString& field = u"Nr"_s) const;
    QStringList column(const QString& field = u"Nr"_s);
    // Nr of every machine, in order, without moving the cursor.
    QStringList visibleNumbers();

    // Shows the window and makes it the active one, so its short-cuts work.
    void showWindow();
    // A key as the user types it into the widget that has the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void trigger(dbui::NavButton button);

    // The next navigator dialog runs this script instead of its event loop; the script's
    // answer is the dialog's result.
    void onDialog(DialogScript script) { scripts_.enqueue(std::move(script)); }
    QList<dbui::DialogKind> shownDialogs;

    // Saves what the user sees to /tmp/nav-<name>.png.
    static void grab(QWidget* widget, const QString& name);

    testutil::TestSchema schema_{tables()}; // goes after everything on it
    dbui::ScopedScriptedDialogs boxes;
    std::unique_ptr<engine::Table> table_;
    std::unique_ptr<engine::Table> groups_;
    std::unique_ptr<engine::DataSource> source_;
    std::unique_ptr<engine::DataSource> groupSource_;
    std::unique_ptr<QWidget> window;
    dbui::RecordNavigator* nav = nullptr;
    dbui::NavigatorBar* bar = nullptr;
    dbui::DBEdit* editNr = nullptr;
    dbui::DBEdit* editName = nullptr;
    dbui::DBLookupComboBox* boxGruppe = nullptr;
    dbui::DBMemo* memo = nullptr;
    QLabel* status = nullptr;
    QLabel* messages = nullptr;

private:
    QQueue<DialogScript> scripts_;
};

// A child of a dialog by objectName; fails the test when there is none.
template <typename T> T* child(QWidget& parent, const QString& name)
{
    T* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << "no " << name.toStdString() << " in "
                              << parent.objectName().toStdString();
    return found;
}

// Clicks the push button of that name in the dialog.
void click(QWidget& dialog, const QString& buttonName);
