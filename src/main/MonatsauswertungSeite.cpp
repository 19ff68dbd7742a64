/*
 * Works out one month's cost figures for the current machine, shows them in labels and stores them
 * as a row of the monthly overview. The figures live in werte_: MonatsauswertungBerechnen fills
 * it, zeigen displays it, and saving reads it rather than the labels. Before anything is stored,
 * werte_ must be valid and agree with the current machine and with the year and month in the two
 * boxes. Saving borrows the shared scratch table TTblVar1 for its lookup and replaces an existing
 * row only after the user agrees.
 */
#include "main/MonatsauswertungSeite.h"

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "data/MonateUndJahre.h"
#include "dbui/Dialogs.h"
#include "dbui/Guard.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "reports/Report1.h"
#include "main/HauptFormular.h"
#include "main/KostenSeite.h"
#include "ui_MonatsauswertungSeite.h"

#include <stdexcept>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

TMonatsauswertungSeite::TMonatsauswertungSeite(THauptFormular& fenster, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TMonatsauswertungSeite>()), fenster_(fenster)
{
    ui->setupUi(this);
    ui->CmbBoxMonatsauswertungMonat->addItems(Monatsnamen());
    // Qt shows ten entries by default; with twelve, a full year of months fits without scrolling.
    ui->CmbBoxMonatsauswertungMonat->setMaxVisibleItems(12);
    ui->CmbBoxMonatsauswertungJahr->addItems(Jahresliste());
    // Filling an empty box selects its first entry. The month box keeps that choice, while the
    // year is cleared and has to be picked before anything can be computed.
    ui->CmbBoxMonatsauswertungJahr->setCurrentIndex(-1);

    connect(ui->TBtnMonatsauswertungBerechnen, &QPushButton::clicked, this,
            dbui::guard([this] { TBtnMonatsauswertungBerechnenClick(); }));
    connect(ui->TBtnMonatsauswertungSpeichern, &QPushButton::clicked, this,
            dbui::guard([this] { TBtnMonatsauswertungSpeichernClick(); }));
    connect(ui->CmbBoxMonatsauswertungMonat, &QComboBox::currentIndexChanged, this,
            dbui::guard([this] { CmbBoxMonatsauswertungMonatChange(); }));
    connect(ui->CmbBoxMonatsauswertungJahr, &QComboBox::currentIndexChanged, this,
            dbui::guard([this] { CmbBoxMonatsauswertungJahrChange(); }));
    connect(ui->TBitBtnMonatsauswertungDrucken, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnMonatsauswertungDruckenClick(); }));
    connect(ui->TBitBtnMonatsauswertungVorschau, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnMonatsauswertungVorschauClick(); }));
}

TMonatsauswertungSeite::~TMonatsauswertungSeite() = default;

QComboBox* TMonatsauswertungSeite::CmbBoxMonatsauswertungMonat() const
{
    return ui->CmbBoxMonatsauswertungMonat;
}
QComboBox* TMonatsauswertungSeite::CmbBoxMonatsauswertungJahr() const
{
    return ui->CmbBoxMonatsauswertungJahr;
}
QPushButton* TMonatsauswertungSeite::TBtnMonatsauswertungBerechnen() const
{
    return ui->TBtnMonatsauswertungBerechnen;
}
QPushButton* TMonatsauswertungSeite::TBtnMonatsauswertungSpeichern() const
{
    return ui->TBtnMonatsauswertungSpeichern;
}

QPushButton* TMonatsauswertungSeite::TBitBtnMonatsauswertungDrucken() const
{
    return ui->TBitBtnMonatsauswertungDrucken;
}
QPushButton* TMonatsauswertungSeite::TBitBtnMonatsauswertungVorschau() const
{
    return ui->TBitBtnMonatsauswertungVorschau;
}

void TMonatsauswertungSeite::TBitBtnMonatsauswertungDruckenClick()
{
    ReportDruckenMitPruefung(1, 1);
}

void TMonatsauswertungSeite::TBitBtnMonatsauswertungVorschauClick()
{
    ReportDruckenMitPruefung(1, 2);
}

// art runs from 0 to 7 in the order of the list below; any other number gives nullptr, which
// callers must expect.
QLabel* TMonatsauswertungSeite::kostenartLabel(int art) const
{
    const std::array<QLabel*, 8> labels{
        ui->LblMonatsauswertungReparatur, ui->LblMonatsauswertungReifen,
        ui->LblMonatsauswertungWartung,   ui->LblMonatsauswertungUntersuchung,
        ui->LblMonatsauswertungBenzin,    ui->LblMonatsauswertungSonstige1,
        ui->LblMonatsauswertungSonstige2, ui->LblMonatsauswertungSonstige3};
    return art >= 0 && art < 8 ? labels[std::size_t(art)] : nullptr;
}

// monat counts from 1 and the box from 0, so 3 selects entry 2; a year not in the list leaves no
// selection. Signals are blocked so that preselecting does not run the change handlers.
void TMonatsauswertungSeite::vorwaehlen(int monat, const QString& jahr)
{
    const QSignalBlocker blockMonat(ui->CmbBoxMonatsauswertungMonat);
    const QSignalBlocker blockJahr(ui->CmbBoxMonatsauswertungJahr);
    ui->CmbBoxMonatsauswertungMonat->setCurrentIndex(monat - 1);
    ui->CmbBoxMonatsauswertungJahr->setCurrentIndex(ui->CmbBoxMonatsauswertungJahr->findText(jahr));
}

