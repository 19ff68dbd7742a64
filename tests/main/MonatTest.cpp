// The tabs "Monatsauswertung" and "Monatsübersicht": a month's sums computed from the cost
// lines, storing them as the machine's month row, and the overview of the stored rows.

#include "MainFixture.h"

#include "data/MonateUndJahre.h"
#include "dbui/controls/DBGrid.h"
#include "dbui/navigator/NavButton.h"
#include "dbui/navigator/NavigatorBar.h"
#include "engine/Database.h"
#include "main/GuardedTabWidget.h"
#include "main/KostenSeite.h"
#include "main/MonatsauswertungSeite.h"
#include "main/MonatsuebersichtSeite.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

using dbui::Button;
using dbui::MessageKind;

namespace {

// The tests drive the month evaluation tab and the month overview tab through their real widgets,
// against a database filled anew for the test. startMit() has to come first: it writes machines,
// cost lines and month rows and opens the window the other helpers work on. A test then picks a
// machine with gehe(), opens a tab and computes with waehle(). Results are read back as label
// texts, as rows of the month table and as messages in dialogs_. Answers to questions must be
// queued before the click that asks them, and messages pile up until a test clears them.
struct Beleg {
    QString datum;
    QString stunden;
    // Field name and amount as typed text, such as "12,345". The default lets a line be written
    // with date and hours alone.
    QList<std::pair<QString, QString>> betraege = {};
};

// One stored month row in short form. startMit() writes gesamt twice, as the total and as the
// repair costs, and sets the other cost kinds to 0. That is why the overview test expects the
// repair sum to equal the total and the tyre sum to be 0,00.
struct Monatszeile {
    QString jahr;
    // Counted from 1 for January; Monatsname() turns it into the stored month text, so 3 gives
    // "März".
    int monat;
    double gesamt;
    double liter;
};

} // namespace

