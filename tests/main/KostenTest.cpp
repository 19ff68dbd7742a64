// The tab " Var. Kosten": booking, saving and deleting cost lines, the views by month and
// year, and the record rules as the user meets them in the main window.

#include "MainFixture.h"

#include "data/MonateUndJahre.h"
#include "dbui/controls/DBEdit.h"
#include "dbui/controls/DBGrid.h"
#include "dbui/controls/DBLookupComboBox.h"
#include "dbui/navigator/NavButton.h"
#include "engine/Database.h"
#include "main/GuardedTabWidget.h"
#include "main/KostenSeite.h"
#include "main/StammdatenSeite.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

using dbui::Button;
using dbui::MessageKind;
using dbui::NavButton;
using engine::TableState;

namespace {

// Books cost lines for a machine by three routes, namely the tab's buttons, typing into grid cells
// and posting straight into the table, and checks the rules, views and follow-up questions. A
// Zeile holds the texts of one line; startMit passes each one to buche before it opens the tab.
// The questions belong to posting the record and not to the buttons, so buche can raise them too,
// and their answers have to be queued before it is called.
struct Zeile {
    QString datum;
    // The defaults give a line that posts without a question: it has hours, no appointment code
    // and exactly one kind of cost. A test that needs only dates can name just the date.
    QString stunden = u"1"_s;
    QString code = {};
    QString feld = u"ReparaturKosten"_s;
    QString betrag = u"10"_s;
};

} // namespace

