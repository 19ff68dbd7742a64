// The cost-line rules the record rules and the import share: the checks and their texts,
// Jahr and Monat, and the raise of the machine's hour meter, on whichever store the run uses.

#include "exchange/import/ImportFixture.h"

#include "data/Kinds.h"
#include "data/Kostenzeile.h"
#include "data/Layouts.h"
#include "engine/Errors.h"

#include <optional>

using data::Kostenzeilenmangel;

namespace {

// Sends cost lines through both ways they can arrive, as stored values in schema order and as
// fields of the cost grid, and expects the same verdict, the same Jahr and Monat and the same
// meter. The earlier tests take the rule functions one at a time; the last one runs whole lines
// through exchange::Import and through posts in the grid, then compares what each leaves behind.
// The fixture writes machines through the data module but reads results back by SQL, so the checks
// see stored rows and not a table's pending record.
const QString ohneDatumMeldung = u"Bitte geben Sie ein Datum ein, da sonst eine zeiltliche "
                                 "Zuordnung der Kosten nicht möglich ist"_s;
const QString ohneDatumGrund =
    u"Das Belegdatum fehlt; ohne Datum lassen sich die Kosten zeitlich nicht zuordnen."_s;
const QString ohneKostenMeldung =
    u"Bitte geben Sie noch die Kosten in die entsprechende Spalte ein."_s;
const QString ohneKostenGrund = u"Die Zeile enthält keine Kosten."_s;
const QString mehrereMeldung = u"Bitte geben Sie nur eine Kostenart pro Zeile ein."_s;
const QString mehrereGrund = u"Die Zeile enthält mehr als eine Kostenart."_s;

// A kind is named by its index in Kostenarten() throughout, so art has to lie between 0 and
// anzahlKostenarten - 1.
QString kostenFeld(int art)
{
    return data::Kostenarten()[size_t(art)].kostenzeilenFeld;
}

} // namespace

class KostenzeileTest : public ImportTest {
protected:
    engine::Table& kosten() { return *module().TTblVarKosten; }
    engine::Table& maschine() { return *module().TTblMain; }

    // A machine posted through the data module, its meter as given (nullopt: empty).
    void maschineMitStunden(const QString& ident, std::optional<double> stunden)
    {
        // The edit below acts on the current record, so it relies on addMachine leaving the new
        // machine selected.
        addMachine(ident);
        if (!stunden)
            return;
        maschine().edit();
        maschine().fieldByName(u"Betriebsstunden"_s)->setAsFloat(*stunden);
        maschine().post();
    }

    // The stored meter of a machine; nullopt when empty or when there is no such machine.
    std::optional<double> stand(const QString& ident)
    {
        QSqlQuery& q = db().prepared(u"SELECT \"Betriebsstunden\" FROM kfzstamm WHERE "
                                     "\"IdentNummer\" = ?"_s);
        q.bindValue(0, ident);
        db().exec(q);
        std::optional<double> out;
        if (q.next() && !q.value(0).isNull())
            out = q.value(0).toDouble();
        // Ends the result set, so that the prepared query does not stay active while the test goes
        // on to write.
        q.finish();
        return out;
    }

    // Voucher date, Jahr and Monat of a machine's stored cost lines in date order.
    QStringList gespeicherteZeilen(const QString& ident)
    {
        QSqlQuery& q = db().prepared(u"SELECT \"BelegDatum\", \"Jahr\", \"Monat\" FROM kfzvar "
                                     "WHERE \"IdentNummer\" = ? ORDER BY \"BelegDatum\""_s);
        q.bindValue(0, ident);
        db().exec(q);
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + u' ' + q.value(1).toString() + u' ' +
                       q.value(2).toString();
        q.finish();
        return out;
    }
};

TEST_F(KostenzeileTest, EachRefusalHasItsTextForTheUserAndForTheImportReport)
{
    struct Fall {
        Kostenzeilenmangel mangel;
        QString meldung, grund, spalte;
    };
    // Both cost refusals name ReparaturKosten as their column, whichever kinds the line holds,
    // since the function is given the refusal and not the line. Without a refusal all three
    // functions return empty text.
    const QList<Fall> faelle{
        {Kostenzeilenmangel::Keiner, {}, {}, {}},
        {Kostenzeilenmangel::OhneDatum, ohneDatumMeldung, ohneDatumGrund, u"BelegDatum"_s},
        {Kostenzeilenmangel::OhneKosten, ohneKostenMeldung, ohneKostenGrund, u"ReparaturKosten"_s},
        {Kostenzeilenmangel::MehrereKostenarten, mehrereMeldung, mehrereGrund,
         u"ReparaturKosten"_s},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(int(f.mangel));
        EXPECT_EQ(data::KostenzeilenMeldung(f.mangel), f.meldung);
        EXPECT_EQ(data::KostenzeilenImportGrund(f.mangel), f.grund);
        EXPECT_EQ(data::KostenzeilenSpalte(f.mangel), f.spalte);
    }
}

