/*
 * Ties the controls of the fleet-cost dialog to one computation over the data module's tables and
 * to the chart beside the grid. Showing the window, choosing another period, year or month all end
 * in BerechneFuhrparkKosten, which refills the work table that grid and chart share. Entering a
 * grid column computes nothing: it points the chart at another field of that table and reloads it.
 * The report buttons first save the chart as a picture and then call reportDrucken. Whatever sets
 * the period controls from code blocks their signals, since otherwise each change would start a
 * computation.
 */
#include "fleetcosts/FuhrparkKostenFormular.h"

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "data/MonateUndJahre.h"
#include "dbui/Guard.h"
#include "dbui/controls/DBGrid.h"
#include "engine/Table.h"
#include "fleetcosts/FuhrparkDiagramm.h"
#include "ui_FuhrparkKostenFormular.h"

#include <QButtonGroup>
#include <QDir>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <array>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

TFuhrparkKostenFormular* FuhrparkKostenFormular = nullptr;

// The order matters: the boxes are filled before their signals are connected, so the first items
// start no computation, and FormCreate comes last because it selects among those items.
TFuhrparkKostenFormular::TFuhrparkKostenFormular(const QString& startJahrText, int startMonat,
                                                 QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFuhrparkKostenFormular>()),
      startJahrText_(startJahrText), startMonat_(startMonat)
{
    ui->setupUi(this);
    setModal(true);
    resize(1000, 744);
    // Centring needs the size set just before. On a free area of 1920 x 1080 at the origin the
    // centre (959, 539) less the window's own centre (499, 371) puts the corner at (460, 168).
    if (const QScreen* bildschirm = screen())
        move(bildschirm->availableGeometry().center() - rect().center());

    // The ids given here are the period numbers that itemIndex returns and setItemIndex accepts.
    sicht_ = new QButtonGroup(this);
    sicht_->addButton(ui->RadioSichtAlle, 0);
    sicht_->addButton(ui->RadioSichtJahr, 1);
    sicht_->addButton(ui->RadioSichtMonat, 2);
    ui->ComboBoxJahr->addItems(Jahresliste());
    ui->CmbBoxMonat->addItems(Monatsnamen());

    // the grid keeps its width when the window grows; the chart takes the rest
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    // With the width of 1000 set above this asks for 545 for the grid and 455 for the chart;
    // QSplitter scales the two to the room it really has.
    ui->Splitter1->setSizes({545, width() - 545});

    const QList<QLabel*> summen{
        ui->LblSummeFuhrparkReparaturKosten, ui->LblSummeFuhrparkReifenKosten,
        ui->LblSummeFuhrparkWartungKosten,   ui->LblSummeFuhrparkUntersuchungKosten,
        ui->LBLSummeFuhrparkVerbrauchKosten, ui->LblSummeFuhrparkSonstigeKosten,
        ui->LblSummeFuhrparkSonstige2Kosten, ui->LblSummeFuhrparkSonstige3Kosten,
        ui->LblSummeFuhrparkGesamtkosten,    ui->LblSummeFuhrparkVerbrauchL};
    for (QLabel* summe : summen) {
        summe->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        summe->setFrameShape(QFrame::Panel);
        summe->setFrameShadow(QFrame::Sunken);
        summe->setMinimumWidth(90);
        // A label does not paint its Window colour by itself; without this the white set below
        // would not show.
        summe->setAutoFillBackground(true);
        QPalette farbe = summe->palette();
        farbe.setColor(QPalette::Window, Qt::white);
        summe->setPalette(farbe);
    }

    ui->DBGridFuhrpark->setReadOnly(true);
    ui->DBChartFuhrpark->setLabelField(u"KfzNr"_s);
    ui->DBChartFuhrpark->setValueField(u"GesamtKosten"_s);
    ui->DBChartFuhrpark->setTitle(u"Gesamt"_s);
    if (DataModule1) {
        ui->DBGridFuhrpark->setDataSource(DataModule1->DataSrcFuhrparkKosten);
        ui->DBChartFuhrpark->setTable(DataModule1->TTblFuhrparkKosten);
    }

    // Moving from "Alle" to "Jahr" signals twice, once for the button going off and once for the
    // one going on. Acting on the checked one alone computes once.
    connect(sicht_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            dbui::guarded([this] { RadioGrpSichtClick(); });
    });
    connect(ui->ComboBoxJahr, &QComboBox::currentIndexChanged, this,
            dbui::guard([this] { ComboBoxJahrChange(); }));
    connect(ui->CmbBoxMonat, &QComboBox::currentIndexChanged, this,
            dbui::guard([this] { CmbBoxMonatChange(); }));
    connect(ui->DBGridFuhrpark, &dbui::DBGrid::columnEntered, this,
            dbui::guard([this] { DBGridFuhrparkColEnter(); }));
    connect(ui->DBChartFuhrpark, &TFuhrparkDiagramm::doubleClicked, this,
            dbui::guard([this] { DBChartFuhrparkDblClick(); }));
    connect(ui->TBitBtnDurchschnittVorschau, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnDurchschnittVorschauClick(); }));
    connect(ui->TBitBtnAlleFahrzeugeAuswertungDrucken, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnAlleFahrzeugeAuswertungDruckenClick(); }));
    connect(ui->TBitBtnFuhrparkKostenOk, &QPushButton::clicked, this, &QDialog::accept);
    if (DataModule1)
        connect(DataModule1, &TDataModule1::JahreGeaendert, this,
                dbui::guard([this] { JahreNeuEintragen(); }));

    FormCreate();
}

