#pragma once

// The byte level of the CSV reader: one pass that tells encoding and separator and refuses
// binary files, then libcsv record by record with the physical line each record starts on.
// Works on any seekable QIODevice, so a fuzz target can feed it a buffer.

#include <QIODevice>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

struct csv_parser;

namespace exchange::csv {

enum class Kodierung { Utf8, Utf8MitBom, Windows1252 };

/// What the first pass over the whole file found.
struct Vorpruefung {
    Kodierung kodierung = Kodierung::Utf8;
    char trenner = ';';
    qint64 start = 0;        ///< bytes before the first record (the BOM)
    bool gemischt = false;   ///< read as 1252, but valid UTF-8 umlauts came before
    bool utf8Fehler = false; ///< BOM, yet bytes that are no UTF-8
};

/// Reads the device once from the start, a block at a time. Throws DatabaseError for a file
/// with NUL or other control bytes, and for UTF-16.
Vorpruefung vorpruefen(QIODevice& geraet, const QString& name, qint64 satzBytes);

/// "16 MB" or "300 Byte", for messages about the limit.
QString groesseText(qint64 bytes);

/// One record: its cells as bytes, unquoted, in one buffer.
struct Satz {
    qint64 zeile = 0; ///< physical line where it starts, from 1
    std::string daten;
    std::vector<size_t> enden; ///< end of each cell in `daten`
    /// Cells past the width the reader keeps (the header's), counted, not stored.
    qint64 zusatz = 0;
    bool zusatzMitInhalt = false; ///< one of them holds a value

    size_t anzahl() const { return enden.size(); }
    std::string_view zelle(size_t i) const
    {
        const size_t anfang = i == 0 ? 0 : enden[i - 1];
        return std::string_view(daten).substr(anfang, enden[i] - anfang);
    }
    void leeren()
    {
        daten.clear();
        enden.clear();
        zusatz = 0;
        zusatzMitInhalt = false;
    }
};

/// The records of the device, empty lines (and lines of empty cells only) skipped.
class SatzLeser {
public:
    SatzLeser(QIODevice& geraet, QString name, const Vorpruefung& pruefung, qint64 satzBytes);
    ~SatzLeser();
    SatzLeser(const SatzLeser&) = delete;
    SatzLeser& operator=(const SatzLeser&) = delete;

    /// The next record; false after the last. Throws DatabaseError for a record over the
    /// limit, a misplaced or unclosed quote, a read error.
    bool naechsterSatz(Satz& satz);
    void zurueck();
    /// Cells kept per record; the rest are only counted. Before the header is known, the
    /// widest sheet a spreadsheet makes.
    void setzeBreite(size_t zellen) { breite_ = zellen; }

private:
    static void feldFertig(void* daten, size_t laenge, void* selbst);
    static void satzFertig(int zeichen, void* selbst);
    bool nachladen();
    void stueckFuettern();
    void abschliessen();
    void pruefeParser() const;

    QIODevice& geraet_;
    QString name_;
    Vorpruefung pruefung_;
    qint64 satzBytes_;
    csv_parser* parser_;

    std::string puffer_;
    size_t pos_ = 0;
    bool fertig_ = false;

    size_t breite_ = 16384;
    qint64 gefuettert_ = 0; ///< bytes given to libcsv since the start
    qint64 satzStart_ = 0;  ///< `gefuettert_` where the current record began
    qint64 zeile_ = 1;      ///< line of the next byte to feed
    bool nachCr_ = false;   ///< the last piece ended with CR (an LF after it ends no line)
    Satz aktuell_;
    bool bereit_ = false;
};

} // namespace exchange::csv
