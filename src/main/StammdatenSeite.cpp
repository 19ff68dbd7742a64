/*
 * Ties the input fields of the master-record tab to the data module and its print buttons to the
 * reports. The constructor does all the wiring: it pairs edits with database fields, attaches the
 * two lookup boxes, numbers the radio buttons and hangs a context menu on the appointment edits.
 * After that the page reacts to clicks: a print or preview click reads the chosen radio button
 * through itemIndex() and ends in drucken(). Binding happens nowhere else in this class, so
 * DataModule1 has to exist before the page is built.
 */
#include "main/StammdatenSeite.h"

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "dbui/Guard.h"
#include "reports/Report1.h"
#include "ui_StammdatenSeite.h"

#include <QButtonGroup>
#include <QMenu>

using namespace Qt::StringLiterals;

TStammdatenSeite::TStammdatenSeite(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TStammdatenSeite>())
{
    ui->setupUi(this);

    // Each edit is paired with the field it shows, and the names have to match the dataset's
    // fields exactly. The table is built first and bound in one loop further down, so a new plain
    // edit needs just one more row here.
    QList<std::pair<dbui::DBEdit*, QString>> edits{
        {ui->EditIdentNr, u"IdentNummer"_s},
        {ui->EditBezeichnung1, u"Bezeichnung1"_s},
        {ui->EditBezeichnung2, u"Bezeichnung2"_s},
        {ui->EditBezeichnung3, u"Bezeichnung3"_s},
        {ui->EditHersteller, u"Hersteller/Typ"_s},
        {ui->EditBaujahr, u"Baujahr"_s},
        {ui->EditKWPS, u"Motorleistung"_s},
        {ui->EditFahrgestellNr, u"FahrgestellNr"_s},
        {ui->EditMotornummer, u"MotorNr"_s},
        {ui->EditAnschaffung, u"Anschaffung"_s},
        {ui->EditAnschaffungswert, u"Anschaffungspreis"_s},
        {ui->EditFinanzierung, u"Finanzierung"_s},
        {ui->EditBetriebsstunden, u"Betriebsstunden"_s},
        {ui->EditFreifeld1, u"Freifeld1"_s},
        {ui->EditFreifeld2, u"Freifeld2"_s},
        {ui->EditFreifeld3, u"Freifeld3"_s},
        {ui->EditFreifeld4, u"Freifeld4"_s},
        {ui->EditFreifeld5, u"Freifeld5"_s},
        {ui->EditFreifeld6, u"Freifeld6"_s},
        {ui->EditFreifeld7, u"Freifeld7"_s},
        {ui->EditFreifeld8, u"Freifeld8"_s},
        {ui->EditFreifeld9, u"Freifeld9"_s},
        {ui->EditFreifeld10, u"Freifeld10"_s}};
    // the appointment edits are in the order of the appointment kinds
    const QList<dbui::DBEdit*> termine = terminEdits();
    // One index runs over both lists: i = 1 binds EditUVVTermin to the field of the second entry
    // of Terminarten(). Changing the order of either list alone would show a date under the wrong
    // appointment, and Terminarten() needs at least as many entries as there are edits.
    for (qsizetype i = 0; i < termine.size(); ++i)
        edits.append({termine[i], data::Terminarten()[std::size_t(i)].feld});
    // Without a data module the page is still built, but its fields stay unbound.
    if (DataModule1) {
        for (const auto& [edit, field] : edits) {
            edit->setDataSource(DataModule1->TDataSrcMain);
            edit->setDataField(field);
        }
        // A lookup box has two sides: the data source and field name the column of the current
        // machine, the list source and field supply the choices offered.
        ui->DBLkpCmbBoxGruppe->setDataSource(DataModule1->TDataSrcMain);
        ui->DBLkpCmbBoxGruppe->setDataField(u"Gruppe"_s);
        ui->DBLkpCmbBoxGruppe->setListSource(DataModule1->TDataSrcGruppe);
        ui->DBLkpCmbBoxGruppe->setListField(u"Gruppe"_s);
        ui->DBLkpCmbBoxStandort->setDataSource(DataModule1->TDataSrcMain);
        ui->DBLkpCmbBoxStandort->setDataField(u"Standort"_s);
        ui->DBLkpCmbBoxStandort->setListSource(DataModule1->DataSrcStandort);
        ui->DBLkpCmbBoxStandort->setListField(u"Standort"_s);
    }

    // The ids 0 and 1 are what itemIndex() returns and what drucken() turns into a report kind, so
    // they have to stay in step with it.
    druckAuswahl_ = new QButtonGroup(this);
    druckAuswahl_->addButton(ui->RadioDruckenDieseMaschine, 0);
    druckAuswahl_->addButton(ui->RadioDruckenAlleMaschinen, 1);
    // printing changes nothing: the buttons work in read mode too
    connect(ui->TBitBtnStammdatenDrucken, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnStammdatenDruckenClick(); }));
    connect(ui->TBitBtnStammdatenPreview, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnStammdatenPreviewClick(); }));

    popupMenuTermin_ = new QMenu(this);
    popupMenuTermin_->setObjectName(u"TPopupMenuTermin"_s);
    nchstenTermin1_ = popupMenuTermin_->addAction(u"Nächsten Termin"_s);
    nchstenTermin1_->setObjectName(u"NchstenTermin1"_s);
    QAction* abbrechen = popupMenuTermin_->addAction(u"Abbrechen"_s);
    abbrechen->setObjectName(u"Abbrechen"_s);
    for (dbui::DBEdit* edit : terminEdits()) {
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        // The target is stored before the menu opens, because popup() returns at once and the
        // chosen action runs later, when it can learn the edit only from popupZiel().
        connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint& pos) {
            popupZiel_ = edit;
            popupMenuTermin_->popup(edit->mapToGlobal(pos));
        });
    }
}

