#include "ParkData.h"

#include "data/Layouts.h"
#include "engine/Database.h"
#include "engine/Session.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace bench {

namespace {

const QStringList monthNames{u"Januar"_s,    u"Februar"_s, u"März"_s,     u"April"_s,
                             u"Mai"_s,       u"Juni"_s,    u"Juli"_s,     u"August"_s,
                             u"September"_s, u"Oktober"_s, u"November"_s, u"Dezember"_s};
const QStringList groups{u"Bagger"_s,        u"Minibagger"_s,   u"Radlader"_s,
                         u"Planierraupe"_s,  u"Walze"_s,        u"Dumper"_s,
                         u"Turmdrehkran"_s,  u"Lkw"_s,          u"Kompressor"_s,
                         u"Stromerzeuger"_s, u"Rüttelplatte"_s, u"Teleskoplader"_s};
const QStringList sites{u"Bauhof Nord"_s,
                        u"Bauhof Süd"_s,
                        u"Werkstatt"_s,
                        u"Lager Ost"_s,
                        u"Baustelle Ringstraße"_s,
                        u"Baustelle Talbrücke"_s,
                        u"Baustelle Gewerbepark"_s,
                        u"Vermietung"_s};
const QStringList makers{u"Harkemann"_s, u"Vollmer"_s, u"Brandt"_s, u"Osterkamp"_s, u"Kessler"_s};
const QStringList remarks{u"Ölwechsel"_s,
                          u"Reifen gewechselt"_s,
                          u"Hydraulikschlauch"_s,
                          u"Filter erneuert"_s,
                          u"Prüfung ohne Mängel"_s,
                          u"Getankt Baustelle"_s,
                          u"Bolzen nachgeschmiert"_s,
                          u"Scheibe getauscht"_s};
// The cost columns of a cost line, in table order; each line books one of them.
const QStringList costColumns{u"ReparaturKosten"_s,     u"ReifenKosten"_s,   u"Wartungskosten"_s,
                              u"Untersuchungskosten"_s, u"Benzinkosten"_s,   u"SonstigeKosten1"_s,
                              u"SonstigeKosten2"_s,     u"SonstigeKosten3"_s};
const QStringList monthCostColumns{
    u"Reparaturkosten"_s, u"Reifenkosten"_s,    u"Wartungskosten"_s,  u"Untersuchungskosten"_s,
    u"Benzinkosten"_s,    u"Sonstigekosten1"_s, u"Sonstigekosten2"_s, u"Sonstigekosten3"_s};

[[noreturn]] void fail(const QString& what, const QSqlError& error)
{
    throw std::runtime_error((what + u": "_s + error.text()).toStdString());
}

// One prepared INSERT, bound by position.
class Inserter {
public:
    Inserter(const QSqlDatabase& db, const QString& table, const QStringList& columns)
        : query_(db), width_(int(columns.size()))
    {
        QStringList quoted, marks;
        for (const QString& c : columns) {
            quoted << engine::Database::quoted(c);
            marks << u"?"_s;
        }
        sql_ = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(engine::Database::quoted(table),
                                                        quoted.join(u", "_s), marks.join(u", "_s));
        if (!query_.prepare(sql_))
            fail(sql_, query_.lastError());
    }

    void row(const std::vector<QVariant>& values)
    {
        for (int i = 0; i < width_; ++i)
            query_.bindValue(i, values[std::size_t(i)]);
        if (!query_.exec())
            fail(sql_, query_.lastError());
    }

private:
    QSqlQuery query_;
    QString sql_;
    int width_;
};

class Random {
public:
    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(engine_);
    }
    double amount(double low, double high)
    {
        const double v = std::uniform_real_distribution<double>(low, high)(engine_);
        return std::round(v * 100) / 100;
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    const QString& pick(const QStringList& list) { return list[between(0, int(list.size()) - 1)]; }

private:
    std::mt19937 engine_{20040331};
};

QString iso(const QDate& d)
{
    return d.toString(Qt::ISODate);
}

void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(sql, q.lastError());
}

