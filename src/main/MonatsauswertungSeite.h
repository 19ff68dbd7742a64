#pragma once

#include "domain/Monat.h"

#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class THauptFormular;

namespace Ui {
class TMonatsauswertungSeite;
}

/// The tab "Monatsauswertung": one month's sums per cost kind of the current machine, its
/// litres and the machine's highest hour reading, computed from the cost lines and stored on
/// request as the machine's row of that month in the month table.
class TMonatsauswertungSeite : public QWidget {
    Q_OBJECT
public:
    TMonatsauswertungSeite(THauptFormular& fenster, QWidget* parent = nullptr);
    ~TMonatsauswertungSeite() override;

    QComboBox* CmbBoxMonatsauswertungMonat() const;
    QComboBox* CmbBoxMonatsauswertungJahr() const;
    QPushButton* TBtnMonatsauswertungBerechnen() const;
    QPushButton* TBtnMonatsauswertungSpeichern() const;
    QPushButton* TBitBtnMonatsauswertungDrucken() const;
    QPushButton* TBitBtnMonatsauswertungVorschau() const;
    /// The caption beside the sum of cost kind `art` (0..7), renamed by the settings.
    QLabel* kostenartLabel(int art) const;

    /// Selects a month (1..12) and a year text without running the boxes' change handlers; a
    /// year not in the list leaves no selection.
    void vorwaehlen(int monat, const QString& jahr);

    /// The figures of the last computation (all zero before the first), kept until the next
    /// one and stored by "Speichern".
    const domain::Monatswerte& Monatswerte() const { return werte_; }
    /// The figures the tab shows: those of the last computation that showed any, also when a
    /// later one stopped for want of a year; none before the first.
    std::optional<domain::Monatswerte> gezeigteWerte() const;

    /// Recomputes the figures of the chosen month from the current machine's cost lines and
    /// shows them. Without a chosen year it stops with the error of an empty whole number and
    /// leaves the figures as they were.
    void MonatsauswertungBerechnen();
    void TBtnMonatsauswertungBerechnenClick() { MonatsauswertungBerechnen(); }
    void CmbBoxMonatsauswertungMonatChange() { MonatsauswertungBerechnen(); }
    void CmbBoxMonatsauswertungJahrChange() { MonatsauswertungBerechnen(); }
    /// Stores the last figures as the machine's row of their month, after asking; an existing
    /// row of that month is replaced only when the user agrees. Figures that no successful
    /// computation of the chosen year and month produced are never stored: the user is asked
    /// to choose year and month first. Figures of another machine are computed anew first.
    void TBtnMonatsauswertungSpeichernClick();
    /// Print and preview the figures as the tab shows them (report kind 1).
    void TBitBtnMonatsauswertungDruckenClick();
    void TBitBtnMonatsauswertungVorschauClick();

private:
    void zeigen();

    std::unique_ptr<Ui::TMonatsauswertungSeite> ui;
    THauptFormular& fenster_;
    domain::Monatswerte werte_;
    bool gezeigt_ = false;
};
