// The fleet computation of TFuhrparkKostenFormular: one work-table row per machine with the
// sums of its month rows in the chosen period, and the totals of the whole park.

#include "fleetcosts/FuhrparkKostenFormular.h"

#include "data/DataMod.h"
#include "data/Festkomma.h"
#include "data/Kinds.h"
#include "engine/Database.h"
#include "engine/Table.h"
#include "fleetcosts/FuhrparkDiagramm.h"
#include "ui_FuhrparkKostenFormular.h"

#include <array>
#include <exception>
#include <functional>

using namespace Qt::StringLiterals;

QString TFuhrparkKostenFormular::ZeitraumAnwenden()
{
    const QString jahr = ui->ComboBoxJahr->currentText();
    const QString monat = ui->CmbBoxMonat->currentText();
    switch (itemIndex()) {
    case 1:
        ui->ComboBoxJahr->setEnabled(true);
        ui->CmbBoxMonat->setEnabled(false);
        ZeigeAuswertungszeitraum({}, jahr);
        return u"AuswJahr = "_s + jahr;
    case 2:
        ui->ComboBoxJahr->setEnabled(true);
        ui->CmbBoxMonat->setEnabled(true);
        ZeigeAuswertungszeitraum(monat, jahr);
        return u"(AuswJahr = '"_s + jahr + u"') and (AuswMonatText = '"_s + monat + u"')"_s;
    default:
        ui->ComboBoxJahr->setEnabled(false);
        ui->CmbBoxMonat->setEnabled(false);
        ZeigeAuswertungszeitraum({}, {});
        return {};
    }
}

