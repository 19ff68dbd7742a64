// The window: its controls, showing and hiding, the jump to a machine and printing.
// Filling the list from the due scan is in FaelligeTermineLesen.cpp.

#include "appointments/TerminFormular.h"

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "data/Regeln.h"
#include "dbui/Dialogs.h"
#include "dbui/Guard.h"
#include "dbui/controls/DBGrid.h"
#include "reports/Report1.h"
#include "ui_TerminFormular.h"

#include <QAction>
#include <QButtonGroup>
#include <QLocale>
#include <QProgressBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <array>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

TTerminFormular* TerminFormular = nullptr;

// The slots rely on the group ids set up here and on the order of the steps: setupUi creates the
// controls, the radio buttons get their ids, the signals are connected, and FormCreate runs last
// because it uses both the controls and the group.
TTerminFormular::TTerminFormular(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TTerminFormular>())
{
    ui->setupUi(this);
    arten_ = new QButtonGroup(this);
    // The position in this list becomes the button's id and has to match the enum Terminart.
    // RadioTermineFrei1 stands at position 6, which is Frei1, and FormActivate later fetches it
    // with button(Frei1). A button inserted out of order would make the list show another kind
    // than its caption says.
    const QList<QAbstractButton*> items{
        ui->RadioTermineAlle,         ui->RadioTermineTuev,         ui->RadioTermineUVV,
        ui->RadioTermineWartungKlein, ui->RadioTermineWartungGross, ui->RadioTermineBetriebsstunden,
        ui->RadioTermineFrei1,        ui->RadioTermineFrei2,        ui->RadioTermineFrei3};
    for (int i = 0; i < items.size(); ++i)
        arten_->addButton(items[i], i);
    // the bar keeps its room while hidden, so the list does not jump when a scan shows it
    QSizePolicy platz = ui->ProgBarTermine->sizePolicy();
    platz.setRetainSizeWhenHidden(true);
    ui->ProgBarTermine->setSizePolicy(platz);
    ui->DBGridTermine->setReadOnly(true);
    if (DataModule1)
        ui->DBGridTermine->setDataSource(DataModule1->TDataSrcTermine);

    // One change of the radio group emits idToggled twice, for the button that loses the check and
    // for the one that gains it. Without the test of checked, each choice would rebuild the list
    // twice.
    connect(arten_, &QButtonGroup::idToggled, this, dbui::guard([this](int, bool checked) {
                if (checked)
                    TRadioGrpTermineClick();
            }));
    connect(ui->BtnTermineGeheZu, &QPushButton::clicked, this,
            dbui::guard([this] { BtnTermineGeheZuClick(); }));
    connect(ui->TBitBtnTermineVorschau, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnTermineVorschauClick(); }));
    connect(ui->TBitBtnTermineDrucken, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnTermineDruckenClick(); }));
    connect(ui->TBitBtnOk, &QPushButton::clicked, this, dbui::guard([this] { accept(); }));
    connect(ui->BtnTermineKalender, &QPushButton::clicked, this,
            dbui::guard([this] { KalenderExportierenClick(); }));
    kalenderAktion_ = new QAction(u"In Kalender exportieren…"_s, this);
    kalenderAktion_->setObjectName(u"AktionKalenderExportieren"_s);
    connect(kalenderAktion_, &QAction::triggered, this,
            dbui::guard([this] { KalenderExportierenClick(); }));
    ui->DBGridTermine->addAction(kalenderAktion_);

    FormCreate();
}

// Defined here because the header only declares Ui::TTerminFormular, and the unique_ptr needs the
// complete type to delete it.
TTerminFormular::~TTerminFormular() = default;