// Defined here and not in the header because the unique_ptr can delete the Ui class only where its
// full definition is known.
TStammdatenSeite::~TStammdatenSeite() = default;

dbui::DBEdit* TStammdatenSeite::EditIdentNr() const
{
    return ui->EditIdentNr;
}
dbui::DBLookupComboBox* TStammdatenSeite::DBLkpCmbBoxGruppe() const
{
    return ui->DBLkpCmbBoxGruppe;
}
dbui::DBLookupComboBox* TStammdatenSeite::DBLkpCmbBoxStandort() const
{
    return ui->DBLkpCmbBoxStandort;
}

// The label is found by its object name, so 3 looks for "LblFreifeld3"; a number without such a
// label gives null, and renaming a label in the form breaks the lookup without a compile error.
QLabel* TStammdatenSeite::LblFreifeld(int number) const
{
    return findChild<QLabel*>(u"LblFreifeld%1"_s.arg(number));
}

QLabel* TStammdatenSeite::LabelFreierTermin(int number) const
{
    return findChild<QLabel*>(u"LabelFreierTermin%1"_s.arg(number));
}

QList<dbui::DBEdit*> TStammdatenSeite::terminEdits() const
{
    return {ui->EditTuevTermin,
            ui->EditUVVTermin,
            ui->EditWartungKleinTermin,
            ui->EditWartungGrossTermin,
            ui->EditBetriebsstundenTermin,
            ui->EditFreierTermin1,
            ui->EditFreierTermin2,
            ui->EditFreierTermin3};
}

QGroupBox* TStammdatenSeite::RadioGrpDrucken() const
{
    return ui->RadioGrpDrucken;
}
QPushButton* TStammdatenSeite::TBitBtnStammdatenDrucken() const
{
    return ui->TBitBtnStammdatenDrucken;
}
QPushButton* TStammdatenSeite::TBitBtnStammdatenPreview() const
{
    return ui->TBitBtnStammdatenPreview;
}

int TStammdatenSeite::itemIndex() const
{
    return druckAuswahl_->checkedId();
}

// An index without a button, such as -1, leaves the current choice as it is; a choice once made
// cannot be cleared this way.
void TStammdatenSeite::setItemIndex(int index)
{
    if (QAbstractButton* button = druckAuswahl_->button(index))
        button->setChecked(true);
}

void TStammdatenSeite::TBitBtnStammdatenDruckenClick()
{
    drucken(1);
}

void TStammdatenSeite::TBitBtnStammdatenPreviewClick()
{
    drucken(2);
}

// modus is 1 for printing and 2 for the preview. With no radio button checked itemIndex() is -1,
// which takes the same branch as "Alle Maschinen", kind 7.
void TStammdatenSeite::drucken(int modus)
{
    ReportDruckenMitPruefung(itemIndex() == 0 ? 4 : 7, modus);
}
