// What the list holds: the due tests, the filled columns, headings and counts, failures.

#include "TerminFixture.h"

#include "engine/Database.h"

using dbui::MessageKind;

namespace {
// The same field names serve on both sides of the tests: as keys of the values a machine is
// created with, and as the columns read back from the list.
const QString tuev = u"TÜVTermin"_s;
const QString uvv = u"UVVTermin"_s;
const QString klein = u"WartungKleinTermin"_s;
const QString gross = u"WartungGrossTermin"_s;
const QString grenze = u"BetriebsstundenTermin"_s;
const QString stunden = u"Betriebsstunden"_s;
const QString frei1 = u"FreierTermin1"_s;
const QString frei2 = u"FreierTermin2"_s;
const QString frei3 = u"FreierTermin3"_s;
} // namespace

// Each case is one machine, and the machines share one park. They are checked twice: together in
// the list of all kinds the window opens with, then one by one in the list of their own kind.
TEST_F(TerminTest, DueTestsAtTheirBoundaries)
{
    // The dates of the cases are offsets from this single value, apart from one fixed date in
    // 1999, so "due today" and "due tomorrow" stay exactly one day apart.
    const QDate heute = stichtag();
    struct Fall {
        QString ident;
        int art; // the kind whose list tests the machine
        Werte werte;
        bool gelistet;
    };
    // A date is due on its own day and not one day earlier. Operating hours are due once they
    // reach the limit: 1500 of 1500 is listed, 1499 is not. Without a limit even 99999 hours are
    // not due. Missing hours behave as 0, so a limit of 0 is reached and a limit of 10 is not.
    // D-LEER has hours but no date and no limit, so nothing can make it due.
    const QList<Fall> faelle{
        {u"D-TUEV-HEUTE"_s, TTerminFormular::Tuev, {{tuev, heute}}, true},
        {u"D-TUEV-MORGEN"_s, TTerminFormular::Tuev, {{tuev, heute.addDays(1)}}, false},
        {u"D-TUEV-LANGE-HER"_s, TTerminFormular::Tuev, {{tuev, QDate(1999, 12, 31)}}, true},
        {u"D-UVV-HEUTE"_s, TTerminFormular::UVV, {{uvv, heute}}, true},
        {u"D-UVV-MORGEN"_s, TTerminFormular::UVV, {{uvv, heute.addDays(1)}}, false},
        {u"D-KLW-HEUTE"_s, TTerminFormular::WartungKlein, {{klein, heute}}, true},
        {u"D-KLW-MORGEN"_s, TTerminFormular::WartungKlein, {{klein, heute.addDays(1)}}, false},
        {u"D-GRW-HEUTE"_s, TTerminFormular::WartungGross, {{gross, heute}}, true},
        {u"D-GRW-MORGEN"_s, TTerminFormular::WartungGross, {{gross, heute.addDays(1)}}, false},
        {u"D-FT1-HEUTE"_s, TTerminFormular::Frei1, {{frei1, heute}}, true},
        {u"D-FT1-MORGEN"_s, TTerminFormular::Frei1, {{frei1, heute.addDays(1)}}, false},
        {u"D-FT2-HEUTE"_s, TTerminFormular::Frei2, {{frei2, heute}}, true},
        {u"D-FT2-MORGEN"_s, TTerminFormular::Frei2, {{frei2, heute.addDays(1)}}, false},
        {u"D-FT3-HEUTE"_s, TTerminFormular::Frei3, {{frei3, heute}}, true},
        {u"D-FT3-MORGEN"_s, TTerminFormular::Frei3, {{frei3, heute.addDays(1)}}, false},
        {u"D-LEER"_s, TTerminFormular::Tuev, {{stunden, 900.0}}, false},
        {u"H-GLEICH"_s,
         TTerminFormular::Betriebsstunden,
         {{grenze, 1500.0}, {stunden, 1500.0}},
         true},
        {u"H-DARUEBER"_s,
         TTerminFormular::Betriebsstunden,
         {{grenze, 1500.0}, {stunden, 1620.5}},
         true},
        {u"H-EINS-DARUNTER"_s,
         TTerminFormular::Betriebsstunden,
         {{grenze, 1500.0}, {stunden, 1499.0}},
         false},
        {u"H-OHNE-GRENZE"_s, TTerminFormular::Betriebsstunden, {{stunden, 99999.0}}, false},
        {u"H-NULL-OHNE-STUNDEN"_s, TTerminFormular::Betriebsstunden, {{grenze, 0.0}}, true},
        {u"H-GRENZE-OHNE-STUNDEN"_s, TTerminFormular::Betriebsstunden, {{grenze, 10.0}}, false},
    };
    // The machines must exist before the window is shown, because the first check reads the list
    // without choosing a kind again.
    for (const Fall& f : faelle)
        maschine(f.ident, f.werte);
    zeigen();

    // The expected list comes from the cases' own flags, 11 of the 22 machines. It is sorted
    // because the comparison with gelistet() is one of order as well as of content.
    QStringList alle;
    for (const Fall& f : faelle)
        if (f.gelistet)
            alle << f.ident;
    alle.sort();
    EXPECT_EQ(gelistet(), alle) << "Alle";

    // This relies on the kinds being consecutive numbers from Tuev to Frei3. A kind numbered
    // outside that range would not be visited here.
    for (int art = TTerminFormular::Tuev; art <= TTerminFormular::Frei3; ++art) {
        SCOPED_TRACE(art);
        waehlen(art);
        for (const Fall& f : faelle) {
            // A case says something about its own kind's list alone. The other machines listed
            // there are covered by their own cases.
            if (f.art != art)
                continue;
            SCOPED_TRACE(qPrintable(f.ident));
            EXPECT_EQ(gelistet().contains(f.ident), f.gelistet);
        }
    }
    // Neither the first fill nor the eight changes of kind may have raised a message. If one did,
    // its text is printed with the failure.
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'|'));
}

