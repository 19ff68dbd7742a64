#include "SicherungFixture.h"

#include <functional>

namespace {

// A good backup, damaged in one way each; the check must refuse it, say why in German, and
// leave nothing beside the file.
TEST_F(SicherungTest, PruefenWeistUnbrauchbareDateienAb)
{
    SKIP_ON_SERVER("pages SQLite checks");
    fuellen(40, 50, 120);
    const QString gut = exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell);
    const qint64 groesse = QFileInfo(gut).size();
    ASSERT_GT(groesse, 64 * 4096);

    struct Fall {
        const char* name;
        std::function<void(const QString&)> beschaedigen;
        QString grund;
    } faelle[] = {
        {"Mitte überschrieben",
         [&](const QString& d) {
             ueberschreiben(d, groesse / 2 / 4096 * 4096, QByteArray(8192, '\xa5'));
         },
         u"ist beschädigt"_s},
        {"abgeschnitten", [&](const QString& d) { QFile::resize(d, groesse / 2); },
         u"ist beschädigt"_s},
        {"keine Datenbank",
         [](const QString& d) {
             neuSchreiben(d, QByteArray("Kostenliste 2026;Bagger;1.250,00\n").repeated(100));
         },
         u"ist keine Datenbank"_s},
        {"Datenbank ohne unsere Tabellen",
         [](const QString& d) {
             QFile::remove(d);
             engine::Database fremd(d);
             fremd.exec(u"CREATE TABLE kfzstamm (\"IdentNummer\" TEXT)"_s);
         },
         u"fehlen die Tabellen des Programms (kfzvar)"_s},
        {"fehlt", [](const QString& d) { QFile::remove(d); }, u"gibt es nicht"_s},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const QString datei = install_.dir() + u"/Prüfling.sqlite"_s;
        QFile::remove(datei);
        ASSERT_TRUE(QFile::copy(gut, datei));
        fall.beschaedigen(datei);
        const QStringList vorher = eintraege(install_.dir());

        const QString text = fehlertext([&] { exchange::pruefen(datei); });
        EXPECT_TRUE(text.startsWith(u"Die Sicherung „%1“ ist nicht verwendbar: "_s.arg(datei)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(fall.grund)) << text.toStdString();
        EXPECT_EQ(eintraege(install_.dir()), vorher);
    }
}

// A file copied from a running program still says WAL in its header; checking it must not
// make a -wal and -shm appear beside it.
TEST_F(SicherungTest, PruefenLiestEineWalDateiOhneSpuren)
{
    SKIP_ON_SERVER("a write-ahead log");
    fuellen(3, 3);
    const QString quelle = datenDatei();
    session().closeDatabases();
    const QString kopie = ordner() + u"/Kestrova_2026-01-02_03-04-05.sqlite"_s;
    ASSERT_TRUE(QDir().mkpath(ordner()));
    ASSERT_TRUE(QFile::copy(quelle, kopie));
    QFile f(kopie);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_EQ(f.read(20).mid(18), QByteArray("\x02\x02", 2)); // the WAL mark

    EXPECT_EQ(fehlertext([&] { exchange::pruefen(kopie); }), QString());
    EXPECT_EQ(eintraege(ordner()), QStringList{QFileInfo(kopie).fileName()});
}

// A backup is checked page by page when it is made and in full later: the list shows it as
// checked in full only after that, and only while it is unchanged; its note goes with it.
TEST_F(SicherungTest, NurEineUnveraenderteVollGepruefteSicherungGiltAlsGeprueft)
{
    SKIP_ON_SERVER("a backup file");
    fuellen(3, 3);
    const QString datei = exchange::sichern(db(), ordner(), exchange::Sicherungsart::Automatisch);
    EXPECT_FALSE(exchange::vollGeprueft(datei)) << "made and checked page by page only";
    exchange::pruefen(datei);
    EXPECT_FALSE(exchange::vollGeprueft(datei)) << "a check alone leaves nothing beside a file";
    exchange::vollPruefenUndMerken(datei);
    EXPECT_TRUE(exchange::vollGeprueft(datei));

    // the same size, another time of change: not the file that was checked
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                              QFileDevice::FileModificationTime));
    f.close();
    EXPECT_FALSE(exchange::vollGeprueft(datei));
    exchange::vollPruefenUndMerken(datei);
    EXPECT_TRUE(exchange::vollGeprueft(datei));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArray(4096, '\0'));
    f.close();
    EXPECT_FALSE(exchange::vollGeprueft(datei)) << "grown since";

    exchange::automatischeAufraeumen(ordner(), exchange::parkkennung(db()), 0);
    EXPECT_EQ(eintraege(ordner()), QStringList()) << "the note goes with its backup";
}

} // namespace
