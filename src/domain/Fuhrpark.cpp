#include "domain/Fuhrpark.h"

#include "data/DataMod.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Filter.h"
#include "engine/Table.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace domain {

FuhrparkBetraege& FuhrparkBetraege::operator+=(const FuhrparkBetraege& andere)
{
    // added as the park totals always added a machine: checked against the count's limit
    gesamtKosten.addiere(andere.gesamtKosten.wert());
    for (std::size_t art = 0; art < kosten.size(); ++art)
        kosten[art].addiere(andere.kosten[art].wert());
    verbrauchLiter.addiere(andere.verbrauchLiter.wert());
    return *this;
}

namespace {

// What a move would do with a change being typed: post it, or drop it when nothing was typed.
void eingabeAbschliessen(engine::Table& tabelle)
{
    if (!tabelle.isEditing())
        return;
    tabelle.updateRecord();
    if (tabelle.isModified())
        tabelle.post();
    else
        tabelle.cancel();
}

// The month-row amounts in the order of FuhrparkBetraege: the total, the kinds, the litres.
QStringList monatsBetraege()
{
    QStringList felder{u"GesamtKosten"_s};
    for (const data::Kostenart& art : data::Kostenarten())
        felder << art.monatsFeld;
    felder << u"VerbrauchLiter"_s;
    return felder;
}

QString spalte(const engine::Table& tabelle, const QString& feld)
{
    return engine::Database::quoted(tabelle.fieldByName(feld)->fieldName());
}

// A machine's sum of one amount, rounded to ten-thousandths as the park totals have always
// taken each machine's sum; none (no rows, or only empty fields) is zero.
Festkomma gerundet(const QVariant& summe)
{
    Festkomma wert;
    if (!summe.isNull())
        wert.addiere(summe.toDouble());
    return wert;
}

} // namespace

