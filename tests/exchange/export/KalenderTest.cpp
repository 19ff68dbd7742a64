// The due list as a calendar, parsed back with libical's own parser.

#include "ExportFixture.h"

#include "data/Kinds.h"
#include "domain/Termine.h"
#include "engine/Errors.h"
#include "exchange/export/Kalender.h"

#include <libical/ical.h>

#include <memory>
#include <optional>

namespace {

// Exports a due list as an iCalendar file and checks it in two ways: parsen() lets libical read
// the file and copies each event into an Ereignis, while other checks look at the raw bytes for
// folding and escaping. The tests start from the list built in SetUp, which gives three events,
// and some change it before exporting again. They also cover stable UIDs, lists that yield no
// event and targets that cannot be written.
struct Ereignis {
    QString uid, summary, location, description;
    icaltimetype start, ende;
    bool transparent = false;
};

// Frees the calendar together with the components below it, so the events reached while iterating
// must not be freed on their own.
struct KomponenteFreigeben {
    void operator()(icalcomponent* k) const { icalcomponent_free(k); }
};

// Gives the first property of this kind in its iCalendar form, or an empty text if there is none.
// The string libical returns belongs to its own buffers, and fromUtf8 copies it at once.
QString text(icalcomponent* k, icalproperty_kind art)
{
    icalproperty* p = icalcomponent_get_first_property(k, art);
    return p ? QString::fromUtf8(icalvalue_as_ical_string(icalproperty_get_value(p))) : QString();
}

// The calendar's events, in file order; the VCALENDAR's own properties in `kopf`.
QList<Ereignis> parsen(const QByteArray& ics, QString& kopf)
{
    std::unique_ptr<icalcomponent, KomponenteFreigeben> kalender(
        icalparser_parse_string(ics.constData()));
    EXPECT_TRUE(kalender) << ics.toStdString();
    QList<Ereignis> out;
    // A failed EXPECT does not end the function, so an unreadable calendar has to leave here
    // before its pointer is used.
    if (!kalender)
        return out;
    kopf = text(kalender.get(), ICAL_VERSION_PROPERTY) + u'|' +
           text(kalender.get(), ICAL_PRODID_PROPERTY);
    for (icalcomponent* e =
             icalcomponent_get_first_component(kalender.get(), ICAL_VEVENT_COMPONENT);
         e; e = icalcomponent_get_next_component(kalender.get(), ICAL_VEVENT_COMPONENT)) {
        Ereignis x;
        x.uid = QString::fromUtf8(icalcomponent_get_uid(e));
        x.summary = QString::fromUtf8(icalcomponent_get_summary(e));
        // LOCATION and DESCRIPTION may be missing, and libical then returns a null pointer; it
        // becomes an empty text.
        x.location =
            QString::fromUtf8(icalcomponent_get_location(e) ? icalcomponent_get_location(e) : "");
        x.description = QString::fromUtf8(
            icalcomponent_get_description(e) ? icalcomponent_get_description(e) : "");
        x.start = icalcomponent_get_dtstart(e);
        x.ende = icalcomponent_get_dtend(e);
        icalproperty* transp = icalcomponent_get_first_property(e, ICAL_TRANSP_PROPERTY);
        // An event without TRANSP counts as not transparent, which is also iCalendar's default.
        x.transparent = transp && icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT;
        // The value depends on the time of the export, so its presence is what is checked.
        EXPECT_NE(icalcomponent_get_first_property(e, ICAL_DTSTAMP_PROPERTY), nullptr);
        out << x;
    }
    return out;
}

QDate tag(const icaltimetype& t)
{
    return QDate(t.year, t.month, t.day);
}

} // namespace

// The due list of 15.03.2024 as the due scan hands it over: a machine with two due dates, one
// whose hours have reached their limit, one with nothing due (the scan leaves such a machine
// out; the export writes nothing for it). Its texts as stored, the locations with blanks the
// export trims.
class KalenderTest : public ExportTest {
protected:
    void SetUp() override
    {
        liste_.stichtag = QDate(2024, 3, 15);
        liste_.spalten = {{tuev, u"TÜV"_s}, {uvv, u"UVV"_s}, {stunden, u"Betriebsstunden"_s}};
        // B-101 gives two events and Ü-2 one, which carries 12500.5 hours in place of a date; C-3
        // gives none.
        liste_.maschinen = {
            {u"B-101"_s,
             u"Bagger"_s,
             u"Mobilbagger „Groß“; neu"_s,
             u"Baustelle Ringstraße "_s,
             {{tuev, QDate(2024, 3, 31), 0}, {uvv, QDate(2024, 4, 2), 0}}},
            {u"Ü-2"_s, {}, {}, u" "_s, {{stunden, {}, 12500.5}}},
            {u"C-3"_s, u"Walze"_s, u"Tandemwalze"_s, {}, {}}, // nothing due
        };
    }

