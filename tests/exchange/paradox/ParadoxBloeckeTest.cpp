// The fixture writer's block mode, which the import bench uses for a million cost lines: its
// tables must read back through kestrova-pxread and through pxlib exactly like the ones pxlib
// writes record by record.

#include "exchange/paradox/Paradox.h"
#include "util/ParadoxSchreiber.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <stdexcept>

extern "C" {
#include <paradox.h>
}

using namespace Qt::StringLiterals;
using engine::FieldType;
using testutil::ParadoxFeld;
using testutil::Schreibweise;

namespace {

// The order is a contract with beispielZeile(), which returns its values by position; a field
// added or moved here needs the same change there.
const QList<ParadoxFeld> felder{
    {u"IdentNummer"_s, FieldType::Text, 30},    {u"BelegDatum"_s, FieldType::Date},
    {u"Bemerkung"_s, FieldType::Text, 30},      {u"Reparaturkosten"_s, FieldType::Number},
    {u"Anschaffungspreis"_s, FieldType::Money}, {u"Intervall"_s, FieldType::Integer},
    {u"Schreibschutz"_s, FieldType::Logical}};

// Every kind of value with empty ones between: umlauts, full-width texts, leap days,
// negative numbers and zero (which is a value, not empty).
QVariantList beispielZeile(int i)
{
    // The empty values follow different divisors (13, 11, 7 and 3, 5, 19, 4), so the gaps fall in
    // changing combinations of columns from row to row.
    QVariant ident;
    if (i % 13 != 0)
        ident = u"BM-%1 Größe Ä"_s.arg(i % 400);
    QVariant datum;
    if (i == 5)
        datum = QDate(2004, 2, 29);
    else if (i % 11 != 0)
        datum = QDate(1999, 12, 31).addDays((i * 7) % 12000);
    QVariant bemerkung;
    // Both texts are exactly 30 characters, the full width of the field; the second is cut from 33
    // by left(30).
    if (i % 7 == 0)
        bemerkung = u"Schaufel"_s.leftJustified(30, u'ß');
    else if (i % 3 == 0)
        bemerkung = u"Ölwechsel, Filter; Zähne erneuert"_s.left(30);
    QVariant kosten;
    // Zero is tested before the empty case, so row 85, divisible by 17 and 5, holds 0.0 while row
    // 5 is empty. The other amounts are multiples of 0.25, which a double holds exactly.
    if (i % 17 == 0)
        kosten = 0.0;
    else if (i % 5 != 0)
        kosten = (i % 2 ? -0.25 : 0.25) * i;
    QVariant intervall;
    if (i % 19 != 0)
        intervall = qlonglong(i % 2 ? -i : i * 1000);
    QVariant schutz;
    // Covers all three states: row 2 is true, odd rows are false, and every fourth row stays
    // empty.
    if (i % 4 != 0)
        schutz = i % 2 == 0;
    return {ident, datum, bemerkung, kosten, -1234.56 + i, intervall, schutz};
}

void schreiben(const QString& pfad, int zeilen, Schreibweise weise, int codepage = 1252)
{
    testutil::ParadoxSchreiber s(pfad, felder, codepage, weise);
    for (int i = 0; i < zeilen; ++i)
        s.zeile(beispielZeile(i));
    s.schliessen();
}

// Owns one pxlib document from opening to the destructor. The reference from kopf() points into
// that document and must not outlive the object.
struct PxDatei {
    pxdoc_t* doc = PX_new();
    explicit PxDatei(const QString& pfad)
    {
        if (PX_open_file(doc, QFile::encodeName(pfad).constData()) < 0)
            throw std::runtime_error("pxlib cannot open " + pfad.toStdString());
    }
    ~PxDatei()
    {
        PX_close(doc);
        PX_delete(doc);
    }
    const pxhead_t& kopf() const { return *doc->px_head; }
    // every record as pxlib finds it by its number
    QList<QByteArray> saetze() const
    {
        QList<QByteArray> alle;
        QByteArray satz(PX_get_recordsize(doc), '\0');
        for (int r = 0; r < PX_get_num_records(doc); ++r) {
            // A record pxlib cannot fetch ends the list early, so callers notice it by comparing
            // the size with the expected count.
            if (!PX_get_record(doc, r, satz.data()))
                break;
            // The list shares the buffer only until the next satz.data() detaches it, so a later
            // record does not overwrite one already stored.
            alle.append(satz);
        }
        return alle;
    }
};

class ParadoxBloeckeTest : public ::testing::Test {
protected:
    QString pfad(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(ParadoxBloeckeTest, LeserLiefertJedenWertUeberVieleBloecke)
{
    const int n = 3000;
    // CP850 puts the umlauts elsewhere than 1252: the code page must reach the header
    schreiben(pfad(u"KfzVar.DB"_s), n, Schreibweise::Bloecke, 850);
    {
        const PxDatei px(pfad(u"KfzVar.DB"_s));
        EXPECT_EQ(px.kopf().px_numrecords, n);
        EXPECT_GT(px.kopf().px_fileblocks, 10u);
    }

    const auto t = exchange::paradoxTabelleOeffnen(pfad(u"KfzVar.DB"_s));
    ASSERT_EQ(t->felder().size(), felder.size());
    for (qsizetype i = 0; i < felder.size(); ++i) {
        EXPECT_EQ(t->felder()[i].name, felder[i].name);
        EXPECT_EQ(t->felder()[i].typ, felder[i].typ);
    }
    EXPECT_TRUE(t->hinweise().join(u'\n').contains(u"850"_s))
        << t->hinweise().join(u'\n').toStdString();
    QVariantList werte;
    // Declared outside the loop so that the final comparison with n also catches a reader that
    // stops too early; the assertion inside catches one that delivers too many rows.
    int i = 0;
    for (; t->naechsteZeile(werte); ++i) {
        ASSERT_LT(i, n);
        EXPECT_EQ(t->zeilenNummer(), i + 1);
        const QVariantList soll = beispielZeile(i);
        ASSERT_EQ(werte.size(), soll.size());
        for (qsizetype f = 0; f < soll.size(); ++f) {
            // QVariant compares numbers across types, so an integer 0 would equal 0.0; the type
            // has to be checked on its own.
            EXPECT_EQ(werte[f].typeId(), soll[f].typeId()) << "Zeile " << i << ", Feld " << f;
            EXPECT_EQ(werte[f], soll[f])
                << "Zeile " << i << ", Feld " << f << ": " << werte[f].toString().toStdString();
        }
    }
    EXPECT_EQ(i, n);
}

// Writes the same rows once record by record and once in blocks, then compares header fields, file
// size and the raw bytes of each record. The record-by-record table is the reference.
TEST_F(ParadoxBloeckeTest, PxlibFindetDieselbenSaetzeWieInSeinerEigenenTabelle)
{
    const int n = 1000;
    schreiben(pfad(u"Einzeln.DB"_s), n, Schreibweise::ProZeile, 850);
    schreiben(pfad(u"Bloecke.DB"_s), n, Schreibweise::Bloecke, 850);
    const PxDatei soll(pfad(u"Einzeln.DB"_s));
    const PxDatei ist(pfad(u"Bloecke.DB"_s));
    EXPECT_EQ(ist.kopf().px_numrecords, soll.kopf().px_numrecords);
    EXPECT_EQ(ist.kopf().px_fileblocks, soll.kopf().px_fileblocks);
    EXPECT_EQ(ist.kopf().px_firstblock, soll.kopf().px_firstblock);
    EXPECT_EQ(ist.kopf().px_lastblock, soll.kopf().px_lastblock);
    EXPECT_EQ(ist.kopf().px_doscodepage, 850);
    EXPECT_EQ(ist.kopf().px_recordsize, soll.kopf().px_recordsize);
    EXPECT_EQ(ist.kopf().px_headersize, soll.kopf().px_headersize);
    EXPECT_EQ(QFile(pfad(u"Bloecke.DB"_s)).size(), QFile(pfad(u"Einzeln.DB"_s)).size());

    const QList<QByteArray> a = soll.saetze();
    const QList<QByteArray> b = ist.saetze();
    ASSERT_EQ(a.size(), n);
    ASSERT_EQ(b.size(), n);
    for (int r = 0; r < n; ++r)
        ASSERT_EQ(b[r], a[r]) << "Satz " << r;
}

TEST_F(ParadoxBloeckeTest, LeereTabelleUndBlockgrenzen)
{
    // how many records a block takes, from pxlib's own empty table
    schreiben(pfad(u"Leer.DB"_s), 0, Schreibweise::Bloecke);
    int proBlock = 0;
    {
        const PxDatei px(pfad(u"Leer.DB"_s));
        EXPECT_EQ(px.kopf().px_numrecords, 0);
        EXPECT_EQ(px.kopf().px_fileblocks, 0u);
        // Whole records only: the division drops the rest of the block. With a px_maxtablesize of
        // 2 and records of 100 bytes, for example, (2048 - 6) / 100 gives 20.
        proBlock = (px.kopf().px_maxtablesize * 0x400 - 6) / px.kopf().px_recordsize;
    }
    QVariantList werte;
    EXPECT_FALSE(exchange::paradoxTabelleOeffnen(pfad(u"Leer.DB"_s))->naechsteZeile(werte));

    // The counts sit on both sides of a full block, where a writer that starts a new block too
    // early or too late shows up.
    for (const int n : {1, proBlock - 1, proBlock, proBlock + 1, 2 * proBlock}) {
        const QString db = pfad(u"Grenze%1.DB"_s.arg(n));
        schreiben(db, n, Schreibweise::Bloecke);
        {
            const PxDatei px(db);
            // Rounds up to whole blocks: at 20 records a block, 20 rows need (20 + 19) / 20 = 1
            // block and 21 rows need 2.
            EXPECT_EQ(px.kopf().px_fileblocks, unsigned((n + proBlock - 1) / proBlock)) << n;
            EXPECT_EQ(px.saetze().size(), n);
        }
        const auto t = exchange::paradoxTabelleOeffnen(db);
        int gelesen = 0;
        QVariantList letzte;
        while (t->naechsteZeile(werte)) {
            ++gelesen;
            letzte = werte;
        }
        EXPECT_EQ(gelesen, n);
        // The count alone would miss a damaged last record, so its values are compared too; n is
        // at least 1, so row n - 1 exists.
        EXPECT_EQ(letzte, beispielZeile(n - 1)) << n;
    }
}

TEST_F(ParadoxBloeckeTest, MemofelderUndGeschlosseneTabelleWerdenAbgelehnt)
{
    // The constructor itself must refuse a memo field in block mode, before any row is written.
    EXPECT_THROW(testutil::ParadoxSchreiber(pfad(u"Memo.DB"_s), {{u"Memo"_s, FieldType::Memo, 20}},
                                            1252, Schreibweise::Bloecke),
                 std::runtime_error);
    testutil::ParadoxSchreiber s(pfad(u"Zu.DB"_s), felder, 1252, Schreibweise::Bloecke);
    s.zeile(beispielZeile(1));
    s.schliessen();
    EXPECT_THROW(s.zeile(beispielZeile(2)), std::runtime_error);
    // The refused row must leave the closed table with its one record. The temporary PxDatei lives
    // until the comparison is done, so the header is still valid when it is read.
    EXPECT_EQ(PxDatei(pfad(u"Zu.DB"_s)).kopf().px_numrecords, 1);
}

} // namespace
