// "Nächsten Termin" from the popup menu of an appointment edit.

#include "MainFixture.h"

#include "dbui/Guard.h"
#include "dbui/controls/DBEdit.h"
#include "main/StammdatenSeite.h"

#include <QMenu>

using dbui::MessageKind;

// Drives the popup entry that rolls an appointment forward, from the right-click on an edit to the
// stored field and the message. startWith stores one machine and the settings, rollForward picks
// the edit and triggers the action, and stored reads the field back. startWith has to come first,
// because rollForward looks for the edit in the running window. The tests count the messages in
// dialogs_, so a test that rolls forward more than once clears them in between.
class TerminTest : public MainWindowTest {
protected:
    // One machine with the given field set; the settings give it the interval.
    void startWith(const QString& field, const QVariant& value, const QString& interval,
                   const QVariant& months, const QString& freeName = {})
    {
        // The callback captures the arguments by reference, so it has to run before startWith
        // returns. A null freeName leaves the name setting alone, whereas an empty but non-null
        // string would be written.
        start([&](TDataModule1& dm) {
            addMachines(dm, {{u"M1"_s}});
            setSetting(dm.TTblMain, field, value);
            setSetting(dm.TTblEinstellungenAllgem, interval, months);
            if (!freeName.isNull())
                setSetting(dm.TTblEinstellungenAllgem, u"NameFreitermin2"_s, freeName);
        });
    }
    // Right-click on the edit and choose "Nächsten Termin", as the user does.
    void rollForward(const QString& editName)
    {
        auto* edit = find<dbui::DBEdit>(editName);
        // A failed ASSERT leaves this helper but not the test that called it; the test's own
        // checks still run.
        ASSERT_NE(edit, nullptr);
        emit edit->customContextMenuRequested(QPoint(2, 2));
        QMenu* menu = window().stammdaten()->TPopupMenuTermin();
        // The action triggered below is given no edit, so the target has to be remembered when the
        // menu opens.
        EXPECT_EQ(window().stammdaten()->popupZiel(), edit);
        menu->close();
        // The error of an impossible date has to end up as a message in dialogs_, not as an
        // exception in the test.
        dbui::guarded([&] { window().stammdaten()->NchstenTermin1()->trigger(); });
    }
    QString stored(const QString& field)
    {
        // Refreshed before reading, so that the check sees the record as stored and not values
        // held from before.
        machines().refresh();
        return machines().fieldByName(field)->asString();
    }
};

