#pragma once

// The rules of a cost line (KfzVar.DB), once for every way a line gets into the park: the
// record rules when a user posts it, and the import of old data. Both judge a line by the
// same checks, store the same Jahr and Monat and raise the machine's hour meter the same way;
// only the wording of a refusal differs, since the user is asked to fix the line in the grid
// while the import lists the row in its report.
//
//     const data::Kostenzeile zeile = data::KostenzeileLesen(tabelle);
//     const data::Kostenzeilenmangel mangel = data::KostenzeilePruefen(zeile);
//     if (mangel != data::Kostenzeilenmangel::Keiner)
//         ...;                                   // KostenzeilenMeldung(mangel) names it
//     data::KostenzeilenJahr(zeile.belegDatum);  // 29.02.2004 -> "2004"
//     data::KostenzeilenMonat(zeile.belegDatum); //            -> "Februar"

#include "data/Kinds.h"
#include "engine/Types.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>

namespace engine {
class Database;
class Table;
struct TableSchema;
} // namespace engine

namespace data {

/// What the rules look at in a cost line: its voucher date (invalid when it has none) and,
/// per cost kind in the order of Kostenarten(), whether that column holds an amount. An
/// amount of 0 counts: the column is filled.
struct Kostenzeile {
    QDate belegDatum;
    std::array<bool, anzahlKostenarten> betrag{};

    /// How many cost kinds hold an amount.
    int kostenarten() const;
};

/// The first rule a cost line breaks, in the order the user hears of them: the date first,
/// then the kinds. Keiner: the line may be stored.
enum class Kostenzeilenmangel { Keiner, OhneDatum, OhneKosten, MehrereKostenarten };

Kostenzeilenmangel KostenzeilePruefen(const Kostenzeile& zeile);

/// The error box of the record rules: OhneDatum -> "Bitte geben Sie ein Datum ein, da sonst
/// eine zeiltliche Zuordnung der Kosten nicht möglich ist"; empty for Keiner.
QString KostenzeilenMeldung(Kostenzeilenmangel mangel);
/// The column the user is sent to: "BelegDatum" for the date, the first cost column
/// ("ReparaturKosten") for the kinds; empty for Keiner.
QString KostenzeilenSpalte(Kostenzeilenmangel mangel);
/// The reason the import's report gives for a refused row: OhneDatum -> "Das Belegdatum
/// fehlt; ohne Datum lassen sich die Kosten zeitlich nicht zuordnen."; empty for Keiner.
QString KostenzeilenImportGrund(Kostenzeilenmangel mangel);

/// Jahr and Monat as a cost line stores them, from its voucher date: the year in four digits
/// ("2005", "0999") and the German month name ("Februar", "März").
QString KostenzeilenJahr(const QDate& belegDatum);
QString KostenzeilenMonat(const QDate& belegDatum);

/// The line in the current record of a table on KfzVar.DB (in edit or insert state too).
Kostenzeile KostenzeileLesen(const engine::Table& tabelle);

/// Where a row of stored values of KfzVar.DB (in the order of the table's stored fields)
/// keeps what the rules read and write; looked up once per table, then used for every row.
/// A field the table lacks stays -1.
struct Kostenzeilenfelder {
    engine::FieldDef belegDatumDef;
    int belegDatum = -1;
    int jahr = -1;
    int monat = -1;
    int betriebsstunden = -1;
    std::array<int, anzahlKostenarten> kosten = keineFelder();

private:
    static constexpr std::array<int, anzahlKostenarten> keineFelder()
    {
        std::array<int, anzahlKostenarten> felder{};
        felder.fill(-1);
        return felder;
    }
};
Kostenzeilenfelder KostenzeilenfelderSuchen(const engine::TableSchema& schema);
/// The line in a row of stored values (an empty value is an invalid or null QVariant).
Kostenzeile KostenzeileAusWerten(const Kostenzeilenfelder& felder, const QVariantList& werte);
/// Puts Jahr and Monat of the voucher date into a row of stored values.
void JahrUndMonatSetzen(const Kostenzeilenfelder& felder, QVariantList& werte,
                        const QDate& belegDatum);

// --- The machine's hour meter -------------------------------------------------------------

/// Whether a meter standing at `stand` (a stored value; null or invalid: never read) moves to
/// the reading `stunden` of a cost line: only upwards, and an empty meter takes any reading.
///
///     StundenSteigen(100.0, 130) -> true;  StundenSteigen(100.0, 100) -> false;
///     StundenSteigen(QVariant(), 0) -> true
bool StundenSteigen(const QVariant& stand, double stunden);

/// Raises the hour meter (Betriebsstunden) of the machine `identNummer` to `stunden` where it
/// is empty or lower, in the caller's transaction; returns whether the machine's row changed.
/// One conditional UPDATE, so a higher reading that another user stored in the meantime
/// stays. No machine of that number: nothing changes. The machine table counts as changed
/// either way, so open tables on it read the meter as it now stands.
bool BetriebsstundenAnheben(engine::Database& db, const QString& identNummer, double stunden);

/// A machine's row as it stands, read before a raise by whoever must be able to put the old
/// reading back (the import logs it for its undo).
struct Maschinenzeile {
    qint64 rowid = -1;        ///< -1: no machine of that number
    QVariantList werte;       ///< the stored fields in the order of the table's schema
    int betriebsstunden = -1; ///< where the meter is in `werte`

    /// The meter as stored (null when empty or when there is no such machine).
    QVariant stand() const;
};
Maschinenzeile MaschinenzeileLesen(engine::Database& db, const QString& identNummer);

} // namespace data
