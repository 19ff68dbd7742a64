// Files the reader refuses: each with a German message naming file and line, none crashes.

#include "CsvHelfer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <cstring>
#include <random>

using namespace Qt::StringLiterals;
using namespace csvtest;

namespace {

// Gives the CSV reader input it has to refuse and checks the text of the DatabaseError. The table
// of cases goes through fehlerText(), which opens the bytes and reads them to the end, so an error
// on opening and one in a later row are caught alike. Another test keeps a table after its error
// and starts it again with zurueck(). The last two are about the record limit, one with a
// generated 2 GB line that notes how far it was read, one with a long record of short lines. The
// random bytes have a fixed seed and are the same in every run.
QByteArray zufallsBytes(int anzahl)
{
    std::mt19937 zufall(7);
    QByteArray bytes(anzahl, '\0');
    for (char& b : bytes)
        b = char(zufall() & 0xFF);
    return bytes;
}

struct FehlerFall : Benannt {
    QByteArray bytes;
    // The limit in bytes for one record, handed to the reader as its CsvGrenzen.
    qint64 grenze;
    // A part of the message is enough; the file name is checked separately for every case.
    QString erwartet;
};

class CsvFehler : public testing::TestWithParam<FehlerFall> {};

TEST_P(CsvFehler, RefusesTheFileWithAGermanMessage)
{
    const QString text = fehlerText(GetParam().bytes, {GetParam().grenze});
    EXPECT_TRUE(text.contains(u"„test.csv“"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(GetParam().erwartet)) << text.toStdString();
}

constexpr qint64 standard = exchange::CsvGrenzen{}.satzBytes;
const QByteArray kopf = "IdentNummer;Gruppe\n"_ba;

INSTANTIATE_TEST_SUITE_P(
    Faelle, CsvFehler,
    testing::Values(
        FehlerFall{{"Leer"}, ""_ba, standard, u"ist leer"_s},
        FehlerFall{{"NurLeerzeilen"}, "\n \r\n;;\n"_ba, standard, u"ist leer"_s},
        FehlerFall{{"NurBom"}, "\xEF\xBB\xBF"_ba, standard, u"ist leer"_s},
        FehlerFall{{"Nullbyte"},
                   kopf + "BM-1;x\nBM\0-2;y\n"_ba,
                   standard,
                   u"ist keine Textdatei (Steuerzeichen 0x00 in Zeile 3)"_s},
        FehlerFall{{"Binaerdaten"}, zufallsBytes(4096), standard, u"ist keine Textdatei"_s},
        FehlerFall{{"Utf16"}, "\xFF\xFEI\0d\0"_ba, standard, u"UTF-16"_s},
        FehlerFall{{"OffenesAnfuehrungszeichen"},
                   kopf + "BM-1;x\nBM-2;\"offen\nBM-3;y\n"_ba,
                   standard,
                   u"Anführungszeichen des Wertes in Zeile 3 nicht geschlossen"_s},
        FehlerFall{{"AnfuehrungszeichenImWert"},
                   kopf + "BM-1;5\" Zoll\n"_ba,
                   standard,
                   u"Zeile 2, steht ein Anführungszeichen an unerwarteter Stelle"_s},
        FehlerFall{{"TextNachSchlussAnfuehrung"},
                   kopf + "BM-1;x\n\"BM-2\"x;y\n"_ba,
                   standard,
                   u"Zeile 3, steht ein Anführungszeichen"_s},
        FehlerFall{{"MehrWerteAlsSpalten"},
                   kopf + "BM-1;x\nBM-2;y;z\n"_ba,
                   standard,
                   u"Zeile 3 der Datei „test.csv“ hat 3 Werte, die Kopfzeile aber nur 2"_s},
        FehlerFall{{"LangeZeile"},
                   kopf + "BM-1;" + QByteArray(5000, 'x') + "\n",
                   1024,
                   u"in Zeile 2 mehr als 1024 Byte"_s},
        FehlerFall{{"LangerKopf"},
                   QByteArray(5000, 'x') + "\nBM-1\n",
                   1024,
                   u"in Zeile 1 mehr als 1024 Byte"_s},
        // a quote left open swallows the lines after it until the limit
        FehlerFall{{"OffenesAnfuehrungszeichenLang"},
                   kopf + "BM-1;\"offen\n" + QByteArray("BM-2;y\n").repeated(1000),
                   1024,
                   u"ab Zeile 2 einen Datensatz von mehr als 1024 Byte"_s}),
    nachName);

TEST(CsvFehlerZustand, TheTableStaysRefusedUntilZurueck)
{
    // Opening succeeds, because the open quote is in the second data row and is met only when that
    // row is read.
    const auto tabelle = ausBytes(kopf + "BM-1;x\nBM-2;\"offen\n"_ba);
    QVariantList werte;
    ASSERT_TRUE(tabelle->naechsteZeile(werte));
    EXPECT_THROW(tabelle->naechsteZeile(werte), engine::DatabaseError);
    // The second call must throw again; returning false would look like a normal end of the file
    // to a caller that went on after the error.
    EXPECT_THROW(tabelle->naechsteZeile(werte), engine::DatabaseError);
    tabelle->zurueck();
    ASSERT_TRUE(tabelle->naechsteZeile(werte));
    EXPECT_EQ(werte.value(0).toString(), u"BM-1"_s);
}

// A file of one endless line, made up as it is read: nothing of it on disk or in memory.
class EndloseZeile : public QIODevice {
public:
    // `weitesteStelle` outlives the device, which the reader deletes when it refuses the file:
    // the furthest byte handed out since the last seek to the start
    EndloseZeile(qint64 groesse, qint64& weitesteStelle)
        : groesse_(groesse), weitesteStelle_(weitesteStelle)
    {
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return groesse_; }

    bool seek(qint64 pos) override
    {
        // Going back to the start begins a new measurement, so what an earlier pass read does not
        // count.
        if (pos == 0)
            weitesteStelle_ = 0;
        lage_ = pos;
        // The base class keeps a position of its own, which has to stay in step with lage_.
        return QIODevice::seek(pos);
    }

protected:
    qint64 readData(char* ziel, qint64 max) override
    {
        // A good header and the start of a row, so that the length is the reason for the refusal.
        static const QByteArray anfang = kopf + "BM-1;";
        const qint64 n = std::min(max, groesse_ - lage_);
        // Each byte follows from its position alone: the first 24 come from `anfang` (19 of
        // header, 5 of row), every later one is an x. A line end never comes again.
        for (qint64 i = 0; i < n; ++i, ++lage_)
            ziel[i] = lage_ < anfang.size() ? anfang[lage_] : 'x';
        weitesteStelle_ = std::max(weitesteStelle_, lage_);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 groesse_;
    qint64& weitesteStelle_;
    qint64 lage_ = 0;
};

TEST(CsvGrenze, RefusesATwoGigabyteLineHavingReadLittleMoreThanTheLimit)
{
    const qint64 grenze = exchange::CsvGrenzen{}.satzBytes;
    qint64 gelesen = 0;
    // The shift is done in 64 bits, as 2 << 30 does not fit into an int.
    auto geraet = std::make_unique<EndloseZeile>(qint64(2) << 30, gelesen);
    // Unbuffered, so QIODevice does not read ahead and the measured position is what the reader
    // itself asked for.
    geraet->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    try {
        // The refusal comes from opening already, before a row is asked for.
        exchange::csvTabelleLesen(std::move(geraet), u"test.csv"_s);
        FAIL() << "a 2 GB line must be refused";
    } catch (const engine::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"so lange Zeilen werden nicht gelesen"_s))
            << qPrintable(e.message());
    }
    // The reader has to pass the limit to know that the line is too long, but may overshoot it by
    // less than 2 MiB, which leaves room for reading in blocks.
    EXPECT_GT(gelesen, grenze);
    EXPECT_LT(gelesen, grenze + (qint64(2) << 20));
}

TEST(CsvGrenze, RefusesAQuotedRecordOverTheLimitWhoseLinesAreShort)
{
    // One hundred lines of 17 bytes make 1700 bytes inside one pair of quotes. No line comes near
    // the limit of 256, the record as a whole does exceed it.
    QByteArray datei = kopf + "BM-1;\"";
    for (int i = 0; i < 100; ++i)
        datei += "eine kurze Zeile\n";
    datei += "\"\n";
    auto geraet = std::make_unique<QBuffer>();
    geraet->setData(datei);
    geraet->open(QIODevice::ReadOnly);
    // Opening stands outside EXPECT_THROW: the short header is within the limit, and the error
    // belongs to the first row.
    const auto tabelle =
        exchange::csvTabelleLesen(std::move(geraet), u"test.csv"_s, {}, exchange::CsvGrenzen{256});
    QVariantList werte;
    EXPECT_THROW(tabelle->naechsteZeile(werte), engine::DatabaseError);
}

} // namespace
