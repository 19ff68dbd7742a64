/*
 * Holds the records acknowledged by the writers against what the database file contains. A Ledger
 * collects the records; checkFile() opens the file read-only, runs SQLite's integrity check, loads
 * four tables into hashes and looks up each record by its key. It then searches the loaded rows
 * for contradictions that need no ledger. openDataModule() is independent of this and opens the
 * same data through the engine's tables.
 */
#include "Checker.h"

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "data/MonateUndJahre.h"
#include "dbui/testing/ScriptedDialogs.h"
#include "engine/Errors.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace crash {

// Month rows are folded into one entry each, because a later replace overwrites the earlier one
// and only the newest can still be in the file. count_ counts them all: generations 1, 2 and 3 of
// one month add 3 to size() but one entry to months_.
void Ledger::add(const Ack& ack)
{
    ++count_;
    if (ack.kind != Ack::Kind::MonthRow) {
        records_.push_back(ack);
        return;
    }
    // A new key starts at 0, and the maximum makes the order of arrival irrelevant.
    qint64& generation = months_[monthKey(ack.ident, ack.year, ack.month)];
    generation = std::max(generation, ack.generation);
}

// The ledger and the file's rows are matched by this text, so both sides must build it here.
QString monthKey(const QString& ident, int year, int month)
{
    return u"%1|%2|%3"_s.arg(ident).arg(year).arg(month);
}

namespace {

// NULL matches nothing, not even an expected 0. The tolerance is half of the last decimal that
// Ack::line() writes.
bool same(const QVariant& stored, double expected)
{
    return !stored.isNull() && std::abs(stored.toDouble() - expected) < 0.005;
}

// The rows of one query as lists of values; throws with the driver's text when it fails.
QList<QVariantList> rows(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        throw std::runtime_error((sql + u": "_s + query.lastError().text()).toStdString());
    QList<QVariantList> out;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        out << row;
    }
    // next() returns false at the end and on an error alike. Without this second look, a read that
    // breaks off halfway would pass for a short table.
    if (query.lastError().isValid())
        throw std::runtime_error((sql + u": "_s + query.lastError().text()).toStdString());
    return out;
}

struct CostRow {
    QString ident;
    QVariantList values; // BelegDatum, Betriebsstunden, Jahr, Monat, then the eight kinds
};

// With several rows for one month, count grows while total and repair keep the values of the row
// read last.
struct MonthRow {
    int count = 0;
    double total = 0;
    double repair = 0;
};

// An in-memory copy of the tables, filled once by the constructor, which throws when a query
// fails. Rows sharing a key replace each other, except that month rows are also counted.
class FileContents {
public:
    explicit FileContents(QSqlDatabase& db)
    {
        for (const QVariantList& r :
             rows(db, uR"(SELECT "IdentNummer", "Betriebsstunden" FROM kfzstamm)"_s))
            machineHours_.insert(r[0].toString(), r[1].toDouble());

        QString costSql =
            uR"(SELECT "Bemerkung", "IdentNummer", "BelegDatum", "Betriebsstunden", "Jahr", "Monat")"_s;
        // The kind columns follow in the order of Kostenarten(), the list costKind indexes. After
        // mid(2) has cut off Bemerkung and IdentNummer, kind 0 is at index 4, kind 1 at 5.
        for (const data::Kostenart& kind : data::Kostenarten())
            costSql += u", \""_s + kind.kostenzeilenFeld + u'"';
        for (const QVariantList& r : rows(db, costSql + u" FROM kfzvar"_s))
            costs_.insert(r[0].toString(), {r[1].toString(), r.mid(2)});

        for (const QVariantList& r :
             rows(db, uR"(SELECT "Info", "KfzNr", "Datum", "Kosten" FROM kfzhisto)"_s))
            history_.insert(r[0].toString(), r.mid(1));

        for (const QVariantList& r :
             rows(db, uR"(SELECT "IdentNummer", "AuswJahr", "AuswMonatNum", "GesamtKosten",
                                 "Reparaturkosten" FROM kfzmonat)"_s)) {
            MonthRow& row = months_[monthKey(r[0].toString(), r[1].toInt(), r[2].toInt())];
            ++row.count;
            row.total = r[3].toDouble();
            row.repair = r[4].toDouble();
        }
    }

