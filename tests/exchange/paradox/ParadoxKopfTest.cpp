// pxKopfPruefen(): our own reading of a .DB header and its block chain, before pxlib sees the
// file. Hand-made tables (PxBau.h) differ from a sound one in exactly the fault under test;
// tables written by pxlib itself must pass and read the way pxlib reads them.

#include "PxBau.h"
#include "exchange/paradox/ParadoxKopf.h"
#include "util/ParadoxSchreiber.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

extern "C" {
#include <paradox.h>
}

using namespace Qt::StringLiterals;
using engine::FieldType;
using exchange::pxKopfPruefen;

namespace {

// Failure messages go to a std::ostream, which has no operator for QString; toStdString() gives
// UTF-8, so umlauts in the German messages survive.
std::string text(const QString& s)
{
    return s.toStdString();
}

// Reads back the full result for a sound table: lengths, code page, columns with their offsets,
// and the place and record count of each block. The refusal tests below rest on such a table being
// accepted.
TEST(ParadoxKopfTest, GesundeTabelleGibtIhrenAufbauUndIhreKette)
{
    // 700 records at 300 to a block give blocks of 300, 300 and 100, the counts expected further
    // down.
    pxbau::Tabelle t = pxbau::kette(700, 300); // three blocks, the last one partly used
    // The second value is the header's length byte. For the BCD column 0x17 it holds the decimals
    // instead, so "Betrag" has 2 decimals but takes 17 bytes, and a record has 10 + 4 + 17 + 30 =
    // 61 bytes.
    t.felder = {{0x01, 10, "Ident"}, {0x04, 4, "Nr"}, {0x17, 2, "Betrag"}, {0x0C, 30, "Memo"}};
    // the records' contents do not matter to the check, their length does
    for (pxbau::Block& b : t.bloecke)
        b.saetze = QByteArray(b.saetze.size() / 4 * 61, 'x');
    // belegt is the offset of the block's last record, not the end of the used bytes. With 300
    // records of 61 bytes that is 299 * 61 = 18239; it has to be set again because the records
    // have grown from 4 to 61 bytes.
    for (pxbau::Block& b : t.bloecke)
        b.belegt = qint16((b.saetze.size() / 61 - 1) * 61);
    // 300 records now need 18300 bytes plus the block's 6 header bytes, far more than the 2 KB
    // blocks of the default table.
    t.blockKb = 32;
    const QByteArray bytes = t.bytes();

    const exchange::PxKopf k = pxKopfPruefen(bytes);
    // A refused table comes back without columns and chain, so the test must stop here before it
    // indexes into them.
    ASSERT_TRUE(k.fehler.isEmpty()) << text(k.fehler);
    EXPECT_EQ(k.satzLaenge, 10 + 4 + 17 + 30);
    EXPECT_EQ(k.blockLaenge, 32 * 1024);
    EXPECT_EQ(k.kopfLaenge, 0x800);
    EXPECT_EQ(k.codeseite, 1252);
    EXPECT_EQ(k.saetze, 700);
    ASSERT_EQ(k.felder.size(), 4u);
    // Name, length in bytes, offset in the record, decimals. Each offset is the sum of the lengths
    // before it: 0, 10, 14 and, because BCD counts as 17, 31.
    const QList<std::tuple<QByteArray, int, int, int>> felder{
        {"Ident", 10, 0, 0}, {"Nr", 4, 10, 0}, {"Betrag", 17, 14, 2}, {"Memo", 30, 31, 0}};
    for (std::size_t i = 0; i < k.felder.size(); ++i) {
        EXPECT_EQ(k.felder[i].name, std::get<0>(felder[qsizetype(i)])) << i;
        EXPECT_EQ(k.felder[i].laenge, std::get<1>(felder[qsizetype(i)])) << i;
        EXPECT_EQ(k.felder[i].offset, std::get<2>(felder[qsizetype(i)])) << i;
        EXPECT_EQ(k.felder[i].stellen, std::get<3>(felder[qsizetype(i)])) << i;
    }
    ASSERT_EQ(k.kette.size(), 3u);
    const qint64 saetze[] = {300, 300, 100};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(k.kette[i].nummer, i + 1);
        // Block numbers start at 1, but the first block lies directly behind the header. Its
        // records begin after 6 bytes of block header, so block 2 has its first record at 2048 +
        // 32768 + 6 = 34822.
        EXPECT_EQ(k.kette[i].anfang, 0x800 + qint64(i) * 32 * 1024 + 6);
        EXPECT_EQ(k.kette[i].saetze, saetze[i]);
    }
}