    // The indices rely on the order of data::Terminarten(): the tests need two kinds due by date
    // and one due by hours. Addresses of the entries are kept, so that list must outlive the
    // fixture.
    const data::Terminart* tuev = &data::Terminarten()[0];
    const data::Terminart* uvv = &data::Terminarten()[1];
    const data::Terminart* stunden = &data::Terminarten()[4];
    domain::FaelligeTermine liste_;
};

TEST_F(KalenderTest, EveryDueAppointmentIsOneAllDayEventThatLibicalReadsBack)
{
    const QString datei = pfad(u"Termine.ics"_s);
    // The count is one of events, not machines: 2 for B-101, 1 for Ü-2 and 0 for C-3.
    EXPECT_EQ(exchange::kalenderExportieren(liste_, datei), 3);
    QString kopf;
    const QList<Ereignis> e = parsen(lesen(datei), kopf);
    EXPECT_EQ(kopf, u"2.0|-//Kestrova//Maschinenpark//DE"_s);
    ASSERT_EQ(e.size(), 3);
    struct Erwartet {
        QString uid, summary, location;
        QDate tag;
        QStringList beschreibung;
    };
    // Events follow the order of the machines and, within one, of its due dates. The UIDs are
    // spelled out because calendar programs recognise an event by its UID; another form would show
    // up as new entries beside the old ones.
    const QList<Erwartet> erwartet{
        {u"422d313031-54c39c565465726d696e@kestrova"_s,
         u"TÜV: B-101 Mobilbagger „Groß“; neu"_s,
         u"Baustelle Ringstraße"_s,
         QDate(2024, 3, 31),
         {u"Maschine: B-101 Mobilbagger „Groß“; neu"_s, u"Gruppe: Bagger"_s,
          u"Standort: Baustelle Ringstraße"_s, u"Fällig: TÜV am 31.03.2024"_s}},
        {u"422d313031-5556565465726d696e@kestrova"_s,
         u"UVV: B-101 Mobilbagger „Groß“; neu"_s,
         u"Baustelle Ringstraße"_s,
         QDate(2024, 4, 2),
         {u"Maschine: B-101 Mobilbagger „Groß“; neu"_s, u"Gruppe: Bagger"_s,
          u"Standort: Baustelle Ringstraße"_s, u"Fällig: UVV am 02.04.2024"_s}},
        // the hours limit on the day of the list; a location of blanks is none
        {u"c39c2d32-42657472696562737374756e64656e5465726d696e@kestrova"_s,
         u"Betriebsstunden: Ü-2"_s,
         {},
         QDate(2024, 3, 15),
         {u"Maschine: Ü-2"_s, u"Fällig: Betriebsstunden: Grenze von 12.500,5 h erreicht (Stand "
                              "15.03.2024)"_s}},
    };
    for (qsizetype i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(erwartet[i].summary.toStdString());
        EXPECT_EQ(e[i].uid, erwartet[i].uid);
        EXPECT_EQ(e[i].summary, erwartet[i].summary);
        EXPECT_EQ(e[i].location, erwartet[i].location);
        EXPECT_EQ(e[i].description, erwartet[i].beschreibung.join(u'\n'));
        EXPECT_TRUE(e[i].start.is_date);
        EXPECT_TRUE(e[i].ende.is_date);
        EXPECT_EQ(tag(e[i].start), erwartet[i].tag);
        // DTEND is exclusive in iCalendar: an all-day event on 31.03. ends on 01.04.
        EXPECT_EQ(tag(e[i].ende), erwartet[i].tag.addDays(1));
        EXPECT_TRUE(e[i].transparent);
    }
}