class MonatTest : public MainWindowTest {
protected:
    // Machines with cost lines and stored month rows, in change mode. The lines are written
    // as data a user booked earlier, without the booking rules (some keep fields empty).
    void startMit(const QMap<QString, QList<Beleg>>& belege,
                  const QMap<QString, QList<Monatszeile>>& monate = {})
    {
        // The filling runs inside start(). An ASSERT that fails in here leaves just this lambda,
        // so the rest of the data would then be missing.
        start([&](TDataModule1& dm) {
            QList<Machine> liste;
            for (const QString& ident : belege.keys())
                liste.append({ident});
            // A machine may appear in both maps, as M1 does in AFailedInsertKeepsTheOldRow, and
            // must still be created a single time.
            for (const QString& ident : monate.keys())
                if (!belege.contains(ident))
                    liste.append({ident});
            addMachines(dm, liste);
            // Despite its name, the value true makes the program start in change mode, as long as
            // the user's rights allow it. The assertion after start() depends on this.
            setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
            // The three handlers must be off before the first post, or lines with empty fields
            // would run into the booking rules. startMit() does not put them back.
            dm.TTblVarKosten->beforePost = nullptr;
            dm.TTblVarKosten->afterPost = nullptr;
            dm.TTblVarKosten->whileStoring = nullptr;
            for (const auto& [ident, zeilen] : belege.asKeyValueRange()) {
                // The cost lines below set no machine number. They get it from the current record
                // of TTblMain, so the machine has to be found before anything is appended.
                ASSERT_TRUE(dm.TTblMain->locate(u"IdentNummer"_s, ident, {}));
                for (const Beleg& b : zeilen) {
                    engine::Table& t = *dm.TTblVarKosten;
                    t.append();
                    t.fieldByName(u"BelegDatum"_s)->setAsString(b.datum);
                    t.fieldByName(u"Betriebsstunden"_s)->setAsString(b.stunden);
                    for (const auto& [feld, betrag] : b.betraege)
                        t.fieldByName(feld)->setAsString(betrag);
                    t.post();
                }
            }
            // These rows carry the machine number as their first value, so no machine needs to be
            // located. The values are given by position and must follow the field order of the
            // month table: number, year, month, month name, the costs, then litres and hours.
            for (const auto& [ident, zeilen] : monate.asKeyValueRange())
                for (const Monatszeile& z : zeilen)
                    dm.TTblMonatKosten->insertRecord({ident, z.jahr, z.monat, Monatsname(z.monat),
                                                      z.gesamt, z.gesamt, 0, 0, 0, 0, 0, 0, 0,
                                                      z.liter, 0});
        });
        // Storing and deleting are enabled in change mode alone, so most tests here would be
        // pointless without it.
        ASSERT_TRUE(window().inChangeMode());
        // as if the program had started in a year of the lists
        auswertung().vorwaehlen(3, u"2004"_s);
        uebersicht().jahrVorwaehlen(u"2004"_s);
        // Anything reported while starting is dropped, so that a test can count its messages from
        // zero.
        dialogs_.messages.clear();
    }
    TMonatsauswertungSeite& auswertung() { return *window().monatsauswertung(); }
    TMonatsuebersichtSeite& uebersicht() { return *window().monatsuebersicht(); }
    // Chooses month and year as the user does; each choice recomputes.
    void waehle(int monat, const QString& jahr)
    {
        // The list starts with January at index 0, so month 3 is index 2.
        auswertung().CmbBoxMonatsauswertungMonat()->setCurrentIndex(monat - 1);
        QComboBox* jahre = auswertung().CmbBoxMonatsauswertungJahr();
        // findText() gives -1 for a year that is not in the list, which would leave the box
        // without a choice. The year passed in therefore has to be one of the entries.
        jahre->setCurrentIndex(jahre->findText(jahr));
        // A box already standing on the wanted entry sends no change signal, so the click makes
        // sure of a fresh computation even when month and year stay the same.
        auswertung().TBtnMonatsauswertungBerechnen()->click();
    }
    QString text(const QString& label) { return find<QLabel>(label)->text(); }
    // Gives the rows as "month year total", for example "April 2004 9", in table order. It sees
    // what the table currently offers: with M1 current, the rows of M2 are missing. The loop
    // leaves the table behind its last row, so callers go back with first() before they read or
    // delete a record.
    QStringList gespeicherteMonate()
    {
        engine::Table& monat = *DataModule1->TTblMonatKosten;
        QStringList out;
        for (monat.first(); !monat.eof(); monat.next())
            out << monat.fieldByName(u"AuswMonatText"_s)->asString() + u' ' +
                       monat.fieldByName(u"AuswJahr"_s)->asString() + u' ' +
                       monat.fieldByName(u"GesamtKosten"_s)->asString();
        return out;
    }

    // As a member it is in force for the whole test body, including the texts startMit() feeds
    // into the fields.
    GermanNumbers deutsch_; // amounts as a German user types and reads them
};

