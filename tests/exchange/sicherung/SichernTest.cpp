#include "SicherungFixture.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSqlError>

#include <atomic>
#include <thread>

namespace {

// Every file below `ordner`, hidden ones included.
QStringList alleDateien(const QString& ordner)
{
    QStringList dateien;
    QDirIterator it(ordner, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        dateien << it.next();
    dateien.sort();
    return dateien;
}

TEST_F(SicherungTest, KopieHaeltAlleZeilenMitIhrenNummernUndBestehtDiePruefung)
{
    SKIP_ON_SERVER("a copy that SQLite itself reads back");
    fuellen(30, 20);
    // gaps in the row ids: a copy that renumbers rows would break the import's undo log
    db().exec(u"DELETE FROM kfzvar WHERE rowid % 7 = 0"_s);
    db().exec(u"DELETE FROM kfzstamm WHERE \"IdentNummer\" = 'M3'"_s);

    qint64 erledigt = 0, gesamt = -1;
    const QString datei = exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell,
                                            [&](qint64 e, qint64 g) {
                                                erledigt = e;
                                                gesamt = g;
                                            });

    // the name says when, and which park: its number (now in its header too) and its place
    const QRegularExpressionMatch name =
        QRegularExpression(u"/Kestrova_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d"
                           u"_Park-([0-9a-f]{8})-[0-9a-f]{8}\\.sqlite$"_s)
            .match(datei);
    ASSERT_TRUE(name.hasMatch()) << datei.toStdString();
    const exchange::Parkkennung park = exchange::parkkennung(db());
    EXPECT_NE(park.nummer, 0u);
    EXPECT_EQ(name.captured(1).toUInt(nullptr, 16), park.nummer);
    EXPECT_EQ(exchange::parkkennungDerDatei(datei).nummer, park.nummer);
    EXPECT_EQ(inhalt(datei), inhalt(datenDatei()));
    EXPECT_GT(gesamt, 0);
    EXPECT_EQ(erledigt, gesamt);

    const QByteArray vorher = pruefsumme(datei);
    EXPECT_EQ(fehlertext([&] { exchange::pruefen(datei); }), QString());
    EXPECT_EQ(pruefsumme(datei), vorher);
    // A backup is a plain file: even a read-only look with another tool leaves nothing
    // beside it, and no temporary file, journal, -wal or -shm is left either.
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"nurLesen"_s);
        c.setDatabaseName(datei);
        c.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec(u"SELECT count(*) FROM kfzstamm"_s) && q.next());
    }
    QSqlDatabase::removeDatabase(u"nurLesen"_s);
    EXPECT_EQ(eintraege(ordner()), QStringList{QFileInfo(datei).fileName()});
}

TEST_F(SicherungTest, SicherungenEinerSekundeBekommenEigeneNamen)
{
    fuellen(2, 2);
    QStringList dateien;
    for (int i = 0; i < 3; ++i)
        dateien << exchange::sichern(db(), ordner(), exchange::Sicherungsart::Automatisch);
    dateien.removeDuplicates();
    ASSERT_EQ(dateien.size(), 3);
    for (const QString& d : dateien) {
        EXPECT_TRUE(d.contains(u"_auto_"_s) && d.endsWith(endung())) << d.toStdString();
        if (db().onServer())
            EXPECT_EQ(fehlertext([&] { exchange::pruefen(d); }), QString());
        else
            EXPECT_EQ(inhalt(d), inhalt(datenDatei()));
    }
}