// The file itself: CRLF lines of at most 75 octets, longer ones folded, and the texts with
// „;“, „,“ and line breaks escaped, the umlauts as UTF-8.
TEST_F(KalenderTest, TheFileHoldsItsTextsEscapedAndFoldedAt75Octets)
{
    const QString datei = pfad(u"Termine.ics"_s);
    ASSERT_EQ(exchange::kalenderExportieren(liste_, datei), 3);
    const QByteArray ics = lesen(datei);
    EXPECT_EQ(ics.count('\n'), ics.count("\r\n"));
    qsizetype fortsetzungen = 0;
    for (const QByteArray& zeile : ics.split('\n')) {
        // Splitting at LF leaves the CR on the line, hence 75 + 1.
        EXPECT_LE(zeile.size(), 76) << "lines are folded at 75 octets: " << zeile.toStdString();
        fortsetzungen += zeile.startsWith(' ');
    }
    EXPECT_GT(fortsetzungen, 0) << "the descriptions are longer than a line";

    // Unfolding takes out each CR LF that is followed by a blank. Without it a long text would be
    // cut at a place that depends on its length in bytes. The lines keep their CR, which is why
    // the expected ones end in it.
    QByteArray entfaltet = ics;
    entfaltet.replace("\r\n ", "");
    const QByteArrayList zeilen = entfaltet.split('\n');
    const QList<QByteArray> erwartet{
        "UID:422d313031-54c39c565465726d696e@kestrova\r",
        "DTSTART;VALUE=DATE:20240331\r",
        "DTEND;VALUE=DATE:20240401\r",
        "SUMMARY:TÜV: B-101 Mobilbagger „Groß“\\; neu\r",
        "LOCATION:Baustelle Ringstraße\r",
        "DESCRIPTION:Maschine: B-101 Mobilbagger „Groß“\\; neu\\nGruppe: Bagger\\nStandort: "
        "Baustelle Ringstraße\\nFällig: TÜV am 31.03.2024\r",
        "TRANSP:TRANSPARENT\r",
        "DTSTART;VALUE=DATE:20240315\r",
        "SUMMARY:Betriebsstunden: Ü-2\r",
        "DESCRIPTION:Maschine: Ü-2\\nFällig: Betriebsstunden: Grenze von 12.500\\,5 h erreicht "
        "(Stand 15.03.2024)\r",
    };
    for (const QByteArray& zeile : erwartet)
        EXPECT_TRUE(zeilen.contains(zeile)) << zeile.toStdString() << "\n" << ics.toStdString();
    EXPECT_EQ(ics.count("BEGIN:VEVENT"), 3);
    EXPECT_EQ(ics.count("DTSTAMP:"), 3);
    EXPECT_EQ(ics.count("LOCATION:"), 2) << "Ü-2 has no location";
}

// A later calendar has to update the events of an earlier one, so a UID must not depend on the due
// date or on the day of the list. Both are changed here between the two exports.
TEST_F(KalenderTest, UidsStayTheSameAcrossExportsAndDifferPerMachineAndKey)
{
    QString kopf;
    exchange::kalenderExportieren(liste_, pfad(u"a.ics"_s));
    const QList<Ereignis> erste = parsen(lesen(pfad(u"a.ics"_s)), kopf);
    // the list of the next day, the TÜV date moved: the same events, updated
    liste_.stichtag = QDate(2024, 3, 16);
    liste_.maschinen[0].termine[0].datum = QDate(2024, 5, 1);
    exchange::kalenderExportieren(liste_, pfad(u"b.ics"_s));
    const QList<Ereignis> zweite = parsen(lesen(pfad(u"b.ics"_s)), kopf);
    ASSERT_EQ(erste.size(), 3);
    ASSERT_EQ(zweite.size(), 3);
    QSet<QString> uids;
    for (qsizetype i = 0; i < erste.size(); ++i) {
        EXPECT_EQ(erste[i].uid, zweite[i].uid);
        uids.insert(erste[i].uid);
    }
    EXPECT_EQ(uids.size(), 3);
    EXPECT_EQ(tag(zweite[0].start), QDate(2024, 5, 1));
    // An hours limit has no date of its own and moves with the day of the list.
    EXPECT_EQ(tag(zweite[2].start), QDate(2024, 3, 16));

    // the parts of a UID cannot run into each other
    EXPECT_NE(exchange::kalenderUid(u"A-1"_s, u"B"_s), exchange::kalenderUid(u"A"_s, u"-1B"_s));
    // Ü and U must stay apart; a UID that simplified umlauts would merge two machines.
    EXPECT_NE(exchange::kalenderUid(u"Ü-2"_s, u"TÜVTermin"_s),
              exchange::kalenderUid(u"U-2"_s, u"TÜVTermin"_s));
}