// A machine gets one row however many of its appointments are due, and a column of that row is
// filled just when that appointment is due itself.
TEST_F(TerminTest, AlleFillsOnlyTheDueColumnsOfAMachine)
{
    const QDate heute = stichtag();
    // Of M1's values just the TÜV, three days past, and the second free appointment, today, are
    // due. The others miss narrowly or widely: UVV by one day, the hours by one (1999 of 2000).
    maschine(u"M1"_s, {{tuev, heute.addDays(-3)},
                       {uvv, heute.addDays(1)},
                       {klein, heute.addDays(30)},
                       {frei2, heute},
                       {frei3, heute.addYears(1)},
                       {grenze, 2000.0},
                       {stunden, 1999.0}});
    // M2 has values but nothing due, so it must not appear at all, not even as a row with empty
    // columns.
    maschine(u"M2"_s, {{uvv, heute.addDays(1)}, {grenze, 500.0}, {stunden, 10.0}});
    // M3 mixes the two ways of being due: a limit that is reached, 500 of 500, and a date of
    // today.
    maschine(u"M3"_s, {{grenze, 500.0}, {stunden, 500.0}, {gross, heute}});
    zeigen();

    EXPECT_EQ(gelistet(), (QStringList{u"M1"_s, u"M3"_s}));
    // M1's UVV, small service and third free appointment carry dates in the machine table, yet
    // their columns stay empty in the list because those dates lie ahead.
    EXPECT_EQ(gefuellt(u"M1"_s), (QStringList{tuev, frei2}));
    EXPECT_EQ(gefuellt(u"M3"_s), (QStringList{gross, grenze}));
    // findKey places the cursor on the machine's row. The field checks after it read whatever row
    // the cursor is on, so the search has to come first.
    termine().findKey({u"M1"_s});
    EXPECT_EQ(termine().fieldByName(tuev)->asDate(), heute.addDays(-3));
    // The test gives M1 neither a group nor a description. Both values come from what maschine()
    // fills in by itself.
    EXPECT_EQ(termine().fieldByName(u"Gruppe"_s)->asString(), u"Bagger"_s);
    EXPECT_EQ(termine().fieldByName(u"Bezeichnung1"_s)->asString(), u"M1 Bezeichnung"_s);
    termine().findKey({u"M3"_s});
    EXPECT_EQ(termine().fieldByName(grenze)->asFloat(), 500.0);
    // The count is one of machines, not of appointments: M1 and M3 have two due appointments each,
    // and the figure is 2, not 4.
    EXPECT_EQ(fenster().TLblTerminAnzahl()->text(), u"Anzahl Maschinen mit fälligen Terminen: 2"_s);
}

