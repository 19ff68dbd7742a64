/*
 * Turns the bytes of a CSV device into records in two passes. vorpruefen() reads the whole device
 * once and settles encoding, separator and first data byte; SatzLeser then starts again at that
 * byte with these results. Each call of naechsterSatz() loads blocks and feeds them to libcsv in
 * pieces until the callback satzFertig() sets `bereit_`, then hands the record over. The callbacks
 * fill `aktuell_`, whose starting line stueckFuettern() has noted before the first piece of the
 * record. Cells stay raw bytes here, and failures leave as DatabaseError.
 */
#include "exchange/csv/CsvLeser.h"

#include "engine/Errors.h"
#include "exchange/csv/Csv.h"

#include <csv.h>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace exchange::csv {

namespace {

// libcsv keeps its states private; these are its values (stable since 1.0).
constexpr int zeileNichtBegonnen = 0;
// A value whose closing quote has been read is in a later state, so this one together with
// `quoted` means the quote is still open.
constexpr int feldBegonnen = 2;

constexpr qint64 blockGroesse = qint64(1) << 20;
// Pieces given to libcsv at once: the record limit is checked between them.
constexpr size_t stueckGroesse = size_t(64) << 10;

// Takes the reason from the device's last error, so it has to be called before anything else is
// done with the device.
[[noreturn]] void lesefehler(const QIODevice& geraet, const QString& name)
{
    throw engine::DatabaseError(
        u"Die Datei „%1“ lässt sich nicht lesen: %2"_s.arg(name, geraet.errorString()));
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
struct Utf8Pruefer {
    bool gueltig = true;
    bool mehrbyte = false; // a complete multi-byte character was seen
    int offen = 0;
    // Range allowed for the next continuation byte. Only the second byte of a character can have a
    // narrower range than 80..BF; weiter() widens it again afterwards.
    uchar unten = 0x80;
    uchar oben = 0xBF;

    // Takes one byte; `offen` is the number of continuation bytes still due. For "€" (E2 82 AC) it
    // goes 2, 1, 0, and at 0 `mehrbyte` is set. A plain ASCII byte leaves everything as it is. An
    // open character carries over from one block to the next, because the state lives in the
    // struct.
    void weiter(uchar b)
    {
        if (offen == 0) {
            if (b < 0x80)
                return;
            if (b >= 0xC2 && b <= 0xDF) {
                offen = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                offen = 2;
                // After E0 a second byte below A0 would be an overlong form, and after ED one
                // above 9F would be a surrogate. F0 and F4 below are narrowed in the same way
                // against overlong forms and values past U+10FFFF.
                unten = b == 0xE0 ? 0xA0 : 0x80;
                oben = b == 0xED ? 0x9F : 0xBF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                offen = 3;
                unten = b == 0xF0 ? 0x90 : 0x80;
                oben = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                gueltig = false;
            }
            return;
        }
        if (b < unten || b > oben) {
            gueltig = false;
            return;
        }
        unten = 0x80;
        oben = 0xBF;
        if (--offen == 0)
            mehrbyte = true;
    }
};

// Counts the separators of the header record outside quotes; the most frequent wins, on a
// tie the German ";" before "," before Tab.
struct TrennerSuche {
    bool fertig = false;
    bool inAnfuehrung = false;
    bool inhalt = false;
    qint64 semikolon = 0, komma = 0, tab = 0;

    void weiter(uchar b)
    {
        if (b == '"') {
            // A doubled quote inside a value flips this twice and so changes nothing for the bytes
            // that follow.
            inAnfuehrung = !inAnfuehrung;
            inhalt = true;
            return;
        }
        if (inAnfuehrung)
            return;
        switch (b) {
        case '\r':
        case '\n':
            fertig = inhalt; // blank lines before the header do not count
            return;
        case ' ':
            return;
        case ';':
            ++semikolon;
            break;
        case ',':
            ++komma;
            break;
        case '\t':
            ++tab;
            break;
        }
        inhalt = true;
    }
    char trenner() const
    {
        // Tab has to beat both others outright. With 2 semicolons and 2 commas the result is ";",
        // as it is for a header of a single column with no separator at all.
        if (tab > semikolon && tab > komma)
            return '\t';
        return komma > semikolon ? ',' : ';';
    }
};

bool erlaubtesSteuerzeichen(uchar b)
{
    return b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r';
}

} // namespace

// Needs a seekable device and leaves it at its end; SatzLeser seeks for itself. The limit
// `satzBytes` is applied here to the physical line, including its line feed, while SatzLeser
// applies it to a record, which may span several lines.
Vorpruefung vorpruefen(QIODevice& geraet, const QString& name, qint64 satzBytes)
{
    if (!geraet.seek(0))
        lesefehler(geraet, name);
    Vorpruefung v;
    Utf8Pruefer utf8;
    TrennerSuche trenner;
    std::string block(blockGroesse, '\0');
    qint64 zeile = 1;
    qint64 zeilenLaenge = 0;
    for (bool ersterBlock = true;; ersterBlock = false) {
        const qint64 n = geraet.read(block.data(), blockGroesse);
        if (n < 0)
            lesefehler(geraet, name);
        if (n == 0)
            break;
        const auto* bytes = reinterpret_cast<const uchar*>(block.data());
        qint64 i = 0;
        // Comes before the check for control bytes, since UTF-16 text is full of NUL bytes and
        // would otherwise be reported as no text file. Only the first block can hold a byte order
        // mark.
        if (ersterBlock && n >= 2 &&
            ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
            throw engine::DatabaseError(
                u"Die Datei „%1“ ist als UTF-16 („Unicode-Text“) gespeichert. Bitte in der "
                u"Tabellenkalkulation als „CSV UTF-8“ oder „CSV (Trennzeichen-getrennt)“ "
                u"speichern."_s.arg(name));
        if (ersterBlock && n >= 3 && std::memcmp(bytes, csvBom, 3) == 0) {
            v.kodierung = Kodierung::Utf8MitBom;
            // The loop starts behind the mark too, so neither the UTF-8 check nor the separator
            // count sees it.
            v.start = i = 3;
        }
        for (; i < n; ++i) {
            const uchar b = bytes[i];
            // a line past the limit holds a record past it: refused before the file is read
            // on, so that a 2 GB line costs a few megabytes, not 2 GB of reading
            if (++zeilenLaenge > satzBytes)
                throw engine::DatabaseError(
                    u"Die Datei „%1“ enthält in Zeile %2 mehr als %3; so lange Zeilen werden "
                    u"nicht gelesen."_s.arg(name, QString::number(zeile), groesseText(satzBytes)));
            if (b < 0x20) {
                if (b == '\n') {
                    ++zeile;
                    zeilenLaenge = 0;
                } else if (!erlaubtesSteuerzeichen(b))
                    throw engine::DatabaseError(
                        u"Die Datei „%1“ ist keine Textdatei (Steuerzeichen 0x%2 in Zeile %3)."_s
                            .arg(name)
                            .arg(b, 2, 16, QChar(u'0'))
                            .arg(zeile));
            }
            // One bad byte settles the question, so `mehrbyte` tells only of characters before it.
            if (utf8.gueltig)
                utf8.weiter(b);
            if (!trenner.fertig)
                trenner.weiter(b);
        }
    }
    if (utf8.offen > 0)
        utf8.gueltig = false; // cut off in the middle of a character
    v.trenner = trenner.trenner();
    // A byte order mark outweighs bad bytes: the file stays UTF-8 and is only flagged. Without
    // one, a single bad byte makes the whole file Windows-1252. C3 BC ("ü" in UTF-8) followed
    // later by a lone FC gives Windows1252 with `gemischt` set.
    if (v.kodierung == Kodierung::Utf8MitBom) {
        v.utf8Fehler = !utf8.gueltig;
    } else if (!utf8.gueltig) {
        v.kodierung = Kodierung::Windows1252;
        v.gemischt = utf8.mehrbyte;
    }
    return v;
}

// Keeps a reference to the device, which must outlive the reader.
SatzLeser::SatzLeser(QIODevice& geraet, QString name, const Vorpruefung& pruefung, qint64 satzBytes)
    : geraet_(geraet), name_(std::move(name)), pruefung_(pruefung), satzBytes_(satzBytes),
      parser_(new csv_parser{})
{
    // zurueck() begins with csv_free(), which needs an initialised parser.
    csv_init(parser_, CSV_STRICT);
    zurueck();
}

// csv_free() releases only the buffer inside the parser; the struct itself was allocated here.
SatzLeser::~SatzLeser()
{
    csv_free(parser_);
    delete parser_;
}

// Puts reader and parser back to the first record, also out of the middle of a record or after an
// error. `breite_` is kept, so a width set after the header still holds on the next run.
void SatzLeser::zurueck()
{
    csv_free(parser_);
    // Strict: a quote inside an unquoted value or after a closing quote is refused, never
    // guessed at; lenient parsing would glue the following lines into one value.
    csv_init(parser_, CSV_STRICT);
    // Has to follow csv_init(), which puts the separator back to a comma.
    csv_set_delim(parser_, static_cast<unsigned char>(pruefung_.trenner));
    csv_set_blk_size(parser_, stueckGroesse);
    if (!geraet_.seek(pruefung_.start))
        lesefehler(geraet_, name_);
    puffer_.clear();
    pos_ = 0;
    fertig_ = false;
    gefuettert_ = satzStart_ = 0;
    zeile_ = 1;
    nachCr_ = false;
    aktuell_.leeren();
    bereit_ = false;
}

bool SatzLeser::naechsterSatz(Satz& satz)
{
    // `bereit_` is tested before `fertig_`: a last record without a line end is completed only by
    // abschliessen(), when `fertig_` is already set, and must still be handed out.
    while (!bereit_) {
        if (fertig_)
            return false;
        if (pos_ == puffer_.size() && !nachladen()) {
            fertig_ = true;
            abschliessen();
            continue;
        }
        stueckFuettern();
    }
    bereit_ = false;
    // The swap saves a copy and lets the reader go on with the buffers of the caller's previous
    // record.
    std::swap(satz, aktuell_);
    aktuell_.leeren();
    return true;
}

// Overwrites the buffer, so it may be called only once `pos_` has reached its end. False means the
// end of the device.
bool SatzLeser::nachladen()
{
    puffer_.resize(blockGroesse);
    const qint64 n = geraet_.read(puffer_.data(), blockGroesse);
    if (n < 0)
        lesefehler(geraet_, name_);
    puffer_.resize(size_t(n));
    pos_ = 0;
    return n > 0;
}

// Feeds one piece: up to the next CR or LF, or a block of a long line. A record ends only at
// a CR or LF, so a piece completes at most one, and the line count is exact between pieces.
void SatzLeser::stueckFuettern()
{
    const char* anfang = puffer_.data() + pos_;
    const size_t rest = std::min(puffer_.size() - pos_, stueckGroesse);
    const char* ende =
        std::find_if(anfang, anfang + rest, [](char c) { return c == '\n' || c == '\r'; });
    // The line end belongs to the piece. "a;b\r\n" is fed as "a;b\r" and then "\n".
    const size_t n = ende == anfang + rest ? rest : size_t(ende - anfang) + 1;

    // Asked before feeding, while the parser still stands between records. Blank lines leave it in
    // this state, so line and start move on until a record really begins.
    if (parser_->pstate == zeileNichtBegonnen) {
        aktuell_.zeile = zeile_;
        satzStart_ = gefuettert_;
    }
    csv_parse(parser_, anfang, n, &SatzLeser::feldFertig, &SatzLeser::satzFertig, this);
    pruefeParser();
    pos_ += n;
    gefuettert_ += qint64(n);
    // Checked after feeding, so a record runs at most one piece past the limit before it is
    // refused.
    if (gefuettert_ - satzStart_ > satzBytes_)
        throw engine::DatabaseError(
            u"Die Datei „%1“ enthält ab Zeile %2 einen Datensatz von mehr als %3; so lange "
            u"Zeilen werden nicht gelesen. Fehlt ein schließendes Anführungszeichen?"_s.arg(
                name_, QString::number(aktuell_.zeile), groesseText(satzBytes_)));

    const char letztes = anfang[n - 1];
    if (letztes == '\r') {
        ++zeile_;
        nachCr_ = true;
    } else {
        // In "\r\n" the CR has already counted the line, and the LF arrives as a piece of its own
        // with `nachCr_` set. An LF that ends a longer piece, or follows another LF, counts.
        if (letztes == '\n' && !(nachCr_ && n == 1))
            ++zeile_;
        nachCr_ = false;
    }
}

void SatzLeser::abschliessen()
{
    // Must come before csv_fini(), which without its own strict option would accept the open value
    // as complete.
    if (parser_->pstate == feldBegonnen && parser_->quoted)
        throw engine::DatabaseError(
            u"In der Datei „%1“ wird das Anführungszeichen des Wertes in Zeile %2 nicht "
            u"geschlossen."_s.arg(name_)
                .arg(aktuell_.zeile));
    // Sends a last record without a line end through the same callbacks.
    csv_fini(parser_, &SatzLeser::feldFertig, &SatzLeser::satzFertig, this);
    pruefeParser();
}

void SatzLeser::pruefeParser() const
{
    switch (csv_error(parser_)) {
    case CSV_SUCCESS:
        return;
    case CSV_EPARSE:
        throw engine::DatabaseError(
            u"In der Datei „%1“, Zeile %2, steht ein Anführungszeichen an unerwarteter Stelle. "
            u"Ein Wert mit Anführungszeichen muss ganz in \"…\" stehen, Anführungszeichen darin "
            u"verdoppelt."_s.arg(name_)
                .arg(zeile_));
    default:
        throw engine::DatabaseError(
            u"Zu wenig Speicher beim Lesen der Datei „%1“ (Zeile %2)."_s.arg(name_).arg(zeile_));
    }
}

void SatzLeser::feldFertig(void* daten, size_t laenge, void* selbst)
{
    Satz& satz = static_cast<SatzLeser*>(selbst)->aktuell_;
    // "ab;;c" is stored as "abc" with the ends 2, 2, 3. With a width of 3, "1;2;3;;x" keeps three
    // cells, sets `zusatz` to 2 and `zusatzMitInhalt` to true.
    if (satz.anzahl() < static_cast<SatzLeser*>(selbst)->breite_) {
        satz.daten.append(static_cast<const char*>(daten), laenge);
        satz.enden.push_back(satz.daten.size());
    } else {
        ++satz.zusatz;
        satz.zusatzMitInhalt = satz.zusatzMitInhalt || laenge > 0;
    }
}

// Runs inside csv_parse() or csv_fini(). A row whose surplus cells hold a value is kept even if
// its stored cells are all empty, so the caller can refuse it.
void SatzLeser::satzFertig(int, void* selbst)
{
    auto* leser = static_cast<SatzLeser*>(selbst);
    Satz& satz = leser->aktuell_;
    if (satz.daten.empty() && !satz.zusatzMitInhalt)
        satz.leeren(); // a blank spreadsheet row (";;;;"): nothing to import
    else
        leser->bereit_ = true;
}

QString groesseText(qint64 bytes)
{
    const qint64 mb = qint64(1) << 20;
    // 16777216 gives "16 MB"; 1500000 is no whole number of megabytes and gives "1500000 Byte".
    if (bytes >= mb && bytes % mb == 0)
        return u"%1 MB"_s.arg(bytes / mb);
    return u"%1 Byte"_s.arg(bytes);
}

} // namespace exchange::csv