// Runs a table of cases through one window and compares the eight cost labels, both totals, the
// litres and the hours. The month decides which amounts count, while the hours are the highest
// reading among the machine's lines, whatever their date.
TEST_F(MonatTest, MonthSumsFromTheCostLines)
{
    // 0.1 has no exact binary form, so adding it thirty times as a double drifts away from 3. The
    // case guards the exact decimal sum.
    QList<Beleg> dreissigmal;
    // The day is padded to two digits, so 1 becomes "01.03.2004".
    for (int tag = 1; tag <= 30; ++tag)
        dreissigmal.append({u"%1.03.2004"_s.arg(tag, 2, 10, QLatin1Char('0')),
                            u"1"_s,
                            {{u"ReparaturKosten"_s, u"0,10"_s}}});
    // ANDERE has lines in March 2004, April 2004 and March 2003, so a match on month or year alone
    // would give a wrong sum. LEER has a line without hours and one without a date. ALLE uses a
    // different amount for each kind, so that two swapped labels would show.
    startMit({{u"FEST"_s, dreissigmal},
              {u"ANDERE"_s,
               {{u"05.03.2004"_s, u"100"_s, {{u"ReparaturKosten"_s, u"10,5"_s}}},
                {u"10.04.2004"_s, u"250"_s, {{u"ReifenKosten"_s, u"20"_s}}},
                {u"20.03.2003"_s, u"90"_s, {{u"Wartungskosten"_s, u"7"_s}}}}},
              {u"LEER"_s,
               {{u"05.03.2004"_s, {}},
                {{}, u"40"_s, {{u"ReparaturKosten"_s, u"99"_s}}},
                {u"06.03.2004"_s,
                 u"12"_s,
                 {{u"Benzinkosten"_s, u"12,345"_s}, {u"BenzinLiter"_s, u"7,5"_s}}}}},
              {u"ALLE"_s,
               {{u"31.12.2010"_s,
                 u"5"_s,
                 {{u"ReparaturKosten"_s, u"1"_s},
                  {u"ReifenKosten"_s, u"2"_s},
                  {u"Wartungskosten"_s, u"3"_s},
                  {u"Untersuchungskosten"_s, u"4"_s},
                  {u"Benzinkosten"_s, u"5"_s},
                  {u"SonstigeKosten1"_s, u"6"_s},
                  {u"SonstigeKosten2"_s, u"7"_s},
                  {u"SonstigeKosten3"_s, u"8,25"_s},
                  {u"BenzinLiter"_s, u"60,126"_s}}}}}});
    tab(window().TabMonatsAuswertung());

    // The position in this list is the index that mit() takes and the order of Fall::kosten: 0 is
    // repairs, 2 maintenance, 4 petrol.
    const QStringList kostenLabels{u"TLblReparaturKostenMonat"_s, u"TLblReifenKostenMonat"_s,
                                   u"TLblWartungKostenMonat"_s,   u"TLblUntersuchungKostenMonat"_s,
                                   u"TLblBenzinKostenMonat"_s,    u"TLblSonstige1KostenMonat"_s,
                                   u"TLblSonstige2KostenMonat"_s, u"TLblSonstige3KostenMonat"_s};
    struct Fall {
        const char* name;
        QString maschine;
        int monat;
        QString jahr;
        QStringList kosten; // the eight labels
        QString summe, liter, stunden;
    };
    const QStringList nullen(8, u"0,00"_s);
    // Expects zero in the eight labels except for one kind: mit(2, "7,00") puts 7,00 at
    // maintenance.
    auto mit = [&](int art, const QString& wert) {
        QStringList k = nullen;
        k[art] = wert;
        return k;
    };
    // Hours are not added up: thirty lines with 1 give 1, and ANDERE with 100, 250 and 90 gives
    // 250 even for March 2003. In LEER the line without a date adds none of its 99 to the repairs,
    // yet its 40 hours beat the 12 of the dated line. Labels round to two places: 12,345 becomes
    // 12,35 and 60,126 becomes 60,13. The amounts of ALLE add up to 28 + 8,25 = 36,25.
    const QList<Fall> faelle{
        {"0,10 thirty times is exactly 3,00", u"FEST"_s, 3, u"2004"_s, mit(0, u"3,00"_s), u"3,00"_s,
         u"0,00"_s, u"1"_s},
        {"other months raise only the hours", u"ANDERE"_s, 3, u"2004"_s, mit(0, u"10,50"_s),
         u"10,50"_s, u"0,00"_s, u"250"_s},
        {"a month without lines", u"ANDERE"_s, 5, u"2004"_s, nullen, u"0,00"_s, u"0,00"_s,
         u"250"_s},
        {"same month of another year", u"ANDERE"_s, 3, u"2003"_s, mit(2, u"7,00"_s), u"7,00"_s,
         u"0,00"_s, u"250"_s},
        {"empty fields and a line without date add nothing", u"LEER"_s, 3, u"2004"_s,
         mit(4, u"12,35"_s), u"12,35"_s, u"7,50"_s, u"40"_s},
        {"every kind in its label",
         u"ALLE"_s,
         12,
         u"2010"_s,
         {u"1,00"_s, u"2,00"_s, u"3,00"_s, u"4,00"_s, u"5,00"_s, u"6,00"_s, u"7,00"_s, u"8,25"_s},
         u"36,25"_s,
         u"60,13"_s,
         u"5"_s},
    };
    for (const Fall& f : faelle) {
        // Adds the case name to a failure message, since the checks below are the same lines for
        // all cases.
        SCOPED_TRACE(f.name);
        gehe(f.maschine);
        waehle(f.monat, f.jahr);
        QStringList gezeigt;
        for (const QString& label : kostenLabels)
            gezeigt << text(label);
        EXPECT_EQ(gezeigt, f.kosten);
        EXPECT_EQ(text(u"TLblSummeVarKostenMonat"_s), f.summe);
        EXPECT_EQ(text(u"TLblSummeGesamtKostenMonat"_s), f.summe);
        EXPECT_EQ(text(u"TLblSummeVerbrauchLiterMonat"_s), f.liter);
        EXPECT_EQ(text(u"TLblSummeBetriebsstunden"_s), f.stunden);
        // The page also keeps the result with its month and year, and these must match the choice
        // just made.
        EXPECT_EQ(auswertung().Monatswerte().Monat, f.monat);
        EXPECT_EQ(auswertung().Monatswerte().Jahr, f.jahr.toInt());
    }
    // Empty fields, a missing date and a month without lines are ordinary input and must not raise
    // a message.
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'\n'));
    // The loop ended on ALLE, so FEST is computed once more. The label rounds to two places and
    // could hide a small drift, so the stored counter is checked: 3,00 is 30000 ten-thousandths.
    gehe(u"FEST"_s);
    waehle(3, u"2004"_s);
    EXPECT_EQ(auswertung().Monatswerte().Kosten[0].zaehler(), 30000);
}

