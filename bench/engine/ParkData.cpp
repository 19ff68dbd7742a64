/*
 * Fills a database with a made-up machine park for the bench and opens it, either in a SQLite file
 * or on a PostgreSQL server. Both ways first write the engine's configuration and aliases, let the
 * session create the empty layout, close the engine's connections and then insert all rows through
 * a separate connection in a single transaction. The rows come from one generator with a fixed
 * seed that passes through the fill functions in turn, so the order of its calls decides the
 * content. Connections are known by name: handles and queries live in inner blocks, so that they
 * are gone before the name is removed.
 */
#include "ParkData.h"

#include "data/Layouts.h"
#include "engine/Database.h"
#include "engine/Session.h"

#include <QCoreApplication>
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

// Indexed by month number minus one: March, month 3, is entry 2.
const QStringList monthNames{u"Januar"_s,    u"Februar"_s, u"März"_s,     u"April"_s,
                             u"Mai"_s,       u"Juni"_s,    u"Juli"_s,     u"August"_s,
                             u"September"_s, u"Oktober"_s, u"November"_s, u"Dezember"_s};
// Machines draw their group from here and fillMachines writes the same list to kfzgruppe, so each
// machine's group has its row there. Adding or moving an entry changes which values the fixed seed
// yields.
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
// The same kinds in the same order as costColumns, but some names differ in case, as
// ReparaturKosten and Reparaturkosten do. PostgreSQL tells quoted names apart by case, so one list
// cannot stand in for the other.
const QStringList monthCostColumns{
    u"Reparaturkosten"_s, u"Reifenkosten"_s,    u"Wartungskosten"_s,  u"Untersuchungskosten"_s,
    u"Benzinkosten"_s,    u"Sonstigekosten1"_s, u"Sonstigekosten2"_s, u"Sonstigekosten3"_s};

[[noreturn]] void fail(const QString& what, const QSqlError& error)
{
    throw std::runtime_error((what + u": "_s + error.text()).toStdString());
}

// One prepared INSERT, bound by position. With more than one row per statement the rows are
// sent in groups of that many (a multi-row VALUES list), which spares a server a round trip
// per row; finish() sends what is left.
class Inserter {
public:
    // A group size below 1 counts as 1. The statement prepared here fits full groups only;
    // finish() makes another for a shorter rest.
    Inserter(const QSqlDatabase& db, const QString& table, const QStringList& columns,
             int rowsPerStatement = 1)
        : db_(db), width_(int(columns.size())), rowsPerStatement_(std::max(1, rowsPerStatement)),
          query_(db)
    {
        QStringList quoted;
        for (const QString& c : columns)
            quoted << engine::Database::quoted(c);
        head_ = u"INSERT INTO %1 (%2) VALUES "_s.arg(engine::Database::quoted(table),
                                                     quoted.join(u", "_s));
        prepare(query_, rowsPerStatement_);
    }
    // Takes the first width_ entries of values, which must hold at least that many, in the order
    // of the columns given to the constructor.
    void row(const std::vector<QVariant>& values)
    {
        // A single row is sent at once and pending_ stays empty, so finish() then has nothing to
        // do.
        if (rowsPerStatement_ == 1) {
            for (int i = 0; i < width_; ++i)
                query_.bindValue(i, values[std::size_t(i)]);
            run(query_);
            return;
        }
        // The values are copied, so the caller can overwrite its vector for the next row. With 24
        // columns and 250 rows per statement, the group goes out when 6,000 values have gathered.
        pending_.insert(pending_.end(), values.begin(), values.begin() + width_);
        if (pending_.size() == std::size_t(width_) * std::size_t(rowsPerStatement_)) {
            bindPending(query_);
            run(query_);
        }
    }

