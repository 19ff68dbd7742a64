// What a failed or cancelled export leaves: the old file as it was, no temporary file, and a
// German message naming the file.

#include "ExportFixture.h"

#include "engine/Errors.h"

#include <QRandomGenerator>

#include <unistd.h>

// Runs exports that fail, are cancelled or succeed, and looks at what is left on disk. For each
// failure and format a fresh folder with an old file is prepared, one obstacle is put in the way,
// and afterwards the message, the old file's bytes and the folder's listing are checked against
// the state before. The success test overwrites an old file in both formats and looks at its
// rights; the last test maps file names to formats and needs no table.
class ExportFehlerTest : public ExportTest {
protected:
    void SetUp() override
    {
        // a memo that does not pack small, so both files grow past a few kilobytes
        QString memo;
        // At about 4.7 bits for one of 26 letters, 20000 of them hold some 11.7 kB, so even a
        // zipped workbook passes the 4096 bytes allowed in the case without room.
        auto* zufall = QRandomGenerator::global();
        for (int i = 0; i < 20000; ++i)
            memo += QChar(u'a' + char16_t(zufall->bounded(26)));
        for (const QString& ident : {u"B-1"_s, u"B-2"_s, u"B-3"_s})
            maschine({{u"IdentNummer"_s, ident}, {u"Memo"_s, memo}});
    }
};