// Opening the tab is enough to compute the preselected month. It also sets the cost page back to
// the view with all lines and locks the navigator bar, so that the machine stays the same until
// the user leaves the month tabs.
TEST_F(MonatTest, EnteringTheTabShowsAllLinesAndHoldsTheMachine)
{
    startMit({{u"M1"_s,
               {{u"05.03.2004"_s, u"10"_s, {{u"ReparaturKosten"_s, u"4"_s}}},
                {u"05.03.2005"_s, u"20"_s, {{u"ReparaturKosten"_s, u"8"_s}}}}}});
    gehe(u"M1"_s);
    window().kosten()->setItemIndex(2); // the year view hides some lines
    auswertung().vorwaehlen(3, u"2004"_s);
    tab(window().TabMonatsAuswertung());
    EXPECT_EQ(window().kosten()->itemIndex(), 0);
    // March 2004 gives 4,00 without the 8 of the next year. The 20 hours come from the 2005 line,
    // so that line must have been visible to the computation.
    EXPECT_EQ(text(u"TLblReparaturKostenMonat"_s), u"4,00"_s);
    EXPECT_EQ(text(u"TLblSummeBetriebsstunden"_s), u"20"_s);
    EXPECT_FALSE(window().TDBENavMain()->isEnabled());
    tab(window().TabMonatsuebersicht());
    EXPECT_FALSE(window().TDBENavMain()->isEnabled());
    tab(window().TabStammDaten());
    EXPECT_TRUE(window().TDBENavMain()->isEnabled());
}