    /// Sends the rows still waiting; must be called after the last row.
    void finish()
    {
        // Also the case when the number of rows is an exact multiple of the group size.
        if (pending_.empty())
            return;
        QSqlQuery rest(db_);
        // The prepared statement has a fixed number of marks and cannot carry fewer rows. For
        // 1,003 rows in groups of 250, four full groups have gone and this one is prepared for 3.
        prepare(rest, int(pending_.size() / std::size_t(width_)));
        bindPending(rest);
        run(rest);
    }

private:
    void prepare(QSqlQuery& q, int rows)
    {
        // Three columns give "(?, ?, ?)", and a single column gives "(?)", since the repeated part
        // is then empty.
        const QString marks = u'(' + u"?, "_s.repeated(width_ - 1) + u"?)"_s;
        QStringList groups;
        for (int r = 0; r < rows; ++r)
            groups << marks;
        const QString sql = head_ + groups.join(u", "_s);
        // The error names only the head of the statement, as the full text can hold thousands of
        // marks.
        if (!q.prepare(sql))
            fail(head_, q.lastError());
    }
    void bindPending(QSqlQuery& q)
    {
        // Positions run on from row to row: column c of row r is bound at r * width_ + c, matching
        // the marks that prepare() lines up.
        for (std::size_t i = 0; i < pending_.size(); ++i)
            q.bindValue(int(i), pending_[i]);
        // The query holds the bound values by now, so the list can start empty for the next group.
        pending_.clear();
    }
    void run(QSqlQuery& q)
    {
        if (!q.exec())
            fail(head_, q.lastError());
    }

    // Kept for the extra query that finish() makes.
    QSqlDatabase db_;
    int width_;
    int rowsPerStatement_;
    QString head_;
    QSqlQuery query_;
    // Row after row, width_ values each. Between two calls of row() it holds less than one full
    // group.
    std::vector<QVariant> pending_;
};

// Yields the same sequence on each run, so a park can be built again with the same draws. The
// engine's numbers are fixed by the C++ standard but the distributions are not, so another
// standard library can give other values. Each call uses up part of the sequence, and an added or
// dropped call shifts all that follow.
class Random {
public:
    // Both ends can be drawn; low must not be greater than high.
    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(engine_);
    }
    double amount(double low, double high)
    {
        const double v = std::uniform_real_distribution<double>(low, high)(engine_);
        // Rounds to two decimals: 1234.5678 becomes 123456.78, then 123457, then 1234.57.
        return std::round(v * 100) / 100;
    }
    // chance(30) holds for the draws 1 to 30 out of 100; 0 never holds and 100 always does.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // The list must not be empty. The result refers into it, so the list has to outlive the use of
    // the reference.
    const QString& pick(const QStringList& list) { return list[between(0, int(list.size()) - 1)]; }

private:
    // Another seed gives another park, and its timings cannot be set beside those of the old one.
    std::mt19937 engine_{20040331};
};

QString iso(const QDate& d)
{
    // In this form, as in 2020-03-07, comparing the text compares the dates, which the due tests
    // of the plain SQL count on.
    return d.toString(Qt::ISODate);
}

// For statements without values to bind; a failure throws with the statement's text.
void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(sql, q.lastError());
}

// The values are assigned by a running index, so the assignments below must keep exactly the order
// of this column list. A column added in one place only would shift all the values after it.
void fillMachines(QSqlDatabase& db, const ParkSize& size, Random& rnd, int batch)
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
    Inserter machines(db, u"kfzstamm"_s, columns, batch);
    // Appointments around the day the park is built: each date is due with about 5 %, and
    // every twentieth machine has passed its hours limit, so that about 30 % of the
    // machines have something due.
    const QDate today = QDate::currentDate();
    // One vector serves all machines; each of its entries is assigned anew in each pass.
    std::vector<QVariant> v(std::size_t(columns.size()));
    for (int n = 1; n <= size.machines; ++n) {
        const QString& group = rnd.pick(groups);
        // The largest offset is 26 * 365 - 1 = 9,489 days, which ends on 24 December 2020, so no
        // machine is bought after the last booked year.
        const QDate bought = QDate(1995, 1, 1).addDays(rnd.between(0, 26 * 365 - 1));
        const int hours = rnd.between(200, 24000);
        std::size_t i = 0;
        v[i++] = machineId(n);
        v[i++] = group;
        v[i++] = rnd.pick(sites);
        v[i++] = u"%1 %2"_s.arg(group).arg(rnd.between(1, 40));
        // An empty QVariant is written as NULL, so about half the machines have no second
        // description.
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
        // Of the 541 possible days from -30 to 510, 31 are today or earlier, so each of these
        // dates is due with about 5.7 %.
        for (int k = 0; k < 4; ++k) // UVV and the three services
            v[i++] = iso(today.addDays(rnd.between(-30, 510)));
        // The integer division rounds down to a step of 250. With 1,030 hours a machine normally
        // gets (4 + 1) * 250 = 1,250, which is above its hours, while every twentieth gets 4 * 250
        // = 1,000 and is due.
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
    // Sends the last, incomplete group; without it up to batch - 1 machines would be lost without
    // an error.
    machines.finish();
    Inserter groupRows(db, u"kfzgruppe"_s, {u"Gruppe"_s}, batch);
    for (const QString& g : groups)
        groupRows.row({g});
    groupRows.finish();
    Inserter siteRows(db, u"kfzstort"_s, {u"Standort"_s}, batch);
    for (const QString& s : sites)
        siteRows.row({s});
    siteRows.finish();
}

