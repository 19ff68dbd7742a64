/*
 * Writes Paradox tables for tests from Qt values. The constructor turns the field list into
 * pxlib's and lets pxlib create the file; zeile() encodes each row into one reused buffer, and
 * schliessen() finishes the file. A row then goes either to pxlib's own record writer or, with
 * Schreibweise::Bloecke, to BlockDatei, which appends whole data blocks through a second file
 * handle. In that mode pxlib's header still counts nothing, so the real counts are patched in
 * after pxlib has closed the file. Failures are thrown as std::runtime_error.
 */
#include "util/ParadoxSchreiber.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

// pxlib's header has no C++ guard of its own.
extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using engine::FieldType;

namespace testutil {

namespace {

// Subtracted from Qt's Julian day, so that 1 January of year 1 is day 1. 15 March 2004 is Julian
// day 2453080 and is stored as 731655.
constexpr long paradoxTagNull = 1721425;

// Message handler for pxlib that drops its output; failures are noticed through return values
// instead.
void still(pxdoc_t*, int, const char*, void*) {}

// An explicit pxTyp wins over the mapping from typ, which is how types without a FieldType of
// their own, such as pxfShort or pxfBytes, can be written.
char pxTypFuer(const ParadoxFeld& f)
{
    if (f.pxTyp)
        return f.pxTyp;
    switch (f.typ) {
    case FieldType::Text:
        return pxfAlpha;
    case FieldType::Date:
        return pxfDate;
    case FieldType::Money:
        return pxfCurrency;
    case FieldType::Number:
        return pxfNumber;
    case FieldType::Integer:
        return pxfLong;
    case FieldType::Logical:
        return pxfLogical;
    case FieldType::Memo:
        return pxfMemoBLOb;
    }
    return pxfAlpha;
}

// Bytes the field takes up in the record. groesse counts only for text, memo and bytes, with a
// default when it is 0. A memo gets ten bytes on top for its reference into the memo file, so a
// size of 0 gives 30.
int laengeFuer(char typ, int groesse)
{
    switch (typ) {
    case pxfAlpha:
        return groesse > 0 ? groesse : 30;
    case pxfShort:
        return 2;
    case pxfLogical:
        return 1;
    case pxfCurrency:
    case pxfNumber:
        return 8;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
        return (groesse > 0 ? groesse : 20) + 10;
    case pxfBytes:
        return groesse > 0 ? groesse : 8;
    default:
        return 4; // date, long, autoinc, time
    }
}

// Where the header keeps the counts that the data blocks decide (little endian, as the
// published descriptions of the format and pxlib's own header writer have them).
constexpr long kopfAnzahlSaetze = 0x06;   // 4 bytes
constexpr long kopfNaechsterBlock = 0x0A; // the rest 2 bytes each
constexpr long kopfDateiBloecke = 0x0C;
constexpr long kopfErsterBlock = 0x0E;
constexpr long kopfLetzterBlock = 0x10;
constexpr long kopfMaxBloecke = 0x3A;
constexpr long kopfCodeseite = 0x6A; // in the data header that follows at 0x58
constexpr std::size_t blockKopf = 6; // next block, previous block, offset of the last record

// Low byte first: 0x1234 becomes 34 12. Higher bits are dropped, so callers must stay within 16
// bits.
void le16(char* p, unsigned v)
{
    p[0] = char(v & 0xff);
    p[1] = char((v >> 8) & 0xff);
}

// The block writer's file and the block being filled.
struct BlockDatei {
    std::FILE* datei = nullptr;
    std::string pfad;
    long kopfGroesse = 0;
    std::size_t blockGroesse = 0;
    std::size_t satzLaenge = 0;
    // Records that fit into one block after its six-byte header.
    std::size_t proBlock = 0;
    std::vector<char> block;
    // Records in the block being filled; blockSchreiben() sets it back to 0.
    std::size_t imBlock = 0;
    unsigned geschrieben = 0; // blocks already in the file
    qint64 saetze = 0;
    int codepage = 1252;

    // Closes the file only if abschliessen() did not get that far, as after an exception.
    ~BlockDatei()
    {
        if (datei)
            std::fclose(datei);
    }

