/*
 * Parses the input as a filter expression, checks that the filter keeps its text and its
 * emptiness, then turns it into SQL and compares the placeholders with the bound values. The field
 * lookup handed to toSql derives a field from the name itself, so arbitrary names reach different
 * field types without a real table.
 */
#include "Targets.h"
#include "targets/Guard.h"

#include "engine/Filter.h"

#include <array>

using namespace Qt::StringLiterals;

namespace kestrova::fuzz {

namespace {

using engine::FieldDef;
using engine::FieldType;

// One field of each type; a name's letters choose it, some names are unknown.
const FieldDef* feldFuer(const QString& name)
{
    // Static, because the caller gets a pointer into this array that must stay valid after the
    // return.
    static const std::array<FieldDef, 7> felder{{
        {u"Text"_s, FieldType::Text, 10},
        {u"Datum"_s, FieldType::Date, 0},
        {u"Betrag"_s, FieldType::Money, 0},
        {u"Zahl"_s, FieldType::Number, 0},
        {u"Ganz"_s, FieldType::Integer, 0},
        {u"Ja"_s, FieldType::Logical, 0},
        {u"Memo"_s, FieldType::Memo, 0},
    }};
    // The same name gives the same field in either case. "a" is 97, and 97 % 8 = 1 picks Datum;
    // "g" is 103, which leaves 7, one past the last index, and so counts as unknown.
    unsigned summe = 0;
    for (const QChar c : name.toLower())
        summe += c.unicode();
    const unsigned wahl = summe % 8;
    return wahl < felder.size() ? &felder[wahl] : nullptr;
}

} // namespace

int fuzzFilter(const std::uint8_t* data, std::size_t size)
{
    return guarded("filter", [&] {
        const QString text =
            QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
        const engine::Filter filter = engine::Filter::parse(text);
        // Compared with the decoded text, blanks included, since bytes that are not valid UTF-8
        // were already replaced by fromUtf8.
        if (filter.text() != text)
            broken(u"the filter does not keep its text"_s);
        if (filter.isEmpty() != text.trimmed().isEmpty())
            broken(u"a filter with conditions parsed empty, or a blank one not"_s);
        QVariantList binds;
        const QString sql = filter.toSql(feldFuer, binds);
        // the field names above hold no '?', so every placeholder is one bound value
        if (sql.count(u'?') != binds.size())
            broken(u"%1 placeholders in '%2' but %3 values"_s.arg(sql.count(u'?'))
                       .arg(sql)
                       .arg(binds.size()));
    });
}

} // namespace kestrova::fuzz