// Cost lines in key order (machine, voucher date), one cost column booked per line.
void fillCostLines(QSqlDatabase& db, const ParkSize& size, Random& rnd, int batch)
{
    QStringList columns{u"IdentNummer"_s, u"BelegDatum"_s, u"BelegNummer"_s, u"Betriebsstunden"_s};
    columns += costColumns;
    // These follow the four leading columns and the eight cost columns, so they start at index 12.
    columns += QStringList{u"BenzinLiter"_s, u"Bemerkung"_s, u"Monat"_s, u"Jahr"_s,
                           u"NachschlagDummyFeld"_s};
    Inserter lines(db, u"kfzvar"_s, columns, batch);

    // As day numbers, a date can be drawn as a plain integer. Both end dates can occur.
    const qint64 from = QDate(1995, 1, 1).toJulianDay();
    const qint64 to = QDate(2020, 12, 31).toJulianDay();
    // The heavy machine gets heavyLines and the others share the rest as evenly as it goes. With 5
    // machines, 103 lines and 20 heavy ones, 83 lines are spread over 4 machines: base is 20 and
    // extra is 3, so three machines get 21 lines and one gets 20.
    const int others = size.machines - 1;
    const int spread = size.costLines - size.heavyLines;
    // A park of one machine has no others, and the test avoids a division by zero.
    const int base = others > 0 ? spread / others : 0;
    const int extra = others > 0 ? spread % others : 0;
    std::vector<QVariant> v(std::size_t(columns.size()));
    std::vector<qint64> days;
    // Counts through the whole table and not per machine, so no voucher number occurs twice.
    int voucher = 0;
    for (int n = 1, other = 0; n <= size.machines; ++n) {
        int count = size.heavyLines;
        // `other` advances only for machines that are not the heavy one; the first `extra` of them
        // take one line more.
        if (n != size.heavyMachine)
            count = base + (other++ < extra ? 1 : 0);
        days.clear();
        for (int k = 0; k < count; ++k)
            days.push_back(from + rnd.between(0, int(to - from)));
        // All days are drawn first and then sorted, so that the lines go in by date and the hours
        // added below rise with the date.
        std::sort(days.begin(), days.end());
        const QString id = machineId(n);
        double hours = rnd.between(0, 500);
        for (const qint64 day : days) {
            const QDate date = QDate::fromJulianDay(day);
            hours += rnd.between(1, 40);
            const int kind = rnd.between(0, int(costColumns.size()) - 1);
            const double amount = rnd.amount(15, 2500);
            // Without this the cost column booked by the previous line would keep its amount, and
            // the new line would book two kinds.
            std::fill(v.begin(), v.end(), QVariant());
            v[0] = id;
            v[1] = iso(date);
            // Padded to seven digits, so the first voucher is B0000001.
            v[2] = u"B%1"_s.arg(++voucher, 7, 10, QLatin1Char('0'));
            v[3] = hours;
            // The cost columns start at index 4: kind 4, Benzinkosten, goes to index 8.
            v[std::size_t(4 + kind)] = amount;
            std::size_t i = 4 + std::size_t(costColumns.size());
            // Only fuel lines have litres, worked out from the amount: 145.00 gives 100.00. Other
            // lines leave the column NULL.
            v[i++] = costColumns[kind] == u"Benzinkosten"_s
                         ? QVariant(std::round(amount / 1.45 * 100) / 100)
                         : QVariant();
            v[i++] = rnd.chance(30) ? QVariant(rnd.pick(remarks)) : QVariant();
            // Month and year are taken from the voucher date, so they agree with it. Jahr is the
            // column the year filter of the bench tests.
            v[i++] = monthNames[date.month() - 1];
            v[i++] = QString::number(date.year());
            // lines booked from an appointment carry its code
            v[i++] = costColumns[kind] == u"Untersuchungskosten"_s
                         ? QVariant(rnd.chance(50) ? u"TUV"_s : u"UVV"_s)
                         : QVariant();
            lines.row(v);
        }
    }
    lines.finish();
}

