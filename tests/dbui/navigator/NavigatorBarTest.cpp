/*
 * Checks the navigator's toolbar and the actions behind it: which buttons appear and in what
 * order, their size, hints and icons, and the shortcut of each function. The fixture's bar is
 * built on the navigator, so a hint set on the bar can be read back from the navigator's action,
 * even for a function without a button. The shortcut test looks actions up by name in the window
 * and compares them with those the navigator hands out. The last test builds a bar with no
 * navigator, which has actions of its own and reports clicks through its triggered signal.
 */
#include "NavigatorFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

using dbui::NavButton;

namespace {

// What a bar shows, left to right: action names, "|" for a separator.
QStringList layoutOf(const QToolBar& bar)
{
    QStringList out;
    for (QAction* a : bar.actions())
        out << (a->isSeparator() ? u"|"_s : a->objectName());
    return out;
}

} // namespace

TEST_F(NavigatorTest, BarShowsTheFourGroupsInOrder)
{
    // The box entry stands directly after nbSearchInc, the button that switches it on, and
    // separators appear only between groups. A new button in the default bar needs its place in
    // this list.
    EXPECT_EQ(layoutOf(*bar), (QStringList{u"nbSearch"_s,
                                           u"nbSearchInc"_s,
                                           u"IncSearchAction"_s,
                                           u"nbSearchNext"_s,
                                           u"nbSetBookmark"_s,
                                           u"nbGotoBookmark"_s,
                                           u"nbActiveFilter"_s,
                                           u"nbTableView"_s,
                                           u"|"_s,
                                           u"nbFirst"_s,
                                           u"nbPrior"_s,
                                           u"nbNext"_s,
                                           u"nbLast"_s,
                                           u"|"_s,
                                           u"nbInsert"_s,
                                           u"nbDelete"_s,
                                           u"nbPost"_s,
                                           u"nbCancel"_s,
                                           u"|"_s,
                                           u"nbDupRecord"_s,
                                           u"nbGlobalEdit"_s}));

    // With a reduced set the separators follow the buttons that are left: one stands between
    // nbLast and nbGlobalEdit, which belong to different groups, none between nbFirst and nbLast.
    // The search box entry stays, without a separator after it, although no search button was
    // asked for.
    bar->setButtons({NavButton::nbFirst, NavButton::nbLast, NavButton::nbGlobalEdit});
    EXPECT_EQ(layoutOf(*bar), (QStringList{u"IncSearchAction"_s, u"nbFirst"_s, u"nbLast"_s, u"|"_s,
                                           u"nbGlobalEdit"_s}));
}

TEST_F(NavigatorTest, ButtonsAre29By25WithTheHintsAsToolTips)
{
    // the main window's hints
    const QList<std::pair<NavButton, QString>> hints{
        {NavButton::nbSearch, u"Feldwert suchen"_s},
        {NavButton::nbSearchInc, u"Inkr. Suche ein/aus"_s},
        {NavButton::nbSearchNext, u"Nächsten Feldwert suchen"_s},
        {NavButton::nbSetBookmark, u"Lesezeichen setzen"_s},
        {NavButton::nbGotoBookmark, u"Lesezeichenverwaltung"_s},
        {NavButton::nbActiveFilter, u"Filter ein/aus"_s},
        {NavButton::nbTableView, u"Tabellenansicht"_s},
        {NavButton::nbFirst, u"Erste Maschine"_s},
        {NavButton::nbPrior, u"Vorherige Maschine"_s},
        {NavButton::nbNext, u"Nächste Maschine"_s},
        {NavButton::nbLast, u"Letzte Maschine"_s},
        {NavButton::nbInsert, u"Neue Maschine"_s},
        {NavButton::nbDelete, u"Maschine löschen"_s},
        {NavButton::nbPost, u"Neue Maschine/Änderungen speichern"_s},
        {NavButton::nbCancel, u"Neue Maschine/Änderungen wiederrufen"_s},
        {NavButton::nbDupRecord, u"Maschine kopieren"_s},
        {NavButton::nbGlobalEdit, u"Daten ändern ein/aus"_s}};
    // The default hint speaks of a record in general. It has to be read before the loop below
    // replaces it with the machine wording.
    EXPECT_EQ(bar->hint(NavButton::nbFirst), u"Erster Datensatz"_s);
    for (const auto& [button, hint] : hints)
        bar->setHint(button, hint);
    // nbDupField is not on this bar; setting its hint must still work, see the check after the
    // loop.
    bar->setHint(NavButton::nbDupField, u"Feldwert kopieren"_s);
    // The buttons get their final size from the layout once the window is shown, so the size
    // checks must come after this.
    showWindow();

    for (const auto& [button, hint] : hints) {
        // Names the button in a failure message, since the checks in the loop are the same for all
        // entries.
        SCOPED_TRACE(dbui::navButtonName(button).toStdString());
        // widgetForAction() gives null for an action that is not on the bar, and the cast gives
        // null for another kind of widget; the ASSERT covers both before the pointer is used.
        auto* widget = qobject_cast<QToolButton*>(bar->widgetForAction(bar->action(button)));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->size(), QSize(29, 25));
        EXPECT_EQ(widget->toolTip(), hint);
        EXPECT_FALSE(widget->icon().isNull());
    }
    // no button, but the hint goes with the function
    EXPECT_EQ(bar->widgetForAction(nav->action(NavButton::nbDupField)), nullptr);
    // The tool tip is read from the navigator's action, which shows that the bar passes hints on
    // to it instead of keeping them to its own buttons.
    EXPECT_EQ(nav->action(NavButton::nbDupField)->toolTip(), u"Feldwert kopieren"_s);

    QLineEdit* box = bar->incrementalSearchBox();
    EXPECT_EQ(box->objectName(), u"IncSearchEdit"_s);
    EXPECT_EQ(box->width(), 50);
    // Hidden even though the window is shown: the box appears only once incremental search is
    // switched on.
    EXPECT_FALSE(box->isVisible());
    grab(bar, u"bar"_s);
}

