// Figure g: the fleet computation of the domain layer over the whole park beside the plain SQL
// that gives the same figures.

#include "Figures.h"

#include "data/DataMod.h"
#include "data/Festkomma.h"
#include "data/Kinds.h"
#include "domain/Fuhrpark.h"
#include "engine/Database.h"
#include "engine/Table.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace bench {

namespace {

// The amounts of a work-table row and the month-row amounts they sum, in the order of
// domain::FuhrparkBetraege: the total, the eight cost kinds, the litres.
QStringList betraege(QString data::Kostenart::*feld)
{
    QStringList out{u"GesamtKosten"_s};
    for (const data::Kostenart& art : data::Kostenarten())
        out << art.*feld;
    out << u"VerbrauchLiter"_s;
    return out;
}
const QStringList arbeitsBetraege = betraege(&data::Kostenart::fuhrparkFeld);
const QStringList monatsBetraege = betraege(&data::Kostenart::monatsFeld);

using Betraege = std::array<qint64, 10>; // ten-thousandths

[[noreturn]] void fail(const QString& what, const QSqlError& error)
{
    throw std::runtime_error((what + u": "_s + error.text()).toStdString());
}

Betraege zaehler(const domain::FuhrparkBetraege& b)
{
    Betraege out{b.gesamtKosten.zaehler()};
    for (std::size_t art = 0; art < b.kosten.size(); ++art)
        out[1 + art] = b.kosten[art].zaehler();
    out[9] = b.verbrauchLiter.zaehler();
    return out;
}

// The same figures by hand: the month rows summed per machine in one GROUP BY, joined to the
// machines, each sum taken to ten-thousandths, the rows inserted in one transaction of the
// private file, the park totals added up.
class PlainFleet {
public:
    explicit PlainFleet(const Store& store) : plain_(store, u"bench-plain-fleet"_s)
    {
        QStringList sums, columns;
        for (int i = 0; i < monatsBetraege.size(); ++i) {
            sums << u"SUM(\"%1\") AS s%2"_s.arg(monatsBetraege[i]).arg(i);
            columns << u"m.s%1"_s.arg(i);
        }
        select_ =
            u"SELECT k.\"IdentNummer\", k.\"Bezeichnung1\", k.\"Gruppe\", k.\"Standort\", "
            "%1 FROM kfzstamm k LEFT JOIN (SELECT \"IdentNummer\" AS ident, %2 "
            "FROM kfzmonat GROUP BY \"IdentNummer\") m ON m.ident = k.\"IdentNummer\" "
            "ORDER BY k.\"IdentNummer\", k.rowid"_s.arg(columns.join(u", "_s), sums.join(u", "_s));
        QStringList insertColumns{u"\"KfzNr\""_s, u"\"Info\""_s, u"\"Gruppe\""_s,
                                  u"\"Kostenstelle\""_s};
        for (const QString& f : arbeitsBetraege)
            insertColumns << u"\"%1\""_s.arg(f);
        insert_ = u"INSERT INTO kfzfukst (%1) VALUES (?%2)"_s.arg(insertColumns.join(u", "_s),
                                                                  u", ?"_s.repeated(13));
    }
    // Computes and writes the work table; returns the rows. `rows` and `totals` receive the
    // amounts in ten-thousandths.
    qint64 run(QList<Betraege>* rows = nullptr, Betraege* totals = nullptr)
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
        std::array<Festkomma, 10> sum;
        qint64 count = 0;
        while (select.next()) {
            insert.bindValue(0, select.value(0).toString().left(10));
            for (int i = 1; i < 4; ++i)
                insert.bindValue(i, select.value(i));
            Betraege amounts{};
            for (int i = 0; i < 10; ++i) {
                Festkomma amount; // the machine's sum to ten-thousandths
                amount.addiere(select.value(4 + i).toDouble());
                amounts[std::size_t(i)] = amount.zaehler();
                insert.bindValue(4 + i, amount.wert());
                sum[std::size_t(i)].addiere(amount.wert());
            }
            if (!insert.exec())
                fail(insert_, insert.lastError());
            if (rows)
                rows->append(amounts);
            ++count;
        }
        if (!db.commit())
            fail(u"COMMIT"_s, db.lastError());
        if (totals)
            for (std::size_t i = 0; i < sum.size(); ++i)
                (*totals)[i] = sum[i].zaehler();
        sink_ += sum[0].zaehler();
        return count;
    }

