#include "reports/Report1.h"

#include "data/DataMod.h"
#include "dbui/Dialogs.h"
#include "engine/Table.h"
#include "reportengine/ReportEngine.h"
#include "reports/ReportLauf.h"

#include <QCursor>
#include <QGuiApplication>

#include <optional>

using namespace Qt::StringLiterals;
using reportengine::ProjectType;

// The default projects live in this static library; a resource nothing refers to would be
// dropped by the linker.
static void berichteEinbinden()
{
    Q_INIT_RESOURCE(berichte);
}

namespace {

reportengine::ReportEngine* reportEngine_ = nullptr;
DruckQuellen quellen_;

enum class Fenster { Haupt, Termine, Fuhrpark };

// One entry of the catalogue; see Report1.h.
struct Bericht {
    QString projekt;
    ProjectType typ;
    QString alias; ///< empty: no report table
    QString tabelle;
    bool verknuepft; ///< only the current machine's rows (master link on IdentNummer)
    QString index;
    Fenster eltern;
};

std::optional<Bericht> katalog(int art)
{
    const QString gemeinsam = u"Kestrova"_s;
    const QString privat = u"KestrovaPriv"_s;
    const QString ident = u"IdentNummer"_s;
    const std::pair<int, Bericht> berichte[] = {
        {0,
         {u"Mon_Ueb.lst"_s, ProjectType::List, gemeinsam, u"KfzMonat.db"_s, true, ident,
          Fenster::Haupt}},
        {1, {u"Mon_Aus.crd"_s, ProjectType::Card, {}, {}, false, {}, Fenster::Haupt}},
        {2,
         {u"VarKost.lst"_s, ProjectType::List, gemeinsam, u"KfzVar.db"_s, true, ident,
          Fenster::Haupt}},
        {4,
         {u"Stammdat.crd"_s,
          ProjectType::Card,
          gemeinsam,
          u"KfzStamm.db"_s,
          false,
          {},
          Fenster::Haupt}},
        {5,
         {u"Termine.lst"_s,
          ProjectType::List,
          privat,
          u"Termine.db"_s,
          false,
          {},
          Fenster::Termine}},
        {6,
         {u"Historie.lst"_s, ProjectType::List, gemeinsam, u"KfzHisto.db"_s, true, u"KfzNr"_s,
          Fenster::Haupt}},
        {7,
         {u"StammLis.lst"_s,
          ProjectType::List,
          gemeinsam,
          u"KfzStamm.db"_s,
          false,
          {},
          Fenster::Haupt}},
        {8,
         {u"Fuhrpark.lst"_s,
          ProjectType::List,
          privat,
          u"KfzFuKst.db"_s,
          false,
          {},
          Fenster::Fuhrpark}},
    };
    for (const auto& [nummer, bericht] : berichte)
        if (nummer == art)
            return bericht;
    return std::nullopt;
}

QObject* fenster(Fenster welches)
{
    switch (welches) {
    case Fenster::Termine:
        return quellen_.terminFenster;
    case Fenster::Fuhrpark:
        return quellen_.fuhrparkFenster;
    case Fenster::Haupt:
        break;
    }
    return quellen_.hauptFenster;
}

// The frame of every run: the hourglass from its start, and at its end, however it ends,
// the report table closed and unconfigured and the cursor normal again.
class Rahmen {
public:
    Rahmen() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Rahmen()
    {
        if (DataModule1)
            HilfstabelleZuruecksetzen(*DataModule1->TTblVar);
        report1::lauf() = {};
        QGuiApplication::restoreOverrideCursor();
    }
    Rahmen(const Rahmen&) = delete;
    Rahmen& operator=(const Rahmen&) = delete;
};

// Opens the report table of a kind as the catalogue says and defines its variables and
// fields. `jahresfilter`: the month overview is printed as the tab shows it, one year or all.
void einrichten(int art, const Bericht& bericht, bool jahresfilter)
{
    report1::Lauf& lauf = report1::lauf();
    lauf.aktiv = true;
    lauf.art = art;
    lauf.projekt = bericht.projekt;
    lauf.typ = bericht.typ;
    lauf.eltern = fenster(bericht.eltern);
    if (!bericht.tabelle.isEmpty()) {
        engine::Table* t = DataModule1->TTblVar;
        t->close();
        // every stored field of the table, whatever the last borrower declared
        t->setFieldDecls({});
        t->setDatabaseName(bericht.alias);
        t->setTableName(bericht.tabelle);
        if (bericht.verknuepft) {
            t->setMasterSource(DataModule1->TDataSrcMain);
            t->setMasterFields(u"IdentNummer"_s);
        }
        t->setIndexFieldNames(bericht.index);
        if (art == 0 && jahresfilter) {
            if (const std::optional<int> jahr = report1::hauptfensterWerte().uebersichtsJahr) {
                t->setFilter(u"AuswJahr = "_s + QString::number(*jahr));
                t->setFiltered(true);
            }
        }
        t->open();
        if (art == 4)
            t->gotoCurrent(*DataModule1->TTblMain);
        lauf.tabelle = t;
    }
    report1::variablenDefinieren(*reportEngine_, art);
    report1::felderDefinieren(*reportEngine_, art);
}

// A request while a run is under way (from an event the engine's dialogs let through) would
// take the report table from under it.
bool laeuftSchon()
{
    return report1::lauf().aktiv;
}

} // namespace

