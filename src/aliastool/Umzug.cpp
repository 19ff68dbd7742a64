#include "aliastool/Umzug.h"

#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QSqlQuery>
#include <QtEndian>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;
using engine::Database;
using engine::DatabaseError;
using engine::FieldDef;
using engine::FieldType;
using engine::TableSchema;

namespace aliastool {

const QStringList& gemeinsameTabellen()
{
    static const QStringList tabellen{u"KfzStamm.db"_s,  u"TerminKz.db"_s, u"KfzVar.DB"_s,
                                      u"KfzMonat.DB"_s,  u"KfzHisto.DB"_s, u"Kfzsyste.DB"_s,
                                      u"KfzGruppe.db"_s, u"HILFE.DB"_s,    u"KfzStort.db"_s};
    return tabellen;
}

QString datensaetze(qint64 anzahl)
{
    return anzahl == 1 ? u"1 Datensatz"_s
                       : u"%1 Datensätze"_s.arg(QLocale(QLocale::German).toString(anzahl));
}

namespace {

bool summiert(FieldType type)
{
    return type == FieldType::Money || type == FieldType::Number || type == FieldType::Integer ||
           type == FieldType::Logical;
}

// A checksum over a sequence of values.
struct Pruefsumme {
    QCryptographicHash hash{QCryptographicHash::Sha256};
    void zahl(quint64 v)
    {
        const quint64 le = qToLittleEndian(v);
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&le), sizeof le));
    }
    // with its length before it, so that "ab","c" and "a","bc" differ; an empty field is 0
    void text(const QString& s)
    {
        zahl(quint64(s.size()) + 1);
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(s.utf16()),
                                    s.size() * qsizetype(sizeof(char16_t))));
    }
    bool operator==(const Pruefsumme& other) const { return hash.result() == other.hash.result(); }
};

// What the rows of one table add up to, read in row-id order: the "SELECT rowid, fields"
// rows of the file and of the server go through the same code, so equal values give equal
// sums to the last bit.
struct Pruefwerte {
    struct Feld {
        qint64 gefuellt = 0;
        double summe = 0; // money and number
        quint64 ganz = 0; // whole numbers and logicals, modulo 2^64
        Pruefsumme texte; // text, date and memo: every value, empty ones too
    };
    qint64 saetze = 0;
    Pruefsumme rowids;
    std::vector<Feld> felder;

    explicit Pruefwerte(qsizetype anzahl) : felder(size_t(anzahl)) {}

    void aufnehmen(const QList<FieldDef>& defs, const QSqlQuery& zeile)
    {
        ++saetze;
        rowids.zahl(quint64(zeile.value(0).toLongLong()));
        for (qsizetype i = 0; i < defs.size(); ++i) {
            Feld& f = felder[size_t(i)];
            const int spalte = int(i) + 1;
            const bool leer = zeile.isNull(spalte);
            if (!leer)
                ++f.gefuellt;
            switch (defs[i].type) {
            case FieldType::Money:
            case FieldType::Number:
                if (!leer)
                    f.summe += zeile.value(spalte).toDouble();
                break;
            case FieldType::Integer:
            case FieldType::Logical:
                if (!leer)
                    f.ganz += quint64(zeile.value(spalte).toLongLong());
                break;
            case FieldType::Text:
            case FieldType::Date:
            case FieldType::Memo: {
                if (leer)
                    f.texte.zahl(0);
                else
                    f.texte.text(zeile.value(spalte).toString());
                break;
            }
            }
        }
    }
};

QString zahl(double d)
{
    return QLocale(QLocale::German).toString(d, 'g', QLocale::FloatingPointShortest);
}

