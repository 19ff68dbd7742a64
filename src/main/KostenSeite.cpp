/*
 * Shows the current machine's cost lines, narrows them with a filter on TTblVarKosten and adds,
 * saves, deletes or prints them. The checked radio button is the view; RadioGrpKostenSichtClick
 * turns it into the filter, and the year box counts only in view 2. Whether Save and Delete act on
 * a pending line depends on the state of the shared table. Some static helpers serve other tabs as
 * well: the history page uses the column selection and the monthly page the scratch table reset,
 * so changing them reaches beyond this tab.
 */
#include "main/KostenSeite.h"

#include "data/DataMod.h"
#include "data/MonateUndJahre.h"
#include "dbui/Dialogs.h"
#include "dbui/Guard.h"
#include "dbui/controls/DBGrid.h"
#include "engine/Errors.h"
#include "reports/Report1.h"
#include "main/HauptFormular.h"
#include "ui_KostenSeite.h"

#include <QButtonGroup>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

TKostenSeite::TKostenSeite(THauptFormular& fenster, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TKostenSeite>()), fenster_(fenster)
{
    ui->setupUi(this);
    // The ids given here are the values of itemIndex() and the cases in RadioGrpKostenSichtClick,
    // so they must change together.
    sicht_ = new QButtonGroup(this);
    sicht_->addButton(ui->RadioKostenAlle, 0);
    sicht_->addButton(ui->RadioKostenMonat, 1);
    sicht_->addButton(ui->RadioKostenJahr, 2);
    // Set before the signals are connected below, so that building the page runs no handler.
    ui->RadioKostenAlle->setChecked(true);
    ui->CmbBoxKostenJahr->addItems(Jahresliste());
    // Filling an empty box selects its first entry; -1 takes that back.
    ui->CmbBoxKostenJahr->setCurrentIndex(-1);
    ui->CmbBoxKostenJahr->setEnabled(false);
    if (DataModule1)
        ui->TDBGridVarKosten->setDataSource(DataModule1->TDataSrcVarKosten);

    // Switching views toggles two buttons, the old one off and the new one on; acting only on the
    // checked one sets the filter once per switch.
    connect(sicht_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            dbui::guarded([this] { RadioGrpKostenSichtClick(); });
    });
    connect(ui->CmbBoxKostenJahr, &QComboBox::currentIndexChanged, this,
            dbui::guard([this] { CmbBoxKostenJahrChange(); }));
    connect(ui->TBtnVarKostenNeu, &QPushButton::clicked, this,
            dbui::guard([this] { TBtnVarKostenNeuClick(); }));
    connect(ui->TBtnVarKostenSpeichern, &QPushButton::clicked, this,
            dbui::guard([this] { TBtnVarKostenSpeichernClick(); }));
    connect(ui->TBtnVarKostenLoeschen, &QPushButton::clicked, this,
            dbui::guard([this] { TBtnVarKostenLoeschenClick(); }));
    connect(ui->TBitBtnVarKostenDrucken, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnVarKostenDruckenClick(); }));
    connect(ui->TBitBtnVarKostenVorschau, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnVarKostenVorschauClick(); }));
}

TKostenSeite::~TKostenSeite() = default;

dbui::DBGrid* TKostenSeite::TDBGridVarKosten() const
{
    return ui->TDBGridVarKosten;
}
QGroupBox* TKostenSeite::RadioGrpKostenSicht() const
{
    return ui->RadioGrpKostenSicht;
}
QComboBox* TKostenSeite::CmbBoxKostenJahr() const
{
    return ui->CmbBoxKostenJahr;
}
QPushButton* TKostenSeite::TBtnVarKostenNeu() const
{
    return ui->TBtnVarKostenNeu;
}
QPushButton* TKostenSeite::TBtnVarKostenSpeichern() const
{
    return ui->TBtnVarKostenSpeichern;
}
QPushButton* TKostenSeite::TBtnVarKostenLoeschen() const
{
    return ui->TBtnVarKostenLoeschen;
}

QPushButton* TKostenSeite::TBitBtnVarKostenDrucken() const
{
    return ui->TBitBtnVarKostenDrucken;
}
QPushButton* TKostenSeite::TBitBtnVarKostenVorschau() const
{
    return ui->TBitBtnVarKostenVorschau;
}

void TKostenSeite::TBitBtnVarKostenDruckenClick()
{
    drucken(1);
}

void TKostenSeite::TBitBtnVarKostenVorschauClick()
{
    drucken(2);
}

void TKostenSeite::drucken(int modus)
{
    ReportDruckenMitPruefung(2, modus);
}

int TKostenSeite::itemIndex() const
{
    return sicht_->checkedId();
}

// An index without a button is ignored. The group unchecks the former choice itself, and picking
// the item already checked emits nothing, so the filter is not set again.
void TKostenSeite::setItemIndex(int index)
{
    if (QAbstractButton* button = sicht_->button(index))
        button->setChecked(true);
}

// Only the box changes, not the filter; view 2 reads the year when it is next chosen.
void TKostenSeite::jahrVorwaehlen(const QString& year)
{
    const QSignalBlocker block(ui->CmbBoxKostenJahr);
    ui->CmbBoxKostenJahr->setCurrentIndex(ui->CmbBoxKostenJahr->findText(year));
}

