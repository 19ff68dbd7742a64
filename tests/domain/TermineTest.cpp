// The due scan and the roll-forward on a small park, on the file and on the server.

#include "domain/Termine.h"
#include "data/DataFixture.h"

#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <QSqlQuery>

namespace {

using Werte = QList<std::pair<QString, QVariant>>;

// Tests the appointments of machines in two stages on one fixture. TermineTest fills the machine
// and settings tables, scans them for a reference date and compares the due list, its headings and
// the work table written from it. FortschreibungTest builds on it and moves one appointment of the
// current machine on by the interval in the settings, then reads the stored value back through a
// separate table. The names are read from the settings again for each scan or roll-forward, so a
// test has to store its settings first.
const QString tuev = u"TÜVTermin"_s;
const QString uvv = u"UVVTermin"_s;
const QString klein = u"WartungKleinTermin"_s;
const QString gross = u"WartungGrossTermin"_s;
// The limit and the hours reached are separate fields; an hours appointment is due once the hours
// are equal to or above the limit, so 1500 of 1500 is due and 499 of 500 is not.
const QString grenze = u"BetriebsstundenTermin"_s;
const QString stunden = u"Betriebsstunden"_s;
const QString frei1 = u"FreierTermin1"_s;
const QString frei2 = u"FreierTermin2"_s;
const QString frei3 = u"FreierTermin3"_s;

// A machine's due appointments as "<code> <ISO date>" or "<code> <hours>".
QStringList termine(const domain::FaelligeMaschine& m)
{
    QStringList out;
    // The order of the list is kept, so a comparison with the result also checks the order of the
    // kinds within a machine.
    for (const domain::FaelligerTermin& t : m.termine)
        out << t.art->code + u' ' +
                   (t.art->stunden ? QString::number(t.grenze) : t.datum.toString(Qt::ISODate));
    return out;
}

// Serves the failure message when the number of machines is wrong, to show which ones were listed.
QStringList idents(const domain::FaelligeTermine& liste)
{
    QStringList out;
    for (const domain::FaelligeMaschine& m : liste.maschinen)
        out << m.identNummer;
    return out;
}

} // namespace

class TermineTest : public DataTest {
protected:
    engine::Database& db() { return engine::Session::defaultSession().database(u"Kestrova"_s); }
    engine::Table& maschinen() { return *module().TTblMain; }
    engine::Table& einstellungen() { return *module().TTblEinstellungenAllgem; }

    // Appends and posts one machine. Fields not named in werte stay unset, which is how the tests
    // get machines without a date, hours or a group.
    void maschine(const QString& ident, const Werte& werte)
    {
        engine::Table& t = maschinen();
        t.append();
        t.fieldByName(u"IdentNummer"_s)->setAsString(ident);
        for (const auto& [feld, wert] : werte)
            t.fieldByName(feld)->setValue(wert);
        t.post();
    }
    // Changes the first settings record, the one the tests work with. An invalid QVariant as wert
    // takes an entry out, as the tests without an interval need.
    void einstellung(const QString& feld, const QVariant& wert)
    {
        engine::Table& t = einstellungen();
        t.first();
        t.edit();
        t.fieldByName(feld)->setValue(wert);
        t.post();
    }
    domain::Namen namen() { return domain::namenLesen(einstellungen()); }
    domain::FaelligeTermine scan(int auswahl, const QDate& stichtag)
    {
        return domain::faelligeTermine(db(), auswahl, stichtag, namen());
    }
    // What the file holds for a machine's field now, read by a table of its own.
    QString gespeichert(const QString& ident, const QString& feld)
    {
        // A separate table has its own cursor and edit state, so this look at the stored value
        // neither moves the current machine of maschinen() nor sees an edit that is not posted
        // yet.
        engine::Table t(u"Probe"_s);
        t.setDatabaseName(u"Kestrova"_s);
        t.setTableName(u"KfzStamm.db"_s);
        t.open();
        if (!t.findKey({ident}))
            return u"(keine Maschine)"_s;
        // The value comes back as display text, a date as "15.03.2025", and the expected values
        // are written in that form.
        return t.fieldByName(feld)->asString();
    }

