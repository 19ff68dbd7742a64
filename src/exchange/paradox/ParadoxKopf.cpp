#include "exchange/paradox/ParadoxKopf.h"

#include <QtEndian>

#include <bitset>
#include <memory>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// The header as pxlib reads it (little endian): the fixed part of 0x58 bytes, from version
// 4.0 on (version byte 5 and later) a data part up to 0x78, then two bytes per field (type,
// length), a pointer to the table name, one pointer per field name, the table name (79
// bytes, 261 from version 7 on) and the field names, each ending in NUL.
constexpr qsizetype kopfFest = 0x58;
constexpr qsizetype kopfMitDaten = 0x78;
constexpr qsizetype stelleSatzLaenge = 0x00;
constexpr qsizetype stelleKopfLaenge = 0x02;
constexpr qsizetype stelleDateiTyp = 0x04;
constexpr qsizetype stelleBlockGroesse = 0x05; // in KB
constexpr qsizetype stelleSaetze = 0x06;
constexpr qsizetype stelleDateiBloecke = 0x0C;
constexpr qsizetype stelleErsterBlock = 0x0E;
constexpr qsizetype stelleFelder = 0x21;
constexpr qsizetype stelleVerschluesselt = 0x25;
constexpr qsizetype stelleVersion = 0x39;
constexpr qsizetype stelleVerschluesselt2 = 0x5C;
constexpr qsizetype stelleCodeseite = 0x6A;
// encryption1 holds this when the real value is in the data part
constexpr quint32 verschluesselungImDatenteil = 0xFF00FF00u;

// Data block: next block, previous block, bytes in use minus one record (signed).
constexpr qsizetype blockKopf = 6;

constexpr int hoechstensFelder = 255;
// The chain numbers its blocks with 16 bits.
constexpr std::size_t hoechstensBloecke = 65536;

quint16 u16(QByteArrayView d, qsizetype at)
{
    return qFromLittleEndian<quint16>(d.data() + at);
}
qint16 i16(QByteArrayView d, qsizetype at)
{
    return qFromLittleEndian<qint16>(d.data() + at);
}
quint32 u32(QByteArrayView d, qsizetype at)
{
    return qFromLittleEndian<quint32>(d.data() + at);
}

QString typName(std::uint8_t typ)
{
    switch (typ) {
    case 0x01:
        return u"Alpha"_s;
    case 0x02:
        return u"Datum"_s;
    case 0x03:
        return u"kurze Ganzzahl"_s;
    case 0x04:
        return u"lange Ganzzahl"_s;
    case 0x05:
        return u"Währung"_s;
    case 0x06:
        return u"Zahl"_s;
    case 0x09:
        return u"Logisch"_s;
    case 0x0C:
        return u"Memo"_s;
    case 0x0D:
        return u"Binär"_s;
    case 0x0E:
        return u"formatiertes Memo"_s;
    case 0x0F:
        return u"OLE"_s;
    case 0x10:
        return u"Grafik"_s;
    case 0x14:
        return u"Zeit"_s;
    case 0x15:
        return u"Zeitstempel"_s;
    case 0x16:
        return u"Autoinkrement"_s;
    case 0x17:
        return u"BCD"_s;
    case 0x18:
        return u"Bytes"_s;
    default:
        return {};
    }
}

PxKopf abgelehnt(QString grund)
{
    PxKopf k;
    k.fehler = std::move(grund);
    return k;
}

QString laengenText(PxLaengen l)
{
    return l.min == l.max ? u"genau %1"_s.arg(l.min) : u"%1 bis %2"_s.arg(l.min).arg(l.max);
}

} // namespace