TFuhrparkKostenFormular::~TFuhrparkKostenFormular()
{
    // Another instance may be the one registered here; destroying this one must then leave the
    // pointer alone.
    if (FuhrparkKostenFormular == this)
        FuhrparkKostenFormular = nullptr;
}

dbui::DBGrid* TFuhrparkKostenFormular::DBGridFuhrpark() const
{
    return ui->DBGridFuhrpark;
}

TFuhrparkDiagramm* TFuhrparkKostenFormular::DBChartFuhrpark() const
{
    return ui->DBChartFuhrpark;
}

int TFuhrparkKostenFormular::itemIndex() const
{
    // checkedId is -1 while no button is checked, which counts as 0, "Alle".
    return std::max(0, sicht_->checkedId());
}

void TFuhrparkKostenFormular::setItemIndex(int index)
{
    // An unknown index finds no button and changes nothing. A button already checked emits no
    // signal, so nothing is computed again.
    if (QAbstractButton* button = sicht_->button(index))
        button->setChecked(true);
}

void TFuhrparkKostenFormular::FormCreate()
{
    {
        // The handler listens to the group, so blocking the group is enough; the button still
        // changes.
        const QSignalBlocker sicht(sicht_);
        ui->RadioSichtAlle->setChecked(true);
    }
    {
        const QSignalBlocker jahr(ui->ComboBoxJahr);
        int index = ui->ComboBoxJahr->findText(startJahrText_);
        if (index < 0) {
            // a start year outside the list: its nearer end, so that "Jahr" has a year
            bool zahl = false;
            const int startJahr = startJahrText_.toInt(&zahl);
            // constFirst needs a list with at least one year.
            const int erstesJahr = Jahresliste().constFirst().toInt();
            // With a list from 2001 to 2010, "1998" gives index 0 and "2015" gives 9, as does a
            // text that is no number.
            index = zahl && startJahr < erstesJahr ? 0 : ui->ComboBoxJahr->count() - 1;
        }
        ui->ComboBoxJahr->setCurrentIndex(index);
    }
    {
        const QSignalBlocker monat(ui->CmbBoxMonat);
        // Months count from 1, box entries from 0: 3 selects entry 2, while 0 and 13 are held to
        // entries 0 and 11.
        ui->CmbBoxMonat->setCurrentIndex(std::clamp(startMonat_, 1, 12) - 1);
    }
    // A filter therefore has to be set after construction; running FormCreate again drops it.
    FilterFeld.clear();
    FilterWert.clear();

    // the user's names of the cost kinds, as stored: an empty name leaves the caption empty
    if (!DataModule1)
        return;
    engine::Table* einstellungen = DataModule1->TTblEinstellungenAllgem;
    if (!einstellungen->isActive() || einstellungen->isEmpty())
        return;
    // the captions of the cost kinds, in the kinds' order
    const std::array<QLabel*, data::anzahlKostenarten> labels{
        ui->LblReparaturkostenName,     ui->LblReifenkostenName,    ui->LblWartungskostenName,
        ui->LblUntersuchungskostenName, ui->LblVerbrauchkostenName, ui->LblSonstigeKostenName,
        ui->LblSonstige2KostenName,     ui->LblSonstige3KostenName};
    // a kind without a name of the user's keeps its built-in caption, as in the main window:
    // an empty caption would leave its total unexplained
    for (std::size_t art = 0; art < labels.size(); ++art)
        if (const QString name =
                einstellungen->fieldByName(data::Kostenarten()[art].namensEinstellung)->asString();
            !name.isEmpty())
            labels[art]->setText(name);
}

void TFuhrparkKostenFormular::JahreNeuEintragen()
{
    QComboBox* box = ui->ComboBoxJahr;
    const QSignalBlocker still(box);
    // The year is remembered by its text because positions shift: when an earlier year joins the
    // list, "2004" may move from entry 3 to entry 4. It must be read before clear().
    const QString gewaehlt = box->currentText();
    const int index = box->currentIndex();
    box->clear();
    box->addItems(Jahresliste());
    // A year that is gone gives -1 from findText, which leaves the box without a choice.
    box->setCurrentIndex(index < 0 ? -1 : box->findText(gewaehlt));
}