    // Why the acknowledged record is not in the file as posted; empty when it is.
    QString missing(const Ack& ack) const
    {
        switch (ack.kind) {
        case Ack::Kind::Machine:
            return machineHours_.contains(ack.ident) ? QString() : u"Maschine fehlt"_s;
        case Ack::Kind::CostLine:
            return missingCost(ack);
        case Ack::Kind::History: {
            const auto it = history_.constFind(ack.token);
            if (it == history_.cend())
                return u"Historienzeile fehlt"_s;
            // Dates are compared as text, so a stored value with a time part would count as
            // changed.
            const QVariantList& v = *it;
            if (v[0].toString() != ack.ident || v[1].toString() != ack.date.toString(Qt::ISODate) ||
                !same(v[2], ack.amount))
                return u"Historienzeile verändert"_s;
            return {};
        }
        // Ledger::records() holds no month rows; they go through missingMonth().
        case Ack::Kind::MonthRow:
            break;
        }
        return {};
    }

    QString missingMonth(const QString& key, qint64 generation) const
    {
        const auto it = months_.constFind(key);
        if (it == months_.cend())
            return u"Monatszeile fehlt"_s;
        // A newer generation than the acknowledged one is fine, since the kill can fall between
        // the post and its line: with 5 acknowledged, 6 in the file passes and 4 does not.
        if (it->total < double(generation))
            return u"Monatszeile mit älterer Generation %1"_s.arg(it->total);
        return {};
    }

    void findings(FileReport& report) const
    {
        for (auto it = months_.cbegin(); it != months_.cend(); ++it) {
            if (it->count > 1)
                report.duplicateMonths << u"%1: %2 Zeilen"_s.arg(it.key()).arg(it->count);
            // Generations are whole numbers, which a double holds exactly up to 2^53, so no
            // tolerance is needed.
            if (it->total != it->repair)
                report.halfReplaces << u"%1: GesamtKosten %2, Reparaturkosten %3"_s.arg(it.key())
                                           .arg(it->total)
                                           .arg(it->repair);
        }
        for (auto it = costs_.cbegin(); it != costs_.cend(); ++it) {
            // Lines without hours are skipped. A machine that is not in the file counts as having
            // 0 hours, so its lines with hours show up here too.
            const QVariant& hours = it->values[1];
            if (!hours.isNull() && hours.toDouble() > machineHours_.value(it->ident) + 0.005)
                report.hoursBehind << it.key();
        }
    }

private:
    // Returns the first difference found, so the order of the tests decides which text is
    // reported.
    QString missingCost(const Ack& ack) const
    {
        const auto it = costs_.constFind(ack.token);
        if (it == costs_.cend())
            return u"Kostenzeile fehlt"_s;
        const QVariantList& v = it->values;
        if (it->ident != ack.ident || v[0].toString() != ack.date.toString(Qt::ISODate))
            return u"Kostenzeile verändert"_s;
        // The amount must be in its own column and every other kind must be NULL. For kind 0 with
        // 812.50, index 4 has to hold 812.50 and the indexes after it nothing.
        for (int kind = 0; kind < data::anzahlKostenarten; ++kind) {
            const QVariant& amount = v[4 + kind];
            if (kind == ack.costKind ? !same(amount, ack.amount) : !amount.isNull())
                return u"Kostenzeile mit falschem Betrag"_s;
        }
        if (ack.hours < 0 ? !v[1].isNull() : !same(v[1], ack.hours))
            return u"Kostenzeile mit falschen Betriebsstunden"_s;
        // what the rule added before the write
        if (v[2].toString() != QString::number(ack.date.year()) ||
            v[3].toString() != Monatsname(ack.date.month()))
            return u"Kostenzeile ohne Jahr und Monat der Regel"_s;
        // and what it did after: the machine has at least the hours of the line
        if (ack.hours > machineHours_.value(ack.ident) + 0.005)
            return u"Betriebsstunden der Maschine nicht nachgezogen (%1)"_s.arg(
                machineHours_.value(ack.ident));
        return {};
    }