    // The park around the reference date 15.03.2024, entered out of key order. Due on that
    // day: A (TÜV today), B (UVV last year, small maintenance yesterday), C (hours limit
    // reached exactly), D (limit 0 without hours), F (both named free appointments). Not
    // due: tomorrow's dates, a limit one hour away, E with nothing due, G whose only date is
    // not a date at all.
    void park()
    {
        einstellung(u"NameFreitermin2"_s, u"Kranprüfung"_s);
        // Blanks are no name: the third free appointment keeps the caption "Freier Termin3", while
        // the second is listed as "Kranprüfung".
        einstellung(u"NameFreitermin3"_s, u"  "_s);
        maschine(u"F-FREI"_s, {{u"Gruppe"_s, u"Kran"_s},
                               {frei1, QDate(2024, 3, 16)},
                               {frei2, QDate(2024, 2, 29)},
                               {frei3, QDate(2024, 3, 15)},
                               {u"Standort"_s, u"Hof Süd"_s}});
        maschine(u"C-STD"_s, {{grenze, 1500.0}, {stunden, 1500.0}, {tuev, QDate(2024, 3, 18)}});
        maschine(u"A-TUEV"_s, {{u"Gruppe"_s, u"Bagger"_s},
                               {u"Bezeichnung1"_s, u"Mobilbagger 12 t"_s},
                               {u"Standort"_s, u"Halle Nord"_s},
                               {tuev, QDate(2024, 3, 15)},
                               {uvv, QDate(2024, 3, 16)}});
        // Just short on both counts: the date lies after the reference day and 99 hours are one
        // below the limit of 100.
        maschine(u"E-NICHTS"_s, {{tuev, QDate(2024, 4, 1)}, {grenze, 100.0}, {stunden, 99.0}});
        maschine(u"B-UVV"_s, {{uvv, QDate(2023, 12, 31)},
                              {klein, QDate(2024, 3, 14)},
                              {gross, QDate(2025, 1, 1)},
                              {grenze, 500.0},
                              {stunden, 499.0}});
        // A limit of 0 is an entry, unlike an empty limit, and missing hours count as 0, so 0 of 0
        // is due.
        maschine(u"D-NULL"_s, {{grenze, 0.0}});
        // The row has to be posted first, because the UPDATE below finds it by its IdentNummer.
        maschine(u"G-KAPUTT"_s, {});
        // another program stored a day that does not exist
        QSqlQuery& q =
            db().prepared(u"UPDATE kfzstamm SET \"TÜVTermin\" = ? WHERE \"IdentNummer\" = ?"_s);
        // Goes in as text through SQL, past the date handling of the table's fields. The scan has
        // to pass over it without failing and without listing the machine.
        q.bindValue(0, u"2024-02-30"_s);
        q.bindValue(1, u"G-KAPUTT"_s);
        db().exec(q);
    }
};

TEST_F(TermineTest, AlleListsEveryDueAppointmentOfTheDueMachinesInKeyOrder)
{
    park();
    // The park was entered as F, C, A, E, B, D, G, so the order A to F expected below can't come
    // from the order of entry.
    const domain::FaelligeTermine liste = scan(domain::alleTerminarten, QDate(2024, 3, 15));

    EXPECT_EQ(liste.ueberschrift, u"Alle fälligen Termine"_s);
    // Counts machines, not appointments: the five machines have seven due appointments between
    // them.
    EXPECT_EQ(liste.anzahlText(), u"Anzahl Maschinen mit fälligen Terminen: 5"_s);
    EXPECT_EQ(liste.stichtag, QDate(2024, 3, 15));
    QStringList titel;
    for (const domain::FaelligeSpalte& s : liste.spalten)
        titel << s.titel;
    // The full list has a column for each kind, even for the large maintenance, of which none is
    // due on this day.
    EXPECT_EQ(titel, (QStringList{u"TÜV"_s, u"UVV"_s, u"Kl. Wartung"_s, u"Gr. Wartung"_s,
                                  u"Betriebsstunden"_s, u"Freier Termin1"_s, u"Kranprüfung"_s,
                                  u"Freier Termin3"_s}));

    struct Erwartet {
        QString ident;
        QStringList termine;
    };
    // C shows its hours alone, because its TÜV date of 18.03. is three days off; B leaves out the
    // large maintenance of 2025 and the 499 of 500 hours.
    const QList<Erwartet> erwartet{
        {u"A-TUEV"_s, {u"TUV 2024-03-15"_s}},
        {u"B-UVV"_s, {u"UVV 2023-12-31"_s, u"KLW 2024-03-14"_s}},
        {u"C-STD"_s, {u"BST 1500"_s}},
        {u"D-NULL"_s, {u"BST 0"_s}},
        {u"F-FREI"_s, {u"FT2 2024-02-29"_s, u"FT3 2024-03-15"_s}},
    };
    // Stops the test on a wrong count, since the loop and the checks after it index into the list.
    ASSERT_EQ(liste.maschinen.size(), erwartet.size()) << qPrintable(idents(liste).join(u' '));
    for (qsizetype i = 0; i < erwartet.size(); ++i) {
        SCOPED_TRACE(qPrintable(erwartet[i].ident));
        EXPECT_EQ(liste.maschinen[i].identNummer, erwartet[i].ident);
        EXPECT_EQ(termine(liste.maschinen[i]), erwartet[i].termine);
    }
    const domain::FaelligeMaschine& a = liste.maschinen[0];
    EXPECT_EQ(a.gruppe, u"Bagger"_s);
    EXPECT_EQ(a.bezeichnung, u"Mobilbagger 12 t"_s);
    EXPECT_EQ(a.standort, u"Halle Nord"_s);
    EXPECT_EQ(liste.maschinen[4].standort, u"Hof Süd"_s);
    EXPECT_EQ(liste.maschinen[4].gruppe, u"Kran"_s);
    // C was entered without a description, which gives an empty text here.
    EXPECT_TRUE(liste.maschinen[2].bezeichnung.isEmpty());
}

