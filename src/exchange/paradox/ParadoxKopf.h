#pragma once

// Our own reading of a Paradox table's header (.DB), done before pxlib sees the file. pxlib
// trusts what the header says: a data-block chain that points back into itself makes it walk
// that chain for ever while it opens the file, and a field declared shorter than its type
// makes a reader of that field run past the record. kestrova-pxread hands the file to pxlib
// only once pxKopfPruefen() has accepted it, and reads the records through the layout
// checked here.
//
// Pure and bounded: the whole file as bytes in, the checked layout or a German reason out.
// Every offset is checked against the bytes at hand; the loops run over at most 255 fields
// and 65535 blocks (the header's own 16-bit counts), and a block is visited at most once.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace exchange {

/// A column as the header declares it.
struct PxFeld {
    std::uint8_t typ = 0; ///< pxlib's type code (pxfAlpha = 1 … pxfBytes = 0x18)
    int laenge = 0;       ///< bytes in the record
    int stellen = 0;      ///< decimals of a BCD field, else 0
    int offset = 0;       ///< where the field starts in the record
    QByteArray name;      ///< in the table's code page, without its NUL
};

/// A data block on the chain, in the order of the chain.
struct PxBlock {
    std::uint32_t nummer = 0; ///< counted from 1
    qint64 anfang = 0;        ///< file offset of its first record
    qint64 saetze = 0;        ///< records it holds; 0 for a block whose fill count is invalid
};

/// The checked header of a data table. When `fehler` is empty every field fits its type and
/// the record, the records of every block on `kette` lie inside the file, no block is on the
/// chain twice, and a table that counts records holds exactly that many on its chain.
struct PxKopf {
    QString fehler; ///< German; empty when the header is sound

    int dateiTyp = 0;    ///< 0 keyed, 2 unkeyed data table
    int version = 0;     ///< the header's version byte, 3 … 12
    int codeseite = 0;   ///< DOS code page; 0 when the file does not say (before version 4)
    int satzLaenge = 0;  ///< bytes per record, the sum of the field lengths
    int kopfLaenge = 0;  ///< bytes before the first data block
    int blockLaenge = 0; ///< bytes per data block, a multiple of 1 KB
    qint64 saetze = 0;   ///< records as the header counts them
    std::uint32_t dateiBloecke = 0;
    std::uint32_t ersterBlock = 0;
    std::vector<PxFeld> felder;
    std::vector<PxBlock> kette;
};

/// Checks the header and walks the data-block chain of a Paradox data table; `datei` is the
/// whole file.
PxKopf pxKopfPruefen(QByteArrayView datei);

/// The lengths a field of pxlib's type `typ` may have in a record (for BCD: its decimals),
/// or {0, 0} for a code that is no Paradox field type.
struct PxLaengen {
    int min = 0;
    int max = 0;
};
PxLaengen pxErlaubteLaengen(std::uint8_t typ);

} // namespace exchange