TEST_F(KostenzeileTest, LinesAreJudgedAndDatedAlikeFromStoredValuesAndFromTheTable)
{
    using M = Kostenzeilenmangel;
    struct Fall {
        const char* name;
        QDate datum;      // invalid: no date
        QList<int> arten; // cost kinds holding an amount
        double betrag;
        M mangel;
        QString jahr = {}, monat = {}; // for accepted lines
    };
    // An amount counts because it is there, not because of its size: 0 in kinds 1 and 7 makes two
    // kinds and is refused, 0 in kind 7 alone is accepted.
    const QList<Fall> faelle{
        {"no date", {}, {0}, 10, M::OhneDatum},
        {"no date, no kind: date first", {}, {}, 10, M::OhneDatum},
        {"no kind", QDate(2004, 3, 15), {}, 10, M::OhneKosten},
        {"two kinds, amounts of 0 count", QDate(2004, 3, 15), {1, 7}, 0, M::MehrereKostenarten},
        {"all eight kinds", QDate(2004, 3, 15), {0, 1, 2, 3, 4, 5, 6, 7}, 3, M::MehrereKostenarten},
        {"year end, amount 0", QDate(2004, 12, 31), {7}, 0, M::Keiner, u"2004"_s, u"Dezember"_s},
        {"first day of a year", QDate(2005, 1, 1), {0}, 99.5, M::Keiner, u"2005"_s, u"Januar"_s},
        {"leap day", QDate(2004, 2, 29), {4}, 61.2, M::Keiner, u"2004"_s, u"Februar"_s},
        {"month with an umlaut", QDate(2000, 3, 1), {2}, 1, M::Keiner, u"2000"_s, u"März"_s},
        {"year below 1000", QDate(999, 6, 30), {3}, 1, M::Keiner, u"0999"_s, u"Juni"_s},
    };

    const engine::TableSchema& schema = db().schema(data::KostenzeilenTabelle());
    const data::Kostenzeilenfelder felder = data::KostenzeilenfelderSuchen(schema);
    // Jahr and Monat are written through these indexes further down, so the test stops here if the
    // schema lacks either field.
    ASSERT_GE(felder.jahr, 0);
    ASSERT_GE(felder.monat, 0);
    // Gives the cost grid a current machine for the lines appended below.
    addMachine(u"M1"_s);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // the line as the import holds it: stored values in schema order
        QVariantList werte(schema.fields.size());
        // Entries that are not set stay invalid QVariants and have to be read as empty fields. The
        // date goes in as ISO text, such as 2004-02-29.
        if (f.datum.isValid())
            werte[felder.belegDatum] = f.datum.toString(Qt::ISODate);
        for (int art : f.arten)
            werte[felder.kosten[size_t(art)]] = f.betrag;
        const data::Kostenzeile ausWerten = data::KostenzeileAusWerten(felder, werte);

        // the same line typed into the cost grid (not posted)
        kosten().append();
        // An invalid date is set as well and has to read back as no date.
        kosten().fieldByName(u"BelegDatum"_s)->setAsDate(f.datum);
        for (int art : f.arten)
            kosten().fieldByName(kostenFeld(art))->setAsFloat(f.betrag);
        const data::Kostenzeile ausTabelle = data::KostenzeileLesen(kosten());
        // The line is dropped, so nothing reaches the store and the next case can append afresh.
        kosten().cancel();

        for (const data::Kostenzeile& zeile : {ausWerten, ausTabelle}) {
            EXPECT_EQ(zeile.belegDatum, f.datum);
            EXPECT_EQ(zeile.kostenarten(), f.arten.size());
            // betrag tells for each kind whether an amount is present, not how much it is, which
            // is why it is compared with contains().
            for (int art = 0; art < data::anzahlKostenarten; ++art)
                EXPECT_EQ(zeile.betrag[size_t(art)], f.arten.contains(art)) << art;
            EXPECT_EQ(data::KostenzeilePruefen(zeile), f.mangel);
        }
        if (f.mangel != M::Keiner)
            continue;
        EXPECT_EQ(data::KostenzeilenJahr(f.datum), f.jahr);
        EXPECT_EQ(data::KostenzeilenMonat(f.datum), f.monat);
        // Writes into werte in place, at the two indexes found above. Both values are text, which
        // is how the year 999 keeps its leading zero as 0999.
        data::JahrUndMonatSetzen(felder, werte, ausWerten.belegDatum);
        EXPECT_EQ(werte[felder.jahr], QVariant(f.jahr));
        EXPECT_EQ(werte[felder.monat], QVariant(f.monat));
    }
}

