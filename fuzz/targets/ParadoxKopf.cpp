#include "Targets.h"
#include "targets/Guard.h"

#include "exchange/paradox/ParadoxKopf.h"

#include <bitset>
#include <memory>

using namespace Qt::StringLiterals;

namespace kestrova::fuzz {

// Input: a whole .DB file. An accepted header must keep what kestrova-pxread relies on when it
// reads the records through it: every field of its type's length, the fields end to end
// filling the record, no block twice on the chain, every record inside the file, and the
// records adding up to the header's count.
int fuzzParadoxKopf(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView datei(reinterpret_cast<const char*>(data), qsizetype(size));
    return guarded("pxkopf", [&] {
        const exchange::PxKopf k = exchange::pxKopfPruefen(datei);
        if (!k.fehler.isEmpty()) {
            if (!k.felder.empty() || !k.kette.empty())
                broken(u"a refused header that still gives a layout"_s);
            return;
        }
        if (k.felder.empty() || k.satzLaenge <= 0 || k.blockLaenge <= 0)
            broken(u"an accepted header without fields or records"_s);
        int offset = 0;
        for (const exchange::PxFeld& f : k.felder) {
            const exchange::PxLaengen erlaubt = exchange::pxErlaubteLaengen(f.typ);
            const int angabe = f.typ == 0x17 ? f.stellen : f.laenge;
            if (erlaubt.max == 0 || angabe < erlaubt.min || angabe > erlaubt.max)
                broken(u"a field of type %1 with length %2"_s.arg(f.typ).arg(f.laenge));
            if (f.offset != offset)
                broken(u"a field at %1 after %2 bytes of fields"_s.arg(f.offset).arg(offset));
            offset += f.laenge;
        }
        if (offset != k.satzLaenge)
            broken(u"fields of %1 bytes in a record of %2"_s.arg(offset).arg(k.satzLaenge));
        if (k.kette.size() > k.dateiBloecke)
            broken(u"a chain of %1 blocks in a file of %2"_s.arg(k.kette.size()).arg(
                k.dateiBloecke));
        const auto gesehen = std::make_unique<std::bitset<65536>>();
        qint64 saetze = 0;
        for (const exchange::PxBlock& b : k.kette) {
            if (b.nummer == 0 || b.nummer > 65535 || gesehen->test(b.nummer))
                broken(u"block %1 twice on the chain"_s.arg(b.nummer));
            gesehen->set(b.nummer);
            if (b.saetze < 0 || b.anfang < k.kopfLaenge ||
                b.anfang + b.saetze * k.satzLaenge > qint64(size))
                broken(u"records of block %1 outside the file"_s.arg(b.nummer));
            saetze += b.saetze;
        }
        if (k.saetze > 0 && saetze != k.saetze)
            broken(u"%1 records on the chain of a table of %2"_s.arg(saetze).arg(k.saetze));
    });
}

} // namespace kestrova::fuzz
