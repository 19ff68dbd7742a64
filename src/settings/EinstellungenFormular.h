#pragma once

#include <QDialog>
#include <memory>

class QComboBox;
class QPushButton;
class QTabWidget;

namespace Ui {
class TEinstellungenFormular;
}
namespace dbui {
class DBCheckBox;
class DBEdit;
class DBRadioGroup;
} // namespace dbui
namespace engine {
class Table;
}

/// "Einstellungen": the general settings (Kfzsyste.DB) and the user's private settings
/// (Kfzsyspr.DB) on seven tabs, the group and location lookup lists, the report designer and
/// the rights password.
///
/// Its data-aware controls write into the two open settings records; "Speichern" posts both.
/// "OK" only closes the window: what was typed stays pending in the records and in the
/// controls, shows again when the window is reopened, and is dropped when the program ends
/// (the data module cancels both records before it closes the tables).
///
/// Created once at start-up, after the due-appointment window: its creation sets
/// NurLeserechte and, with "Termine bei jedem Programmstart" on, shows the due appointments
/// before the main window appears.
class TEinstellungenFormular : public QDialog {
    Q_OBJECT
public:
    explicit TEinstellungenFormular(QWidget* parent = nullptr);
    ~TEinstellungenFormular() override;

    QTabWidget* PageCtrlEinstellungen() const;
    /// "Änderungen sofort möglich"; disabled for a user with read rights only.
    dbui::DBCheckBox* DBCheckBoxSchreibschutz() const;
    /// The rights, enabled only after the password ("Ändern").
    dbui::DBRadioGroup* TDBRadioGrpRechte() const;
    QPushButton* TBitBtnSpeichern() const;
    QComboBox* ComboBoxDesigner() const;

    // Handlers, named after control and event.
    void FormCreate();
    void TBitBtnSpeichernClick();
    void PageCtrlEinstellungenChange();
    void BitBtnGruppeLoeschenClick();
    void BitBtnStandortLoeschenClick();
    void SpeedBtnDesignerMonatsuebersichtClick();
    // The password (EinstellungenPasswort.cpp).
    void TBtnPasswordClick();
    void TBtnNeuesPasswortClick();

    /// The report kind of a designer choice, compared exactly ("Var. Kosten": 2); -1 for any
    /// other text.
    static int DesignerReportArt(const QString& text);

private:
    struct Intervall {
        dbui::DBEdit* edit;
        int hoechstens;
    };

    void binden();
    /// Writes what the user typed into the settings records and checks the intervals. False
    /// after a message (the engine's for a value that is no whole number, its own for one out
    /// of range), with the offending edit shown and focused.
    bool EingabenUebernehmen();
    void zeigen(QWidget* steuerelement);
    void NachschlagEintragLoeschen(engine::Table* tabelle, const QString& frage);

    std::unique_ptr<Ui::TEinstellungenFormular> ui;
    QList<Intervall> intervalle_;
};

extern TEinstellungenFormular* EinstellungenFormular;
