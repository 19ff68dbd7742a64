#pragma once

#include "data/DataFixture.h"
#include "data/Layouts.h"
#include "dbui/testing/ScriptedDialogs.h"
#include "engine/Database.h"
#include "exchange/import/Import.h"
#include "exchange/import/SpeicherQuelle.h"
#include "util/Installation.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

// The data module's fixture (a fresh installation, the module open on demand), with helpers
// to build sources in memory and to compare the whole file.
class ImportTest : public DataTest {
protected:
    engine::Database& db() { return *module().TTblMain->database(); }
    // A CSV-like source: every field untyped, values as text ("" for empty).
    static std::unique_ptr<exchange::SpeicherQuelle>
    textQuelle(const QString& tabelle, const QStringList& felder, const QList<QStringList>& zeilen)
    {
        QList<exchange::QuellFeld> f;
        for (const QString& name : felder)
            f.append({name, engine::FieldType::Text, 0, false});
        auto q = std::make_unique<exchange::SpeicherQuelle>(tabelle, f, tabelle + u".csv"_s);
        for (const QStringList& z : zeilen) {
            QVariantList werte;
            for (const QString& s : z)
                werte.append(s.isEmpty() ? QVariant() : QVariant(s));
            q->zeile(werte);
        }
        return q;
    }

    // Every row of every program table and of the import log, as text in row order.
    std::string dump()
    {
        QStringList out;
        QStringList tabellen;
        for (const engine::TableDef& def : data::tableDefs())
            if (db().hasTable(def.name))
                tabellen << engine::sqlTableName(def.name);
        for (const QString& t : {u"importstapel"_s, u"importzeilen"_s, u"importersetzt"_s})
            if (db().hasTable(t))
                tabellen << t;
        for (const QString& t : tabellen) {
            QSqlQuery& q = abfrage(
                u"SELECT rowid, * FROM %1 ORDER BY rowid"_s.arg(engine::Database::quoted(t)));
            while (q.next()) {
                QStringList werte{t};
                for (int i = 0; i < q.record().count(); ++i)
                    werte << (q.value(i).isNull() ? u"<null>"_s : q.value(i).toString());
                out << werte.join(u'|');
            }
            q.finish();
        }
        return out.join(u'\n').toStdString();
    }

    qint64 anzahl(const QString& sql)
    {
        QSqlQuery& q = abfrage(sql);
        const qint64 n = q.next() ? q.value(0).toLongLong() : -1;
        q.finish();
        return n;
    }

    // A statement run on the shared data, whichever store holds them.
    QSqlQuery& abfrage(const QString& sql)
    {
        QSqlQuery& q = db().prepared(sql);
        db().exec(q);
        return q;
    }
};
