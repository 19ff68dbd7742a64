/*
 * Takes rows from source tables into the program's database, either as a trial that only counts or
 * as the real import inside a transaction. Import::lauf() sorts the sources by table and runs both
 * through the same Lauf object, whose tabelle() converts, checks and counts each row. Keys
 * accepted so far live in Lauf, so later rows are checked against park and import together, even
 * when nothing is written. Machines therefore have to be read before the rows that refer to them,
 * and stundenNachtragen() comes last because it needs the readings of the cost lines. Inserted and
 * replaced rows are logged for the undo.
 */
#include "exchange/import/Import.h"

#include "data/Kostenzeile.h"
#include "data/Layouts.h"
#include "data/Passwort.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"
#include "exchange/import/Protokoll.h"
#include "exchange/import/Werte.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;
using engine::Database;
using engine::FieldDef;
using engine::FieldType;

namespace exchange {

namespace {

// Adds up one counter over the tables; the member pointer picks which, so the four totals share
// this loop.
qint64 summe(const QList<TabellenBericht>& tabellen, qint64 TabellenBericht::*feld)
{
    qint64 n = 0;
    for (const TabellenBericht& t : tabellen)
        n += t.*feld;
    return n;
}

} // namespace

// Also counts group and location names that machines brought along. Those were not read from a
// file, so new, existing and refused rows together can exceed gelesen().
qint64 ImportBericht::neu() const
{
    return summe(tabellen, &TabellenBericht::neu);
}
qint64 ImportBericht::vorhanden() const
{
    return summe(tabellen, &TabellenBericht::vorhanden);
}
// The full number, including refused rows whose details no longer fitted into the list.
qint64 ImportBericht::abgelehnt() const
{
    return summe(tabellen, &TabellenBericht::abgelehnt);
}
qint64 ImportBericht::gelesen() const
{
    return summe(tabellen, &TabellenBericht::gelesen);
}

// Tab-separated text in up to three parts. The hints appear only when there are some, while the
// heading of the refused rows is written even when none follow.
QString ImportBericht::alsText() const
{
    QString text = u"Tabelle\tDatei\tGelesen\tNeu\tVorhanden\tAbgelehnt\n"_s;
    for (const TabellenBericht& t : tabellen)
        text += u"%1\t%2\t%3\t%4\t%5\t%6\n"_s.arg(t.tabelle, t.datei)
                    .arg(t.gelesen)
                    .arg(t.neu)
                    .arg(t.vorhanden)
                    .arg(t.abgelehnt);
    if (!hinweise.isEmpty())
        text += u"\nHinweise\n"_s + hinweise.join(u'\n') + u'\n';
    text += u"\nAbgelehnte Zeilen\nTabelle\tDatei\tZeile\tSchlüssel\tGrund\n"_s;
    // Keys and reasons can hold text from the source; a tab or line break in them would shift the
    // columns or split the row.
    auto ohneTab = [](QString s) { return s.replace(u'\t', u' ').replace(u'\n', u' '); };
    for (const Ablehnung& a : ablehnungen)
        text += u"%1\t%2\t%3\t%4\t%5\n"_s.arg(a.tabelle, a.datei, QString::number(a.zeile),
                                              ohneTab(a.schluessel), ohneTab(a.grund));
    // Says how many refused rows are missing from the list above, which stops at maxAblehnungen.
    if (weitereAblehnungen > 0)
        text += (weitereAblehnungen == 1 ? u"… und 1 weitere abgelehnte Zeile\n"_s
                                         : u"… und %1 weitere abgelehnte Zeilen\n"_s.arg(
                                               QLocale(QLocale::German).toString(weitereAblehnungen)));
    return text;
}

// German grouping and number: 1 gives "1 Zeile", 0 gives "0 Zeilen", 12345 gives "12.345 Zeilen".
QString zeilenText(qint64 n)
{
    const QString zahl = QLocale(QLocale::German).toString(n);
    return n == 1 ? u"1 Zeile"_s : zahl + u" Zeilen"_s;
}

namespace {

// The private settings live on the alias KestrovaPriv; they come in only where that alias
// shares the database of the import (a data folder holding both), never into a copy on a
// server that no workstation reads.
bool privatHier(Database& db)
{
    engine::Session& session = engine::Session::defaultSession();
    const QString privat = u"KestrovaPriv"_s;
    // Without the alias the settings are accepted too. Otherwise the two must be the same Database
    // object, as addresses are compared here and not paths.
    return !session.hasAlias(privat) || &session.database(privat) == &db;
}

// The SQL names of the machines and their cost lines, as the layouts name them.
QString maschinenSql()
{
    return engine::sqlTableName(data::MaschinenTabelle());
}

QString kostenSql()
{
    return engine::sqlTableName(data::KostenzeilenTabelle());
}

// These two tables hold a single settings row, so their sources replace it instead of adding rows.
bool einstellungen(const QString& sqlName)
{
    return sqlName == u"kfzsyste"_s || sqlName == u"kfzsyspr"_s;
}

// Gives a value one spelling wherever it comes from: a double 7.0 becomes "7", like an integer 7.
// Other doubles get 17 digits, enough to tell any two different ones apart.
QString schluesselText(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return v.toString();
}

// For messages only, never for comparing keys. Dates are held as ISO text at this point, so
// "2026-03-05" is shown as "05.03.2026".
QString anzeigeText(const FieldDef& f, const QVariant& v)
{
    if (f.type == FieldType::Date && v.isValid())
        return QDate::fromString(v.toString(), Qt::ISODate).toString(u"dd.MM.yyyy"_s);
    return schluesselText(v);
}

} // namespace

// One pass over all sources: the trial run and the import share it, so that they can never
// judge a row differently.
struct Import::Lauf {
    Lauf(Database& d, bool s, Fortschritt f) : db(d), schreiben(s), fortschritt(std::move(f)) {}

