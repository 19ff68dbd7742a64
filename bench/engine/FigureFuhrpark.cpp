// Figure g: the fleet-cost window's computation over the whole park beside the plain SQL
// that gives the same figures.

#include "Figures.h"

#include "data/DataMod.h"
#include "data/Festkomma.h"
#include "engine/Database.h"
#include "engine/Table.h"
#include "fleetcosts/FuhrparkKostenFormular.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace bench {

namespace {

// The amounts of a work-table row, in the order both sides write them.
const QStringList arbeitsBetraege{
    u"GesamtKosten"_s,       u"VerbrauchKosten"_s, u"ReparaturKosten"_s, u"WartungKosten"_s,
    u"UntersuchungKosten"_s, u"ReifenKosten"_s,    u"SonstigeKosten"_s,  u"Sonstige2Kosten"_s,
    u"Sonstige3Kosten"_s,    u"VerbrauchLiter"_s};
const QStringList monatsBetraege{
    u"GesamtKosten"_s,        u"Benzinkosten"_s,  u"Reparaturkosten"_s, u"Wartungskosten"_s,
    u"Untersuchungskosten"_s, u"Reifenkosten"_s,  u"Sonstigekosten1"_s, u"Sonstigekosten2"_s,
    u"Sonstigekosten3"_s,     u"VerbrauchLiter"_s};

[[noreturn]] void fail(const QString& what, const QSqlError& error)
{
    throw std::runtime_error((what + u": "_s + error.text()).toStdString());
}

// The same figures by hand: one GROUP BY over machines and month rows, the rows inserted in
// one transaction of the private file, the park totals in fixed point.
class PlainFleet {
public:
    explicit PlainFleet(const Store& store) : plain_(store, u"bench-plain-fleet"_s)
    {
        // a server groups by every column it shows (its key is the row id, not the number)
        // and knows no TOTAL
        QStringList totals;
        for (const QString& f : monatsBetraege)
            totals << (plain_.onServer() ? u"COALESCE(SUM(m.\"%1\"), 0)"_s : u"TOTAL(m.\"%1\")"_s)
                          .arg(f);
        select_ = u"SELECT s.\"IdentNummer\", s.\"Bezeichnung1\", s.\"Gruppe\", s.\"Standort\", %1 "
                  "FROM kfzstamm s LEFT JOIN kfzmonat m ON m.\"IdentNummer\" = s.\"IdentNummer\" "
                  "GROUP BY %2 ORDER BY s.\"IdentNummer\""_s.arg(
                      totals.join(u", "_s),
                      plain_.onServer()
                          ? u"s.\"IdentNummer\", s.\"Bezeichnung1\", s.\"Gruppe\", s.\"Standort\""_s
                          : u"s.\"IdentNummer\""_s);
        QStringList columns{u"\"KfzNr\""_s, u"\"Info\""_s, u"\"Gruppe\""_s, u"\"Kostenstelle\""_s};
        for (const QString& f : arbeitsBetraege)
            columns << u"\"%1\""_s.arg(f);
        insert_ = u"INSERT INTO kfzfukst (%1) VALUES (?%2)"_s.arg(columns.join(u", "_s),
                                                                  u", ?"_s.repeated(13));
    }
    // Computes and writes the work table; returns the rows. `rows` receives the amounts.
    qint64 run(QList<std::array<double, 10>>* rows = nullptr)
    {
        QSqlDatabase db = plain_.priv();
        if (!db.transaction())
            fail(u"BEGIN"_s, db.lastError());
        QSqlQuery clear(db);
        if (!clear.exec(u"DELETE FROM kfzfukst"_s))
            fail(u"DELETE"_s, clear.lastError());
        QSqlQuery select(plain_.shared());
        select.setForwardOnly(true);
        QSqlQuery insert(db);
        if (!select.exec(select_))
            fail(select_, select.lastError());
        if (!insert.prepare(insert_))
            fail(insert_, insert.lastError());
        std::array<Festkomma, 9> totals;
        double litres = 0;
        qint64 count = 0;
        while (select.next()) {
            insert.bindValue(0, select.value(0).toString().left(10));
            for (int i = 1; i < 4; ++i)
                insert.bindValue(i, select.value(i));
            std::array<double, 10> amounts{};
            for (int i = 0; i < 10; ++i) {
                amounts[std::size_t(i)] = select.value(4 + i).toDouble();
                insert.bindValue(4 + i, amounts[std::size_t(i)]);
            }
            if (!insert.exec())
                fail(insert_, insert.lastError());
            for (std::size_t i = 0; i < totals.size(); ++i)
                totals[i].addiere(amounts[i]);
            litres += amounts[9];
            if (rows)
                rows->append(amounts);
            ++count;
        }
        if (!db.commit())
            fail(u"COMMIT"_s, db.lastError());
        sink_ += totals[0].zaehler() + qint64(litres);
        return count;
    }

private:
    PlainConnections plain_;
    QString select_, insert_;
    qint64 sink_ = 0;
};

} // namespace

Figure fleetFigure(const Store& store, const ParkSize& size, int runs)
{
    TDataModule1 module;
    for (engine::Table* t : module.startTables())
        if (!t->isActive())
            throw std::runtime_error("the data module could not open " +
                                     t->objectName().toStdString());
    TFuhrparkKostenFormular fenster(u"2020"_s, 12);
    fenster.setItemIndex(0); // "Alle"
    PlainFleet plain(store);

    engine::Table* arbeit = module.TTblFuhrparkKosten;
    Side engineSide{[] {},
                    [&] {
                        fenster.BerechneFuhrparkKosten();
                        return qint64(arbeit->recordCount());
                    }};
    Side plainSide{[] {}, [&] { return plain.run(); }};
    Figure figure =
        compare(u"(g) fleet computation 'Alle' over the whole park"_s, runs, engineSide, plainSide);

    // Both ways must give the same doubles, row by row: the engine adds each machine's month
    // rows in key order as the plain TOTAL over the join does. A server's SUM adds a group's
    // rows in the order its plan meets them, so there the last bits may differ; the amounts
    // must still agree to far less than a cent.
    const double tolerance = store.onServer() ? 1e-6 : 0.0;
    QList<std::array<double, 10>> expected;
    plain.run(&expected);
    fenster.BerechneFuhrparkKosten();
    if (arbeit->recordCount() != size.machines || expected.size() != size.machines)
        throw std::runtime_error("fleet figure: not one row per machine");
    QList<const engine::Field*> fields;
    for (const QString& f : arbeitsBetraege)
        fields << arbeit->fieldByName(f);
    for (int row = 0; row < arbeit->recordCount(); ++row)
        for (int i = 0; i < 10; ++i)
            if (std::abs(arbeit->storedValueAt(row, *fields[i]).toDouble() -
                         expected[row][std::size_t(i)]) > tolerance)
                throw std::runtime_error(
                    u"fleet figure: row %1, %2 differs from plain SQL: %3 against %4"_s.arg(row)
                        .arg(arbeitsBetraege[i])
                        .arg(arbeit->storedValueAt(row, *fields[i]).toDouble(), 0, 'g', 17)
                        .arg(expected[row][std::size_t(i)], 0, 'g', 17)
                        .toStdString());
    return figure;
}

} // namespace bench