// The helpers reach through the window and the data module at each call, so start() or startMit
// has to run before they are used.
class KostenTest : public MainWindowTest {
protected:
    // One machine "M1" in change mode, with the given cost lines.
    void startMit(const QList<Zeile>& zeilen, const std::function<void(TDataModule1&)>& mehr = {})
    {
        start([&](TDataModule1& dm) {
            addMachines(dm, {{u"M1"_s}});
            // Without this setting the window starts in read mode, where the three buttons of the
            // tab are disabled.
            setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
            if (mehr)
                mehr(dm);
            // mehr may have moved the table, for example by adding M2. Cost lines go to the
            // current machine, so M1 is made current again before any are booked.
            ASSERT_TRUE(dm.TTblMain->locate(u"IdentNummer"_s, u"M1"_s, {}));
            for (const Zeile& z : zeilen)
                buche(*dm.TTblVarKosten, z);
        });
        ASSERT_TRUE(window().inChangeMode());
        // The tab is requested, not forced, so the assert below checks that the window really went
        // there.
        window().PageCtrlMain()->requestCurrentIndex(3);
        ASSERT_EQ(window().PageCtrlMain()->currentWidget(), window().TabKosten());
        dialogs_.messages.clear();
    }
    // Fills and posts a line in one go, so the rules for saving apply as they do for the user.
    // Afterwards the table stands on the booked line, which lets a test read its fields with feld.
    static void buche(engine::Table& t, const Zeile& z)
    {
        t.append();
        t.fieldByName(u"BelegDatum"_s)->setAsString(z.datum);
        t.fieldByName(u"Betriebsstunden"_s)->setAsString(z.stunden);
        // The code goes in through NachschlagDummyFeld and arrives in TerminKz, the field that the
        // tests read back.
        t.fieldByName(u"NachschlagDummyFeld"_s)->setAsString(z.code);
        t.fieldByName(z.feld)->setAsString(z.betrag);
        t.post();
    }
    TKostenSeite& seite() { return *window().kosten(); }
    dbui::DBGrid& grid() { return *seite().TDBGridVarKosten(); }
    engine::Table& kosten() { return *DataModule1->TTblVarKosten; }
    QString feld(const QString& name) { return kosten().fieldByName(name)->asString(); }
    QString spalte() { return grid().columnField(grid().selectedColumn())->fieldName(); }
    QStringList texte() const
    {
        QStringList out;
        for (const auto& m : dialogs_.messages)
            out << m.text;
        return out;
    }
    // Reads what the current filter lets through and leaves the cursor at the end of the table, so
    // a test that needs a certain line has to go there again afterwards.
    QStringList sichtbareDaten()
    {
        QStringList out;
        for (kosten().first(); !kosten().eof(); kosten().next())
            out << feld(u"BelegDatum"_s);
        return out;
    }
    // A mouse click on a disabled button has no effect. The assert names the button here instead
    // of leaving a later check to fail for no visible reason.
    void click(QPushButton* button)
    {
        ASSERT_TRUE(button->isEnabled()) << qPrintable(button->objectName());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Types into the grid's current cell as a user does and commits with Return.
    void tippe(const QString& field, const QString& text)
    {
        QCoreApplication::processEvents(); // the grid follows the cursor to a new line late
        grid().setFocus();
        TKostenSeite::GridSpalteWaehlen(grid(), field);
        // The first character goes to the grid, which opens the cell's editor with it, and the
        // rest goes to that editor. For "12,5" the grid gets "1" and the editor "2,5" and Return.
        QTest::keyClicks(&grid(), text.left(1));
        QWidget* editor = grid().cellEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    GermanNumbers deutsch_; // amounts as a German user types and reads them
};

TEST_F(KostenTest, TheTabHasItsControls)
{
    startMit({{u"02.03.2004"_s}, {u"17.11.2004"_s, u"250"_s, {}, u"Benzinkosten"_s, u"83,40"_s}});
    EXPECT_EQ(seite().objectName(), u"TabKosten"_s);
    EXPECT_EQ(&grid(), find<dbui::DBGrid>(u"TDBGridVarKosten"_s));
    const QList<std::tuple<QPushButton*, QString, QString>> buttons{
        {seite().TBtnVarKostenNeu(), u"&Neu"_s, u"Fügt einen leeren Kostendatensatz ein"_s},
        {seite().TBtnVarKostenSpeichern(), u"&Speichern"_s,
         u"Speichert den neuen oder geänderten Kostendatensatz"_s},
        {seite().TBtnVarKostenLoeschen(), u"&Löschen"_s,
         u"Löscht den markierten Kostendatensatz"_s}};
    for (const auto& [button, text, hint] : buttons) {
        EXPECT_EQ(button->text(), text);
        EXPECT_EQ(button->toolTip(), hint);
        EXPECT_TRUE(button->isEnabled());
    }
    QGroupBox* sicht = seite().RadioGrpKostenSicht();
    EXPECT_EQ(sicht->title(), u"Sicht"_s);
    EXPECT_EQ(sicht->toolTip(), u"Bestimmen Sie die sichtbaren Kostendatensätze"_s);
    QStringList items;
    for (QRadioButton* r : sicht->findChildren<QRadioButton*>())
        items << r->text();
    EXPECT_EQ(items, (QStringList{u"Alle"_s, u"akt.Monat"_s, u"Jahr"_s}));
    // Index 0 is "Alle", 1 the current month and 2 the year; the other tests switch the view by
    // these numbers.
    EXPECT_EQ(seite().itemIndex(), 0);
    QComboBox* jahr = seite().CmbBoxKostenJahr();
    EXPECT_FALSE(jahr->isEditable());
    // The year matters only in the view "Jahr", so the box is disabled while "Alle" is on.
    EXPECT_FALSE(jahr->isEnabled());
    EXPECT_EQ(jahr->toolTip(), u"Wählen Sie das Jahr für die sichtbaren Kostendatensätze"_s);
    QStringList jahre;
    for (int i = 0; i < jahr->count(); ++i)
        jahre << jahr->itemText(i);
    EXPECT_EQ(jahre, Jahresliste());
    EXPECT_EQ(jahr->currentIndex(), Jahresliste().indexOf(window().StartJahrText));
    EXPECT_EQ(QApplication::focusWidget(), &grid()); // entering the tab focuses the grid
    EXPECT_EQ(grid().tableModel()->rowCount(), 2);

    // A picture of the window is written only when the variable is set. No check depends on it.
    if (qEnvironmentVariableIsSet("KESTROVA_SCREENSHOT"))
        window().grab().save(u"/tmp/kestrova-kosten.png"_s);
}

TEST_F(KostenTest, ButtonsFollowTheReadMode)
{
    // Uses start directly, since startMit would put the window into change mode.
    start([](TDataModule1& dm) { addMachines(dm, {{u"M1"_s}}); });
    ASSERT_FALSE(window().inChangeMode());
    for (QPushButton* b : {seite().TBtnVarKostenNeu(), seite().TBtnVarKostenSpeichern(),
                           seite().TBtnVarKostenLoeschen()})
        EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());
}

TEST_F(KostenTest, NewProposesTheDateOfTheLastLine)
{
    // M1's lines are booked out of order, 10.05. before 01.02., so the expected 10.05. is the
    // later date but not the later booking.
    startMit({{u"10.05.2004"_s}, {u"01.02.2004"_s}},
             [](TDataModule1& dm) { addMachines(dm, {{u"M2"_s}}); });
    struct Case {
        QString machine;
        QDate erwartet;
    };
    // M1: the last line in key order, not the last one booked; M2 has no lines
    const QList<Case> cases{{u"M1"_s, QDate(2004, 5, 10)}, {u"M2"_s, QDate::currentDate()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.machine));
        ASSERT_TRUE(machines().locate(u"IdentNummer"_s, c.machine, {}));
        click(seite().TBtnVarKostenNeu());
        EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(texte().join(u'|'));
        EXPECT_EQ(kosten().state(), TableState::Insert);
        EXPECT_EQ(kosten().fieldByName(u"BelegDatum"_s)->asDate(), c.erwartet);
        EXPECT_EQ(feld(u"IdentNummer"_s), c.machine);
        EXPECT_EQ(QApplication::focusWidget(), &grid());
        EXPECT_EQ(spalte(), u"BelegDatum"_s);
        // the scratch table is idle again
        EXPECT_FALSE(DataModule1->TTblVar->isActive());
        EXPECT_TRUE(DataModule1->TTblVar->databaseName().isEmpty());
        EXPECT_EQ(DataModule1->TTblVar->masterSource(), nullptr);
        // Drops the pending line, so the table is back in browse state before the next machine is
        // looked up.
        click(seite().TBtnVarKostenLoeschen());
        EXPECT_EQ(kosten().state(), TableState::Browse);
    }
}