    Database& db;
    // False in the trial run: rows are judged and counted the same way, but nothing is inserted or
    // replaced.
    bool schreiben;
    Fortschritt fortschritt;
    // Total for the progress callback; it stays 0 in the trial run, where the number of rows is
    // not known yet.
    qint64 gesamt = 0;
    qint64 erledigt = 0;
    ImportBericht bericht;

    // keys of the park and of the rows accepted so far, per table
    // (maps, not hashes: their elements stay where they are while others are added)
    std::map<QString, QSet<QString>> schluessel;
    // where in its file an accepted key came from, for the duplicate's message
    std::map<QString, QHash<QString, qint64>> schluesselZeile;
    // check values of the rows of tables without a unique key (cost lines, history)
    std::map<QString, QSet<quint64>> vorhandeneZeilen;
    QSet<QString> maschinenKurz; // first ten characters, as history rows carry them

    // A machine accepted in this run, remembered in the trial as well, so that its later cost
    // lines are not taken for those of a machine already in the park.
    struct NeueMaschine {
        qint64 rowid = 0;
        // Position of this machine's check value in the log entry of its table, needed to correct
        // the value once the hours have risen.
        qsizetype logIndex = 0;
        QVariantList werte;
        // Set when a cost line raised the hours in werte; only these machines need a second write
        // at the end.
        bool stundenErhoeht = false;
    };
    QHash<QString, NeueMaschine> neueMaschinen;
    // the highest hours of the new cost lines of machines already in the park
    QHash<QString, double> alteMaschinenStunden;

    // Maps a table to its place in eingefuegt. An index stays right when that list grows, which a
    // pointer would not.
    QHash<QString, qsizetype> logIndex;
    // One entry per table, with row ids and check values as parallel lists: the same position
    // means the same row.
    QList<protokoll::Eingefuegt> eingefuegt;
    QList<protokoll::Ersetzt> ersetzt;
    // the INSERT of each table, built once: per row it cost more than the insert itself
    QHash<QString, QString> insertText;

    // Cancelling is done by exception, so it leaves the whole pass at once, and in the real import
    // the transaction block too. Without a callback the run cannot be cancelled here.
    void melden()
    {
        if (fortschritt && !fortschritt(erledigt, gesamt))
            throw engine::DatabaseError(
                u"Der Import wurde abgebrochen. Es wurde nichts übernommen."_s);
    }

    // Loads the keys of a table on the first call and returns the same set from then on. Callers
    // add the keys they accept, so a trial run finds duplicates although nothing is in the
    // database. If the first index is not unique, the set starts empty.
    QSet<QString>& keys(const QString& sqlName, const engine::TableSchema& schema)
    {
        auto it = schluessel.find(sqlName);
        if (it != schluessel.end())
            return it->second;
        QSet<QString> set;
        if (!schema.indexes.isEmpty() && schema.indexes[0].unique) {
            QStringList spalten;
            for (const QString& f : schema.indexes[0].fields)
                spalten << Database::quoted(f);
            QSqlQuery& q = db.prepared(
                u"SELECT %1 FROM %2"_s.arg(spalten.join(u", "_s), Database::quoted(sqlName)));
            db.exec(q);
            while (q.next()) {
                QStringList teile;
                for (int i = 0; i < spalten.size(); ++i)
                    teile << schluesselText(q.value(i));
                // The separator keeps composite keys apart: "a" + "bc" and "ab" + "c" would
                // otherwise both read "abc". tabelle() must build its keys in the same way.
                set.insert(teile.join(QChar(0x1f)));
            }
        }
        return schluessel.emplace(sqlName, std::move(set)).first->second;
    }

