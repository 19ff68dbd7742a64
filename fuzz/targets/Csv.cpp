#include "Targets.h"
#include "targets/Guard.h"

#include "exchange/csv/Csv.h"

#include <QBuffer>

using namespace Qt::StringLiterals;

namespace kestrova::fuzz {

namespace {

// Reads every row; the rows and the line of the last one, or the error that stopped it.
struct Durchgang {
    qint64 zeilen = 0;
    qint64 letzteZeile = 0;
    bool fehler = false;
};

Durchgang lesen(exchange::QuellTabelle& tabelle)
{
    Durchgang d;
    QVariantList werte;
    try {
        while (tabelle.naechsteZeile(werte)) {
            if (werte.size() != tabelle.felder().size())
                broken(u"a row of %1 values for %2 fields"_s.arg(werte.size())
                           .arg(tabelle.felder().size()));
            if (tabelle.zeilenNummer() <= d.letzteZeile)
                broken(u"line %1 after line %2"_s.arg(tabelle.zeilenNummer()).arg(d.letzteZeile));
            d.letzteZeile = tabelle.zeilenNummer();
            ++d.zeilen;
        }
    } catch (const engine::DatabaseError&) {
        d.fehler = true;
    }
    return d;
}

} // namespace

int fuzzCsv(const std::uint8_t* data, std::size_t size)
{
    return guarded("csv", [&] {
        auto puffer = std::make_unique<QBuffer>();
        puffer->setData(reinterpret_cast<const char*>(data), qsizetype(size));
        puffer->open(QIODevice::ReadOnly);
        // a small record limit, so that the refusal of long records is fuzzed too
        exchange::CsvGrenzen grenzen;
        grenzen.satzBytes = 2048;
        auto tabelle = exchange::csvTabelleLesen(std::move(puffer), u"fuzz.csv"_s, {}, grenzen);
        const Durchgang erster = lesen(*tabelle);
        // the trial run and the import read the same table twice
        tabelle->zurueck();
        const Durchgang zweiter = lesen(*tabelle);
        if (erster.zeilen != zweiter.zeilen || erster.fehler != zweiter.fehler ||
            erster.letzteZeile != zweiter.letzteZeile)
            broken(u"the second reading differs: %1 rows (error %2), then %3 rows (error %4)"_s
                       .arg(erster.zeilen)
                       .arg(erster.fehler)
                       .arg(zweiter.zeilen)
                       .arg(zweiter.fehler));
    });
}

} // namespace kestrova::fuzz
