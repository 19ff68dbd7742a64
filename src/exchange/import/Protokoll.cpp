/*
 * Keeps the import log in the park's own database and takes a logged batch out again. Writing a
 * batch stores its name and time, the rowid ranges it inserted with a checksum per row, and the
 * former content of the rows it replaced. The undo first asks rueckgaengigHindernis, which
 * recomputes these checksums from the present rows and refuses if one differs, a row is gone or
 * later data hangs on an imported machine. Only then are the ranges deleted, the replaced rows
 * written back and the batch's log entries removed, in one transaction. Both directions share
 * pruefwert, so it has to give the same value for a row when logged and when read back.
 */
#include "exchange/import/Protokoll.h"

#include "engine/Database.h"
#include "engine/Errors.h"
#include "exchange/import/Import.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>
#include <QtEndian>
#include <cstring>

using namespace Qt::StringLiterals;
using engine::Database;
using engine::FieldDef;
using engine::FieldType;

namespace exchange {
namespace protokoll {

namespace {

// One row per batch, one per run of consecutive rowids and one per replaced row; the batch number
// in Stapel ties the three tables together.
const QString stapelTabelle = u"importstapel"_s;
const QString zeilenTabelle = u"importzeilen"_s;
const QString ersetztTabelle = u"importersetzt"_s;

// FNV-1a with 64 bits: each byte is XORed in first, then the state is multiplied by the prime. The
// results are stored in the log, so another start value, prime or order of steps would make the
// batches already logged look changed.
struct Fnv {
    quint64 h = 14695981039346656037ull;
    void bytes(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    template <typename T> void wert(T v)
    {
        // A fixed byte order gives the same checksum on every machine that opens the database.
        v = qToLittleEndian(v);
        bytes(&v, sizeof v);
    }
};

} // namespace

// Can run before every batch, since tables that exist are left alone. Stapel is SQLite's own row
// id here, so an insert that leaves it out gets the next number.
void tabellenAnlegen(Database& db)
{
    db.exec(u"CREATE TABLE IF NOT EXISTS %1 (Stapel INTEGER PRIMARY KEY, Zeitpunkt TEXT, "
            "Bezeichnung TEXT, Zeilen INTEGER)"_s.arg(stapelTabelle));
    db.exec(u"CREATE TABLE IF NOT EXISTS %1 (Stapel INTEGER, Tabelle TEXT, VonRowid INTEGER, "
            "BisRowid INTEGER, Pruefwerte BLOB)"_s.arg(zeilenTabelle));
    db.exec(u"CREATE TABLE IF NOT EXISTS %1 (Stapel INTEGER, Tabelle TEXT, Zeile INTEGER, "
            "Vorher TEXT, Pruefwert INTEGER)"_s.arg(ersetztTabelle));
}

// Hashes the row field by field in schema order. A tag byte comes before each value (0 null, 1
// text, 2 floating point, 3 integer), so an empty text differs from a null. Values missing at the
// end of the list count as null. A field added to or removed from the schema changes the result
// for rows whose content stayed the same.
quint64 pruefwert(const QList<FieldDef>& felder, const QVariantList& werte)
{
    Fnv f;
    for (qsizetype i = 0; i < felder.size(); ++i) {
        const QVariant& v = i < werte.size() ? werte[i] : QVariant();
        if (!v.isValid() || v.isNull()) {
            f.wert<quint8>(0);
            continue;
        }
        switch (felder[i].type) {
        case FieldType::Text:
        case FieldType::Memo:
        case FieldType::Date: {
            const QString s = v.toString();
            f.wert<quint8>(1);
            // The length keeps neighbouring texts apart: "ab", "c" and "a", "bc" would otherwise
            // feed the same characters in the same order.
            f.wert<quint32>(quint32(s.size()));
            for (QChar c : s)
                f.wert<quint16>(c.unicode());
            break;
        }
        case FieldType::Money:
        case FieldType::Number: {
            double d = v.toDouble();
            if (d == 0)
                d = 0; // SQLite gives -0.0 back as 0.0
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            f.wert<quint8>(2);
            f.wert<quint64>(bits);
            break;
        }
        case FieldType::Integer:
        case FieldType::Logical:
            f.wert<quint8>(3);
            f.wert<qint64>(v.toLongLong());
            break;
        }
    }
    return f.h;
}

// Overwrites all fields of one row, not just the changed ones; a value missing from the list
// becomes null. The placeholders follow the field order, and the rowid takes the one after the
// last field.
void zeileErsetzen(Database& db, const QString& sqlName, const QList<FieldDef>& felder,
                   const QVariantList& werte, qint64 rowid)
{
    QStringList zuweisungen;
    for (const FieldDef& f : felder)
        zuweisungen << Database::quoted(f.name) + u" = ?"_s;
    QSqlQuery& q = db.prepared(u"UPDATE %1 SET %2 WHERE rowid = ?"_s.arg(
        Database::quoted(sqlName), zuweisungen.join(u", "_s)));
    for (qsizetype i = 0; i < felder.size(); ++i)
        q.bindValue(int(i), i < werte.size() ? werte[i] : QVariant());
    q.bindValue(int(felder.size()), rowid);
    db.exec(q);
}

// Logs one batch and returns its new number. It opens no transaction itself, so the caller's has
// to cover these inserts together with the imported rows; otherwise a failure in between leaves a
// log that doesn't match the data. The row count is stored as passed in, not worked out from the
// lists.
qint64 stapelSchreiben(Database& db, const QString& bezeichnung, qint64 zeilen,
                       const QList<Eingefuegt>& eingefuegt, const QList<Ersetzt>& ersetzt)
{
    tabellenAnlegen(db);
    QSqlQuery& s = db.prepared(
        u"INSERT INTO %1 (Zeitpunkt, Bezeichnung, Zeilen) VALUES (?, ?, ?)"_s.arg(stapelTabelle));
    s.bindValue(0, QDateTime::currentDateTime().toString(Qt::ISODate));
    s.bindValue(1, bezeichnung);
    s.bindValue(2, zeilen);
    const qint64 stapel = db.execInsert(s);

    QSqlQuery& z = db.prepared(u"INSERT INTO %1 (Stapel, Tabelle, VonRowid, BisRowid, Pruefwerte) "
                               "VALUES (?, ?, ?, ?, ?)"_s.arg(zeilenTabelle));
    for (const Eingefuegt& e : eingefuegt) {
        // rows inserted in one go get consecutive ids; each run is one log row
        size_t anfang = 0;
        while (anfang < e.rowids.size()) {
            // Rowids 10, 11, 12, 20 give two log rows: 10 to 12 with 24 bytes of checksums and 20
            // to 20 with 8. The checksum list must run parallel to the rowid list, as both are
            // read with the same index.
            size_t ende = anfang + 1;
            while (ende < e.rowids.size() && e.rowids[ende] == e.rowids[ende - 1] + 1)
                ++ende;
            QByteArray werte;
            werte.resize(qsizetype(ende - anfang) * 8);
            for (size_t i = anfang; i < ende; ++i)
                qToLittleEndian<quint64>(e.pruefwerte[i], werte.data() + (i - anfang) * 8);
            z.bindValue(0, stapel);
            z.bindValue(1, e.sqlName);
            z.bindValue(2, e.rowids[anfang]);
            z.bindValue(3, e.rowids[ende - 1]);
            z.bindValue(4, werte);
            db.exec(z);
            anfang = ende;
        }
    }
    QSqlQuery& r = db.prepared(u"INSERT INTO %1 (Stapel, Tabelle, Zeile, Vorher, Pruefwert) "
                               "VALUES (?, ?, ?, ?, ?)"_s.arg(ersetztTabelle));
    for (const Ersetzt& e : ersetzt) {
        r.bindValue(0, stapel);
        r.bindValue(1, e.sqlName);
        r.bindValue(2, e.rowid);
        // a null text would come back from JSON as an empty one
        QJsonArray vorher;
        for (const QVariant& v : e.vorher)
            vorher.append(v.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(v));
        r.bindValue(3, QString::fromUtf8(QJsonDocument(vorher).toJson(QJsonDocument::Compact)));
        // SQLite integers are signed, so the upper half of the checksums is stored as negative
        // numbers; inhaltLesen casts them back to the same bits.
        r.bindValue(4, qint64(e.pruefwertNachher));
        db.exec(r);
    }
    return stapel;
}

namespace {

// A run of inserted rows, both ends included. The checksum of a row sits at byte (rowid - von) *
// 8.
struct Lauf {
    QString sqlName;
    qint64 von = 0;
    qint64 bis = 0;
    QByteArray pruefwerte;
};

struct StapelInhalt {
    QList<Lauf> laeufe;
    QList<Ersetzt> ersetzt;
};

// Loads both parts of a batch in the order they were logged. A number without entries gives two
// empty lists.
StapelInhalt inhaltLesen(Database& db, qint64 stapel)
{
    StapelInhalt inhalt;
    QSqlQuery& z = db.prepared(
        u"SELECT Tabelle, VonRowid, BisRowid, Pruefwerte FROM %1 WHERE Stapel = ? ORDER BY rowid"_s
            .arg(zeilenTabelle));
    z.bindValue(0, stapel);
    db.exec(z);
    while (z.next())
        inhalt.laeufe.append({z.value(0).toString(), z.value(1).toLongLong(),
                              z.value(2).toLongLong(), z.value(3).toByteArray()});
    z.finish();
    QSqlQuery& r = db.prepared(
        u"SELECT Tabelle, Zeile, Vorher, Pruefwert FROM %1 WHERE Stapel = ? ORDER BY rowid"_s.arg(
            ersetztTabelle));
    r.bindValue(0, stapel);
    db.exec(r);
    while (r.next())
        inhalt.ersetzt.append(
            {r.value(0).toString(), r.value(1).toLongLong(),
             QJsonDocument::fromJson(r.value(2).toString().toUtf8()).array().toVariantList(),
             quint64(r.value(3).toLongLong())});
    r.finish();
    return inhalt;
}

QString spaltenListe(const engine::TableSchema& schema)
{
    QStringList spalten;
    for (const FieldDef& f : schema.fields)
        spalten << Database::quoted(f.name);
    return spalten.join(u", "_s);
}

// Builds the SQL condition for rows of the table that the batch did not insert, such as "NOT
// (rowid BETWEEN 10 AND 12 OR rowid BETWEEN 20 AND 20)". Without runs in the table it is "1", true
// for every row, so that callers can put it after an AND in either case.
QString ausserhalb(const QList<Lauf>& laeufe, const QString& sqlName)
{
    QStringList teile;
    for (const Lauf& l : laeufe)
        if (l.sqlName == sqlName)
            teile << u"rowid BETWEEN %1 AND %2"_s.arg(l.von).arg(l.bis);
    return teile.isEmpty() ? u"1"_s : u"NOT (%1)"_s.arg(teile.join(u" OR "_s));
}

// Gives name and time for the messages. The result is empty only when the batch has no log row,
// which rueckgaengigHindernis uses as its test for that.
QString stapelName(Database& db, qint64 stapel)
{
    QSqlQuery& q =
        db.prepared(u"SELECT Bezeichnung, Zeitpunkt FROM %1 WHERE Stapel = ?"_s.arg(stapelTabelle));
    q.bindValue(0, stapel);
    db.exec(q);
    QString name;
    if (q.next()) {
        const QDateTime zeit = QDateTime::fromString(q.value(1).toString(), Qt::ISODate);
        name = u"„%1“ vom %2"_s.arg(q.value(0).toString(),
                                    zeit.toString(u"dd.MM.yyyy, HH:mm 'Uhr'"_s));
    }
    q.finish();
    return name;
}

} // namespace

} // namespace protokoll

using namespace protokoll;

std::optional<ImportStapel> letzterImport(Database& db)
{
    // The log tables come into being with the first logged batch, so a park without one has
    // nothing to select from.
    if (!db.hasTable(stapelTabelle))
        return std::nullopt;
    QSqlQuery& q = db.prepared(u"SELECT Stapel, Zeitpunkt, Bezeichnung, Zeilen FROM %1 "
                               "ORDER BY Stapel DESC LIMIT 1"_s.arg(stapelTabelle));
    db.exec(q);
    std::optional<ImportStapel> stapel;
    if (q.next())
        stapel = ImportStapel{q.value(0).toLongLong(),
                              QDateTime::fromString(q.value(1).toString(), Qt::ISODate),
                              q.value(2).toString(), q.value(3).toLongLong()};
    q.finish();
    return stapel;
}

// Checks in the order the messages make sense: is the batch in the log, is it the newest, are its
// rows untouched, does later data depend on its machines. Batches go back newest first: with 3 and
// 5 in the log, 3 has to wait until 5 is undone.
QString rueckgaengigHindernis(Database& db, qint64 stapel)
{
    const std::optional<ImportStapel> letzter = letzterImport(db);
    if (!letzter || letzter->nummer < stapel)
        return u"Dieser Import steht nicht mehr im Protokoll."_s;
    const QString name = stapelName(db, stapel);
    if (name.isEmpty())
        return u"Dieser Import steht nicht mehr im Protokoll."_s;
    if (letzter->nummer != stapel)
        return u"Der Import %1 kann erst rückgängig gemacht werden, wenn die späteren Importe "
               "rückgängig gemacht sind."_s.arg(name);

    const StapelInhalt inhalt = inhaltLesen(db, stapel);
    qint64 geaendert = 0;
    QSet<QString> maschinen;
    for (const Lauf& l : inhalt.laeufe) {
        const engine::TableSchema schema = db.schema(l.sqlName);
        const int identSpalte =
            l.sqlName == u"kfzstamm"_s ? schema.fieldIndex(u"IdentNummer"_s) : -1;
        QSqlQuery& q =
            db.prepared(u"SELECT rowid, %1 FROM %2 WHERE rowid BETWEEN ? AND ? "
                        "ORDER BY rowid"_s.arg(spaltenListe(schema), Database::quoted(l.sqlName)));
        q.bindValue(0, l.von);
        q.bindValue(1, l.bis);
        db.exec(q);
        qint64 gefunden = 0;
        QVariantList werte;
        while (q.next()) {
            const qint64 rowid = q.value(0).toLongLong();
            werte.clear();
            for (qsizetype i = 0; i < schema.fields.size(); ++i)
                werte.append(q.value(int(i) + 1));
            // The place follows from the rowid, not from a running count, so a deleted row doesn't
            // shift the checksums of those after it: in a run from 10, row 12 reads at byte 16.
            const quint64 erwartet =
                qFromLittleEndian<quint64>(l.pruefwerte.constData() + (rowid - l.von) * 8);
            if (pruefwert(schema.fields, werte) != erwartet)
                ++geaendert;
            if (identSpalte >= 0)
                maschinen.insert(werte[identSpalte].toString());
            ++gefunden;
        }
        geaendert += (l.bis - l.von + 1) - gefunden;
    }
    for (const Ersetzt& e : inhalt.ersetzt) {
        const engine::TableSchema schema = db.schema(e.sqlName);
        QSqlQuery& q = db.prepared(u"SELECT %1 FROM %2 WHERE rowid = ?"_s.arg(
            spaltenListe(schema), Database::quoted(e.sqlName)));
        q.bindValue(0, e.rowid);
        db.exec(q);
        QVariantList werte;
        if (q.next())
            for (qsizetype i = 0; i < schema.fields.size(); ++i)
                werte.append(q.value(int(i)));
        // An empty list means the replaced row no longer exists, so there is nothing to put the
        // old values back into.
        if (werte.isEmpty() || pruefwert(schema.fields, werte) != e.pruefwertNachher)
            ++geaendert;
    }
    if (geaendert > 0)
        return u"Der Import %1 kann nicht mehr rückgängig gemacht werden: %2 der importierten "
               "Zeilen wurden inzwischen geändert oder gelöscht."_s.arg(name)
                   .arg(geaendert);

    // rows a user added to an imported machine since would be orphaned by the undo
    qint64 abhaengig = 0;
    if (!maschinen.isEmpty()) {
        db.exec(u"CREATE TEMP TABLE IF NOT EXISTS importmaschinen (Ident TEXT PRIMARY KEY, "
                "Kurz TEXT)"_s);
        // The temporary table lives as long as the connection, so names left by a call that broke
        // off would otherwise be counted here.
        db.exec(u"DELETE FROM temp.importmaschinen"_s);
        QSqlQuery& ein = db.prepared(u"INSERT OR IGNORE INTO temp.importmaschinen VALUES (?, ?)"_s);
        for (const QString& m : maschinen) {
            ein.bindValue(0, m);
            // History rows carry only the first ten characters of the ident number, so they are
            // matched by this short form.
            ein.bindValue(1, m.left(10));
            db.exec(ein);
        }
        auto zaehlen = [&](const QString& sql) {
            QSqlQuery& q = db.prepared(sql);
            db.exec(q);
            const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
            q.finish();
            return n;
        };
        // Cost lines and month rows hold the full ident number. Those the batch brought itself are
        // left out, as they go together with the machine.
        for (const QString& t : {u"kfzvar"_s, u"kfzmonat"_s})
            if (db.hasTable(t))
                abhaengig += zaehlen(u"SELECT count(*) FROM %1 WHERE \"IdentNummer\" IN "
                                     "(SELECT Ident FROM temp.importmaschinen) AND %2"_s.arg(
                                         t, ausserhalb(inhalt.laeufe, t)));
        // Two machines can share their first ten characters: "ABCDEFGHIJ1" and "ABCDEFGHIJ2" both
        // appear as "ABCDEFGHIJ". A history row therefore counts only if no machine outside the
        // batch has the same short form, since otherwise it still has a machine after the undo.
        if (db.hasTable(u"kfzhisto"_s))
            abhaengig += zaehlen(
                u"SELECT count(*) FROM kfzhisto WHERE \"KfzNr\" IN (SELECT Kurz FROM "
                "temp.importmaschinen) AND \"KfzNr\" NOT IN (SELECT substr(\"IdentNummer\", 1, 10) "
                "FROM kfzstamm WHERE %1) AND %2"_s.arg(ausserhalb(inhalt.laeufe, u"kfzstamm"_s),
                                                       ausserhalb(inhalt.laeufe, u"kfzhisto"_s)));
        db.exec(u"DELETE FROM temp.importmaschinen"_s);
    }
    if (abhaengig > 0)
        return u"Der Import %1 kann nicht mehr rückgängig gemacht werden: zu den importierten "
               "Maschinen wurden inzwischen %2 Kostenzeilen, Monatsauswertungen oder "
               "Historieneinträge erfasst."_s.arg(name)
                   .arg(abhaengig);
    return {};
}

qint64 importRueckgaengig(Database& db, qint64 stapel)
{
    qint64 entfernt = 0;
    QSet<QString> geaendert;
    db.transaction([&] {
        // The check runs inside the transaction, before the first delete, so it judges the same
        // state that is then changed and a refusal has nothing to put back.
        const QString hindernis = rueckgaengigHindernis(db, stapel);
        if (!hindernis.isEmpty())
            throw engine::DatabaseError(hindernis);
        const StapelInhalt inhalt = inhaltLesen(db, stapel);
        for (const Lauf& l : inhalt.laeufe) {
            QSqlQuery& q = db.prepared(
                u"DELETE FROM %1 WHERE rowid BETWEEN ? AND ?"_s.arg(Database::quoted(l.sqlName)));
            q.bindValue(0, l.von);
            q.bindValue(1, l.bis);
            db.exec(q);
            // The length of the range equals the rows deleted, because the check has just found
            // every rowid of it present. Rows that are put back are not part of the returned
            // count.
            entfernt += l.bis - l.von + 1;
            geaendert.insert(l.sqlName);
        }
        for (const Ersetzt& e : inhalt.ersetzt) {
            const engine::TableSchema schema = db.schema(e.sqlName);
            // JSON gives numbers back as double and nulls as a null of its own
            QVariantList werte;
            for (qsizetype i = 0; i < schema.fields.size(); ++i) {
                // A former row with fewer values than the schema has fields is filled up with
                // nulls.
                QVariant v = i < e.vorher.size() ? e.vorher[i] : QVariant();
                if (v.isNull())
                    v = QVariant();
                else if (schema.fields[i].type == FieldType::Integer ||
                         schema.fields[i].type == FieldType::Logical)
                    v = v.toLongLong();
                werte.append(v);
            }
            zeileErsetzen(db, e.sqlName, schema.fields, werte, e.rowid);
            geaendert.insert(e.sqlName);
        }
        // All three tables must lose the batch: once the newest number is gone, SQLite gives it to
        // the next import, which would otherwise take over the leftover ranges as its own.
        for (const QString& t : {zeilenTabelle, ersetztTabelle, stapelTabelle}) {
            QSqlQuery& q = db.prepared(u"DELETE FROM %1 WHERE Stapel = ?"_s.arg(t));
            q.bindValue(0, stapel);
            db.exec(q);
        }
    });
    // Reached only when the transaction went through, since a refusal or an error throws past it.
    // The set names each table once, however many runs it had.
    for (const QString& t : geaendert)
        db.touch(t, nullptr);
    return entfernt;
}

} // namespace exchange
