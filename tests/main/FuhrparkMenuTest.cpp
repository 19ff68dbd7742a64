// "Auswertungen" › "Maschinenpark-Kosten" from the main window: the question about a machine
// filter that is on, and the filter the fleet-cost window then names.

#include "MainFixture.h"

#include "fleetcosts/FuhrparkKostenFormular.h"

#include <QLabel>

using dbui::Button;
using dbui::MessageKind;

// Opens the fleet-cost window from the menu with no filter, with a filter that is kept and with
// one that is switched off by the answer, and checks the machines listed and the filter text.
// oeffnen makes the round trip: it registers a reader, triggers the command and returns what the
// reader collected. The question comes up during that trigger, so its answer has to be queued
// before oeffnen is called.
class FuhrparkMenuTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // B1 shares its group with B2 and its place with W1, so the three kinds of filter each
        // keep a different set of machines.
        start([](TDataModule1& dm) {
            addMachines(dm, {{u"B1"_s, u"Bagger"_s, u"Lager"_s},
                             {u"B2"_s, u"Bagger"_s, u"Halle"_s},
                             {u"W1"_s, u"Walze"_s, u"Lager"_s}});
        });
    }
    struct Gesehen {
        QStringList maschinen;
        QString filter;
    };
    // Opens the window from the menu and reads what it shows, then closes it.
    Gesehen oeffnen()
    {
        Gesehen g;
        // The reader has to be registered before the trigger. It fills g by reference, and g is
        // returned right after trigger, so the window must have been read and closed by accept()
        // by then.
        whenShown([] { return FuhrparkKostenFormular; },
                  [&g] {
                      engine::Table* t = DataModule1->TTblFuhrparkKosten;
                      for (t->first(); !t->eof(); t->next())
                          g.maschinen << t->fieldByName(u"KfzNr"_s)->asString();
                      g.filter = FuhrparkKostenFormular->findChild<QLabel*>(u"LblFilter"_s)->text();
                      FuhrparkKostenFormular->accept();
                  });
        trigger(u"MaschinenparkKosten1"_s);
        return g;
    }
    const QString warnung =
        u"ACHTUNG - der eingeschaltete Filter beeinflußt die Daten im folgenden Formular.\r"
        "Wenn dieses von Ihnen nicht beabsichtigt ist, sollte der Filter ausgeschaltet werden.\r"
        "Möchten Sie den Filter jetzt ausschalten?"_s;
};

TEST_F(FuhrparkMenuTest, WithoutAFilterNothingIsAsked)
{
    const Gesehen g = oeffnen();
    EXPECT_EQ(g.maschinen, (QStringList{u"B1"_s, u"B2"_s, u"W1"_s}));
    EXPECT_EQ(g.filter, QString());
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(FuhrparkMenuTest, AFilterKeptIsNamedWithItsValue)
{
    struct Fall {
        QString befehl, maschine;
        QStringList maschinen;
        QString filter;
    };
    const QList<Fall> faelle{
        {u"Gruppe"_s, u"B2"_s, {u"B1"_s, u"B2"_s}, u"Gruppe = Bagger"_s},
        {u"Standort1"_s, u"W1"_s, {u"B1"_s, u"W1"_s}, u"Standort = Lager"_s},
        {u"GruppeStandort1"_s, u"B1"_s, {u"B1"_s}, u"Gruppe+Standort = Bagger+Lager"_s},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.befehl));
        // The filter of the case before has to go first: after "Gruppe = Bagger" the machine W1,
        // which the second case looks for, would be hidden.
        if (navigator().isFilterActive())
            window().Filtereinaus1Click();
        gehe(f.maschine);
        trigger(f.befehl);
        // The filter command shows a message of its own. Dropping it here means that the one
        // message counted below is the question.
        dialogs_.messages.clear();
        dialogs_.queueAnswer(Button::No);
        const Gesehen g = oeffnen();
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Warning);
        EXPECT_EQ(dialogs_.messages[0].text, warnung);
        EXPECT_EQ(g.maschinen, f.maschinen);
        EXPECT_EQ(g.filter, f.filter);
        EXPECT_TRUE(navigator().isFilterActive());
        EXPECT_EQ(current(), f.maschine); // the computation puts the machine table back
    }
}

TEST_F(FuhrparkMenuTest, YesSwitchesTheFilterOff)
{
    // W1 is the only Walze, so the filter leaves one machine. Seeing all three in the window shows
    // that Yes took effect before the costs were computed.
    gehe(u"W1"_s);
    trigger(u"Gruppe"_s);
    ASSERT_TRUE(navigator().isFilterActive());
    dialogs_.messages.clear();
    dialogs_.queueAnswer(Button::Yes);
    const Gesehen g = oeffnen();
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{warnung});
    EXPECT_FALSE(navigator().isFilterActive());
    EXPECT_EQ(window().TPanelFilter()->text(), QString());
    EXPECT_EQ(g.maschinen, (QStringList{u"B1"_s, u"B2"_s, u"W1"_s}));
    EXPECT_EQ(g.filter, QString());
}
