/*
 * Reads the input as a record stream and checks that each row has as many values as there are
 * fields. A mismatch makes guarded() return 2, while a DatabaseError from the reader counts as a
 * proper refusal.
 */
#include "Targets.h"
#include "targets/Guard.h"

#include "exchange/paradox/StromLeser.h"

using namespace Qt::StringLiterals;

namespace kestrova::fuzz {

int fuzzStream(const std::uint8_t* data, std::size_t size)
{
    return guarded("stream", [&] {
        const auto inhalt = exchange::pxstrom::stromLesen(
            QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
        for (const QVariantList& zeile : inhalt.zeilen)
            if (zeile.size() != inhalt.felder.size())
                broken(u"a row of %1 values for %2 fields"_s.arg(zeile.size())
                           .arg(inhalt.felder.size()));
    });
}

} // namespace kestrova::fuzz
