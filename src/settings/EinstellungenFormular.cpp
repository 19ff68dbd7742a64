// The window: binding, creation, saving, the lookup lists and the designer. The password
// buttons are in EinstellungenPasswort.cpp.

#include "settings/EinstellungenFormular.h"

#include "appointments/TerminFormular.h"
#include "data/DataMod.h"
#include "data/Kinds.h"
#include "data/Leserechte.h"
#include "dbui/Dialogs.h"
#include "dbui/Guard.h"
#include "dbui/controls/DBCheckBox.h"
#include "dbui/controls/DBEdit.h"
#include "dbui/controls/DBGrid.h"
#include "dbui/controls/DBRadioGroup.h"
#include "engine/Errors.h"
#include "reports/Report1.h"
#include "ui_EinstellungenFormular.h"

#include <QLabel>

#include <array>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

// Set by the constructor and cleared by the destructor of the window it points to.
TEinstellungenFormular* EinstellungenFormular = nullptr;

namespace {

constexpr int hoechstesIntervallMonate = 999;
// Services every 1000 or 2000 operating hours are common; months stay below 1000.
constexpr int hoechstesIntervallStunden = 99999;

} // namespace

// The order matters: the controls must exist before binden() looks them up, and FormCreate() comes
// last because it can open another window and wait for it.
TEinstellungenFormular::TEinstellungenFormular(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TEinstellungenFormular>())
{
    ui->setupUi(this);
    setModal(true);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Items and values pair up by position: choosing "Leserechte" stores "L", "Schreib/Leserechte"
    // stores "S".
    ui->TDBRadioGrpRechte->setItems({u"Leserechte"_s, u"Schreib/Leserechte"_s});
    ui->TDBRadioGrpRechte->setValues({u"L"_s, u"S"_s});
    binden();

    connect(ui->TBitBtnSpeichern, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnSpeichernClick(); }));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->PageCtrlEinstellungen, &QTabWidget::currentChanged, this,
            dbui::guard([this] { PageCtrlEinstellungenChange(); }));
    connect(ui->BitBtnGruppeLoeschen, &QPushButton::clicked, this,
            dbui::guard([this] { BitBtnGruppeLoeschenClick(); }));
    connect(ui->BitBtnStandortLoeschen, &QPushButton::clicked, this,
            dbui::guard([this] { BitBtnStandortLoeschenClick(); }));
    connect(ui->SpeedBtnDesignerMonatsuebersicht, &QPushButton::clicked, this,
            dbui::guard([this] { SpeedBtnDesignerMonatsuebersichtClick(); }));
    connect(ui->TBtnPassword, &QPushButton::clicked, this,
            dbui::guard([this] { TBtnPasswordClick(); }));
    connect(ui->TBtnNeuesPasswort, &QPushButton::clicked, this,
            dbui::guard([this] { TBtnNeuesPasswortClick(); }));

    // Set before FormCreate(), so code that runs while the appointment window is open there
    // already finds this window.
    EinstellungenFormular = this;
    dbui::guarded([this] { FormCreate(); });
}

TEinstellungenFormular::~TEinstellungenFormular()
{
    // Clears the pointer only if it is still this window's: with A created and then B, destroying
    // A leaves B registered.
    if (EinstellungenFormular == this)
        EinstellungenFormular = nullptr;
}

QTabWidget* TEinstellungenFormular::PageCtrlEinstellungen() const
{
    return ui->PageCtrlEinstellungen;
}
dbui::DBCheckBox* TEinstellungenFormular::DBCheckBoxSchreibschutz() const
{
    return ui->DBCheckBoxSchreibschutz;
}
dbui::DBRadioGroup* TEinstellungenFormular::TDBRadioGrpRechte() const
{
    return ui->TDBRadioGrpRechte;
}
QPushButton* TEinstellungenFormular::TBitBtnSpeichern() const
{
    return ui->TBitBtnSpeichern;
}
QComboBox* TEinstellungenFormular::ComboBoxDesigner() const
{
    return ui->ComboBoxDesigner;
}

