#pragma once

// The print driver: turns a report kind into a printed or previewed document through the
// report engine, and opens the engine's designer on the kind's project.
//
//     setReportEngine(&engine);          // the program block, once
//     setDruckQuellen(quellen);          // what the windows show (see DruckQuellen)
//     ReportDrucken(2, 1);               // the cost lines of the current machine, printer
//     ReportDrucken(2, 2);               // the same as a preview
//     ReportDesigner(7);                 // the designer on "StammLis.lst"
//
// The kinds (anything else does nothing and says nothing):
//
//   kind project        type  report table (on DataModule1->TTblVar)        parent window
//   0    Mon_Ueb.lst    list  KfzMonat.db of the current machine, by         main window
//                             IdentNummer; one year when the overview shows
//                             one ("AuswJahr = " + HauptfensterWerte's year)
//   1    Mon_Aus.crd    card  none                                           main window
//   2    VarKost.lst    list  KfzVar.db of the current machine               main window
//   4    Stammdat.crd   card  KfzStamm.db, on the current machine            main window
//   5    Termine.lst    list  Termine.db (KestrovaPriv), all rows            due appointments
//   6    Historie.lst   list  KfzHisto.db of the current machine, by KfzNr   main window
//   7    StammLis.lst   list  KfzStamm.db, every machine                     main window
//   8    Fuhrpark.lst   list  KfzFuKst.db (KestrovaPriv), all rows           fleet costs
//
// What each kind hands to the engine, in this order (every content is the field's plain
// text, cut to 64000 characters):
//
//   kind 0  variables: machine variables
//           fields:    report-table fields, title fields
//   kind 1  variables: machine variables, month-evaluation variables, title variables of
//                      the machine fields and of the cost kinds' month-row fields
//   kind 2  variables: machine variables, "DatabaseName" ("KfzVar.db")
//           fields:    report-table fields, title fields
//   kind 4  variables: report-table variables (the current machine), title variables of the
//                      machine fields
//   kind 5  variables: machine variables, "Terminart" (the due list's heading)
//           fields:    report-table fields, "NameFreierTermin1".."3" (the user's names of the
//                      free appointments, as typed), title fields
//   kind 6  variables: machine variables, "DatabaseName" ("KfzHisto.db")
//           fields:    report-table fields, title fields
//   kind 7  variables: none (an empty list, so nothing of an earlier run shows)
//           fields:    report-table fields, "NameFreierTermin1".."3", title fields
//   kind 8  variables: "Zeitraum" (the fleet window's period, and its filter when one is in
//                      force), "Diagramm" (the full path of "Fuhrpks~.wmf" in the working
//                      directory, the chart the window saved before it asked)
//           fields:    report-table fields, title fields
//
// Machine variables: one per field of DataModule1->TTblMain, named like the field. The
// month-evaluation variables are the figures the tab "Monatsauswertung" shows
// (HauptfensterWerte::monatsauswertung, as domain::Monatswerte's texts), in this order:
//
//   "MonatMonatsauswertung"  "März"            "VarKostenSumme"        "1476,17"
//   "JahrMonatsauswertung"   "2004"            "GesamtKostenSumme"     "1476,17"
//   "VarKostenReparatur" ..  "120,45" (the     "VerbrauchLiterMonat"   "30,25"
//   "VarKostenSonstige3"     eight kinds, as   "SummeBetriebsstunden"  "1250"
//                            data::Kostenart::monatsVariable names them)
//
// (the user's decimal separator, no grouping: the project's formats give the printed form),
// all empty while the tab shows no figures.
//
// Titles: "Titel.<Feldname>" holds the column title a user knows for a field: the name the
// settings give to a cost kind ("Titel.ReparaturKosten" = "Reparatur Fremdfirma"), a remark,
// a free field or a free appointment (HauptfensterWerte::namen), else the field's display
// label ("Titel.AuswMonatText" = "Monat"). List kinds get one title field per report-table
// field; the cards kinds 1 and 4 get title variables. Titles and the free appointments' names
// are defined once per run and not refreshed per row; they always come after the sets above,
// which keep their order.
//
// A list run walks the report table from its first row and hands each row's fields to the
// engine, but only those the project uses. A row the engine reports as "page full" is handed
// again on the next page; the progress counter counts it once. The engine's progress box
// shows "Drucke auf <printer>" and the share of the rows to print (all rows when every page
// is chosen, else the chosen pages times the rows per page). A preview is shown also after an
// abort or an error in the rows; a start the engine refuses shows "Fehlerhafter Report" (a
// faulty project) or "Fehler beim drucken..." and nothing else; a cancelled options dialog
// ends the run silently.
//
// Every run shows the hourglass and leaves TTblVar closed, without index, link or filter
// text, and the cursor normal, also when the set-up fails; a table error of the set-up or
// of the rows then reaches the caller (the general error box), and a job the engine had
// begun is ended first. Without an engine, nothing is printed.

