/*
 * Times pieces of engine work beside plain QtSql that reads the same store, and collects one
 * result per letter asked for. Figures a, f and g each open data modules of their own and run
 * before the walks, while b to e share one module and one set of prepared statements. On the
 * engine side the position of the main table is shared state: the detail tables follow it, so each
 * side's first function puts it where the run needs it. The plain SELECTs are put together from
 * the layout definitions, so both sides read the same columns in the same key order. Query objects
 * have to be gone before the connections they run on are removed.
 */
#include "Figures.h"

#include "data/DataMod.h"
#include "data/Layouts.h"
#include "engine/Database.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;
using engine::Table;

namespace bench {

namespace {

// What the walks read goes here, so that no read can be left out.
qint64 sink = 0;

// Both names go through sqlTableName before they are compared, so callers can pass names such as
// "KfzVar.DB" with their ending. A name without a layout throws, which stops the run instead of
// timing a wrong query.
const engine::TableDef& tableDef(const QString& tableName)
{
    for (const engine::TableDef& def : data::tableDefs())
        if (engine::sqlTableName(def.name) == engine::sqlTableName(tableName))
            return def;
    throw std::runtime_error("no layout for " + tableName.toStdString());
}

// SELECT every column of a table in key order, as a developer would write it by hand.
QString selectAll(const QString& tableName, const QString& where = {})
{
    // The columns come in the order of def.fields, so callers may read by position; plainStart
    // takes column 0 as the machine's number.
    const engine::TableDef& def = tableDef(tableName);
    QStringList columns;
    for (const engine::FieldDef& f : def.fields)
        columns << engine::Database::quoted(f.name);
    QString sql = u"SELECT %1 FROM %2"_s.arg(
        columns.join(u", "_s), engine::Database::quoted(engine::sqlTableName(def.name)));
    // The condition goes in as it stands: the caller quotes its column names and binds a value to
    // each question mark.
    if (!where.isEmpty())
        sql += u" WHERE "_s + where;
    // The first index of the layout serves as the key. A table without indexes gets no ORDER BY,
    // and its rows come in whatever order the database chooses.
    if (!def.indexes.isEmpty()) {
        QStringList order;
        for (const QString& f : def.indexes.first().fields)
            order << engine::Database::quoted(f);
        sql += u" ORDER BY "_s + order.join(u", "_s);
    }
    return sql;
}

// Does nothing for a name that is not registered. PlainConnections needs that, because on a file
// store its two names are equal and the second call finds the connection already gone.
void removeConnection(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return;
    // The false keeps a closed connection from being opened just to be closed again. The temporary
    // handle dies at the end of this statement, so removeDatabase finds no handle in use.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

std::unique_ptr<QSqlQuery> prepare(const QSqlDatabase& db, const QString& sql)
{
    auto q = std::make_unique<QSqlQuery>(db);
    // Has to be set before the query runs. The driver then need not keep rows already passed, and
    // the result can be stepped through only once, from front to back.
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        throw std::runtime_error((sql + u": "_s + q->lastError().text()).toStdString());
    return q;
}

void run(QSqlQuery& q)
{
    // The message carries the SQL text, since one walk function serves many statements.
    if (!q.exec())
        throw std::runtime_error((q.lastQuery() + u": "_s + q.lastError().text()).toStdString());
}

// Steps through the result, reading every value as text when asked; returns the rows.
qint64 walk(QSqlQuery& q, bool readAll)
{
    run(q);
    qint64 rows = 0;
    // Can be asked only after run(), when the result's columns are known. With readAll false it
    // stays 0, so the rows are stepped through but no value is fetched.
    const int columns = readAll ? q.record().count() : 0;
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            sink += q.value(i).toString().size();
        ++rows;
    }
    // Gives up the result but keeps the prepared statement, so the next walk can bind new values
    // and run it again.
    q.finish();
    return rows;
}

qint64 readFields(const Table& table)
{
    for (int i = 0; i < table.fieldCount(); ++i)
        sink += table.field(i)->asString().size();
    // Counts as one row, so that callers can add up their row count and read the record in one
    // expression.
    return 1;
}

// All of them lie within 1995 to 2020, the years fillCostLines spreads its lines over. They are
// text because the park stores Jahr as text and the plain side binds them to it.
const QStringList yearsToFilter{u"2004"_s, u"1995"_s, u"1998"_s, u"2001"_s, u"2007"_s, u"2010"_s,
                                u"2013"_s, u"2016"_s, u"2019"_s, u"2020"_s, u"1996"_s};

// The eleven tables of a start, as plain SQL: the main table's first machine and its count,
// the first machine's details, the small tables, the private ones from the private
// connection.
qint64 plainStart(const PlainConnections& plain)
{
    const QSqlDatabase db = plain.shared();
    qint64 rows = 0;
    QString first;
    {
        // The LIMIT follows the ORDER BY of selectAll, so this is the first machine by key and not
        // just any row.
        auto q = prepare(db, selectAll(u"KfzStamm.db"_s) + u" LIMIT 1"_s);
        run(*q);
        // With no machine in the table, first stays empty and the detail queries below find no
        // rows.
        if (q->next()) {
            for (int i = 0; i < q->record().count(); ++i)
                sink += q->value(i).toString().size();
            first = q->value(0).toString();
        }
        // Only this count enters rows; the machine read above is not added a second time.
        auto count = prepare(db, u"SELECT COUNT(*) FROM \"kfzstamm\""_s);
        run(*count);
        if (count->next())
            rows += count->value(0).toLongLong();
    }
    for (const QString& table : {u"KfzVar.DB"_s, u"KfzMonat.DB"_s}) {
        auto q = prepare(db, selectAll(table, u"\"IdentNummer\" = ?"_s));
        q->bindValue(0, first);
        rows += walk(*q, false);
    }
    {
        auto q = prepare(db, selectAll(u"KfzHisto.DB"_s, u"\"KfzNr\" = ?"_s));
        // KfzNr holds 10 characters, so the number is cut to fit. The bench's own numbers have 7,
        // as in M000001, and pass unchanged.
        q->bindValue(0, first.left(10));
        rows += walk(*q, false);
    }
    for (const QString& table :
         {u"TerminKz.db"_s, u"Termine.DB"_s, u"Kfzsyspr.DB"_s, u"Kfzsyste.DB"_s, u"KfzGruppe.db"_s,
          u"HILFE.DB"_s, u"KfzStort.db"_s}) {
        // These two tables live in the private file. On a file store priv() and shared() name the
        // same connection, so the choice matters only with a server.
        const bool privat = table == u"Termine.DB"_s || table == u"Kfzsyspr.DB"_s;
        auto q = prepare(privat ? plain.priv() : db, selectAll(table));
        rows += walk(*q, false);
    }
    return rows;
}

} // namespace

// On a file store both names are the same and a single connection is opened, on privateFile; that
// works because Store::file puts one path into both members. With a server the suffix keeps the
// names apart, and onServer() tells the two cases by that difference.
PlainConnections::PlainConnections(const Store& store, const QString& name)
    : sharedName_(name), privateName_(store.onServer() ? name + u"-privat"_s : name)
{
    if (store.onServer())
        openServerConnection(sharedName_, store.server);
    // Kept outside the block so that the handle is destroyed before the connections are removed.
    // The clean-up has to happen here, as no destructor runs for an object whose constructor
    // throws.
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, privateName_);
        db.setDatabaseName(store.privateFile);
        if (!db.open())
            failure = store.privateFile + u": "_s + db.lastError().text();
    }
    if (!failure.isEmpty()) {
        removeConnection(sharedName_);
        removeConnection(privateName_);
        throw std::runtime_error(failure.toStdString());
    }
}