// Collects pairs of control and settings field first, then binds them all in one loop. The
// interval pairs also supply the limits that EingabenUebernehmen() checks.
void TEinstellungenFormular::binden()
{
    // Looks controls up by object name, so the names built below must match those in the form; a
    // missing one gives nullptr, which the binding loop would dereference.
    auto edit = [this](const QString& name) { return findChild<dbui::DBEdit*>(name); };
    QList<std::pair<dbui::DBEdit*, QString>> namen;
    for (int i = 1; i <= 3; ++i) {
        namen.append({edit(u"TDBEditNameFreitermin%1"_s.arg(i)), u"NameFreitermin%1"_s.arg(i)});
        namen.append(
            {edit(u"DBEditNameHistorieBemerkung%1"_s.arg(i)), u"NameHistorieBemerkung%1"_s.arg(i)});
        namen.append({edit(u"DBEditNameVarKostenBemerkung%1"_s.arg(i)),
                      u"NameVarKostenBemerkung%1"_s.arg(i)});
    }
    for (int i = 1; i <= 10; ++i)
        namen.append({edit(u"DBEditNameFreifeld%1"_s.arg(i)), u"NameFreifeld%1"_s.arg(i)});
    // the cost kinds in their order
    const std::array<dbui::DBEdit*, data::anzahlKostenarten> kosten{
        ui->DBEditNameReparaturkosten,  ui->DBEditNameReifenkosten,
        ui->DBEditNameWartungskosten,   ui->DBEditNameUntersuchungskosten,
        ui->DBEditNameTreibstoffkosten, ui->DBEditNameSonstigeKosten1,
        ui->DBEditNameSonstigeKosten2,  ui->DBEditNameSonstigeKosten3};
    // Control and cost kind are paired by index alone, so the array above must follow the order of
    // data::Kostenarten().
    for (std::size_t art = 0; art < kosten.size(); ++art)
        namen.append({kosten[art], data::Kostenarten()[art].namensEinstellung});

    const QList<std::pair<dbui::DBEdit*, QString>> intervalle{
        {ui->TDBEditTuevTerminIntervall, u"TÜVTIntervall"_s},
        {ui->TDBEditKleineWartungTerminIntervall, u"WartungKleinTIntervall"_s},
        {ui->TDBEditGrosseWartungTerminIntervall, u"WartungGrossTIntervall"_s},
        {ui->TDBEditUVVTerminIntervall, u"UVVTIntervall"_s},
        {ui->TDBEditFreierTermin1Intervall, u"FreierT1Intervall"_s},
        {ui->TDBEditFreierTermin2Intervall, u"FreierT2Intervall"_s},
        {ui->TDBEditBSUTerminIntervall, u"FreierT3Intervall"_s},
        {ui->TDBEditBetriebsstundenIntervall, u"BetriebsstundenTIntervall"_s}};
    // The operating-hours interval is recognised by its field name and may go up to 99999; the
    // other seven stop at 999.
    for (const auto& [steuerelement, feld] : intervalle)
        intervalle_.append({steuerelement, feld == u"BetriebsstundenTIntervall"_s
                                               ? hoechstesIntervallStunden
                                               : hoechstesIntervallMonate});
    ui->DBGridGruppe->setAlwaysReadOnly(true);
    ui->DBGridStandort->setAlwaysReadOnly(true);
    // Without a data module the controls stay unbound, but the limits and the read-only grids are
    // already in place.
    if (!DataModule1)
        return;
    for (const auto& liste : {namen, intervalle})
        for (const auto& [steuerelement, feld] : liste) {
            steuerelement->setDataSource(DataModule1->TDataSrcEinstellungenAllgem);
            steuerelement->setDataField(feld);
        }
    // This is the setting FormCreate() reads to decide whether to open the appointment window.
    ui->DBCheckBoxTermine->setDataSource(DataModule1->TDataSrcEinstellungenAllgem);
    ui->DBCheckBoxTermine->setDataField(u"Boolfeld1"_s);
    ui->TDBRadioGrpRechte->setDataSource(DataModule1->TDataSrcEinstellungenPriv);
    ui->TDBRadioGrpRechte->setDataField(u"Rights"_s);
    ui->DBCheckBoxSchreibschutz->setDataSource(DataModule1->TDataSrcEinstellungenPriv);
    ui->DBCheckBoxSchreibschutz->setDataField(u"Schreibschutz"_s);
    ui->DBGridGruppe->setDataSource(DataModule1->TDataSrcGruppe);
    ui->DBGridStandort->setDataSource(DataModule1->DataSrcStandort);
}

void TEinstellungenFormular::FormCreate()
{
    // Comes first because the next line depends on NurLeserechte: with read-only rights the
    // write-protection box is disabled.
    NurLeserechteSetzen();
    ui->DBCheckBoxSchreibschutz->setEnabled(!NurLeserechte);
    ui->PageCtrlEinstellungen->setCurrentWidget(ui->TabSicherheit);
    ui->ComboBoxDesigner->setCurrentIndex(0);

    // The checks run from left to right: the field is read only from an open table that has a
    // record, and the window is opened only if it exists. exec() waits, so the constructor of the
    // settings window does not return until the appointment window is closed.
    engine::Table* allgemein = DataModule1 ? DataModule1->TTblEinstellungenAllgem : nullptr;
    if (allgemein && allgemein->isActive() && !allgemein->isEmpty() &&
        allgemein->fieldByName(u"Boolfeld1"_s)->asBoolean() && TerminFormular)
        TerminFormular->exec();
}

// Brings the page holding the control to the front before giving it the focus, so the user sees
// where the entry is wrong. isAncestorOf() also finds controls nested deeper in a page.
void TEinstellungenFormular::zeigen(QWidget* steuerelement)
{
    for (int i = 0; i < ui->PageCtrlEinstellungen->count(); ++i)
        if (ui->PageCtrlEinstellungen->widget(i)->isAncestorOf(steuerelement))
            ui->PageCtrlEinstellungen->setCurrentIndex(i);
    steuerelement->setFocus();
}