TEST_F(NavigatorTest, EveryFunctionHasANamedActionWithItsShortcut)
{
    // One row per function. An empty QKeySequence states that the function has no shortcut, which
    // is checked just like a real one.
    const QList<std::pair<NavButton, QKeySequence>> keys{
        {NavButton::nbSearch, QKeySequence(u"Ctrl+S"_s)},
        {NavButton::nbSearchInc, QKeySequence(u"Ctrl+I"_s)},
        {NavButton::nbSearchNext, QKeySequence(u"F3"_s)},
        {NavButton::nbSetBookmark, QKeySequence(u"Ctrl+K"_s)},
        {NavButton::nbGotoBookmark, QKeySequence(u"Ctrl+Q"_s)},
        {NavButton::nbTblFilter, QKeySequence(u"Ctrl+F"_s)},
        {NavButton::nbIndexSelect, QKeySequence(u"Ctrl+X"_s)},
        {NavButton::nbTableView, QKeySequence(u"F7"_s)},
        {NavButton::nbFirst, QKeySequence(u"Ctrl+PgUp"_s)},
        {NavButton::nbPGroup, QKeySequence(u"Shift+PgUp"_s)},
        {NavButton::nbPrior, QKeySequence(u"PgUp"_s)},
        {NavButton::nbNext, QKeySequence(u"PgDown"_s)},
        {NavButton::nbNGroup, QKeySequence(u"Shift+PgDown"_s)},
        {NavButton::nbLast, QKeySequence(u"Ctrl+PgDown"_s)},
        {NavButton::nbInsert, QKeySequence(u"Ins"_s)},
        {NavButton::nbDelete, QKeySequence(u"Ctrl+Del"_s)},
        {NavButton::nbCancel, QKeySequence(u"Ctrl+Backspace"_s)},
        {NavButton::nbMemoView, QKeySequence(u"F2"_s)},
        {NavButton::nbDupField, QKeySequence(u"Ctrl+D"_s)},
        {NavButton::nbDupRecord, QKeySequence(u"Ctrl+Shift+D"_s)},
        {NavButton::nbLookUp, QKeySequence(u"Ctrl+Space"_s)},
        {NavButton::nbGlobalEdit, QKeySequence(u"F9"_s)},
        {NavButton::nbActiveFilter, QKeySequence()},
        {NavButton::nbSingleRecView, QKeySequence()},
        {NavButton::nbEdit, QKeySequence()},
        {NavButton::nbPost, QKeySequence()},
        {NavButton::nbRefresh, QKeySequence()},
        {NavButton::nbUserBtn, QKeySequence()}};
    // Makes the table complete: a function added to allNavButtons() without a row here fails at
    // once, instead of going untested.
    ASSERT_EQ(keys.size(), dbui::allNavButtons().size());
    for (const auto& [button, key] : keys) {
        SCOPED_TRACE(dbui::navButtonName(button).toStdString());
        // Looks the action up by its object name in the window's object tree. Together with the
        // comparison below this shows that the name leads to the navigator's own action.
        QAction* a = window->findChild<QAction*>(dbui::navButtonName(button));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a, nav->action(button));
        EXPECT_EQ(a->shortcut(), key);
        EXPECT_EQ(a->shortcutContext(), Qt::WindowShortcut);
        // A window shortcut works only if its action has been added to a widget of that window, so
        // actions with a key must be in the window's list. Those without a key must stay out of
        // it.
        EXPECT_EQ(window->actions().contains(a), !key.isEmpty());
    }
}

TEST_F(NavigatorTest, BarWithoutNavigatorReportsItsButtons)
{
    // A list of buttons takes the place of the navigator here, so nothing but the signal reacts to
    // a click.
    dbui::NavigatorBar own(dbui::moveButtons());
    // The spy has to be connected before the first trigger, or that signal would be missed.
    QSignalSpy spy(&own, &dbui::NavigatorBar::triggered);
    own.action(NavButton::nbLast)->trigger();
    own.action(NavButton::nbFirst)->trigger();
    ASSERT_EQ(spy.size(), 2);
    // Each recorded signal is a list of arguments, so [0][0] is the first argument of the first
    // signal: the button that was triggered. The order nbLast, nbFirst is the reverse of the usual
    // one, so a fixed or sorted answer would fail.
    EXPECT_EQ(spy[0][0].value<NavButton>(), NavButton::nbLast);
    EXPECT_EQ(spy[1][0].value<NavButton>(), NavButton::nbFirst);
    // Without a navigator the bar makes its own actions; sharing the fixture's would move the
    // machine table as well.
    EXPECT_NE(own.action(NavButton::nbLast), nav->action(NavButton::nbLast));
}
