#include "Targets.h"
#include "targets/Guard.h"

#include "exchange/import/Werte.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace kestrova::fuzz {

namespace {

using engine::FieldDef;
using engine::FieldType;

void gespeichertPruefen(const FieldDef& ziel, const QString& text, const QVariant& wert)
{
    if (!wert.isValid())
        return;
    storedForm(ziel, text, wert);
    // the import refuses what an edit would guess at: no year before 1000
    if (ziel.type == FieldType::Date &&
        QDate::fromString(wert.toString(), Qt::ISODate).year() < 1000)
        broken(u"'%1' taken as the date '%2'"_s.arg(text, wert.toString()));
}

} // namespace

// Input: one byte choosing the target field's type (low three bits), one byte for a text
// field's size, then the cell's text in UTF-8, as a CSV file hands it.
int fuzzImportValues(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const auto typ = FieldType((data[0] & 7) % 7);
    const FieldDef ziel{u"Feld"_s, typ, typ == FieldType::Text ? int(data[1]) : 0};
    const exchange::QuellFeld quelle{u"Spalte"_s, FieldType::Text, 0, false};
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    return guarded("import_values", [&] {
        double zahl = 0;
        if (exchange::deutscheZahl(text, zahl) && !std::isfinite(zahl))
            broken(u"deutscheZahl('%1') gave %2"_s.arg(text).arg(zahl));
        bool form = false;
        const QDate datum = exchange::deutschesDatum(text, form);
        if (datum.isValid() && !form)
            broken(u"'%1' gives a date without looking like one"_s.arg(text));
        bool wahr = false;
        exchange::wahrheitswert(text, wahr);

        QVariant gespeichert;
        QString grund;
        if (exchange::wertUebernehmen(ziel, quelle, text, gespeichert, grund)) {
            if (!grund.isEmpty())
                broken(u"'%1' taken, yet with the reason '%2'"_s.arg(text, grund));
            gespeichertPruefen(ziel, text, gespeichert);
        } else if (grund.isEmpty()) {
            broken(u"'%1' refused without a reason"_s.arg(text));
        }
    });
}

} // namespace kestrova::fuzz