    // Appends the current block, which must hold at least one record. naechster is the number of
    // the following block, or 0 for the last. Blocks count from 1, so the first one names 0 as its
    // predecessor.
    void blockSchreiben(unsigned naechster)
    {
        const unsigned nummer = geschrieben + 1;
        le16(block.data(), naechster);
        le16(block.data() + 2, nummer - 1);
        // Offset of the last record, counted from the end of the block header: three records of
        // 100 bytes give 200.
        le16(block.data() + 4, unsigned((imBlock - 1) * satzLaenge));
        if (std::fwrite(block.data(), 1, block.size(), datei) != block.size())
            throw std::runtime_error("could not write a data block of " + pfad);
        // Without this, a last block that is only partly filled would carry old records behind its
        // own.
        std::fill(block.begin(), block.end(), '\0');
        imBlock = 0;
        geschrieben = nummer;
    }

    // A full block is held back until another row arrives, because only then is it known to have a
    // successor. With 20 records per block, row 21 writes block 1 with successor 2, and
    // abschliessen() writes block 2 with successor 0.
    void satz(const std::vector<char>& s)
    {
        if (imBlock == proBlock) {
            // block numbers are 16 bits wide in the header and the block chain
            if (geschrieben + 2 > 0xffff)
                throw std::runtime_error("too many rows for one Paradox table");
            blockSchreiben(geschrieben + 2);
        }
        std::memcpy(block.data() + blockKopf + imBlock * satzLaenge, s.data(), satzLaenge);
        ++imBlock;
        ++saetze;
    }

    void kopfFeld(long wo, const char* wert, std::size_t n)
    {
        if (std::fseek(datei, wo, SEEK_SET) != 0 || std::fwrite(wert, 1, n, datei) != n)
            throw std::runtime_error("could not update the header of " + pfad);
    }

    // After pxlib has let go of the file: its header still says 0 records and 0 blocks.
    void abschliessen()
    {
        // Skipped for a table without rows, which gets no data block and keeps its counts at 0.
        if (imBlock > 0)
            blockSchreiben(0);
        char b[4];
        b[0] = char(saetze & 0xff);
        b[1] = char((saetze >> 8) & 0xff);
        b[2] = char((saetze >> 16) & 0xff);
        b[3] = char((saetze >> 24) & 0xff);
        kopfFeld(kopfAnzahlSaetze, b, 4);
        le16(b, geschrieben);
        // Blocks are numbered from 1 without gaps, so the number written is also the number of the
        // last one and serves all four fields.
        for (long wo : {kopfNaechsterBlock, kopfDateiBloecke, kopfLetzterBlock, kopfMaxBloecke})
            kopfFeld(wo, b, 2);
        le16(b, geschrieben > 0 ? 1 : 0);
        kopfFeld(kopfErsterBlock, b, 2);
        le16(b, unsigned(codepage));
        kopfFeld(kopfCodeseite, b, 2);
        // Buffered data may reach the disk only now, so a failed close counts as a failed write.
        // The pointer is cleared in either case, or the destructor would close the stream a second
        // time.
        if (std::fclose(datei) != 0) {
            datei = nullptr;
            throw std::runtime_error("could not finish " + pfad);
        }
        datei = nullptr;
    }
};

} // namespace

// typen and laengen run in parallel, one entry per field. A null doc means closed, iconv_t(-1)
// means no converter, and bloecke is set only while the block writer is in use.
struct ParadoxSchreiber::Zustand {
    pxdoc_t* doc = nullptr;
    std::vector<char> typen;
    std::vector<int> laengen;
    std::vector<char> satz;
    iconv_t cd = iconv_t(-1);
    std::unique_ptr<BlockDatei> bloecke;

    // Encodes one row into `satz` with pxlib's own encoders.
    void kodieren(const QVariantList& werte);

    // Converts to the table's code page and throws if a character has no place there, rather than
    // storing a damaged text.
    std::string kodiert(const QString& s)
    {
        QByteArray utf8 = s.toUtf8();
        std::string aus(std::size_t(utf8.size()) + 1, '\0');
        char* ein = utf8.data();
        std::size_t el = std::size_t(utf8.size());
        char* ap = aus.data();
        std::size_t al = aus.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ein, &el, &ap, &al) == std::size_t(-1))
            throw std::runtime_error("text not representable in the table's code page");
        // al is the space left over: "Bär" is 4 bytes in UTF-8, gets a buffer of 5, fills 3 of
        // them in CP1252 and is cut to 3.
        aus.resize(aus.size() - al);
        return aus;
    }
};