TEST_F(TermineTest, EachKindListsItsOwnAppointmentOnlyUnderItsHeading)
{
    park();
    struct Fall {
        // Counts from 1 in the order of data::Terminarten(), so 7 stands for the entry at index 6,
        // the second free appointment.
        int auswahl;
        QString ueberschrift, anzahl;
        QStringList maschinen; // "<ident>: <its due appointments>"
    };
    // Texts for the free kinds insert the caption unchanged, hence "fälligen Kranprüfung". Kinds 4
    // and 6 list no machine, since B's large maintenance is in 2025 and F's first free date is one
    // day after the reference day, but they still have a heading and a count of 0.
    const QList<Fall> faelle{
        {1,
         u"Fällige TÜV-Termine"_s,
         u"Anzahl Maschinen mit fälligen TÜV-Terminen: 1"_s,
         {u"A-TUEV: TUV 2024-03-15"_s}},
        {2,
         u"Fällige UVV-Termine"_s,
         u"Anzahl Maschinen mit fälligen UVV-Terminen: 1"_s,
         {u"B-UVV: UVV 2023-12-31"_s}},
        {3,
         u"Fällige kl. Wartungen"_s,
         u"Anzahl Maschinen mit fälligen kl. Wartungen: 1"_s,
         {u"B-UVV: KLW 2024-03-14"_s}},
        {4, u"Fällige gr. Wartungen"_s, u"Anzahl Maschinen mit fälligen gr. Wartungen: 0"_s, {}},
        {5,
         u"Fällige Betriebsstundentermine"_s,
         u"Anzahl Maschinen mit fälligen Betriebsstundenterminen: 2"_s,
         {u"C-STD: BST 1500"_s, u"D-NULL: BST 0"_s}},
        {6, u"Fällige Freier Termin1"_s, u"Anzahl Maschinen mit fälligen Freier Termin1: 0"_s, {}},
        {7,
         u"Fällige Kranprüfung"_s,
         u"Anzahl Maschinen mit fälligen Kranprüfung: 1"_s,
         {u"F-FREI: FT2 2024-02-29"_s}},
        {8,
         u"Fällige Freier Termin3"_s,
         u"Anzahl Maschinen mit fälligen Freier Termin3: 1"_s,
         {u"F-FREI: FT3 2024-03-15"_s}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.auswahl);
        const domain::FaelligeTermine liste = scan(f.auswahl, QDate(2024, 3, 15));
        EXPECT_EQ(liste.ueberschrift, f.ueberschrift);
        EXPECT_EQ(liste.anzahlText(), f.anzahl);
        // Has to hold before spalten[0] is read below.
        ASSERT_EQ(liste.spalten.size(), 1);
        // Compares addresses: the column points at the shared entry of data::Terminarten(), not at
        // a copy.
        EXPECT_EQ(liste.spalten[0].art, &data::Terminarten()[std::size_t(f.auswahl - 1)]);
        QStringList gelistet;
        for (const domain::FaelligeMaschine& m : liste.maschinen)
            gelistet << m.identNummer + u": "_s + termine(m).join(u", "_s);
        EXPECT_EQ(gelistet, f.maschinen);
    }
}