// The empty year text cannot be turned into a number, so the computation reports an error and
// leaves both the labels and the kept result of March untouched.
TEST_F(MonatTest, WithoutAYearTheComputationStopsWithAnError)
{
    startMit({{u"M1"_s, {{u"05.03.2004"_s, u"10"_s, {{u"ReparaturKosten"_s, u"4"_s}}}}}});
    tab(window().TabMonatsAuswertung());
    waehle(3, u"2004"_s);
    ASSERT_EQ(text(u"TLblReparaturKostenMonat"_s), u"4,00"_s);
    auswertung().CmbBoxMonatsauswertungJahr()->setCurrentIndex(-1);
    // Cleared after the year is taken away, so that just the message caused by the month change
    // below is counted.
    dialogs_.messages.clear();
    // Index 4 is May. It differs from the March chosen before, so the box signals a change and the
    // computation starts without a click.
    auswertung().CmbBoxMonatsauswertungMonat()->setCurrentIndex(4);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(dialogs_.messages[0].text, u"'' ist kein gültiger ganzzahliger Wert"_s);
    EXPECT_EQ(text(u"TLblReparaturKostenMonat"_s), u"4,00"_s);
    EXPECT_EQ(auswertung().Monatswerte().Monat, 3);
}

// Goes through the four outcomes of the store button: declined, stored as new, overwriting
// declined and overwriting accepted. The second question may come up only when a row for that
// month exists.
TEST_F(MonatTest, StoringAMonthAndOverwritingIt)
{
    startMit({{u"M1"_s,
               {{u"05.03.2004"_s, u"10"_s, {{u"ReparaturKosten"_s, u"4"_s}}},
                {u"07.04.2004"_s,
                 u"30"_s,
                 {{u"Benzinkosten"_s, u"9"_s}, {u"BenzinLiter"_s, u"3"_s}}}}}});
    gehe(u"M1"_s);
    tab(window().TabMonatsAuswertung());
    waehle(3, u"2004"_s);
    QPushButton* speichern = auswertung().TBtnMonatsauswertungSpeichern();
    const QString frage = u"Möchten Sie die aktuelle Monatsauswertung speichern"_s;
    const QString ueberschreiben =
        u"Eine Auswertung für diesen Monat ist schon in der Monatsübersicht gespeichert - "
        "möchten Sie diese ältere Auswertung mit der aktuellen Auswertung überschreiben"_s;

    // "Nein" to the first question must end the attempt with no second question and no row.
    dialogs_.queueAnswer(Button::No);
    speichern->click();
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{frage});
    EXPECT_TRUE(gespeicherteMonate().isEmpty());

    // the month change recomputed: April is what gets stored
    waehle(4, u"2004"_s);
    dialogs_.messages.clear();
    dialogs_.queueAnswer(Button::Yes);
    speichern->click();
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{frage});
    ASSERT_EQ(gespeicherteMonate(), QStringList{u"April 2004 9"_s});
    engine::Table& monat = *DataModule1->TTblMonatKosten;
    // gespeicherteMonate() has left the table at its end, so the row must be made current before
    // its fields are read.
    monat.first();
    // These are field texts without padding, so 9 stays "9" and not "9,00" as in a label. Repairs
    // are 0 because the 4 belongs to March.
    const QList<std::pair<QString, QString>> felder{
        {u"IdentNummer"_s, u"M1"_s},   {u"AuswMonatNum"_s, u"4"_s},
        {u"Benzinkosten"_s, u"9"_s},   {u"Reparaturkosten"_s, u"0"_s},
        {u"VerbrauchLiter"_s, u"3"_s}, {u"Betriebsstunden"_s, u"30"_s}};
    for (const auto& [feld, wert] : felder)
        EXPECT_EQ(monat.fieldByName(feld)->asString(), wert) << qPrintable(feld);

    // a new line in April, computed again; the overview shows another year meanwhile
    engine::Table& kosten = *DataModule1->TTblVarKosten;
    // The line goes to M1, the current machine, and raises April from 9 to 10 and the hours from
    // 30 to 40.
    kosten.append();
    kosten.fieldByName(u"BelegDatum"_s)->setAsDate(QDate(2004, 4, 9));
    kosten.fieldByName(u"Betriebsstunden"_s)->setAsFloat(40);
    kosten.fieldByName(u"Benzinkosten"_s)->setAsFloat(1);
    kosten.post();
    // The 2005 view does not include the stored April 2004 row. The question about overwriting has
    // to come all the same, or April would end up stored twice.
    uebersicht().setItemIndex(1);
    uebersicht().ComboBoxJahr()->setCurrentIndex(uebersicht().ComboBoxJahr()->findText(u"2005"_s));
    waehle(4, u"2004"_s);

    dialogs_.messages.clear();
    // The first answer is for storing, the second for overwriting; they are used up in this order.
    dialogs_.queueAnswer(Button::Yes);
    dialogs_.queueAnswer(Button::No);
    speichern->click();
    EXPECT_EQ(dialogs_.messageTexts(), (QStringList{frage, ueberschreiben}));
    // Back to the view of all years, so that gespeicherteMonate() can see the 2004 row again. It
    // still holds the old 9.
    uebersicht().setItemIndex(0);
    EXPECT_EQ(gespeicherteMonate(), QStringList{u"April 2004 9"_s});

    dialogs_.messages.clear();
    dialogs_.queueAnswer(Button::Yes);
    dialogs_.queueAnswer(Button::Yes);
    speichern->click();
    EXPECT_EQ(dialogs_.messageTexts(), (QStringList{frage, ueberschreiben}));
    // One row with the new total: the old one is replaced, not joined by a second.
    EXPECT_EQ(gespeicherteMonate(), QStringList{u"April 2004 10"_s});
}

