#include "SicherungFixture.h"

#include <functional>

// A backup or restore killed halfway (a logout ends the program during its backup at the end)
// leaves a hidden temporary file as large as the data. The next backup or restore removes the
// ones of ours that are older than itself.

namespace {

void anlegen(const QString& datei, const QDateTime& geaendert)
{
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'k'));
    ASSERT_TRUE(f.flush());
    ASSERT_TRUE(f.setFileTime(geaendert, QFileDevice::FileModificationTime));
}

} // namespace

TEST_F(SicherungTest, ResteGetoeteterSicherungenVerschwindenBeimNaechstenMal)
{
    fuellen(2, 2);
    const QDateTime gestern = QDateTime::currentDateTime().addDays(-1);
    const QStringList alteEigene{
        u".Kestrova_Ab12Cd.tmp"_s,
        u".Kestrova_Ab12Cd.tmp-journal"_s,
        u".kestrova-wiederherstellung-Qw34Er.tmp"_s,
        u".kestrova-wiederherstellung-Qw34Er.tmp-wal"_s,
    };
    // a backup another program runs now, and names that are not ours, however old
    const QStringList bleiben{
        u".Kestrova_Zz99Yy.tmp"_s, u".Kestrova_Ab12Cd.tmp.bak"_s,        u"Kestrova_Ab12Cd.tmp"_s,
        u".Kestrova_Ab12.tmp"_s,   u".kestrova-wiederherstellung.tmp"_s, u"notizen.txt"_s,
    };
    struct Fall {
        const char* name;
        QString ordner;
        std::function<void()> schritt;
        int sicherungen; // listed afterwards
    };
    QList<Fall> faelle{
        {"Sicherung", ordner(),
         [&] { exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell); }, 1}};
    QString sicherung;
    if (!db().onServer()) {
        sicherung = exchange::sichern(db(), install_.dir(), exchange::Sicherungsart::Manuell);
        faelle.append(
            {"Wiederherstellung", install_.dataDir(), [&] { zurueckspielen(sicherung); }, 0});
    }
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        ASSERT_TRUE(QDir().mkpath(fall.ordner));
        const QStringList vorher = eintraege(fall.ordner);
        for (const QString& name : alteEigene + bleiben)
            anlegen(fall.ordner + u'/' + name,
                    name == u".Kestrova_Zz99Yy.tmp"_s ? QDateTime::currentDateTime() : gestern);

        fall.schritt();

        QStringList uebrig = eintraege(fall.ordner);
        for (const QString& name : alteEigene)
            EXPECT_FALSE(uebrig.contains(name)) << name.toStdString();
        for (const QString& name : bleiben)
            EXPECT_TRUE(uebrig.contains(name)) << name.toStdString();
        // the list never counts them
        EXPECT_EQ(exchange::sicherungen(fall.ordner).size(), fall.sicherungen);
        for (const QString& name : bleiben)
            QFile::remove(fall.ordner + u'/' + name);
        uebrig = eintraege(fall.ordner);
        uebrig.removeIf([&](const QString& n) { return vorher.contains(n); });
        // what is left is the step's own work: a backup, or the restored file
        EXPECT_LE(uebrig.size(), 1) << uebrig.join(u", "_s).toStdString();
    }
}