// What each damaged chain comes to; the first case is the sound table they all start from.
TEST(ParadoxKopfTest, BlockketteImKreisAusserhalbDerDateiOderZuLangWirdAbgelehnt)
{
    // The damage is applied to a fresh table before it is turned into bytes; the reason is a part
    // of the expected message, not the whole of it.
    struct Fall {
        const char* name;
        std::function<void(pxbau::Tabelle&)> schaden;
        QString grund; // empty: accepted
    };
    // Block numbers count from 1 and the list from 0, so bloecke[1] is block 2, and a naechster of
    // 2 makes it point at itself. The cases keep apart a chain that returns to a block, one that
    // outgrows the header's block count, one that leaves the file, and one whose records do not
    // add up to the header's number.
    const QList<Fall> faelle{
        {"gesund", [](pxbau::Tabelle&) {}, {}},
        {"ein Block zeigt auf sich selbst",
         [](pxbau::Tabelle& t) { t.bloecke[1].naechster = 2; },
         u"sie kommt zu Block 2 zurück und liefe im Kreis"_s},
        {"der letzte Block zeigt auf den ersten",
         [](pxbau::Tabelle& t) { t.bloecke[2].naechster = 1; },
         u"sie kommt zu Block 1 zurück und liefe im Kreis"_s},
        {"der einzige Block der Tabelle zeigt auf sich selbst",
         [](pxbau::Tabelle& t) {
             // Replaces the three-block table with the default one, whose single block is then
             // both the first and the last of its chain.
             t = pxbau::Tabelle{};
             t.bloecke[0].naechster = 1;
         },
         u"liefe im Kreis"_s},
        {"Kette länger als die Blöcke des Kopfes",
         [](pxbau::Tabelle& t) { t.dateiBloecke = 2; },
         u"länger als die 2 Blöcke der Datei"_s},
        {"Block hinter dem Dateiende",
         [](pxbau::Tabelle& t) { t.bloecke[1].naechster = 40; },
         u"Die Datei ist abgeschnitten (Datenblock 40 fehlt)."_s},
        {"erster Block hinter dem Dateiende",
         [](pxbau::Tabelle& t) { t.ersterBlock = 65535; },
         u"Datenblock 65535 fehlt"_s},
        {"weniger Sätze als der Kopf nennt",
         [](pxbau::Tabelle& t) { t.saetze = 31; },
         u"Die Tabelle nennt 31 Datensätze, enthält aber 30."_s},
        {"Kopf nennt Sätze, aber keine Kette",
         [](pxbau::Tabelle& t) { t.ersterBlock = 0; },
         u"nennt 30 Datensätze, enthält aber 0"_s},
    };
    for (const Fall& f : faelle) {
        // Three blocks of ten records, built anew for each case so that no damage carries over to
        // the next one.
        pxbau::Tabelle t = pxbau::kette(30, 10);
        f.schaden(t);
        const exchange::PxKopf k = pxKopfPruefen(t.bytes());
        if (f.grund.isEmpty()) {
            EXPECT_TRUE(k.fehler.isEmpty()) << f.name << ": " << text(k.fehler);
            EXPECT_EQ(k.kette.size(), 3u) << f.name;
        } else {
            EXPECT_TRUE(k.fehler.contains(f.grund)) << f.name << ": " << text(k.fehler);
            // A refusal hands out neither columns nor chain, so a caller cannot go on with half a
            // result.
            EXPECT_TRUE(k.kette.empty() && k.felder.empty()) << f.name;
        }
    }
}