// Storing needs a result that belongs to the month, year and machine now chosen. Without a valid
// choice the page asks for one; with a result of another machine it computes again first.
TEST_F(MonatTest, OnlyASuccessfulComputationOfTheChosenMonthIsStored)
{
    startMit({{u"M1"_s, {{u"05.03.2004"_s, u"10"_s, {{u"ReparaturKosten"_s, u"4"_s}}}}},
              {u"M2"_s, {{u"06.03.2004"_s, u"20"_s, {{u"ReifenKosten"_s, u"7"_s}}}}}});
    const QString waehlen = u"Bitte wählen Sie zunächst Jahr und Monat der Auswertung."_s;
    gehe(u"M1"_s);
    // startMit() has preselected March 2004, but the tab was never opened, so there is a choice
    // and no result yet.
    QPushButton* speichern = auswertung().TBtnMonatsauswertungSpeichern();
    // nothing computed yet
    speichern->click();
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{waehlen});
    EXPECT_TRUE(gespeicherteMonate().isEmpty());

    // a computation that failed for want of a year: the figures shown stay, storing refuses
    tab(window().TabMonatsAuswertung());
    waehle(3, u"2004"_s);
    auswertung().CmbBoxMonatsauswertungJahr()->setCurrentIndex(-1);
    // Removing the year may itself have raised a message; the check below is about the store
    // button alone.
    dialogs_.messages.clear();
    speichern->click();
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{waehlen});
    EXPECT_TRUE(gespeicherteMonate().isEmpty());

    // figures of another machine are computed for the current one before storing
    waehle(3, u"2004"_s);
    // The labels were computed for M1 with a total of 4. The stored row must show the 7 of M2.
    gehe(u"M2"_s);
    dialogs_.messages.clear();
    dialogs_.queueAnswer(Button::Yes);
    speichern->click();
    EXPECT_EQ(dialogs_.messageTexts(),
              QStringList{u"Möchten Sie die aktuelle Monatsauswertung speichern"_s});
    EXPECT_EQ(gespeicherteMonate(), QStringList{u"März 2004 7"_s});
}

