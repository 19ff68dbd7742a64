/*
 * Builds the window, data sources and controls that the navigator tests work on, and takes them
 * down again. SetUp() opens the two tables, puts a source on each, creates the navigator and its
 * bar, and binds the controls. It also replaces the navigator's dialog runner, so that a dialog
 * runs the next queued script instead of waiting for a user. The helpers then fill the tables,
 * read records back and send keys or actions. TearDown() releases the objects in the order of
 * their dependence and reports scripts that were left over.
 */
#include "NavigatorFixture.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// Static because the schema member is initialized with it before SetUp() runs. Field names, types
// and lengths must agree with the declarations SetUp() gives the machine table.
QList<engine::TableDef> NavigatorTest::tables()
{
    using engine::FieldType;
    return {{u"Masch.db"_s,
             {{u"Nr"_s, FieldType::Text, 10},
              {u"Name"_s, FieldType::Text, 20},
              {u"Gruppe"_s, FieldType::Text, 10},
              {u"Datum"_s, FieldType::Date, 0},
              {u"Notiz"_s, FieldType::Memo, 0}},
             {{{u"Nr"_s}, true}, {{u"Gruppe"_s, u"Nr"_s}, true}}},
            {u"Gruppen.db"_s, {{u"Gruppe"_s, FieldType::Text, 10}}, {{{u"Gruppe"_s}, true}}}};
}

