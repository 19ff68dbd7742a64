#pragma once

#include <QList>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QButtonGroup;
class QGroupBox;
class QPushButton;

namespace Ui {
class TStammdatenSeite;
}
namespace dbui {
class DBEdit;
class DBLookupComboBox;
} // namespace dbui

/// The tab "Stammdaten": the master record of the current machine in four groups.
class TStammdatenSeite : public QWidget {
    Q_OBJECT
public:
    explicit TStammdatenSeite(QWidget* parent = nullptr);
    ~TStammdatenSeite() override;

    dbui::DBEdit* EditIdentNr() const;
    dbui::DBLookupComboBox* DBLkpCmbBoxGruppe() const;
    dbui::DBLookupComboBox* DBLkpCmbBoxStandort() const;
    QLabel* LblFreifeld(int number) const;       ///< 1..10
    QLabel* LabelFreierTermin(int number) const; ///< 1..3
    /// The eight appointment edits, in the order TÜV, UVV, small and large maintenance,
    /// operating hours, free appointments 1 to 3.
    QList<dbui::DBEdit*> terminEdits() const;

    QGroupBox* RadioGrpDrucken() const;
    QPushButton* TBitBtnStammdatenDrucken() const;
    QPushButton* TBitBtnStammdatenPreview() const;
    /// The report of RadioGrpDrucken: 0 "Diese Maschine" (the machine card), 1 "Alle
    /// Maschinen" (the list of all machines); -1 before one is chosen.
    int itemIndex() const;
    void setItemIndex(int index);
    /// Print and preview the chosen report: kind 4 for item 0, kind 7 otherwise.
    void TBitBtnStammdatenDruckenClick();
    void TBitBtnStammdatenPreviewClick();

    /// The context menu of the appointment edits and the edit it was opened on.
    QMenu* TPopupMenuTermin() const { return popupMenuTermin_; }
    QAction* NchstenTermin1() const { return nchstenTermin1_; }
    QWidget* popupZiel() const { return popupZiel_; }
    void setPopupZiel(QWidget* target) { popupZiel_ = target; }

private:
    void drucken(int modus);

    std::unique_ptr<Ui::TStammdatenSeite> ui;
    QButtonGroup* druckAuswahl_ = nullptr;
    QMenu* popupMenuTermin_ = nullptr;
    QAction* nchstenTermin1_ = nullptr;
    QWidget* popupZiel_ = nullptr;
};