#include "domain/Monat.h"
#include "domain/Namen.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace reportengine {
class ReportEngine;
}

/// What the main window shows that its prints take over, as values.
struct HauptfensterWerte {
    /// The figures the tab "Monatsauswertung" shows (kind 1); none before its first
    /// computation.
    std::optional<domain::Monatswerte> monatsauswertung;
    /// The year whose rows the month overview shows (kind 0); none while it shows every year.
    std::optional<int> uebersichtsJahr;
    /// The names the windows go by: titles, and the free appointments of kinds 5 and 7.
    domain::Namen namen;
};

/// What the driver reads from the windows, without knowing them: the program block fills it
/// in, tests give their own values.
struct DruckQuellen {
    /// The main window: parent of every run but kinds 5 and 8.
    QPointer<QObject> hauptFenster;
    /// The due-appointment window (kind 5) and the fleet-cost window (kind 8).
    QPointer<QObject> terminFenster;
    QPointer<QObject> fuhrparkFenster;
    /// The settings window, parent of the designer; the main window when unset.
    QPointer<QObject> einstellungenFenster;

    /// The main window's values, asked anew for each set of variables and fields. Unset: no
    /// figures, every year, and the names as the settings table holds them now.
    std::function<HauptfensterWerte()> hauptfensterWerte;
    /// The heading of the due list (TLblTerminart).
    std::function<QString()> terminart;
    /// The fleet window's period caption, with the filter in force when there is one.
    std::function<QString()> fuhrparkZeitraum;
};

/// The engine every run goes to (not owned); nullptr: runs do nothing. The first call also
/// makes the default projects (":/berichte") available.
void setReportEngine(reportengine::ReportEngine* engine);
reportengine::ReportEngine* reportEngine();
/// The windows' values for the next runs.
void setDruckQuellen(const DruckQuellen& quellen);
const DruckQuellen& druckQuellen();

/// Prints (modus 2: previews; any other value prints) report kind `art`. While a run is under
/// way, another request (print or designer) does nothing.
void ReportDrucken(int art, int modus);
/// The message a print button shows instead of printing kind `art` when the table it prints
/// has no rows as the user sees it now (kind 0 the month rows of the overview, 2 the
/// machine's cost lines, 5 the due list, 6 the machine's history); empty when there is
/// something to print, and for the other kinds.
QString keineZeilenText(int art);
/// What the print (modus 1) and preview (modus 2) buttons do: ReportDrucken, unless
/// keineZeilenText(art) has a message, which is shown (information, OK) instead.
void ReportDruckenMitPruefung(int art, int modus);
/// Opens the designer on the project of `art`, with the variables and fields of a print run
/// (kind 0 without its year filter), parented to the settings window.
void ReportDesigner(int art);

/// The print loops, used by ReportDrucken once the kind is set up (they do nothing
/// outside a run).
void ListeDrucken(bool vorschau);
void KarteDrucken(bool vorschau);

/// The longest text a variable or field hands to the engine.
constexpr int maxInhaltLaenge = 64000;
