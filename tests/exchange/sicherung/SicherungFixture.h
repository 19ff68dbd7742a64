#pragma once

#include "data/Layouts.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"
#include "exchange/sicherung/Datensicherung.h"
#include "util/TempDataDir.h"
#include "util/TestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A data directory with the program's twelve tables, opened through the session as the
// program does, and a backup folder beside it that does not exist yet.
class SicherungTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_.registerAliases({u"Kestrova"_s});
        session().setNewDatabaseHook(&data::createNewDatabase);
    }
    void TearDown() override
    {
        session().closeDatabases();
        session().setNewDatabaseHook({});
    }

    static engine::Session& session() { return engine::Session::defaultSession(); }
    engine::Database& db() { return session().database(u"Kestrova"_s); }
    QString datenDatei() { return db().filePath(); }
    QString ordner() const { return install_.dir() + u"/Sicherung"_s; }

    // Machines M1 … Mn, each with `zeilen` cost lines whose remark is `breite` characters.
    void fuellen(int maschinen, int zeilen, int breite = 20)
    {
        // on a server, text that does not shrink to nothing in a compressed dump, and no
        // longer than its field (a file takes longer texts)
        if (db().onServer())
            breite = std::min(breite, 29);
        const QString bemerkung =
            db().onServer() ? u"repeat(md5(i::text), %1 / 32 + 1)"_s : u"hex(zeroblob(%1))"_s;
        db().transaction([&] {
            db().exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                      u"WHERE i < %1) INSERT INTO kfzstamm (\"IdentNummer\", \"Gruppe\") "
                      u"SELECT 'M' || i, 'Bagger' FROM n"_s.arg(maschinen));
            db().exec(
                u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                u"WHERE i < %1) INSERT INTO kfzvar (\"IdentNummer\", \"BelegNummer\", "
                u"\"Bemerkung\", \"ReparaturKosten\") SELECT 'M' || (i % %2 + 1), "
                u"'B' || i, substr(%4, 1, %3) || 'ä', i * 1.25 FROM n"_s.arg(maschinen * zeilen)
                    .arg(maschinen)
                    .arg(breite)
                    .arg(bemerkung.arg(breite)));
        });
    }

    // Every row of every table of the program with its row id, as the engine reads them
    // from either store.
    QStringList stand()
    {
        QStringList tabellen;
        for (const engine::TableDef& def : data::tableDefs())
            tabellen << engine::sqlTableName(def.name);
        QStringList zeilen;
        for (const QString& t : tabellen) {
            if (!db().hasTable(t))
                continue;
            QSqlQuery& q = db().prepared(
                u"SELECT rowid, * FROM %1 ORDER BY rowid"_s.arg(engine::Database::quoted(t)));
            db().exec(q);
            while (q.next()) {
                QStringList werte{t};
                for (int i = 0; i < q.record().count(); ++i)
                    werte << q.value(i).toString();
                zeilen << werte.join(u'|');
            }
            q.finish();
        }
        return zeilen;
    }

    // The ending of the backups of this run's store.
    QString endung() { return db().onServer() ? u".dump"_s : u".sqlite"_s; }

    // Puts a backup in place as the program does: the database closed, then the file
    // swapped or the server's database restored.
    void zurueckspielen(const QString& sicherung)
    {
        const bool server = db().onServer();
        const engine::ServerAddress adresse = db().server();
        const QString datei = datenDatei();
        session().closeDatabases();
        if (server)
            exchange::datenbankErsetzen(adresse, sicherung);
        else
            exchange::dateiErsetzen(datei, sicherung);
    }

    testutil::TempDataDir install_;
};

// Skips a test of the dump of a server database in the file run.
#define NUR_AUF_SERVER()                                                                           \
    if (!::testutil::onTestServer())                                                               \
    GTEST_SKIP() << "only a server database is dumped"

// What a file holds: every row of every table with its row id, table by table. Read
// through a connection that may write, so that its close leaves no -wal behind.
inline QStringList inhalt(const QString& datei)
{
    const QString name = QUuid::createUuid().toString();
    QStringList zeilen;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        c.setDatabaseName(datei);
        if (!c.open())
            return {u"nicht lesbar"_s};
        QSqlQuery tabellen(c);
        tabellen.exec(u"SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"_s);
        while (tabellen.next()) {
            const QString t = tabellen.value(0).toString();
            QSqlQuery q(c);
            q.exec(u"SELECT rowid, * FROM \"%1\" ORDER BY rowid"_s.arg(t));
            while (q.next()) {
                QStringList werte{t};
                for (int i = 0; i < q.record().count(); ++i)
                    werte << q.value(i).toString();
                zeilen << werte.join(u'|');
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return zeilen;
}

inline QByteArray pruefsumme(const QString& datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// The names in a folder, hidden ones included.
inline QStringList eintraege(const QString& ordner)
{
    return QDir(ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Damage done to a backup: bytes written over at a place, or the whole file replaced.
inline void ueberschreiben(const QString& datei, qint64 stelle, const QByteArray& bytes)
{
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(stelle));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline void neuSchreiben(const QString& datei, const QByteArray& bytes)
{
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The text of the DatabaseError that `f` throws; empty when it throws none.
template <class F> QString fehlertext(F&& f)
{
    try {
        f();
    } catch (const engine::DatabaseError& e) {
        return e.message();
    }
    return {};
}