// Takes one new line through the refusals in turn, mending one thing at a time: no amount, two
// kinds of cost, no date, no hours. Each refusal has to select the column that needs attention and
// leave the line open.
TEST_F(KostenTest, SavingRunsTheRulesWithTheirColumns)
{
    startMit({});
    click(seite().TBtnVarKostenNeu());
    click(seite().TBtnVarKostenSpeichern());
    EXPECT_EQ(texte(),
              QStringList{u"Bitte geben Sie noch die Kosten in die entsprechende Spalte ein."_s});
    EXPECT_EQ(spalte(), u"ReparaturKosten"_s);
    EXPECT_EQ(QApplication::focusWidget(), &grid());
    EXPECT_EQ(kosten().state(), TableState::Insert);

    tippe(u"ReparaturKosten"_s, u"12,5"_s);
    // A zero counts as an entry. 12,5 in one column and 0 in another are two kinds of cost, so the
    // second field has to be cleared and not just set to zero.
    tippe(u"ReifenKosten"_s, u"0"_s);
    click(seite().TBtnVarKostenSpeichern());
    EXPECT_EQ(texte().last(), u"Bitte geben Sie nur eine Kostenart pro Zeile ein."_s);
    EXPECT_EQ(spalte(), u"ReparaturKosten"_s);
    kosten().fieldByName(u"ReifenKosten"_s)->clear();

    kosten().fieldByName(u"BelegDatum"_s)->clear();
    click(seite().TBtnVarKostenSpeichern());
    EXPECT_EQ(
        texte().last(),
        u"Bitte geben Sie ein Datum ein, da sonst eine zeiltliche Zuordnung der Kosten nicht möglich ist"_s);
    EXPECT_EQ(spalte(), u"BelegDatum"_s);
    tippe(u"BelegDatum"_s, u"15.03.2004"_s);

    // no hours: Yes keeps the line with the hours column selected, No stores it
    dialogs_.messages.clear();
    dialogs_.queueAnswer(Button::Yes);
    click(seite().TBtnVarKostenSpeichern());
    EXPECT_EQ(
        texte(),
        QStringList{u"Möchten Sie bei diesem Kostendatensatz keine Betriebsstunden eingeben"_s});
    EXPECT_EQ(dialogs_.messages[0].buttons, (QList<Button>{Button::Yes, Button::No}));
    EXPECT_EQ(spalte(), u"Betriebsstunden"_s);
    EXPECT_EQ(kosten().state(), TableState::Insert);
    dialogs_.queueAnswer(Button::No);
    click(seite().TBtnVarKostenSpeichern());
    EXPECT_EQ(kosten().state(), TableState::Browse);
    EXPECT_EQ(kosten().recordCount(), 1);
    // Year and month are never entered here; they come from the date 15.03.2004 when the line is
    // saved.
    EXPECT_EQ(feld(u"Jahr"_s), u"2004"_s);
    EXPECT_EQ(feld(u"Monat"_s), u"März"_s);
    EXPECT_DOUBLE_EQ(kosten().fieldByName(u"ReparaturKosten"_s)->asFloat(), 12.5);

    // in browse state "Speichern" does nothing
    dialogs_.messages.clear();
    click(seite().TBtnVarKostenSpeichern());
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(KostenTest, ThousandsTypedInACellAndAFileThatRefusesTheLine)
{
    startMit({});
    click(seite().TBtnVarKostenNeu());
    // With hours entered, saving does not ask about them, so the only message to come later is the
    // database error.
    tippe(u"Betriebsstunden"_s, u"10"_s);
    // The point groups thousands in German notation: "1.250" means 1250 and not 1.25, and
    // "1.250,50" means 1250.5.
    tippe(u"ReparaturKosten"_s, u"1.250"_s);
    EXPECT_DOUBLE_EQ(kosten().fieldByName(u"ReparaturKosten"_s)->asFloat(), 1250);
    tippe(u"ReparaturKosten"_s, u"1.250,50"_s);
    EXPECT_DOUBLE_EQ(kosten().fieldByName(u"ReparaturKosten"_s)->asFloat(), 1250.5);

    // a database error is shown with its own text; the line stays open to try again
    DataModule1->TTblVarKosten->database()->exec(
        u"CREATE TRIGGER gesperrt BEFORE INSERT ON kfzvar "
        "BEGIN SELECT RAISE(ABORT, 'database is locked'); END"_s);
    dialogs_.messages.clear();
    click(seite().TBtnVarKostenSpeichern());
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
    // The trigger raises SQLite's own wording for a locked database, and the user gets the German
    // sentence about another program instead.
    EXPECT_TRUE(dialogs_.messages[0].text.contains(u"von einem anderen Programm benutzt"_s))
        << qPrintable(dialogs_.messages[0].text);
    EXPECT_EQ(kosten().state(), TableState::Insert);
    // The open line is not counted until it has been posted.
    EXPECT_EQ(kosten().recordCount(), 0);

    // With the trigger gone the same line is saved at the second try, and its amount shows that
    // the failed attempt lost nothing of what was typed.
    DataModule1->TTblVarKosten->database()->exec(u"DROP TRIGGER gesperrt"_s);
    click(seite().TBtnVarKostenSpeichern());
    EXPECT_EQ(kosten().state(), TableState::Browse);
    EXPECT_DOUBLE_EQ(kosten().fieldByName(u"ReparaturKosten"_s)->asFloat(), 1250.5);
}

TEST_F(KostenTest, ATypedValueThatDoesNotFitIsRefusedAndKept)
{
    struct Case {
        QString field, typed, message;
    };
    // February has no 31st in any year, so the second text has the form of a date but is not one.
    // Each message begins by quoting the text as it was typed.
    const QList<Case> cases{
        {u"ReparaturKosten"_s, u"zwanzig"_s, u"'zwanzig' ist keine gültige Zahl für das Feld "_s},
        {u"BelegDatum"_s, u"31.02.2004"_s,
         u"'31.02.2004' ist kein gültiges Datum für das Feld "_s}};
    startMit({});
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.field));
        click(seite().TBtnVarKostenNeu());
        dialogs_.messages.clear();
        // tippe ends with Return, so the refusal already comes when the cell is committed and not
        // only on saving.
        tippe(c.field, c.typed);
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
        EXPECT_TRUE(dialogs_.messages[0].text.startsWith(c.message))
            << qPrintable(dialogs_.messages[0].text);
        // After the refusal the editor is still open with the typed text, so the user can correct
        // it instead of starting again.
        auto* editor = qobject_cast<QLineEdit*>(grid().cellEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), c.typed);

        click(seite().TBtnVarKostenSpeichern()); // refused again, the line stays
        EXPECT_EQ(kosten().state(), TableState::Insert);
        EXPECT_EQ(kosten().recordCount(), 0);
        EXPECT_EQ(qobject_cast<QLineEdit*>(grid().cellEditor())->text(), c.typed);
        // Escape gives up the refused text, then the delete button drops the pending line, so the
        // next case begins in browse state.
        QTest::keyClick(grid().cellEditor(), Qt::Key_Escape);
        click(seite().TBtnVarKostenLoeschen());
        EXPECT_EQ(kosten().state(), TableState::Browse);
    }
}