    // Check values of the rows the table held before this run, loaded at the first row and not
    // extended afterwards. Two equal cost lines within the import are therefore both accepted,
    // while a row already in the database counts as existing.
    const QSet<quint64>& zeilen(const QString& sqlName, const engine::TableSchema& schema)
    {
        auto it = vorhandeneZeilen.find(sqlName);
        if (it != vorhandeneZeilen.end())
            return it->second;
        QSet<quint64> set;
        QStringList spalten;
        for (const FieldDef& f : schema.fields)
            spalten << Database::quoted(f.name);
        QSqlQuery& q = db.prepared(
            u"SELECT %1 FROM %2"_s.arg(spalten.join(u", "_s), Database::quoted(sqlName)));
        db.exec(q);
        QVariantList werte;
        while (q.next()) {
            werte.clear();
            for (int i = 0; i < spalten.size(); ++i)
                werte.append(q.value(i));
            // Taken over the fields in schema order, the same order in which tabelle() fills its
            // rows; otherwise equal rows would give different values.
            set.insert(protokoll::pruefwert(schema.fields, werte));
        }
        return vorhandeneZeilen.emplace(sqlName, std::move(set)).first->second;
    }

    // May run once for each table that needs it: the keys are cached by then, and inserting into a
    // set twice changes nothing.
    void maschinenLaden()
    {
        const engine::TableSchema schema = db.schema(data::MaschinenTabelle());
        for (const QString& ident : keys(maschinenSql(), schema))
            maschinenKurz.insert(ident.left(10));
    }

    // Creates the entry at the first row of a table. The reference points into a list and holds
    // only until another table gets its entry.
    protokoll::Eingefuegt& log(const QString& sqlName)
    {
        auto it = logIndex.find(sqlName);
        if (it == logIndex.end()) {
            it = logIndex.insert(sqlName, eingefuegt.size());
            eingefuegt.append({sqlName, {}, {}});
        }
        return eingefuegt[*it];
    }

    // `pruef` is the row's check value when the caller has it already.
    qint64 einfuegen(const QString& sqlName, const engine::TableSchema& schema,
                     const QVariantList& werte, std::optional<quint64> pruef = std::nullopt)
    {
        // Needs one value per schema field in schema order, since the statement lists the columns
        // that way and binds by position. Each inserted row is logged with its id and check value.
        auto text = insertText.constFind(sqlName);
        if (text == insertText.constEnd()) {
            QStringList spalten, platz;
            for (const FieldDef& f : schema.fields) {
                spalten << Database::quoted(f.name);
                platz << u"?"_s;
            }
            text = insertText.insert(sqlName, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                                                  Database::quoted(sqlName), spalten.join(u", "_s),
                                                  platz.join(u", "_s)));
        }
        QSqlQuery& q = db.preparedInsert(*text);
        for (qsizetype i = 0; i < werte.size(); ++i)
            q.bindValue(int(i), werte[i]);
        const qint64 rowid = db.execInsert(q);
        protokoll::Eingefuegt& e = log(sqlName);
        e.rowids.push_back(rowid);
        e.pruefwerte.push_back(pruef ? *pruef : protokoll::pruefwert(schema.fields, werte));
        return rowid;
    }

    void ablehnen(TabellenBericht& t, qint64 zeile, const QString& schluessel, const QString& grund)
    {
        // The counter goes up in any case, but details are kept only up to maxAblehnungen, so a
        // file full of bad rows cannot swell the report.
        ++t.abgelehnt;
        if (bericht.ablehnungen.size() < ImportBericht::maxAblehnungen)
            bericht.ablehnungen.append({t.tabelle, t.datei, zeile, schluessel, grund});
        else
            ++bericht.weitereAblehnungen;
    }

    // A new group or location name of a machine goes into its list, as posting it would.
    void listeErgaenzen(const QString& sqlName, const QString& programmName, const QString& wert)
    {
        // A machine without a group or location adds nothing to the lists.
        if (wert.isEmpty())
            return;
        const engine::TableSchema schema = db.schema(programmName);
        QSet<QString>& set = keys(sqlName, schema);
        // Compares the plain name with the key, and the insert below passes one value. This fits
        // only list tables that consist of the name alone.
        if (set.contains(wert))
            return;
        // Remembered in the trial run too, so ten machines of one new group add a single name.
        set.insert(wert);
        TabellenBericht* t = nullptr;
        // Looks for the report line without a file name, which collects names derived from
        // machines and keeps them apart from rows read out of a file of the same table.
        for (TabellenBericht& b : bericht.tabellen)
            if (b.tabelle == programmName && b.datei.isEmpty())
                t = &b;
        if (!t) {
            bericht.tabellen.append({programmName, QString(), 0, 0, 0, 0});
            t = &bericht.tabellen.last();
        }
        ++t->neu;
        if (schreiben)
            einfuegen(sqlName, schema, {wert});
    }