TEST_F(TermineTest, TheReferenceDateDecidesAndTheHoursDoNotDependOnIt)
{
    park();
    struct Fall {
        QDate stichtag;
        QStringList maschinen;
    };
    // C and D are in all three lists, because hours are measured against the limit and not against
    // the date. B drops out between 31.12. and 30.12.2023, so the reference day itself still
    // counts as due. A year on E is listed for its TÜV alone, as 99 of 100 hours remain too few,
    // and G with its impossible date still stays out.
    const QList<Fall> faelle{
        // the UVV date itself: only B's UVV of all dates, and the two limits
        {QDate(2023, 12, 31),
         {u"B-UVV: UVV 2023-12-31"_s, u"C-STD: BST 1500"_s, u"D-NULL: BST 0"_s}},
        {QDate(2023, 12, 30), {u"C-STD: BST 1500"_s, u"D-NULL: BST 0"_s}},
        // a year on: every date of the park but B's large maintenance next January
        {QDate(2024, 12, 31),
         {u"A-TUEV: TUV 2024-03-15, UVV 2024-03-16"_s, u"B-UVV: UVV 2023-12-31, KLW 2024-03-14"_s,
          u"C-STD: TUV 2024-03-18, BST 1500"_s, u"D-NULL: BST 0"_s, u"E-NICHTS: TUV 2024-04-01"_s,
          u"F-FREI: FT1 2024-03-16, FT2 2024-02-29, FT3 2024-03-15"_s}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.stichtag.toString(Qt::ISODate)));
        const domain::FaelligeTermine liste = scan(domain::alleTerminarten, f.stichtag);
        QStringList gelistet;
        for (const domain::FaelligeMaschine& m : liste.maschinen)
            gelistet << m.identNummer + u": "_s + termine(m).join(u", "_s);
        EXPECT_EQ(gelistet, f.maschinen);
    }
}

TEST_F(TermineTest, AnEmptyParkAndAnUnknownChoiceGiveEmptyLists)
{
    const domain::FaelligeTermine leer = scan(domain::alleTerminarten, QDate(2024, 3, 15));
    EXPECT_TRUE(leer.maschinen.isEmpty());
    EXPECT_EQ(leer.anzahlText(), u"Anzahl Maschinen mit fälligen Terminen: 0"_s);
    // The date is long past, so the empty list below comes from the choice and not from a machine
    // with nothing due.
    maschine(u"M1"_s, {{tuev, QDate(2020, 1, 1)}});
    // One past the last kind, 8: the scan answers with no columns and no machines instead of
    // failing.
    const domain::FaelligeTermine unbekannt = scan(9, QDate(2024, 3, 15));
    EXPECT_TRUE(unbekannt.spalten.isEmpty());
    EXPECT_TRUE(unbekannt.maschinen.isEmpty());
}

