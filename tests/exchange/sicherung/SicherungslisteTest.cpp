/*
 * Checks how backups are listed, thinned out and configured, using small dummy files instead of
 * real backups, so no database is opened. Times, kinds, sequence numbers and formats are all
 * expected from the file names alone. The listing and clean-up tests work on temporary folders and
 * compare what is listed or left with positions in a fixed list of names. The settings test works
 * on stored values that outlast a run, so it clears them before reading any default.
 */
#include "SicherungFixture.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

using exchange::Sicherungsart;

// googletest builds a new fixture for each test, so files deleted by the clean-up test are back in
// place for the listing test.
class SicherungslisteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // every file a byte longer than the one before, so sizes are told apart
        for (int i = 0; i < dateien_.size(); ++i) {
            QFile f(dir_.filePath(dateien_[i]));
            // The file closes at the end of each pass, which flushes the bytes before a test reads
            // the size.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(i + 1, 'x'));
        }
    }
    QString ordner() const { return dir_.path(); }

    QTemporaryDir dir_;
    // The tests address these names by position: 0 to 4 are automatic, 5 is manual, 6 was made
    // before a restore, and from 7 on nothing may be listed. Insert a name only together with the
    // indexes and the `mid` calls below.
    const QStringList dateien_{
        u"Kestrova_2026-03-01_10-00-00_auto.sqlite"_s,
        u"Kestrova_2026-03-02_10-00-00_auto.sqlite"_s,
        u"Kestrova_2026-03-02_10-00-00-2_auto.sqlite"_s,
        u"Kestrova_2026-03-03_09-00-00_auto.sqlite"_s,
        u"Kestrova_2026-03-04_09-00-00_auto.sqlite"_s,
        u"Kestrova_2025-01-01_00-00-00.sqlite"_s,
        u"Kestrova_2026-03-01_08-00-00_vor-Wiederherstellung.sqlite"_s,
        // not ours
        u"Kestrova_2020-01-01_00-00-00_auto.sqlite.bak"_s,
        u"Kestrova_2026-13-45_00-00-00_auto.sqlite"_s,
        u"Meine_2020-01-01_00-00-00_auto.sqlite"_s,
        u"notizen.txt"_s,
    };
};

TEST_F(SicherungslisteTest, NeuesteZuerstMitArtZeitUndGroesse)
{
    const QList<exchange::Sicherung> liste = exchange::sicherungen(ordner());
    QStringList namen;
    for (const exchange::Sicherung& s : liste) {
        namen << QFileInfo(s.datei).fileName();
        // Position 4 was written with 5 bytes, for example. A name outside the list would give -1
        // + 1 = 0, a size no file here has.
        EXPECT_EQ(s.groesse, dateien_.indexOf(namen.last()) + 1) << namen.last().toStdString();
    }
    // Newest time first, whatever the kind. Positions 1 and 2 share 10:00:00 on 2 March, so the
    // higher sequence number, 2, comes first.
    EXPECT_EQ(namen, (QStringList{dateien_[4], dateien_[3], dateien_[2], dateien_[1], dateien_[0],
                                  dateien_[6], dateien_[5]}));
    // Must stop the test on a short list, since the lines below index up to 6.
    ASSERT_EQ(liste.size(), 7);
    EXPECT_EQ(liste[0].zeitpunkt, QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
    EXPECT_EQ(liste[2].folge, 2);
    EXPECT_EQ(liste[2].art, Sicherungsart::Automatisch);
    EXPECT_EQ(liste[5].art, Sicherungsart::VorWiederherstellung);
    EXPECT_EQ(liste[6].art, Sicherungsart::Manuell);
}

// Backups from before backups named their park, in a folder no other park uses: they count as
// the park's own, as they always did.
TEST_F(SicherungslisteTest, AufraeumenLoeschtNurAlteAutomatische)
{
    const exchange::Parkkennung park{exchange::Sicherungsformat::Datei, 0x1a2b3c4d, u"9f8e7d6c"_s};
    const QStringList nichtAutomatisch = dateien_.mid(5);
    const struct {
        int behalten;
        QStringList automatisch; // the ones that stay
    } faelle[] = {
        {10, dateien_.mid(0, 5)},
        {2, {dateien_[3], dateien_[4]}},
        {0, {}},
    };
    // The cases share one folder that is not refilled, so the number to keep has to fall from case
    // to case: 10 deletes nothing, 2 leaves positions 3 and 4, and 0 removes those too.
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.behalten);
        exchange::automatischeAufraeumen(ordner(), park, fall.behalten);
        QStringList erwartet = fall.automatisch + nichtAutomatisch;
        erwartet.sort();
        EXPECT_EQ(eintraege(ordner()), erwartet);
    }
}