QLabel* TTerminFormular::TLblTerminAnzahl() const
{
    return ui->TLblTerminAnzahl;
}
QLabel* TTerminFormular::TLblTerminart() const
{
    return ui->TLblTerminart;
}
QLabel* TTerminFormular::TLblAktuellesDatum() const
{
    return ui->TLblAktuellesDatum;
}
QProgressBar* TTerminFormular::ProgBarTermine() const
{
    return ui->ProgBarTermine;
}
dbui::DBGrid* TTerminFormular::DBGridTermine() const
{
    return ui->DBGridTermine;
}
QGroupBox* TTerminFormular::TRadioGrpTermine() const
{
    return ui->TRadioGrpTermine;
}
QPushButton* TTerminFormular::BtnTermineGeheZu() const
{
    return ui->BtnTermineGeheZu;
}
QPushButton* TTerminFormular::TBitBtnTermineDrucken() const
{
    return ui->TBitBtnTermineDrucken;
}
QPushButton* TTerminFormular::TBitBtnTermineVorschau() const
{
    return ui->TBitBtnTermineVorschau;
}
QPushButton* TTerminFormular::TBitBtnOk() const
{
    return ui->TBitBtnOk;
}

QPushButton* TTerminFormular::BtnTermineKalender() const
{
    return ui->BtnTermineKalender;
}

// Gives -1 when no button is checked. FormCreate checks "Alle", and the exclusive group then keeps
// one button checked.
int TTerminFormular::itemIndex() const
{
    return arten_->checkedId();
}

void TTerminFormular::setItemIndex(int index)
{
    // An index outside 0 to 8 has no button and is ignored. Choosing the kind that is already
    // checked emits no signal, so the list is not rebuilt.
    if (QAbstractButton* button = arten_->button(index))
        button->setChecked(true);
}

void TTerminFormular::FormCreate()
{
    // Read once, so a window that lives past midnight keeps testing against the day it was
    // created, and the date label agrees with it.
    stichtag_ = QDate::currentDate();
    ui->TLblAktuellesDatum->setText(stichtag_.toString(u"dd.MM.yyyy"_s));
    // the list is built when the window is shown, not now
    const QSignalBlocker block(arten_);
    ui->RadioTermineAlle->setChecked(true);
}

void TTerminFormular::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored; the list is still there then and needs no new scan.
    if (event->spontaneous() || aktivierungAnstehend_)
        return;
    // Built once the window is on screen, so that a long scan shows its progress; a
    // hide and show before then builds it once.
    aktivierungAnstehend_ = true;
    // A zero timer fires when control is back in the event loop. With this as its context, the
    // call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Reset before the visibility test, so that a window hidden in the meantime can schedule
        // the build again at its next showing.
        aktivierungAnstehend_ = false;
        if (isVisible())
            dbui::guarded([this] { FormActivate(); });
    });
}

void TTerminFormular::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Minimising also arrives here as a spontaneous event and must keep the list and the open work
    // table; only hiding by the program gives them up.
    if (!event->spontaneous())
        dbui::guarded([this] { FormDeactivate(); });
}

void TTerminFormular::FormActivate()
{
    const QList<QAbstractButton*> items{arten_->button(Frei1), arten_->button(Frei2),
                                        arten_->button(Frei3)};
    const domain::Namen namen =
        DataModule1 ? domain::namenLesen(*DataModule1->TTblEinstellungenAllgem) : domain::Namen();
    // n counts the free appointments from 1 as the settings do, while the arrays start at 0. The
    // plain name is kept for the column titles and only the copy for the radio button is escaped:
    // "Öl & Filter" becomes "Öl && Filter" there.
    for (int n = 1; n <= 3; ++n) {
        freieNamen_[std::size_t(n - 1)] = namen.freierTerminOderStandard(n);
        // an "&" in the name is shown, not taken as a mnemonic
        QString caption = freieNamen_[std::size_t(n - 1)];
        items[n - 1]->setText(caption.replace(u'&', u"&&"_s));
    }
    // Has to follow the loop above, because it takes the column titles from freieNamen_.
    spaltenEinrichten();
    ui->DBGridTermine->refreshColumns();
    // Called directly, since the chosen kind is usually the same as before and the radio group
    // would send no signal.
    TRadioGrpTermineClick();
}

void TTerminFormular::FormDeactivate()
{
    liste_.maschinen.clear(); // the list goes with the window
    if (DataModule1)
        DataModule1->TTblTermine->close();
}