Fuhrpark fuhrparkBerechnen(engine::Table& maschinen, engine::Table& monate,
                           const Zeitraum& zeitraum)
{
    eingabeAbschliessen(maschinen);
    eingabeAbschliessen(monate);
    const engine::Table::RowQuery sicht = maschinen.visibleRowsQuery();
    if (!monate.isActive())
        throw engine::DatabaseError(
            u"%1: Die Tabelle ist nicht geöffnet"_s.arg(monate.objectName()));
    engine::Database* db = maschinen.database();
    if (monate.database() != db)
        throw engine::DatabaseError(u"%1 und %2 liegen nicht in derselben Datenbank"_s.arg(
            maschinen.tableName(), monate.tableName()));

    // The month rows of the period, as the engine's filter compares them: each value a bound
    // parameter, in the type of its field.
    QList<engine::FilterCondition> bedingungen;
    if (zeitraum.art != Zeitraum::Art::Alle)
        bedingungen.append({u"AuswJahr"_s, engine::FilterCondition::Equal, zeitraum.jahr,
                            engine::FilterCondition::And});
    if (zeitraum.art == Zeitraum::Art::Monat)
        bedingungen.append({u"AuswMonatText"_s, engine::FilterCondition::Equal, zeitraum.monat,
                            engine::FilterCondition::None});
    const auto monatsFeld = [&monate](const QString& name) -> const engine::FieldDef* {
        const engine::Field* f = monate.findField(name);
        return f && f->isStored() ? &f->def() : nullptr;
    };
    QVariantList binds;
    const QString imZeitraum = engine::Filter::fromConditions(bedingungen).toSql(monatsFeld, binds);

    // Each machine's month rows summed by the store in one pass, then the machines the table
    // shows, each with its sums or none, in its order.
    QStringList summen;
    const QStringList betraege = monatsBetraege();
    for (int i = 0; i < betraege.size(); ++i)
        summen << u"SUM(%1) AS summe%2"_s.arg(spalte(monate, betraege[i])).arg(i);
    QStringList summenSpalten;
    for (int i = 0; i < betraege.size(); ++i)
        summenSpalten << u"m.summe%1"_s.arg(i);
    QStringList reihenfolge;
    for (const QString& s : sicht.order)
        reihenfolge << u"s."_s + s;
    const QString ident = spalte(maschinen, u"IdentNummer"_s);
    const QString monatsIdent = spalte(monate, u"IdentNummer"_s);
    const QString sql =
        u"SELECT s.%1, s.%2, s.%3, s.%4, %5 FROM %6 AS s LEFT JOIN "
        "(SELECT %7 AS monatsident, %8 FROM %9%10 GROUP BY %7) AS m "
        "ON m.monatsident = s.%1%11 ORDER BY %12"_s
            .arg(ident, spalte(maschinen, u"Bezeichnung1"_s), spalte(maschinen, u"Gruppe"_s),
                 spalte(maschinen, u"Standort"_s), summenSpalten.join(u", "_s), sicht.table,
                 monatsIdent, summen.join(u", "_s),
                 engine::Database::quoted(engine::sqlTableName(monate.tableName())))
            .arg(imZeitraum.isEmpty() ? QString() : u" WHERE "_s + imZeitraum,
                 sicht.condition.isEmpty() ? QString() : u" WHERE "_s + sicht.condition,
                 reihenfolge.join(u", "_s));
    binds << sicht.binds; // the period's placeholders come first in the text

    QSqlQuery q = db->statement(sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    db->exec(q);
    Fuhrpark park;
    while (q.next()) {
        FuhrparkZeile zeile;
        zeile.identNummer = q.value(0).toString();
        zeile.bezeichnung1 = q.value(1).toString();
        zeile.gruppe = q.value(2).toString();
        zeile.standort = q.value(3).toString();
        // A store adds a machine's rows in the order its plan meets them, which may change the
        // last bits of a double sum; rounded to ten-thousandths, amounts with cents come out
        // the same whatever the order.
        FuhrparkBetraege& b = zeile.betraege;
        b.gesamtKosten = gerundet(q.value(4));
        for (int art = 0; art < data::anzahlKostenarten; ++art)
            b.kosten[std::size_t(art)] = gerundet(q.value(5 + art));
        b.verbrauchLiter = gerundet(q.value(5 + data::anzahlKostenarten));
        park.summen += b;
        park.zeilen.append(std::move(zeile));
    }
    if (q.lastError().isValid())
        throw engine::DatabaseError(u"Datenbankfehler beim Lesen der Tabelle %1: %2"_s.arg(
            maschinen.tableName(), q.lastError().text()));
    return park;
}

Fuhrpark fuhrparkBerechnen(TDataModule1& daten, const Zeitraum& zeitraum)
{
    return fuhrparkBerechnen(*daten.TTblMain, *daten.TTblMonatKosten, zeitraum);
}

FuhrparkGeschrieben fuhrparkSchreiben(engine::Table& arbeit, const Fuhrpark& park,
                                      const Fortschritt& fortschritt)
{
    FuhrparkGeschrieben ergebnis;
    const engine::ControlsDisabled ruhig(arbeit);
    try {
        arbeit.close();
        arbeit.setDatabaseName(u"KestrovaPriv"_s);
        arbeit.setTableName(u"KfzFuKst.db"_s);
        arbeit.open();
        engine::Field* const kfzNr = arbeit.fieldByName(u"KfzNr"_s);
        engine::Field* const info = arbeit.fieldByName(u"Info"_s);
        engine::Field* const gruppe = arbeit.fieldByName(u"Gruppe"_s);
        engine::Field* const kostenstelle = arbeit.fieldByName(u"Kostenstelle"_s);
        engine::Field* const gesamt = arbeit.fieldByName(u"GesamtKosten"_s);
        std::array<engine::Field*, data::anzahlKostenarten> kosten{};
        for (std::size_t art = 0; art < kosten.size(); ++art)
            kosten[art] = arbeit.fieldByName(data::Kostenarten()[art].fuhrparkFeld);
        engine::Field* const liter = arbeit.fieldByName(u"VerbrauchLiter"_s);

        // Emptied and filled in one transaction, synced to disk once. A row that fails ends
        // the filling but not the transaction: the rows before it are kept.
        const int gesamtZeilen = int(park.zeilen.size());
        arbeit.database()->transaction([&] {
            arbeit.emptyTable();
            try {
                for (const FuhrparkZeile& z : park.zeilen) {
                    if (fortschritt)
                        fortschritt(ergebnis.zeilen + 1, gesamtZeilen);
                    arbeit.insert();
                    kfzNr->setAsString(z.identNummer); // cut to the field's 10 characters
                    info->setAsString(z.bezeichnung1);
                    gruppe->setAsString(z.gruppe);
                    kostenstelle->setAsString(z.standort);
                    gesamt->setAsFloat(z.betraege.gesamtKosten.wert());
                    for (std::size_t art = 0; art < kosten.size(); ++art)
                        kosten[art]->setAsFloat(z.betraege.kosten[art].wert());
                    liter->setAsFloat(z.betraege.verbrauchLiter.wert());
                    arbeit.post();
                    ergebnis.summen += z.betraege;
                    ++ergebnis.zeilen;
                }
            } catch (...) {
                ergebnis.fehler = std::current_exception();
                arbeit.cancel(); // the row that could not be stored
            }
        });
    } catch (...) {
        // the transaction is undone: nothing of it is stored
        if (!ergebnis.fehler)
            ergebnis.fehler = std::current_exception();
        ergebnis.zeilen = 0;
        ergebnis.summen = {};
    }
    try {
        if (arbeit.isActive())
            arbeit.first(); // a grid on it starts at the top
    } catch (...) {
        if (!ergebnis.fehler)
            ergebnis.fehler = std::current_exception();
    }
    return ergebnis;
}

QString zeitraumText(const Zeitraum& zeitraum)
{
    switch (zeitraum.art) {
    case Zeitraum::Art::Jahr:
        return u"Auswertungszeitraum: Jahr "_s + zeitraum.jahr;
    case Zeitraum::Art::Monat:
        return u"Auswertungszeitraum: Monat "_s + zeitraum.monat + u' ' + zeitraum.jahr;
    case Zeitraum::Art::Alle:
        break;
    }
    return u"Auswertungszeitraum: Alle Daten"_s;
}

} // namespace domain