// Lists that give no event write a calendar without events, not an error.
TEST_F(KalenderTest, AListWithoutAnEventWritesAnEmptyCalendar)
{
    // These are copies, so liste_ keeps its entries. A blank ident number counts as none. The
    // hours entry is complete in itself and gives no event because its day comes from stichtag,
    // which is left invalid in that case.
    const domain::FaelligeMaschine nichtsFaellig = liste_.maschinen[2];
    const domain::FaelligeMaschine stundenGrenze = liste_.maschinen[1];
    domain::FaelligeMaschine ohneNummer = liste_.maschinen[0];
    ohneNummer.identNummer = u" "_s;
    domain::FaelligeMaschine ohneDatum = nichtsFaellig;
    ohneDatum.termine = {{tuev, {}, 0}};
    struct Fall {
        const char* name;
        QList<domain::FaelligeMaschine> maschinen;
        QDate stichtag;
    };
    const QList<Fall> faelle{
        {"no machines", {}, QDate(2024, 3, 15)},
        {"a machine with nothing due", {nichtsFaellig}, QDate(2024, 3, 15)},
        {"a machine without its ident number", {ohneNummer}, QDate(2024, 3, 15)},
        {"a date appointment without its date", {ohneDatum}, QDate(2024, 3, 15)},
        {"an hours limit in a list without its day", {stundenGrenze}, QDate()},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        domain::FaelligeTermine liste = liste_;
        liste.maschinen = f.maschinen;
        liste.stichtag = f.stichtag;
        const QString datei = pfad(u"leer.ics"_s);
        EXPECT_EQ(exchange::kalenderExportieren(liste, datei), 0);
        const QByteArray ics = lesen(datei);
        QString kopf;
        EXPECT_TRUE(parsen(ics, kopf).isEmpty());
        // Shows that the parser really got a calendar; an empty event list alone would also come
        // from a file it could not read.
        EXPECT_EQ(kopf, u"2.0|-//Kestrova//Maschinenpark//DE"_s);
        EXPECT_EQ(ics.count("BEGIN:VEVENT"), 0);
    }
}

// A calendar that cannot be written is an error naming the file; the calendar written before
// stays as it was and no temporary file is left beside it.
TEST_F(KalenderTest, AnUnwritableTargetKeepsTheOldCalendar)
{
    const QString datei = pfad(u"Termine.ics"_s);
    ASSERT_EQ(exchange::kalenderExportieren(liste_, datei), 3);
    const QByteArray alt = lesen(datei);
    // Makes the second calendar differ from the first, or else an overwritten file could pass for
    // the old one.
    liste_.maschinen[0].termine[0].datum = QDate(2024, 5, 1);
    struct Fall {
        const char* name;
        QString ziel;
        QString grund; // the start of the reason after the file's name
        rlim_t grenze; // 0: none
    };
    // 256 bytes are fewer than the three events need, so writing breaks off midway. No reason is
    // given for that case, which leaves the message's start, up to the colon after the file name,
    // to be compared.
    const QList<Fall> faelle{
        {"missing folder", pfad(u"fehlt/Termine.ics"_s), u"Den Ordner"_s, 0},
        {"no room left", datei, {}, 256},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        QString meldung;
        {
            std::optional<Dateigrenze> grenze;
            if (f.grenze)
                grenze.emplace(f.grenze);
            try {
                exchange::kalenderExportieren(liste_, f.ziel);
            } catch (const engine::DatabaseError& e) {
                meldung = e.message();
            }
        }
        EXPECT_TRUE(meldung.startsWith(
            u"Die Datei „%1“ konnte nicht geschrieben werden: %2"_s.arg(f.ziel, f.grund)))
            << meldung.toStdString();
        EXPECT_EQ(lesen(datei), alt);
        EXPECT_EQ(dateien(ordner_.path()), QStringList{u"Termine.ics"_s});
    }
}