ParadoxSchreiber::ParadoxSchreiber(const QString& dbPfad, const QList<ParadoxFeld>& felder,
                                   int codepage, Schreibweise weise)
    : z_(std::make_unique<Zustand>())
{
    // Checked before anything is opened or removed, so a refused field list leaves an existing
    // table untouched.
    if (weise == Schreibweise::Bloecke)
        for (const ParadoxFeld& f : felder)
            if (const char t = pxTypFuer(f); t == pxfMemoBLOb || t == pxfFmtMemoBLOb)
                throw std::runtime_error("the block writer writes no memo fields");
    const std::string cp = "CP" + std::to_string(codepage);
    // Needed before the field list is built, since the field names are encoded as well.
    z_->cd = iconv_open(cp.c_str(), "UTF-8");
    if (z_->cd == iconv_t(-1))
        throw std::runtime_error("unknown code page " + cp);

    z_->doc = PX_new2(still, nullptr, nullptr, nullptr);
    // pxlib owns and frees the field list and names, so they come from malloc.
    auto* px = static_cast<pxfield_t*>(std::calloc(std::size_t(felder.size()), sizeof(pxfield_t)));
    bool memo = false;
    std::size_t satzLaenge = 0;
    for (qsizetype i = 0; i < felder.size(); ++i) {
        const char typ = pxTypFuer(felder[i]);
        const int laenge = laengeFuer(typ, felder[i].groesse);
        px[i].px_fname = strdup(z_->kodiert(felder[i].name).c_str());
        px[i].px_ftype = typ;
        px[i].px_flen = laenge;
        z_->typen.push_back(typ);
        z_->laengen.push_back(laenge);
        satzLaenge += std::size_t(laenge);
        memo = memo || typ == pxfMemoBLOb || typ == pxfFmtMemoBLOb;
    }
    z_->satz.resize(satzLaenge);
    QFile::remove(dbPfad);
    if (PX_create_file(z_->doc, px, int(felder.size()), QFile::encodeName(dbPfad).constData(),
                       pxfFileTypNonIndexDB) < 0)
        throw std::runtime_error("pxlib could not create " + dbPfad.toStdString());
    z_->doc->px_head->px_doscodepage = codepage;
    if (weise == Schreibweise::Bloecke) {
        const pxhead_t* kopf = z_->doc->px_head;
        auto b = std::make_unique<BlockDatei>();
        b->pfad = QFile::encodeName(dbPfad).toStdString();
        b->kopfGroesse = kopf->px_headersize;
        // pxlib gives the block size in units of 1024 bytes.
        b->blockGroesse = std::size_t(kopf->px_maxtablesize) * 0x400;
        b->satzLaenge = std::size_t(kopf->px_recordsize);
        b->codepage = codepage;
        // The rows are laid out with the lengths summed above, so pxlib must agree on the record
        // size. The second condition ensures that proBlock is at least 1.
        if (b->satzLaenge != satzLaenge || b->blockGroesse <= blockKopf + satzLaenge)
            throw std::runtime_error("unexpected layout of " + b->pfad);
        // A block of 2048 bytes with records of 100 bytes holds (2048 - 6) / 100 = 20 of them.
        b->proBlock = (b->blockGroesse - blockKopf) / b->satzLaenge;
        b->block.assign(b->blockGroesse, '\0');
        // a second handle on the file: pxlib keeps its own open for the header until the end
        b->datei = std::fopen(b->pfad.c_str(), "r+b");
        if (!b->datei || std::fseek(b->datei, b->kopfGroesse, SEEK_SET) != 0)
            throw std::runtime_error("could not open " + b->pfad);
        std::setvbuf(b->datei, nullptr, _IOFBF, 1 << 20);
        z_->bloecke = std::move(b);
    }
    if (memo) {
        const QFileInfo db(dbPfad);
        // The memo file lies beside the table under the same base name: Kfzsyste.DB gets
        // Kfzsyste.MB.
        const QString mbPfad = db.absolutePath() + u'/' + db.completeBaseName() + u".MB"_s;
        QFile::remove(mbPfad);
        pxblob_t* blob = PX_new_blob(z_->doc);
        if (!blob || PX_create_blob_file(blob, QFile::encodeName(mbPfad).constData()) < 0)
            throw std::runtime_error("pxlib could not create " + mbPfad.toStdString());
    }
}

