/*
 * Presents a CSV file as a QuellTabelle whose rows are ordered by the mapped fields. The
 * constructor does the groundwork: it checks the device, reads the header record, maps it with
 * kopfZuordnen() and gathers the notes for the user. After that naechsteZeile() pulls one record
 * at a time, decodes its cells and puts them where the header mapping says. A DatabaseError while
 * reading is kept and thrown again until zurueck() starts over. The free functions at the end open
 * a file or take over a device and build the table.
 */
#include "exchange/csv/Csv.h"
#include "exchange/csv/CsvKopf.h"
#include "exchange/csv/CsvLeser.h"

#include "engine/Errors.h"

#include <QFile>
#include <optional>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

using namespace csv;

// Windows-1252 0x80..0x9F; the five bytes it leaves free stay the C1 controls, as Windows
// itself maps them.
constexpr char16_t cp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A cell's text; line breaks inside a quoted value become "\n" whatever the file used.
QString dekodieren(std::string_view bytes, Kodierung kodierung)
{
    QString text;
    if (kodierung == Kodierung::Windows1252) {
        text.resize(qsizetype(bytes.size()));
        QChar* ziel = text.data();
        for (const char c : bytes) {
            const auto b = static_cast<uchar>(c);
            *ziel++ = b >= 0x80 && b < 0xA0 ? QChar(cp1252[b - 0x80]) : QChar(char16_t(b));
        }
    } else {
        text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }
    // The pairs go first; replacing single CRs first would turn each CRLF into two line breaks.
    if (bytes.find('\r') != std::string_view::npos) {
        text.replace(u"\r\n"_s, u"\n"_s);
        text.replace(u'\r', u'\n');
    }
    return text;
}

class CsvTabelle final : public QuellTabelle {
public:
    // The members are initialised in the order of their declaration, and each needs the ones
    // before it: the check reads the device already moved into `geraet_`, and the reader takes its
    // result.
    CsvTabelle(std::unique_ptr<QIODevice> geraet, QString name, const QString& tabelle,
               const CsvGrenzen& grenzen)
        : geraet_(std::move(geraet)), name_(std::move(name)),
          pruefung_(vorpruefen(*geraet_, name_, grenzen.satzBytes)),
          leser_(std::make_unique<SatzLeser>(*geraet_, name_, pruefung_, grenzen.satzBytes))
    {
        // Blank rows are skipped by the reader, so the header is the first record with a value in
        // it.
        if (!leser_->naechsterSatz(satz_))
            throw engine::DatabaseError(
                u"Die Datei „%1“ ist leer; erwartet wird eine Kopfzeile mit den Spaltennamen "
                u"und darunter eine Zeile je Datensatz."_s.arg(name_));
        // At this point the reader still has its initial width of 16384 cells.
        if (satz_.zusatzMitInhalt)
            throw engine::DatabaseError(
                u"Die Kopfzeile der Datei „%1“ (Zeile %2) hat mehr Spalten, als eine "
                u"Tabellenkalkulation kennt."_s.arg(name_)
                    .arg(satz_.zeile));
        QStringList titel;
        for (size_t i = 0; i < satz_.anzahl(); ++i)
            titel << dekodieren(satz_.zelle(i), pruefung_.kodierung).trimmed();
        // Throws for a header that does not fit, so an object that exists has a usable mapping.
        kopf_ = kopfZuordnen(titel, tabelle, name_, satz_.zeile);
        // Past the header's columns only whether a value is there matters.
        leser_->setzeBreite(kopf_.spalteZuFeld.size());

        hinweise_ = kopf_.hinweise;
        if (pruefung_.kodierung == Kodierung::Windows1252)
            hinweise_ << u"Die Datei ist nicht als UTF-8 gespeichert; sie wird als "
                         u"Windows-1252 (Westeuropäisch) gelesen."_s;
        if (pruefung_.gemischt)
            hinweise_ << u"Die Datei enthält auch UTF-8-Zeichen; diese erscheinen verfälscht. "
                         u"Bitte die Datei einheitlich als „CSV UTF-8“ speichern."_s;
        if (pruefung_.utf8Fehler)
            hinweise_ << u"Die Datei ist als UTF-8 gekennzeichnet, enthält aber ungültige "
                         u"Bytes; sie erscheinen als „\uFFFD“."_s;
    }