    // Runs a prepared "SELECT rowid, * …" and reads its first row; -1 when there is none.
    qint64 ersteZeile(QSqlQuery& q, qsizetype felder, QVariantList& werte)
    {
        // The row id is column 0, so field i sits at i + 1. Values are appended, so werte must
        // come in empty.
        db.exec(q);
        qint64 rowid = -1;
        if (q.next()) {
            rowid = q.value(0).toLongLong();
            for (qsizetype i = 0; i < felder; ++i)
                werte.append(q.value(int(i) + 1));
        }
        // Ends the query, so the prepared statement does not stay open on the table after its
        // first row.
        q.finish();
        return rowid;
    }

    void tabelle(QuellTabelle& quelle, const QString& sqlName, const QString& programmName);
    void einstellungenUebernehmen(QuellTabelle& quelle, const QString& sqlName,
                                  const QString& programmName, TabellenBericht& t);
    void stundenNachtragen();
};

void Import::Lauf::tabelle(QuellTabelle& quelle, const QString& sqlName,
                           const QString& programmName)
{
    const engine::TableSchema schema = db.schema(programmName);
    bericht.tabellen.append({programmName, quelle.datei(), 0, 0, 0, 0});
    // Kept as an index because listeErgaenzen() can append to bericht.tabellen in the middle of
    // the loop and move its elements. bt() looks the entry up afresh each time; a stored reference
    // could dangle.
    const qsizetype berichtIndex = bericht.tabellen.size() - 1;
    auto bt = [&]() -> TabellenBericht& { return bericht.tabellen[berichtIndex]; };

    // source field -> stored field
    const QList<QuellFeld>& felder = quelle.felder();
    // Per source column the position in the schema, or -1 for a column the table does not have.
    // Such a column is reported once here and skipped in each row.
    QList<int> ziel;
    for (const QuellFeld& f : felder) {
        const int i = schema.fieldIndex(f.name);
        ziel.append(i);
        if (i < 0)
            bericht.hinweise << u"%1: Das Feld „%2“ gibt es in „%3“ nicht; es wird nicht "
                                "übernommen."_s.arg(quelle.datei(), f.name, programmName);
    }
    // Only the first index counts as the key. Tables without a unique one recognise their rows by
    // check value instead.
    const bool unique = !schema.indexes.isEmpty() && schema.indexes[0].unique;
    QList<int> keyFelder;
    if (!schema.indexes.isEmpty())
        for (const QString& k : schema.indexes[0].fields) {
            keyFelder.append(schema.fieldIndex(k));
            // Without a key column no row could be identified, so the whole table is given up
            // before its first row and its report line is taken out again.
            if (!ziel.contains(keyFelder.last())) {
                bericht.hinweise << u"%1: Ohne das Feld „%2“ kann „%3“ nicht übernommen "
                                    "werden."_s.arg(quelle.datei(), k, programmName);
                bericht.tabellen.removeAt(berichtIndex);
                return;
            }
        }
    if (einstellungen(sqlName)) {
        einstellungenUebernehmen(quelle, sqlName, programmName, bt());
        return;
    }

    // Both are -1 in tables without such a field, which switches off the matching check in the row
    // loop.
    const int identFeld = schema.fieldIndex(u"IdentNummer"_s);
    const int kfzNrFeld = schema.fieldIndex(u"KfzNr"_s);
    const bool kosten = sqlName == kostenSql();
    const bool maschine = sqlName == maschinenSql();
    const data::Kostenzeilenfelder kostenFelder =
        kosten ? data::KostenzeilenfelderSuchen(schema) : data::Kostenzeilenfelder();
    const int stundenFeld = kostenFelder.betriebsstunden;
    // The ten-character numbers must be there before the first row: machines add to them, and
    // history rows are looked up in them.
    if (maschine || kosten || sqlName == u"kfzmonat"_s || sqlName == u"kfzhisto"_s)
        maschinenLaden();
    QSet<QString>* eigeneKeys = unique ? &keys(sqlName, schema) : nullptr;
    QHash<QString, qint64>& eigeneZeilen = schluesselZeile[sqlName];
    const engine::TableSchema maschinenSchema = db.schema(data::MaschinenTabelle());
    // Points to the live set, so machines accepted earlier in this run count as known. The
    // pointers stay valid while keys() adds further tables, because std::map does not move its
    // elements.
    const QSet<QString>* maschinen = &keys(maschinenSql(), maschinenSchema);
    const int maschinenStunden = maschinenSchema.fieldIndex(u"Betriebsstunden"_s);

    QVariantList quellWerte;
    QVariantList werte;
    QStringList gruende;
    // The same source is read in the trial and again in the import, so each pass has to start at
    // its first row.
    quelle.zurueck();
    while (quelle.naechsteZeile(quellWerte)) {
        ++bt().gelesen;
        // Asks the callback only every 4096 rows, counted across tables, so reporting does not
        // slow down the loop.
        if (++erledigt % 4096 == 0)
            melden();
        const qint64 zeile = quelle.zeilenNummer();
        // Starts each row empty: fields the source lacks, or a short row does not reach, stay
        // invalid and do not keep the value of the row before.
        werte = QVariantList(schema.fields.size());
        gruende.clear();
        for (qsizetype i = 0; i < felder.size() && i < quellWerte.size(); ++i) {
            if (ziel[i] < 0)
                continue;
            QString grund;
            // Goes on after a failed value, so the refusal names the reasons for all bad fields of
            // the row together.
            if (!wertUebernehmen(schema.fields[ziel[i]], felder[i], quellWerte[i], werte[ziel[i]],
                                 grund))
                gruende << grund;
        }
        // the key as the user reads it, only wanted for a refused row
        auto anzeige = [&] {
            QStringList teile;
            for (int k : keyFelder)
                if (werte[k].isValid())
                    teile << anzeigeText(schema.fields[k], werte[k]);
            return teile.join(u" / "_s);
        };
        if (!gruende.isEmpty()) {
            ablehnen(bt(), zeile, anzeige(), gruende.join(u' '));
            continue;
        }

        // Runs before the lookup among the machines, so an empty number gets its own reason and
        // not that of an unknown machine.
        if (identFeld >= 0 && werte[identFeld].toString().isEmpty()) {
            ablehnen(bt(), zeile, anzeige(), u"Die Identifikationsnummer fehlt."_s);
            continue;
        }
        if (kosten) {
            const data::Kostenzeile kz = data::KostenzeileAusWerten(kostenFelder, werte);
            const data::Kostenzeilenmangel mangel = data::KostenzeilePruefen(kz);
            if (mangel != data::Kostenzeilenmangel::Keiner) {
                ablehnen(bt(), zeile, anzeige(), data::KostenzeilenImportGrund(mangel));
                continue;
            }
            // Year and month follow from the voucher date. They must be set before the check value
            // is taken further down, or a line imported earlier would not be recognised.
            data::JahrUndMonatSetzen(kostenFelder, werte, kz.belegDatum);
        }
        // Skipped for the machine table itself, whose rows bring the numbers in.
        if (identFeld >= 0 && !maschine && !maschinen->contains(werte[identFeld].toString())) {
            ablehnen(bt(), zeile, anzeige(),
                     u"Die Maschine „%1“ gibt es weder im Maschinenpark noch im Import."_s.arg(
                         werte[identFeld].toString()));
            continue;
        }
        // History rows carry at most the first ten characters of a number, so they are compared
        // with the shortened set and not with the full keys.
        if (kfzNrFeld >= 0 && !maschinenKurz.contains(werte[kfzNrFeld].toString())) {
            ablehnen(bt(), zeile, anzeige(),
                     u"Zu „%1“ gibt es weder im Maschinenpark noch im Import eine Maschine."_s.arg(
                         werte[kfzNrFeld].toString()));
            continue;
        }
        std::optional<quint64> pruef;
        if (unique) {
            QSet<QString>& set = *eigeneKeys;
            QStringList keyTeile;
            for (int k : keyFelder)
                keyTeile << schluesselText(werte[k]);
            const QString key = keyTeile.join(QChar(0x1f));
            // Joined without the separator on purpose: a key of two empty parts would otherwise
            // consist of the separator and look filled.
            if (keyTeile.join(QString()).isEmpty()) {
                ablehnen(bt(), zeile, anzeige(), u"Der Schlüssel der Zeile ist leer."_s);
                continue;
            }
            if (set.contains(key)) {
                // Tells two cases apart. A key with a remembered row number came from a source in
                // this run, so the row is refused as a duplicate; a key without one was in the
                // database or came in through a list name, so the row counts as existing.
                const auto vorher = eigeneZeilen.constFind(key);
                if (vorher != eigeneZeilen.constEnd()) {
                    const QString a = anzeige();
                    ablehnen(
                        bt(), zeile, a,
                        u"Doppelter Schlüssel: „%1“ steht schon in Zeile %2 der Datei."_s.arg(a)
                            .arg(*vorher));
                } else {
                    ++bt().vorhanden;
                }
                continue;
            }
            // Entered without regard to schreiben; otherwise the trial run would miss duplicates
            // within the file that the import refuses.
            set.insert(key);
            eigeneZeilen.insert(key, zeile);
        } else {
            pruef = protokoll::pruefwert(schema.fields, werte);
            if (zeilen(sqlName, schema).contains(*pruef)) {
                ++bt().vorhanden;
                continue;
            }
        }

        ++bt().neu;
        if (maschine) {
            // Machine rows leave the common path here: they register their short number, group and
            // location, and are inserted at once so that the log position is known.
            const QString ident = werte[identFeld].toString();
            maschinenKurz.insert(ident.left(10));
            listeErgaenzen(u"kfzgruppe"_s, u"KfzGruppe.db"_s,
                           werte[schema.fieldIndex(u"Gruppe"_s)].toString());
            listeErgaenzen(u"kfzstort"_s, u"KfzStort.db"_s,
                           werte[schema.fieldIndex(u"Standort"_s)].toString());
            // Stored in the trial run too, with row id and log position left at 0; neither is used
            // as long as nothing is written.
            NeueMaschine neu;
            neu.werte = werte;
            if (schreiben) {
                neu.rowid = einfuegen(sqlName, schema, werte);
                // The row was appended to the log a moment ago, so it is the last entry.
                neu.logIndex = qsizetype(log(sqlName).rowids.size() - 1);
            }
            neueMaschinen.insert(ident, neu);
            continue;
        }
        if (kosten && werte[stundenFeld].isValid()) {
            const double stunden = werte[stundenFeld].toDouble();
            auto m = neueMaschinen.find(werte[identFeld].toString());
            // A machine of this import gets its reading raised in memory, and the next line is
            // compared with the raised value. With readings 500, 800 and 700 on a machine at 400,
            // it ends at 800.
            if (m != neueMaschinen.end()) {
                const int mf = maschinenStunden;
                if (data::StundenSteigen(m->werte[mf], stunden)) {
                    m->werte[mf] = stunden;
                    m->stundenErhoeht = true;
                }
            } else {
                // A missing entry starts at 0, so the first reading sets the maximum. Whether the
                // machine's own meter is lower is checked at the end.
                double& hoechste = alteMaschinenStunden[werte[identFeld].toString()];
                hoechste = std::max(hoechste, stunden);
            }
        }
        // Hands over the check value if it was already worked out for the comparison; for tables
        // with a unique key einfuegen() works it out itself.
        if (schreiben)
            einfuegen(sqlName, schema, werte, pruef);
    }
}

