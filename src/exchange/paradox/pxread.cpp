// kestrova-pxread: reads one table of the old program (a Paradox .DB file and its .MB memo
// file) and writes its fields and rows to stdout in the frames of Strom.h. It runs as its own
// process so that a damaged file that brings pxlib down costs an error message, not the
// program. The memo file is read by memoLesen(), never by pxlib's blob reader.

#include "engine/Types.h"
#include "exchange/paradox/HelferGrenzen.h"
#include "exchange/paradox/MemoDatei.h"
#include "exchange/paradox/ParadoxKopf.h"
#include "exchange/paradox/Strom.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTime>

// pxlib's header has no C++ guard of its own.
extern "C" {
#include <paradox.h>
}

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using engine::FieldType;

namespace {

namespace ps = exchange::pxstrom;
namespace pxgrenzen = exchange::pxgrenzen;

// Paradox counts days from 1 Jan 0001; this is that day's Julian day number.
constexpr qint64 paradoxTagNull = 1721425;
// The most of a .DB file the records can take: 65535 blocks of 32 KB after a header of at
// most 64 KB. A larger file buys its reader no more CPU time.
constexpr qint64 maxGelesenAusDb = qint64(65535) * 32 * 1024 + 65536;

// PX_get_data_long() tests a 4-byte field for empty through a `long`, which reads 8 bytes
// on 64-bit Linux, so it takes an empty field for a value at random.
bool leer4(const char* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
}

struct Abbruch {
    QString text;
};

class Ausgabe {
public:
    Ausgabe() { puffer_.append(ps::kennung, sizeof ps::kennung); }
    ~Ausgabe() { senden(); }

    void u8(std::uint8_t v) { puffer_.push_back(char(v)); }
    void u16(std::uint16_t v) { roh(&v, 2); }
    void u32(std::uint32_t v) { roh(&v, 4); }
    void i64(std::int64_t v) { roh(&v, 8); }
    void f64(double v) { roh(&v, 8); }
    void bytes(std::string_view s) { puffer_ += s; }
    // Text and memo values: u32 length, then the UTF-8 bytes.
    void lang(std::string_view s)
    {
        u32(std::uint32_t(s.size()));
        puffer_ += s;
    }

    // Opens a frame; its length is filled in by rahmenZu().
    void rahmenAuf(char art)
    {
        offen_ = true;
        puffer_.push_back(art);
        rahmen_ = puffer_.size();
        u32(0);
    }
    void rahmenZu()
    {
        const auto laenge = std::uint32_t(puffer_.size() - rahmen_ - 4);
        std::memcpy(puffer_.data() + rahmen_, &laenge, 4);
        offen_ = false;
        if (puffer_.size() >= ps::zeilenRahmenZiel)
            senden();
    }
    std::size_t rahmenLaenge() const { return puffer_.size() - rahmen_ - 4; }

    // A frame left half written by a failure is dropped; it never left the buffer.
    void offenenRahmenVerwerfen()
    {
        if (offen_)
            puffer_.resize(rahmen_ - 1);
        offen_ = false;
    }

    void text(char art, const QString& t)
    {
        rahmenAuf(art);
        const QByteArray utf8 = t.toUtf8();
        puffer_.append(utf8.constData(), std::size_t(utf8.size()));
        rahmenZu();
    }

    void senden()
    {
        const char* p = puffer_.data();
        std::size_t rest = puffer_.size();
        while (rest > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, p, rest);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                _exit(3); // the reader has gone; nobody is left to tell
            p += n;
            rest -= std::size_t(n);
        }
        puffer_.clear();
    }

private:
    void roh(const void* v, std::size_t n) { puffer_.append(static_cast<const char*>(v), n); }

    std::string puffer_;
    std::size_t rahmen_ = 0;
    bool offen_ = false;
};