TEST_F(TerminTest, HeadingCountAndColumnsPerKind)
{
    // The three names must be stored before the window is shown. They then turn up in the heading,
    // in the count and as the column title of the free kinds.
    einstellung(u"NameFreitermin1"_s, u"Kranprüfung"_s);
    einstellung(u"NameFreitermin2"_s, u"Abgasuntersuchung"_s);
    einstellung(u"NameFreitermin3"_s, u"Eichung"_s);
    const QDate heute = stichtag();
    // A is due in all eight kinds, so no kind's list is empty. B adds a second machine to TÜV, and
    // C, a month early and at 50 of 100 hours, adds none. That gives 2 for TÜV, 1 for each other
    // kind and 2 for all kinds together.
    maschine(u"A"_s, {{tuev, heute},
                      {uvv, heute},
                      {klein, heute},
                      {gross, heute},
                      {grenze, 100.0},
                      {stunden, 100.0},
                      {frei1, heute},
                      {frei2, heute},
                      {frei3, heute}});
    maschine(u"B"_s, {{tuev, heute.addMonths(-1)}});
    maschine(u"C"_s, {{tuev, heute.addMonths(1)}, {grenze, 100.0}, {stunden, 50.0}});
    zeigen();

    // These three columns lead the grid whatever the kind. The appointment columns are appended to
    // them, and the comparison includes the order.
    const QStringList fest{u"IdentNummer"_s, u"Gruppe"_s, u"Bezeichnung1"_s};
    struct Fall {
        int art;
        QString ueberschrift, anzahl;
        QStringList spalten; // the appointment columns shown
    };
    // The user's names go into the texts unchanged, without any inflection, which is why the count
    // reads "fälligen Kranprüfung". The eight fixed and free columns appear together for kind 0,
    // and one alone for each other kind.
    const QList<Fall> faelle{
        {0,
         u"Alle fälligen Termine"_s,
         u"Anzahl Maschinen mit fälligen Terminen: 2"_s,
         {u"TÜV"_s, u"UVV"_s, u"Kl. Wartung"_s, u"Gr. Wartung"_s, u"Betriebsstunden"_s,
          u"Kranprüfung"_s, u"Abgasuntersuchung"_s, u"Eichung"_s}},
        {1,
         u"Fällige TÜV-Termine"_s,
         u"Anzahl Maschinen mit fälligen TÜV-Terminen: 2"_s,
         {u"TÜV"_s}},
        {2,
         u"Fällige UVV-Termine"_s,
         u"Anzahl Maschinen mit fälligen UVV-Terminen: 1"_s,
         {u"UVV"_s}},
        {3,
         u"Fällige kl. Wartungen"_s,
         u"Anzahl Maschinen mit fälligen kl. Wartungen: 1"_s,
         {u"Kl. Wartung"_s}},
        {4,
         u"Fällige gr. Wartungen"_s,
         u"Anzahl Maschinen mit fälligen gr. Wartungen: 1"_s,
         {u"Gr. Wartung"_s}},
        {5,
         u"Fällige Betriebsstundentermine"_s,
         u"Anzahl Maschinen mit fälligen Betriebsstundenterminen: 1"_s,
         {u"Betriebsstunden"_s}},
        {6,
         u"Fällige Kranprüfung"_s,
         u"Anzahl Maschinen mit fälligen Kranprüfung: 1"_s,
         {u"Kranprüfung"_s}},
        {7,
         u"Fällige Abgasuntersuchung"_s,
         u"Anzahl Maschinen mit fälligen Abgasuntersuchung: 1"_s,
         {u"Abgasuntersuchung"_s}},
        {8, u"Fällige Eichung"_s, u"Anzahl Maschinen mit fälligen Eichung: 1"_s, {u"Eichung"_s}},
    };
    // from the last kind back, so that "Alle" is chosen by a click too
    for (auto it = faelle.rbegin(); it != faelle.rend(); ++it) {
        const Fall& f = *it;
        SCOPED_TRACE(f.art);
        waehlen(f.art);
        // The index is read back from the window, so a choice that did not arrive is told apart
        // from one that arrived but gave the wrong texts.
        EXPECT_EQ(fenster().itemIndex(), f.art);
        EXPECT_EQ(fenster().TLblTerminart()->text(), f.ueberschrift);
        EXPECT_EQ(fenster().TLblTerminAnzahl()->text(), f.anzahl);
        // Equality checks both directions of a change: the chosen kind's column has to be shown
        // and the column of the kind before it has to be hidden again.
        EXPECT_EQ(spaltenTitel(), fest + f.spalten);
    }
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(TerminTest, AParkWithoutDueAppointmentsGivesAnEmptyListAndZero)
{
    // The one machine misses both of its appointments by the smallest step used here, a day and
    // one operating hour (9 of 10).
    maschine(u"M1"_s, {{tuev, stichtag().addDays(1)}, {grenze, 10.0}, {stunden, 9.0}});
    zeigen();
    EXPECT_TRUE(gelistet().isEmpty());
    // The grid is asked as well as the table, so a row left over in the display would be noticed.
    // The count must say 0 instead of staying blank.
    EXPECT_EQ(fenster().DBGridTermine()->model()->rowCount(), 0);
    EXPECT_EQ(fenster().TLblTerminAnzahl()->text(), u"Anzahl Maschinen mit fälligen Terminen: 0"_s);
}

// The scan reads the whole machine table, whatever the main window's filter, and leaves a
// spare table someone else set up as it was.
TEST_F(TerminTest, NeitherTheMainFilterNorALeftOverSpareTableShrinksTheList)
{
    const QDate heute = stichtag();
    maschine(u"B1"_s, {{tuev, heute}});
    maschine(u"W1"_s, {{tuev, heute}, {u"Gruppe"_s, u"Walze"_s}});
    maschine(u"W2"_s, {{uvv, heute}, {u"Gruppe"_s, u"Walze"_s}});
    // With this filter the main window sees B1 alone, so a scan that ran through the filtered
    // table would lose W1 and W2.
    dm().TTblMain->setFilter(u"Gruppe = Bagger"_s);
    dm().TTblMain->setFiltered(true);
    // Proves that the filter has taken hold. Without it the list could be complete for the wrong
    // reason.
    ASSERT_EQ(dm().TTblMain->recordCount(), 1);

    // The spare table is opened on the machine table with the opposite filter, so it shows W1 and
    // W2 and hides B1. A scan that used it as it stands would lose B1.
    engine::Table* var = dm().TTblVar;
    var->setDatabaseName(u"KestrovaPriv"_s);
    var->setTableName(u"KfzStamm.db"_s);
    var->setIndexFieldNames(u"IdentNummer"_s);
    var->setFilter(u"Gruppe = Walze"_s);
    var->setFiltered(true);
    var->open();
    ASSERT_EQ(var->recordCount(), 2);

    NurLeserechte = true; // a read-only user sees the list too
    zeigen();
    // Each filter alone would give a shorter list, B1 or W1 with W2. Three rows mean that neither
    // had a say.
    EXPECT_EQ(gelistet(), (QStringList{u"B1"_s, u"W1"_s, u"W2"_s}));
    EXPECT_EQ(dm().TTblMain->recordCount(), 1);
    // The spare table must still be open, filtered and at its two rows, for whoever set it up goes
    // on reading from it.
    EXPECT_TRUE(var->isActive());
    EXPECT_TRUE(var->filtered());
    EXPECT_EQ(var->recordCount(), 2);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(TerminTest, ProgressBarShowsDuringTheAllKindsScanOnly)
{
    // Both machines are due in TÜV, so the scan of that kind and the scan of all kinds insert two
    // rows each and their samples can be compared.
    maschine(u"M1"_s, {{tuev, stichtag()}});
    maschine(u"M2"_s, {{tuev, stichtag()}});
    zeigen();
    QList<bool> sichtbar;
    // The bar is sampled while the scan runs, since it is gone again by the time waehlen()
    // returns. The window is the connection's context object, so the connection ends with it.
    QObject::connect(&termine(), &engine::Table::stateChanged, fenster_.get(), [&] {
        // The table enters the insert state once for each row it writes, which gives one sample
        // per row. The width is tested too, because a bar squeezed to almost nothing still counts
        // as visible.
        if (termine().state() == engine::TableState::Insert)
            sichtbar << (fenster().ProgBarTermine()->isVisible() &&
                         fenster().ProgBarTermine()->width() > 20);
    });
    waehlen(TTerminFormular::Tuev);
    // Two entries show that two rows were written, and false that the bar stayed hidden for both.
    EXPECT_EQ(sichtbar, (QList<bool>{false, false}));
    // The samples of the first scan have to go, or the next comparison would see four entries.
    sichtbar.clear();
    waehlen(TTerminFormular::Alle);
    EXPECT_EQ(sichtbar, (QList<bool>{true, true}));
    EXPECT_FALSE(fenster().ProgBarTermine()->isVisible());
    // The bar keeps its range after it is hidden. It was set to 2, the number of machines in this
    // park.
    EXPECT_EQ(fenster().ProgBarTermine()->maximum(), 2);
}

// A row that cannot be written ends the scan with its message; the rows before it stay in
// the list, the count keeps its text and the progress bar goes.
TEST_F(TerminTest, AFailedRowKeepsTheRowsBeforeIt)
{
    const QDate heute = stichtag();
    // Four machines with the same due date, so the trigger's choice of M3 leaves two rows before
    // the failure and one machine after it.
    for (const QString& ident : {u"M1"_s, u"M2"_s, u"M3"_s, u"M4"_s})
        maschine(ident, {{tuev, heute}});
    zeigen();
    ASSERT_EQ(gelistet().size(), 4);
    // The text of the first, complete fill, with the count 4. It is kept to show later that the
    // failed scan did not replace it.
    const QString vorher = fenster().TLblTerminAnzahl()->text();

    // The trigger is created after zeigen(), so the first fill goes through. It then aborts the
    // insert of M3 alone and lets the other rows pass.
    termine().database()->exec(
        u"CREATE TRIGGER termine_kaputt BEFORE INSERT ON termine WHEN NEW.IdentNummer = 'M3' "
        "BEGIN SELECT RAISE(ABORT, 'Platte voll'); END"_s);
    waehlen(TTerminFormular::Tuev);

    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(dialogs_.messages[0].text, u"Fehler beim Einlesen der Termine"_s);
    // M4 is due as well and its insert would succeed. Its absence shows that the scan stops at the
    // failure and does not skip the row.
    EXPECT_EQ(gelistet(), (QStringList{u"M1"_s, u"M2"_s}));
    EXPECT_EQ(fenster().DBGridTermine()->model()->rowCount(), 2);
    // The heading already belongs to the new kind while the count is still that of the list
    // before: the heading changes before the scan, or in spite of its failure, the count does not.
    EXPECT_EQ(fenster().TLblTerminAnzahl()->text(), vorher);
    EXPECT_EQ(fenster().TLblTerminart()->text(), u"Fällige TÜV-Termine"_s);
    EXPECT_FALSE(fenster().ProgBarTermine()->isVisible());
    // The insert that failed must have been given up. A table left in the insert state would carry
    // a half-finished row into the next action.
    EXPECT_EQ(termine().state(), engine::TableState::Browse);
    // This test never opened the spare table, so after the failure it has to be closed just as
    // after a scan that succeeds.
    EXPECT_FALSE(dm().TTblVar->isActive());

    // the rows are in the file, not only in the cursor
    termine().close();
    // Closing and opening reads the rows from the database again, so rows that existed in memory
    // alone would be missing from the count.
    termine().open();
    EXPECT_EQ(termine().recordCount(), 2);
}

TEST_F(TerminTest, AWorkTableThatCannotBeEmptiedIsStillFilled)
{
    maschine(u"M1"_s, {{tuev, stichtag()}});
    // This first fill is needed for the failure below: the trigger runs per deleted row, so on an
    // empty work table nothing would trip it.
    zeigen();
    termine().database()->exec(u"CREATE TRIGGER termine_fest BEFORE DELETE ON termine "
                               "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"_s);
    waehlen(TTerminFormular::Tuev);

    // The whole list of messages is compared, so the fill that follows the failed emptying must
    // not add a message of its own.
    EXPECT_EQ(dialogs_.messageTexts(), (QStringList{u"Fehler beim Löschen der Termin-Tabelle"_s}));
    // value(0) gives a default entry when the list is empty, so a missing message fails the
    // comparison and does not end the test program.
    EXPECT_EQ(dialogs_.messages.value(0).kind, MessageKind::Error);
    // the old row stays beside the new one: the fill ran
    EXPECT_EQ(gelistet(), (QStringList{u"M1"_s, u"M1"_s}));
    // The figure follows the rows in the work table: the park has one machine, but its old and its
    // new row make 2.
    EXPECT_EQ(fenster().TLblTerminAnzahl()->text(),
              u"Anzahl Maschinen mit fälligen TÜV-Terminen: 2"_s);
}
