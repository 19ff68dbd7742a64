#pragma once

#include "data/Regeln.h"
#include "domain/Namen.h"
#include "engine/Filter.h"

#include <QDate>
#include <QMainWindow>
#include <memory>

class QLabel;
class QAbstractButton;
class GuardedTabWidget;
class TStammdatenSeite;
class TKostenSeite;
class TMemoSeite;
class THistorieSeite;
class TMonatsauswertungSeite;
class TMonatsuebersichtSeite;
class QFrame;

namespace Ui {
class THauptFormular;
}
namespace data {
struct Terminart;
}
namespace dbui {
class RecordNavigator;
class NavigatorBar;
enum class NavButton;
enum class MessageKind;
} // namespace dbui

/// The main window: the machine register with its six tabs, the record navigator, the menus
/// and the status row. Each tab page is a class of its own; this window starts the program's
/// work, guards the tabs and answers the navigator's events.
class THauptFormular : public QMainWindow, public THauptFormularSchnittstelle {
    Q_OBJECT

public:
    explicit THauptFormular(QWidget* parent = nullptr);
    ~THauptFormular() override;

    // Start values, kept from the window's creation on.
    QDate StartDatum;
    QString StartJahrText;
    QString StartMonatName;
    QString StartVerzeichnis;
    /// The name of the last machine filter chosen ("Gruppe", "Standort", "Gruppe+Standort").
    QString FilterName;
    /// The conditions the filter commands hand to the navigator (room for ten).
    QList<engine::FilterCondition> FilterBedingungen;

    GuardedTabWidget* PageCtrlMain() const;
    QWidget* TabStammDaten() const;
    QWidget* TabMemo() const;
    QWidget* TabHistorie() const;
    QWidget* TabKosten() const;
    QWidget* TabMonatsAuswertung() const;
    QWidget* TabMonatsuebersicht() const;
    TMemoSeite* memo() const { return memo_; }
    THistorieSeite* historie() const { return historie_; }
    TKostenSeite* kosten() const { return kosten_; }
    TMonatsauswertungSeite* monatsauswertung() const { return monatsauswertung_; }
    TMonatsuebersichtSeite* monatsuebersicht() const { return monatsuebersicht_; }
    /// The small indicator at the tab "Memo": red while the current machine has memo text.
    QFrame* TPanMemoLED() const { return memoLed_; }
    void memoAnzeigeSetzen(bool memoVorhanden);
    TStammdatenSeite* stammdaten() const { return stammdaten_; }
    dbui::RecordNavigator* TDBExtenderMain() const { return navigator_; }
    dbui::NavigatorBar* TDBENavMain() const { return navBar_; }
    QLabel* TPanelStatus() const;
    QLabel* TPanelMessage() const;
    QLabel* TPanelFilter() const;
    QLabel* TPaGlobalEdit() const;

    /// The names the settings gave to cost kinds, free appointments, free fields and remarks
    /// when the window applied them (at creation, and when the data were read anew): the
    /// captions of this run, and of its prints.
    const domain::Namen& namen() const { return namen_; }

    /// Buttons that are enabled exactly in change mode (registered by the tab pages).
    void addModeBoundButton(QAbstractButton* button);
    bool inChangeMode() const;

    // Handlers, named after control and event.
    void FormCreate();
    void FormShow();
    void TBitBtnEndeClick();
    void Beenden1Click() { TBitBtnEndeClick(); }
    bool PageCtrlMainChanging(int from, int to);
    void PageCtrlMainChange();
    void Copyright1Click();
    void TerminverwaltungClick();
    /// Opens the fleet costs; with a machine filter on, first asks whether to switch it off.
    void MaschinenparkKosten1Click();
    void Filtereinaus1Click();
    void Einstellungen1Click();
    void ErsteSchritte1Click();

    // The menu "Datei": bringing data in, and backups.
    /// When the menu opens: the sample park only on an empty park, the undo only after an
    /// import, nothing that writes for read-only users.
    void Datei1Click();
    void DatenImportieren1Click();
    void ImportRueckgaengig1Click();
    void Beispielpark1Click();
    void Datensicherung1Click();
    void DatensicherungZurueckspielen1Click();
    /// Puts the backup `datei` in place of the data: asks, backs up the current state, closes
    /// the tables, swaps the file, opens the tables again. True when the backup is in place.
    bool SicherungZurueckspielen(const QString& datei);
    /// After rows came in or went behind the controls' back: the tables read again, the
    /// settings' captions applied, the first machine shown.
    void DatenNeuAnzeigen();
    /// The automatic backup at the program's end, when the shared data changed in this run;
    /// keeps the newest ones as set. False when it failed (the message was shown).
    bool SicherungBeimBeenden();
    bool DatenGeaendert() const { return datenGeaendert_; }