TEST_F(KostenTest, DeletingAPendingOrASavedLine)
{
    startMit({{u"02.03.2004"_s}, {u"05.04.2004"_s}});
    click(seite().TBtnVarKostenNeu());
    // A line that was never saved is dropped without a question, and both saved lines remain.
    click(seite().TBtnVarKostenLoeschen());
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    EXPECT_EQ(kosten().state(), TableState::Browse);
    EXPECT_EQ(kosten().recordCount(), 2);

    // Puts the cursor on 02.03.2004, so the line that remains after Yes is 05.04.2004.
    kosten().first();
    const QString frage = u"Möchten Sie den markierten Kostendatensatz wirklich löschen"_s;
    dialogs_.queueAnswer(Button::No);
    click(seite().TBtnVarKostenLoeschen());
    EXPECT_EQ(texte(), QStringList{frage});
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(kosten().recordCount(), 2);

    dialogs_.queueAnswer(Button::Yes);
    click(seite().TBtnVarKostenLoeschen());
    EXPECT_EQ(texte(), (QStringList{frage, frage}));
    EXPECT_EQ(sichtbareDaten(), QStringList{u"05.04.2004"_s});
}

TEST_F(KostenTest, ViewsFilterByMonthAndYear)
{
    const QString heute = QDate::currentDate().toString(u"dd.MM.yyyy"_s);
    // The month view goes by the year and month the window started with, so one line has to carry
    // today's date. The other three lie in 2003 and 2004 and must stay out of it.
    startMit({{u"02.03.2004"_s}, {u"05.04.2004"_s}, {u"09.09.2003"_s}, {heute}});
    QComboBox* jahr = seite().CmbBoxKostenJahr();
    const QString alle = DataModule1->TTblVarKosten->filter();
    EXPECT_TRUE(alle.isEmpty());

    seite().setItemIndex(1);
    // The month view compares year and month as quoted texts, while the year view below uses a
    // bare number. The filter is compared as text, so these details count.
    EXPECT_EQ(kosten().filter(), u"(Jahr = '"_s + window().StartJahrText + u"') and (Monat = '"_s +
                                     window().StartMonatName + u"')"_s);
    EXPECT_EQ(sichtbareDaten(), QStringList{heute});
    EXPECT_FALSE(jahr->isEnabled());

    // the year box does nothing outside the view "Jahr"
    jahr->setCurrentText(u"2004"_s);
    EXPECT_EQ(sichtbareDaten(), QStringList{heute});

    // The year 2004 picked during the month view had no effect then, but the box kept it, and it
    // becomes the filter as soon as the view "Jahr" is on.
    seite().setItemIndex(2);
    EXPECT_TRUE(jahr->isEnabled());
    EXPECT_EQ(kosten().filter(), u"Jahr = 2004"_s);
    EXPECT_TRUE(kosten().filtered());
    EXPECT_EQ(sichtbareDaten(), (QStringList{u"02.03.2004"_s, u"05.04.2004"_s}));
    jahr->setCurrentText(u"2003"_s);
    EXPECT_EQ(sichtbareDaten(), QStringList{u"09.09.2003"_s});
    // A year without lines is a valid choice and simply gives an empty view.
    jahr->setCurrentText(u"1995"_s);
    EXPECT_TRUE(sichtbareDaten().isEmpty());

    seite().setItemIndex(0);
    EXPECT_FALSE(jahr->isEnabled());
    EXPECT_FALSE(kosten().filtered());
    EXPECT_EQ(kosten().recordCount(), 4);
    EXPECT_EQ(jahr->currentText(), u"1995"_s); // kept across views
}

