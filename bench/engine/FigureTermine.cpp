// Figure f: the due-appointment list "Alle" over the whole park, as the domain layer reads it
// for the due window, the calendar and the command line, beside the best plain QtSql for it.

#include "Figures.h"

#include "data/DataMod.h"
#include "domain/Namen.h"
#include "domain/Termine.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace bench {

namespace {

void check(bool ok, const QSqlQuery& q)
{
    if (!ok)
        throw std::runtime_error((q.lastQuery() + u": "_s + q.lastError().text()).toStdString());
}

// The date appointments; the hours limit is tested on its own.
const QStringList daten{u"TÜVTermin"_s,          u"UVVTermin"_s,     u"WartungKleinTermin"_s,
                        u"WartungGrossTermin"_s, u"FreierTermin1"_s, u"FreierTermin2"_s,
                        u"FreierTermin3"_s};

QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names)
        quoted << u'"' + n + u'"';
    return quoted.join(u", "_s);
}

// One machine of the plain list: its texts and the due values by column.
struct PlainRow {
    QString ident, gruppe, bezeichnung, standort;
    std::vector<std::pair<int, QDate>> dates;
    double limit = -1; // -1: not due
};

// What a developer writes by hand: one SELECT whose WHERE holds the due tests (ISO dates
// compare as text), in key order, each row's due values read into a list. Returns its rows.
qint64 plainScan(const PlainConnections& plain, const QDate& stichtag, std::vector<PlainRow>& rows)
{
    const QString heute = stichtag.toString(Qt::ISODate);
    const QStringList kopf{u"IdentNummer"_s, u"Gruppe"_s,          u"Bezeichnung1"_s,
                           u"Standort"_s,    u"Betriebsstunden"_s, u"BetriebsstundenTermin"_s};
    QStringList where;
    for (const QString& d : daten)
        where << u"\"%1\" <= ?"_s.arg(d);
    where << u"(\"BetriebsstundenTermin\" IS NOT NULL AND "
             "COALESCE(\"Betriebsstunden\", 0) >= \"BetriebsstundenTermin\")"_s;
    QSqlQuery q(plain.shared());
    q.setForwardOnly(true);
    check(q.prepare(u"SELECT %1 FROM kfzstamm WHERE %2 ORDER BY \"IdentNummer\""_s.arg(
              quotedList(kopf + daten), where.join(u" OR "_s))),
          q);
    for (int i = 0; i < int(daten.size()); ++i)
        q.bindValue(i, heute);
    check(q.exec(), q);
    rows.clear();
    const int ersteDatum = int(kopf.size());
    while (q.next()) {
        PlainRow row;
        row.ident = q.value(0).toString();
        row.gruppe = q.value(1).toString();
        row.bezeichnung = q.value(2).toString();
        row.standort = q.value(3).toString();
        const QVariant limit = q.value(5);
        if (!limit.isNull() && q.value(4).toDouble() >= limit.toDouble())
            row.limit = limit.toDouble();
        for (int t = 0; t < int(daten.size()); ++t) {
            const QVariant wert = q.value(ersteDatum + t);
            if (!wert.isNull() && wert.toString() <= heute)
                row.dates.emplace_back(t, QDate::fromString(wert.toString(), Qt::ISODate));
        }
        rows.push_back(std::move(row));
    }
    return qint64(rows.size());
}

} // namespace

Figure dueScanFigure(const Store& store, int runs)
{
    TDataModule1 module;
    for (engine::Table* t : module.startTables())
        if (!t->isActive())
            throw std::runtime_error("the data module could not open " +
                                     t->objectName().toStdString());
    const QDate stichtag = QDate::currentDate();
    engine::Database& db = engine::Session::defaultSession().database(u"Kestrova"_s);
    domain::FaelligeTermine liste;
    Side engineSide{[] {},
                    [&] {
                        liste = domain::faelligeTermine(
                            db, domain::alleTerminarten, stichtag,
                            domain::namenLesen(*module.TTblEinstellungenAllgem));
                        return qint64(liste.maschinen.size());
                    }};

    Figure figure;
    {
        PlainConnections plain(store, u"bench-plain-termine"_s);
        std::vector<PlainRow> rows;
        Side plainSide{[] {}, [&] { return plainScan(plain, stichtag, rows); }};
        figure = compare(u"(f) due scan 'Alle' over the whole park (domain)"_s, runs, engineSide,
                         plainSide);
    }
    return figure;
}

} // namespace bench