// The work table the due window, its report and the export read: one row per due machine,
// the due values in their kinds' columns, the others empty; only the list's columns shown.
TEST_F(TermineTest, TheListIsWrittenIntoTheWorkTableReplacingAnEarlierOne)
{
    park();
    engine::Table& arbeit = *module().TTblTermine;
    domain::termineLeeren(arbeit);
    // Puts five machines into the table, so the single row expected further down proves that the
    // emptying in between took effect.
    domain::termineSchreiben(arbeit, scan(domain::alleTerminarten, QDate(2024, 3, 15)));
    // the second list replaces the first: F-FREI alone, in the column of "Kranprüfung"
    domain::termineLeeren(arbeit);
    // Starts at 0 so that the check for 1 fails if the progress function is not called at all.
    int gemeldet = 0;
    // The function gets the rows written so far and the total, here 1 of 1.
    domain::termineSchreiben(arbeit, scan(7, QDate(2024, 3, 15)),
                             [&](int geschrieben, int gesamt) {
                                 gemeldet = geschrieben;
                                 EXPECT_EQ(gesamt, 1);
                             });
    EXPECT_EQ(gemeldet, 1);
    ASSERT_EQ(arbeit.recordCount(), 1);
    arbeit.first();
    EXPECT_EQ(arbeit.fieldByName(u"IdentNummer"_s)->asString(), u"F-FREI"_s);
    EXPECT_EQ(arbeit.fieldByName(u"Gruppe"_s)->asString(), u"Kran"_s);
    EXPECT_EQ(arbeit.fieldByName(frei2)->asDate(), QDate(2024, 2, 29));
    EXPECT_TRUE(arbeit.fieldByName(frei3)->isNull()); // due, but not of the chosen kind
    EXPECT_EQ(arbeit.fieldByName(frei2)->displayLabel(), u"Kranprüfung"_s);
    // Columns of the other kinds are hidden, also frei3, where F-FREI has a due date of its own.
    for (const QString& feld : {tuev, uvv, klein, gross, grenze, frei1, frei3})
        EXPECT_FALSE(arbeit.fieldByName(feld)->isVisible()) << qPrintable(feld);
    EXPECT_TRUE(arbeit.fieldByName(frei2)->isVisible());

    // every kind: the hours limit and the dates land in their own columns
    domain::termineLeeren(arbeit);
    domain::termineSchreiben(arbeit, scan(domain::alleTerminarten, QDate(2024, 3, 15)));
    // Again a count that holds only if the F-FREI row of the list before is gone.
    ASSERT_EQ(arbeit.recordCount(), 5);
    ASSERT_TRUE(arbeit.locate(u"IdentNummer"_s, u"B-UVV"_s, {}));
    EXPECT_EQ(arbeit.fieldByName(uvv)->asDate(), QDate(2023, 12, 31));
    EXPECT_EQ(arbeit.fieldByName(klein)->asDate(), QDate(2024, 3, 14));
    // B has a large maintenance date, 01.01.2025, but what is not due is not written.
    EXPECT_TRUE(arbeit.fieldByName(gross)->isNull());
    ASSERT_TRUE(arbeit.locate(u"IdentNummer"_s, u"C-STD"_s, {}));
    EXPECT_DOUBLE_EQ(arbeit.fieldByName(grenze)->asFloat(), 1500.0);
    // The same for C's TÜV date of 18.03.2024: the machine is in the table for its hours.
    EXPECT_TRUE(arbeit.fieldByName(tuev)->isNull());
    // The list before had hidden seven of these columns, so writing a list must also show columns
    // again, not just hide them.
    for (const QString& feld : {tuev, uvv, klein, gross, grenze, frei1, frei2, frei3})
        EXPECT_TRUE(arbeit.fieldByName(feld)->isVisible()) << qPrintable(feld);
}

// "Nächsten Termin" on the current machine: the new value, posted, and its message.
class FortschreibungTest : public TermineTest {
protected:
    // Works on the record maschinen() stands on, so a test has to find its machine first. An edit
    // already open on that record is posted along with the new value.
    domain::Fortschreibung fortschreiben(const QString& code)
    {
        const data::Terminart* art = data::TerminartZumCode(code);
        EXPECT_NE(art, nullptr) << qPrintable(code);
        return domain::terminFortschreiben(maschinen(), einstellungen(), *art, namen());
    }
};