    // Record navigator and the menu "Bearbeiten".
    void TDBExtenderMainBeforeHandleNBBtn(dbui::NavButton button, Qt::KeyboardModifiers shift);
    void TDBExtenderMainAfterHandleNBBtn(dbui::NavButton button, Qt::KeyboardModifiers shift);
    void TDBExtenderMainShowMessage(QString& text, dbui::MessageKind kind, bool& handled);
    void TDBExtenderMainFilterChanged();
    void Bearbeiten1Click();
    void Ausschneiden1Click();
    void Kopieren1Click();
    void Einfgen1Click();

    // Appointment roll-forward.
    void NchstenTermin1Click();
    /// Moves `datum` on by the interval of `art` ("TÜV", "UVV", "WartungKlein", "WartungGross",
    /// "FreierTermin1".."3"); another kind leaves it unchanged.
    void NaechstenTerminBerechnen(QDate& datum, const QString& art);

    // What the record rules ask of the window.
    void zeigeStammdaten() override;
    void fokusIdentNr() override;
    void fokusKostenSpalte(const QString& field) override;
    QString gruppeText() const override;
    QString standortText() const override;
    void kostenSichtAlle() override;
    QString freierTerminName(int n) const override;
    /// "Nächsten Termin" for the kind of the code, as from the popup menu of its edit.
    void terminFortschreiben(const QString& code) override;

    // Machine filters.
    void GruppeClick();
    void Standort1Click();
    void GruppeStandort1Click();
    void FilterSetzen(int anzahl);
    void FilterMeldungZeigen();

    /// What happens to a record that the file refuses before the program ends.
    enum class BeimBeenden {
        Fragen,    ///< its message, then "Änderungen verwerfen und beenden?"
        Verwerfen, ///< dropped without a word (the program ends anyway)
        Behalten,  ///< kept, nothing asked: the end is refused (a session that allows no questions)
    };
    /// Before the program ends, while the controls still exist: what the user typed goes
    /// into its record, then the pending cost line, history row and machine (memo included)
    /// are posted. A post that fails shows its message (the record rules' refusals show their
    /// own) and asks "Änderungen verwerfen und beenden?": "Ja" drops that record and goes on,
    /// "Nein" keeps the program open on it and returns false. `wie` says whether to ask, to
    /// drop or to keep such a record without asking.
    bool DatenSichernVorDemBeenden(BeimBeenden wie);
    /// The program block ends: the next close cannot be refused.
    void schliessenErzwingen() { schliessenErzwungen_ = true; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Rolls the current machine's appointment of `art` forward (domain::terminFortschreiben)
    /// and says how it went; read-only users are refused.
    void terminartFortschreiben(const data::Terminart& art);
    void createPages();
    void createNavigator();
    void connectMenus();
    void applySettings();
    void ModusAnzeigen();
    void memoAnzeigePlatzieren();
    QWidget* focusedDataControl() const;
    /// True (after saying so) while a record is being edited: data must not change under it.
    bool EingabeOffen() const;
    /// The backup window; opened to restore, with the newest backup selected.
    void SicherungFensterZeigen(bool zumZurueckspielen);
    /// Notes every write to the shared data from now on (for the backup at the end).
    void AenderungenVerfolgen();
    /// Fills the tabs' year boxes again when the data module has read the years anew,
    /// keeping each box's year where it is still there; nothing is computed.
    void JahreNeuEintragen();

    std::unique_ptr<Ui::THauptFormular> ui;
    TStammdatenSeite* stammdaten_ = nullptr;
    TMemoSeite* memo_ = nullptr;
    THistorieSeite* historie_ = nullptr;
    TKostenSeite* kosten_ = nullptr;
    TMonatsauswertungSeite* monatsauswertung_ = nullptr;
    TMonatsuebersichtSeite* monatsuebersicht_ = nullptr;
    QFrame* memoLed_ = nullptr;
    dbui::RecordNavigator* navigator_ = nullptr;
    dbui::NavigatorBar* navBar_ = nullptr;
    QList<QAbstractButton*> modeBoundButtons_;
    QWidget* menuFocus_ = nullptr; // the control that had the focus when "Bearbeiten" opened
    bool shown_ = false;
    bool schliessenErzwungen_ = false;
    bool datenGeaendert_ = false;
    QMetaObject::Connection aenderungen_;
    domain::Namen namen_;
};

// The main window while a Program lives (created by the program block), else null.
extern THauptFormular* HauptFormular;
