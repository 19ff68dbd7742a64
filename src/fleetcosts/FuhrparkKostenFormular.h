#pragma once

#include "domain/Fuhrpark.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QButtonGroup;
class TFuhrparkDiagramm;

namespace Ui {
class TFuhrparkKostenFormular;
}
namespace dbui {
class DBGrid;
}

/// "Maschinenpark-Kosten": the costs of every machine of the main window's machine table
/// (with its filter) over all data, one year or one month, as a grid of the work table
/// KfzFuKst.db, a bar chart of one of its columns and the totals of the whole park.
///
/// Created once at program start, shown modally from the main window's menu. Every showing
/// computes the figures again (FormActivate), and so does every change of the period, the
/// year or the month. Entering a cost column of the grid makes the chart show that column.
///
///     auto* fenster = new TFuhrparkKostenFormular(u"2004"_s, 3, hauptFormular);
///     fenster->FilterFeld = u"Gruppe"_s;   // the main window's filter in force, if any
///     fenster->FilterWert = u"Bagger"_s;
///     fenster->exec();
class TFuhrparkKostenFormular : public QDialog {
    Q_OBJECT
public:
    /// `startJahrText` and `startMonat` (1..12) preselect the year and month boxes: the
    /// program's start date. A year outside the box's list (Jahresliste) selects the
    /// nearest end of the list, so the year box always has a year.
    TFuhrparkKostenFormular(const QString& startJahrText, int startMonat,
                            QWidget* parent = nullptr);
    ~TFuhrparkKostenFormular() override;

    /// The main window's filter in force for this window ("Gruppe", ...) and its value;
    /// empty when none applies. Shown in LblFilter at every showing.
    QString FilterFeld;
    QString FilterWert;

    /// Prints or previews a report: kind, then mode 1 printer or 2 preview. The buttons
    /// "D&rucken" and "&Vorschau" ask for kind 8 after saving the chart picture; unset,
    /// they only save the picture.
    std::function<void(int art, int modus)> reportDrucken;

    dbui::DBGrid* DBGridFuhrpark() const;
    TFuhrparkDiagramm* DBChartFuhrpark() const;
    /// The period: 0 "Alle", 1 "Jahr", 2 "Monat".
    int itemIndex() const;
    /// Checks the period's button; a change runs RadioGrpSichtClick.
    void setItemIndex(int index);

    void FormCreate();
    /// Computes the figures, shows the filter in force and puts the focus into the grid.
    void FormActivate();
    void RadioGrpSichtClick();
    void ComboBoxJahrChange();
    void CmbBoxMonatChange();
    /// A cost column entered in the grid becomes the chart's column, its display label the
    /// chart's title; the first four columns (number, designation, group, location) leave
    /// the chart as it is. A failure is ignored.
    void DBGridFuhrparkColEnter();
    /// Undoes the chart's zoom and panning.
    void DBChartFuhrparkDblClick();
    void TBitBtnDurchschnittVorschauClick();
    void TBitBtnAlleFahrzeugeAuswertungDruckenClick();

    /// Fills the work table with one row per machine of the machine table, the sums of its
    /// month rows in the chosen period (domain::fuhrparkBerechnen, domain::fuhrparkSchreiben),
    /// and shows the park totals; the machine and month tables stay where they are. A row
    /// that cannot be stored ends the writing: the rows and totals so far stay, and then the
    /// engine's error is thrown on. A failing computation leaves the work table empty.
    void BerechneFuhrparkKosten();
    /// The park totals the labels show: those of the rows the last computation stored.
    const domain::FuhrparkBetraege& Summen() const { return summen_; }
    /// Fills the year box again from the years in the data, keeping the chosen year where
    /// it is still there; chooses nothing and computes nothing. Runs when the data module
    /// says the years have changed.
    void JahreNeuEintragen();
    /// The period caption from a month name and a year, either of them empty.
    void ZeigeAuswertungszeitraum(const QString& monat, const QString& jahr);
    /// What the fleet report shows as its period: the period caption, followed by the
    /// main window's filter in force in parentheses ("Auswertungszeitraum: Jahr 2004
    /// (Gruppe = Bagger)").
    QString Zeitraumtext() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// Enables the boxes the period needs, shows its caption and gives the period.
    domain::Zeitraum ZeitraumAnwenden();
    /// Saves the chart as a picture to "Fuhrpks~.wmf" in the working directory; a failure
    /// leaves no picture and says nothing.
    void DiagrammSpeichern();

    std::unique_ptr<Ui::TFuhrparkKostenFormular> ui;
    QButtonGroup* sicht_ = nullptr;
    QString startJahrText_;
    int startMonat_;
    bool aktivierungAnstehend_ = false; // a computation is scheduled for the showing
    domain::FuhrparkBetraege summen_;
};

/// The program's fleet-cost window, created by the program block as the last window.
extern TFuhrparkKostenFormular* FuhrparkKostenFormular;
