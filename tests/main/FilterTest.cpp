// The machine filters of the menu "Bearbeiten" > "Filter".

#include "MainFixture.h"

#include <QLabel>

using dbui::MessageKind;

// Runs the filter commands from the menu and checks the machines left in the table, the message
// shown, and the filter name kept by the window and its panel. startPark fills the table, trigger
// runs a command, and visibleMachines reads back what the filter lets through. A filter takes its
// value from the current record, so the table has to stand on the right machine before the command
// runs.
class FilterTest : public MainWindowTest {
protected:
    // B2 spells its group in lower case, so the group filter taken from A1 must leave it out,
    // while the filter for Köln still keeps it. A2 is the one machine outside Köln.
    void startPark()
    {
        start([](TDataModule1& dm) {
            addMachines(dm, {{u"A1"_s, u"Bagger"_s, u"Köln"_s},
                             {u"A2"_s, u"Bagger"_s, u"Bonn"_s},
                             {u"A3"_s, u"Bagger"_s, u"Köln"_s},
                             {u"B1"_s, u"Kran"_s, u"Köln"_s},
                             {u"B2"_s, u"bagger"_s, u"Köln"_s}});
        });
    }
    // The walk moves the cursor, so the bookmark taken first brings the table back to the record
    // the caller stood on.
    QStringList visibleMachines()
    {
        QStringList out;
        const qint64 mark = machines().bookmark();
        for (machines().first(); !machines().eof(); machines().next())
            out << current();
        machines().gotoBookmark(mark);
        return out;
    }
    static QString countMessage(int n)
    {
        return u"Achtung - ein Filter wurde eingeschaltet - Sie können ihn über die Symbolleiste wieder ausschalten\r\rAnzahl Maschinen in dieser Gruppe: "_s +
               QString::number(n);
    }
};

TEST_F(FilterTest, GroupLocationAndBothKeepTheMatchingMachines)
{
    startPark();
    struct Case {
        QString machine, command, name;
        QStringList kept;
    };
    // From A1 (Bagger, Köln) the combined filter drops A2 for its place and B1 and B2 for their
    // group, which leaves two machines.
    const QList<Case> cases{
        {u"A1"_s, u"Gruppe"_s, u"Gruppe"_s, {u"A1"_s, u"A2"_s, u"A3"_s}}, // letter case counts
        {u"A1"_s, u"Standort1"_s, u"Standort"_s, {u"A1"_s, u"A3"_s, u"B1"_s, u"B2"_s}},
        {u"A1"_s, u"GruppeStandort1"_s, u"Gruppe+Standort"_s, {u"A1"_s, u"A3"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.command));
        // Each case starts from the full table, so the filter of the case before cannot hide the
        // machine that is looked up next.
        navigator().setFilterActive(false);
        ASSERT_TRUE(machines().findKey({c.machine}));
        dialogs_.messages.clear();
        trigger(c.command);
        EXPECT_EQ(visibleMachines(), c.kept);
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Information);
        EXPECT_EQ(dialogs_.messages[0].text, countMessage(int(c.kept.size())));
        EXPECT_EQ(window().FilterName, c.name);
        EXPECT_EQ(window().TPanelFilter()->text(), c.name);
    }
}

TEST_F(FilterTest, ANewFilterReplacesTheOldOneAndTheSwitchTurnsItOff)
{
    startPark();
    machines().findKey({u"A2"_s});
    trigger(u"Gruppe"_s);
    EXPECT_EQ(machines().recordCount(), 3);
    // standing on A2 (Bonn) inside the group filter, "Standort" shows all of Bonn
    trigger(u"Standort1"_s);
    EXPECT_EQ(visibleMachines(), QStringList{u"A2"_s});
    trigger(u"Filtereinaus1"_s);
    EXPECT_EQ(machines().recordCount(), 5);
    EXPECT_EQ(window().TPanelFilter()->text(), u""_s);
    EXPECT_EQ(window().FilterName, u"Standort"_s); // kept after switching off
    // The switch brings back the last filter by its kept name, so the single machine in Bonn is
    // left again.
    trigger(u"Filtereinaus1"_s);
    EXPECT_EQ(machines().recordCount(), 1);
    EXPECT_EQ(window().TPanelFilter()->text(), u"Standort"_s);
}

TEST_F(FilterTest, NoMatchSwitchesTheFilterOffAgain)
{
    start(); // no machine at all: the empty group matches nothing
    trigger(u"Gruppe"_s);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].text, u"Gruppe- zur Zeit keine Fahrzeuge nach der Filterung"_s);
    EXPECT_FALSE(navigator().isFilterActive());
    EXPECT_EQ(window().TPanelFilter()->text(), u""_s);
}
