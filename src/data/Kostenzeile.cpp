/*
 * Reduces a cost line to its date and a filled flag per cost kind, judges it, and carries its
 * results into stored rows and the machine table. KostenzeileLesen() builds that view from an open
 * table; KostenzeilenfelderSuchen() followed by KostenzeileAusWerten() builds it from a raw row.
 * KostenzeilePruefen() turns it into a single Kostenzeilenmangel, from which a message, a column
 * and an import reason are derived. Jahr and Monat need a valid date, so the check belongs before
 * them. Whoever needs the old meter reading has to call MaschinenzeileLesen() before
 * BetriebsstundenAnheben().
 */
#include "data/Kostenzeile.h"

#include "data/Layouts.h"
#include "data/MonateUndJahre.h"
#include "engine/Database.h"
#include "engine/Table.h"
#include "engine/Values.h"

#include <QSqlQuery>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace data {

namespace {

// Asks whether there is a value, not how large it is: a meter stored as 0 is filled and is then
// compared like any other reading.
bool gefuellt(const QVariant& v)
{
    return v.isValid() && !v.isNull();
}

QString maschinenSqlName()
{
    return engine::sqlTableName(MaschinenTabelle());
}

} // namespace

int Kostenzeile::kostenarten() const
{
    return int(std::count(betrag.begin(), betrag.end(), true));
}

Kostenzeilenmangel KostenzeilePruefen(const Kostenzeile& zeile)
{
    if (!zeile.belegDatum.isValid())
        return Kostenzeilenmangel::OhneDatum;
    // Repair and fuel both filled give 2 and are refused; a 0 in the tyre column beside a repair
    // amount gives 2 as well.
    const int arten = zeile.kostenarten();
    if (arten > 1)
        return Kostenzeilenmangel::MehrereKostenarten;
    if (arten == 0)
        return Kostenzeilenmangel::OhneKosten;
    return Kostenzeilenmangel::Keiner;
}

QString KostenzeilenMeldung(Kostenzeilenmangel mangel)
{
    // There is no default branch: Keiner leaves the switch for the empty text at the end, and a
    // new enumerator without a case would end there too.
    switch (mangel) {
    case Kostenzeilenmangel::Keiner:
        break;
    case Kostenzeilenmangel::OhneDatum:
        return u"Bitte geben Sie ein Datum ein, da sonst eine zeiltliche Zuordnung der Kosten "
               "nicht möglich ist"_s;
    case Kostenzeilenmangel::OhneKosten:
        return u"Bitte geben Sie noch die Kosten in die entsprechende Spalte ein."_s;
    case Kostenzeilenmangel::MehrereKostenarten:
        return u"Bitte geben Sie nur eine Kostenart pro Zeile ein."_s;
    }
    return {};
}

QString KostenzeilenSpalte(Kostenzeilenmangel mangel)
{
    switch (mangel) {
    case Kostenzeilenmangel::Keiner:
        break;
    case Kostenzeilenmangel::OhneDatum:
        return u"BelegDatum"_s;
    case Kostenzeilenmangel::OhneKosten:
    case Kostenzeilenmangel::MehrereKostenarten:
        return Kostenarten()[0].kostenzeilenFeld;
    }
    return {};
}

QString KostenzeilenImportGrund(Kostenzeilenmangel mangel)
{
    switch (mangel) {
    case Kostenzeilenmangel::Keiner:
        break;
    case Kostenzeilenmangel::OhneDatum:
        return u"Das Belegdatum fehlt; ohne Datum lassen sich die Kosten zeitlich nicht "
               "zuordnen."_s;
    case Kostenzeilenmangel::OhneKosten:
        return u"Die Zeile enthält keine Kosten."_s;
    case Kostenzeilenmangel::MehrereKostenarten:
        return u"Die Zeile enthält mehr als eine Kostenart."_s;
    }
    return {};
}

QString KostenzeilenJahr(const QDate& belegDatum)
{
    // Width 4, base 10, fill '0'. An invalid date has the year 0 and would give "0000".
    return u"%1"_s.arg(belegDatum.year(), 4, 10, QLatin1Char('0'));
}

QString KostenzeilenMonat(const QDate& belegDatum)
{
    return Monatsname(belegDatum.month());
}

Kostenzeile KostenzeileLesen(const engine::Table& tabelle)
{
    Kostenzeile zeile;
    zeile.belegDatum = tabelle.fieldByName(u"BelegDatum"_s)->asDate();
    for (size_t i = 0; i < Kostenarten().size(); ++i)
        zeile.betrag[i] = !tabelle.fieldByName(Kostenarten()[i].kostenzeilenFeld)->isNull();
    return zeile;
}