void fillMachines(QSqlDatabase& db, const ParkSize& size, Random& rnd)
{
    QStringList columns{u"IdentNummer"_s,
                        u"Gruppe"_s,
                        u"Standort"_s,
                        u"Bezeichnung1"_s,
                        u"Bezeichnung2"_s,
                        u"Hersteller/Typ"_s,
                        u"Baujahr"_s,
                        u"Motorleistung"_s,
                        u"FahrgestellNr"_s,
                        u"MotorNr"_s,
                        u"Anschaffung"_s,
                        u"Anschaffungspreis"_s,
                        u"Finanzierung"_s,
                        u"UVVTermin"_s,
                        u"WartungJahrTermin"_s,
                        u"WartungKleinTermin"_s,
                        u"WartungGrossTermin"_s,
                        u"BetriebsstundenTermin"_s,
                        u"TÜVTermin"_s,
                        u"FreierTermin1"_s,
                        u"Betriebsstunden"_s,
                        u"Freifeld1"_s,
                        u"Freifeld2"_s,
                        u"Memo"_s};
    Inserter machines(db, u"kfzstamm"_s, columns);
    // Appointments around the day the park is built: each date is due with about 5 %, and
    // every twentieth machine has passed its hours limit, so that about 30 % of the
    // machines have something due.
    const QDate today = QDate::currentDate();
    std::vector<QVariant> v(std::size_t(columns.size()));
    for (int n = 1; n <= size.machines; ++n) {
        const QString& group = rnd.pick(groups);
        const QDate bought = QDate(1995, 1, 1).addDays(rnd.between(0, 26 * 365 - 1));
        const int hours = rnd.between(200, 24000);
        std::size_t i = 0;
        v[i++] = machineId(n);
        v[i++] = group;
        v[i++] = rnd.pick(sites);
        v[i++] = u"%1 %2"_s.arg(group).arg(rnd.between(1, 40));
        v[i++] = rnd.chance(50) ? QVariant(u"Inventar %1"_s.arg(10000 + n)) : QVariant();
        v[i++] = u"%1 %2%3"_s.arg(rnd.pick(makers))
                     .arg(QChar(u'A' + rnd.between(0, 25)))
                     .arg(rnd.between(10, 990));
        v[i++] = QString::number(bought.year());
        v[i++] = u"%1 kW"_s.arg(rnd.between(5, 400));
        v[i++] = u"FG%1"_s.arg(rnd.between(1000000, 9999999));
        v[i++] = u"MN%1"_s.arg(rnd.between(100000, 999999));
        v[i++] = iso(bought);
        v[i++] = rnd.amount(8000, 650000);
        v[i++] = rnd.chance(30) ? QVariant(rnd.amount(5000, 300000)) : QVariant();
        for (int k = 0; k < 4; ++k) // UVV and the three services
            v[i++] = iso(today.addDays(rnd.between(-30, 510)));
        v[i++] = double((hours / 250 + (n % 20 == 0 ? 0 : 1)) * 250);
        v[i++] = iso(today.addDays(rnd.between(-40, 690))); // TÜV
        v[i++] = rnd.chance(20) ? QVariant(iso(today.addDays(rnd.between(-20, 345)))) : QVariant();
        v[i++] = double(hours);
        v[i++] = u"Kostenstelle %1"_s.arg(rnd.between(100, 999));
        v[i++] = rnd.chance(40) ? QVariant(u"Fahrer %1"_s.arg(rnd.between(1, 300))) : QVariant();
        v[i++] = rnd.chance(10)
                     ? QVariant(u"Anbaugeräte: Tieflöffel 60 cm, Grabenräumlöffel 1,5 m"_s)
                     : QVariant();
        machines.row(v);
    }
    Inserter groupRows(db, u"kfzgruppe"_s, {u"Gruppe"_s});
    for (const QString& g : groups)
        groupRows.row({g});
    Inserter siteRows(db, u"kfzstort"_s, {u"Standort"_s});
    for (const QString& s : sites)
        siteRows.row({s});
}