PxLaengen pxErlaubteLaengen(std::uint8_t typ)
{
    switch (typ) {
    case 0x01: // Alpha
    case 0x18: // Bytes
        return {1, 255};
    case 0x09: // Logical
        return {1, 1};
    case 0x03: // Short
        return {2, 2};
    case 0x02: // Date
    case 0x04: // Long
    case 0x14: // Time
    case 0x16: // AutoInc
        return {4, 4};
    case 0x05: // Currency
    case 0x06: // Number
    case 0x15: // Timestamp
        return {8, 8};
    case 0x0C: // Memo: 1 to 240 characters kept in the record, then the 10-byte pointer
        return {11, 250};
    case 0x0D: // BLOb, formatted memo, OLE, graphic: 0 to 240 bytes kept in the record
    case 0x0E:
    case 0x0F:
    case 0x10:
        return {10, 250};
    case 0x17: // BCD: always 17 bytes; the header's byte is the number of decimals
        return {0, 32};
    default:
        return {0, 0};
    }
}

PxKopf pxKopfPruefen(QByteArrayView d)
{
    const qsizetype groesse = d.size();
    if (groesse < kopfFest)
        return abgelehnt(u"Die Datei ist zu kurz für eine Paradox-Tabelle."_s);

    const int version = quint8(d[stelleVersion]);
    if (version < 3 || version > 12)
        return abgelehnt(
            u"Die Datei ist keine Paradox-Tabelle einer bekannten Version (Kennung %1)."_s.arg(
                version));
    const int dateiTyp = quint8(d[stelleDateiTyp]);
    if (dateiTyp != 0 && dateiTyp != 2)
        return abgelehnt(u"Die Datei ist keine Paradox-Datentabelle."_s);
    const bool mitDaten = version >= 5;
    const qsizetype felderAnfang = mitDaten ? kopfMitDaten : kopfFest;
    if (groesse < felderAnfang)
        return abgelehnt(u"Die Datei ist zu kurz für eine Paradox-Tabelle."_s);

    quint32 verschluesselt = u32(d, stelleVerschluesselt);
    if (verschluesselt == verschluesselungImDatenteil && mitDaten)
        verschluesselt = u32(d, stelleVerschluesselt2);
    if (verschluesselt != 0)
        return abgelehnt(u"Die Tabelle ist verschlüsselt."_s);

    PxKopf k;
    k.dateiTyp = dateiTyp;
    k.version = version;
    k.codeseite = mitDaten ? u16(d, stelleCodeseite) : 0;
    k.satzLaenge = u16(d, stelleSatzLaenge);
    k.kopfLaenge = u16(d, stelleKopfLaenge);
    k.blockLaenge = quint8(d[stelleBlockGroesse]) * 1024;
    k.saetze = u32(d, stelleSaetze);
    k.dateiBloecke = u16(d, stelleDateiBloecke);
    k.ersterBlock = u16(d, stelleErsterBlock);

    const QString kopfKaputt = u"Der Kopf der Tabelle ist beschädigt: %1"_s;
    if (k.blockLaenge < 1024 || k.blockLaenge > 32 * 1024)
        return abgelehnt(kopfKaputt.arg(u"Blockgröße %1 KB."_s.arg(k.blockLaenge / 1024)));
    if (k.kopfLaenge > groesse)
        return abgelehnt(
            u"Die Datei ist kürzer als ihr Kopf (%1 von %2 Bytes)."_s.arg(groesse).arg(
                k.kopfLaenge));
    // the field list
    const int anzahl = i16(d, stelleFelder);
    if (anzahl < 1 || anzahl > hoechstensFelder)
        return abgelehnt(kopfKaputt.arg(u"%1 Spalten."_s.arg(anzahl)));
    if (k.satzLaenge <= 0 || k.satzLaenge > k.blockLaenge - blockKopf)
        return abgelehnt(kopfKaputt.arg(u"Satzlänge %1 bei Blöcken von %2 Bytes."_s.arg(
            k.satzLaenge).arg(k.blockLaenge)));

    const qsizetype tabellenName = version == 12 ? 261 : 79;
    const qsizetype namenAnfang = felderAnfang + anzahl * 2 + 4 + anzahl * 4 + tabellenName;
    if (namenAnfang > k.kopfLaenge)
        return abgelehnt(kopfKaputt.arg(u"Die Feldliste reicht über den Kopf hinaus."_s));
    const QString feldKaputt = u"Die Feldliste der Tabelle ist beschädigt: %1"_s;
    qsizetype namePos = namenAnfang;
    int offset = 0;
    k.felder.reserve(std::size_t(anzahl));
    for (int i = 0; i < anzahl; ++i) {
        PxFeld f;
        f.typ = quint8(d[felderAnfang + 2 * i]);
        const int angabe = quint8(d[felderAnfang + 2 * i + 1]);
        const qsizetype ende = d.sliced(namePos, k.kopfLaenge - namePos).indexOf('\0');
        if (ende < 0)
            return abgelehnt(feldKaputt.arg(
                u"Der Name der %1. Spalte endet nicht im Kopf."_s.arg(i + 1)));
        f.name = d.sliced(namePos, ende).toByteArray();
        namePos += ende + 1;
        // the name as Latin-1: the code page is the helper's business, the message only
        // has to point at the column
        const QString wer = u"Die %1. Spalte („%2“"_s.arg(i + 1).arg(QString::fromLatin1(f.name));
        const PxLaengen erlaubt = pxErlaubteLaengen(f.typ);
        if (erlaubt.max == 0)
            return abgelehnt(
                feldKaputt.arg(u"%1) hat den unbekannten Typ %2."_s.arg(wer, QString::number(f.typ))));
        if (angabe < erlaubt.min || angabe > erlaubt.max)
            return abgelehnt(feldKaputt.arg(
                f.typ == 0x17
                    ? u"%1, BCD) nennt %2 Nachkommastellen; erlaubt sind %3."_s.arg(
                          wer, QString::number(angabe), laengenText(erlaubt))
                    : u"%1, %2) hat die Länge %3; erlaubt ist %4."_s.arg(
                          wer, typName(f.typ), QString::number(angabe), laengenText(erlaubt))));
        f.laenge = f.typ == 0x17 ? 17 : angabe;
        f.stellen = f.typ == 0x17 ? angabe : 0;
        f.offset = offset;
        offset += f.laenge;
        k.felder.push_back(std::move(f));
    }
    if (offset != k.satzLaenge)
        return abgelehnt(feldKaputt.arg(
            u"Die Spalten sind zusammen %1 Bytes lang, ein Datensatz %2."_s.arg(offset).arg(
                k.satzLaenge)));

    // the chain of data blocks, each visited once
    const qint64 platz = (k.blockLaenge - blockKopf) / k.satzLaenge;
    const auto besucht = std::make_unique<std::bitset<hoechstensBloecke>>();
    qint64 gefunden = 0;
    std::uint32_t block = k.ersterBlock;
    while (block != 0) {
        if (besucht->test(block))
            return abgelehnt(u"Die Blockkette der Tabelle ist beschädigt: sie kommt zu Block %1 "
                             "zurück und liefe im Kreis."_s.arg(block));
        if (k.kette.size() >= k.dateiBloecke)
            return abgelehnt(
                u"Die Blockkette der Tabelle ist beschädigt: sie ist länger als die %1 Blöcke "
                "der Datei."_s.arg(k.dateiBloecke));
        besucht->set(block);
        const qint64 anfang = k.kopfLaenge + qint64(block - 1) * k.blockLaenge;
        if (anfang + blockKopf > groesse)
            return abgelehnt(u"Die Datei ist abgeschnitten (Datenblock %1 fehlt)."_s.arg(block));
        const qint16 belegt = i16(d, anfang + 4);
        // a block whose fill count is negative or too large holds no valid records
        qint64 saetze = belegt >= 0 ? belegt / k.satzLaenge + 1 : 0;
        if (saetze > platz)
            saetze = 0;
        if (anfang + blockKopf + saetze * k.satzLaenge > groesse)
            return abgelehnt(
                u"Die Datei ist abgeschnitten (Datensatz %1 fehlt)."_s.arg(gefunden + 1));
        k.kette.push_back({block, anfang + blockKopf, saetze});
        gefunden += saetze;
        block = u16(d, anfang);
    }
    if (k.saetze > 0 && gefunden != k.saetze)
        return abgelehnt(
            u"Die Tabelle nennt %1 Datensätze, enthält aber %2."_s.arg(k.saetze).arg(gefunden));
    return k;
}

} // namespace exchange