// Writes twelve rows for each machine and year. The amounts are drawn independently of the cost
// lines in kfzvar, so the two tables do not add up to each other.
void fillMonths(QSqlDatabase& db, const ParkSize& size, Random& rnd, int batch)
{
    QStringList columns{u"IdentNummer"_s, u"AuswJahr"_s, u"AuswMonatNum"_s, u"AuswMonatText"_s,
                        u"GesamtKosten"_s};
    columns += monthCostColumns;
    columns += QStringList{u"VerbrauchLiter"_s, u"Betriebsstunden"_s};
    Inserter months(db, u"kfzmonat"_s, columns, batch);
    std::vector<QVariant> v(std::size_t(columns.size()));
    // The years end with 2020: monthYears = 5 starts at 2016, and 0 starts at 2021, which writes
    // no rows.
    const int firstYear = 2021 - size.monthYears;
    for (int n = 1; n <= size.machines; ++n) {
        const QString id = machineId(n);
        // Carried on through all years of a machine, so the reading never falls from one month to
        // the next.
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
                    // About 40 % of the cost columns stay NULL and not 0, so queries that sum the
                    // months have to cope with NULL.
                    if (!rnd.chance(60))
                        continue;
                    const double amount = rnd.amount(0, 1800);
                    total += amount;
                    v[std::size_t(5 + k)] = amount;
                }
                // Adding doubles leaves small binary remainders; rounding brings the total back to
                // the cents of the amounts booked. A month without any amount gets 0 here, not
                // NULL.
                v[4] = std::round(total * 100) / 100;
                // Five leading columns and eight cost columns put the litres at index 13 and the
                // hours at 14.
                const std::size_t i = 5 + std::size_t(monthCostColumns.size());
                v[i] = rnd.amount(0, 900);
                hours += rnd.between(0, 180);
                v[i + 1] = hours;
                months.row(v);
            }
        }
    }
    months.finish();
}

// Each machine gets historyRows entries, with the date moving forward from a start within the
// first 3,000 days after 1 January 1995.
void fillHistory(QSqlDatabase& db, const ParkSize& size, Random& rnd, int batch)
{
    Inserter history(db, u"kfzhisto"_s,
                     {u"KfzNr"_s, u"Datum"_s, u"Kosten"_s, u"Reserve1"_s, u"Reserve2"_s, u"Info"_s},
                     batch);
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
            // At least 200 days lie between two entries, so no date repeats within a machine and
            // the rows go in by date.
            date = date.addDays(rnd.between(200, 1500));
        }
    }
    history.finish();
}

// The whole park into the tables of `db`, in the caller's transaction. The rows and their
// order are the same whatever the store, so both stores hold the same park.
void fillPark(QSqlDatabase& db, const ParkSize& size, int batch)
{
    // One generator runs through all four functions, so swapping two of them or adding a draw to
    // one changes the tables filled after it. The batch size takes part in no draw. Only the
    // machines' appointments depend on the day of the build.
    Random rnd;
    fillMachines(db, size, rnd, batch);
    fillCostLines(db, size, rnd, batch);
    fillMonths(db, size, rnd, batch);
    fillHistory(db, size, rnd, batch);
}

// Rows per INSERT on a server: a few hundred rows spare as many round trips and stay far
// below the server's limit of 65535 bound values (the widest table has 24 columns).
constexpr int serverRowsPerStatement = 250;

} // namespace

// Returns an open connection registered under `name`, which the caller has to remove. On failure
// the name is removed here before the throw, so the caller has nothing to clean up.
QSqlDatabase openServerConnection(const QString& name, const engine::ServerAddress& server)
{
    // Declared outside the block so that the text outlives the handle, which must be gone when
    // removeDatabase runs.
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setDatabaseName(server.database);
        if (db.open())
            return db;
        error = db.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    throw std::runtime_error((server.display() + u": "_s + error).toStdString());
}

QString machineId(int number)
{
    // Number 42 gives M000042. The zeros make text order equal to number order up to 999999, so
    // the key order of the tables is the order of creation.
    return u"M%1"_s.arg(number, 6, 10, QLatin1Char('0'));
}

