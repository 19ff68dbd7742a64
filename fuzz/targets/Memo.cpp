#include "Targets.h"
#include "targets/Guard.h"

#include "exchange/paradox/MemoDatei.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace kestrova::fuzz {

// Input: one byte giving the length of the record's field, one byte whose low bit says
// whether there is a .MB file, the field, then the whole .MB file.
int fuzzMemo(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const qsizetype feldLaenge = qMin(qsizetype(data[0]), qsizetype(size) - 2);
    const QByteArrayView feld(bytes + 2, feldLaenge);
    std::optional<QByteArrayView> mb;
    if (data[1] & 1)
        mb = QByteArrayView(bytes + 2 + feldLaenge, qsizetype(size) - 2 - feldLaenge);
    return guarded("memo", [&] {
        const exchange::MemoInhalt inhalt = exchange::memoLesen(feld, mb);
        if (!inhalt.fehler.isEmpty()) {
            if (inhalt.leer || !inhalt.text.isEmpty())
                broken(u"a memo both refused and read"_s);
            return;
        }
        if (inhalt.leer) {
            if (!inhalt.text.isEmpty())
                broken(u"an empty memo with text"_s);
            return;
        }
        // the length the record's pointer gives is what comes back
        const auto laenge = qFromLittleEndian<quint32>(feld.data() + feld.size() - 6);
        if (quint32(inhalt.text.size()) != laenge)
            broken(u"a memo of %1 bytes read as %2"_s.arg(laenge).arg(inhalt.text.size()));
    });
}

} // namespace kestrova::fuzz