// Overwriting must be all or nothing: when the new row cannot be written, the old one with 2,5 has
// to be there afterwards.
TEST_F(MonatTest, AFailedInsertKeepsTheOldRow)
{
    startMit({{u"M1"_s, {{u"05.03.2004"_s, u"10"_s, {{u"ReparaturKosten"_s, u"4"_s}}}}}},
             {{u"M1"_s, {{u"2004"_s, 3, 2.5, 0}}}});
    gehe(u"M1"_s);
    tab(window().TabMonatsAuswertung());
    waehle(3, u"2004"_s);
    // In SQLite, ABORT undoes the failing INSERT but not earlier statements of the same
    // transaction. A removal of the old row would therefore survive unless it is rolled back too.
    DataModule1->TTblMonatKosten->database()->exec(
        u"CREATE TRIGGER kein_neuer BEFORE INSERT ON kfzmonat "
        "BEGIN SELECT RAISE(ABORT, 'Schreibfehler'); END"_s);
    dialogs_.queueAnswer(Button::Yes);
    dialogs_.queueAnswer(Button::Yes);
    auswertung().TBtnMonatsauswertungSpeichern()->click();
    // The two questions come first, then the error, so the error is at index 2.
    ASSERT_EQ(dialogs_.messages.size(), 3);
    EXPECT_EQ(dialogs_.messages[2].kind, MessageKind::Error);
    EXPECT_EQ(gespeicherteMonate(), QStringList{u"März 2004 2,5"_s});
}

// Checks the sums for all years and for one year, then declines and accepts a deletion. M2 has a
// row of its own, which must not enter the sums of M1.
TEST_F(MonatTest, OverviewViewsSumsAndDeleting)
{
    startMit({},
             {{u"M1"_s,
               {{u"2004"_s, 3, 100.25, 10.4}, {u"2004"_s, 4, 50, 20.3}, {u"2005"_s, 1, 1000, 5}}},
              {u"M2"_s, {{u"2004"_s, 3, 7, 1}}}});
    gehe(u"M1"_s);
    tab(window().TabMonatsuebersicht());
    QComboBox* jahr = uebersicht().ComboBoxJahr();
    EXPECT_FALSE(jahr->isEnabled());
    // 100,25 + 50 + 1000. The litres 10,4 + 20,3 + 5 make 35,7 and are shown as whole litres,
    // hence 36.
    EXPECT_EQ(text(u"TLblSummeGesamtKosten"_s), u"1150,25"_s);
    EXPECT_EQ(text(u"TLblSummeReparaturkosten"_s), u"1150,25"_s);
    EXPECT_EQ(text(u"TLblSummeReifenkosten"_s), u"0,00"_s);
    EXPECT_EQ(text(u"TLblSummeVerbrauch"_s), u"36 L"_s);
    EXPECT_EQ(gespeicherteMonate(),
              (QStringList{u"März 2004 100,25"_s, u"April 2004 50"_s, u"Januar 2005 1000"_s}));

    uebersicht().setItemIndex(1);
    EXPECT_TRUE(jahr->isEnabled());
    // The choice of 2004 leaves out January 2005: 100,25 + 50 is 150,25, and 30,7 litres are shown
    // as 31.
    jahr->setCurrentIndex(jahr->findText(u"2004"_s));
    EXPECT_EQ(text(u"TLblSummeGesamtKosten"_s), u"150,25"_s);
    EXPECT_EQ(text(u"TLblSummeVerbrauch"_s), u"31 L"_s);
    uebersicht().setItemIndex(0);
    EXPECT_FALSE(jahr->isEnabled());
    EXPECT_EQ(text(u"TLblSummeGesamtKosten"_s), u"1150,25"_s);

    // "Nein" keeps the row but shows the sums again
    const QString frage = u"Möchten Sie die markierte Monatsauswertung wirklich löschen"_s;
    // A marker text: it disappears only if the label is really written again after "Nein".
    find<QLabel>(u"TLblSummeGesamtKosten"_s)->setText(u"alt"_s);
    DataModule1->TTblMonatKosten->first();
    dialogs_.queueAnswer(Button::No);
    uebersicht().TBtnLoeschen()->click();
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{frage});
    EXPECT_EQ(text(u"TLblSummeGesamtKosten"_s), u"1150,25"_s);

    // Makes the March row current again, since the button deletes the current record.
    DataModule1->TTblMonatKosten->first();
    dialogs_.queueAnswer(Button::Yes);
    uebersicht().TBtnLoeschen()->click();
    EXPECT_EQ(gespeicherteMonate(), (QStringList{u"April 2004 50"_s, u"Januar 2005 1000"_s}));
    // Without March, 50 + 1000 remain, and 25,3 litres are shown as 25.
    EXPECT_EQ(text(u"TLblSummeGesamtKosten"_s), u"1050,00"_s);
    EXPECT_EQ(text(u"TLblSummeVerbrauch"_s), u"25 L"_s);
}