TEST_F(KostenzeileTest, TheMeterRisesOnlyUpwardsAndAnEmptyOneTakesAnyReading)
{
    struct Fall {
        QVariant stand;
        double stunden;
        bool steigt;
    };
    // The reading must be strictly higher, so 100 against 100 does not rise. Empty and 0 differ:
    // an empty meter takes even -5, a stored 0 refuses -1. An invalid QVariant and a null double
    // both count as empty.
    const QList<Fall> faelle{
        {QVariant(), 0, true},
        {QVariant(QMetaType::fromType<double>()), -5, true}, // a NULL read from the store
        {100.0, 99.9, false},
        {100.0, 100, false},
        {100.0, 100.5, true},
        {0.0, -1, false},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(data::StundenSteigen(f.stand, f.stunden), f.steigt)
            << f.stand.toString().toStdString() << " -> " << f.stunden;
}

TEST_F(KostenzeileTest, RaisingTheMeterChangesOnlyALowerOrEmptyMeterOfThatMachine)
{
    maschineMitStunden(u"M-100"_s, 100);
    maschineMitStunden(u"M-LEER"_s, std::nullopt);
    // Starts at the same 100 as M-100, so a raise that reached more than the named machine would
    // show up here.
    maschineMitStunden(u"M-ANDERE"_s, 100);

    // the row before, as the import logs it
    const data::Maschinenzeile vorher = data::MaschinenzeileLesen(db(), u"M-100"_s);
    EXPECT_GT(vorher.rowid, 0);
    const engine::TableSchema& schema = db().schema(data::MaschinenTabelle());
    // The row holds one value per schema field in schema order; the next line indexes it by field
    // position and needs the full length.
    ASSERT_EQ(vorher.werte.size(), schema.fields.size());
    EXPECT_EQ(vorher.werte[schema.fieldIndex(u"IdentNummer"_s)].toString(), u"M-100"_s);
    EXPECT_EQ(vorher.stand().toDouble(), 100);
    EXPECT_TRUE(data::MaschinenzeileLesen(db(), u"M-LEER"_s).stand().isNull());
    // A rowid of -1 is the sign that no such machine exists, as opposed to a machine with an empty
    // meter.
    EXPECT_EQ(data::MaschinenzeileLesen(db(), u"M-FEHLT"_s).rowid, -1);

    struct Fall {
        QString ident;
        double stunden;
        bool angehoben;
        std::optional<double> danach;
    };
    // The cases run in order on the same rows, each starting from what the last one left. M-100
    // rises from 100 to 130.5, so the 120 after it is too low although it exceeds the first
    // reading. M-LEER takes 0 and from then on refuses -1.
    const QList<Fall> faelle{
        {u"M-100"_s, 80, false, 100},
        {u"M-100"_s, 100, false, 100},
        {u"M-100"_s, 130.5, true, 130.5},
        {u"M-100"_s, 120, false, 130.5},
        {u"M-LEER"_s, 0, true, 0},
        {u"M-LEER"_s, -1, false, 0},
        {u"M-FEHLT"_s, 50, false, std::nullopt},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.ident + u' ' + QString::number(f.stunden)));
        // Read anew for each case, so the check below demands a newer version from this very case,
        // even for M-FEHLT, where no row matches.
        const quint64 version = db().version(u"kfzstamm"_s);
        bool angehoben = false;
        db().transaction(
            [&] { angehoben = data::BetriebsstundenAnheben(db(), f.ident, f.stunden); });
        EXPECT_EQ(angehoben, f.angehoben);
        EXPECT_EQ(stand(f.ident), f.danach);
        // open machine tables read the meter again, whether or not it rose
        EXPECT_GT(db().version(u"kfzstamm"_s), version);
    }
    EXPECT_EQ(stand(u"M-ANDERE"_s), 100);

    // inside the caller's transaction: its rollback takes the raise back
    EXPECT_THROW(db().transaction([&] {
        EXPECT_TRUE(data::BetriebsstundenAnheben(db(), u"M-100"_s, 999));
        // The raise has to be visible here first; otherwise the old reading after the rollback
        // would prove nothing. The exception must then pass out of transaction() to the caller,
        // leaving the 130.5 from the table above.
        EXPECT_EQ(stand(u"M-100"_s), 999);
        throw engine::DatabaseError(u"abgebrochen"_s);
    }),
                 engine::DatabaseError);
    EXPECT_EQ(stand(u"M-100"_s), 130.5);
}