TEST_F(FortschreibungTest, DatesMoveOnByWholeMonthsAndTheHoursByTheirInterval)
{
    struct Fall {
        QString code, feld, intervallFeld;
        QVariant vorher;
        // Months for the dates, operating hours for BST.
        int intervall;
        QString nachher; // as the field reads back; empty: the date error
        QString text;
    };
    const QString tuevText = u"TÜV-Termin erfolgreich fortgeschrieben."_s;
    // The day of the month is kept and not cut to the month's end: 31.01. plus 1 would be 31.02.
    // and is refused, plus 2 gives 31.03. Likewise 29.02.2004 plus 48 months meets a leap year,
    // plus 12 does not. An interval of 0 is valid and leaves the date as it was. Hours are rounded
    // to whole numbers, a half to the even one: 1500.5 + 250 = 1750.5 becomes 1750, 1501.5 + 250 =
    // 1751.5 becomes 1752.
    const QList<Fall> faelle{
        {u"TUV"_s, tuev, u"TÜVTIntervall"_s, QDate(2004, 1, 31), 1, {}, {}},
        {u"TUV"_s, tuev, u"TÜVTIntervall"_s, QDate(2004, 1, 31), 2, u"31.03.2004"_s, tuevText},
        {u"TUV"_s, tuev, u"TÜVTIntervall"_s, QDate(2004, 3, 15), 24, u"15.03.2006"_s, tuevText},
        {u"UVV"_s, uvv, u"UVVTIntervall"_s, QDate(2004, 11, 30), 3, {}, {}},
        {u"UVV"_s, uvv, u"UVVTIntervall"_s, QDate(2004, 11, 15), 3, u"15.02.2005"_s,
         u"UVV Termin erfolgreich fortgeschrieben."_s},
        {u"KLW"_s, klein, u"WartungKleinTIntervall"_s, QDate(2004, 8, 31), 1, {}, {}},
        {u"KLW"_s, klein, u"WartungKleinTIntervall"_s, QDate(2004, 12, 31), 12, u"31.12.2005"_s,
         u"Kleine Wartungstermin erfolgreich fortgeschrieben."_s},
        {u"KLW"_s, klein, u"WartungKleinTIntervall"_s, QDate(2004, 5, 20), 0, u"20.05.2004"_s,
         u"Kleine Wartungstermin erfolgreich fortgeschrieben."_s},
        {u"GRW"_s, gross, u"WartungGrossTIntervall"_s, QDate(2004, 2, 29), 48, u"29.02.2008"_s,
         u"Große Wartungstermin erfolgreich fortgeschrieben."_s},
        {u"GRW"_s, gross, u"WartungGrossTIntervall"_s, QDate(2004, 2, 29), 12, {}, {}},
        {u"BST"_s, grenze, u"BetriebsstundenTIntervall"_s, 1500.5, 250, u"1750"_s,
         u"Betriebsstunden erfolgreich fortgeschrieben."_s},
        {u"BST"_s, grenze, u"BetriebsstundenTIntervall"_s, 1501.5, 250, u"1752"_s,
         u"Betriebsstunden erfolgreich fortgeschrieben."_s},
        {u"FT2"_s, frei2, u"FreierT2Intervall"_s, QDate(2004, 1, 10), 12, u"10.01.2005"_s,
         u"Kranprüfung erfolgreich fortgeschrieben."_s},
    };
    // The success text of FT2 uses this name in place of the built-in caption.
    einstellung(u"NameFreitermin2"_s, u"Kranprüfung"_s);
    int nummer = 0;
    for (const Fall& f : faelle) {
        // A machine of its own for each case, so no case starts from a value that an earlier one
        // moved on.
        const QString ident = u"M%1"_s.arg(++nummer);
        SCOPED_TRACE(qPrintable(ident + u' ' + f.code + u" + "_s + QString::number(f.intervall)));
        maschine(ident, {{f.feld, f.vorher}});
        // The interval belongs to the settings and not to the machine, so it is set anew before
        // each case.
        einstellung(f.intervallFeld, f.intervall);
        ASSERT_TRUE(maschinen().findKey({ident}));
        const QString alt = gespeichert(ident, f.feld);
        // Marks the cases in which the new day does not exist: the call has to throw, and the
        // stored date has to stay.
        if (f.nachher.isEmpty()) {
            try {
                fortschreiben(f.code);
                ADD_FAILURE() << "an impossible date was written";
            } catch (const engine::DatabaseError& e) {
                EXPECT_EQ(e.message(), u"Ungültiges Argument zum Codieren des Datums"_s);
            }
            // The failed call must not leave the table in edit mode, or the next case would start
            // with an open edit.
            EXPECT_EQ(maschinen().state(), engine::TableState::Browse);
            EXPECT_EQ(gespeichert(ident, f.feld), alt);
            continue;
        }
        const domain::Fortschreibung ergebnis = fortschreiben(f.code);
        EXPECT_TRUE(ergebnis.fortgeschrieben);
        EXPECT_EQ(ergebnis.text, f.text);
        EXPECT_EQ(maschinen().state(), engine::TableState::Browse);
        EXPECT_EQ(gespeichert(ident, f.feld), f.nachher);
        // The result carries the new value in grenze for hours and in datum for dates, so just the
        // matching one is compared.
        if (data::TerminartZumCode(f.code)->stunden)
            EXPECT_EQ(ergebnis.grenze, f.nachher.toDouble());
        else
            EXPECT_EQ(ergebnis.datum.toString(u"dd.MM.yyyy"_s), f.nachher);
    }
}

