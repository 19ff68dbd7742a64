#pragma once

// Hand-made Paradox data tables, byte by byte, for the header check and the helper: a sound
// table by default, so that a test changes exactly the one thing it is about (a chain that
// loops, a field shorter than its type). Laid out as pxlib reads a version 7 table: the fixed
// header, the data part with the code page, two bytes per field, the pointers, a table name of
// 261 bytes and the field names; then the data blocks.

#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace pxbau {

struct Feld {
    quint8 typ = 0x04; // pxfLong
    quint8 angabe = 4; // length in the record; decimals for BCD
    QByteArray name = "Nr";
};

struct Block {
    quint16 naechster = 0;
    quint16 vorheriger = 0;
    qint16 belegt = 0; // bytes in use minus one record; -satzLaenge for an empty block
    QByteArray saetze; // the records, the rest of the block is zero
};

// A Long as Paradox stores it: big endian with the sign bit flipped (0 bytes are empty).
inline QByteArray lang(qint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(quint32(v) ^ 0x80000000u, b.data());
    return b;
}

struct Tabelle {
    QList<Feld> felder{Feld{}};
    QList<Block> bloecke{Block{0, 0, 0, lang(5)}};
    quint32 saetze = 1;
    int dateiBloecke = -1; // -1: as many as `bloecke`
    int ersterBlock = -1;  // -1: 1, or 0 without blocks
    int satzLaenge = -1;   // -1: the sum of the field lengths
    quint8 blockKb = 2;
    quint8 version = 0x0C;
    quint8 dateiTyp = 2;
    quint16 kopfLaenge = 0x800;
    int kopfLaengeAngabe = -1; // -1: kopfLaenge, else what the header claims instead
    quint16 codeseite = 1252;
    quint32 verschluesselt = 0;

    int laengeVon(const Feld& f) const { return f.typ == 0x17 ? 17 : f.angabe; }

    QByteArray bytes() const
    {
        QByteArray k(kopfLaenge, '\0');
        char* h = k.data();
        int summe = 0;
        for (const Feld& f : felder)
            summe += laengeVon(f);
        const int bloeckeImKopf = dateiBloecke >= 0 ? dateiBloecke : int(bloecke.size());
        qToLittleEndian(quint16(satzLaenge >= 0 ? satzLaenge : summe), h + 0x00);
        qToLittleEndian(quint16(kopfLaengeAngabe >= 0 ? kopfLaengeAngabe : kopfLaenge), h + 0x02);
        h[0x04] = char(dateiTyp);
        h[0x05] = char(blockKb);
        qToLittleEndian(saetze, h + 0x06);
        qToLittleEndian(quint16(bloeckeImKopf), h + 0x0A);
        qToLittleEndian(quint16(bloeckeImKopf), h + 0x0C);
        qToLittleEndian(quint16(ersterBlock >= 0 ? ersterBlock : (bloecke.isEmpty() ? 0 : 1)),
                        h + 0x0E);
        qToLittleEndian(quint16(bloecke.size()), h + 0x10);
        qToLittleEndian(qint16(felder.size()), h + 0x21);
        qToLittleEndian(verschluesselt, h + 0x25);
        h[0x39] = char(version);
        const bool mitDaten = version >= 5;
        if (mitDaten)
            qToLittleEndian(codeseite, h + 0x6A);
        qsizetype pos = mitDaten ? 0x78 : 0x58;
        for (const Feld& f : felder) {
            h[pos++] = char(f.typ);
            h[pos++] = char(f.angabe);
        }
        pos += 4 + 4 * felder.size() + (version == 12 ? 261 : 79);
        for (const Feld& f : felder) {
            k.replace(pos, f.name.size(), f.name);
            pos += f.name.size() + 1;
        }
        QByteArray datei = k;
        for (const Block& b : bloecke) {
            // a block too small for its records (a header with a bad block size) still holds them
            QByteArray block(qMax(blockKb * 1024, int(6 + b.saetze.size())), '\0');
            qToLittleEndian(b.naechster, block.data());
            qToLittleEndian(b.vorheriger, block.data() + 2);
            qToLittleEndian(b.belegt, block.data() + 4);
            block.replace(6, b.saetze.size(), b.saetze);
            datei += block;
        }
        return datei;
    }
};

/// A sound table of `n` Long records 1 … n in blocks of `proBlock`, chained 1 → 2 → ….
inline Tabelle kette(int n, int proBlock)
{
    Tabelle t;
    t.bloecke.clear();
    t.saetze = quint32(n);
    for (int erster = 0, nummer = 1; erster < n; erster += proBlock, ++nummer) {
        Block b;
        const int hier = qMin(proBlock, n - erster);
        for (int i = 0; i < hier; ++i)
            b.saetze += lang(erster + i + 1);
        b.belegt = qint16((hier - 1) * 4);
        b.vorheriger = quint16(nummer - 1);
        b.naechster = erster + hier < n ? quint16(nummer + 1) : 0;
        t.bloecke.append(b);
    }
    return t;
}

} // namespace pxbau