void registerAliases(const QString& dataDir)
{
    engine::Session& session = engine::Session::defaultSession();
    session.reload();
    // Both aliases point to the same directory, so on a file store the shared and the private
    // tables share one database.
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
    // Set before the database is asked for, because the hook supplies the layout at the moment a
    // new database is created.
    session.setNewDatabaseHook(&data::createNewDatabase);
    const QString file = session.database(u"Kestrova"_s).filePath();
    // The engine lets go of the file before the fill opens it; SQLite cannot leave WAL mode while
    // another connection is open.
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
        // SQLite reads a negative size as KiB, so this is 256 MiB of page cache for this
        // connection.
        exec(db, u"PRAGMA cache_size=-262144"_s);
        // A single transaction spares a commit per row, and an interrupted build leaves no rows
        // behind, which parkIsComplete relies on.
        if (!db.transaction())
            fail(u"BEGIN"_s, db.lastError());
        fillPark(db, size, 1);
        if (!db.commit())
            fail(u"COMMIT"_s, db.lastError());
        // Has to follow the commit, as SQLite does not switch to WAL inside a transaction. This
        // mode stays with the file, while the synchronous and cache settings end with the
        // connection.
        exec(db, u"PRAGMA journal_mode=WAL"_s); // as the engine keeps it
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return double(timer.elapsed()) / 1000;
}