// Each type's own lengths pass; one below, one above and a few far off are refused with the
// column's position, name and type in the message.
TEST(ParadoxKopfTest, JederFeldtypNurMitSeinerLaenge)
{
    // Smallest and largest length the type may declare; both are equal for the types of fixed
    // size.
    struct Typ {
        quint8 code;
        QString name;
        int min;
        int max;
    };
    // BCD (0x17) is left out because its length byte counts decimals; the next test covers it. The
    // memo starts at 11, the other types that go up to 250 at 10.
    const QList<Typ> typen{
        {0x01, u"Alpha"_s, 1, 255},         {0x02, u"Datum"_s, 4, 4},
        {0x03, u"kurze Ganzzahl"_s, 2, 2},  {0x04, u"lange Ganzzahl"_s, 4, 4},
        {0x05, u"Währung"_s, 8, 8},         {0x06, u"Zahl"_s, 8, 8},
        {0x09, u"Logisch"_s, 1, 1},         {0x0C, u"Memo"_s, 11, 250},
        {0x0D, u"Binär"_s, 10, 250},        {0x0E, u"formatiertes Memo"_s, 10, 250},
        {0x0F, u"OLE"_s, 10, 250},          {0x10, u"Grafik"_s, 10, 250},
        {0x14, u"Zeit"_s, 4, 4},            {0x15, u"Zeitstempel"_s, 8, 8},
        {0x16, u"Autoinkrement"_s, 4, 4},   {0x18, u"Bytes"_s, 1, 255},
    };
    for (const Typ& typ : typen) {
        EXPECT_EQ(exchange::pxErlaubteLaengen(typ.code).min, typ.min) << typ.code;
        EXPECT_EQ(exchange::pxErlaubteLaengen(typ.code).max, typ.max) << typ.code;
        // Candidates that may still include permitted lengths: for Alpha, 255 is its maximum. The
        // loop over the good lengths takes those out again.
        QList<int> falsch{0, typ.min - 1, typ.max + 1, 255};
        // Types of fixed size are also tried with the sizes of the other fixed types. A date gets
        // 1, 2, 4 and 8, of which its own 4 is removed below.
        if (typ.min == typ.max)
            falsch << 1 << 2 << 4 << 8;
        // Both ends and the middle, for a memo 11, 250 and 130. For a fixed size the three are the
        // same.
        for (const int laenge : {typ.min, typ.max, (typ.min + typ.max) / 2}) {
            pxbau::Tabelle t;
            // The Long in front makes "Wert" the second column, so the position in the message is
            // put to the test as well.
            t.felder = {{0x04, 4, "Nr"}, {typ.code, quint8(laenge), "Wert"}};
            t.bloecke[0].saetze = pxbau::lang(5) + QByteArray(laenge, 'a');
            const exchange::PxKopf k = pxKopfPruefen(t.bytes());
            EXPECT_TRUE(k.fehler.isEmpty()) << text(typ.name) << " " << laenge << ": "
                                            << text(k.fehler);
            falsch.removeAll(laenge);
        }
        for (const int laenge : falsch) {
            // One above the maximum of Alpha and Bytes is 256, which does not fit the single
            // length byte; the cast to quint8 would turn it into 0, a case the list already has.
            if (laenge < 0 || laenge > 255)
                continue;
            pxbau::Tabelle t;
            t.felder = {{0x04, 4, "Nr"}, {typ.code, quint8(laenge), "Wert"}};
            t.bloecke[0].saetze = pxbau::lang(5) + QByteArray(laenge, 'a');
            const exchange::PxKopf k = pxKopfPruefen(t.bytes());
            // Stops before the permitted lengths, whose wording differs between a fixed size and a
            // range; that is why the comparison below is startsWith().
            const QString soll = u"Die Feldliste der Tabelle ist beschädigt: Die 2. Spalte („Wert“, "
                                 "%1) hat die Länge %2; erlaubt ist "_s.arg(typ.name)
                                     .arg(laenge);
            EXPECT_TRUE(k.fehler.startsWith(soll)) << text(typ.name) << " " << laenge << ": "
                                                   << text(k.fehler);
        }
    }
}