bool gleich(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The first difference between the file's and the server's values of a table, empty when
// there is none.
QString unterschied(const QList<FieldDef>& defs, const Pruefwerte& datei, const Pruefwerte& server)
{
    if (datei.saetze != server.saetze)
        return u"%1 in der Datei, %2 auf dem Server"_s.arg(datensaetze(datei.saetze),
                                                           datensaetze(server.saetze));
    if (!(datei.rowids == server.rowids))
        return u"die Satznummern weichen ab"_s;
    for (qsizetype i = 0; i < defs.size(); ++i) {
        const Pruefwerte::Feld& a = datei.felder[size_t(i)];
        const Pruefwerte::Feld& b = server.felder[size_t(i)];
        const QString feld = u"Feld '%1': "_s.arg(defs[i].name);
        if (a.gefuellt != b.gefuellt)
            return feld + u"%1 gefüllte Werte in der Datei, %2 auf dem Server"_s.arg(a.gefuellt)
                              .arg(b.gefuellt);
        if (!gleich(a.summe, b.summe))
            return feld +
                   u"Summe %1 in der Datei, %2 auf dem Server"_s.arg(zahl(a.summe), zahl(b.summe));
        if (a.ganz != b.ganz)
            return feld + u"Summe %1 in der Datei, %2 auf dem Server"_s.arg(qint64(a.ganz))
                              .arg(qint64(b.ganz));
        if (!(a.texte == b.texte))
            return feld + u"die Texte weichen ab"_s;
    }
    return {};
}

bool gleicherAufbau(const TableSchema& a, const TableSchema& b)
{
    if (a.fields.size() != b.fields.size() || a.indexes.size() != b.indexes.size())
        return false;
    for (qsizetype i = 0; i < a.fields.size(); ++i)
        if (a.fields[i].name != b.fields[i].name || a.fields[i].type != b.fields[i].type ||
            a.fields[i].size != b.fields[i].size)
            return false;
    for (qsizetype i = 0; i < a.indexes.size(); ++i)
        if (a.indexes[i].fields != b.indexes[i].fields ||
            a.indexes[i].unique != b.indexes[i].unique)
            return false;
    return true;
}

qint64 anzahl(Database& db, const QString& sqlName)
{
    QSqlQuery& q = db.prepared(u"SELECT COUNT(*) FROM %1"_s.arg(Database::quoted(sqlName)));
    db.exec(q);
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return n;
}

// Inside the server transaction: refuses a server that holds any of the tables with rows,
// then lays out the tables that are missing or differ (those are empty, nothing is lost).
void serverVorbereiten(Database& server, const QList<TableSchema>& tabellen,
                       const QStringList& namen)
{
    QStringList belegt;
    for (qsizetype i = 0; i < tabellen.size(); ++i) {
        const QString& sqlName = tabellen[i].sqlName;
        if (!server.hasTable(sqlName))
            continue;
        // nobody may write into it between the count and the copy
        server.exec(u"LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE"_s.arg(Database::quoted(sqlName)));
        if (const qint64 n = anzahl(server, sqlName); n > 0)
            belegt << u"%1 (%2)"_s.arg(namen[i], datensaetze(n));
    }
    if (!belegt.isEmpty())
        throw DatabaseError(
            u"Die Datenbank '%1' enthält schon Daten: %2. Vorhandene Daten werden nie "
            "überschrieben; es wurde nichts übertragen. Bitte wählen Sie eine leere Datenbank."_s
                .arg(server.filePath(), belegt.join(u", "_s)));
    for (const TableSchema& datei : tabellen) {
        if (server.hasTable(datei.sqlName)) {
            if (gleicherAufbau(server.schema(datei.sqlName), datei))
                continue;
            server.exec(u"DROP TABLE %1"_s.arg(Database::quoted(datei.sqlName)));
        }
        server.createTable({datei.sqlName, datei.fields, datei.indexes});
    }
}

UmzugTabelle kopieren(Database& datei, Database& server, const TableSchema& tabelle,
                      const QString& name)
{
    QStringList spalten{u"rowid"_s}, marken{u"?"_s};
    UmzugTabelle bericht{name};
    for (const FieldDef& f : tabelle.fields) {
        spalten << Database::quoted(f.name);
        marken << u"?"_s;
        ++(summiert(f.type) ? bericht.summen : bericht.texte);
    }
    const QString liste = spalten.join(u", "_s);
    const QString sqlName = Database::quoted(tabelle.sqlName);
    const QString lesenSql = u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(liste, sqlName);

    QSqlQuery& lesen = datei.prepared(lesenSql);
    QSqlQuery& schreiben = server.prepared(
        u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(sqlName, liste, marken.join(u", "_s)));
    Pruefwerte ausDatei(tabelle.fields.size());
    qint64 hoechste = 0;
    datei.exec(lesen);
    while (lesen.next()) {
        for (int i = 0; i < spalten.size(); ++i)
            schreiben.bindValue(i, lesen.value(i));
        server.exec(schreiben);
        ausDatei.aufnehmen(tabelle.fields, lesen);
        hoechste = std::max(hoechste, lesen.value(0).toLongLong());
    }
    lesen.finish();
    bericht.saetze = ausDatei.saetze;

    // the program's next row on the server gets the next free number, as in the file
    if (ausDatei.saetze > 0) {
        QSqlQuery& folge =
            server.prepared(u"SELECT setval(pg_get_serial_sequence(?, 'rowid'), ?)"_s);
        folge.bindValue(0, sqlName);
        folge.bindValue(1, hoechste);
        server.exec(folge);
        folge.finish();
    }

    QSqlQuery& zurueck = server.prepared(lesenSql);
    Pruefwerte aufServer(tabelle.fields.size());
    server.exec(zurueck);
    while (zurueck.next())
        aufServer.aufnehmen(tabelle.fields, zurueck);
    zurueck.finish();
    if (const QString abweichung = unterschied(tabelle.fields, ausDatei, aufServer);
        !abweichung.isEmpty())
        throw DatabaseError(u"Die Kopie der Tabelle '%1' auf dem Server stimmt nicht mit der "
                            "Datei überein: %2. Es wurde nichts auf dem Server gespeichert."_s.arg(
                                name, abweichung));
    return bericht;
}

} // namespace

QList<UmzugTabelle> umziehen(Database& datei, Database& server)
{
    QList<TableSchema> tabellen;
    for (const QString& name : gemeinsameTabellen()) {
        if (!datei.hasTable(name))
            throw DatabaseError(u"Die Datei '%1' enthält die Tabelle '%2' nicht; sie ist kein "
                                "vollständiger Kestrova-Bestand. Es wurde nichts übertragen."_s.arg(
                                    datei.filePath(), name));
        tabellen.append(datei.schema(name));
    }

    QList<UmzugTabelle> bericht;
    bool uebertragen = false;
    try {
        // The file's write lock keeps everyone from changing the park while it is copied;
        // the server's layout lock keeps a program from laying out the empty database
        // meanwhile.
        datei.transaction([&] {
            server.transaction([&] {
                server.exec(
                    u"SELECT pg_advisory_xact_lock(%1)"_s.arg(engine::Session::serverLayoutLock));
                serverVorbereiten(server, tabellen, gemeinsameTabellen());
                for (qsizetype i = 0; i < tabellen.size(); ++i)
                    bericht.append(kopieren(datei, server, tabellen[i], gemeinsameTabellen()[i]));
            });
            uebertragen = true;
        });
    } catch (const DatabaseError&) {
        // the file had nothing to commit; once the server committed, the move is done
        if (!uebertragen)
            throw;
    }
    return bericht;
}

} // namespace aliastool
