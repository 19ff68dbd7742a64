#pragma once

// The one place where the eight cost kinds and the eight appointment kinds are defined:
// their fields in each table, their settings and their texts. Layouts, record rules, the
// month evaluation and overview, the fleet computation, the due scan, the roll-forward and
// the captions all read them from here.
//
//     for (const data::Kostenart& art : data::Kostenarten())
//         summe += zeile.fieldByName(art.kostenzeilenFeld)->asFloat();

#include <QString>
#include <array>

namespace data {

/// One cost kind. A cost line holds its amount in one money column; the month rows and the
/// fleet-cost work table hold the sums under names of their own.
struct Kostenart {
    QString kostenzeilenFeld;  ///< KfzVar.DB: "ReparaturKosten"
    QString monatsFeld;        ///< KfzMonat.DB: "Reparaturkosten"
    QString fuhrparkFeld;      ///< KfzFuKst.db: "ReparaturKosten"
    QString namensEinstellung; ///< the user's name in Kfzsyste.DB: "NameReparaturkosten"
    QString kostenzeilenTitel; ///< built-in caption of the cost-line column (empty: its name)
    QString monatsTitel;       ///< built-in caption of the month-row column: "Reparatur"
    QString fuhrparkTitel;     ///< built-in caption of the work-table column (empty: its name)
    QString monatsVariable;    ///< the month evaluation card's variable: "VarKostenReparatur"
};

/// The eight cost kinds in their order: repair, tyres, maintenance, inspection, fuel,
/// other 1, other 2, other 3. Every list of per-kind values follows this order.
constexpr int anzahlKostenarten = 8;
const std::array<Kostenart, anzahlKostenarten>& Kostenarten();

/// One appointment kind: a due date of the machine (or, for the operating hours, a limit in
/// hours), the interval that rolls it forward and the code a cost line can carry.
struct Terminart {
    QString code;          ///< TerminKz.db: "TUV"
    QString codeText;      ///< its explanation on a new installation: "TÜV-Prüfung"
    QString feld;          ///< KfzStamm.db and Termine.DB: "TÜVTermin"
    QString spaltenTitel;  ///< built-in caption of the due-list column: "TÜV"
    QString intervallFeld; ///< Kfzsyste.DB: "TÜVTIntervall"
    int standardIntervall; ///< on a new installation: months, or hours for the limit
    bool stunden;          ///< the operating-hours limit (else a date)
    int frei;              ///< 1..3 for the free appointments the user names, else 0
    QString art;           ///< the kind NaechstenTerminBerechnen takes ("TÜV"); empty: hours
    QString frageName;     ///< in the question after a booking: "Kleine Wartung Termin"
    QString erfolg;        ///< after a roll-forward (free ones: built from the user's name)
    QString fehlerName;    ///< in the roll-forward's failure: "Kl. Wartungstermin"
    QString faelligName;   ///< due-list heading after "Fällige ": "TÜV-Termine"
    QString anzahlName;    ///< due-list count after "... mit fälligen ": "TÜV-Terminen"
};

/// The eight appointment kinds in the order of the appointment edits and the due list:
/// TÜV, UVV, small maintenance, large maintenance, operating hours, free 1, 2, 3.
constexpr int anzahlTerminarten = 8;
const std::array<Terminart, anzahlTerminarten>& Terminarten();
/// The kind of a code ("TUV" .. "FT3"); nullptr for another text.
const Terminart* TerminartZumCode(const QString& code);

/// The texts of a kind; a free appointment goes by the name the user gave it.
/// "Möchten Sie den TÜV-Termin fortschreiben", asked after a cost line with the code.
QString FortschreibenFrage(const Terminart& art, const QString& freierName);
/// "TÜV-Termin erfolgreich fortgeschrieben."
QString FortschreibenErfolg(const Terminart& art, const QString& freierName);
/// "Terminfortschreibung nicht möglich - Sie haben entweder keinen TÜV-Termin eingetragen
/// oder kein entsprechendes Terminintervall im Einstellungen-Formular definiert."
QString FortschreibenFehler(const Terminart& art, const QString& freierName);

} // namespace data