// A folder that served a data file and then a server: the clean-up of each keeps its own
// newest automatic backups, and the list tells the kinds apart.
TEST(Sicherungsformate, DumpsUndDateienWerdenGetrenntGezaehlt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList dateien{
        u"Kestrova_2026-03-01_10-00-00_auto.sqlite"_s,
        u"Kestrova_2026-03-02_10-00-00_auto.sqlite"_s,
        u"Kestrova_2026-04-01_10-00-00_auto.dump"_s,
        u"Kestrova_2026-04-02_10-00-00_auto.dump"_s,
        u"Kestrova_2026-04-03_10-00-00_auto.dump"_s,
        u"Kestrova_2026-04-04_10-00-00.dump"_s,
        u"Kestrova_2026-04-05_10-00-00_auto.dump.bak"_s,
    };
    for (const QString& d : dateien) {
        QFile f(dir.filePath(d));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList formate;
    for (const exchange::Sicherung& s : exchange::sicherungen(dir.path()))
        formate << QFileInfo(s.datei).fileName() + u' ' +
                       (s.format == exchange::Sicherungsformat::Server ? u"Server"_s : u"Datei"_s);
    EXPECT_EQ(formate, (QStringList{dateien[5] + u" Server"_s, dateien[4] + u" Server"_s,
                                    dateien[3] + u" Server"_s, dateien[2] + u" Server"_s,
                                    dateien[1] + u" Datei"_s, dateien[0] + u" Datei"_s}));

    // Counted together, the two newest automatic backups would both be dumps and the data files
    // would go. Counted apart, only position 2, the oldest of three automatic dumps, is deleted;
    // the manual dump takes up no place.
    for (const auto format :
         {exchange::Sicherungsformat::Datei, exchange::Sicherungsformat::Server})
        exchange::automatischeAufraeumen(dir.path(), {format, 0, u"9f8e7d6c"_s}, 2);
    QStringList erwartet{dateien[0], dateien[1], dateien[3], dateien[4], dateien[5], dateien[6]};
    erwartet.sort();
    EXPECT_EQ(eintraege(dir.path()), erwartet);
    EXPECT_EQ(exchange::sicherungsformat(dateien[5]), exchange::Sicherungsformat::Server);
    EXPECT_EQ(exchange::sicherungsformat(dateien[0]), exchange::Sicherungsformat::Datei);
}

TEST(Sicherungseinstellungen, VorgabenUndGrenzen)
{
    // the test settings file outlives the run: start from nothing
    QSettings(QCoreApplication::applicationName(), QCoreApplication::applicationName()).clear();

    EXPECT_EQ(exchange::sicherungsOrdner(u"/opt/kestrova/Datenbk"_s), u"/opt/kestrova/Sicherung"_s);
    EXPECT_EQ(exchange::sicherungsOrdner(u"/opt/kestrova/Datenbk/"_s),
              u"/opt/kestrova/Sicherung"_s);
    // The trailing slash is gone when the folder is read back.
    exchange::setSicherungsOrdner(u"/mnt/nas/kestrova/"_s);
    EXPECT_EQ(exchange::sicherungsOrdner(u"/opt/kestrova/Datenbk"_s), u"/mnt/nas/kestrova"_s);
    // An empty folder brings back the default beside the data directory.
    exchange::setSicherungsOrdner({});
    EXPECT_EQ(exchange::sicherungsOrdner(u"/opt/kestrova/Datenbk"_s), u"/opt/kestrova/Sicherung"_s);

    EXPECT_EQ(exchange::sicherungenBehalten(), 10);
    // Values are held within 1 to 999: 0 reads back as 1 and 5000 as 999. The first pair spells
    // out its type because the bare braces after it cannot be deduced.
    for (const auto& [gesetzt, gelesen] : {std::pair{25, 25}, {0, 1}, {5000, 999}, {999, 999}}) {
        exchange::setSicherungenBehalten(gesetzt);
        EXPECT_EQ(exchange::sicherungenBehalten(), gelesen) << gesetzt;
    }
}

} // namespace
