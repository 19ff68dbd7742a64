// Mutated CSV bytes: the reader accepts or refuses each with a DatabaseError, never crashes,
// never hangs, and reads an accepted file the same way twice. Seeded, so a failure repeats.

#include "CsvHelfer.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;
using namespace csvtest;

namespace {

// Damages a small well-formed file at random, 4000 times over, and reads each result. The template
// has what is easily broken: a byte order mark, quotes with separators and line breaks inside,
// doubled quotes, a blank line and umlauts. An accepted file is read a second time after zurueck()
// and must give the same rows and line numbers; a refused one must name the file in its
// DatabaseError. All random numbers come from one generator that runs on through the loop, so a
// given round depends on those before it.
const QByteArray vorlage = "\xEF\xBB\xBFIdentNummer;BelegDatum;Reparaturkosten;Bemerkung1\r\n"
                           "BM-1;01.02.2024;1.250,50;\"Öl; Filter\"\r\n"
                           "\"BM \"\"2\"\"\";02.02.2024;;\"zwei\r\nZeilen\"\r\n"
                           "\r\n"
                           "BM-3;03.02.2024;17;Größe\r\n"_ba;

QByteArray mutiert(QByteArray bytes, std::mt19937& zufall)
{
    // Bytes with a meaning for separators, quotes, line ends or encodings; the _ba literal keeps
    // the zero byte among them.
    static const QByteArray besondere = "\";,\t\r\n \0\xC3\xE4\xFF\x80x"_ba;
    // Gives 0 to n inclusive, so bis(bytes.size()) may be the place behind the last byte, and an
    // empty file gives 0.
    auto bis = [&zufall](qsizetype n) { return qsizetype(zufall() % quint32(n + 1)); };
    const int schritte = 1 + int(zufall() % 4);
    for (int s = 0; s < schritte; ++s) {
        const qsizetype stelle = bis(bytes.size());
        // One time in three any byte, otherwise a special one. The - 1 is needed because the upper
        // bound is included.
        const char zeichen =
            zufall() % 3 == 0 ? char(zufall() & 0xFF) : besondere[bis(besondere.size() - 1)];
        switch (zufall() % 5) {
        case 0:
            // The place may lie behind the last byte, where there is nothing to overwrite.
            if (stelle < bytes.size())
                bytes[stelle] = zeichen;
            break;
        case 1:
            bytes.insert(stelle, zeichen);
            break;
        case 2:
            bytes.remove(stelle, bis(8));
            break;
        case 3:
            bytes.truncate(stelle);
            break;
        default:
            // Copies up to 40 bytes from anywhere to the chosen place, which can double a quote, a
            // line break or part of the header.
            bytes.insert(stelle, bytes.mid(bis(bytes.size()), bis(40)));
        }
    }
    return bytes;
}

TEST(CsvRobust, MutatedFilesAreReadConsistentlyOrRefused)
{
    std::mt19937 zufall(20240201);
    int gelesen = 0, abgelehnt = 0;
    for (int i = 0; i < 4000; ++i) {
        const QByteArray bytes = mutiert(vorlage, zufall);
        // Every fourth round has a limit of 48 bytes, less than the 49 of the template's titles
        // and separators, so the limit is tried on damaged files too.
        const exchange::CsvGrenzen grenzen{i % 4 == 0 ? 48 : exchange::CsvGrenzen{}.satzBytes};
        SCOPED_TRACE(i);
        try {
            const auto tabelle = ausBytes(bytes, {}, grenzen);
            const Gelesen erst = allesLesen(*tabelle);
            for (qsizetype z = 0; z < erst.zeilen.size(); ++z) {
                ASSERT_EQ(erst.zeilen[z].size(), erst.felder.size());
                ASSERT_LT(z == 0 ? 1 : erst.nummern[z - 1], erst.nummern[z]);
            }
            tabelle->zurueck();
            const Gelesen wieder = allesLesen(*tabelle);
            ASSERT_EQ(wieder.zeilen, erst.zeilen);
            ASSERT_EQ(wieder.nummern, erst.nummern);
            ++gelesen;
        } catch (const engine::DatabaseError& e) {
            // Only DatabaseError is caught; any other exception fails the test.
            ASSERT_TRUE(e.message().contains(u"„test.csv“"_s)) << e.message().toStdString();
            ++abgelehnt;
        }
    }
    // both ways taken often enough to mean something
    EXPECT_GT(gelesen, 1000);
    EXPECT_GT(abgelehnt, 400);
}

} // namespace