TEST_F(KostenTest, NewSwitchesTheViewBackToAll)
{
    startMit({{u"02.03.2004"_s}, {u"09.09.2003"_s}});
    for (int sicht : {1, 2}) {
        SCOPED_TRACE(sicht);
        // The year is set before the view, so view 2 opens with 2003 at once.
        seite().CmbBoxKostenJahr()->setCurrentText(u"2003"_s);
        seite().setItemIndex(sicht);
        // View 1 shows neither of the two old lines and view 2 only the one from 2003. The assert
        // makes sure that something is hidden before "Neu" has to bring it back.
        ASSERT_LT(kosten().recordCount(), 2);
        click(seite().TBtnVarKostenNeu());
        EXPECT_EQ(seite().itemIndex(), 0);
        EXPECT_FALSE(seite().CmbBoxKostenJahr()->isEnabled());
        EXPECT_FALSE(kosten().filtered());
        EXPECT_EQ(grid().tableModel()->rowCount(), 3); // both lines and the new one
        // Discards the new line, so the second pass starts from two lines again and can expect
        // three.
        click(seite().TBtnVarKostenLoeschen());
    }
}

TEST_F(KostenTest, HoursAreCarriedOverUpwardsOnly)
{
    startMit({{u"01.01.2004"_s, u"500"_s}});
    // Booking the line in startMit has already carried its 500 hours over to the machine.
    EXPECT_DOUBLE_EQ(machines().fieldByName(u"Betriebsstunden"_s)->asFloat(), 500);
    // The cases build on each other, since the machine keeps the value between them: 450 is below
    // 500 and 500 is equal, so both leave it alone, and 620 raises it.
    const QList<std::pair<QString, double>> cases{
        {u"450"_s, 500}, {u"500"_s, 500}, {u"620"_s, 620}};
    for (const auto& [stunden, erwartet] : cases) {
        SCOPED_TRACE(qPrintable(stunden));
        buche(kosten(), {u"02.01.2004"_s, stunden});
        EXPECT_DOUBLE_EQ(machines().fieldByName(u"Betriebsstunden"_s)->asFloat(), erwartet);
        // The new hours are saved with the machine; its record is not left in edit state.
        EXPECT_EQ(machines().state(), TableState::Browse);
    }
}