void NavigatorTest::SetUp()
{
    using engine::FieldType;
    table_ = std::make_unique<engine::Table>(u"TTblMain"_s);
    table_->setDatabaseName(u"Test"_s);
    table_->setTableName(u"Masch.db"_s);
    // The fourth value of each entry is the caption, which the search dialog offers instead of the
    // field name: Nr appears there as "Nummer", Name as "Bezeichnung".
    table_->setFieldDecls({{u"Nr"_s, FieldType::Text, 10, u"Nummer"_s},
                           {u"Name"_s, FieldType::Text, 20, u"Bezeichnung"_s},
                           {u"Gruppe"_s, FieldType::Text, 10, u"Gruppe"_s},
                           {u"Datum"_s, FieldType::Date, 0, u"Datum"_s},
                           {u"Notiz"_s, FieldType::Memo, 0, u"Notiz"_s}});
    table_->open();
    source_ = std::make_unique<engine::DataSource>(u"TDataSrcMain"_s, table_.get());
    groups_ = std::make_unique<engine::Table>(u"TTblGruppe"_s);
    groups_->setDatabaseName(u"Test"_s);
    groups_->setTableName(u"Gruppen.db"_s);
    groups_->open();
    groupSource_ = std::make_unique<engine::DataSource>(u"TDataSrcGruppe"_s, groups_.get());

    window = std::make_unique<QWidget>();
    window->setObjectName(u"TestWindow"_s);
    window->setWindowTitle(u"Navigator"_s);
    window->resize(720, 400);
    nav = new dbui::RecordNavigator(window.get(), source_.get());
    nav->setObjectName(u"TDBExtenderMain"_s);
    bar = new dbui::NavigatorBar(nav, window.get());
    bar->setObjectName(u"TDBENavMain"_s);
    // A control of that name, bound to a field of the machine table.
    auto bound = [this]<typename W>(W* control, const QString& name, const QString& field) {
        control->setObjectName(name);
        control->setDataSource(source_.get());
        control->setDataField(field);
        return control;
    };
    editNr = bound(new dbui::DBEdit, u"EditNr"_s, u"Nr"_s);
    editName = bound(new dbui::DBEdit, u"EditName"_s, u"Name"_s);
    // Two sources meet in this box: the choices come from Gruppen.db, while the chosen value
    // belongs to the Gruppe field of the machine.
    boxGruppe = new dbui::DBLookupComboBox;
    boxGruppe->setObjectName(u"BoxGruppe"_s);
    boxGruppe->setListSource(groupSource_.get());
    boxGruppe->setListField(u"Gruppe"_s);
    boxGruppe->setDataSource(source_.get());
    boxGruppe->setDataField(u"Gruppe"_s);
    memo = bound(new dbui::DBMemo, u"MemoNotiz"_s, u"Notiz"_s);
    status = new QLabel;
    status->setObjectName(u"PanelStatus"_s);
    messages = new QLabel;
    messages->setObjectName(u"PanelMessage"_s);
    auto* layout = new QVBoxLayout(window.get());
    // The controls were created without a parent; adding them to the window's layout hands them to
    // the window, which deletes them with itself. The raw pointers in the fixture are therefore
    // valid only while the window exists.
    for (QWidget* w :
         std::initializer_list<QWidget*>{bar, editNr, editName, boxGruppe, memo, status, messages})
        layout->addWidget(w);
    nav->setStatusLabel(status);
    nav->setMessageLabel(messages);

    // Called by the navigator in place of a dialog's event loop; the returned value counts as the
    // dialog's result. It captures this, so the navigator must not outlive the fixture.
    nav->runDialog = [this](QDialog& dialog, dbui::DialogKind kind) {
        shownDialogs << kind;
        // An unplanned dialog fails the test and is rejected, as waiting for input would hang the
        // run. Its kind has already been recorded in shownDialogs.
        if (scripts_.isEmpty()) {
            ADD_FAILURE() << "a dialog opened that no test expected: "
                          << dialog.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        dialog.show();
        // The script leaves the queue before it runs, so a dialog opened from within it would take
        // the next script, not the same one again.
        const int result = scripts_.dequeue()(dialog);
        dialog.hide();
        // Window shortcuts work only in the active window, so the next press() depends on this.
        // Tests that never show the window skip the wait, which could not succeed.
        if (window->isVisible()) { // back to the window, as after a real dialog
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        return result;
    };
}

void NavigatorTest::TearDown()
{
    // A leftover script means that an expected dialog did not open, which the test itself might
    // not notice.
    EXPECT_TRUE(scripts_.isEmpty()) << scripts_.size() << " dialog scripts were not used";
    // Users go before what they use: the window with its bound controls first, then the sources,
    // then the tables the sources were built on.
    window.reset();
    source_.reset();
    groupSource_.reset();
    table_.reset();
    groups_.reset();
}

// Posts the rows one by one and ends on the first record, so a test that needs another start must
// call setRecNo() afterwards. Datum and Notiz stay empty.
void NavigatorTest::addMachines(const QList<Machine>& machines)
{
    for (const Machine& m : machines) {
        table_->append();
        table_->fieldByName(u"Nr"_s)->setAsString(m.nr);
        table_->fieldByName(u"Name"_s)->setAsString(m.name);
        table_->fieldByName(u"Gruppe"_s)->setAsString(m.gruppe);
        table_->post();
    }
    table_->first();
}

void NavigatorTest::addGroups(const QStringList& groups)
{
    for (const QString& g : groups)
        groups_->insertRecord({g});
}

// Reads the field of the record the cursor is on, including values of a pending insert or edit
// that have not been posted.
QString NavigatorTest::current(const QString& field) const
{
    return table_->fieldByName(field)->asString();
}

QStringList NavigatorTest::column(const QString& field)
{
    QStringList out;
    // Rows count from 0 here, while setRecNo() counts from 1. Reading by row leaves the cursor and
    // a pending edit alone.
    for (int row = 0; row < table_->recordCount(); ++row)
        out << table_->textAt(row, *table_->fieldByName(field));
    return out;
}

QStringList NavigatorTest::visibleNumbers()
{
    return column(u"Nr"_s);
}

void NavigatorTest::showWindow()
{
    window->show();
    window->activateWindow();
    // A failed ASSERT only leaves this helper; the calling test runs on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

void NavigatorTest::press(int key, Qt::KeyboardModifiers modifiers)
{
    // Without a focused widget the key goes to the window itself, so shortcuts can be tested
    // before a control has the focus.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window.get(), Qt::Key(key), modifiers);
}

void NavigatorTest::trigger(dbui::NavButton button)
{
    // Needs neither a visible window nor focus, unlike press(). QAction ignores the call while it
    // is explicitly disabled.
    nav->action(button)->trigger();
}

void NavigatorTest::grab(QWidget* widget, const QString& name)
{
    // Handles pending layout requests and other events first, so the picture shows the final
    // geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    widget->grab().save(u"/tmp/nav-%1.png"_s.arg(name));
}

void click(QWidget& dialog, const QString& buttonName)
{
    // A missing button has already been reported by child(), so there is nothing more to do than
    // skip the click.
    if (auto* button = child<QPushButton>(dialog, buttonName)) {
        EXPECT_TRUE(button->isEnabled()) << buttonName.toStdString() << " is disabled";
        QTest::mouseClick(button, Qt::LeftButton);
    }
}
