/*
 * Builds the due list as a libical component tree in memory, then writes it out as text in one
 * step. kalenderExportieren() trims each machine, finds the title of each appointment and passes
 * both to Kalenderdatei::termin(), which settles the day and the wording; ereignisAnhaengen()
 * turns the result into an event below the calendar. The target file is not touched before
 * schreiben(), so an error while building leaves it as it was. Errors leave by exception through
 * ausgabe::schreibfehler().
 */
#include "exchange/export/Kalender.h"

#include "domain/Termine.h"

#include "exchange/export/Zahltext.h"
#include "exchange/export/Zieldatei.h"

#include <libical/ical.h>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// Freeing a component also frees the properties and child components attached to it, so holding
// the calendar is enough to hold its events.
struct KomponenteFreigeben {
    void operator()(icalcomponent* k) const { icalcomponent_free(k); }
};
using Komponente = std::unique_ptr<icalcomponent, KomponenteFreigeben>;

icaltimetype ganzerTag(const QDate& tag)
{
    // The null date carries libical's date-only flag, which makes the value a day without a time:
    // 31 March 2025 is written as 20250331.
    icaltimetype t = icaltime_null_date();
    t.year = tag.year();
    t.month = tag.month();
    t.day = tag.day();
    return t;
}

// Hands `p` over to `k`, which frees it from then on. A null `p` throws, so callers can pass a
// constructor's result straight in.
void eigenschaft(icalcomponent* k, icalproperty* p, const QString& datei)
{
    if (!p)
        ausgabe::schreibfehler(datei, u"Der Kalender ließ sich nicht aufbauen: %1"_s.arg(
                                          QString::fromUtf8(icalerror_strerror(icalerrno))));
    icalcomponent_add_property(k, p);
}

// The parts of one machine of the list the events are made of, trimmed.
struct Maschine {
    QString ident, bezeichnung, gruppe, standort;
};

struct Ereignis {
    QDate tag;
    QString zusammenfassung, faellig;
};

void ereignisAnhaengen(icalcomponent* kalender, const Maschine& m, const QString& schluessel,
                       const Ereignis& e, const icaltimetype& jetzt, const QString& datei)
{
    // Owned here until the event is complete, so a throw from eigenschaft() frees the half-built
    // event.
    Komponente ereignis(icalcomponent_new_vevent());
    if (!ereignis)
        ausgabe::schreibfehler(datei, u"Der Kalender ließ sich nicht aufbauen."_s);
    icalcomponent* k = ereignis.get();
    eigenschaft(k, icalproperty_new_uid(kalenderUid(m.ident, schluessel).toUtf8().constData()),
                datei);
    eigenschaft(k, icalproperty_new_dtstamp(jetzt), datei);
    eigenschaft(k, icalproperty_new_dtstart(ganzerTag(e.tag)), datei);
    // DTEND is exclusive: an event on 31.12.2025 has to end on 01.01.2026 to fill exactly that one
    // day.
    eigenschaft(k, icalproperty_new_dtend(ganzerTag(e.tag.addDays(1))), datei);
    eigenschaft(k, icalproperty_new_summary(e.zusammenfassung.toUtf8().constData()), datei);
    if (!m.standort.isEmpty())
        eigenschaft(k, icalproperty_new_location(m.standort.toUtf8().constData()), datei);
    QStringList beschreibung{
        u"Maschine: %1"_s.arg(m.bezeichnung.isEmpty() ? m.ident : m.ident + u' ' + m.bezeichnung)};
    if (!m.gruppe.isEmpty())
        beschreibung << u"Gruppe: %1"_s.arg(m.gruppe);
    if (!m.standort.isEmpty())
        beschreibung << u"Standort: %1"_s.arg(m.standort);
    beschreibung << u"Fällig: %1"_s.arg(e.faellig);
    eigenschaft(k, icalproperty_new_description(beschreibung.join(u'\n').toUtf8().constData()),
                datei);
    // a reminder of a date, not an appointment that takes the day
    eigenschaft(k, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT), datei);
    // Ownership passes to the calendar only now, after the last step that can throw.
    icalcomponent_add_component(kalender, ereignis.release());
}