void TFuhrparkKostenFormular::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored, and needs no new figures.
    if (event->spontaneous() || aktivierungAnstehend_)
        return;
    // Computed once the window is on screen, so that a large park shows its progress; a hide
    // and show before then computes once.
    aktivierungAnstehend_ = true;
    // The zero timer fires once control is back in the event loop; with this object as its context
    // it is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        aktivierungAnstehend_ = false;
        if (isVisible())
            dbui::guarded([this] { FormActivate(); });
    });
}

void TFuhrparkKostenFormular::FormActivate()
{
    // Held back until label and focus are set, then thrown on to the caller. Zeitraumtext reads
    // that label, so it has to be current even after a failed computation.
    std::exception_ptr fehler;
    try {
        BerechneFuhrparkKosten();
    } catch (...) {
        fehler = std::current_exception(); // the filter in force is shown all the same
    }
    ui->LblFilter->setText(FilterFeld.isEmpty() ? QString() : FilterFeld + u" = "_s + FilterWert);
    ui->DBGridFuhrpark->setFocus();
    if (fehler)
        std::rethrow_exception(fehler);
}

void TFuhrparkKostenFormular::RadioGrpSichtClick()
{
    BerechneFuhrparkKosten();
}

void TFuhrparkKostenFormular::ComboBoxJahrChange()
{
    BerechneFuhrparkKosten();
}

void TFuhrparkKostenFormular::CmbBoxMonatChange()
{
    BerechneFuhrparkKosten();
}

void TFuhrparkKostenFormular::ZeigeAuswertungszeitraum(const QString& monat, const QString& jahr)
{
    // An empty month with "2004" gives the whole year, both empty give all data, and a month name
    // selects that month of the year.
    const domain::Zeitraum zeitraum =
        monat.isEmpty() ? jahr.isEmpty() ? domain::Zeitraum::alle() : domain::Zeitraum::imJahr(jahr)
                        : domain::Zeitraum::imMonat(monat, jahr);
    // A month without a year names no period, so the caption shows question marks.
    ui->LblAuswertungszeitraum->setText(!monat.isEmpty() && jahr.isEmpty()
                                            ? u"Auswertungszeitraum: ???"_s
                                            : domain::zeitraumText(zeitraum));
}

QString TFuhrparkKostenFormular::Zeitraumtext() const
{
    // Taken from the labels, so a changed FilterFeld appears here only after the next
    // FormActivate.
    const QString filter = ui->LblFilter->text();
    const QString zeitraum = ui->LblAuswertungszeitraum->text();
    return filter.isEmpty() ? zeitraum : zeitraum + u" ("_s + filter + u')';
}

void TFuhrparkKostenFormular::DBGridFuhrparkColEnter()
{
    // The grid's column number serves below as the field index in the work table, so both must
    // keep the same order.
    const int spalte = ui->DBGridFuhrpark->selectedColumn();
    if (spalte <= 3 || !DataModule1)
        return; // number, designation, group and location are no amounts
    try {
        const engine::Table* arbeit = DataModule1->TTblFuhrparkKosten;
        if (!arbeit->isActive() || spalte >= arbeit->fieldCount())
            return;
        const engine::Field* feld = arbeit->field(spalte);
        TFuhrparkDiagramm* diagramm = ui->DBChartFuhrpark;
        // The title is compared too: the chart starts as "Gesamt", and a differing display label
        // must still replace that when the same field is entered.
        if (diagramm->valueField() == feld->fieldName() &&
            diagramm->title() == feld->displayLabel())
            return; // shown already: the grid enters its column again after each computation
        // This throws for a field that is no number; standing first, it then leaves title and bars
        // untouched.
        diagramm->setValueField(feld->fieldName());
        diagramm->setTitle(feld->displayLabel());
        diagramm->reload();
    } catch (...) {
        // the chart stays as it was; choosing a column says nothing
    }
}

void TFuhrparkKostenFormular::DBChartFuhrparkDblClick()
{
    ui->DBChartFuhrpark->resetZoom();
}

void TFuhrparkKostenFormular::TBitBtnDurchschnittVorschauClick()
{
    // Saved before the call because the report takes the picture from disk.
    DiagrammSpeichern();
    // Calling an empty std::function would throw.
    if (reportDrucken)
        reportDrucken(8, 2);
}

void TFuhrparkKostenFormular::TBitBtnAlleFahrzeugeAuswertungDruckenClick()
{
    DiagrammSpeichern();
    if (reportDrucken)
        reportDrucken(8, 1);
}

void TFuhrparkKostenFormular::DiagrammSpeichern()
{
    // The report picks the picture up by this name. It is SVG whatever the name says: the
    // column the window shows, laid out for the report's page.
    TFuhrparkDiagramm* diagramm = ui->DBChartFuhrpark;
    // Table, column and title are handed over rather than the chart itself, so the picture is
    // drawn afresh from the table's rows.
    if (diagramm->table())
        fuhrparkDiagrammSpeichern(*diagramm->table(), diagramm->valueField(), diagramm->title(),
                                  QDir::current().filePath(u"Fuhrpks~.wmf"_s));
}