TEST_F(FortschreibungTest, WithoutADateOrAnIntervalNothingChangesAndTheTextSaysWhy)
{
    einstellung(u"NameFreitermin2"_s, u"Kranprüfung"_s);
    // TUV gets an interval but no date on the machine; UVV and FT2 get a date but no interval.
    // Each half missing is enough to stop the roll-forward.
    einstellung(u"TÜVTIntervall"_s, 24);
    einstellung(u"UVVTIntervall"_s, QVariant());
    einstellung(u"FreierT2Intervall"_s, QVariant());
    maschine(u"M1"_s, {{uvv, QDate(2004, 1, 10)}, {frei2, QDate(2004, 1, 10)}});
    struct Fall {
        QString code, feld, name; // the name the text gives the appointment
    };
    const QList<Fall> faelle{
        {u"TUV"_s, tuev, u"TÜV-Termin"_s},   // no date
        {u"UVV"_s, uvv, u"UVV Termin"_s},    // no interval
        {u"FT2"_s, frei2, u"Kranprüfung"_s}, // no interval, named by the user
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.code));
        ASSERT_TRUE(maschinen().findKey({u"M1"_s}));
        const QString alt = gespeichert(u"M1"_s, f.feld);
        const domain::Fortschreibung ergebnis = fortschreiben(f.code);
        EXPECT_FALSE(ergebnis.fortgeschrieben);
        // Both causes share one text that names either possibility; just the name of the
        // appointment differs.
        EXPECT_EQ(
            ergebnis.text,
            u"Terminfortschreibung nicht möglich - Sie haben entweder keinen %1 eingetragen "
            "oder kein entsprechendes Terminintervall im Einstellungen-Formular definiert."_s.arg(
                f.name));
        // Without a roll-forward the result holds no date, not the old one.
        EXPECT_FALSE(ergebnis.datum.isValid());
        EXPECT_EQ(maschinen().state(), engine::TableState::Browse);
        EXPECT_EQ(gespeichert(u"M1"_s, f.feld), alt);
    }
}

// A machine the user is editing goes into the file with the new date; one another user
// changed meanwhile is refused as every such post is, and keeps the other user's values.
TEST_F(FortschreibungTest, TheMachineIsPostedWithItsEditOrRefusedAfterAnotherUsersChange)
{
    einstellung(u"TÜVTIntervall"_s, 12);
    maschine(u"M1"_s, {{tuev, QDate(2024, 3, 15)}});
    maschine(u"M2"_s, {{tuev, QDate(2024, 3, 15)}});

    ASSERT_TRUE(maschinen().findKey({u"M1"_s}));
    // The edit is left open on purpose: the roll-forward has to take it over and post description
    // and date together.
    maschinen().edit();
    maschinen().fieldByName(u"Bezeichnung1"_s)->setAsString(u"Radlader"_s);
    EXPECT_TRUE(fortschreiben(u"TUV"_s).fortgeschrieben);
    EXPECT_EQ(gespeichert(u"M1"_s, tuev), u"15.03.2025"_s);
    EXPECT_EQ(gespeichert(u"M1"_s, u"Bezeichnung1"_s), u"Radlader"_s);

    // A session of its own makes this a second user, whose post the first user's table does not
    // know of.
    engine::Session anderer;
    {
        engine::Table andere(u"TTblAndere"_s);
        // Has to be set before open(), so that the table works on the second user's connection.
        andere.setSession(&anderer);
        andere.setDatabaseName(u"Kestrova"_s);
        andere.setTableName(u"KfzStamm.db"_s);
        andere.open();
        ASSERT_TRUE(maschinen().findKey({u"M2"_s}));
        // The edit begins before the other user's post, so it rests on the old date of 15.03.2024,
        // and the roll-forward then tries to store over a row that has changed.
        maschinen().edit();
        ASSERT_TRUE(andere.findKey({u"M2"_s}));
        andere.edit();
        andere.fieldByName(tuev)->setAsDate(QDate(2024, 6, 1));
        andere.post();
    }
    EXPECT_THROW(fortschreiben(u"TUV"_s), engine::ConflictError);
    // The other user's date stays; a post that went through would have left 15.03.2025.
    EXPECT_EQ(gespeichert(u"M2"_s, tuev), u"01.06.2024"_s);
    // The second user's table is gone with the block above, so no table of this session is open
    // when its connections close.
    anderer.closeDatabases();
}