// The calendar as it is built: its own properties first, then one event per due appointment,
// written into its file in one go.
class Kalenderdatei {
public:
    // The time is taken once and in UTC, as DTSTAMP requires, so all events of one export carry
    // the same stamp.
    Kalenderdatei(const QString& datei, const QDate& stichtag)
        : datei_(datei), stichtag_(stichtag), kalender_(icalcomponent_new_vcalendar()),
          jetzt_(icaltime_current_time_with_zone(icaltimezone_get_utc_timezone()))
    {
        if (!kalender_)
            ausgabe::schreibfehler(datei_, u"Der Kalender ließ sich nicht aufbauen."_s);
        eigenschaft(kalender_.get(), icalproperty_new_version("2.0"), datei_);
        eigenschaft(kalender_.get(), icalproperty_new_prodid("-//Kestrova//Maschinenpark//DE"),
                    datei_);
        eigenschaft(kalender_.get(), icalproperty_new_calscale("GREGORIAN"), datei_);
    }

    // One due appointment of a machine: a date on its day, a reached hours limit on the
    // reference day of the list. Without such a day there is no event.
    void termin(const Maschine& m, const QString& titel, const QString& schluessel, bool stunden,
                const QDate& datum, double grenze)
    {
        Ereignis e;
        if (stunden) {
            if (!stichtag_.isValid())
                return;
            e.tag = stichtag_;
            // One arg() call with all the strings replaces them in a single pass, so a "%2" inside
            // a title stays plain text. A limit of 1250 reads "1.250 h".
            e.faellig = u"%1: Grenze von %2 h erreicht (Stand %3)"_s.arg(
                titel, ausgabe::zahlLesbar(grenze), stichtag_.toString(u"dd.MM.yyyy"_s));
        } else {
            if (!datum.isValid())
                return;
            e.tag = datum;
            e.faellig = u"%1 am %2"_s.arg(titel, datum.toString(u"dd.MM.yyyy"_s));
        }
        e.zusammenfassung = u"%1: %2"_s.arg(titel, m.ident);
        if (!m.bezeichnung.isEmpty())
            e.zusammenfassung += u' ' + m.bezeichnung;
        ereignisAnhaengen(kalender_.get(), m, schluessel, e, jetzt_, datei_);
        // Counted only once attached; an appointment dropped above for want of a day is not in the
        // result.
        ++anzahl_;
    }

    // Writes the file beside its target and renames it over it; returns the events.
    int schreiben()
    {
        char* roh = icalcomponent_as_ical_string_r(kalender_.get());
        if (!roh)
            ausgabe::schreibfehler(datei_, u"Der Kalender ließ sich nicht aufbauen: %1"_s.arg(
                                               QString::fromUtf8(icalerror_strerror(icalerrno))));
        // The _r variant returns memory the caller must free. Copying it first lets it be freed
        // before the writing, which may throw.
        const QByteArray inhalt(roh);
        std::free(roh);
        ausgabe::speichern(datei_, [&](QIODevice& aus) {
            // A short write throws instead of answering false, because false would mean a
            // cancelled export and schreiben() would still return its count.
            if (aus.write(inhalt) != inhalt.size())
                ausgabe::schreibfehler(datei_, ausgabe::schreibgrund(datei_, aus.errorString()));
            return true;
        });
        return anzahl_;
    }

private:
    QString datei_;
    QDate stichtag_;
    Komponente kalender_;
    icaltimetype jetzt_;
    int anzahl_ = 0;
};

} // namespace

// Hex digits never contain "-", so the two parts cannot run into each other, and umlauts or spaces
// become plain ASCII: "12" and "A" give "3132-41@kestrova".
QString kalenderUid(const QString& identNummer, const QString& schluessel)
{
    return QString::fromLatin1(identNummer.toUtf8().toHex() + '-' + schluessel.toUtf8().toHex() +
                               "@kestrova");
}

int kalenderExportieren(const domain::FaelligeTermine& liste, const QString& datei)
{
    Kalenderdatei kalender(datei, liste.stichtag);
    for (const domain::FaelligeMaschine& maschine : liste.maschinen) {
        // Trimmed before the test for an empty number, so a number of nothing but spaces counts as
        // missing, and stray spaces do not change the UID.
        Maschine m{maschine.identNummer.trimmed(), maschine.bezeichnung.trimmed(),
                   maschine.gruppe.trimmed(), maschine.standort.trimmed()};
        if (m.ident.isEmpty())
            continue; // a machine without its number names no event
        for (const domain::FaelligerTermin& termin : maschine.termine) {
            QString titel;
            for (const domain::FaelligeSpalte& spalte : liste.spalten)
                if (spalte.art == termin.art)
                    titel = spalte.titel;
            kalender.termin(m, titel, termin.art->feld, termin.art->stunden, termin.datum,
                            termin.grenze);
        }
    }
    // A list without events still writes a calendar, holding only its own properties, and returns
    // 0.
    return kalender.schreiben();
}

} // namespace exchange
