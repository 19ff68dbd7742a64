// The dialect: separators, encodings, quoting, empty cells, line numbers, reading twice.

#include "CsvHelfer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace csvtest;

namespace {

// Checks how the reader turns bytes into fields, rows and line numbers. The tests with tables of
// cases cover the separator, the encoding and the line number of a row; single tests cover
// quoting, empty cells and going back to the start. Most read the whole input with allesLesen(),
// which shows an empty cell as "∅" and notes zeilenNummer() after each row. Where hints or a
// second reading matter, the table is kept and asked again afterwards.
struct Fall : Benannt {
    QByteArray bytes;
    QList<QStringList> zeilen;
};

class CsvTrenner : public testing::TestWithParam<Fall> {};

TEST_P(CsvTrenner, SplitsTheColumnsTheHeaderLineUses)
{
    const Gelesen g = allesLesen(GetParam().bytes);
    // The same two fields in every case; the quoted title in the last one names no known field, so
    // its column is dropped.
    EXPECT_EQ(g.felder, (QStringList{u"IdentNummer"_s, u"Gruppe"_s}));
    EXPECT_EQ(g.zeilen, GetParam().zeilen);
}

// The characters that do not separate in a file must survive in its values, such as the comma in
// "Bagger, klein" under semicolons. In the last header a plain count would find two semicolons and
// two commas, so only leaving out the quoted ones gives a clear answer.
INSTANTIATE_TEST_SUITE_P(
    Faelle, CsvTrenner,
    testing::Values(Fall{{"Semikolon"},
                         "IdentNummer;Gruppe\nBM-1;Bagger, klein\n"_ba,
                         {{u"BM-1"_s, u"Bagger, klein"_s}}},
                    Fall{{"Komma"},
                         "IdentNummer,Gruppe\r\nBM-1,Bagger; klein\r\n"_ba,
                         {{u"BM-1"_s, u"Bagger; klein"_s}}},
                    Fall{{"Tab"},
                         "IdentNummer\tGruppe\nBM 1\tBagger, klein; alt\n"_ba,
                         {{u"BM 1"_s, u"Bagger, klein; alt"_s}}},
                    // the header's semicolons sit inside quotes: the comma separates
                    Fall{{"KommaMitSemikolonInAnfuehrung"},
                         "IdentNummer,\"Farbe;Lack;Ton\",Gruppe\nBM-1,rot,Bagger\n"_ba,
                         {{u"BM-1"_s, u"Bagger"_s}}}),
    nachName);

struct KodierungsFall : Benannt {
    QByteArray bytes;
    QString ersteGruppe;
    QString letzteGruppe;
    // Whether a hint naming Windows-1252 is expected; for the UTF-8 files it must be absent.
    bool als1252;
};

class CsvKodierung : public testing::TestWithParam<KodierungsFall> {};

TEST_P(CsvKodierung, DecodesTheWholeFileInTheEncodingItHas)
{
    const auto tabelle = ausBytes(GetParam().bytes);
    const Gelesen g = allesLesen(*tabelle);
    ASSERT_FALSE(g.zeilen.isEmpty());
    EXPECT_EQ(g.felder, (QStringList{u"IdentNummer"_s, u"Gruppe"_s}));
    // First and last row are both checked, since the sign that decides the encoding may come at
    // the very end while the decoding applies from the beginning.
    EXPECT_EQ(g.zeilen.first()[1], GetParam().ersteGruppe);
    EXPECT_EQ(g.zeilen.last()[1], GetParam().letzteGruppe);
    EXPECT_EQ(tabelle->hinweise().join(u'\n').contains(u"Windows-1252"_s), GetParam().als1252);
}

QByteArray asciiZeilen(int bytes)
{
    QByteArray text;
    // Adds whole lines until the size is reached, so the text may run over by part of a line but
    // ends with a line break.
    for (int i = 0; text.size() < bytes; ++i)
        text += "BM-" + QByteArray::number(i) + ";Bagger ohne Umlaut\n";
    return text;
}

// The literals are split after \xDF and \xE4 because a hex escape takes in all hex digits that
// follow, and the e and f of the words would become part of it. In Windows-1252 the byte 0x80 is
// the euro sign. The late case puts 1200 * 1024 = 1228800 bytes of ASCII before its first such
// byte.
INSTANTIATE_TEST_SUITE_P(
    Faelle, CsvKodierung,
    testing::Values(KodierungsFall{{"Utf8MitBom"},
                                   "\xEF\xBB\xBFIdentNummer;Gruppe\nBM-1;Größe\nBM-2;Käfer €\n"_ba,
                                   u"Größe"_s,
                                   u"Käfer €"_s,
                                   false},
                    KodierungsFall{{"Utf8OhneBom"},
                                   "IdentNummer;Gruppe\nBM-1;Größe\nBM-2;Käfer €\n"_ba,
                                   u"Größe"_s,
                                   u"Käfer €"_s,
                                   false},
                    KodierungsFall{{"Windows1252"},
                                   "IdentNummer;Gruppe\nBM-1;Gr\xF6\xDF"
                                   "e\nBM-2;K\xE4"
                                   "fer \x80\n"_ba,
                                   u"Größe"_s,
                                   u"Käfer €"_s,
                                   true},
                    // the first 1252 byte only after more than a megabyte of plain ASCII
                    KodierungsFall{{"Windows1252Spaet"},
                                   "IdentNummer;Gruppe\n"_ba + asciiZeilen(1200 * 1024) +
                                       "BM-X;K\xE4"
                                       "fer \x80\n"_ba,
                                   u"Bagger ohne Umlaut"_s,
                                   u"Käfer €"_s,
                                   true}),
    nachName);

TEST(CsvKodierungGemischt, WarnsThatTheUtf8CharactersComeOutWrong)
{
    // "Größe" is written in UTF-8, but the single byte E4 before an f is not valid UTF-8. So the
    // file is read as Windows-1252: "Käfer" comes out right, and the hint has to warn about the
    // other row.
    const auto tabelle = ausBytes("IdentNummer;Gruppe\nBM-1;Größe\nBM-2;K\xE4"
                                  "fer\n"_ba);
    const Gelesen g = allesLesen(*tabelle);
    EXPECT_EQ(g.zeilen.last()[1], u"Käfer"_s);
    EXPECT_TRUE(tabelle->hinweise().join(u'\n').contains(u"UTF-8-Zeichen"_s))
        << tabelle->hinweise().join(u'\n').toStdString();
}

TEST(CsvWerte, UnquotesAndKeepsSeparatorsQuotesAndLineBreaksInsideQuotes)
{
    // Inside quotes a doubled quote stands for one, and both CR LF and a lone CR become a plain
    // line feed. The spaces around "Rand" stay because they are quoted.
    const Gelesen g = allesLesen("IdentNummer;Gruppe;Standort\n"
                                 "\"BM;1\";\"Zeile 1\r\nZeile 2\";\"Sagt \"\"Hallo\"\"\"\n"
                                 "BM-2;\"Alt\rMac\";\"  Rand  \"\n"_ba);
    EXPECT_EQ(g.zeilen, (QList<QStringList>{{u"BM;1"_s, u"Zeile 1\nZeile 2"_s, u"Sagt \"Hallo\""_s},
                                            {u"BM-2"_s, u"Alt\nMac"_s, u"  Rand  "_s}}));
}

TEST(CsvWerte, EmptyCellsAreInvalidAndShortRowsFilledWithThem)
{
    // The semicolon at the end of the header adds no field, and a quoted empty value counts as
    // empty too. BM-3 has more cells than the header, but the surplus ones are empty, so the row
    // is not refused; its unquoted "  Bagger  " loses the spaces.
    const Gelesen g = allesLesen("IdentNummer;Gruppe;Standort;\n"
                                 "BM-1;;\"\"\n"
                                 "BM-2\n"
                                 "BM-3;  Bagger  ;Hof;;;\n"_ba);
    EXPECT_EQ(g.felder, (QStringList{u"IdentNummer"_s, u"Gruppe"_s, u"Standort"_s}));
    EXPECT_EQ(g.zeilen, (QList<QStringList>{{u"BM-1"_s, u"∅"_s, u"∅"_s},
                                            {u"BM-2"_s, u"∅"_s, u"∅"_s},
                                            {u"BM-3"_s, u"Bagger"_s, u"Hof"_s}}));
}

struct ZeilenFall : Benannt {
    QByteArray bytes;
    // The expected zeilenNummer() of each row, with the first line of the file as 1.
    QList<qint64> nummern;
};

class CsvZeilennummer : public testing::TestWithParam<ZeilenFall> {};

TEST_P(CsvZeilennummer, IsThePhysicalLineWhereTheRowStartsAndStaysAfterZurueck)
{
    const auto tabelle = ausBytes(GetParam().bytes);
    const Gelesen erst = allesLesen(*tabelle);
    EXPECT_EQ(erst.nummern, GetParam().nummern);
    tabelle->zurueck();
    // Back at the start no row has been read, and the number is 0 until the next one is.
    EXPECT_EQ(tabelle->zeilenNummer(), 0);
    const Gelesen wieder = allesLesen(*tabelle);
    EXPECT_EQ(wieder.zeilen, erst.zeilen);
    EXPECT_EQ(wieder.nummern, erst.nummern);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, CsvZeilennummer,
    testing::Values(ZeilenFall{{"Lf"}, "IdentNummer\nA\nB\nC"_ba, {2, 3, 4}},
                    ZeilenFall{{"CrLf"}, "IdentNummer\r\nA\r\nB\r\n"_ba, {2, 3}},
                    ZeilenFall{{"NurCr"}, "IdentNummer\rA\rB\r"_ba, {2, 3}},
                    ZeilenFall{{"LeerzeilenUndLeereZellen"},
                               "\n\nIdentNummer;Gruppe\n\nA;x\n;\n  \nB;y\n"_ba,
                               {5, 8}},
                    ZeilenFall{{"MehrzeiligeWerte"},
                               "IdentNummer;Gruppe\nA;\"1\n2\n3\"\nB;\"x\r\ny\"\r\nC;z\n"_ba,
                               {2, 5, 7}}),
    nachName);

TEST(CsvZurueck, StartsAgainFromTheMiddleOfTheFile)
{
    const auto tabelle = ausBytes("IdentNummer\nA\nB\nC\n"_ba);
    QVariantList werte;
    ASSERT_TRUE(tabelle->naechsteZeile(werte));
    // Stops at B with C still unread, so going back has to drop whatever the reader holds ready.
    ASSERT_TRUE(tabelle->naechsteZeile(werte));
    EXPECT_EQ(werte.value(0).toString(), u"B"_s);
    tabelle->zurueck();
    ASSERT_TRUE(tabelle->naechsteZeile(werte));
    EXPECT_EQ(werte.value(0).toString(), u"A"_s);
    EXPECT_EQ(tabelle->zeilenNummer(), 2);
}

} // namespace