Kostenzeilenfelder KostenzeilenfelderSuchen(const engine::TableSchema& schema)
{
    Kostenzeilenfelder felder;
    felder.belegDatum = schema.fieldIndex(u"BelegDatum"_s);
    // The definition is copied because the stored date is decoded with it; without the field it
    // stays at its defaults and is not used.
    if (felder.belegDatum >= 0)
        felder.belegDatumDef = schema.fields[felder.belegDatum];
    felder.jahr = schema.fieldIndex(u"Jahr"_s);
    felder.monat = schema.fieldIndex(u"Monat"_s);
    felder.betriebsstunden = schema.fieldIndex(u"Betriebsstunden"_s);
    for (size_t i = 0; i < Kostenarten().size(); ++i)
        felder.kosten[i] = schema.fieldIndex(Kostenarten()[i].kostenzeilenFeld);
    return felder;
}

Kostenzeile KostenzeileAusWerten(const Kostenzeilenfelder& felder, const QVariantList& werte)
{
    // Index -1 or a row that is too short reads as empty, so a missing date column ends as
    // OhneDatum.
    auto wert = [&werte](int i) { return i >= 0 && i < werte.size() ? werte[i] : QVariant(); };
    Kostenzeile zeile;
    const QVariant datum = wert(felder.belegDatum);
    if (gefuellt(datum))
        zeile.belegDatum = engine::dateFromStored(felder.belegDatumDef, datum);
    for (size_t i = 0; i < felder.kosten.size(); ++i)
        zeile.betrag[i] = gefuellt(wert(felder.kosten[i]));
    return zeile;
}

// The row must already reach both positions, since it is not lengthened here; a field of index -1
// is skipped.
void JahrUndMonatSetzen(const Kostenzeilenfelder& felder, QVariantList& werte,
                        const QDate& belegDatum)
{
    if (felder.jahr >= 0)
        werte[felder.jahr] = KostenzeilenJahr(belegDatum);
    if (felder.monat >= 0)
        werte[felder.monat] = KostenzeilenMonat(belegDatum);
}

bool StundenSteigen(const QVariant& stand, double stunden)
{
    // Emptiness is tested first because a null reads as 0.0, and a first reading of 0 would then
    // not count as a rise.
    return !gefuellt(stand) || stand.toDouble() < stunden;
}

bool BetriebsstundenAnheben(engine::Database& db, const QString& identNummer, double stunden)
{
    const QString tabelle = maschinenSqlName();
    // The reading is bound twice, as new value and as limit. NULL needs its own test, since a
    // comparison with NULL is never true in SQL. Meter 100 and reading 130 match; reading 100
    // matches no row.
    QSqlQuery& q = db.prepared(u"UPDATE %1 SET \"Betriebsstunden\" = ? WHERE \"IdentNummer\" = ? "
                               "AND (\"Betriebsstunden\" IS NULL OR \"Betriebsstunden\" < ?)"_s.arg(
                                   engine::Database::quoted(tabelle)));
    q.bindValue(0, stunden);
    q.bindValue(1, identNummer);
    q.bindValue(2, stunden);
    const bool angehoben = db.exec(q) > 0;
    // Marked as changed even when the meter stayed: it may stand higher than an open table
    // read it (another user's reading), and the record rules go on with what that table shows.
    db.touch(tabelle, nullptr);
    return angehoben;
}

QVariant Maschinenzeile::stand() const
{
    return betriebsstunden >= 0 && betriebsstunden < werte.size() ? werte[betriebsstunden]
                                                                  : QVariant();
}

Maschinenzeile MaschinenzeileLesen(engine::Database& db, const QString& identNummer)
{
    const engine::TableSchema& schema = db.schema(MaschinenTabelle());
    Maschinenzeile zeile;
    zeile.betriebsstunden = schema.fieldIndex(u"Betriebsstunden"_s);
    QStringList spalten;
    // Listing the columns in schema order makes position i in werte the schema index i, which
    // stand() relies on.
    for (const engine::FieldDef& f : schema.fields)
        spalten << engine::Database::quoted(f.name);
    QSqlQuery& q = db.prepared(u"SELECT rowid, %1 FROM %2 WHERE \"IdentNummer\" = ?"_s.arg(
        spalten.join(u", "_s), engine::Database::quoted(maschinenSqlName())));
    q.bindValue(0, identNummer);
    db.exec(q);
    if (q.next()) {
        zeile.rowid = q.value(0).toLongLong();
        // Column 0 is the rowid, so field i is read from i + 1.
        for (qsizetype i = 0; i < schema.fields.size(); ++i)
            zeile.werte.append(q.value(int(i) + 1));
    }
    // Releases the prepared statement's result; the values are already copied into zeile.
    q.finish();
    return zeile;
}

} // namespace data
