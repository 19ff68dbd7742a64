#include "SicherungFixture.h"

#include <functional>

namespace {

TEST_F(SicherungTest, WiederherstellenBringtDenGesichertenStandZurueck)
{
    SKIP_ON_SERVER("a file swapped in the data directory");
    fuellen(5, 5);
    const QString datei = datenDatei();
    const QString sicherung = exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell);
    const QStringList gesichert = inhalt(datei);
    db().exec(u"DELETE FROM kfzvar WHERE \"IdentNummer\" = 'M2'"_s);
    db().exec(u"INSERT INTO kfzstamm (\"IdentNummer\") VALUES ('NEU')"_s);
    ASSERT_NE(inhalt(datei), gesichert);
    session().closeDatabases();

    exchange::dateiErsetzen(datei, sicherung);

    EXPECT_EQ(eintraege(install_.dataDir()), QStringList{QFileInfo(datei).fileName()});
    EXPECT_EQ(inhalt(datei), gesichert);
    // and the engine works on it as before
    db().exec(u"INSERT INTO kfzstamm (\"IdentNummer\") VALUES ('NACHHER')"_s);
    EXPECT_EQ(inhalt(datei).size(), gesichert.size() + 1);
}

// The way back from a backup, on either store: a machine deleted after it comes back with
// its cost lines and their row ids, a machine added after it goes, and so does the log of an
// import made after it (it would name rows the backup does not have).
TEST_F(SicherungTest, ZurueckspielenBringtEineGeloeschteMaschineZurueck)
{
    fuellen(5, 5);
    // gaps in the row ids: a restore that renumbers rows would break the import's undo log
    db().exec(u"DELETE FROM kfzvar WHERE rowid % 3 = 0"_s);
    const QString sicherung = exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell);
    const QStringList gesichert = stand();
    ASSERT_EQ(gesichert.filter(u"kfzstamm|"_s).size(), 5);

    db().exec(u"DELETE FROM kfzvar WHERE \"IdentNummer\" = 'M2'"_s);
    db().exec(u"DELETE FROM kfzstamm WHERE \"IdentNummer\" = 'M2'"_s);
    db().exec(u"INSERT INTO kfzstamm (\"IdentNummer\") VALUES ('NEU')"_s);
    db().exec(u"CREATE TABLE importstapel (Stapel INTEGER, Bezeichnung TEXT)"_s);
    db().exec(u"INSERT INTO importstapel VALUES (1, 'nach der Sicherung')"_s);
    ASSERT_NE(stand(), gesichert);

    zurueckspielen(sicherung);

    EXPECT_EQ(stand(), gesichert);
    EXPECT_FALSE(db().hasTable(u"importstapel"_s));
    // and the engine works on it as before, new rows past the restored ones
    db().exec(u"INSERT INTO kfzstamm (\"IdentNummer\") VALUES ('NACHHER')"_s);
    db().exec(u"INSERT INTO kfzvar (\"IdentNummer\", \"ReparaturKosten\") VALUES ('M2', 1)"_s);
    EXPECT_EQ(stand().size(), gesichert.size() + 2);
}

// A restore that cannot be done keeps every row of the data file, and nothing of the
// attempt is left in the data directory.
TEST_F(SicherungTest, MisslungeneWiederherstellungLaesstDieDatenUnveraendert)
{
    SKIP_ON_SERVER("a file swapped in the data directory");
    fuellen(5, 5);
    const QString datei = datenDatei();
    const QString gut = exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell);
    const QString kaputt = ordner() + u"/kaputt.sqlite"_s;
    ASSERT_TRUE(QFile::copy(gut, kaputt));
    ASSERT_TRUE(QFile::resize(kaputt, QFileInfo(gut).size() / 2));
    // changes after the backup, still in the write-ahead log
    db().exec(u"INSERT INTO kfzstamm (\"IdentNummer\") VALUES ('NEU')"_s);

    const struct {
        const char* name;
        QString sicherung;
        bool offenLassen;
        QString grund;
    } faelle[] = {
        {"Sicherung beschädigt", kaputt, false, u"ist nicht verwendbar"_s},
        {"Sicherung fehlt", ordner() + u"/weg.sqlite"_s, false, u"kann nicht gelesen werden"_s},
        {"Datendatei noch geöffnet", gut, true, u"ist noch geöffnet"_s},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        if (fall.offenLassen)
            db();
        else
            session().closeDatabases();
        const QStringList vorher = inhalt(datei);
        const QStringList dateienVorher = eintraege(install_.dataDir());

        const QString text = fehlertext([&] { exchange::dateiErsetzen(datei, fall.sicherung); });
        EXPECT_TRUE(text.startsWith(u"Die Wiederherstellung ist fehlgeschlagen: "_s))
            << text.toStdString();
        EXPECT_TRUE(text.contains(fall.grund)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(u"Die bisherigen Daten sind unverändert."_s));
        EXPECT_EQ(eintraege(install_.dataDir()), dateienVorher);
        EXPECT_EQ(inhalt(datei), vorher);
        EXPECT_TRUE(vorher.filter(u"|NEU|"_s).size() == 1);
    }
}

} // namespace
