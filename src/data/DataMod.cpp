#include "data/DataMod.h"
#include "data/Monatssummen.h"

#include "data/Layouts.h"
#include "data/Regeln.h"
#include "dbui/Dialogs.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"

#include <QDir>

using namespace Qt::StringLiterals;

TDataModule1* DataModule1 = nullptr;

namespace {
const QString shared = u"Kestrova"_s;
const QString priv = u"KestrovaPriv"_s;
} // namespace

engine::Table* TDataModule1::makeTable(const QString& name, const QString& alias,
                                       const QString& table)
{
    auto* t = new engine::Table(name, this);
    t->setDatabaseName(alias);
    t->setTableName(table);
    return t;
}

TDataModule1::TDataModule1(QObject* parent) : QObject(parent)
{
    setObjectName(u"DataModule1"_s);
    DataModule1 = this;

    TTblMain = makeTable(u"TTblMain"_s, shared, data::MaschinenTabelle());
    TTblBetriebsstunden = makeTable(u"TTblBetriebsstunden"_s, shared, u"TerminKz.db"_s);
    TTblTermine = makeTable(u"TTblTermine"_s, priv, u"Termine.DB"_s);
    TTblVarKosten = makeTable(u"TTblVarKosten"_s, shared, data::KostenzeilenTabelle());
    TTblMonatKosten = makeTable(u"TTblMonatKosten"_s, shared, u"KfzMonat.DB"_s);
    TTblHistorie = makeTable(u"TTblHistorie"_s, shared, u"KfzHisto.DB"_s);
    TTblEinstellungenPriv = makeTable(u"TTblEinstellungenPriv"_s, priv, u"Kfzsyspr.DB"_s);
    TTblEinstellungenAllgem = makeTable(u"TTblEinstellungenAllgem"_s, shared, u"Kfzsyste.DB"_s);
    TTblGruppe = makeTable(u"TTblGruppe"_s, shared, u"KfzGruppe.db"_s);
    TTblHilfe = makeTable(u"TTblHilfe"_s, shared, u"HILFE.DB"_s);
    TblStandort = makeTable(u"TblStandort"_s, shared, u"KfzStort.db"_s);
    TTblFuhrparkKosten = makeTable(u"TTblFuhrparkKosten"_s, priv, u"KfzFuKst.db"_s);
    TTblVar = new engine::Table(u"TTblVar"_s, this);
    TTblVar->setDatabaseName(shared);
    TTblVar1 = new engine::Table(u"TTblVar1"_s, this);
    TTblVar1->setDatabaseName(shared);

    auto source = [this](const QString& name, engine::Table* table) {
        return new engine::DataSource(name, table, this);
    };
    TDataSrcMain = source(u"TDataSrcMain"_s, TTblMain);
    TDataSrcBetriebsstunden = source(u"TDataSrcBetriebsstunden"_s, TTblBetriebsstunden);
    TDataSrcTermine = source(u"TDataSrcTermine"_s, TTblTermine);
    TDataSrcVarKosten = source(u"TDataSrcVarKosten"_s, TTblVarKosten);
    TDataSrcMonatKosten = source(u"TDataSrcMonatKosten"_s, TTblMonatKosten);
    DataSrcHistorie = source(u"DataSrcHistorie"_s, TTblHistorie);
    TDataSrcEinstellungenPriv = source(u"TDataSrcEinstellungenPriv"_s, TTblEinstellungenPriv);
    TDataSrcEinstellungenAllgem = source(u"TDataSrcEinstellungenAllgem"_s, TTblEinstellungenAllgem);
    TDataSrcGruppe = source(u"TDataSrcGruppe"_s, TTblGruppe);
    TDataSrcHilfe = source(u"TDataSrcHilfe"_s, TTblHilfe);
    DataSrcStandort = source(u"DataSrcStandort"_s, TblStandort);
    DataSrcFuhrparkKosten = source(u"DataSrcFuhrparkKosten"_s, TTblFuhrparkKosten);

    for (engine::Table* t : {TTblMain, TTblBetriebsstunden, TTblTermine, TTblMonatKosten,
                             TTblHistorie, TTblGruppe, TTblFuhrparkKosten})
        t->setFieldDecls(data::declaredFields(t->tableName()));
    TTblVarKosten->setFieldDecls(
        data::declaredFields(TTblVarKosten->tableName(), TTblBetriebsstunden));

    // the three detail tables follow the current machine
    for (engine::Table* t : {TTblVarKosten, TTblMonatKosten})
        t->setIndexFieldNames(u"IdentNummer"_s);
    TTblHistorie->setIndexFieldNames(u"KfzNr"_s);
    for (engine::Table* t : {TTblVarKosten, TTblMonatKosten, TTblHistorie}) {
        t->setMasterSource(TDataSrcMain);
        t->setMasterFields(u"IdentNummer"_s);
    }

    data::RegelnBinden(*this);
    DataModuleCreate();
}

