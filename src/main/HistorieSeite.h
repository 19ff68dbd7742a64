#pragma once

#include <QWidget>
#include <memory>

class QPushButton;
class THauptFormular;

namespace Ui {
class THistorieSeite;
}
namespace dbui {
class DBGrid;
}

/// The tab "Historie": dated history rows of the current machine, each of which may link a
/// picture (.jpg) or a document (.pdf) by its path, opened with the desktop's viewer.
class THistorieSeite : public QWidget {
    Q_OBJECT
public:
    THistorieSeite(THauptFormular& fenster, QWidget* parent = nullptr);
    ~THistorieSeite() override;

    dbui::DBGrid* DBGridHistorie() const;
    QPushButton* BitBtnHistorieDrucken() const;
    QPushButton* BitBtnHistorieVorschau() const;

    // The file dialogs' filters: one entry each, matching the extension in any case.
    static QString OpenDialogBild();
    static QString OpenDialogSchadensmanagement();
    /// What a link holds, by its last three characters in any case: "JPG" a picture, "PDF" a
    /// document, anything else a text.
    enum class Anhang { Bild, Dokument, Text };
    static Anhang anhangArt(const QString& info);
    /// The longest path a history row can hold.
    static constexpr int maxPfadLaenge = 255;

    void BtnHistorieNeuClick();
    void BtnHistorieSpeichernClick();
    void BtnHistorieLoeschenClick();
    void BtnHistorieBildNeuClick();
    void BtnHistorieDokumentNeuClick();
    void BtnHistorieDokumentOeffnenClick();
    /// Print and preview the machine's history (report kind 6), once it has a row.
    void BitBtnHistorieDruckenClick();
    void BitBtnHistorieVorschauClick();

private:
    static void drucken(int modus);
    struct Anhangbefehl {
        QString filter;
        QString keinDatensatz;
        QString fehler;
    };
    /// Lets the user choose a file and links it to the marked row, asking before a link is
    /// replaced. The working directory is the one of the start again afterwards.
    void anhangWaehlen(const Anhangbefehl& befehl);

    std::unique_ptr<Ui::THistorieSeite> ui;
    THauptFormular& fenster_;
};
