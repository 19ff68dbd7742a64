/*
 * Runs one text through the number parser, the date parser and the conversion to a field's stored
 * value, under a German or the C locale. Each check follows the same pattern: what was accepted is
 * written out again and must read back to the same value. Text that a parser does not accept as a
 * number or date simply ends that check.
 */
#include "Targets.h"
#include "targets/Guard.h"

#include "engine/Values.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace kestrova::fuzz {

namespace {

using engine::FieldDef;
using engine::FieldType;

// The default locale belongs to the process and survives from one input to the next, so it is
// settled for each input before any parsing; otherwise a result could depend on the input before
// it.
void gebietsschema(bool deutsch)
{
    const QLocale gewollt = deutsch ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();
    if (QLocale() != gewollt)
        QLocale::setDefault(gewollt);
}

void zahlPruefen(const QString& text, bool deutsch)
{
    double v = 0;
    if (!engine::parseNumber(text, v))
        return;
    // Infinity and NaN must not come out of an accepted text. This comes before the round trip
    // because NaN never equals itself.
    if (!std::isfinite(v))
        broken(u"parseNumber('%1') gave %2"_s.arg(text).arg(v));
    double zurueck = 0;
    const QString geschrieben = engine::formatNumber(v);
    // The comparison is exact, without a tolerance, so the written form must carry enough digits
    // to restore the very same double.
    if (!engine::parseNumber(geschrieben, zurueck) || zurueck != v)
        broken(u"'%1' reads as %2, written '%3', which reads back as %4"_s.arg(text)
                   .arg(v, 0, 'g', 17)
                   .arg(geschrieben)
                   .arg(zurueck, 0, 'g', 17));
    // German grouping: "1.250" is a thousand and more, never 1,25 ("0.250" is no grouping)
    static const QRegularExpression gruppiert(u"^[+-]?[1-9]\\d{0,2}(\\.\\d{3})+$"_s);
    if (deutsch && gruppiert.match(text.trimmed()).hasMatch() && v != std::trunc(v))
        broken(u"'%1' read as the fraction %2"_s.arg(text).arg(v, 0, 'g', 17));
}

void datumPruefen(const QString& text)
{
    const QDate d = engine::parseDate(text);
    if (!d.isValid())
        return;
    const QString iso = d.toString(Qt::ISODate);
    // Only the date has to survive, not the spelling: the ISO form is read back, whatever form the
    // input had.
    if (engine::parseDate(iso) != d)
        broken(u"'%1' gives %2, which does not read back"_s.arg(text, iso));
}

void gespeichertPruefen(const FieldDef& def, const QString& text, const QVariant& wert)
{
    // An invalid variant stands for an empty field, and only a text of length zero may lead to it;
    // a blank is not enough.
    if (!wert.isValid()) {
        if (!text.isEmpty())
            broken(u"'%1' stored as empty"_s.arg(text));
        return;
    }
    storedForm(def, text, wert);
    // A text field may cut the input to its size, so a prefix is accepted: "abcdef" in a field of
    // size 3 may be stored as "abc". A memo must keep everything.
    if (def.type == FieldType::Text && !text.startsWith(wert.toString()))
        broken(u"'%1' stored as '%2'"_s.arg(text, wert.toString()));
    if (def.type == FieldType::Memo && wert.toString() != text)
        broken(u"memo '%1' changed"_s.arg(text));
    // what the field shows must read back to what it stores
    const QString gezeigt = engine::textFromStored(def, wert);
    const QVariant wieder = engine::storedValueFromText(def, gezeigt);
    // The stored values are compared by the field's own rule, as the shown text may differ from
    // the input.
    if (!engine::storedEqual(def, wert, wieder))
        broken(u"'%1' stored as '%2', shown '%3', read back as '%4'"_s.arg(
            text, wert.toString(), gezeigt, wieder.toString()));
}

} // namespace

// Input: one byte choosing the field type (low three bits) and the locale (bit 3, German),
// one byte for a text field's size, then the text in UTF-8.
int fuzzValues(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Seven types from three bits: 7 wraps round to 0. A first byte of 15 thus gives type 0 with
    // the German locale, since bit 3 is set as well.
    const auto typ = FieldType((data[0] & 7) % 7);
    const bool deutsch = (data[0] & 8) != 0;
    const FieldDef def{u"Feld"_s, typ, typ == FieldType::Text ? int(data[1]) : 0};
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    return guarded("values", [&] {
        gebietsschema(deutsch);
        zahlPruefen(text, deutsch);
        datumPruefen(text);
        gespeichertPruefen(def, text, engine::storedValueFromText(def, text));
    });
}

} // namespace kestrova::fuzz
