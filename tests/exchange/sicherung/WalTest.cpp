#include "SicherungFixture.h"

#include <QUrl>

// A backup chosen from outside may have logs beside it: a data folder copied while the
// program ran, or the live file picked by mistake. It is read as SQLite reads it.

namespace {

// A count in `datei` as a look at the file alone sees it (read-only and immutable, its logs
// left out); -1 when that look cannot read it.
qint64 zahlOhneLogs(const QString& datei, const QString& sql)
{
    const QString name = QUuid::createUuid().toString();
    qint64 zahl = -1;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        c.setDatabaseName(QUrl::fromLocalFile(datei).toString(QUrl::FullyEncoded) +
                          u"?immutable=1"_s);
        c.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"_s);
        if (c.open()) {
            QSqlQuery q(c);
            if (q.exec(sql) && q.next())
                zahl = q.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return zahl;
}

} // namespace

// The last 50 machines are committed in the -wal only. The check and the restore both see
// them, and the copied file, its log and their folder stay byte for byte as they were.
TEST_F(SicherungTest, EineDateiMitWalWirdMitIhremLogGeprueftUndZurueckgespielt)
{
    SKIP_ON_SERVER("a write-ahead log");
    fuellen(3, 2);
    const QString datei = datenDatei();
    db().exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    db().exec(u"PRAGMA wal_autocheckpoint = 0"_s);
    db().exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
              u"INSERT INTO kfzstamm (\"IdentNummer\") SELECT 'WAL-' || i FROM n"_s);
    // the data folder copied while the program runs
    const QString aussen = install_.dir() + u"/Kopie"_s;
    ASSERT_TRUE(QDir().mkpath(aussen));
    const QString kopie = aussen + u"/kestrova.sqlite"_s;
    ASSERT_TRUE(QFile::copy(datei, kopie));
    ASSERT_TRUE(QFile::copy(datei + u"-wal"_s, kopie + u"-wal"_s));
    const QString zaehlen = u"SELECT count(*) FROM kfzstamm WHERE \"IdentNummer\" LIKE 'WAL-%'"_s;
    ASSERT_EQ(zahlOhneLogs(kopie, zaehlen), 0); // the file alone does not hold them
    const QByteArray dateiVorher = pruefsumme(kopie), logVorher = pruefsumme(kopie + u"-wal"_s);
    const QStringList nebenVorher = eintraege(aussen);
    // and the live data lose them again, so that only the restore can bring them back
    db().exec(u"DELETE FROM kfzstamm WHERE \"IdentNummer\" LIKE 'WAL-%'"_s);

    exchange::Sicherungsbefund befund;
    EXPECT_EQ(fehlertext([&] { befund = exchange::pruefen(kopie); }), QString());
    EXPECT_EQ(befund.maschinen, 53);
    EXPECT_EQ(befund.kostenzeilen, 6);
    EXPECT_EQ(fehlertext([&] { zurueckspielen(kopie); }), QString());
    EXPECT_EQ(eintraege(install_.dataDir()), QStringList{QFileInfo(datei).fileName()});
    EXPECT_EQ(stand().filter(u"|WAL-"_s).size(), 50);

    EXPECT_EQ(pruefsumme(kopie), dateiVorher);
    EXPECT_EQ(pruefsumme(kopie + u"-wal"_s), logVorher);
    EXPECT_EQ(eintraege(aussen), nebenVorher);
}

// A file copied in the middle of a change in the old journal mode: the change had already
// reached a page of the file, the -journal holds what it was. Read as SQLite reads it, the
// half-done change is rolled back, in the check and in the restore.
TEST_F(SicherungTest, EineHalbGeschriebeneAenderungMitJournalWirdZurueckgerollt)
{
    SKIP_ON_SERVER("a rollback journal");
    fuellen(3, 2);
    const QString aussen = install_.dir() + u"/Kopie"_s;
    ASSERT_TRUE(QDir().mkpath(aussen));
    const QString quelle = aussen + u"/quelle.sqlite"_s;
    const QString kopie = aussen + u"/kestrova.sqlite"_s;
    db().exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    ASSERT_TRUE(QFile::copy(datenDatei(), quelle));
    session().closeDatabases();
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"halb"_s);
        c.setDatabaseName(quelle);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        // a small cache: the change spills its pages into the file before its commit
        ASSERT_TRUE(q.exec(u"PRAGMA journal_mode = DELETE"_s));
        ASSERT_TRUE(q.exec(u"PRAGMA cache_size = 10"_s));
        ASSERT_TRUE(q.exec(u"BEGIN"_s));
        ASSERT_TRUE(q.exec(u"UPDATE kfzvar SET \"Bemerkung\" = 'HALB'"_s));
        ASSERT_TRUE(q.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           u"WHERE i < 2000) INSERT INTO kfzstamm (\"IdentNummer\", "
                           u"\"Bezeichnung1\") SELECT 'H' || i, hex(zeroblob(500)) FROM n"_s));
        ASSERT_TRUE(QFile::copy(quelle, kopie));
        ASSERT_TRUE(QFile::copy(quelle + u"-journal"_s, kopie + u"-journal"_s));
        q.exec(u"ROLLBACK"_s);
    }
    QSqlDatabase::removeDatabase(u"halb"_s);
    // the file alone holds the change that was never committed
    ASSERT_EQ(zahlOhneLogs(kopie, u"SELECT count(*) FROM kfzvar WHERE \"Bemerkung\" = 'HALB'"_s),
              6);
    const QByteArray dateiVorher = pruefsumme(kopie),
                     journalVorher = pruefsumme(kopie + u"-journal"_s);

    exchange::Sicherungsbefund befund;
    EXPECT_EQ(fehlertext([&] { befund = exchange::pruefen(kopie); }), QString());
    EXPECT_EQ(befund.maschinen, 3);
    EXPECT_EQ(befund.kostenzeilen, 6);
    EXPECT_EQ(fehlertext([&] { zurueckspielen(kopie); }), QString());
    const QStringList danach = stand();
    EXPECT_EQ(danach.filter(u"kfzvar|"_s).size(), 6);
    EXPECT_EQ(danach.filter(u"HALB"_s), QStringList());
    EXPECT_EQ(pruefsumme(kopie), dateiVorher);
    EXPECT_EQ(pruefsumme(kopie + u"-journal"_s), journalVorher);
}