// Merges the first row of the file into the one settings row. Unlike tabelle(), it can overwrite a
// row, and a single bad value refuses the row as a whole.
void Import::Lauf::einstellungenUebernehmen(QuellTabelle& quelle, const QString& sqlName,
                                            const QString& programmName, TabellenBericht& t)
{
    const engine::TableSchema schema = db.schema(programmName);
    QVariantList quellWerte;
    quelle.zurueck();
    // An empty source leaves the settings as they are and the counters at zero.
    if (!quelle.naechsteZeile(quellWerte))
        return;
    ++t.gelesen;
    ++erledigt;
    // the program keeps one settings row; the file's first row replaces the fields it has
    QSqlQuery& q = db.prepared(
        u"SELECT rowid, * FROM %1 ORDER BY rowid LIMIT 1"_s.arg(Database::quoted(sqlName)));
    QVariantList vorher;
    const qint64 rowid = ersteZeile(q, schema.fields.size(), vorher);
    // Starts from the stored row, so settings the file does not have keep their values. In an
    // empty table the row starts with invalid values.
    QVariantList werte = rowid >= 0 ? vorher : QVariantList(schema.fields.size());
    QStringList gruende;
    const QList<QuellFeld>& felder = quelle.felder();
    for (qsizetype i = 0; i < felder.size() && i < quellWerte.size(); ++i) {
        const int z = schema.fieldIndex(felder[i].name);
        if (z < 0)
            continue;
        QString grund;
        if (!wertUebernehmen(schema.fields[z], felder[i], quellWerte[i], werte[z], grund))
            gruende << grund;
    }
    // Reads on only to count and refuse the surplus rows; the values of the first row are already
    // converted by now.
    while (quelle.naechsteZeile(quellWerte)) {
        ++t.gelesen;
        ablehnen(t, quelle.zeilenNummer(), {},
                 u"Das Programm führt nur eine Zeile Einstellungen; die erste Zeile der Datei "
                 "wird übernommen."_s);
    }
    if (!gruende.isEmpty()) {
        ablehnen(t, 1, {}, gruende.join(u' '));
        return;
    }
    // If the merged row equals the stored one, nothing is written and the row counts as existing,
    // so importing the same settings again does not create a log entry.
    if (rowid >= 0 &&
        protokoll::pruefwert(schema.fields, werte) == protokoll::pruefwert(schema.fields, vorher)) {
        ++t.vorhanden;
        return;
    }
    ++t.neu;
    if (!schreiben)
        return;
    // the old version kept the rights password in clear text; it goes in hashed at once
    const int passwort = schema.fieldIndex(u"MitHeader"_s);
    // A value that is already a hash stays as it is: hashing it a second time would lock out the
    // password it stands for.
    if (passwort >= 0 && werte[passwort].isValid() && !IstPasswortHash(werte[passwort].toString()))
        werte[passwort] = PasswortHashen(PasswortFalten(werte[passwort].toString()));
    // Taken after the password step, so the logged value describes the row as it is stored.
    const quint64 nachher = protokoll::pruefwert(schema.fields, werte);
    if (rowid < 0) {
        einfuegen(sqlName, schema, werte);
        return;
    }
    // Replaces in place under the same row id; the old values go into the log so that they can be
    // put back.
    protokoll::zeileErsetzen(db, sqlName, schema.fields, werte, rowid);
    ersetzt.append({sqlName, rowid, vorher, nachher});
}

