/*
 * Holds the fixed tables of cost kinds and appointment kinds, with the field names and display
 * texts that belong to them, and builds the messages for moving an appointment forward. Both
 * tables are built on first use and stay unchanged until the program ends, so references and
 * pointers into them remain valid. The message functions take an entry of the second table and
 * choose between its stored wording and the name passed in for a free appointment.
 */
#include "data/Kinds.h"

using namespace Qt::StringLiterals;

namespace data {

// The order is part of the contract: MonatszeilenSummieren asks for the sums in this order and
// stores them by index. Benzinkosten is at index 4 here, so its sum is Kosten[4], read from
// position 5 of the result because the total comes first.
const std::array<Kostenart, anzahlKostenarten>& Kostenarten()
{
    // Entries are filled by position, so a change to the members of Kostenart has to be carried
    // into all the rows. Similar texts within a row are separate names and must not be made alike:
    // the sixth row has SonstigeKosten1, Sonstigekosten1 and SonstigeKosten. Empty braces leave a
    // text empty.
    static const std::array<Kostenart, anzahlKostenarten> arten{{
        {u"ReparaturKosten"_s,
         u"Reparaturkosten"_s,
         u"ReparaturKosten"_s,
         u"NameReparaturkosten"_s,
         u"Reparaturkosten"_s,
         u"Reparatur"_s,
         {},
         u"VarKostenReparatur"_s},
        {u"ReifenKosten"_s,
         u"Reifenkosten"_s,
         u"ReifenKosten"_s,
         u"NameReifenkosten"_s,
         u"Reifenkosten"_s,
         u"Reifen"_s,
         {},
         u"VarKostenReifen"_s},
        {u"Wartungskosten"_s,
         u"Wartungskosten"_s,
         u"WartungKosten"_s,
         u"NameWartungskosten"_s,
         {},
         u"Wartung"_s,
         {},
         u"VarKostenWartung"_s},
        {u"Untersuchungskosten"_s,
         u"Untersuchungskosten"_s,
         u"UntersuchungKosten"_s,
         u"NameUntersuchungskosten"_s,
         {},
         u"Untersuch."_s,
         {},
         u"VarKostenUntersuchung"_s},
        {u"Benzinkosten"_s, u"Benzinkosten"_s, u"VerbrauchKosten"_s, u"NameBenzinkosten"_s,
         u"Treibstoffkosten"_s, u"Benzin"_s, u"TreibstoffKosten"_s, u"VarKostenBenzin"_s},
        {u"SonstigeKosten1"_s,
         u"Sonstigekosten1"_s,
         u"SonstigeKosten"_s,
         u"NameSonstigekosten1"_s,
         u"Sonstige Kosten1"_s,
         u"Sonstige1"_s,
         {},
         u"VarKostenSonstige1"_s},
        {u"SonstigeKosten2"_s,
         u"Sonstigekosten2"_s,
         u"Sonstige2Kosten"_s,
         u"NameSonstigekosten2"_s,
         u"Sonstige Kosten2"_s,
         u"Sonstige2"_s,
         {},
         u"VarKostenSonstige2"_s},
        {u"SonstigeKosten3"_s,
         u"Sonstigekosten3"_s,
         u"Sonstige3Kosten"_s,
         u"NameSonstigekosten3"_s,
         u"Sonstige Kosten3"_s,
         u"Sonstige3"_s,
         {},
         u"VarKostenSonstige3"_s},
    }};
    return arten;
}

const std::array<Terminart, anzahlTerminarten>& Terminarten()
{
    // Builds a free appointment from its number; the spacing differs on purpose between the texts.
    // frei(2) gives FT2, "Freier Termin 2", FreierTermin2, "Freier Termin2" and FreierT2Intervall.
    // The last five texts stay empty, since the messages put in the name passed by the caller.
    auto frei = [](int n) {
        const QString nummer = QString::number(n);
        return Terminart{u"FT"_s + nummer,
                         u"Freier Termin "_s + nummer,
                         u"FreierTermin"_s + nummer,
                         u"Freier Termin"_s + nummer,
                         u"FreierT"_s + nummer + u"Intervall"_s,
                         12,
                         false,
                         n,
                         u"FreierTermin"_s + nummer,
                         {},
                         {},
                         {},
                         {},
                         {}};
    };
    // The fixed kinds carry 0 where the free ones carry their number, and the message functions
    // tell the two apart by that.
    static const std::array<Terminart, anzahlTerminarten> arten{{
        {u"TUV"_s, u"TÜV-Prüfung"_s, u"TÜVTermin"_s, u"TÜV"_s, u"TÜVTIntervall"_s, 24, false, 0,
         u"TÜV"_s, u"TÜV-Termin"_s, u"TÜV-Termin erfolgreich fortgeschrieben."_s, u"TÜV-Termin"_s,
         u"TÜV-Termine"_s, u"TÜV-Terminen"_s},
        {u"UVV"_s, u"UVV-Prüfung"_s, u"UVVTermin"_s, u"UVV"_s, u"UVVTIntervall"_s, 12, false, 0,
         u"UVV"_s, u"UVV-Termin"_s, u"UVV Termin erfolgreich fortgeschrieben."_s, u"UVV Termin"_s,
         u"UVV-Termine"_s, u"UVV-Terminen"_s},
        {u"KLW"_s, u"Kleine Wartung"_s, u"WartungKleinTermin"_s, u"Kl. Wartung"_s,
         u"WartungKleinTIntervall"_s, 6, false, 0, u"WartungKlein"_s, u"Kleine Wartung Termin"_s,
         u"Kleine Wartungstermin erfolgreich fortgeschrieben."_s, u"Kl. Wartungstermin"_s,
         u"kl. Wartungen"_s, u"kl. Wartungen"_s},
        {u"GRW"_s, u"Große Wartung"_s, u"WartungGrossTermin"_s, u"Gr. Wartung"_s,
         u"WartungGrossTIntervall"_s, 12, false, 0, u"WartungGross"_s, u"Große Wartung Termin"_s,
         u"Große Wartungstermin erfolgreich fortgeschrieben."_s, u"Gr. Wartungstermin"_s,
         u"gr. Wartungen"_s, u"gr. Wartungen"_s},
        {u"BST"_s,
         u"Betriebsstd.-Service"_s,
         u"BetriebsstundenTermin"_s,
         u"Betriebsstunden"_s,
         u"BetriebsstundenTIntervall"_s,
         250,
         true,
         0,
         {},
         u"Betriebsstundentermin"_s,
         u"Betriebsstunden erfolgreich fortgeschrieben."_s,
         u"Betriebsstundentermin"_s,
         u"Betriebsstundentermine"_s,
         u"Betriebsstundenterminen"_s},
        frei(1),
        frei(2),
        frei(3),
    }};
    return arten;
}

// Compares exactly, including case: "FT2" finds the seventh entry, "ft2" finds none. The result
// points into the static table, so the caller must not delete it and has to test for nullptr.
const Terminart* TerminartZumCode(const QString& code)
{
    for (const Terminart& art : Terminarten())
        if (art.code == code)
            return &art;
    return nullptr;
}

namespace {
// For a free appointment the name goes in as passed, with no replacement for an empty one, so the
// caller has to supply a usable name.
QString benannt(const QString& text, const Terminart& art, const QString& freierName)
{
    return art.frei > 0 ? freierName : text;
}
} // namespace

QString FortschreibenFrage(const Terminart& art, const QString& freierName)
{
    return u"Möchten Sie den "_s + benannt(art.frageName, art, freierName) + u" fortschreiben"_s;
}

// The fixed kinds store the whole sentence because their wording does not follow one pattern. A
// free appointment named "Ölwechsel" gives "Ölwechsel erfolgreich fortgeschrieben."
QString FortschreibenErfolg(const Terminart& art, const QString& freierName)
{
    return art.frei > 0 ? freierName + u" erfolgreich fortgeschrieben."_s : art.erfolg;
}

// One text covers both causes, a missing appointment and a missing interval; the function is not
// told which of them applied.
QString FortschreibenFehler(const Terminart& art, const QString& freierName)
{
    return u"Terminfortschreibung nicht möglich - Sie haben entweder keinen "_s +
           benannt(art.fehlerName, art, freierName) + u" eingetragen"_s +
           u" oder kein entsprechendes Terminintervall im Einstellungen-Formular definiert."_s;
}

} // namespace data