void TKostenSeite::TBtnVarKostenNeuClick()
{
    try {
        QDate datum;
        // The result flag can be ignored, as a usable date is delivered in either case.
        LetztesBelegDatum(datum);
        engine::Table* kosten = DataModule1->TTblVarKosten;
        kosten->append();
        kosten->fieldByName(u"BelegDatum"_s)->setAsDate(datum);
        ui->TDBGridVarKosten->setFocus();
        GridSpalteWaehlen(*ui->TDBGridVarKosten, u"BelegDatum"_s);
    } catch (const std::exception&) {
        dbui::dialogs().message(MessageKind::Error,
                                u"Einfügen eines Kostendatensatzes nicht möglich"_s, {Button::Ok});
    }
}

void TKostenSeite::TBtnVarKostenSpeichernClick()
{
    engine::Table* kosten = DataModule1->TTblVarKosten;
    if (!kosten->isEditing())
        return;
    try {
        kosten->post();
    } catch (const engine::SilentAbort&) {
        // the record rules have said what is missing; the line stays open
    }
    // anything else (a locked or full database, a key that exists) reaches the user with
    // the engine's message through the action's guard; the line stays open too
}

void TKostenSeite::TBtnVarKostenLoeschenClick()
{
    engine::Table* kosten = DataModule1->TTblVarKosten;
    // A line that was never posted is dropped without asking.
    if (kosten->state() == engine::TableState::Insert) {
        kosten->cancel();
        return;
    }
    if (dbui::dialogs().message(MessageKind::Confirmation,
                                u"Möchten Sie den markierten Kostendatensatz wirklich löschen"_s,
                                {Button::Yes, Button::No}) != Button::Yes)
        return;
    try {
        kosten->remove();
    } catch (const std::exception&) {
        dbui::dialogs().message(MessageKind::Error,
                                u"Löschen des Kostendatensatzes nicht möglich"_s, {Button::Ok});
    }
}

void TKostenSeite::RadioGrpKostenSichtClick()
{
    if (!DataModule1)
        return;
    engine::Table* kosten = DataModule1->TTblVarKosten;
    switch (itemIndex()) {
    case 1:
        ui->CmbBoxKostenJahr->setEnabled(false);
        // The month view takes its year and month from the main window, not from the year box:
        // "2024" and "März" give (Jahr = '2024') and (Monat = 'März').
        kosten->setFilter(u"(Jahr = '"_s + fenster_.StartJahrText + u"') and (Monat = '"_s +
                          fenster_.StartMonatName + u"')"_s);
        kosten->setFiltered(true);
        break;
    case 2:
        ui->CmbBoxKostenJahr->setEnabled(true);
        kosten->setFilter(u"Jahr = "_s + ui->CmbBoxKostenJahr->currentText());
        kosten->setFiltered(true);
        break;
    // View 0, and also -1 when no button is checked, lifts the filter.
    default:
        ui->CmbBoxKostenJahr->setEnabled(false);
        kosten->setFilter(QString());
        kosten->setFiltered(false);
        break;
    }
}

void TKostenSeite::CmbBoxKostenJahrChange()
{
    // In the other views a change of year must not replace their filter.
    if (!DataModule1 || itemIndex() != 2)
        return;
    engine::Table* kosten = DataModule1->TTblVarKosten;
    kosten->setFilter(u"Jahr = "_s + ui->CmbBoxKostenJahr->currentText());
    kosten->setFiltered(true);
}

// Borrows the shared scratch table TTblVar, linked to the main record so that it sees only the
// current machine's lines, and resets it on success and failure alike. If the last line is dated
// 12 March 2024, that day is delivered; with no line or an empty date it is today.
bool TKostenSeite::LetztesBelegDatum(QDate& datum)
{
    try {
        engine::Table* var = DataModule1->TTblVar;
        var->close();
        var->setDatabaseName(u"Kestrova"_s);
        var->setTableName(u"KfzVar.db"_s);
        var->setMasterSource(DataModule1->TDataSrcMain);
        var->setMasterFields(u"IdentNummer"_s);
        var->setIndexFieldNames(QString());
        var->open();
        var->last();
        // an empty date, or no line at all, reads as no date
        const QDate letztes =
            var->isEmpty() ? QDate() : var->fieldByName(u"BelegDatum"_s)->asDate();
        datum = letztes.isValid() ? letztes : QDate::currentDate();
        HilfsTabellenZuruecksetzen();
        return true;
    } catch (const std::exception&) {
        HilfsTabellenZuruecksetzen();
        datum = QDate::currentDate();
        return false;
    }
}

// Moves the selection step by step from column 0 and stops at the match: with the field in column
// 2 it selects 0, 1, 2. If no column has the field, the last one stays selected, and the result is
// true all the same.
bool TKostenSeite::GridSpalteWaehlen(dbui::DBGrid& grid, const QString& fieldName)
{
    grid.setSelectedColumn(0);
    for (int column = 0; column < grid.columnCount(); ++column) {
        const engine::Field* field = grid.columnField(column);
        if (field && field->fieldName() == fieldName)
            break;
        if (column + 1 < grid.columnCount())
            grid.setSelectedColumn(column + 1);
    }
    return true;
}

// Also run from a destructor in the monthly page, where an escaping exception would end the
// program.
void TKostenSeite::HilfsTabellenZuruecksetzen()
{
    if (!DataModule1)
        return;
    HilfstabelleZuruecksetzen(*DataModule1->TTblVar);
    HilfstabelleZuruecksetzen(*DataModule1->TTblVar1);
}
