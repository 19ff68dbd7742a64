// The due list as a calendar, parsed back with libical's own parser.

#include "ExportFixture.h"

#include "data/Kinds.h"
#include "domain/Termine.h"
#include "engine/Errors.h"
#include "exchange/export/Kalender.h"

#include <libical/ical.h>

#include <memory>

namespace {

struct Ereignis {
    QString uid, summary, location, description;
    icaltimetype start, ende;
    bool transparent = false;
};

struct KomponenteFreigeben {
    void operator()(icalcomponent* k) const { icalcomponent_free(k); }
};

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
        x.location =
            QString::fromUtf8(icalcomponent_get_location(e) ? icalcomponent_get_location(e) : "");
        x.description = QString::fromUtf8(
            icalcomponent_get_description(e) ? icalcomponent_get_description(e) : "");
        x.start = icalcomponent_get_dtstart(e);
        x.ende = icalcomponent_get_dtend(e);
        icalproperty* transp = icalcomponent_get_first_property(e, ICAL_TRANSP_PROPERTY);
        x.transparent = transp && icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT;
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

class KalenderTest : public ExportTest {
protected:
    void SetUp() override
    {
        liste().open();
        zeile(u"B-101"_s, u"Bagger"_s, u"Mobilbagger „Groß“; neu"_s,
              {{u"TÜVTermin"_s, QDate(2024, 3, 31)}, {u"UVVTermin"_s, QDate(2024, 4, 2)}});
        zeile(u"Ü-2"_s, {}, {}, {{u"BetriebsstundenTermin"_s, 12500.5}});
        zeile(u"C-3"_s, u"Walze"_s, u"Tandemwalze"_s, {}); // nothing due
    }
    engine::Table& liste() { return *module().TTblTermine; }
    void zeile(const QString& ident, const QString& gruppe, const QString& bezeichnung,
               const QList<std::pair<QString, QVariant>>& termine)
    {
        engine::Table& t = liste();
        t.append();
        t.fieldByName(u"IdentNummer"_s)->setAsString(ident);
        t.fieldByName(u"Gruppe"_s)->setAsString(gruppe);
        t.fieldByName(u"Bezeichnung1"_s)->setAsString(bezeichnung);
        for (const auto& [feld, wert] : termine)
            t.fieldByName(feld)->setValue(wert);
        t.post();
    }
    exchange::Kalenderquelle quelle()
    {
        engine::Table& t = liste();
        exchange::Kalenderquelle q;
        q.termine = &t;
        q.identNummer = t.fieldByName(u"IdentNummer"_s);
        q.bezeichnung = t.fieldByName(u"Bezeichnung1"_s);
        q.gruppe = t.fieldByName(u"Gruppe"_s);
        q.spalten = {{t.fieldByName(u"TÜVTermin"_s), u"TÜV"_s, u"TÜVTermin"_s, false},
                     {t.fieldByName(u"UVVTermin"_s), u"UVV"_s, u"UVVTermin"_s, false},
                     {t.fieldByName(u"BetriebsstundenTermin"_s), u"Betriebsstunden"_s,
                      u"BetriebsstundenTermin"_s, true}};
        q.standort = [](const QString& ident) {
            return ident == u"B-101"_s ? u"Baustelle Ringstraße"_s : QString();
        };
        q.stichtag = QDate(2024, 3, 15);
        return q;
    }
};

TEST_F(KalenderTest, EveryDueDateIsOneAllDayEventThatLibicalReadsBack)
{
    const QString datei = pfad(u"Termine.ics"_s);
    EXPECT_EQ(exchange::kalenderExportieren(quelle(), datei), 3);
    const QByteArray ics = lesen(datei);
    EXPECT_TRUE(ics.contains("DTSTART;VALUE=DATE:20240331\r\n")) << ics.toStdString();
    for (const QByteArray& zeile : ics.split('\n'))
        EXPECT_LE(zeile.size(), 76) << "lines are folded at 75 octets: " << zeile.toStdString();

    QString kopf;
    const QList<Ereignis> e = parsen(ics, kopf);
    EXPECT_EQ(kopf, u"2.0|-//Kestrova//Maschinenpark//DE"_s);
    ASSERT_EQ(e.size(), 3);
    struct Erwartet {
        QString summary, location;
        QDate tag;
        QStringList beschreibung;
    };
    const QList<Erwartet> erwartet{
        {u"TÜV: B-101 Mobilbagger „Groß“; neu"_s,
         u"Baustelle Ringstraße"_s,
         QDate(2024, 3, 31),
         {u"Maschine: B-101 Mobilbagger „Groß“; neu"_s, u"Gruppe: Bagger"_s,
          u"Standort: Baustelle Ringstraße"_s, u"Fällig: TÜV am 31.03.2024"_s}},
        {u"UVV: B-101 Mobilbagger „Groß“; neu"_s,
         u"Baustelle Ringstraße"_s,
         QDate(2024, 4, 2),
         {u"Maschine: B-101 Mobilbagger „Groß“; neu"_s, u"Gruppe: Bagger"_s,
          u"Standort: Baustelle Ringstraße"_s, u"Fällig: UVV am 02.04.2024"_s}},
        {u"Betriebsstunden: Ü-2"_s,
         {},
         QDate(2024, 3, 15),
         {u"Maschine: Ü-2"_s,
          u"Fällig: Betriebsstunden: Grenze von 12.500,5 h erreicht (Stand "
          "15.03.2024)"_s}},
    };
    for (qsizetype i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(erwartet[i].summary.toStdString());
        EXPECT_EQ(e[i].summary, erwartet[i].summary);
        EXPECT_EQ(e[i].location, erwartet[i].location);
        EXPECT_EQ(e[i].description, erwartet[i].beschreibung.join(u'\n'));
        EXPECT_TRUE(e[i].start.is_date);
        EXPECT_TRUE(e[i].ende.is_date);
        EXPECT_EQ(tag(e[i].start), erwartet[i].tag);
        EXPECT_EQ(tag(e[i].ende), erwartet[i].tag.addDays(1));
        EXPECT_TRUE(e[i].transparent);
    }
    EXPECT_EQ(e[0].uid, exchange::kalenderUid(u"B-101"_s, u"TÜVTermin"_s));
}

TEST_F(KalenderTest, UidsStayTheSameAcrossExportsAndDifferPerMachineAndKey)
{
    QString kopf;
    const QList<Ereignis> erste = parsen(
        [&] {
            exchange::kalenderExportieren(quelle(), pfad(u"a.ics"_s));
            return lesen(pfad(u"a.ics"_s));
        }(),
        kopf);
    // the list read again on another day, a date moved: the same events, updated
    liste().findKey({u"B-101"_s});
    liste().edit();
    liste().fieldByName(u"TÜVTermin"_s)->setAsDate(QDate(2024, 5, 1));
    liste().post();
    exchange::Kalenderquelle q = quelle();
    q.stichtag = QDate(2024, 3, 16);
    exchange::kalenderExportieren(q, pfad(u"b.ics"_s));
    const QList<Ereignis> zweite = parsen(lesen(pfad(u"b.ics"_s)), kopf);
    ASSERT_EQ(erste.size(), 3);
    ASSERT_EQ(zweite.size(), 3);
    QSet<QString> uids;
    for (qsizetype i = 0; i < erste.size(); ++i) {
        EXPECT_EQ(erste[i].uid, zweite[i].uid);
        EXPECT_TRUE(erste[i].uid.endsWith(u"@kestrova"_s)) << erste[i].uid.toStdString();
        uids.insert(erste[i].uid);
    }
    EXPECT_EQ(uids.size(), 3);
    EXPECT_EQ(tag(zweite[0].start), QDate(2024, 5, 1));

    // the parts of a UID cannot run into each other
    EXPECT_NE(exchange::kalenderUid(u"A-1"_s, u"B"_s), exchange::kalenderUid(u"A"_s, u"-1B"_s));
    EXPECT_NE(exchange::kalenderUid(u"Ü-2"_s, u"TÜVTermin"_s),
              exchange::kalenderUid(u"U-2"_s, u"TÜVTermin"_s));
}

TEST_F(KalenderTest, AnUnwritableTargetKeepsTheOldCalendar)
{
    const QString datei = pfad(u"Termine.ics"_s);
    exchange::kalenderExportieren(quelle(), datei);
    const QByteArray alt = lesen(datei);
    liste().setFilter(u"IdentNummer = 'C-3'"_s);
    liste().setFiltered(true);
    EXPECT_EQ(exchange::kalenderExportieren(quelle(), pfad(u"leer.ics"_s)), 0);
    try {
        exchange::kalenderExportieren(quelle(), pfad(u"fehlt/Termine.ics"_s));
        FAIL() << "no error";
    } catch (const engine::DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(u"Die Datei „%1“ konnte nicht geschrieben werden: Den "
                                           "Ordner"_s.arg(pfad(u"fehlt/Termine.ics"_s))))
            << e.message().toStdString();
    }
    EXPECT_EQ(lesen(datei), alt);
}