// Runs after the tables, when the highest readings are known. Machines of this import and machines
// of the park are treated apart, because the first are logged as inserted and the second as
// replaced.
void Import::Lauf::stundenNachtragen()
{
    const engine::TableSchema schema = db.schema(data::MaschinenTabelle());
    const int feld = schema.fieldIndex(u"Betriebsstunden"_s);
    // A machine of the import takes the highest reading of its cost lines; its logged check
    // value is the one of the row as it now stands.
    if (schreiben) {
        // This reference is held through the loop, which must not open a log entry for another
        // table.
        protokoll::Eingefuegt& e = log(maschinenSql());
        for (auto it = neueMaschinen.cbegin(); it != neueMaschinen.cend(); ++it) {
            const NeueMaschine& m = it.value();
            if (!m.stundenErhoeht)
                continue;
            data::BetriebsstundenAnheben(db, it.key(), m.werte[feld].toDouble());
            // The value logged at the insert belongs to the lower reading and would no longer
            // match the row.
            e.pruefwerte[size_t(m.logIndex)] = protokoll::pruefwert(schema.fields, m.werte);
        }
    }

    // A machine of the park moves its meter up to its new cost lines, as booking them would;
    // its row before is logged, so the undo puts the old reading back.
    qint64 erhoeht = 0;
    // Runs in the trial as well, so the hint with the number of machines appears before anything
    // is written.
    for (auto it = alteMaschinenStunden.cbegin(); it != alteMaschinenStunden.cend(); ++it) {
        const data::Maschinenzeile vorher = data::MaschinenzeileLesen(db, it.key());
        // Passes over a machine that is not found and one whose meter the new lines do not raise.
        if (vorher.rowid < 0 || !data::StundenSteigen(vorher.stand(), it.value()))
            continue;
        ++erhoeht;
        if (!schreiben)
            continue;
        data::BetriebsstundenAnheben(db, it.key(), it.value());
        QVariantList nachher = vorher.werte;
        nachher[feld] = it.value();
        ersetzt.append({maschinenSql(), vorher.rowid, vorher.werte,
                        protokoll::pruefwert(schema.fields, nachher)});
    }
    if (erhoeht > 0)
        bericht.hinweise << (erhoeht == 1 ? u"Bei einer Maschine des Maschinenparks steigen die "
                                            "Betriebsstunden auf den Stand ihrer neuen "
                                            "Kostenzeilen."_s
                                          : u"Bei %1 Maschinen des Maschinenparks steigen die "
                                            "Betriebsstunden auf den Stand ihrer neuen "
                                            "Kostenzeilen."_s.arg(erhoeht));
}

