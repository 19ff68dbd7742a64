// Figure f: the due-appointment list "Alle" over the whole park, as the window builds it,
// beside the same work in plain QtSql.

#include "Figures.h"

#include "appointments/TerminFormular.h"
#include "data/DataMod.h"
#include "engine/Table.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace bench {

namespace {

void check(bool ok, const QSqlQuery& q)
{
    if (!ok)
        throw std::runtime_error((q.lastQuery() + u": "_s + q.lastError().text()).toStdString());
}

// The appointment columns in the order the due test takes them; the last is the hours limit.
const QStringList termine{
    u"TÜVTermin"_s,     u"UVVTermin"_s,     u"WartungKleinTermin"_s, u"WartungGrossTermin"_s,
    u"FreierTermin1"_s, u"FreierTermin2"_s, u"FreierTermin3"_s,      u"BetriebsstundenTermin"_s};

QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names)
        quoted << u'"' + n + u'"';
    return quoted.join(u", "_s);
}

// What a developer writes by hand: empty the work table, read the machines in key order,
// test each appointment against the reference date (ISO dates compare as text) and insert
// the due rows, all in one transaction of the private file. Returns the rows inserted.
qint64 plainScan(const PlainConnections& plain, const QDate& stichtag)
{
    QSqlDatabase db = plain.priv();
    const QString heute = stichtag.toString(Qt::ISODate);
    const QStringList kopf{u"IdentNummer"_s, u"Gruppe"_s, u"Bezeichnung1"_s};
    if (!db.transaction())
        throw std::runtime_error("BEGIN: " + db.lastError().text().toStdString());
    QSqlQuery leeren(db);
    check(leeren.exec(u"DELETE FROM termine"_s), leeren);
    QSqlQuery maschinen(plain.shared());
    maschinen.setForwardOnly(true);
    check(maschinen.exec(
              u"SELECT %1, \"Betriebsstunden\" FROM kfzstamm ORDER BY \"IdentNummer\""_s.arg(
                  quotedList(kopf + termine))),
          maschinen);
    QSqlQuery zeile(db);
    QStringList marken;
    for (qsizetype i = 0; i < kopf.size() + termine.size(); ++i)
        marken << u"?"_s;
    check(zeile.prepare(u"INSERT INTO termine (%1) VALUES (%2)"_s.arg(quotedList(kopf + termine),
                                                                      marken.join(u", "_s))),
          zeile);
    const int stunden = int(kopf.size() + termine.size());
    qint64 rows = 0;
    while (maschinen.next()) {
        bool faellig = false;
        for (int t = 0; t < termine.size(); ++t) {
            const int spalte = int(kopf.size()) + t;
            const QVariant wert = maschinen.value(spalte);
            bool dieser = false;
            if (!wert.isNull()) {
                if (t + 1 < termine.size())
                    dieser = wert.toString() <= heute;
                else
                    dieser = maschinen.value(stunden).toDouble() >= wert.toDouble();
            }
            zeile.bindValue(spalte, dieser ? wert : QVariant());
            faellig = faellig || dieser;
        }
        if (!faellig)
            continue;
        for (int k = 0; k < kopf.size(); ++k)
            zeile.bindValue(k, maschinen.value(k));
        check(zeile.exec(), zeile);
        ++rows;
    }
    maschinen.finish();
    if (!db.commit())
        throw std::runtime_error("COMMIT: " + db.lastError().text().toStdString());
    return rows;
}

} // namespace

Figure dueScanFigure(const Store& store, int runs)
{
    TDataModule1 module;
    for (engine::Table* t : module.startTables())
        if (!t->isActive())
            throw std::runtime_error("the data module could not open " +
                                     t->objectName().toStdString());
    TTerminFormular fenster;
    fenster.show();
    QCoreApplication::processEvents(); // the list of the first showing
    Side engineSide{[] {},
                    [&] {
                        fenster.TRadioGrpTermineClick();
                        return qint64(module.TTblTermine->recordCount());
                    },
                    [] { QCoreApplication::processEvents(); }};

    Figure figure;
    {
        PlainConnections plain(store, u"bench-plain-termine"_s);
        {
            QSqlQuery pragma(plain.priv());
            check(pragma.exec(u"PRAGMA synchronous=FULL"_s), pragma); // as the engine writes
        }
        Side plainSide{[] {}, [&] { return plainScan(plain, fenster.Stichtag()); }};
        figure = compare(u"(f) due scan 'Alle' over the whole park"_s, runs, engineSide, plainSide);
    }
    fenster.hide();
    return figure;
}

} // namespace bench