TEST_F(KostenTest, EachAppointmentCodeAsksItsQuestion)
{
    startMit({}, [](TDataModule1& dm) {
        // The name of a free appointment goes straight into the question. FT2 asks about
        // "Kranprüfung", FT3 with its empty name leaves two blanks in a row, and FT1, which is not
        // set here, asks about "Freier Termin1".
        setSetting(dm.TTblEinstellungenAllgem, u"NameFreitermin2"_s, u"Kranprüfung"_s);
        setSetting(dm.TTblEinstellungenAllgem, u"NameFreitermin3"_s, QString());
        // Lower-case "tuv" becomes a code of its own next to "TUV". It is accepted in a line but
        // brings no question, which shows that letter case counts when the codes are compared.
        dm.TTblBetriebsstunden->insertRecord({u"tuv"_s, u"klein geschrieben"_s});
    });
    struct Case {
        QString code, frage; // empty: no question
    };
    const QList<Case> cases{
        {u"TUV"_s, u"Möchten Sie den TÜV-Termin fortschreiben"_s},
        {u"UVV"_s, u"Möchten Sie den UVV-Termin fortschreiben"_s},
        {u"KLW"_s, u"Möchten Sie den Kleine Wartung Termin fortschreiben"_s},
        {u"GRW"_s, u"Möchten Sie den Große Wartung Termin fortschreiben"_s},
        {u"FT1"_s, u"Möchten Sie den Freier Termin1 fortschreiben"_s},
        {u"FT2"_s, u"Möchten Sie den Kranprüfung fortschreiben"_s},
        {u"FT3"_s, u"Möchten Sie den  fortschreiben"_s},
        {u"BST"_s, u"Möchten Sie den Betriebsstundentermin fortschreiben"_s},
        {u"tuv"_s, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.code));
        dialogs_.messages.clear();
        // An answer is queued only where a question is expected, so no pending answer after the
        // booking means that the question was really asked.
        if (!c.frage.isEmpty())
            dialogs_.queueAnswer(Button::No);
        buche(kosten(), {u"01.06.2004"_s, u"1"_s, c.code});
        EXPECT_EQ(feld(u"TerminKz"_s), c.code);
        EXPECT_EQ(dialogs_.pendingAnswers(), 0);
        if (c.frage.isEmpty()) {
            EXPECT_TRUE(dialogs_.messages.isEmpty());
        } else {
            EXPECT_EQ(texte(), QStringList{c.frage});
            EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Confirmation);
            EXPECT_EQ(dialogs_.messages[0].buttons, (QList<Button>{Button::Yes, Button::No}));
        }
    }
}