// Cost lines in key order (machine, voucher date), one cost column booked per line.
void fillCostLines(QSqlDatabase& db, const ParkSize& size, Random& rnd)
{
    QStringList columns{u"IdentNummer"_s, u"BelegDatum"_s, u"BelegNummer"_s, u"Betriebsstunden"_s};
    columns += costColumns;
    columns += QStringList{u"BenzinLiter"_s, u"Bemerkung"_s, u"Monat"_s, u"Jahr"_s,
                           u"NachschlagDummyFeld"_s};
    Inserter lines(db, u"kfzvar"_s, columns);

    const qint64 from = QDate(1995, 1, 1).toJulianDay();
    const qint64 to = QDate(2020, 12, 31).toJulianDay();
    const int others = size.machines - 1;
    const int spread = size.costLines - size.heavyLines;
    const int base = others > 0 ? spread / others : 0;
    const int extra = others > 0 ? spread % others : 0;
    std::vector<QVariant> v(std::size_t(columns.size()));
    std::vector<qint64> days;
    int voucher = 0;
    for (int n = 1, other = 0; n <= size.machines; ++n) {
        int count = size.heavyLines;
        if (n != size.heavyMachine)
            count = base + (other++ < extra ? 1 : 0);
        days.clear();
        for (int k = 0; k < count; ++k)
            days.push_back(from + rnd.between(0, int(to - from)));
        std::sort(days.begin(), days.end());
        const QString id = machineId(n);
        double hours = rnd.between(0, 500);
        for (const qint64 day : days) {
            const QDate date = QDate::fromJulianDay(day);
            hours += rnd.between(1, 40);
            const int kind = rnd.between(0, int(costColumns.size()) - 1);
            const double amount = rnd.amount(15, 2500);
            std::fill(v.begin(), v.end(), QVariant());
            v[0] = id;
            v[1] = iso(date);
            v[2] = u"B%1"_s.arg(++voucher, 7, 10, QLatin1Char('0'));
            v[3] = hours;
            v[std::size_t(4 + kind)] = amount;
            std::size_t i = 4 + std::size_t(costColumns.size());
            v[i++] = costColumns[kind] == u"Benzinkosten"_s
                         ? QVariant(std::round(amount / 1.45 * 100) / 100)
                         : QVariant();
            v[i++] = rnd.chance(30) ? QVariant(rnd.pick(remarks)) : QVariant();
            v[i++] = monthNames[date.month() - 1];
            v[i++] = QString::number(date.year());
            // lines booked from an appointment carry its code
            v[i++] = costColumns[kind] == u"Untersuchungskosten"_s
                         ? QVariant(rnd.chance(50) ? u"TUV"_s : u"UVV"_s)
                         : QVariant();
            lines.row(v);
        }
    }
}

void fillMonths(QSqlDatabase& db, const ParkSize& size, Random& rnd)
{
    QStringList columns{u"IdentNummer"_s, u"AuswJahr"_s, u"AuswMonatNum"_s, u"AuswMonatText"_s,
                        u"GesamtKosten"_s};
    columns += monthCostColumns;
    columns += QStringList{u"VerbrauchLiter"_s, u"Betriebsstunden"_s};
    Inserter months(db, u"kfzmonat"_s, columns);
    std::vector<QVariant> v(std::size_t(columns.size()));
    const int firstYear = 2021 - size.monthYears;
    for (int n = 1; n <= size.machines; ++n) {
        const QString id = machineId(n);
        double hours = rnd.between(0, 2000);
        for (int year = firstYear; year <= 2020; ++year) {
            const QString yearText = QString::number(year);
            for (int month = 1; month <= 12; ++month) {
                std::fill(v.begin(), v.end(), QVariant());
                v[0] = id;
                v[1] = yearText;
                v[2] = double(month);
                v[3] = monthNames[month - 1];
                double total = 0;
                for (int k = 0; k < monthCostColumns.size(); ++k) {
                    if (!rnd.chance(60))
                        continue;
                    const double amount = rnd.amount(0, 1800);
                    total += amount;
                    v[std::size_t(5 + k)] = amount;
                }
                v[4] = std::round(total * 100) / 100;
                const std::size_t i = 5 + std::size_t(monthCostColumns.size());
                v[i] = rnd.amount(0, 900);
                hours += rnd.between(0, 180);
                v[i + 1] = hours;
                months.row(v);
            }
        }
    }
}

