#include "exchange/paradox/MemoDatei.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// The .MB file is made of 4 KB blocks; block 0 is its header.
constexpr qsizetype blockGroesse = 4096;
constexpr qsizetype zeigerGroesse = 10;
// A single blob (type 2): type, count of 4 KB blocks, length, modification number.
constexpr qsizetype kopfEinzeln = 9;
// A block of small blobs (type 3): 12 header bytes, then 64 entries of 5 bytes each
// (offset and length in 16-byte units, modification number, length of the last unit).
constexpr qsizetype kopfGeteilt = 12;
constexpr qsizetype eintraegeGeteilt = 64;
constexpr qsizetype eintragGroesse = 5;

quint32 u32(QByteArrayView b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.data() + at);
}

MemoInhalt fehler(const QString& text)
{
    return {{}, false, text, -1};
}

} // namespace

MemoInhalt memoLesen(QByteArrayView feld, std::optional<QByteArrayView> mb)
{
    if (feld.size() < zeigerGroesse)
        return fehler(u"Das Memofeld ist kürzer als sein Verweis."_s);
    const qsizetype vorspann = feld.size() - zeigerGroesse;
    const quint32 zeiger = u32(feld, vorspann);
    const quint32 laenge = u32(feld, vorspann + 4);
    if (laenge == 0)
        return {{}, true, {}, -1};
    // Short memos sit completely in the record.
    if (laenge <= quint32(vorspann))
        return {feld.first(laenge).toByteArray(), false, {}, -1};

    if (!mb)
        return fehler(u"Die Memodatei (.MB) fehlt."_s);
    const qsizetype groesse = mb->size();
    const qsizetype index = zeiger & 0xffu;
    const qsizetype block = zeiger & 0xffffff00u;
    if (block == 0 || block % blockGroesse != 0)
        return fehler(u"Der Memoverweis zeigt auf keinen Block der Memodatei."_s);
    if (block + kopfGeteilt > groesse)
        return fehler(u"Der Memoverweis zeigt hinter das Ende der Memodatei."_s);
    if (qsizetype(laenge) > groesse)
        return fehler(u"Das Memo ist länger als die ganze Memodatei."_s);

    const char typ = mb->at(block);
    qsizetype anfang = 0;
    if (typ == 2) {
        if (index != 0xff)
            return fehler(u"Der Memoverweis passt nicht zu seinem Block."_s);
        if (u32(*mb, block + 3) != laenge)
            return fehler(u"Die Länge des Memos stimmt nicht mit der Memodatei überein."_s);
        anfang = block + kopfEinzeln;
    } else if (typ == 3) {
        if (index >= eintraegeGeteilt)
            return fehler(u"Der Memoverweis passt nicht zu seinem Block."_s);
        const qsizetype eintrag = block + kopfGeteilt + index * eintragGroesse;
        if (eintrag + eintragGroesse > groesse)
            return fehler(u"Der Memoverweis zeigt hinter das Ende der Memodatei."_s);
        const auto e = [&](qsizetype i) { return quint8(mb->at(eintrag + i)); };
        if (e(1) == 0 || qsizetype(e(1) - 1) * 16 + e(4) != qsizetype(laenge))
            return fehler(u"Die Länge des Memos stimmt nicht mit der Memodatei überein."_s);
        anfang = block + qsizetype(e(0)) * 16;
        if (anfang < block + kopfGeteilt + eintraegeGeteilt * eintragGroesse ||
            anfang + laenge > block + blockGroesse)
            return fehler(u"Der Memoeintrag liegt außerhalb seines Blocks."_s);
    } else {
        return fehler(u"Der Memoverweis zeigt auf einen Block, der kein Memo enthält."_s);
    }
    if (anfang + qsizetype(laenge) > groesse)
        return fehler(u"Das Memo reicht über das Ende der Memodatei hinaus."_s);
    return {mb->sliced(anfang, laenge).toByteArray(), false, {}, anfang};
}

// A memo starts either 9 bytes into a block of its own (single blob) or at one of the 16-byte
// units of a block of small memos; each start has one place in anfaenge_.
constexpr qsizetype startsJeBlock = blockGroesse / 16 + 1;

MemoBuch::MemoBuch(qsizetype mbGroesse)
    : groesse_(mbGroesse), anfaenge_(std::size_t((mbGroesse / blockGroesse + 1) * startsJeBlock))
{
}

QString MemoBuch::buchen(const MemoInhalt& m)
{
    if (m.stelle < 0 || !m.fehler.isEmpty())
        return {};
    const qint64 imBlock = m.stelle % blockGroesse;
    const auto platz = std::size_t((m.stelle / blockGroesse) * startsJeBlock +
                                   (imBlock == kopfEinzeln ? startsJeBlock - 1 : imBlock / 16));
    if (platz >= anfaenge_.size() || anfaenge_[platz])
        return u"Das Memo liegt an derselben Stelle der Memodatei wie das eines früheren "
               "Datensatzes; die Memodatei ist beschädigt."_s;
    anfaenge_[platz] = true;
    summe_ += m.text.size();
    if (summe_ > groesse_)
        return u"Die Memos der Tabelle sind zusammen länger als die ganze Memodatei (%1 Bytes); "
               "die Memodatei ist beschädigt."_s.arg(groesse_);
    return {};
}

} // namespace exchange