// Two cases the table of lengths above cannot express: a type whose length byte is no length, and
// codes that belong to no type.
TEST(ParadoxKopfTest, BcdUndUnbekannteTypen)
{
    // BCD always takes 17 bytes; its header byte counts decimals, 0 to 32
    for (const int stellen : {0, 2, 32, 33, 200}) {
        pxbau::Tabelle t;
        t.felder = {{0x17, quint8(stellen), "Betrag"}};
        // One record of 17 bytes whatever the number of decimals, so only the decimals differ from
        // case to case.
        t.bloecke[0].saetze = QByteArray(17, '\0');
        const exchange::PxKopf k = pxKopfPruefen(t.bytes());
        // 32 is the last permitted value and 33 the first refused one. The record length stays 17
        // for 0, 2 and 32 alike.
        if (stellen <= 32) {
            ASSERT_TRUE(k.fehler.isEmpty()) << stellen << ": " << text(k.fehler);
            EXPECT_EQ(k.satzLaenge, 17);
            EXPECT_EQ(k.felder[0].stellen, stellen);
        } else {
            EXPECT_TRUE(k.fehler.contains(u"(„Betrag“, BCD) nennt %1 Nachkommastellen"_s.arg(
                stellen)))
                << text(k.fehler);
        }
    }
    // codes between and beyond pxlib's types
    for (const quint8 code : {quint8(0), quint8(7), quint8(8), quint8(0x0A), quint8(0x0B),
                              quint8(0x11), quint8(0x13), quint8(0x19), quint8(0xFF)}) {
        pxbau::Tabelle t;
        // Four bytes are also the record length of the default table, which leaves the type code
        // as the only thing wrong.
        t.felder = {{code, 4, "X"}};
        EXPECT_TRUE(pxKopfPruefen(t.bytes()).fehler.contains(
            u"Die 1. Spalte („X“) hat den unbekannten Typ %1."_s.arg(code)))
            << int(code);
    }
}