void fillHistory(QSqlDatabase& db, const ParkSize& size, Random& rnd)
{
    Inserter history(
        db, u"kfzhisto"_s,
        {u"KfzNr"_s, u"Datum"_s, u"Kosten"_s, u"Reserve1"_s, u"Reserve2"_s, u"Info"_s});
    std::vector<QVariant> v(6);
    for (int n = 1; n <= size.machines; ++n) {
        QDate date = QDate(1995, 1, 1).addDays(rnd.between(0, 3000));
        for (int k = 0; k < size.historyRows; ++k) {
            v[0] = machineId(n).left(10); // KfzNr holds 10 characters
            v[1] = iso(date);
            v[2] = rnd.amount(100, 40000);
            v[3] = rnd.pick(remarks);
            v[4] = rnd.chance(30) ? QVariant(u"Rechnung %1"_s.arg(rnd.between(1000, 9999)))
                                  : QVariant();
            v[5] = u"Motor und Hydraulik überholt, Laufwerk geprüft"_s;
            history.row(v);
            date = date.addDays(rnd.between(200, 1500));
        }
    }
}

} // namespace

QString machineId(int number)
{
    return u"M%1"_s.arg(number, 6, 10, QLatin1Char('0'));
}

void registerAliases(const QString& dataDir)
{
    engine::Session& session = engine::Session::defaultSession();
    session.reload();
    session.addStandardAlias(u"Kestrova"_s, dataDir);
    session.addStandardAlias(u"KestrovaPriv"_s, dataDir);
    session.saveConfigFile();
}

double buildPark(const ParkSize& size)
{
    QElapsedTimer timer;
    timer.start();

    // the data module's own layout, as a new installation gets it
    engine::Session& session = engine::Session::defaultSession();
    session.setNewDatabaseHook(&data::createNewDatabase);
    const QString file = session.database(u"Kestrova"_s).filePath();
    session.closeDatabases();

    const QString name = u"bench-fill"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        if (!db.open())
            fail(file, db.lastError());
        // throw-away bench data: no journal and no syncing while it is written
        exec(db, u"PRAGMA journal_mode=MEMORY"_s);
        exec(db, u"PRAGMA synchronous=OFF"_s);
        exec(db, u"PRAGMA cache_size=-262144"_s);
        if (!db.transaction())
            fail(u"BEGIN"_s, db.lastError());
        Random rnd;
        fillMachines(db, size, rnd);
        fillCostLines(db, size, rnd);
        fillMonths(db, size, rnd);
        fillHistory(db, size, rnd);
        if (!db.commit())
            fail(u"COMMIT"_s, db.lastError());
        exec(db, u"PRAGMA journal_mode=WAL"_s); // as the engine keeps it
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return double(timer.elapsed()) / 1000;
}

bool parkIsComplete(const QString& databaseFile, const ParkSize& size)
{
    const QString name = u"bench-check"_s;
    bool complete = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(databaseFile);
        if (db.open()) {
            QSqlQuery q(db);
            // the fill is one transaction: its last table is there only when all are
            complete =
                q.exec(
                    u"SELECT (SELECT COUNT(*) FROM kfzstamm), (SELECT COUNT(*) FROM kfzhisto)"_s) &&
                q.next() && q.value(0).toInt() == size.machines &&
                q.value(1).toInt() == size.machines * size.historyRows;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return complete;
}

QString openPark(const QString& keepDir, const ParkSize& size, std::unique_ptr<QTemporaryDir>& tmp)
{
    QString base = keepDir;
    if (base.isEmpty()) {
        tmp = std::make_unique<QTemporaryDir>();
        if (!tmp->isValid())
            throw std::runtime_error("no temporary directory: " + tmp->errorString().toStdString());
        base = tmp->path();
    }
    base = QFileInfo(base).absoluteFilePath();
    const QString dataDir = base + u"/Datenbk"_s;
    QDir().mkpath(dataDir);
    qputenv("KESTROVA_ENGINE_CONFIG", QFile::encodeName(base + u"/engine.ini"_s));

    registerAliases(dataDir);
    const QString file = dataDir + u'/' + QString::fromLatin1(engine::Session::databaseFileName);
    QString line;
    if (QFileInfo::exists(file)) {
        if (!parkIsComplete(file, size))
            throw std::runtime_error(file.toStdString() + " does not hold a whole park; remove it");
        line = u"park: reusing %1"_s.arg(file);
    } else {
        const double seconds = buildPark(size);
        line = u"park: %1 machines, %2 cost lines, %3 month rows, %4 history rows; built in %5 s"_s
                   .arg(size.machines)
                   .arg(size.costLines)
                   .arg(size.machines * size.monthYears * 12)
                   .arg(size.machines * size.historyRows)
                   .arg(seconds, 0, 'f', 1);
    }
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    return file;
}

} // namespace bench
