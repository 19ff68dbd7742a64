// The fleet computation of TFuhrparkKostenFormular: the domain layer sums each machine's month
// rows in the chosen period and fills the work table; the window shows the park totals.

#include "fleetcosts/FuhrparkKostenFormular.h"

#include "data/DataMod.h"
#include "data/Festkomma.h"
#include "data/Kinds.h"
#include "domain/Fuhrpark.h"
#include "fleetcosts/FuhrparkDiagramm.h"
#include "ui_FuhrparkKostenFormular.h"

#include <algorithm>
#include <array>
#include <exception>

using namespace Qt::StringLiterals;

domain::Zeitraum TFuhrparkKostenFormular::ZeitraumAnwenden()
{
    const QString jahr = ui->ComboBoxJahr->currentText();
    const QString monat = ui->CmbBoxMonat->currentText();
    switch (itemIndex()) {
    case 1:
        ui->ComboBoxJahr->setEnabled(true);
        ui->CmbBoxMonat->setEnabled(false);
        ZeigeAuswertungszeitraum({}, jahr);
        return domain::Zeitraum::imJahr(jahr);
    case 2:
        ui->ComboBoxJahr->setEnabled(true);
        ui->CmbBoxMonat->setEnabled(true);
        ZeigeAuswertungszeitraum(monat, jahr);
        return domain::Zeitraum::imMonat(monat, jahr);
    default:
        ui->ComboBoxJahr->setEnabled(false);
        ui->CmbBoxMonat->setEnabled(false);
        ZeigeAuswertungszeitraum({}, {});
        return domain::Zeitraum::alle();
    }
}

void TFuhrparkKostenFormular::BerechneFuhrparkKosten()
{
    if (!DataModule1)
        return;
    QProgressBar* fortschritt = ui->ProgBarFuhrparkkosten;
    const domain::Zeitraum zeitraum = ZeitraumAnwenden();

    // The sums are one statement: the bar runs without a measure until the rows are written.
    fortschritt->setRange(0, 0);
    fortschritt->setVisible(true);
    std::exception_ptr fehler;
    domain::Fuhrpark park;
    try {
        park = domain::fuhrparkBerechnen(*DataModule1, zeitraum);
    } catch (...) {
        fehler = std::current_exception();
    }
    // Without figures the work table is emptied all the same, so that it never shows another
    // period's rows under this period's caption.
    const domain::FuhrparkGeschrieben geschrieben = domain::fuhrparkSchreiben(
        *DataModule1->TTblFuhrparkKosten, park, [fortschritt](int erledigt, int gesamt) {
            fortschritt->setRange(0, std::max(1, gesamt));
            fortschritt->setValue(erledigt);
        });
    if (!fehler)
        fehler = geschrieben.fehler;
    fortschritt->setVisible(false);

    // the totals of the rows stored, also when a failure ended the writing early
    summen_ = geschrieben.summen;
    const std::array<QLabel*, data::anzahlKostenarten> kostenLabels{
        ui->LblSummeFuhrparkReparaturKosten, ui->LblSummeFuhrparkReifenKosten,
        ui->LblSummeFuhrparkWartungKosten,   ui->LblSummeFuhrparkUntersuchungKosten,
        ui->LBLSummeFuhrparkVerbrauchKosten, ui->LblSummeFuhrparkSonstigeKosten,
        ui->LblSummeFuhrparkSonstige2Kosten, ui->LblSummeFuhrparkSonstige3Kosten};
    ui->LblSummeFuhrparkGesamtkosten->setText(FestkommaText(summen_.gesamtKosten));
    for (std::size_t art = 0; art < kostenLabels.size(); ++art)
        kostenLabels[art]->setText(FestkommaText(summen_.kosten[art]));
    ui->LblSummeFuhrparkVerbrauchL->setText(FestkommaText(summen_.verbrauchLiter.wert(), 2));
    try {
        ui->DBChartFuhrpark->reload();
    } catch (...) {
        if (!fehler)
            fehler = std::current_exception();
    }
    if (fehler)
        std::rethrow_exception(fehler);
}
