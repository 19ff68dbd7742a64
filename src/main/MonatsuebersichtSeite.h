#pragma once

#include <QWidget>
#include <memory>
#include <optional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class THauptFormular;

namespace Ui {
class TMonatsuebersichtSeite;
}
namespace dbui {
class DBGrid;
}

/// The tab "Monatsübersicht": the stored month rows of the current machine, all or those of
/// one year, with their column sums in a line under the grid.
class TMonatsuebersichtSeite : public QWidget {
    Q_OBJECT
public:
    TMonatsuebersichtSeite(THauptFormular& fenster, QWidget* parent = nullptr);
    ~TMonatsuebersichtSeite() override;

    dbui::DBGrid* DBGrid1() const;
    QGroupBox* RadioGrpSicht() const;
    QComboBox* ComboBoxJahr() const;
    QPushButton* TBtnLoeschen() const;
    QPushButton* TBitBtnMonatsuebersichtDrucken() const;
    QPushButton* TBitBtnMonatsuebersichtVorschau() const;

    /// The chosen view: 0 "Alle", 1 "Jahr".
    int itemIndex() const;
    /// Checks the view's item; a change runs RadioGrpSichtClick.
    void setItemIndex(int index);
    /// The year whose rows the view in force shows; none while it shows every year.
    std::optional<int> gezeigtesJahr() const { return jahr_; }
    /// Shows `year` in the year box without running its change handler; a year not in the
    /// list leaves no selection.
    void jahrVorwaehlen(const QString& year);

    void RadioGrpSichtClick();
    void ComboBoxJahrChange();
    void TBtnLoeschenClick();
    /// Print and preview the month rows as the tab shows them, all or one year (report kind
    /// 0), once there is one.
    void TBitBtnMonatsuebersichtDruckenClick();
    void TBitBtnMonatsuebersichtVorschauClick();
    /// Sums the visible month rows and shows them under their columns: money with two
    /// decimals, the litres without decimals and with " L".
    void MonatsuebersichtSummenZeigen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void drucken(int modus);
    /// Applies the filter of the view in force to the month table.
    void sichtAnwenden();
    /// Puts each sum label under its grid column.
    void summenAusrichten();

    std::unique_ptr<Ui::TMonatsuebersichtSeite> ui;
    THauptFormular& fenster_;
    QButtonGroup* sicht_ = nullptr;
    std::optional<int> jahr_;
};