// A deletion refused by the database must end in a readable message, with the row and the sums
// still shown.
TEST_F(MonatTest, ARowThatCannotBeDeletedStays)
{
    startMit({}, {{u"M1"_s, {{u"2004"_s, 3, 100, 0}}}});
    gehe(u"M1"_s);
    tab(window().TabMonatsuebersicht());
    DataModule1->TTblMonatKosten->database()->exec(
        u"CREATE TRIGGER kein_loeschen BEFORE DELETE ON kfzmonat "
        "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"_s);
    // Emptied so that the 100,00 at the end proves a new summation after the failure.
    find<QLabel>(u"TLblSummeGesamtKosten"_s)->clear();
    dialogs_.queueAnswer(Button::Yes);
    uebersicht().TBtnLoeschen()->click();
    ASSERT_EQ(dialogs_.messages.size(), 2);
    EXPECT_EQ(dialogs_.messages[1].kind, MessageKind::Error);
    EXPECT_EQ(dialogs_.messages[1].text, u"Löschen der Monatsauswertung nicht möglich"_s);
    EXPECT_EQ(gespeicherteMonate(), QStringList{u"März 2004 100"_s});
    EXPECT_EQ(text(u"TLblSummeGesamtKosten"_s), u"100,00"_s);
}

// Both buttons are enabled in change mode and disabled in read mode, without their tabs having to
// be open. A machine without cost lines is enough for this.
TEST_F(MonatTest, TheStoreAndDeleteButtonsFollowTheMode)
{
    startMit({{u"M1"_s, {}}});
    QPushButton* speichern = auswertung().TBtnMonatsauswertungSpeichern();
    QPushButton* loeschen = uebersicht().TBtnLoeschen();
    EXPECT_TRUE(speichern->isEnabled());
    EXPECT_TRUE(loeschen->isEnabled());
    // The same command switches the mode in both directions; the first call leads to read mode.
    navigator().execute(dbui::NavButton::nbGlobalEdit);
    ASSERT_FALSE(window().inChangeMode());
    EXPECT_FALSE(speichern->isEnabled());
    EXPECT_FALSE(loeschen->isEnabled());
    // the overview grid never edits, in either mode
    navigator().execute(dbui::NavButton::nbGlobalEdit);
    EXPECT_EQ(uebersicht().DBGrid1()->editTriggers(), QAbstractItemView::NoEditTriggers);

    // F9 switches the mode on the month tabs too, where the bar is off
    for (QWidget* seite : {window().TabMonatsAuswertung(), window().TabMonatsuebersicht()}) {
        tab(seite);
        ASSERT_FALSE(window().TDBENavMain()->isEnabled());
        // The mode carries over from one round to the next: the first F9 leads to read mode, the
        // second back to change mode. The store button is thus checked in both states.
        const bool vorher = window().inChangeMode();
        QTest::keyClick(HauptFormular, Qt::Key_F9);
        EXPECT_NE(window().inChangeMode(), vorher);
        EXPECT_EQ(speichern->isEnabled(), window().inChangeMode());
    }
}