// The table's code page to UTF-8, one entry per byte, built once through iconv.
class Codeseite {
public:
    explicit Codeseite(int nummer)
    {
        for (int b = 0; b < 128; ++b)
            tabelle_[b] = std::string(1, char(b));
        const std::string name = "CP" + std::to_string(nummer > 0 ? nummer : 1252);
        iconv_t cd = iconv_open("UTF-8", name.c_str());
        bekannt_ = cd != iconv_t(-1);
        if (!bekannt_)
            cd = iconv_open("UTF-8", "CP1252");
        for (int b = 128; b < 256; ++b) {
            char ein = char(b);
            char aus[8];
            char* ep = &ein;
            char* ap = aus;
            std::size_t el = 1;
            std::size_t al = sizeof aus;
            if (cd != iconv_t(-1) && iconv(cd, &ep, &el, &ap, &al) != std::size_t(-1))
                tabelle_[b].assign(aus, std::size_t(ap - aus));
            else
                tabelle_[b] = "\xEF\xBF\xBD"; // U+FFFD: the byte has no character here
            if (cd != iconv_t(-1))
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
    bool bekannt() const { return bekannt_; }

    // Up to the first NUL, as Paradox pads its text fields.
    std::string utf8(const char* p, std::size_t n) const
    {
        if (const void* nul = std::memchr(p, 0, n))
            n = std::size_t(static_cast<const char*>(nul) - p);
        std::string s;
        s.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            s += tabelle_[static_cast<unsigned char>(p[i])];
        return s;
    }

private:
    std::array<std::string, 256> tabelle_;
    bool bekannt_ = false;
};

QString codeseiteName(int n)
{
    switch (n) {
    case 1252:
        return u"Windows-1252"_s;
    case 850:
        return u"DOS-Codeseite 850 (Westeuropa)"_s;
    case 437:
        return u"DOS-Codeseite 437 (USA)"_s;
    default:
        return u"Codeseite %1"_s.arg(n);
    }
}

// How a column of the file travels; Auslassen columns are not sent at all.
enum class Art {
    Alpha,
    Datum,
    Kurz,
    Lang,
    Gleitkomma,
    Logisch,
    Memo,
    Zeit,
    Zeitstempel,
    Bcd,
    Auslassen
};

struct Spalte {
    Art art;
    FieldType typ;
    int offset;
    int laenge;
    int stellen; // decimals of a BCD field
};

struct PxDoc {
    pxdoc_t* doc = nullptr;
    ~PxDoc()
    {
        if (doc)
            PX_delete(doc);
    }
};

void pxFehler(pxdoc_t*, int, const char*, void*)
{
    // pxlib's own messages are English and partly misleading; the return values decide.
}

std::optional<QString> memoDateiSuchen(const QFileInfo& db)
{
    const QString gesucht = db.completeBaseName() + u".mb"_s;
    const QDir dir = db.absoluteDir();
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(gesucht, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return std::nullopt;
}

// pxlib reads the header once more after our check; both must see the same table.
bool gleicherKopf(const pxhead_t* h, const exchange::PxKopf& k)
{
    if (h->px_filetype != k.dateiTyp || h->px_recordsize != k.satzLaenge ||
        h->px_headersize != k.kopfLaenge || h->px_maxtablesize * 1024 != k.blockLaenge ||
        h->px_fileblocks != k.dateiBloecke || h->px_firstblock != k.ersterBlock ||
        quint32(h->px_numrecords) != quint32(k.saetze) || h->px_doscodepage != k.codeseite ||
        h->px_numfields != int(k.felder.size()) || !h->px_fields)
        return false;
    for (std::size_t i = 0; i < k.felder.size(); ++i) {
        const pxfield_t& f = h->px_fields[i];
        if (quint8(f.px_ftype) != k.felder[i].typ || f.px_flen != k.felder[i].laenge ||
            f.px_fdc != k.felder[i].stellen)
            return false;
    }
    return true;
}

class Leser {
public:
    // rechenzeit: CPU seconds for sending the rows, once the table is open
    Leser(const QString& pfad, Ausgabe& aus, int rechenzeit)
        : pfad_(pfad), aus_(aus), rechenzeit_(rechenzeit)
    {
    }

    void lesen()
    {
        dbDatei_.setFileName(pfad_);
        if (!dbDatei_.open(QIODevice::ReadOnly))
            throw Abbruch{u"Die Datei lässt sich nicht öffnen."_s};
        const qint64 groesse = dbDatei_.size();
        db_ = groesse > 0 ? dbDatei_.map(0, groesse) : nullptr;
        if (!db_)
            throw Abbruch{u"Die Datei ist leer oder lässt sich nicht lesen."_s};
        dbGroesse_ = groesse;

        // our own check first: pxlib trusts the header and its block chain
        kopf_ = exchange::pxKopfPruefen(
            QByteArrayView(reinterpret_cast<const char*>(db_), qsizetype(groesse)));
        if (!kopf_.fehler.isEmpty())
            throw Abbruch{kopf_.fehler};

        px_.doc = PX_new2(pxFehler, nullptr, nullptr, nullptr);
        if (!px_.doc || PX_open_file(px_.doc, QFile::encodeName(pfad_).constData()) < 0)
            throw Abbruch{u"Die Datei ist keine lesbare Paradox-Tabelle."_s};
        if (!gleicherKopf(px_.doc->px_head, kopf_))
            throw Abbruch{u"Der Kopf der Tabelle ist beschädigt: er lässt sich nicht eindeutig "
                          "lesen."_s};

        const Codeseite cp(kopf_.codeseite);
        if (cp.bekannt())
            hinweise_ << u"Zeichensatz der Tabelle: %1."_s.arg(codeseiteName(kopf_.codeseite));
        else
            hinweise_ << u"Die Codeseite %1 der Tabelle ist unbekannt; die Texte werden als "
                         u"Windows-1252 gelesen."_s.arg(kopf_.codeseite);
        felderSenden(cp);

        pxgrenzen::rechenzeitSetzen(rechenzeit_);
        zeilenSenden(cp);
    }

private:
    // The notes go first, so that the table has them once it is open.
    void felderSenden(const Codeseite& cp)
    {
        std::vector<std::pair<std::string, Spalte>> gesendet;
        for (const exchange::PxFeld& f : kopf_.felder) {
            const std::string name = cp.utf8(f.name.constData(), std::size_t(f.name.size()));
            Spalte s{Art::Auslassen, FieldType::Text, f.offset, f.laenge, f.stellen};
            switch (f.typ) {
            case pxfAlpha:
                s.art = Art::Alpha;
                break;
            case pxfDate:
                s.art = Art::Datum;
                s.typ = FieldType::Date;
                break;
            case pxfShort:
                s.art = Art::Kurz;
                s.typ = FieldType::Integer;
                break;
            case pxfLong:
            case pxfAutoInc:
                s.art = Art::Lang;
                s.typ = FieldType::Integer;
                break;
            case pxfCurrency:
                s.art = Art::Gleitkomma;
                s.typ = FieldType::Money;
                break;
            case pxfNumber:
                s.art = Art::Gleitkomma;
                s.typ = FieldType::Number;
                break;
            case pxfLogical:
                s.art = Art::Logisch;
                s.typ = FieldType::Logical;
                break;
            case pxfMemoBLOb:
            case pxfFmtMemoBLOb:
                s.art = Art::Memo;
                s.typ = FieldType::Memo;
                break;
            case pxfTime:
                s.art = Art::Zeit;
                break;
            case pxfTimestamp:
                s.art = Art::Zeitstempel;
                break;
            case pxfBCD:
                s.art = Art::Bcd;
                break;
            default:
                break;
            }
            const QString qname = QString::fromStdString(name);
            if (s.art == Art::Auslassen)
                hinweise_ << u"Die Spalte „%1“ enthält Binärdaten und wird nicht gelesen."_s.arg(
                    qname);
            else if (s.art == Art::Zeit || s.art == Art::Zeitstempel || s.art == Art::Bcd)
                hinweise_ << u"Die Spalte „%1“ wird als Text gelesen."_s.arg(qname);
            spalten_.push_back(s);
            if (s.art != Art::Auslassen)
                gesendet.emplace_back(name, s);
        }
        for (const QString& h : hinweise_)
            aus_.text(ps::hinweis, h);
        aus_.rahmenAuf(ps::kopf);
        aus_.u32(std::uint32_t(kopf_.saetze));
        aus_.u16(std::uint16_t(kopf_.codeseite));
        aus_.u16(std::uint16_t(gesendet.size()));
        for (const auto& [name, s] : gesendet) {
            aus_.u8(std::uint8_t(s.typ));
            aus_.u16(std::uint16_t(s.art == Art::Alpha ? s.laenge : 0));
            aus_.u16(std::uint16_t(name.size()));
            aus_.bytes(name);
        }
        aus_.rahmenZu();
    }

    void zeilenSenden(const Codeseite& cp);
    void wert(const Spalte& s, char* p, std::int64_t satz, const Codeseite& cp);
    void memoDateiOeffnen();

    QString pfad_;
    Ausgabe& aus_;
    int rechenzeit_;
    QFile dbDatei_;
    const uchar* db_ = nullptr;
    qint64 dbGroesse_ = 0;
    exchange::PxKopf kopf_;
    PxDoc px_;
    std::vector<Spalte> spalten_;
    QStringList hinweise_;
    bool mbGesucht_ = false;
    QFile mbDatei_;
    std::optional<QByteArrayView> mb_;
    std::optional<exchange::MemoBuch> memoBuch_;
};

void Leser::memoDateiOeffnen()
{
    mbGesucht_ = true;
    const std::optional<QString> pfad = memoDateiSuchen(QFileInfo(pfad_));
    if (!pfad)
        return;
    mbDatei_.setFileName(*pfad);
    if (!mbDatei_.open(QIODevice::ReadOnly))
        throw Abbruch{
            u"Die Memodatei „%1“ lässt sich nicht öffnen."_s.arg(QFileInfo(*pfad).fileName())};
    const qint64 groesse = mbDatei_.size();
    const uchar* p = groesse > 0 ? mbDatei_.map(0, groesse) : nullptr;
    mb_ = QByteArrayView(p, p ? groesse : 0);
    memoBuch_.emplace(mb_->size());
}

void Leser::wert(const Spalte& s, char* p, std::int64_t satz, const Codeseite& cp)
{
    switch (s.art) {
    case Art::Alpha:
        if (p[0] == 0)
            return aus_.u8(0);
        aus_.u8(1);
        return aus_.lang(cp.utf8(p, std::size_t(s.laenge)));
    case Art::Datum:
    case Art::Lang: {
        long v = 0;
        if (leer4(p) || PX_get_data_long(px_.doc, p, 4, &v) <= 0)
            return aus_.u8(0);
        aus_.u8(1);
        return aus_.i64(s.art == Art::Datum ? v + paradoxTagNull : v);
    }
    case Art::Kurz: {
        short v = 0;
        if (PX_get_data_short(px_.doc, p, 2, &v) <= 0)
            return aus_.u8(0);
        aus_.u8(1);
        return aus_.i64(v);
    }
    case Art::Gleitkomma: {
        double v = 0;
        if (PX_get_data_double(px_.doc, p, 8, &v) <= 0)
            return aus_.u8(0);
        aus_.u8(1);
        return aus_.f64(v);
    }
    case Art::Logisch: {
        char v = 0;
        if (PX_get_data_byte(px_.doc, p, 1, &v) <= 0)
            return aus_.u8(0);
        aus_.u8(1);
        return aus_.u8(v != 0);
    }
    case Art::Memo: {
        if (!mbGesucht_)
            memoDateiOeffnen();
        const exchange::MemoInhalt m = exchange::memoLesen(QByteArrayView(p, s.laenge), mb_);
        if (!m.fehler.isEmpty())
            throw Abbruch{u"Datensatz %1: %2"_s.arg(satz).arg(m.fehler)};
        if (memoBuch_)
            if (const QString zuViel = memoBuch_->buchen(m); !zuViel.isEmpty())
                throw Abbruch{u"Datensatz %1: %2"_s.arg(satz).arg(zuViel)};
        if (m.leer)
            return aus_.u8(0);
        aus_.u8(1);
        return aus_.lang(cp.utf8(m.text.constData(), std::size_t(m.text.size())));
    }
    case Art::Zeit: {
        long v = 0;
        if (leer4(p) || PX_get_data_long(px_.doc, p, 4, &v) <= 0 || v < 0 || v >= 86400000)
            return aus_.u8(0);
        aus_.u8(1);
        return aus_.lang(
            QTime::fromMSecsSinceStartOfDay(int(v)).toString(u"HH:mm:ss"_s).toStdString());
    }
    case Art::Zeitstempel: {
        double v = 0;
        if (PX_get_data_double(px_.doc, p, 8, &v) <= 0 || !(v >= 0 && v < 4e14))
            return aus_.u8(0);
        const auto ms = qint64(v);
        const QDateTime t(QDate::fromJulianDay(ms / 86400000 + paradoxTagNull),
                          QTime::fromMSecsSinceStartOfDay(int(ms % 86400000)));
        aus_.u8(1);
        return aus_.lang(t.toString(u"dd.MM.yyyy HH:mm:ss"_s).toStdString());
    }
    case Art::Bcd: {
        char* v = nullptr;
        if (PX_get_data_bcd(px_.doc, reinterpret_cast<unsigned char*>(p), s.stellen, &v) <= 0 ||
            !v)
            return aus_.u8(0);
        aus_.u8(1);
        aus_.lang(v);
        px_.doc->free(px_.doc, v);
        return;
    }
    case Art::Auslassen:
        return;
    }
}

// Goes along the chain that pxKopfPruefen() walked and checked: pxlib's PX_get_record
// searches the chain from its start for every record, which makes a million rows take
// minutes.
void Leser::zeilenSenden(const Codeseite& cp)
{
    std::vector<char> satz(static_cast<std::size_t>(kopf_.satzLaenge));
    std::int64_t nummer = 0;
    aus_.rahmenAuf(ps::zeilen);
    if (kopf_.saetze > 0) {
        for (const exchange::PxBlock& b : kopf_.kette) {
            for (qint64 i = 0; i < b.saetze; ++i) {
                std::memcpy(satz.data(), db_ + b.anfang + i * kopf_.satzLaenge, satz.size());
                aus_.u32(std::uint32_t(++nummer));
                for (const Spalte& s : spalten_)
                    wert(s, satz.data() + s.offset, nummer, cp);
                if (aus_.rahmenLaenge() >= ps::zeilenRahmenZiel) {
                    aus_.rahmenZu();
                    aus_.rahmenAuf(ps::zeilen);
                }
            }
        }
    }
    aus_.rahmenZu();
    aus_.rahmenAuf(ps::ende);
    aus_.u32(std::uint32_t(nummer));
    aus_.rahmenZu();
}

} // namespace

int main(int argc, char** argv)
{
    Ausgabe aus;
    if (argc != 2) {
        aus.text(ps::fehler, u"Aufruf: kestrova-pxread <Tabelle.db>"_s);
        return 2;
    }
    // The limits come first, before even the folder of the table is listed; the budget for
    // the rows, which depends on the size of the files, follows once the table is open.
    pxgrenzen::setzen(pxgrenzen::oeffnenSekunden, pxgrenzen::hartSekunden,
                      pxgrenzen::speicherBytes);
    const QString pfad = QFile::decodeName(argv[1]);
    const QFileInfo db(pfad);
    const std::optional<QString> mb = memoDateiSuchen(db);
    const int rechenzeit = pxgrenzen::rechenzeitFuer(
        qMin(db.size(), maxGelesenAusDb) + (mb ? QFileInfo(*mb).size() : 0));
    try {
        Leser(pfad, aus, rechenzeit).lesen();
    } catch (const Abbruch& a) {
        aus.offenenRahmenVerwerfen();
        aus.text(ps::fehler, a.text);
        return 1;
    } catch (const std::bad_alloc&) {
        _exit(ps::exitSpeicher); // the buffer holds no whole frame worth sending
    }
    return 0;
}