TEST_F(KostenzeileTest, ImportAndRecordRulesStoreTheSameLinesAndTheSameMeter)
{
    maschineMitStunden(u"IMP"_s, 100);
    maschineMitStunden(u"REG"_s, 100);
    // The grid lines below never set IdentNummer: they take it from the current machine, so REG
    // has to be the selected one.
    ASSERT_EQ(maschine().fieldByName(u"IdentNummer"_s)->asString(), u"REG"_s);

    // date, hours, kind, amount; the highest reading is not the last
    struct Zeile {
        QString datum, stunden;
        int art;
        QString betrag;
    };
    const QList<Zeile> zeilen{{u"29.02.2004"_s, u"120"_s, 0, u"5"_s},
                              {u"01.01.2005"_s, u"150"_s, 7, u"7"_s},
                              {u"31.12.2004"_s, u"90"_s, 2, u"0"_s}};
    // In date order, not in the order of entry: the line of 31.12.2004 is entered last but stands
    // second here.
    const QStringList erwartet{u"2004-02-29 2004 Februar"_s, u"2004-12-31 2004 Dezember"_s,
                               u"2005-01-01 2005 Januar"_s};

    QStringList felder{u"IdentNummer"_s, u"BelegDatum"_s, u"Betriebsstunden"_s};
    for (int art = 0; art < data::anzahlKostenarten; ++art)
        felder << kostenFeld(art);
    QList<QStringList> quelle;
    for (const Zeile& z : zeilen) {
        QStringList werte{u"IMP"_s, z.datum, z.stunden};
        // The values follow the order of felder, three fixed columns and then one per kind. An
        // empty string means no amount, whereas the text 0 in the third line is one.
        for (int art = 0; art < data::anzahlKostenarten; ++art)
            werte << (art == z.art ? z.betrag : QString());
        quelle << werte;
    }
    // and one line with two kinds, which both refuse
    QStringList zweiArten{u"IMP"_s, u"02.01.2005"_s, u"200"_s};
    for (int art = 0; art < data::anzahlKostenarten; ++art)
        zweiArten << (art <= 1 ? u"3"_s : QString());
    quelle << zweiArten;

    exchange::Import imp(db());
    imp.hinzufuegen(textQuelle(data::KostenzeilenTabelle(), felder, quelle));
    const exchange::ImportBericht bericht = imp.importieren();
    // Stops the test unless there is exactly one refusal, since the next lines read the first
    // entry.
    ASSERT_EQ(bericht.ablehnungen.size(), 1);
    // Lines are counted from 1: the refused one is the fourth row of the source, at index 3.
    EXPECT_EQ(bericht.ablehnungen[0].zeile, 4);
    EXPECT_EQ(bericht.ablehnungen[0].grund, mehrereGrund);

    for (const Zeile& z : zeilen) {
        kosten().append();
        // Set as text, like the import source, so that both ways start from the same 29.02.2004
        // and convert it themselves.
        kosten().fieldByName(u"BelegDatum"_s)->setAsString(z.datum);
        kosten().fieldByName(u"Betriebsstunden"_s)->setAsString(z.stunden);
        kosten().fieldByName(kostenFeld(z.art))->setAsString(z.betrag);
        // Neither Jahr, Monat nor the meter is set here; the record rules have to supply them when
        // the line is posted.
        kosten().post();
    }
    kosten().append();
    kosten().fieldByName(u"BelegDatum"_s)->setAsString(u"02.01.2005"_s);
    kosten().fieldByName(u"Betriebsstunden"_s)->setAsString(u"200"_s);
    kosten().fieldByName(kostenFeld(0))->setAsString(u"3"_s);
    kosten().fieldByName(kostenFeld(1))->setAsString(u"3"_s);
    // The user gets the reason through the dialog, and the exception only stops the post. The line
    // stays pending until the cancel below.
    EXPECT_THROW(kosten().post(), engine::SilentAbort);
    kosten().cancel();
    // Exactly one message in all, so the three accepted lines were posted without any.
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].text, mehrereMeldung);

    EXPECT_EQ(gespeicherteZeilen(u"IMP"_s), erwartet);
    EXPECT_EQ(gespeicherteZeilen(u"REG"_s), erwartet);
    // From 100 the readings 120 and 150 raise the meter and 90 does not. The 200 of the refused
    // line must not count either.
    EXPECT_EQ(stand(u"IMP"_s), 150);
    EXPECT_EQ(stand(u"REG"_s), 150);
}