namespace report1 {
Lauf& lauf()
{
    static Lauf laufend;
    return laufend;
}
} // namespace report1

void setReportEngine(reportengine::ReportEngine* engine)
{
    static const bool eingebunden = (berichteEinbinden(), true);
    Q_UNUSED(eingebunden);
    reportEngine_ = engine;
}

reportengine::ReportEngine* reportEngine()
{
    return reportEngine_;
}

void setDruckQuellen(const DruckQuellen& quellen)
{
    quellen_ = quellen;
}

const DruckQuellen& druckQuellen()
{
    return quellen_;
}

QString keineZeilenText(int art)
{
    struct Pruefung {
        int art;
        engine::Table* TDataModule1::*tabelle;
        QString text;
    };
    static const QList<Pruefung> pruefungen{
        {0, &TDataModule1::TTblMonatKosten, u"Zur Zeit ist keine Monatsauswertung zu drucken"_s},
        {2, &TDataModule1::TTblVarKosten,
         u"Sie haben noch keine var. Kosten für diese Maschine eingegeben"_s},
        {5, &TDataModule1::TTblTermine, u"Zur Zeit sind keine Termine zu drucken"_s},
        {6, &TDataModule1::TTblHistorie,
         u"Sie haben noch keine Historie für diese Maschine angelegt"_s},
    };
    if (!DataModule1)
        return {};
    for (const Pruefung& p : pruefungen) {
        if (p.art != art)
            continue;
        engine::Table* tabelle = DataModule1->*(p.tabelle);
        return tabelle->isActive() && tabelle->recordCount() > 0 ? QString() : p.text;
    }
    return {};
}

void ReportDruckenMitPruefung(int art, int modus)
{
    if (const QString text = keineZeilenText(art); !text.isEmpty()) {
        dbui::dialogs().message(dbui::MessageKind::Information, text, {dbui::Button::Ok});
        return;
    }
    ReportDrucken(art, modus);
}

void ReportDrucken(int art, int modus)
{
    if (laeuftSchon())
        return;
    const Rahmen rahmen;
    const std::optional<Bericht> bericht = katalog(art);
    if (!bericht || !reportEngine_ || !DataModule1)
        return;
    einrichten(art, *bericht, true);
    const bool vorschau = modus == 2;
    if (bericht->typ == ProjectType::List)
        ListeDrucken(vorschau);
    else
        KarteDrucken(vorschau);
}

void ReportDesigner(int art)
{
    if (laeuftSchon())
        return;
    const Rahmen rahmen;
    const std::optional<Bericht> bericht = katalog(art);
    if (!bericht || !reportEngine_ || !DataModule1)
        return;
    einrichten(art, *bericht, false);
    QObject* eltern = quellen_.einstellungenFenster ? quellen_.einstellungenFenster.data()
                                                    : quellen_.hauptFenster.data();
    const report1::OhneSanduhr benutzer; // the designer session waits for the user
    reportEngine_->defineLayout(eltern, u"Title"_s, int(bericht->typ) + reportengine::FixedProject,
                                bericht->projekt);
}