double buildServerPark(const ParkSize& size)
{
    QElapsedTimer timer;
    timer.start();

    // the data module's own layout, as a new installation on a server gets it
    engine::Session& session = engine::Session::defaultSession();
    session.setNewDatabaseHook(&data::createNewDatabase);
    // The address is copied while the engine's database is still open; the fill connects with it
    // after the session has been closed.
    const engine::ServerAddress server = session.database(u"Kestrova"_s).server();
    session.closeDatabases();

    const QString name = u"bench-fill-server"_s;
    {
        QSqlDatabase db = openServerConnection(name, server);
        if (!db.transaction())
            fail(u"BEGIN"_s, db.lastError());
        fillPark(db, size, serverRowsPerStatement);
        // The VACUUM below cannot run inside a transaction block, so the commit must come first.
        if (!db.commit())
            fail(u"COMMIT"_s, db.lastError());
        // what the server's autovacuum does soon after a large load: the row counts and value
        // spreads for the planner and the visibility map for index-only scans
        exec(db, u"VACUUM (ANALYZE)"_s);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return double(timer.elapsed()) / 1000;
}

// Answers false, without throwing, when the file does not open, a table is missing or a count
// differs. The driver would create a file that is not there, so openPark looks for it before
// asking.
bool parkIsComplete(const QString& databaseFile, const ParkSize& size)
{
    const QString name = u"bench-check"_s;
    bool complete = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(databaseFile);
        if (db.open()) {
            // Declared in the inner block, so the query is gone before the connection is closed.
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

// Returns the path of the database file. With an empty keepDir the park goes into a temporary
// directory handed over through `tmp`; the caller has to keep that alive while the park is in use,
// since its end deletes the files.
QString openPark(const QString& keepDir, const ParkSize& size, std::unique_ptr<QTemporaryDir>& tmp)
{
    QString base = keepDir;
    if (base.isEmpty()) {
        tmp = std::make_unique<QTemporaryDir>();
        if (!tmp->isValid())
            throw std::runtime_error("no temporary directory: " + tmp->errorString().toStdString());
        base = tmp->path();
    }
    // The path goes into the aliases and the environment, where a relative one would depend on the
    // working directory.
    base = QFileInfo(base).absoluteFilePath();
    const QString dataDir = base + u"/Datenbk"_s;
    QDir().mkpath(dataDir);
    // Must come before registerAliases, which reloads the session's configuration and saves it.
    qputenv("KESTROVA_ENGINE_CONFIG", QFile::encodeName(base + u"/engine.ini"_s));

    registerAliases(dataDir);
    const QString file = dataDir + u'/' + QString::fromLatin1(engine::Session::databaseFileName);
    QString line;
    if (QFileInfo::exists(file)) {
        // A file that holds something else is refused and left untouched, as keepDir may be a
        // directory the user chose.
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
    // Puts the line out before the long timings start, even when the output goes to a pipe and is
    // buffered.
    std::fflush(stdout);
    return file;
}

// Returns the names joined by commas, or an empty string when the server tests can run. A variable
// that is set but empty counts as missing.
QString serverVariablesMissing()
{
    QStringList missing;
    for (const char* name :
         {"KESTROVA_TEST_PGHOSTADDR", "KESTROVA_TEST_PGPORT", "KESTROVA_TEST_PGUSER"})
        if (qEnvironmentVariableIsEmpty(name))
            missing << QString::fromLatin1(name);
    return missing.join(u", "_s);
}

ServerPark::ServerPark(const ParkSize& size)
{
    if (!serverVariablesMissing().isEmpty())
        throw std::runtime_error("no PostgreSQL server: " + serverVariablesMissing().toStdString() +
                                 " not set");
    server_.host = qEnvironmentVariable("KESTROVA_TEST_PGHOSTADDR");
    server_.port = qEnvironmentVariableIntValue("KESTROVA_TEST_PGPORT");
    server_.user = qEnvironmentVariable("KESTROVA_TEST_PGUSER");
    // The process id keeps two benches running at once on the same server out of each other's
    // database.
    server_.database = u"kestrova_bench_%1"_s.arg(QCoreApplication::applicationPid());
    if (!tmp_.isValid())
        throw std::runtime_error("no temporary directory: " + tmp_.errorString().toStdString());

    // Clears away what an earlier process with the same id may have left; FORCE ends connections
    // still open to it.
    administer(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s);
    // template0 accepts an encoding of its own choice, where the default template insists on the
    // one it was made with.
    administer(u"CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'"_s);
    // Set only after CREATE has succeeded, as it tells dropDatabase that there is a database to
    // drop.
    created_ = true;
    try {
        build(size);
    } catch (...) {
        dropDatabase(); // no destructor runs for a park that was never made
        throw;
    }
}

void ServerPark::build(const ParkSize& size)
{
    // the shared alias on the server, the private one in a file of its own, as an
    // installation with a server has them
    const QString dataDir = tmp_.path() + u"/Datenbk"_s;
    QDir().mkpath(dataDir);
    // As in openPark, this comes before the session reloads its configuration.
    qputenv("KESTROVA_ENGINE_CONFIG", QFile::encodeName(tmp_.path() + u"/engine.ini"_s));
    engine::Session& session = engine::Session::defaultSession();
    session.reload();
    session.addServerAlias(u"Kestrova"_s, server_);
    session.addStandardAlias(u"KestrovaPriv"_s, dataDir);
    session.saveConfigFile();
    privateFile_ = dataDir + u'/' + QString::fromLatin1(engine::Session::databaseFileName);

    // buildServerPark learns the server's address from the alias, so the aliases have to be
    // registered by now.
    const double seconds = buildServerPark(size);
    std::printf("%s\n",
                qPrintable(u"park: %1 machines, %2 cost lines, %3 month rows, %4 history rows on "
                           "%5; built in %6 s"_s.arg(size.machines)
                               .arg(size.costLines)
                               .arg(size.machines * size.monthYears * 12)
                               .arg(size.machines * size.historyRows)
                               .arg(server_.display())
                               .arg(seconds, 0, 'f', 1)));
    std::fflush(stdout);
}

ServerPark::~ServerPark()
{
    // The members go after this body, so the temporary directory is deleted only once the engine's
    // connections have been closed.
    dropDatabase();
}

void ServerPark::dropDatabase()
{
    // the engine's connections first: a database in use cannot be dropped gently
    engine::Session::defaultSession().closeDatabases();
    // Makes a second call harmless: a successful drop resets the flag.
    if (!created_)
        return;
    try {
        administer(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s);
        created_ = false;
    } catch (const std::exception& e) {
        // Only reported, because this runs in the destructor and while another exception is being
        // handled, where a new one would end the program or hide the first.
        std::fprintf(stderr, "engine_bench: %s\n", e.what());
    }
}

// `statement` holds %1 where the quoted database name goes; it is put into the text because SQL
// does not let a name be bound as a value.
void ServerPark::administer(const QString& statement) const
{
    // CREATE and DROP DATABASE run from the server's maintenance database
    engine::ServerAddress maintenance = server_;
    maintenance.database = u"postgres"_s;
    const QString name = u"bench-server-admin"_s;
    const QString sql = statement.arg(engine::Database::quoted(server_.database));
    // Keeps the error until the connection has been removed, so that a failed statement does not
    // leave its name registered for the next call.
    QString failure;
    {
        QSqlDatabase db = openServerConnection(name, maintenance);
        QSqlQuery q(db);
        q.exec(u"SET client_min_messages = warning"_s); // no notice of a missing database
        if (!q.exec(sql))
            failure = sql + u": "_s + q.lastError().text();
        // Lets go of the query's result before the connection is closed and its name removed.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
}

} // namespace bench
