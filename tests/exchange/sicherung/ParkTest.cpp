#include "SicherungFixture.h"

#include "exchange/sicherung/Startpruefung.h"

// Several parks (or a server and a data file) that share one backup folder: each lists,
// cleans up and offers for the rescue at start only its own backups.

namespace {

QStringList namen(const QList<exchange::Sicherung>& liste)
{
    QStringList n;
    for (const exchange::Sicherung& s : liste)
        n << QFileInfo(s.datei).fileName();
    n.sort();
    return n;
}

QStringList namen(const QStringList& dateien)
{
    QStringList n;
    for (const QString& d : dateien)
        n << QFileInfo(d).fileName();
    n.sort();
    return n;
}

} // namespace

TEST_F(SicherungTest, ZweiParksInEinemOrdnerSehenUndRaeumenNurIhreEigenen)
{
    fuellen(2, 2);
    // a second park in a data folder of its own (on a server run, this one is the file)
    const QString zweiteDatei = install_.dir() + u"/Zweigstelle/Datenbk/kestrova.sqlite"_s;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(zweiteDatei).absolutePath()));
    engine::Database zweiter(zweiteDatei);
    data::createNewDatabase(zweiter);
    zweiter.exec(u"INSERT INTO kfzstamm (\"IdentNummer\") VALUES ('ZWEI')"_s);

    using exchange::Sicherungsart;
    QStringList ersteAuto, zweiteAuto, ersteHand, zweiteHand;
    for (int i = 0; i < 3; ++i) {
        ersteAuto << exchange::sichern(db(), ordner(), Sicherungsart::Automatisch);
        zweiteAuto << exchange::sichern(zweiter, ordner(), Sicherungsart::Automatisch);
    }
    ersteHand << exchange::sichern(db(), ordner(), Sicherungsart::Manuell);
    zweiteHand << exchange::sichern(zweiter, ordner(), Sicherungsart::Manuell);
    // one from before backups named their park
    const QString alt = ordner() + u"/Kestrova_2020-01-01_00-00-00_auto.sqlite"_s;
    ASSERT_TRUE(QFile::copy(zweiteHand[0], alt));

    const exchange::Parkkennung erster = exchange::parkkennung(db());
    const exchange::Parkkennung zweiterPark = exchange::parkkennung(zweiter);
    ASSERT_NE(zweiterPark.nummer, 0u);
    const bool ersterIstDatei = erster.format == exchange::Sicherungsformat::Datei;
    const QStringList altDabei{alt};

    // each list: its own, and the old one where it is of its format
    EXPECT_EQ(namen(exchange::sicherungen(ordner(), erster)),
              namen(ersteAuto + ersteHand + (ersterIstDatei ? altDabei : QStringList())))
        << "erster";
    EXPECT_EQ(namen(exchange::sicherungen(ordner(), zweiterPark)),
              namen(zweiteAuto + zweiteHand + altDabei))
        << "zweiter";

    // each clean-up keeps its own newest automatic one and touches nothing else; the old one
    // stays while another park of its format shares the folder
    exchange::automatischeAufraeumen(ordner(), erster, 1);
    EXPECT_EQ(
        namen(exchange::sicherungen(ordner())),
        namen(QStringList{ersteAuto.last()} + ersteHand + zweiteAuto + zweiteHand + altDabei));
    exchange::automatischeAufraeumen(ordner(), zweiterPark, 1);
    // with the first park on a server, no other data file's backup says it is not this one's
    EXPECT_EQ(namen(exchange::sicherungen(ordner())),
              namen(QStringList{ersteAuto.last(), zweiteAuto.last()} + ersteHand + zweiteHand +
                    (ersterIstDatei ? altDabei : QStringList())));

    // a park that takes back another park's backup stays itself: its backups stay its own
    if (ersterIstDatei) {
        zurueckspielen(zweiteHand[0]);
        EXPECT_EQ(stand().filter(u"|ZWEI|"_s).size(), 1);
        EXPECT_EQ(exchange::parkkennung(db()).nummer, erster.nummer);
        EXPECT_EQ(namen(exchange::sicherungen(ordner(), exchange::parkkennung(db()))),
                  namen(QStringList{ersteAuto.last()} + ersteHand + altDabei));
    }
}

// The rescue at start offers the newest good backup of the damaged park itself, even when
// another park's backups in the folder are newer; whether the damage left the file's header
// (its park number) or not.
TEST_F(SicherungTest, DieRettungBeimStartBietetNurEigeneSicherungenAn)
{
    SKIP_ON_SERVER("a start-up check");
    fuellen(2, 2);
    const QString datei = datenDatei();
    const QString eigene = exchange::sichern(db(), ordner(), exchange::Sicherungsart::Automatisch);
    const QString zweiteDatei = install_.dir() + u"/Zweigstelle/Datenbk/kestrova.sqlite"_s;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(zweiteDatei).absolutePath()));
    QString zweiteNeueste;
    {
        engine::Database zweiter(zweiteDatei);
        data::createNewDatabase(zweiter);
        exchange::sichern(zweiter, ordner(), exchange::Sicherungsart::Automatisch);
        zweiteNeueste = exchange::sichern(zweiter, ordner(), exchange::Sicherungsart::Manuell);
    }
    session().closeDatabases();
    const QByteArray gesund = [&] {
        QFile f(datei);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_GT(gesund.size(), 8192);

    const struct {
        const char* name;
        qint64 stelle; // where the damage starts; the header is the first 100 bytes
    } faelle[] = {{"ganz überschrieben", 0}, {"Seiten hinter dem Kopf überschrieben", 4096}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        neuSchreiben(datei, gesund);
        ueberschreiben(datei, fall.stelle, QByteArray(gesund.size() - fall.stelle, 'x'));
        EXPECT_EQ(exchange::letzteGuteSicherung(ordner(), exchange::parkkennungDerDatei(datei)),
                  eigene);
        EXPECT_EQ(
            exchange::letzteGuteSicherung(ordner(), exchange::parkkennungDerDatei(zweiteDatei)),
            zweiteNeueste);
    }
}
