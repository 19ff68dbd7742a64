#pragma once

#include <QDate>
#include <QWidget>
#include <memory>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;
class THauptFormular;

namespace Ui {
class TKostenSeite;
}
namespace dbui {
class DBGrid;
}

/// The tab " Var. Kosten": the cost lines of the current machine, their view by month or
/// year, and the buttons to add, save and delete a line.
class TKostenSeite : public QWidget {
    Q_OBJECT
public:
    TKostenSeite(THauptFormular& fenster, QWidget* parent = nullptr);
    ~TKostenSeite() override;

    dbui::DBGrid* TDBGridVarKosten() const;
    QGroupBox* RadioGrpKostenSicht() const;
    QComboBox* CmbBoxKostenJahr() const;
    QPushButton* TBtnVarKostenNeu() const;
    QPushButton* TBtnVarKostenSpeichern() const;
    QPushButton* TBtnVarKostenLoeschen() const;
    QPushButton* TBitBtnVarKostenDrucken() const;
    QPushButton* TBitBtnVarKostenVorschau() const;

    /// The chosen view: 0 "Alle", 1 "akt.Monat", 2 "Jahr".
    int itemIndex() const;
    /// Checks the view's item; a change runs RadioGrpKostenSichtClick.
    void setItemIndex(int index);
    /// Shows `year` in the year box without running its change handler; a year not in the
    /// list leaves no selection.
    void jahrVorwaehlen(const QString& year);

    void TBtnVarKostenNeuClick();
    void TBtnVarKostenSpeichernClick();
    void TBtnVarKostenLoeschenClick();
    void RadioGrpKostenSichtClick();
    void CmbBoxKostenJahrChange();
    /// Print and preview every cost line of the machine (report kind 2), once it has one.
    void TBitBtnVarKostenDruckenClick();
    void TBitBtnVarKostenVorschauClick();

    /// The default date for a new line: the date of the machine's last line, else today.
    /// False when the lookup failed (today is delivered then).
    static bool LetztesBelegDatum(QDate& datum);
    /// Makes the column of `fieldName` the grid's selected column.
    static bool GridSpalteWaehlen(dbui::DBGrid& grid, const QString& fieldName);
    /// Returns the data module's scratch tables to their idle state; never throws.
    static void HilfsTabellenZuruecksetzen();

private:
    static void drucken(int modus);

    std::unique_ptr<Ui::TKostenSeite> ui;
    THauptFormular& fenster_;
    QButtonGroup* sicht_ = nullptr;
};