TEST_F(KostenTest, YesRollsTheAppointmentForward)
{
    startMit({}, [](TDataModule1& dm) {
        setSetting(dm.TTblEinstellungenAllgem, u"NameFreitermin2"_s, u"Kranprüfung"_s);
        setSetting(dm.TTblMain, u"TÜVTermin"_s, QDate(2004, 3, 15));
        setSetting(dm.TTblMain, u"FreierTermin2"_s, QDate(2005, 1, 31));
    });
    struct Case {
        QString code, feld;
        QDate neu;
        QString meldung;
    };
    // The step is counted from the old appointment and not from the booking date 01.06.2004: TUV
    // goes two years on from 15.03.2004 to 15.03.2006, FT2 one year on from 31.01.2005 to
    // 31.01.2006.
    const QList<Case> cases{{u"TUV"_s, u"TÜVTermin"_s, QDate(2006, 3, 15),
                             u"TÜV-Termin erfolgreich fortgeschrieben."_s},
                            {u"FT2"_s, u"FreierTermin2"_s, QDate(2006, 1, 31),
                             u"Kranprüfung erfolgreich fortgeschrieben."_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.code));
        dialogs_.messages.clear();
        dialogs_.queueAnswer(Button::Yes);
        buche(kosten(), {u"01.06.2004"_s, u"1"_s, c.code});
        // The first message is the question, the second the report of success. The assert keeps
        // the index below within the list.
        ASSERT_EQ(dialogs_.messages.size(), 2) << qPrintable(texte().join(u'|'));
        EXPECT_EQ(dialogs_.messages[1].kind, MessageKind::Information);
        EXPECT_EQ(dialogs_.messages[1].text, c.meldung);
        EXPECT_EQ(machines().fieldByName(c.feld)->asDate(), c.neu);
        EXPECT_EQ(machines().state(), TableState::Browse);
    }

    // read-only users are refused, and nothing moves
    NurLeserechte = true;
    dialogs_.messages.clear();
    dialogs_.queueAnswer(Button::Yes);
    buche(kosten(), {u"01.07.2004"_s, u"1"_s, u"TUV"_s});
    // The question is still asked; the refusal comes after Yes. The date therefore stays at
    // 15.03.2006, where the first case had moved it.
    EXPECT_EQ(texte(), (QStringList{u"Möchten Sie den TÜV-Termin fortschreiben"_s,
                                    u"Sie haben nur Leserechte!"_s}));
    EXPECT_EQ(machines().fieldByName(u"TÜVTermin"_s)->asDate(), QDate(2006, 3, 15));
}

