#pragma once

#include "domain/Termine.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class TTerminFormular;
}
namespace dbui {
class DBGrid;
}

/// "Termine": the machines whose appointments are due on the reference date, either every
/// due appointment of every kind or those of one kind, one row per machine.
///
/// The list is the domain layer's due scan (domain::faelligeTermine) over the whole machine
/// table, so the main window's filter does not shrink it. The window writes it into the
/// private work table Termine.DB (DataModule1->TTblTermine), which its grid and the printed
/// list show: emptied and refilled every time the window is shown and every time another
/// kind is chosen, and closed while the window is hidden.
///
///     TerminFormular = new TTerminFormular(HauptFormular);   // program block
///     TerminFormular->exec();                                 // "&Terminverwaltung"
///
/// Due on the reference date (Stichtag, today when the window was created):
/// - a date appointment when it is set and not later than the reference date;
/// - the operating-hours limit when it is set and the machine's hours (empty: 0) have
///   reached it.
class TTerminFormular : public QDialog {
    Q_OBJECT
public:
    /// Creates the window and runs FormCreate.
    explicit TTerminFormular(QWidget* parent = nullptr);
    ~TTerminFormular() override;

    QLabel* TLblTerminAnzahl() const;
    QLabel* TLblTerminart() const;
    QLabel* TLblAktuellesDatum() const;
    QProgressBar* ProgBarTermine() const;
    dbui::DBGrid* DBGridTermine() const;
    QGroupBox* TRadioGrpTermine() const;
    QPushButton* BtnTermineGeheZu() const;
    QPushButton* TBitBtnTermineDrucken() const;
    QPushButton* TBitBtnTermineVorschau() const;
    QPushButton* TBitBtnOk() const;
    QPushButton* BtnTermineKalender() const;
    /// "In Kalender exportieren…" of the list's context menu (the button does the same).
    QAction* AktionKalenderExportieren() const { return kalenderAktion_; }

    /// The kinds of the radio group, by item index.
    enum Terminart {
        Alle = 0,
        Tuev = 1,
        UVV = 2,
        WartungKlein = 3,
        WartungGross = 4,
        Betriebsstunden = 5,
        Frei1 = 6,
        Frei2 = 7,
        Frei3 = 8,
    };
    /// The chosen kind, 0 "Alle" .. 8 the third free appointment.
    int itemIndex() const;
    /// Checks the kind's item; a change runs TRadioGrpTermineClick.
    void setItemIndex(int index);

    /// The reference date of every due test, fixed when the window was created.
    QDate Stichtag() const { return stichtag_; }

    /// Prints (mode 1) or previews (mode 2) a report kind; the report driver sets it. The
    /// due-appointment list is report kind 5, and the report reads the heading of
    /// TLblTerminart, so the heading is set before this is called.
    std::function<void(int art, int modus)> reportDrucken;

    void FormCreate();
    /// Reads the names of the free appointments into the column titles and radio captions,
    /// then rebuilds the list for the chosen kind. Runs each time the window is shown.
    void FormActivate();
    /// Closes the work table; runs when the window is hidden.
    void FormDeactivate();
    /// Empties the work table and fills it for the chosen kind.
    void TRadioGrpTermineClick();
    /// Shows the appointment columns whose flag is set: TÜV, UVV, small and large
    /// maintenance, operating hours, free appointments 1 to 3. The machine's number,
    /// group and first designation are always shown.
    void ZeigeTerminSpalten(bool tuev, bool uvv, bool wartungKlein, bool wartungGross,
                            bool betriebsstunden, bool frei1, bool frei2, bool frei3);
    /// Begins a new work-table row for a machine of the list, with its number, group and
    /// first designation; the caller posts it.
    void NeueTerminZeile(const domain::FaelligeMaschine& maschine);
    /// Fills the emptied work table with the machines due for one kind (0 .. 8) and sets
    /// heading and count. A failure shows "Fehler beim Einlesen der Termine"; the rows
    /// written before it stay, the count keeps its previous text.
    void LeseFaelligeTermine(int art);
    void BtnTermineGeheZuClick();
    /// Asks for an .ics file and writes the list's due appointments into it, one all-day
    /// event per machine and shown kind; an empty list says so and writes nothing.
    void KalenderExportierenClick();
    /// The list as the last scan read it; without machines while the window is hidden.
    const domain::FaelligeTermine& FaelligeListe() const { return liste_; }
    void TBitBtnTermineVorschauClick();
    void TBitBtnTermineDruckenClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// Column widths of the list, and the free appointments' names as column titles.
    void spaltenEinrichten();
    void fuellen(int art);
    void drucken(int modus);

    std::unique_ptr<Ui::TTerminFormular> ui;
    QButtonGroup* arten_ = nullptr;
    QAction* kalenderAktion_ = nullptr;
    QDate stichtag_;
    domain::FaelligeTermine liste_;
    std::array<QString, 3> freieNamen_;
    bool aktivierungAnstehend_ = false;
};

/// The program's due-appointment window, set by the program block.
extern TTerminFormular* TerminFormular;