TDataModule1::~TDataModule1()
{
    DataModule1Destroy();
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

QList<engine::Table*> TDataModule1::startTables() const
{
    return {TTblMain,
            TTblBetriebsstunden,
            TTblTermine,
            TTblVarKosten,
            TTblMonatKosten,
            TTblHistorie,
            TTblEinstellungenPriv,
            TTblEinstellungenAllgem,
            TTblGruppe,
            TTblHilfe,
            TblStandort};
}

namespace {

// The first and last year in the data are looked up at every start: an index on the year
// field makes that a look at both ends of it instead of a read of every row. It is not one of
// the table's own indexes (those are named "<table>$n"), so the engine, the import and a move
// to a server do not see it; a store that takes no index (read-only, another program holding
// the write lock) goes without it.
void jahresindexAnlegen(engine::Table& tabelle, const QString& feld)
{
    engine::Database& db = *tabelle.database();
    try {
        const QString sqlName = db.schema(tabelle.tableName()).sqlName;
        db.exec(u"CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)"_s.arg(
            engine::Database::quoted(sqlName + u"_jahr"_s), engine::Database::quoted(sqlName),
            engine::Database::quoted(feld)));
    } catch (const engine::DatabaseError&) {
        // slower, not wrong
    }
}

} // namespace

std::pair<int, int> TDataModule1::JahreInDaten()
{
    if (jahreInDaten_)
        return *jahreInDaten_;
    std::pair<int, int> jahre{0, 0};
    const QList<std::pair<engine::Table*, QString>> quellen{{TTblVarKosten, u"Jahr"_s},
                                                            {TTblMonatKosten, u"AuswJahr"_s}};
    for (const auto& [tabelle, feld] : quellen) {
        if (!tabelle->isActive())
            continue;
        jahresindexAnlegen(*tabelle, feld);
        // four-digit years, compared as the text they are stored as
        const auto [erstes, letztes] =
            tabelle->database()->valueRange(tabelle->tableName(), feld, u"1900"_s, u"2199"_s);
        auto jahr = [](const QVariant& v) {
            const int y = v.toString().toInt();
            return y >= 1900 && y <= 2199 ? y : 0;
        };
        const int von = jahr(erstes), bis = jahr(letztes);
        if (von > 0 && (jahre.first == 0 || von < jahre.first))
            jahre.first = von;
        jahre.second = std::max(jahre.second, bis);
    }
    jahreInDaten_ = jahre;
    return jahre;
}

void TDataModule1::JahreNeuLesen()
{
    jahreInDaten_.reset();
    JahreInDaten();
    emit JahreGeaendert();
}

TMonatssummen MonatszeilenSummieren(engine::Table& monate)
{
    static const QStringList felder = [] {
        QStringList out{u"GesamtKosten"_s};
        for (const data::Kostenart& art : data::Kostenarten())
            out << art.monatsFeld;
        out << u"VerbrauchLiter"_s;
        return out;
    }();
    // One query adds up what the walk over the visible rows would, in the same order.
    const engine::ControlsDisabled ruhig(monate);
    const QList<double> werte = monate.sumFields(felder);
    TMonatssummen summen;
    summen.GesamtKosten = werte.value(0);
    for (std::size_t art = 0; art < summen.Kosten.size(); ++art)
        summen.Kosten[art] = werte.value(1 + qsizetype(art));
    summen.VerbrauchLiter = werte.value(1 + data::anzahlKostenarten);
    return summen;
}

void TDataModule1::MonatsauswertungenSummieren()
{
    Monatssummen = {}; // a failed sum leaves no figures of before
    Monatssummen = MonatszeilenSummieren(*TTblMonatKosten);
}

void TDataModule1::DataModuleCreate()
{
    engine::Session& session = engine::Session::defaultSession();
    session.reload();
    session.setNewDatabaseHook(&data::createNewDatabase);
    session.setNetFileDir(QDir::currentPath());
    for (engine::Table* table : startTables()) {
        try {
            table->open();
        } catch (const engine::DatabaseError& error) {
            // start-up goes on with the tables opened so far
            dbui::dialogs().message(dbui::MessageKind::Error, error.message(), {dbui::Button::Ok});
            return;
        }
    }
}

void TDataModule1::DataModule1Destroy()
{
    // The main window has already posted (or, on the user's word, dropped) what was typed.
    // Settings not stored with "Speichern" are dropped at program end. Anything else still
    // being edited is saved if it can be; one the file refuses is dropped, so closing never
    // fails halfway (a master that closes would post its details' records).
    for (engine::Table* table : {TTblEinstellungenPriv, TTblEinstellungenAllgem})
        table->cancel();
    for (engine::Table* table : startTables()) {
        if (!table->isEditing())
            continue;
        try {
            table->post();
        } catch (...) {
            table->cancel();
        }
    }
    for (engine::Table* table : startTables())
        table->close();
    for (engine::Table* table : {TTblFuhrparkKosten, TTblVar, TTblVar1})
        table->close();
    engine::Session::defaultSession().closeDatabases();
}

void HilfstabelleZuruecksetzen(engine::Table& tabelle) noexcept
{
    auto schlucken = [](auto&& schritt) {
        try {
            schritt();
        } catch (...) {
            // a spare table that cannot be reset is left as it is
        }
    };
    schlucken([&tabelle] { tabelle.close(); });
    schlucken([&tabelle] { tabelle.setDatabaseName(QString()); });
    schlucken([&tabelle] { tabelle.setIndexFieldNames(QString()); });
    schlucken([&tabelle] { tabelle.setMasterSource(nullptr); });
    schlucken([&tabelle] { tabelle.setMasterFields(QString()); });
    schlucken([&tabelle] { tabelle.setFilter(QString()); });
    schlucken([&tabelle] { tabelle.setFiltered(false); });
}