// The due scan's list, as the window and the command line hand it over, makes the very file
// the list table of SetUp makes (the time stamp aside); its texts are trimmed alike.
TEST_F(KalenderTest, TheDueScansListWritesTheSameCalendarAsTheListTable)
{
    const auto& arten = data::Terminarten();
    const data::Terminart* tuevArt = &arten[0];
    const data::Terminart* uvvArt = &arten[1];
    const data::Terminart* stundenArt = &arten[4];
    domain::FaelligeTermine liste;
    liste.stichtag = QDate(2024, 3, 15);
    liste.spalten = {{tuevArt, u"TÜV"_s}, {uvvArt, u"UVV"_s}, {stundenArt, u"Betriebsstunden"_s}};
    liste.maschinen = {
        {u"B-101"_s,
         u"Bagger"_s,
         u"Mobilbagger „Groß“; neu"_s,
         u"Baustelle Ringstraße "_s,
         {{tuevArt, QDate(2024, 3, 31), 0}, {uvvArt, QDate(2024, 4, 2), 0}}},
        {u"Ü-2"_s, {}, {}, u" "_s, {{stundenArt, {}, 12500.5}}},
    };
    auto ohneZeitstempel = [](const QByteArray& ics) {
        QByteArrayList zeilen = ics.split('\n');
        zeilen.removeIf([](const QByteArray& z) { return z.startsWith("DTSTAMP:"); });
        return zeilen.join('\n');
    };
    ASSERT_EQ(exchange::kalenderExportieren(quelle(), pfad(u"tabelle.ics"_s)), 3);
    EXPECT_EQ(exchange::kalenderExportieren(liste, pfad(u"liste.ics"_s)), 3);
    const QByteArray ausListe = lesen(pfad(u"liste.ics"_s));
    EXPECT_EQ(ohneZeitstempel(ausListe), ohneZeitstempel(lesen(pfad(u"tabelle.ics"_s))))
        << ausListe.toStdString();
    EXPECT_EQ(ausListe.count("DTSTAMP:"), 3);

    liste.maschinen.clear();
    EXPECT_EQ(exchange::kalenderExportieren(liste, pfad(u"leer.ics"_s)), 0);
    EXPECT_EQ(lesen(pfad(u"leer.ics"_s)).count("BEGIN:VEVENT"), 0);
}