TEST_F(ExportFehlerTest, AFailedOrCancelledExportKeepsTheOldFileAndLeavesNoTemporaryOne)
{
    enum class Art { OrdnerFehlt, OrdnerIstDatei, OrdnerGesperrt, ZielIstOrdner, Voll, Abbruch };
    struct Fall {
        const char* name;
        Art art;
        QString meldung; // a part of the message; empty: cancelled, no message
    };
    const QList<Fall> faelle{
        {"missing folder", Art::OrdnerFehlt, u"Den Ordner „%1“ gibt es nicht."_s},
        {"folder is a file", Art::OrdnerIstDatei, u"„%1“ ist kein Ordner."_s},
        {"folder without write right", Art::OrdnerGesperrt,
         u"Im Ordner „%1“ dürfen keine Dateien angelegt werden."_s},
        {"target is a folder", Art::ZielIstOrdner, u"Unter diesem Namen gibt es einen Ordner."_s},
        {"no room left", Art::Voll, u"konnte nicht geschrieben werden"_s},
        {"cancelled", Art::Abbruch, {}},
    };
    engine::Table& t = maschinen();
    for (const exchange::Exportformat format :
         {exchange::Exportformat::Csv, exchange::Exportformat::Xlsx}) {
        const QString endung = format == exchange::Exportformat::Csv ? u"csv"_s : u"xlsx"_s;
        for (const Fall& f : faelle) {
            SCOPED_TRACE(std::string(f.name) + " (" + endung.toStdString() + ")");
            QTemporaryDir basis;
            QString ordner = basis.filePath(u"Export"_s);
            QDir().mkpath(ordner);
            const QString alt = ordner + u"/Kosten."_s + endung;
            {
                QFile f(alt);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("die alte Datei");
            }
            // The locked, full and cancelled cases aim at the old file itself; the others move
            // ziel, and ordner with it where the message names the folder.
            QString ziel = alt;
            switch (f.art) {
            case Art::OrdnerFehlt:
                ordner = basis.filePath(u"Fehlt"_s);
                ziel = ordner + u"/Kosten."_s + endung;
                break;
            case Art::OrdnerIstDatei:
                ordner = alt;
                ziel = alt + u"/Kosten."_s + endung;
                break;
            case Art::OrdnerGesperrt:
                // The continue goes on with the next case of the inner loop, not with the code
                // after the switch.
                if (geteuid() == 0)
                    continue; // root writes into any folder
                // Read and enter stay allowed, so the old file can still be read and listed;
                // creating a file beside it is what fails.
                QFile::setPermissions(ordner, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                break;
            case Art::ZielIstOrdner:
                ziel = ordner + u"/Ordner."_s + endung;
                QDir().mkpath(ziel);
                break;
            case Art::Voll:
            case Art::Abbruch:
                break;
            }
            // Taken after the obstacle is in place, so whatever is added later comes from the
            // export.
            const QStringList vorher = dateien(basis.filePath(u"Export"_s));

            QString meldung;
            exchange::Exportergebnis e;
            {
                // The limit lives in this block alone, so the export meets it and the checks below
                // do not.
                std::optional<Dateigrenze> grenze;
                if (f.art == Art::Voll)
                    grenze.emplace(4096);
                int gefragt = 0;
                // Answering false cancels. With three rows this happens at n = 3, when the rows
                // are through but the old file must still be untouched.
                const exchange::Exportfortschritt fortschritt = [&](qint64 n, qint64 gesamt) {
                    ++gefragt;
                    EXPECT_LE(n, gesamt);
                    EXPECT_EQ(gesamt, 3);
                    return f.art != Art::Abbruch || n < 3; // cancelled after the last row
                };
                try {
                    e = exchange::exportieren(t, exchange::sichtbareSpalten(t), ziel, format,
                                              fortschritt);
                } catch (const engine::DatabaseError& fehler) {
                    meldung = fehler.message();
                }
                if (f.art == Art::Abbruch) {
                    EXPECT_GT(gefragt, 1);
                }
            }
            // Gives the folder its write right back, without which QTemporaryDir could not delete
            // what is in it.
            QFile::setPermissions(basis.filePath(u"Export"_s), QFileDevice::ReadOwner |
                                                                   QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner);

            // A cancelled export returns normally, marked as abgebrochen and with zeilen 0
            // although three rows had passed.
            if (f.meldung.isEmpty()) {
                EXPECT_TRUE(meldung.isEmpty()) << meldung.toStdString();
                EXPECT_TRUE(e.abgebrochen);
                EXPECT_EQ(e.zeilen, 0);
            } else {
                EXPECT_TRUE(
                    meldung.startsWith(u"Die Datei „%1“ konnte nicht geschrieben werden: "_s.arg(
                        QDir::toNativeSeparators(ziel))))
                    << meldung.toStdString();
                const QString teil = f.meldung.contains(u"%1"_s)
                                         ? f.meldung.arg(QDir::toNativeSeparators(ordner))
                                         : f.meldung;
                EXPECT_TRUE(meldung.contains(teil)) << meldung.toStdString();
            }
            EXPECT_EQ(lesen(alt), "die alte Datei");
            EXPECT_EQ(dateien(basis.filePath(u"Export"_s)), vorher);
        }
    }
}

TEST_F(ExportFehlerTest, AWrittenExportReplacesTheOldFileWithTheRightsOfAFile)
{
    engine::Table& t = maschinen();
    for (const QString& endung : {u"csv"_s, u"xlsx"_s}) {
        SCOPED_TRACE(endung.toStdString());
        const QString ziel = pfad(u"Kosten."_s + endung);
        {
            QFile f(ziel);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("die alte Datei");
        }
        QFile::setPermissions(ziel, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
        const auto format = exchange::exportformatAusName(ziel);
        ASSERT_TRUE(format.has_value());
        EXPECT_EQ(exchange::exportieren(t, exchange::sichtbareSpalten(t), ziel, *format).zeilen, 3);
        EXPECT_NE(lesen(ziel), "die alte Datei");
        // The mask drops Qt's User bits, which speak of whoever runs the test, and keeps those of
        // owner, group and others: 0x6044 is expected on both sides.
        EXPECT_EQ(QFileInfo(ziel).permissions() & 0x7077,
                  (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                   QFileDevice::ReadOther) &
                      0x7077);
        // The folder must hold just the new file; that is why each round removes its own at the
        // end.
        EXPECT_EQ(dateien(pfad({})), QStringList{QFileInfo(ziel).fileName()});
        QFile::remove(ziel);
    }
}

// Upper and lower case do not matter, the last ending alone counts, and an unknown one gives no
// format rather than a default.
TEST(Exportformat, TheFileNameTellsTheFormat)
{
    EXPECT_EQ(exchange::exportformatAusName(u"/a/Kosten.CSV"_s), exchange::Exportformat::Csv);
    EXPECT_EQ(exchange::exportformatAusName(u"Kosten.xlsx"_s), exchange::Exportformat::Xlsx);
    EXPECT_EQ(exchange::exportformatAusName(u"Kosten.Xlsx"_s), exchange::Exportformat::Xlsx);
    EXPECT_EQ(exchange::exportformatAusName(u"Kosten.xls"_s), std::nullopt);
    EXPECT_EQ(exchange::exportformatAusName(u"Kosten.csv.txt"_s), std::nullopt);
}