TEST_F(TerminTest, DatesMoveOnByTheirIntervalWithTheirMessages)
{
    struct Case {
        QString edit, field, interval;
        QVariant before;
        int months;
        QString after, message;
    };
    // The two rows of operating hours fix the rounding of halves to the even number: 1500.5 + 250
    // = 1750.5 gives 1750, but 1501.5 + 250 = 1751.5 gives 1752. An interval of 0 counts as a
    // defined interval: the date stays and success is still reported.
    const QList<Case> cases{
        {u"EditTuevTermin"_s, u"TÜVTermin"_s, u"TÜVTIntervall"_s, QDate(2004, 3, 15), 24,
         u"15.03.2006"_s, u"TÜV-Termin erfolgreich fortgeschrieben."_s},
        {u"EditUVVTermin"_s, u"UVVTermin"_s, u"UVVTIntervall"_s, QDate(2004, 11, 15), 3,
         u"15.02.2005"_s, u"UVV Termin erfolgreich fortgeschrieben."_s},
        {u"EditWartungKleinTermin"_s, u"WartungKleinTermin"_s, u"WartungKleinTIntervall"_s,
         QDate(2004, 5, 20), 0, u"20.05.2004"_s,
         u"Kleine Wartungstermin erfolgreich fortgeschrieben."_s},
        {u"EditWartungGrossTermin"_s, u"WartungGrossTermin"_s, u"WartungGrossTIntervall"_s,
         QDate(2004, 2, 29), 48, u"29.02.2008"_s,
         u"Große Wartungstermin erfolgreich fortgeschrieben."_s},
        {u"EditBetriebsstundenTermin"_s, u"BetriebsstundenTermin"_s, u"BetriebsstundenTIntervall"_s,
         1500.5, 250, u"1750"_s, u"Betriebsstunden erfolgreich fortgeschrieben."_s},
        {u"EditBetriebsstundenTermin"_s, u"BetriebsstundenTermin"_s, u"BetriebsstundenTIntervall"_s,
         1501.5, 250, u"1752"_s, u"Betriebsstunden erfolgreich fortgeschrieben."_s},
        {u"EditFreierTermin2"_s, u"FreierTermin2"_s, u"FreierT2Intervall"_s, QDate(2004, 1, 10), 12,
         u"10.01.2005"_s, u"Kranprüfung erfolgreich fortgeschrieben."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.edit + u' ' + c.after));
        startWith(c.field, c.before, c.interval, c.months, u"Kranprüfung"_s);
        rollForward(c.edit);
        EXPECT_EQ(stored(c.field), c.after);
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Information);
        EXPECT_EQ(dialogs_.messages[0].text, c.message);
        // The program goes first, then the connections, then the file, so that the next startWith
        // begins with a new database and finds no machine of this case.
        program_.reset();
        engine::Session::defaultSession().closeDatabases();
        QFile::remove(install_.dataDir() + u"/kestrova.sqlite"_s);
        dialogs_.messages.clear();
    }
}

TEST_F(TerminTest, AnImpossibleDateIsRefusedAndChangesNothing)
{
    startWith(u"TÜVTermin"_s, QDate(2004, 1, 31), u"TÜVTIntervall"_s, 1);
    rollForward(u"EditTuevTermin"_s);
    EXPECT_EQ(stored(u"TÜVTermin"_s), u"31.01.2004"_s);
    // A refused date must not leave the record in edit mode.
    EXPECT_EQ(machines().state(), engine::TableState::Browse);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(dialogs_.messages[0].text, u"Ungültiges Argument zum Codieren des Datums"_s);
}

// Both halves expect the same sentence; the inserted name comes from NameFreitermin2 for the free
// appointment and is "UVV Termin" for the other.
TEST_F(TerminTest, AMissingDateOrIntervalIsNamedInTheWarning)
{
    // the machine has a date, the settings have no interval
    startWith(u"FreierTermin2"_s, QDate(2004, 1, 10), u"FreierT2Intervall"_s, QVariant(),
              u"Kranprüfung"_s);
    rollForward(u"EditFreierTermin2"_s);
    EXPECT_EQ(stored(u"FreierTermin2"_s), u"10.01.2004"_s);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(
        dialogs_.messages[0].text,
        u"Terminfortschreibung nicht möglich - Sie haben entweder keinen Kranprüfung eingetragen oder kein entsprechendes Terminintervall im Einstellungen-Formular definiert."_s);
    dialogs_.messages.clear();
    // no UVV date at all
    rollForward(u"EditUVVTermin"_s);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(
        dialogs_.messages[0].text,
        u"Terminfortschreibung nicht möglich - Sie haben entweder keinen UVV Termin eingetragen oder kein entsprechendes Terminintervall im Einstellungen-Formular definiert."_s);
}

TEST_F(TerminTest, ReadOnlyUsersAreRefused)
{
    startWith(u"TÜVTermin"_s, QDate(2004, 3, 15), u"TÜVTIntervall"_s, 24);
    // Set after startWith has stored a valid date and interval, so that the missing right is what
    // stops the roll.
    NurLeserechte = true;
    rollForward(u"EditTuevTermin"_s);
    EXPECT_EQ(stored(u"TÜVTermin"_s), u"15.03.2004"_s);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs_.messages[0].text, u"Sie haben nur Leserechte!"_s);
}