// Faults in the header's own numbers, followed by the limit on columns and by files cut short at
// many places.
TEST(ParadoxKopfTest, KopfMitUnmoeglichenAngabenWirdAbgelehnt)
{
    struct Fall {
        const char* name;
        std::function<void(pxbau::Tabelle&)> schaden;
        QString grund;
    };
    // Several values sit right at a limit. A 2048-byte block has 2042 bytes left after its 6
    // header bytes, so a record of 2043 is one too long, and 33 KB is one more than the 32 KB
    // accepted in the first test.
    const QList<Fall> faelle{
        {"keine Spalten", [](pxbau::Tabelle& t) { t.felder.clear(); }, u"0 Spalten"_s},
        {"Blockgröße 0", [](pxbau::Tabelle& t) { t.blockKb = 0; }, u"Blockgröße 0 KB"_s},
        {"Blockgröße 33 KB", [](pxbau::Tabelle& t) { t.blockKb = 33; }, u"Blockgröße 33 KB"_s},
        {"Satzlänge 0", [](pxbau::Tabelle& t) { t.satzLaenge = 0; }, u"Satzlänge 0"_s},
        {"Satz größer als ein Block", [](pxbau::Tabelle& t) { t.satzLaenge = 2043; },
         u"Satzlänge 2043 bei Blöcken von 2048 Bytes"_s},
        {"Satzlänge passt nicht zu den Spalten", [](pxbau::Tabelle& t) { t.satzLaenge = 8; },
         u"Die Spalten sind zusammen 4 Bytes lang, ein Datensatz 8."_s},
        {"Kopf länger als die Datei", [](pxbau::Tabelle& t) { t.kopfLaengeAngabe = 0xF000; },
         u"Die Datei ist kürzer als ihr Kopf"_s},
        {"Feldnamen reichen über den Kopf",
         [](pxbau::Tabelle& t) {
             // The name alone is as long as the whole 512-byte header, so its end cannot lie
             // inside it.
             t.kopfLaenge = 0x200;
             t.felder[0].name = QByteArray(0x200, 'N');
         },
         u"Der Name der 1. Spalte endet nicht im Kopf."_s},
        {"unbekannte Version 13", [](pxbau::Tabelle& t) { t.version = 13; }, u"Kennung 13"_s},
        {"unbekannte Version 2", [](pxbau::Tabelle& t) { t.version = 2; }, u"Kennung 2"_s},
        {"Primärindex statt Daten", [](pxbau::Tabelle& t) { t.dateiTyp = 1; },
         u"keine Paradox-Datentabelle"_s},
        {"verschlüsselt", [](pxbau::Tabelle& t) { t.verschluesselt = 0x12345678; },
         u"Die Tabelle ist verschlüsselt."_s},
    };
    for (const Fall& f : faelle) {
        pxbau::Tabelle t;
        f.schaden(t);
        const QString fehler = pxKopfPruefen(t.bytes()).fehler;
        EXPECT_TRUE(fehler.contains(f.grund)) << f.name << ": " << text(fehler);
    }
    // 255 columns are the most a table has
    for (const int anzahl : {255, 256}) {
        pxbau::Tabelle t;
        // A longer header, 8192 bytes, to make room for the entries and names of up to 256
        // columns; otherwise the header could run out before the column limit is reached.
        t.kopfLaenge = 0x2000;
        // Logical columns take one byte each, so even 256 of them make a record that fits a 2 KB
        // block.
        t.felder = QList<pxbau::Feld>(anzahl, pxbau::Feld{0x09, 1, "L"});
        t.bloecke[0].saetze = QByteArray(anzahl, '\0');
        const QString fehler = pxKopfPruefen(t.bytes()).fehler;
        // 256 columns must fail for their number and not for some other reason, and 255 must give
        // no error at all.
        EXPECT_EQ(fehler.contains(u"256 Spalten"_s), anzahl == 256) << anzahl << text(fehler);
        EXPECT_EQ(fehler.isEmpty(), anzahl == 255) << anzahl << text(fehler);
    }
    // a file cut anywhere is refused until its last record is whole again; never read past
    // its end (ASan watches the copy, which is exactly as long as the cut)
    const QByteArray ganz = pxbau::kette(30, 10).bytes();
    // The third block starts at 2048 + 2 * 2048 = 6144; 6 header bytes and ten records of 4 bytes
    // put the end at 6190. What follows in that block is unused and may be missing.
    const qsizetype letzterSatzEnde = 0x800 + 2 * 2048 + 6 + 10 * 4;
    // 37 is odd, so the cuts fall at changing places within headers, blocks and records. The first
    // is the empty file; 6179 is the last length refused and 6216 the first accepted.
    for (qsizetype n = 0; n < ganz.size(); n += 37) {
        const QByteArray stueck = ganz.left(n);
        EXPECT_EQ(pxKopfPruefen(QByteArrayView(stueck)).fehler.isEmpty(), n >= letzterSatzEnde)
            << n;
    }
}