    // Each machine's amounts as a walk over its month rows adds them: doubles, row by row in
    // key order on a file (a server's SUM adds in its plan's order), the park totals in
    // Festkomma; all of them as the window shows them, with two decimals.
    QStringList walkTexts()
    {
        QStringList totals;
        for (const QString& f : monatsBetraege)
            totals << (plain_.onServer() ? u"COALESCE(SUM(m.\"%1\"), 0)"_s : u"TOTAL(m.\"%1\")"_s)
                          .arg(f);
        const QString sql =
            u"SELECT %1 FROM kfzstamm s LEFT JOIN kfzmonat m ON m.\"IdentNummer\" = "
            "s.\"IdentNummer\" GROUP BY s.rowid ORDER BY s.\"IdentNummer\", s.rowid"_s.arg(
                totals.join(u", "_s));
        QSqlQuery select(plain_.shared());
        select.setForwardOnly(true);
        if (!select.exec(sql))
            fail(sql, select.lastError());
        QStringList texts;
        std::array<Festkomma, 9> sums;
        double litres = 0;
        while (select.next()) {
            for (int i = 0; i < 10; ++i)
                texts << FestkommaText(select.value(i).toDouble(), 2);
            for (std::size_t i = 0; i < sums.size(); ++i)
                sums[i].addiere(select.value(int(i)).toDouble());
            litres += select.value(9).toDouble();
        }
        for (const Festkomma& s : sums)
            texts << FestkommaText(s);
        texts << FestkommaText(litres, 2);
        return texts;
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
    PlainFleet plain(store);

    engine::Table* arbeit = module.TTblFuhrparkKosten;
    domain::FuhrparkGeschrieben geschrieben;
    auto domainRun = [&] {
        const domain::Fuhrpark park = domain::fuhrparkBerechnen(module, domain::Zeitraum::alle());
        geschrieben = domain::fuhrparkSchreiben(*arbeit, park);
        if (geschrieben.fehler)
            std::rethrow_exception(geschrieben.fehler);
        return park;
    };
    Side domainSide{[] {}, [&] { return qint64(domainRun().zeilen.size()); }};
    Side plainSide{[] {}, [&] { return plain.run(); }};
    Figure figure =
        compare(u"(g) fleet computation 'Alle' over the whole park"_s, runs, domainSide, plainSide);

    // Both ways must give the same amounts, row by row and in total, to the ten-thousandth,
    // and the work table must hold them.
    QList<Betraege> expected;
    Betraege expectedTotals{};
    plain.run(&expected, &expectedTotals);
    const domain::Fuhrpark park = domainRun();
    if (park.zeilen.size() != size.machines || expected.size() != size.machines ||
        arbeit->recordCount() != size.machines || geschrieben.zeilen != size.machines)
        throw std::runtime_error("fleet figure: not one row per machine");
    QList<const engine::Field*> fields;
    for (const QString& f : arbeitsBetraege)
        fields << arbeit->fieldByName(f);
    for (int row = 0; row < size.machines; ++row) {
        const Betraege got = zaehler(park.zeilen[row].betraege);
        for (int i = 0; i < 10; ++i) {
            const double stored = arbeit->storedValueAt(row, *fields[i]).toDouble();
            if (got[std::size_t(i)] != expected[row][std::size_t(i)] ||
                stored != double(expected[row][std::size_t(i)]) / 10000.0)
                throw std::runtime_error(
                    u"fleet figure: row %1, %2 differs from plain SQL: %3 (stored %4) against %5"_s
                        .arg(row)
                        .arg(arbeitsBetraege[i])
                        .arg(got[std::size_t(i)])
                        .arg(stored, 0, 'g', 17)
                        .arg(expected[row][std::size_t(i)])
                        .toStdString());
        }
    }
    if (zaehler(park.summen) != expectedTotals || zaehler(geschrieben.summen) != expectedTotals)
        throw std::runtime_error("fleet figure: the park totals differ from plain SQL");

    // And the figures the window shows are those a walk adding doubles gives.
    QStringList texts;
    for (const domain::FuhrparkZeile& z : park.zeilen) {
        texts << FestkommaText(z.betraege.gesamtKosten.wert(), 2);
        for (const Festkomma& k : z.betraege.kosten)
            texts << FestkommaText(k.wert(), 2);
        texts << FestkommaText(z.betraege.verbrauchLiter.wert(), 2);
    }
    texts << FestkommaText(park.summen.gesamtKosten);
    for (const Festkomma& k : park.summen.kosten)
        texts << FestkommaText(k);
    texts << FestkommaText(park.summen.verbrauchLiter.wert(), 2);
    const QStringList walked = plain.walkTexts();
    if (texts != walked) {
        for (int i = 0; i < texts.size() && i < walked.size(); ++i)
            if (texts[i] != walked[i])
                throw std::runtime_error(
                    u"fleet figure: figure %1 shows %2, a walk gives %3"_s.arg(i)
                        .arg(texts[i], walked[i])
                        .toStdString());
        throw std::runtime_error("fleet figure: not as many figures as a walk gives");
    }
    return figure;
}

} // namespace bench