PlainConnections::~PlainConnections()
{
    removeConnection(sharedName_);
    removeConnection(privateName_);
}

// The results come in the order a, f, g, b, c, d, e, whatever the order of letters in `only`.
// Letters that name no figure are ignored.
QList<Figure> runFigures(const Store& store, const ParkSize& size, int runs, const QString& only)
{
    auto wanted = [&](QChar letter) { return only.isEmpty() || only.contains(letter); };
    QList<Figure> figures;

    if (wanted(u'a')) {
        // Made by the second function and deleted by the third, so the two must be called in
        // pairs.
        TDataModule1* module = nullptr;
        Side engineSide{[] {},
                        [&] {
                            module = new TDataModule1;
                            for (Table* t : module->startTables())
                                if (!t->isActive())
                                    throw std::runtime_error("the data module could not open " +
                                                             t->objectName().toStdString());
                            readFields(*module->TTblMain);
                            qint64 rows = 0;
                            // Adds record counts, as plainStart does, and not the rows read on the
                            // way.
                            for (Table* t : module->startTables())
                                rows += t->recordCount();
                            return rows;
                        },
                        [&] {
                            delete module;
                            module = nullptr;
                            // the program ends here; the next start opens a new connection
                            engine::Session::defaultSession().closeDatabases();
                        }};
        // emplace opens the connections and reset closes and removes them, which frees their names
        // for the next run. The queries of plainStart are local to it and are gone by then.
        std::optional<PlainConnections> start;
        Side plainSide{[] {},
                       [&] {
                           start.emplace(store, u"bench-plain-start"_s);
                           return plainStart(*start);
                       },
                       [&] { start.reset(); }};
        figures << compare(u"(a) start: data module, first machine, counts"_s, runs, engineSide,
                           plainSide);
    }
    // before the walks' data module: the figure makes one of its own
    if (wanted(u'f'))
        figures << dueScanFigure(store, runs);
    if (wanted(u'g'))
        figures << fleetFigure(store, size, runs); // its own data module, gone before the next
    // Without this a data module would be opened although no walk needs it.
    if (!(wanted(u'b') || wanted(u'c') || wanted(u'd') || wanted(u'e')))
        return figures;

    // one data module and one plain connection for the walks
    TDataModule1 module;
    for (Table* t : module.startTables())
        if (!t->isActive())
            throw std::runtime_error("the data module could not open " +
                                     t->objectName().toStdString());
    Table* main = module.TTblMain;
    Table* costs = module.TTblVarKosten;
    Table* months = module.TTblMonatKosten;
    Table* history = module.TTblHistorie;
    PlainConnections connections(store, u"bench-plain"_s);
    const QSqlDatabase plain = connections.shared();
    const QString heavy = machineId(size.heavyMachine);
    {
        // Prepared once and bound anew for each use. They are declared after the connections, so
        // they are destroyed first.
        auto allMachines = prepare(plain, selectAll(u"KfzStamm.db"_s));
        auto costLines = prepare(plain, selectAll(u"KfzVar.DB"_s, u"\"IdentNummer\" = ?"_s));
        auto monthRows = prepare(plain, selectAll(u"KfzMonat.DB"_s, u"\"IdentNummer\" = ?"_s));
        auto historyRows = prepare(plain, selectAll(u"KfzHisto.DB"_s, u"\"KfzNr\" = ?"_s));
        auto yearLines =
            prepare(plain, selectAll(u"KfzVar.DB"_s, u"\"IdentNummer\" = ? AND \"Jahr\" = ?"_s));

        if (wanted(u'b')) {
            Side engineSide{[&] { main->refresh(); },
                            [&] {
                                qint64 rows = 0;
                                for (main->first(); !main->eof(); main->next())
                                    rows += readFields(*main);
                                return rows;
                            }};
            Side plainSide{[] {}, [&] { return walk(*allMachines, true); }};
            figures << compare(u"(b) walk TTblMain, every field as text"_s, runs, engineSide,
                               plainSide);
        }

        // as many moves as the park has machines after the first, at most 1,000
        const int moves = std::min(1000, size.machines - 1);
        if (wanted(u'c')) {
            Side engineSide{[&] { main->first(); },
                            [&] {
                                qint64 rows = 0;
                                for (int i = 0; i < moves; ++i) {
                                    main->next();
                                    // No detail table is positioned by hand: the move of main
                                    // selects their rows, and the counts correspond to the rows
                                    // the plain side walks.
                                    rows += costs->recordCount() + months->recordCount() +
                                            history->recordCount();
                                }
                                return rows;
                            }};
            Side plainSide{[] {},
                           [&] {
                               qint64 rows = 0;
                               // The engine side starts on machine 1, so its first move reaches
                               // machine 2. With 1,000 moves the numbers run from M000002 to
                               // M001001.
                               for (int n = 2; n < 2 + moves; ++n) {
                                   const QString id = machineId(n);
                                   costLines->bindValue(0, id);
                                   rows += walk(*costLines, false);
                                   monthRows->bindValue(0, id);
                                   rows += walk(*monthRows, false);
                                   historyRows->bindValue(0, id.left(10));
                                   rows += walk(*historyRows, false);
                               }
                               return rows;
                           }};
            figures << compare(u"(c) %1 machine moves, 3 details following"_s.arg(moves), runs,
                               engineSide, plainSide);
        }

        if (wanted(u'd')) {
            Side engineSide{[&] { main->first(); },
                            [&] {
                                // Moving the main table is what brings this machine's lines into
                                // costs, so the search belongs to the work and a miss must not
                                // pass as an empty walk.
                                if (!main->findKey({heavy}))
                                    throw std::runtime_error(
                                        "findKey did not find the heavy machine");
                                qint64 rows = 0;
                                for (costs->first(); !costs->eof(); costs->next())
                                    rows += readFields(*costs);
                                return rows;
                            }};
            Side plainSide{[] {},
                           [&] {
                               costLines->bindValue(0, heavy);
                               return walk(*costLines, true);
                           }};
            figures << compare(u"(d) cost lines of %1, every field as text"_s.arg(heavy), runs,
                               engineSide, plainSide);
        }

        if (wanted(u'e')) {
            Side engineSide{[&] {
                                // The lines to be filtered are those of the current machine, and
                                // figure e may run alone, so the position cannot be left over from
                                // figure d.
                                main->findKey({heavy});
                                costs->setFiltered(false);
                            },
                            [&] {
                                qint64 rows = 0;
                                for (const QString& year : yearsToFilter) {
                                    // The first function has switched the filter off, so only the
                                    // first year starts from unfiltered lines; later years replace
                                    // the text of a filter already in use.
                                    costs->setFilter(u"Jahr = "_s + year);
                                    costs->setFiltered(true);
                                    for (costs->first(); !costs->eof(); costs->next())
                                        ++rows;
                                }
                                // The sum over all eleven years, like the plain side's.
                                return rows;
                            },
                            [&] { costs->setFiltered(false); }};
            Side plainSide{[] {},
                           [&] {
                               qint64 rows = 0;
                               for (const QString& year : yearsToFilter) {
                                   yearLines->bindValue(0, heavy);
                                   yearLines->bindValue(1, year);
                                   rows += walk(*yearLines, false);
                               }
                               return rows;
                           }};
            figures << compare(
                u"(e) year filter on those lines, %1 years"_s.arg(yearsToFilter.size()), runs,
                engineSide, plainSide);
        }
    }
    return figures;
}

} // namespace bench
