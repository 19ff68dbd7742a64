// The export's dialect: what the writer quotes, and that the reader gets every value back.

#include "CsvHelfer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace csvtest;

namespace {

// Pins the CSV dialect from both ends with fixed literals. The first test compares single cells
// from csvFeldSchreiben, the second puts the BOM, a header and two rows together with
// csvZeileSchreiben and reads the bytes back through ausBytes and allesLesen.
TEST(CsvSchreiben, QuotesOnlyWhatTheReaderWouldSplitOrTrim)
{
    const QList<std::pair<QString, QString>> faelle{
        {u"Bagger"_s, u"Bagger"_s},
        {u"Größe 3"_s, u"Größe 3"_s},
        {u""_s, u""_s},
        {u"1.250,50"_s, u"\"1.250,50\""_s},
        {u"a;b"_s, u"\"a;b\""_s},
        {u"a\tb"_s, u"\"a\tb\""_s},
        {u"Sagt \"Hallo\""_s, u"\"Sagt \"\"Hallo\"\"\""_s},
        {u"Zeile 1\nZeile 2"_s, u"\"Zeile 1\nZeile 2\""_s},
        {u" Rand"_s, u"\" Rand\""_s},
        {u"Rand "_s, u"\"Rand \""_s},
    };
    for (const auto& [wert, erwartet] : faelle)
        EXPECT_EQ(exchange::csvFeldSchreiben(wert), erwartet) << wert.toStdString();
}

TEST(CsvSchreiben, WhatTheWriterWritesTheReaderReadsBack)
{
    const QList<QStringList> zeilen{
        {u"BM;1"_s, u"Größe €"_s, u"Sagt \"Hallo\"\nund \"Tschüss\""_s, u"1.250,50"_s},
        {u"BM-2"_s, u""_s, u"  Rand  "_s, u"\"\""_s},
    };
    QByteArray datei = exchange::csvBom;
    datei += exchange::csvZeileSchreiben(
        {u"IdentNummer"_s, u"BelegNummer"_s, u"Bemerkung1"_s, u"Reparaturkosten"_s});
    for (const QStringList& zeile : zeilen)
        datei += exchange::csvZeileSchreiben(zeile);

    const auto tabelle = ausBytes(datei);
    const Gelesen g = allesLesen(*tabelle);
    EXPECT_EQ(tabelle->tabellenName(), u"KfzVar.DB"_s);
    // The header was written with Bemerkung1 and Reparaturkosten; the reader reports the field
    // names it mapped them to, not the spelling in the file.
    EXPECT_EQ(g.felder, (QStringList{u"IdentNummer"_s, u"BelegNummer"_s, u"Bemerkung"_s,
                                     u"ReparaturKosten"_s}));
    QList<QStringList> erwartet = zeilen;
    erwartet[1][1] = u"∅"_s; // an empty value comes back as no value
    EXPECT_EQ(g.zeilen, erwartet);
    EXPECT_EQ(g.nummern, (QList<qint64>{2, 4}));
}

} // namespace