TEST_F(KostenTest, NewGroupsAndLocationsJoinTheirLists)
{
    startMit({});
    // startMit ends on the cost tab, but the boxes for group and location are on the first one.
    window().PageCtrlMain()->requestCurrentIndex(0);
    dbui::DBLookupComboBox* gruppe = window().stammdaten()->DBLkpCmbBoxGruppe();
    dbui::DBLookupComboBox* standort = window().stammdaten()->DBLkpCmbBoxStandort();
    engine::Table& gruppen = *DataModule1->TTblGruppe;
    engine::Table& orte = *DataModule1->TblStandort;
    // The lists may already hold entries, so the checks compare with these counts and not with
    // fixed numbers.
    const int gruppenVorher = gruppen.recordCount(), orteVorher = orte.recordCount();

    // empty boxes add nothing
    machines().edit();
    // Changes a field that has nothing to do with the lists, so there is something to post while
    // both boxes stay empty.
    machines().fieldByName(u"Bezeichnung2"_s)->setAsString(u"x"_s);
    navigator().execute(NavButton::nbPost);
    EXPECT_EQ(machines().state(), TableState::Browse);
    EXPECT_EQ(gruppen.recordCount(), gruppenVorher);
    EXPECT_EQ(orte.recordCount(), orteVorher);

    machines().edit();
    // The text is typed in and not picked from the list. Posting the machine then adds it to the
    // groups and leaves the locations alone.
    gruppe->setEditText(u"Kran"_s);
    navigator().execute(NavButton::nbPost);
    EXPECT_EQ(machines().state(), TableState::Browse);
    EXPECT_TRUE(gruppen.findKey({u"Kran"_s}));
    EXPECT_EQ(orte.recordCount(), orteVorher);

    // a new machine with a taken number: its location stays in the list
    navigator().execute(NavButton::nbInsert);
    QTest::keyClicks(window().stammdaten()->EditIdentNr(), u"M1"_s);
    standort->setEditText(u"Hafen"_s);
    navigator().execute(NavButton::nbPost);
    // The number M1 already exists, so the machine is not saved and stays open for correction.
    EXPECT_EQ(machines().state(), TableState::Insert);
    EXPECT_TRUE(orte.findKey({u"Hafen"_s}));
    EXPECT_EQ(orte.recordCount(), orteVorher + 1);
}

TEST_F(KostenTest, AMachineWithoutNumberIsRefusedOnTheMasterTab)
{
    startMit({});
    window().PageCtrlMain()->requestCurrentIndex(0);
    dbui::DBEdit* ident = window().stammdaten()->EditIdentNr();
    machines().edit();
    machines().fieldByName(u"IdentNummer"_s)->clear();
    // Leaves the first tab with the edit still open, so the refused post has to bring the user
    // back to the number's box by itself.
    window().PageCtrlMain()->requestCurrentIndex(3);
    ASSERT_EQ(window().PageCtrlMain()->currentWidget(), window().TabKosten());
    navigator().execute(NavButton::nbPost);
    EXPECT_EQ(texte(),
              QStringList{u"Bitte geben Sie unbedingt eine Indentifikationsnummer ein oder brechen "
                          "Sie die Eingabe ab (X-Symboltaste)"_s});
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(window().PageCtrlMain()->currentWidget(), window().TabStammDaten());
    EXPECT_EQ(QApplication::focusWidget(), ident);
    // The edit is still open, so the number can be entered or the change cancelled.
    EXPECT_EQ(machines().state(), TableState::Edit);
}