// Another program books cost lines in pairs, one transaction per pair, all through the
// backup. Every copy must hold a state that existed: whole pairs only, none missing in
// between, and none committed after its first step.
TEST_F(SicherungTest, KopieWaehrendEinAndererSchreibtIstEinBestehenderStand)
{
    SKIP_ON_SERVER("SQLite's online backup of its pages");
    fuellen(50, 400, 900); // about 20 MB, so the copy takes several steps
    const QString datei = datenDatei();

    std::atomic<bool> aufhoeren{false};
    std::atomic<int> paare{0};
    std::atomic<bool> schreibfehler{false};
    std::thread schreiber([&] {
        const QString name = u"schreiber"_s;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            c.setDatabaseName(datei);
            c.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
            bool ok = c.open();
            QSqlQuery q(c);
            ok = ok && q.prepare(u"INSERT INTO kfzvar (\"IdentNummer\", \"BelegNummer\") "
                                 u"VALUES ('P', ?)"_s);
            for (int n = 1; ok && !aufhoeren; ++n) {
                ok = c.transaction();
                for (int k = 0; ok && k < 2; ++k) {
                    q.bindValue(0, n);
                    ok = q.exec();
                }
                ok = ok && c.commit();
                if (ok)
                    paare = n;
            }
            schreibfehler = !ok;
        }
        QSqlDatabase::removeDatabase(name);
    });

    struct Stand {
        int vorher, ersterSchritt, nachher;
    };
    QList<std::pair<QString, Stand>> kopien;
    for (int i = 0; i < 3; ++i) {
        const int vorher = paare;
        int ersterSchritt = -1;
        const QString kopie = exchange::sichern(
            db(), ordner(), exchange::Sicherungsart::Automatisch, [&](qint64, qint64) {
                if (ersterSchritt < 0)
                    ersterSchritt = paare;
                // room for the writer between two steps
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            });
        kopien.append({kopie, {vorher, ersterSchritt, paare}});
    }
    aufhoeren = true;
    schreiber.join();
    ASSERT_FALSE(schreibfehler);

    for (const auto& [kopie, stand] : kopien) {
        SCOPED_TRACE(kopie.toStdString());
        // the writer did commit while the pages were copied, else this shows nothing
        ASSERT_GT(stand.nachher, stand.ersterSchritt);
        EXPECT_EQ(fehlertext([&] { exchange::pruefen(kopie); }), QString());
        const QString name = u"kopie"_s;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            c.setDatabaseName(kopie);
            ASSERT_TRUE(c.open());
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec(u"SELECT count(*), count(DISTINCT \"BelegNummer\"), "
                               u"coalesce(max(CAST(\"BelegNummer\" AS INTEGER)), 0) "
                               u"FROM kfzvar WHERE \"IdentNummer\" = 'P'"_s) &&
                        q.next())
                << q.lastError().text().toStdString();
            const int zeilen = q.value(0).toInt(), belege = q.value(1).toInt(),
                      hoechster = q.value(2).toInt();
            EXPECT_EQ(zeilen, 2 * belege);
            EXPECT_EQ(belege, hoechster);
            // one snapshot, taken before the first step: nothing committed later
            EXPECT_GE(belege, stand.vorher);
            EXPECT_LE(belege, stand.ersterSchritt);
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// Whatever step fails, the folder keeps nothing of the attempt.
TEST_F(SicherungTest, FehlschlagHinterlaesstKeineDatei)
{
    const QString blockiert = install_.dir() + u"/belegt"_s;
    QFile datei(blockiert);
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
    datei.close();
    const QString fremd = install_.dir() + u"/fremd.sqlite"_s;

    struct Fall {
        const char* name;
        QString ordner;
        QString quelle; // empty: the data directory's database
        QString grund;
    } faelle[] = {
        // running as root, a folder without write permission would still be writable
        {"Ordner ist eine Datei", blockiert + u"/Sicherung"_s, {}, u"kann nicht angelegt"_s},
        {"Quelle ohne unsere Tabellen", ordner(), fremd, u"Prüfung der Kopie"_s},
    };
    {
        engine::Database andere(fremd);
        andere.exec(u"CREATE TABLE notizen (text TEXT)"_s);
        andere.exec(u"INSERT INTO notizen VALUES ('kein Maschinenpark')"_s);
    }
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        std::unique_ptr<engine::Database> andere;
        if (!fall.quelle.isEmpty())
            andere = std::make_unique<engine::Database>(fall.quelle);
        engine::Database& quelle = andere ? *andere : db();
        const QStringList vorher = alleDateien(install_.dir());
        const QString text = fehlertext(
            [&] { exchange::sichern(quelle, fall.ordner, exchange::Sicherungsart::Manuell); });
        EXPECT_TRUE(text.startsWith(u"Die Datensicherung ist fehlgeschlagen: "_s))
            << text.toStdString();
        EXPECT_TRUE(text.contains(fall.grund)) << text.toStdString();
        EXPECT_EQ(alleDateien(install_.dir()), vorher);
    }
}

TEST_F(SicherungTest, WaehrendEinerTransaktionWirdNichtGesichert)
{
    QString text;
    db().transaction([&] {
        db().exec(u"INSERT INTO kfzstamm (\"IdentNummer\") VALUES ('NEU')"_s);
        text = fehlertext(
            [&] { exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell); });
    });
    EXPECT_TRUE(text.contains(u"Änderung"_s)) << text.toStdString();
    EXPECT_EQ(eintraege(ordner()), QStringList());
}

} // namespace
