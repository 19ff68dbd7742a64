#include "SicherungFixture.h"

#include <functional>

namespace {

TEST_F(SicherungTest, WiederherstellenBringtDenGesichertenStandZurueck)
{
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

// A restore that cannot be done keeps every row of the data file, and nothing of the
// attempt is left in the data directory.
TEST_F(SicherungTest, MisslungeneWiederherstellungLaesstDieDatenUnveraendert)
{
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