Import::Import(Database& db) : db_(db) {}
Import::~Import() = default;

// Takes ownership. The sources are kept after a run, so the trial and the import can read the same
// ones.
void Import::hinzufuegen(std::unique_ptr<QuellTabelle> quelle)
{
    quellen_.push_back(std::move(quelle));
}

// Shared body of probelauf() and importieren(); the flag decides about the transaction, the log
// and the writing.
ImportBericht Import::lauf(bool schreiben, const Fortschritt& fortschritt)
{
    Lauf l(db_, schreiben, fortschritt);
    // The trial run's count serves as the total of the import, as both passes count rows in the
    // same way.
    l.gesamt = schreiben ? zeilenImProbelauf_ : 0;
    // a source waiting for its reader asks the progress callback too, so that the window
    // answers and "Abbrechen" works while a table opens or a helper is slow
    for (const auto& q : quellen_)
        q->setWarten([&l] { return !l.fortschritt || l.fortschritt(l.erledigt, l.gesamt); });
    // The callbacks refer to the local l, while the sources outlive this call. The guard is
    // declared after l and so runs before l is destroyed, on an exception too.
    const auto ohneWarten = qScopeGuard([this] {
        for (const auto& q : quellen_)
            q->setWarten({});
    });

    // Pairs of table rank and source; the pointers do not own, quellen_ does.
    QList<std::pair<int, QuellTabelle*>> geordnet;
    for (const auto& q : quellen_) {
        const QString name = q->tabellenName();
        const QString sql = engine::sqlTableName(name);
        const int rang = int(protokoll::importTabellen().indexOf(sql));
        const bool privatWoanders = sql == u"kfzsyspr"_s && !privatHier(db_);
        // A source is taken only if its table belongs to the import, is not a private settings
        // table kept elsewhere, and exists in this database. Otherwise the chain below picks the
        // most fitting hint, with the last branch for whatever is left.
        if (rang >= 0 && !privatWoanders && db_.hasTable(name)) {
            geordnet.append({rang, q.get()});
            continue;
        }
        if (name.isEmpty())
            l.bericht.hinweise << u"%1: Es ist nicht zu erkennen, zu welcher Tabelle die Datei "
                                  "gehört; sie wird nicht übernommen."_s.arg(q->datei());
        else if (privatWoanders)
            l.bericht.hinweise << u"%1: „%2“ hält die Einstellungen dieses Arbeitsplatzes; sie "
                                  "liegen nicht bei den gemeinsamen Daten und werden nicht "
                                  "übernommen."_s.arg(q->datei(), name);
        else if (sql == u"termine"_s || sql == u"kfzfukst"_s)
            l.bericht.hinweise << u"%1: „%2“ ist eine Arbeitstabelle, die das Programm selbst "
                                  "füllt; sie wird nicht übernommen."_s.arg(q->datei(), name);
        else if (sql == u"hilfe"_s)
            l.bericht.hinweise << u"%1: Der Hilfetext kommt mit dem Programm; „%2“ wird nicht "
                                  "übernommen."_s.arg(q->datei(), name);
        else
            l.bericht.hinweise << u"%1: „%2“ ist keine Tabelle des Programms; sie wird nicht "
                                  "übernommen."_s.arg(q->datei(), name);
    }
    // Follows the order of importTabellen(). Several sources for one table keep the order in which
    // they were added, so the first one wins on equal keys.
    std::stable_sort(geordnet.begin(), geordnet.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    auto alles = [&] {
        for (const auto& [rang, quelle] : geordnet) {
            for (const QString& h : quelle->hinweise())
                l.bericht.hinweise << quelle->datei() + u": "_s + h;
            l.tabelle(*quelle, protokoll::importTabellen()[rang], quelle->tabellenName());
        }
        // Only after the last source, since cost lines for one machine can be spread over several.
        l.stundenNachtragen();
        // Reports the final count, which the steps of 4096 rarely hit, and gives a last chance to
        // cancel before the batch is logged.
        l.melden();
    };
    if (!schreiben) {
        alles();
        // Only set when the trial ran to its end; a cancelled one leaves by exception before this
        // line.
        zeilenImProbelauf_ = l.erledigt;
        return l.bericht;
    }
    // Reading, writing and logging share one transaction, so an exception from melden() or from a
    // statement leaves the block before the batch is logged.
    db_.transaction([&] {
        protokoll::tabellenAnlegen(db_);
        protokoll::schreibenSperren(db_);
        alles();
        // Inserts, replaced settings and raised meters each go along with at least one row counted
        // as new, so at 0 there is nothing to log and no batch is created.
        if (l.bericht.neu() > 0)
            l.bericht.stapel =
                protokoll::stapelSchreiben(db_, bezeichnung_.isEmpty() ? u"Import"_s : bezeichnung_,
                                           l.bericht.neu(), l.eingefuegt, l.ersetzt);
    });
    // Reached only if the transaction block did not throw. Both lists are walked, because a table
    // may have replaced rows without inserted ones.
    for (const protokoll::Eingefuegt& e : l.eingefuegt)
        db_.touch(e.sqlName, nullptr);
    for (const protokoll::Ersetzt& e : l.ersetzt)
        db_.touch(e.sqlName, nullptr);
    return l.bericht;
}

// EXISTS stops at the first machine, so the answer does not take longer in a large park. The value
// is read before finish() ends the query.
bool parkIstLeer(Database& db)
{
    QSqlQuery& q =
        db.prepared(u"SELECT EXISTS (SELECT 1 FROM %1)"_s.arg(Database::quoted(maschinenSql())));
    db.exec(q);
    const bool leer = q.next() && !q.value(0).toBool();
    q.finish();
    return leer;
}

// Writes no rows, but remembers how many it read, which gives the following import its progress
// total.
ImportBericht Import::probelauf(const Fortschritt& fortschritt)
{
    return lauf(false, fortschritt);
}

ImportBericht Import::importieren(const Fortschritt& fortschritt)
{
    return lauf(true, fortschritt);
}

} // namespace exchange