void TFuhrparkKostenFormular::BerechneFuhrparkKosten()
{
    if (!DataModule1)
        return;
    engine::Table* maschinen = DataModule1->TTblMain;
    engine::Table* monate = DataModule1->TTblMonatKosten;
    engine::Table* arbeit = DataModule1->TTblFuhrparkKosten;
    QProgressBar* fortschritt = ui->ProgBarFuhrparkkosten;

    // the machine the main window stands on, to go back to at the end
    const engine::Field* identFeld =
        maschinen->isActive() ? maschinen->findField(u"IdentNummer"_s) : nullptr;
    const QString merkIdent = identFeld ? identFeld->asString() : QString();

    // The period is the same for every machine: its boxes, caption and filter are set once.
    const QString zeitraum = ZeitraumAnwenden();
    const QString eigenerFilter = monate->filter();
    const bool eigenGefiltert = monate->filtered();

    // The park totals: the total, then the cost kinds, each with its label.
    struct Betrag {
        QString feld; // of the work table
        std::function<double(const TMonatssummen&)> summe;
        QLabel* label;
    };
    const std::array<QLabel*, data::anzahlKostenarten> kostenLabels{
        ui->LblSummeFuhrparkReparaturKosten, ui->LblSummeFuhrparkReifenKosten,
        ui->LblSummeFuhrparkWartungKosten,   ui->LblSummeFuhrparkUntersuchungKosten,
        ui->LBLSummeFuhrparkVerbrauchKosten, ui->LblSummeFuhrparkSonstigeKosten,
        ui->LblSummeFuhrparkSonstige2Kosten, ui->LblSummeFuhrparkSonstige3Kosten};
    std::array<Betrag, 1 + data::anzahlKostenarten> betraege{};
    betraege[0] = {u"GesamtKosten"_s, [](const TMonatssummen& s) { return s.GesamtKosten; },
                   ui->LblSummeFuhrparkGesamtkosten};
    for (std::size_t art = 0; art < kostenLabels.size(); ++art)
        betraege[1 + art] = {data::Kostenarten()[art].fuhrparkFeld,
                             [art](const TMonatssummen& s) { return s.Kosten[art]; },
                             kostenLabels[art]};
    std::array<Festkomma, 1 + data::anzahlKostenarten> summen;
    double liter = 0;

    // Nothing bound to the machine table, its detail tables or the work table repaints for
    // each machine: the main window's controls follow only where the walk ends.
    const QList<engine::Table*> ruhig{arbeit, maschinen, DataModule1->TTblVarKosten, monate,
                                      DataModule1->TTblHistorie};
    for (engine::Table* t : ruhig)
        t->disableControls();

    std::exception_ptr fehler;
    auto merken = [&fehler] {
        if (!fehler)
            fehler = std::current_exception();
    };
    try {
        arbeit->close();
        arbeit->setDatabaseName(u"KestrovaPriv"_s);
        arbeit->setTableName(u"KfzFuKst.db"_s);
        std::exception_ptr leerenFehler;
        try {
            arbeit->emptyTable();
        } catch (...) {
            leerenFehler = std::current_exception();
        }
        arbeit->open(); // also when emptying failed
        if (leerenFehler)
            std::rethrow_exception(leerenFehler);

        fortschritt->setRange(0, std::max(1, maschinen->recordCount()));
        fortschritt->setValue(0);
        fortschritt->setVisible(true);

        monate->setFiltered(false);
        monate->setFilter(zeitraum);
        monate->setFiltered(!zeitraum.isEmpty());

        engine::Field* const ident = maschinen->fieldByName(u"IdentNummer"_s);
        engine::Field* const bezeichnung = maschinen->fieldByName(u"Bezeichnung1"_s);
        engine::Field* const gruppe = maschinen->fieldByName(u"Gruppe"_s);
        engine::Field* const standort = maschinen->fieldByName(u"Standort"_s);
        engine::Field* const kfzNr = arbeit->fieldByName(u"KfzNr"_s);
        engine::Field* const info = arbeit->fieldByName(u"Info"_s);
        engine::Field* const arbeitGruppe = arbeit->fieldByName(u"Gruppe"_s);
        engine::Field* const kostenstelle = arbeit->fieldByName(u"Kostenstelle"_s);
        std::array<engine::Field*, 1 + data::anzahlKostenarten> betragFelder{};
        for (std::size_t i = 0; i < betraege.size(); ++i)
            betragFelder[i] = arbeit->fieldByName(betraege[i].feld);
        engine::Field* const verbrauchLiter = arbeit->fieldByName(u"VerbrauchLiter"_s);

        // All rows in one transaction, synced to disk once. A failure ends the walk but not
        // the transaction, so the rows of the machines done so far are kept.
        arbeit->database()->transaction([&] {
            try {
                for (maschinen->first(); !maschinen->eof(); maschinen->next()) {
                    fortschritt->setValue(fortschritt->value() + 1);
                    DataModule1->MonatsauswertungenSummieren();
                    const TMonatssummen& s = DataModule1->Monatssummen;
                    arbeit->insert();
                    kfzNr->setAsString(ident->asString()); // cut to the field's 10 characters
                    info->setAsString(bezeichnung->asString());
                    arbeitGruppe->setAsString(gruppe->asString());
                    kostenstelle->setAsString(standort->asString());
                    for (std::size_t i = 0; i < betraege.size(); ++i)
                        betragFelder[i]->setAsFloat(betraege[i].summe(s));
                    verbrauchLiter->setAsFloat(s.VerbrauchLiter);
                    arbeit->post();
                    for (std::size_t i = 0; i < betraege.size(); ++i)
                        summen[i].addiere(betraege[i].summe(s));
                    liter += s.VerbrauchLiter;
                }
            } catch (...) {
                merken();
                arbeit->cancel(); // a row that could not be stored
            }
        });
    } catch (...) {
        merken();
    }

    // Whatever happened: the tables as they were, the figures of the machines done.
    fortschritt->setVisible(false);
    auto schritt = [&merken](const auto& tun) {
        try {
            tun();
        } catch (...) {
            merken();
        }
    };
    schritt([&] {
        monate->setFiltered(false);
        monate->setFilter(eigenerFilter);
        monate->setFiltered(eigenGefiltert);
    });
    schritt([&] {
        if (!maschinen->isActive() || merkIdent.isEmpty())
            return;
        if (maschinen->indexFields().value(0).compare(u"IdentNummer"_s, Qt::CaseInsensitive) == 0)
            maschinen->findKey({merkIdent});
        else
            maschinen->locate(u"IdentNummer"_s, merkIdent, {});
    });
    schritt([&] {
        if (arbeit->isActive())
            arbeit->first(); // the grid starts at the top
    });
    for (engine::Table* t : ruhig)
        t->enableControls();
    for (std::size_t i = 0; i < betraege.size(); ++i)
        betraege[i].label->setText(FestkommaText(summen[i]));
    ui->LblSummeFuhrparkVerbrauchL->setText(FestkommaText(liter, 2));
    schritt([&] { ui->DBChartFuhrpark->reload(); });
    if (fehler)
        std::rethrow_exception(fehler);
}