    // By IdentNummer; NULL hours are read as 0.
    QHash<QString, double> machineHours_;
    // By the token in Bemerkung.
    QHash<QString, CostRow> costs_;
    QHash<QString, QVariantList> history_; // KfzNr, Datum, Kosten by Info
    QHash<QString, MonthRow> months_;
};

// Integrity errors do not end the check. If a table then cannot be read, the exception leaves lost
// empty, so an empty lost list means something only together with empty integrityErrors.
void check(QSqlDatabase& db, const Ledger& ledger, FileReport& report)
{
    const QList<QVariantList> integrity = rows(db, u"PRAGMA integrity_check"_s);
    if (integrity.size() != 1 || integrity[0].value(0).toString() != u"ok"_s)
        for (const QVariantList& r : integrity)
            report.integrityErrors << r.value(0).toString();

    const FileContents file(db);
    for (const Ack& ack : ledger.records())
        if (const QString why = file.missing(ack); !why.isEmpty())
            report.lost << ack.line() + u": "_s + why;
    const auto& months = ledger.monthGenerations();
    for (auto it = months.cbegin(); it != months.cend(); ++it)
        if (const QString why = file.missingMonth(it.key(), it.value()); !why.isEmpty())
            report.lost << u"MONAT %1 Generation %2: %3"_s.arg(it.key()).arg(it.value()).arg(why);
    file.findings(report);
}

} // namespace

FileReport checkFile(const QString& databaseFile, const Ledger& ledger)
{
    FileReport report;
    report.exists = QFile::exists(databaseFile);
    if (!report.exists) {
        // No file is a loss only once something was acknowledged; a kill during the very first
        // start may come before the file exists. One line then stands for all records.
        if (ledger.size() > 0)
            report.lost << u"Datenbankdatei fehlt: alle %1 Datensätze"_s.arg(ledger.size());
        return report;
    }
    const QString connection = u"crash-check"_s;
    {
        // The inner block ends the life of db before removeDatabase(), which Qt requires to happen
        // with no connection object or query left.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(databaseFile);
        // The check must not alter the file, because the next round's writer goes on with it.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (!db.open()) {
            report.integrityErrors << u"nicht zu öffnen: "_s + db.lastError().text();
        } else {
            try {
                // Catching here lets close() and removeDatabase() run after a failed query, so the
                // connection name is free for the next call.
                check(db, ledger, report);
            } catch (const std::exception& error) {
                report.integrityErrors << QString::fromStdString(error.what());
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return report;
}

QStringList openDataModule()
{
    QStringList problems;
    // Declared outside the try block so that the message texts can still be read after the data
    // module is gone.
    dbui::ScopedScriptedDialogs boxes;
    try {
        TDataModule1 dm;
        QList<engine::Table*> tables = dm.startTables();
        tables << dm.TTblFuhrparkKosten;
        // This table is not among the start tables and is opened here. Its own try block lets the
        // loop below still look at the others when it fails.
        try {
            dm.TTblFuhrparkKosten->open();
        } catch (const engine::DatabaseError& error) {
            problems << error.message();
        }
        for (engine::Table* table : tables) {
            if (!table->isActive())
                problems << table->objectName() + u" nicht geöffnet"_s;
            else
                table->recordCount();
        }
    } catch (const engine::DatabaseError& error) {
        problems << error.message();
    }
    problems << boxes.messageTexts();
    return problems;
}

} // namespace crash