// Computes for the current machine and the month and year in the boxes. If it throws on the way,
// werte_ keeps its old figures, which still match the labels, but with Gueltig off.
void TMonatsauswertungSeite::MonatsauswertungBerechnen()
{
    if (!DataModule1)
        return;
    // figures on screen from an earlier computation stay, but can no longer be stored
    werte_.Gueltig = false;
    const QString jahrText = ui->CmbBoxMonatsauswertungJahr->currentText();
    bool ok = false;
    const int jahr = jahrText.toInt(&ok);
    // A box with no year chosen lands here too; the guard around the click receives the exception.
    if (!ok)
        throw std::runtime_error(
            u"'%1' ist kein gültiger ganzzahliger Wert"_s.arg(jahrText).toStdString());

    werte_ = domain::monatswerteBerechnen(
        *DataModule1->TTblVarKosten,
        DataModule1->TTblMain->fieldByName(u"IdentNummer"_s)->asString(), jahr,
        ui->CmbBoxMonatsauswertungMonat->currentIndex() + 1);
    zeigen();
}

// Delivers werte_ once something has been shown, even if a later failed computation has cleared
// Gueltig.
std::optional<domain::Monatswerte> TMonatsauswertungSeite::gezeigteWerte() const
{
    return gezeigt_ ? std::optional(werte_) : std::nullopt;
}

void TMonatsauswertungSeite::zeigen()
{
    const std::array<QLabel*, data::anzahlKostenarten> labels{
        ui->TLblReparaturKostenMonat,    ui->TLblReifenKostenMonat,   ui->TLblWartungKostenMonat,
        ui->TLblUntersuchungKostenMonat, ui->TLblBenzinKostenMonat,   ui->TLblSonstige1KostenMonat,
        ui->TLblSonstige2KostenMonat,    ui->TLblSonstige3KostenMonat};
    // The labels are matched to the costs by position, so their order must be that of the cost
    // kinds in werte_.
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i]->setText(werte_.kostenText(i));
    ui->TLblSummeVarKostenMonat->setText(werte_.varKostenSummeText());
    ui->TLblSummeGesamtKostenMonat->setText(werte_.gesamtKostenSummeText());
    ui->TLblSummeVerbrauchLiterMonat->setText(werte_.verbrauchLiterText());
    ui->TLblSummeBetriebsstunden->setText(werte_.betriebsstundenText());
    gezeigt_ = true;
}

void TMonatsauswertungSeite::TBtnMonatsauswertungSpeichernClick()
{
    if (!DataModule1)
        return;
    const QString ident = DataModule1->TTblMain->fieldByName(u"IdentNummer"_s)->asString();
    // The current machine may have changed since the computation. The figures are then worked out
    // anew for it, with the year and month now in the boxes, so that one machine's costs are not
    // stored under another.
    if (werte_.Gueltig && werte_.IdentNummer != ident)
        MonatsauswertungBerechnen();
    // Boxes changed after the computation end here as well: figures for month 3 need entry 2 to be
    // selected.
    if (!werte_.Gueltig ||
        QString::number(werte_.Jahr) != ui->CmbBoxMonatsauswertungJahr->currentText() ||
        werte_.Monat != ui->CmbBoxMonatsauswertungMonat->currentIndex() + 1) {
        dbui::dialogs().message(MessageKind::Information,
                                u"Bitte wählen Sie zunächst Jahr und Monat der Auswertung."_s,
                                {Button::Ok});
        return;
    }
    if (dbui::dialogs().message(MessageKind::Confirmation,
                                u"Möchten Sie die aktuelle Monatsauswertung speichern"_s,
                                {Button::Yes, Button::No}) != Button::Yes)
        return;

    const QString jahr = QString::number(werte_.Jahr);
    const QString monatsname = Monatsname(werte_.Monat);
    engine::Table& monat = *DataModule1->TTblMonatKosten;

    // The stored row is looked up on a table of its own: the overview's year filter may hide
    // it from the month table.
    engine::Table& suche = *DataModule1->TTblVar1;
    // Declared before the scratch table is touched, so that the table is reset on every way out,
    // the user's No included. The reset comes after the transaction, which still needs the row
    // that was found.
    struct Aufraeumen {
        ~Aufraeumen() { TKostenSeite::HilfsTabellenZuruecksetzen(); }
    } aufraeumen;
    suche.close();
    suche.setDatabaseName(u"Kestrova"_s);
    suche.setTableName(u"KfzMonat.DB"_s);
    suche.setIndexFieldNames(QString());
    suche.open();
    const bool vorhanden = suche.findKey({ident, jahr, werte_.Monat, monatsname});
    if (vorhanden &&
        dbui::dialogs().message(
            MessageKind::Confirmation,
            u"Eine Auswertung für diesen Monat ist schon in der Monatsübersicht gespeichert - "
            "möchten Sie diese ältere Auswertung mit der aktuellen Auswertung überschreiben"_s,
            {Button::Yes, Button::No}) != Button::Yes)
        return;

    // The values carry no names, so their order is the row's layout: the four values also used for
    // the lookup, the total, one value per cost kind, then Liter and Betriebsstunden.
    QVariantList zeile{ident, jahr, werte_.Monat, monatsname, werte_.Gesamt.wert()};
    for (const Festkomma& summe : werte_.Kosten)
        zeile << summe.wert();
    zeile << werte_.Liter << werte_.Betriebsstunden;

    // The old row goes and the new one comes in one transaction, so a failed insert keeps
    // the old row.
    try {
        monat.database()->transaction([&] {
            // remove() takes the row on which findKey left suche, so nothing may move that cursor
            // in between.
            if (vorhanden)
                suche.remove();
            monat.insertRecord(zeile);
        });
    } catch (...) {
        monat.refresh(); // the rollback brought the old row back
        throw;
    }
}
