#pragma once

#include "data/Kinds.h"
#include "engine/DataSource.h"
#include "engine/Table.h"

#include <QObject>
#include <array>
#include <optional>
#include <utility>

class THauptFormularSchnittstelle;

/// The column sums of the visible month rows of one machine (MonatsauswertungenSummieren):
/// the total, the eight cost kinds in the order of data::Kostenarten(), and the litres.
struct TMonatssummen {
    double GesamtKosten = 0;
    std::array<double, data::anzahlKostenarten> Kosten{};
    double VerbrauchLiter = 0;
};

/// The data module: owns every table component and data source of the program. Windows
/// bind their controls to its data sources and read and write fields through its tables.
///
/// Creating it points the engine's session at the current aliases, sets the network
/// control directory to the working directory and opens the eleven tables in their order.
/// A table that cannot be opened shows its error in the error box; the rest of the order
/// stays closed and start-up goes on. Destroying it closes the tables in the same order.
class TDataModule1 : public QObject {
    Q_OBJECT
public:
    explicit TDataModule1(QObject* parent = nullptr);
    ~TDataModule1() override;

    engine::Table* TTblMain;
    engine::Table* TTblBetriebsstunden;
    engine::Table* TTblTermine;
    engine::Table* TTblVarKosten;
    engine::Table* TTblMonatKosten;
    engine::Table* TTblHistorie;
    engine::Table* TTblEinstellungenPriv;
    engine::Table* TTblEinstellungenAllgem;
    engine::Table* TTblGruppe;
    engine::Table* TTblHilfe;
    engine::Table* TblStandort;
    engine::Table* TTblFuhrparkKosten;
    engine::Table* TTblVar;
    engine::Table* TTblVar1;

    engine::DataSource* TDataSrcMain;
    engine::DataSource* TDataSrcBetriebsstunden;
    engine::DataSource* TDataSrcTermine;
    engine::DataSource* TDataSrcVarKosten;
    engine::DataSource* TDataSrcMonatKosten;
    engine::DataSource* DataSrcHistorie;
    engine::DataSource* TDataSrcEinstellungenPriv;
    engine::DataSource* TDataSrcEinstellungenAllgem;
    engine::DataSource* TDataSrcGruppe;
    engine::DataSource* TDataSrcHilfe;
    engine::DataSource* DataSrcStandort;
    engine::DataSource* DataSrcFuhrparkKosten;

    /// The eleven tables opened at start, in their order.
    QList<engine::Table*> startTables() const;

    /// Sums of the month table's rows visible now: the current machine's rows under whatever
    /// filter the caller has put on TTblMonatKosten. Set by MonatsauswertungenSummieren.
    TMonatssummen Monatssummen;
    /// Sets Monatssummen from the visible rows of TTblMonatKosten (an empty field adds 0), as
    /// a walk over them would add up, in one query (Table::sumFields); the table ends on its
    /// last row. Bound controls are not repainted meanwhile.
    void MonatsauswertungenSummieren();

    /// The first and last year of the cost lines and month rows from 1900 to 2199; zeros
    /// when there are none. Read once, on the first call.
    std::pair<int, int> JahreInDaten();
    /// Reads the years again, after an import or a restore brought other years in, and then
    /// says so (JahreGeaendert). A failure to read them is thrown to the caller before anyone
    /// is told.
    void JahreNeuLesen();

    void DataModuleCreate();
    void DataModule1Destroy();

    /// The main window the record rules act on; nullptr unregisters it.
    void setHauptFormular(THauptFormularSchnittstelle* window) { hauptFormular_ = window; }
    THauptFormularSchnittstelle* hauptFormular() const { return hauptFormular_; }

signals:
    /// The years in the data were read again (JahreNeuLesen): every window fills its year
    /// boxes from Jahresliste() again, which now answers without reading.
    void JahreGeaendert();

private:
    THauptFormularSchnittstelle* hauptFormular_ = nullptr;
    std::optional<std::pair<int, int>> jahreInDaten_;
    engine::Table* makeTable(const QString& name, const QString& alias, const QString& table);
};

/// The program's one data module, set while it exists.
extern TDataModule1* DataModule1;

/// Returns a spare table (TTblVar, TTblVar1) to its idle state after a routine borrowed it:
/// closed, without alias, index, master link or filter. Never throws: a step that fails is
/// left and the others still run.
void HilfstabelleZuruecksetzen(engine::Table& tabelle) noexcept;