// Tables that pxlib writes itself: our check must accept them and see what pxlib sees.
TEST(ParadoxKopfTest, PxlibsEigeneTabellenLesenSichGleich)
{
    QTemporaryDir dir;
    using testutil::ParadoxFeld;
    // The fourth value chooses a pxlib type that the FieldType alone would not give, such as a
    // short or an autoincrement.
    const QList<ParadoxFeld> felder{{u"IdentNummer"_s, FieldType::Text, 30},
                                    {u"BelegDatum"_s, FieldType::Date},
                                    {u"Kosten"_s, FieldType::Number},
                                    {u"Preis"_s, FieldType::Money},
                                    {u"Intervall"_s, FieldType::Integer},
                                    {u"Aus"_s, FieldType::Logical},
                                    {u"Kurz"_s, FieldType::Integer, 0, pxfShort},
                                    {u"Lfd"_s, FieldType::Integer, 0, pxfAutoInc},
                                    {u"Uhrzeit"_s, FieldType::Text, 0, pxfTime},
                                    {u"Roh"_s, FieldType::Text, 6, pxfBytes},
                                    {u"Memo"_s, FieldType::Memo, 20}};
    // An empty table, a single row, and enough rows for more than one block: a record has at least
    // 91 bytes, so 500 of them exceed even a 32 KB block.
    for (const int zeilen : {0, 1, 500}) {
        const QString db = dir.filePath(u"T%1.DB"_s.arg(zeilen));
        // The memo's text is repeated 0 to 120 times, so every seventh row has an empty one and
        // others are far longer than the field's 20 bytes.
        QList<QVariantList> werte;
        for (int i = 0; i < zeilen; ++i)
            werte.append({u"BM-%1"_s.arg(i), QVariant(), 1.5 * i, QVariant(), qlonglong(i),
                          i % 2 == 0, qlonglong(i % 100), qlonglong(i + 1), QVariant(),
                          QByteArray("\1\2\3"), u"Memo %1"_s.arg(i).repeated(i % 7 * 20)});
        testutil::paradoxSchreiben(db, felder, werte, 850);
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file's bytes are a temporary that is gone after this line, so the names compared
        // below must be copies held by the result.
        const exchange::PxKopf k = pxKopfPruefen(f.readAll());
        ASSERT_TRUE(k.fehler.isEmpty()) << zeilen << ": " << text(k.fehler);

        pxdoc_t* doc = PX_new();
        ASSERT_GE(PX_open_file(doc, QFile::encodeName(db).constData()), 0);
        // Refers into the open document and is valid only until PX_close() and PX_delete() at the
        // end of the loop.
        const pxhead_t& h = *doc->px_head;
        EXPECT_EQ(k.satzLaenge, h.px_recordsize);
        EXPECT_EQ(k.kopfLaenge, h.px_headersize);
        // pxlib keeps the block size in KB, our check in bytes.
        EXPECT_EQ(k.blockLaenge, h.px_maxtablesize * 1024);
        EXPECT_EQ(k.saetze, h.px_numrecords);
        EXPECT_EQ(k.codeseite, h.px_doscodepage);
        if (zeilen > 0) { // the fixture writer sets the code page with the first row
            EXPECT_EQ(k.codeseite, 850) << zeilen;
        }
        EXPECT_EQ(k.dateiBloecke, h.px_fileblocks);
        // Both lists are indexed with the same counter below, so a different number of columns has
        // to end the test here.
        ASSERT_EQ(int(k.felder.size()), h.px_numfields);
        for (int i = 0; i < h.px_numfields; ++i) {
            EXPECT_EQ(k.felder[std::size_t(i)].typ, quint8(h.px_fields[i].px_ftype)) << i;
            EXPECT_EQ(k.felder[std::size_t(i)].laenge, h.px_fields[i].px_flen) << i;
            EXPECT_EQ(k.felder[std::size_t(i)].name, QByteArray(h.px_fields[i].px_fname)) << i;
        }
        // The chain's own counts must add up to the rows written, which for the empty table means
        // 0.
        qint64 saetze = 0;
        for (const exchange::PxBlock& b : k.kette)
            saetze += b.saetze;
        EXPECT_EQ(saetze, zeilen);
        PX_close(doc);
        PX_delete(doc);
    }
}

} // namespace