// Works in two passes: the first writes what was typed into the records, the second checks the
// interval limits on the resulting field values. The first problem is shown with its control, and
// false tells the caller not to save.
bool TEinstellungenFormular::EingabenUebernehmen()
{
    // Covers every data control of the window, not just those on the visible page, which is why
    // zeigen() may have to switch pages.
    for (dbui::DBControl* steuerelement : dbui::dataControls(this)) {
        try {
            steuerelement->updateRecord();
        } catch (const engine::DatabaseError& fehler) {
            zeigen(steuerelement->widget());
            dbui::dialogs().message(MessageKind::Error, fehler.message(), {Button::Ok});
            return false;
        }
    }
    for (const Intervall& intervall : std::as_const(intervalle_)) {
        const engine::Field* feld = intervall.edit->field();
        // An interval left blank is allowed, and so is one whose control has no field.
        if (!feld || feld->isNull())
            continue;
        const qint64 wert = feld->asInteger();
        // Both ends are included: for a month interval 0 and 999 pass, while -1 and 1000 are
        // refused.
        if (wert >= 0 && wert <= intervall.hoechstens)
            continue;
        // The message names the entry by the label whose buddy is this control; without such a
        // label the name stays empty.
        QString name;
        for (const QLabel* label : findChildren<QLabel*>())
            if (label->buddy() == intervall.edit)
                name = label->text();
        zeigen(intervall.edit);
        // Both texts go into one arg() call, which fills the places in a single pass, so a "%2"
        // inside a label's text would not be replaced.
        dbui::dialogs().message(MessageKind::Error,
                                u"Bitte geben Sie für „%1“ eine ganze Zahl von 0 bis %2 ein."_s.arg(
                                    name, QString::number(intervall.hoechstens)),
                                {Button::Ok});
        return false;
    }
    return true;
}

void TEinstellungenFormular::TBitBtnSpeichernClick()
{
    // Nothing is posted unless every entry was accepted; EingabenUebernehmen() has already told
    // the user why.
    if (!DataModule1 || !EingabenUebernehmen())
        return;
    try {
        // edit() on an empty table creates its settings record
        for (engine::Table* tabelle :
             {DataModule1->TTblEinstellungenAllgem, DataModule1->TTblEinstellungenPriv}) {
            tabelle->edit();
            tabelle->post();
        }
    } catch (const engine::DatabaseError&) {
        // the records stay in edit mode with what was typed
        dbui::dialogs().message(MessageKind::Error, u"Kann Einstellungen nicht speichern."_s,
                                {Button::Ok});
        // Leaves before the success message below.
        return;
    }
    dbui::dialogs().message(
        MessageKind::Information,
        u"Einstellungen gespeichert. Bitte beenden Sie das Programm und starten es erneut, "
        "damit die neuen Einstellungen wirksam werden"_s,
        {Button::Ok});
}

// Runs on each page change, so leaving the designer page enables saving again.
void TEinstellungenFormular::PageCtrlEinstellungenChange()
{
    // the designer saves its projects itself
    ui->TBitBtnSpeichern->setEnabled(ui->PageCtrlEinstellungen->currentWidget() != ui->TabDesigner);
}

// remove() gets no key and acts on the table's current record, so the table must stand on the
// entry the question is about. Any answer but Yes deletes nothing.
void TEinstellungenFormular::NachschlagEintragLoeschen(engine::Table* tabelle, const QString& frage)
{
    if (dbui::dialogs().message(MessageKind::Confirmation, frage, {Button::Yes, Button::No}) ==
        Button::Yes)
        tabelle->remove();
}

void TEinstellungenFormular::BitBtnGruppeLoeschenClick()
{
    if (DataModule1)
        NachschlagEintragLoeschen(
            DataModule1->TTblGruppe,
            u"Möchten Sie die markierte Gruppe wirklich in der Nachschlagetabelle löschen"_s);
}

void TEinstellungenFormular::BitBtnStandortLoeschenClick()
{
    if (DataModule1)
        NachschlagEintragLoeschen(
            DataModule1->TblStandort,
            u"Möchten Sie den markierten Standort wirklich in der Nachschlagetabelle löschen"_s);
}

// Maps a designer entry to the report kind that ReportDesigner() expects, so "Var. Kosten" gives
// 2. The comparison is exact, including case, so the texts here must stay equal to the entries of
// ComboBoxDesigner; an unknown text gives -1.
int TEinstellungenFormular::DesignerReportArt(const QString& text)
{
    static const QList<std::pair<QString, int>> arten{
        {u"Monatsübersicht"_s, 0}, {u"Monatsauswertung"_s, 1}, {u"Stammdaten"_s, 4},
        {u"Var. Kosten"_s, 2},     {u"Termine"_s, 5},          {u"Historie"_s, 6},
        {u"StammdatenListe"_s, 7}, {u"Fuhrparkkosten"_s, 8}};
    for (const auto& [name, art] : arten)
        if (text == name)
            return art;
    return -1;
}

void TEinstellungenFormular::SpeedBtnDesignerMonatsuebersichtClick()
{
    // The test is for >= 0 because 0 is a valid kind, the month overview; only -1 means that no
    // project was found.
    if (const int art = DesignerReportArt(ui->ComboBoxDesigner->currentText()); art >= 0)
        ReportDesigner(art);
}
