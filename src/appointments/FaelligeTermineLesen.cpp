// Filling the list: the domain layer's due scan written into the work table.

#include "appointments/TerminFormular.h"

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "dbui/Dialogs.h"
#include "dbui/controls/DBGrid.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "ui_TerminFormular.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProgressBar>

#include <array>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

namespace {

class Sanduhr {
public:
    Sanduhr() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Sanduhr() { QGuiApplication::restoreOverrideCursor(); }
    Sanduhr(const Sanduhr&) = delete;
    Sanduhr& operator=(const Sanduhr&) = delete;
};

// The position of a kind in data::Terminarten(), which is the order of the work table's
// appointment columns.
std::size_t artIndex(const data::Terminart* art)
{
    return std::size_t(art - data::Terminarten().data());
}

} // namespace

void TTerminFormular::TRadioGrpTermineClick()
{
    if (!DataModule1)
        return;
    try {
        domain::termineLeeren(*DataModule1->TTblTermine);
    } catch (const std::exception&) {
        dbui::dialogs().message(MessageKind::Error, u"Fehler beim Löschen der Termin-Tabelle"_s,
                                {Button::Ok});
    }
    LeseFaelligeTermine(itemIndex());
}

void TTerminFormular::NeueTerminZeile(const domain::FaelligeMaschine& maschine)
{
    engine::Table* termine = DataModule1->TTblTermine;
    termine->append();
    termine->fieldByName(u"IdentNummer"_s)->setAsString(maschine.identNummer);
    termine->fieldByName(u"Gruppe"_s)->setAsString(maschine.gruppe);
    termine->fieldByName(u"Bezeichnung1"_s)->setAsString(maschine.bezeichnung);
}

void TTerminFormular::LeseFaelligeTermine(int art)
{
    if (!DataModule1 || art < Alle || art > Frei3)
        return;
    try {
        fuellen(art);
    } catch (...) {
        dbui::dialogs().message(MessageKind::Error, u"Fehler beim Einlesen der Termine"_s,
                                {Button::Ok});
    }
    ui->ProgBarTermine->hide();
}

void TTerminFormular::fuellen(int art)
{
    // The heading stands before the scan, so that a scan that fails leaves it; the free
    // appointments go by the user's names, read afresh.
    const domain::Namen namen = domain::namenLesen(*DataModule1->TTblEinstellungenAllgem);
    liste_ = domain::faelligeListe(art, stichtag_, namen);
    ui->TLblTerminart->setText(liste_.ueberschrift);

    engine::Table* termine = DataModule1->TTblTermine;
    if (!termine->isActive())
        termine->open();
    std::array<bool, data::anzahlTerminarten> gezeigt{};
    for (const domain::FaelligeSpalte& spalte : std::as_const(liste_.spalten))
        gezeigt[artIndex(spalte.art)] = true;
    ZeigeTerminSpalten(gezeigt[0], gezeigt[1], gezeigt[2], gezeigt[3], gezeigt[4], gezeigt[5],
                       gezeigt[6], gezeigt[7]);

    const Sanduhr sanduhr;
    liste_ = domain::faelligeTermine(engine::Session::defaultSession().database(u"Kestrova"_s), art,
                                     stichtag_, namen);

    QProgressBar* balken = ui->ProgBarTermine;
    balken->setMaximum(std::max(int(liste_.maschinen.size()), 1));
    balken->setValue(0);
    if (art == Alle)
        balken->show();
    // A progress bar repaints itself at once on every change, which costs more than writing
    // a row: it moves at most 20 times a second.
    QElapsedTimer seitAnzeige;
    seitAnzeige.start();
    domain::termineSchreiben(*termine, liste_, [&](int geschrieben, int) {
        if (seitAnzeige.elapsed() >= 50) {
            balken->setValue(geschrieben);
            seitAnzeige.restart();
        }
    });

    ui->TLblTerminAnzahl->setText(liste_.anzahlVorsatz + QString::number(termine->recordCount()));
}
