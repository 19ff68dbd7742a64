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

constexpr long paradoxTagNull = 1721425;

void still(pxdoc_t*, int, const char*, void*) {}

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

} // namespace

struct ParadoxSchreiber::Zustand {
    pxdoc_t* doc = nullptr;
    std::vector<char> typen;
    std::vector<int> laengen;
    std::vector<char> satz;
    iconv_t cd = iconv_t(-1);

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
        aus.resize(aus.size() - al);
        return aus;
    }
};

ParadoxSchreiber::ParadoxSchreiber(const QString& dbPfad, const QList<ParadoxFeld>& felder,
                                   int codepage)
    : z_(std::make_unique<Zustand>())
{
    const std::string cp = "CP" + std::to_string(codepage);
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
    if (memo) {
        const QFileInfo db(dbPfad);
        const QString mbPfad = db.absolutePath() + u'/' + db.completeBaseName() + u".MB"_s;
        QFile::remove(mbPfad);
        pxblob_t* blob = PX_new_blob(z_->doc);
        if (!blob || PX_create_blob_file(blob, QFile::encodeName(mbPfad).constData()) < 0)
            throw std::runtime_error("pxlib could not create " + mbPfad.toStdString());
    }
}

ParadoxSchreiber::~ParadoxSchreiber()
{
    schliessen();
}

void ParadoxSchreiber::zeile(const QVariantList& werte)
{
    if (!z_->doc)
        throw std::runtime_error("table already closed");
    pxdoc_t* doc = z_->doc;
    char* p = z_->satz.data();
    std::memset(p, 0, z_->satz.size());
    for (std::size_t i = 0; i < z_->typen.size(); p += z_->laengen[i], ++i) {
        const QVariant& v = qsizetype(i) < werte.size() ? werte[qsizetype(i)] : QVariant();
        if (!v.isValid())
            continue; // all zero bytes: Paradox's empty value of every type
        const int len = z_->laengen[i];
        switch (z_->typen[i]) {
        case pxfAlpha: {
            std::string s = z_->kodiert(v.toString());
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
            std::string s = z_->kodiert(v.toString());
            if (PX_put_data_blob(doc, p, len, s.data(), int(s.size())) < 0)
                throw std::runtime_error("pxlib could not write a memo");
            break;
        }
        case pxfBytes: {
            QByteArray b = v.toByteArray().leftJustified(len, '\0', true);
            PX_put_data_bytes(doc, p, len, b.data());
            break;
        }
        default:
            throw std::runtime_error("field type not supported by the fixture writer");
        }
    }
    if (PX_put_record(doc, z_->satz.data()) < 0)
        throw std::runtime_error("pxlib could not write a record");
}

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
}

void paradoxSchreiben(const QString& dbPfad, const QList<ParadoxFeld>& felder,
                      const QList<QVariantList>& zeilen, int codepage)
{
    ParadoxSchreiber s(dbPfad, felder, codepage);
    for (const QVariantList& z : zeilen)
        s.zeile(z);
    s.schliessen();
}

} // namespace testutil