void TTerminFormular::spaltenEinrichten()
{
    if (!DataModule1)
        return;
    engine::Table* termine = DataModule1->TTblTermine;
    // The three identifying columns narrower than their 30 characters and a date
    // ("31.12.2026") narrower than ten digits, so that all appointment columns fit beside
    // them; the user can still widen a column.
    QList<std::pair<QString, int>> breiten{
        {u"IdentNummer"_s, 10}, {u"Gruppe"_s, 12}, {u"Bezeichnung1"_s, 16}};
    // The operating-hours kind is left out because its column holds a number of hours, not a date.
    for (const data::Terminart& art : data::Terminarten())
        if (!art.stunden)
            breiten.append({art.feld, 9});
    for (const auto& [name, breite] : std::as_const(breiten))
        if (engine::Field* feld = termine->findField(name))
            feld->setDisplayWidth(breite);
    // A kind with frei 0 is not a free appointment and keeps its title; frei 1 to 3 pick
    // freieNamen_[0] to [2]. An empty name also leaves the title as it is, so no column ends up
    // without a heading.
    for (const data::Terminart& art : data::Terminarten()) {
        if (art.frei == 0)
            continue;
        const QString& name = freieNamen_[std::size_t(art.frei - 1)];
        if (engine::Field* feld = termine->findField(art.feld); feld && !name.isEmpty())
            feld->setDisplayLabel(name);
    }
}

// Each flag is matched to a kind by position alone, so the parameters, the array and
// data::Terminarten() must keep the same order. Widths and titles are set again before the grid
// refreshes its columns.
void TTerminFormular::ZeigeTerminSpalten(bool tuev, bool uvv, bool wartungKlein, bool wartungGross,
                                         bool betriebsstunden, bool frei1, bool frei2, bool frei3)
{
    if (!DataModule1)
        return;
    engine::Table* termine = DataModule1->TTblTermine;
    // in the order of the appointment kinds
    const std::array<bool, data::anzahlTerminarten> sichtbar{
        tuev, uvv, wartungKlein, wartungGross, betriebsstunden, frei1, frei2, frei3};
    for (std::size_t i = 0; i < sichtbar.size(); ++i)
        if (engine::Field* feld = termine->findField(data::Terminarten()[i].feld))
            feld->setVisible(sichtbar[i]);
    spaltenEinrichten();
    ui->DBGridTermine->refreshColumns();
}

void TTerminFormular::BtnTermineGeheZuClick()
{
    if (!DataModule1)
        return;
    engine::Table* termine = DataModule1->TTblTermine;
    // A closed table has no current row to read, so it is treated like an empty number and leads
    // to the same message.
    const QString ident =
        termine->isActive() ? termine->fieldByName(u"IdentNummer"_s)->asString() : QString();
    if (ident.isEmpty()) {
        dbui::dialogs().message(MessageKind::Information, u"Zur Zeit ist keine Maschine markiert"_s,
                                {Button::Ok});
        return;
    }
    // found by its number whatever index the user chose for the machine table; a machine
    // that the main window's filter hides cannot be shown, and the user is told so
    if (!DataModule1->TTblMain->locate(u"IdentNummer"_s, ident, {})) {
        dbui::dialogs().message(
            MessageKind::Information,
            u"Die Maschine %1 wird im Hauptfenster nicht angezeigt - bitte schalten Sie den "
            "Filter aus."_s.arg(ident),
            {Button::Ok});
        return;
    }
    // The locate above has already moved the machine table to the row, so the main window only has
    // to bring up the master data. Closing this window afterwards hides it, which empties the list
    // through FormDeactivate.
    if (THauptFormularSchnittstelle* haupt = DataModule1->hauptFormular())
        haupt->zeigeStammdaten();
    accept();
}

void TTerminFormular::drucken(int modus)
{
    if (!DataModule1)
        return;
    // A non-empty text is the reason why report kind 5 has nothing to print; it is shown and the
    // report is not started.
    if (const QString text = keineZeilenText(5); !text.isEmpty()) {
        dbui::dialogs().message(MessageKind::Information, text, {Button::Ok});
        return;
    }
    // Calling an empty std::function would throw, so without a report driver the request does
    // nothing.
    if (reportDrucken)
        reportDrucken(5, modus);
}

void TTerminFormular::TBitBtnTermineVorschauClick()
{
    drucken(2);
}

void TTerminFormular::TBitBtnTermineDruckenClick()
{
    drucken(1);
}