ParadoxSchreiber::~ParadoxSchreiber()
{
    // An exception must not leave a destructor, so errors on closing are swallowed here.
    try {
        schliessen();
    } catch (const std::exception&) {
        // a caller that wants to know closes explicitly
    }
}

void ParadoxSchreiber::Zustand::kodieren(const QVariantList& werte)
{
    char* p = satz.data();
    std::memset(p, 0, satz.size());
    // p moves on in the loop header, so the continue for an empty value still steps over its
    // field.
    for (std::size_t i = 0; i < typen.size(); p += laengen[i], ++i) {
        // A row may be shorter than the field list; the fields without a value stay empty.
        const QVariant& v = qsizetype(i) < werte.size() ? werte[qsizetype(i)] : QVariant();
        if (!v.isValid())
            continue; // all zero bytes: Paradox's empty value of every type
        const int len = laengen[i];
        switch (typen[i]) {
        case pxfAlpha: {
            std::string s = kodiert(v.toString());
            PX_put_data_alpha(doc, p, len, s.data());
            break;
        }
        case pxfDate:
            PX_put_data_long(doc, p, 4, int(v.toDate().toJulianDay() - paradoxTagNull));
            break;
        case pxfShort:
            PX_put_data_short(doc, p, 2, short(v.toLongLong()));
            break;
        case pxfLong:
        case pxfAutoInc:
        case pxfTime:
            PX_put_data_long(doc, p, 4, int(v.toLongLong()));
            break;
        case pxfCurrency:
        case pxfNumber:
            PX_put_data_double(doc, p, 8, v.toDouble());
            break;
        case pxfLogical:
            PX_put_data_byte(doc, p, 1, v.toBool() ? 1 : 0);
            break;
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb: {
            std::string s = kodiert(v.toString());
            if (PX_put_data_blob(doc, p, len, s.data(), int(s.size())) < 0)
                throw std::runtime_error("pxlib could not write a memo");
            break;
        }
        case pxfBytes: {
            // Brought to exactly len bytes: shorter values are padded with zeros, longer ones cut.
            QByteArray b = v.toByteArray().leftJustified(len, '\0', true);
            PX_put_data_bytes(doc, p, len, b.data());
            break;
        }
        default:
            throw std::runtime_error("field type not supported by the fixture writer");
        }
    }
}

void ParadoxSchreiber::zeile(const QVariantList& werte)
{
    if (!z_->doc)
        throw std::runtime_error("table already closed");
    z_->kodieren(werte);
    if (z_->bloecke)
        z_->bloecke->satz(z_->satz);
    else if (PX_put_record(z_->doc, z_->satz.data()) < 0)
        throw std::runtime_error("pxlib could not write a record");
}

// May be called more than once: each part is cleared as it is released, so the destructor finds
// nothing to do after an explicit call.
void ParadoxSchreiber::schliessen()
{
    if (z_->doc) {
        // PX_close() closes the memo file but leaves its object behind.
        if (z_->doc->px_blob) {
            PX_delete_blob(z_->doc->px_blob);
            z_->doc->px_blob = nullptr;
        }
        PX_close(z_->doc);
        PX_delete(z_->doc);
        z_->doc = nullptr;
    }
    if (z_->cd != iconv_t(-1)) {
        iconv_close(z_->cd);
        z_->cd = iconv_t(-1);
    }
    if (z_->bloecke) {
        // first pxlib's handle is closed, so its buffered header cannot overwrite the counts
        std::unique_ptr<BlockDatei> b = std::move(z_->bloecke);
        b->abschliessen();
    }
}

void paradoxSchreiben(const QString& dbPfad, const QList<ParadoxFeld>& felder,
                      const QList<QVariantList>& zeilen, int codepage)
{
    ParadoxSchreiber s(dbPfad, felder, codepage);
    for (const QVariantList& z : zeilen)
        s.zeile(z);
    // Closed explicitly so that errors in finishing the file reach the caller, which the
    // destructor would hide.
    s.schliessen();
}

} // namespace testutil