    QString tabellenName() const override { return kopf_.tabelle; }
    QString datei() const override { return name_; }
    const QList<QuellFeld>& felder() const override { return kopf_.felder; }
    QStringList hinweise() const override { return hinweise_; }
    // 0 until the first data row is read; after an error over surplus values it is the line of the
    // refused row.
    qint64 zeilenNummer() const override { return zeile_; }

    // Gives one QVariant per mapped field. False means the end of the data, while errors come as
    // exceptions.
    bool naechsteZeile(QVariantList& werte) override
    {
        // After an error the reader may stand in the middle of a record, so going on could yield
        // shifted rows. The same error is repeated instead.
        if (fehler_)
            throw *fehler_;
        try {
            if (!leser_->naechsterSatz(satz_))
                return false;
            zeile_ = satz_.zeile;
            // Surplus cells without a value are let through: under a header of two columns "a;b;;"
            // passes, "a;b;;x" does not.
            if (satz_.zusatzMitInhalt)
                throw engine::DatabaseError(
                    u"Zeile %1 der Datei „%2“ hat %3 Werte, die Kopfzeile aber nur %4 Spalten. "
                    u"Die Datei wird nicht übernommen, damit kein Wert in eine falsche Spalte "
                    u"rutscht."_s.arg(QString::number(zeile_), name_,
                                      QString::number(qint64(satz_.anzahl()) + satz_.zusatz),
                                      QString::number(kopf_.spalteZuFeld.size())));
            // Clears what the caller's list held from the previous row. A row shorter than the
            // header leaves its remaining fields null.
            werte.fill(QVariant(), kopf_.felder.size());
            for (size_t i = 0; i < satz_.anzahl(); ++i) {
                // In range because the reader stores no more cells than the width set from this
                // same vector.
                const int feld = kopf_.spalteZuFeld[i];
                const std::string_view zelle = satz_.zelle(i);
                // An empty cell stays a null QVariant, not an empty string, and columns without a
                // field are dropped.
                if (feld >= 0 && !zelle.empty())
                    werte[feld] = dekodieren(zelle, pruefung_.kodierung);
            }
            return true;
        } catch (const engine::DatabaseError& e) {
            fehler_ = e;
            throw;
        }
    }

    void zurueck() override
    {
        fehler_.reset();
        zeile_ = 0;
        try {
            leser_->zurueck();
            // Read only to get past it; the mapping from the constructor stays in force.
            leser_->naechsterSatz(satz_); // the header, read at the start
        } catch (const engine::DatabaseError& e) {
            fehler_ = e;
            throw;
        }
    }

private:
    // Must be declared before `leser_`, which holds a reference to the device: destruction runs in
    // reverse, so the reader goes first.
    std::unique_ptr<QIODevice> geraet_;
    QString name_;
    Vorpruefung pruefung_;
    std::unique_ptr<SatzLeser> leser_;
    Kopf kopf_;
    QStringList hinweise_;
    Satz satz_;
    qint64 zeile_ = 0;
    // Set while reading is stopped by an error; zurueck() clears it.
    std::optional<engine::DatabaseError> fehler_;
};

} // namespace

std::unique_ptr<QuellTabelle> csvTabelleOeffnen(const QString& datei, const QString& tabelle)
{
    return csvTabelleOeffnen(datei, tabelle, CsvGrenzen{});
}

std::unique_ptr<QuellTabelle> csvTabelleOeffnen(const QString& datei, const QString& tabelle,
                                                const CsvGrenzen& grenzen)
{
    // The file passes into the table object and stays open as long as that lives, since rows are
    // read on demand.
    auto file = std::make_unique<QFile>(datei);
    if (!file->open(QIODevice::ReadOnly))
        throw engine::DatabaseError(
            u"Die Datei „%1“ lässt sich nicht öffnen: %2"_s.arg(datei, file->errorString()));
    return csvTabelleLesen(std::move(file), datei, tabelle, grenzen);
}

// Takes ownership of the device, which must be open for reading and seekable. `name` appears in
// messages and as datei(); nothing is opened by it.
std::unique_ptr<QuellTabelle> csvTabelleLesen(std::unique_ptr<QIODevice> geraet,
                                              const QString& name, const QString& tabelle,
                                              const CsvGrenzen& grenzen)
{
    return std::make_unique<CsvTabelle>(std::move(geraet), name, tabelle, grenzen);
}

} // namespace exchange
