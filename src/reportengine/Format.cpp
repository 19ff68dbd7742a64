/*
 * Turns raw text values into the German-style text a report shows, and adds up columns exactly.
 * Number text becomes a digit string with a scale through readNumber(), and both formatValue() and
 * Total::text() render that form with germanNumber(), so no binary fraction takes part. A
 * TextTemplate splits its text into segments once; expand() then walks them, looks each reference
 * up in the tables of the ExpandContext, and passes what it finds through formatValue(). The
 * context borrows its tables by pointer, so they must outlive the expansion.
 */
#include "reportengine/Format.h"

#include "reportengine/DocumentData.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace reportengine {

namespace {

// Exponents beyond this are no amounts a table holds; such text is printed as it came.
constexpr int MaxExponent = 40;
// Totals keep this many integer digits at most, so ten-thousandths fit into 64 bits.
constexpr std::size_t MaxTotalIntegerDigits = 14;

// ASCII digits only, unlike QChar::isDigit(), which also accepts digits of other scripts. The
// narrowing to char and the subtraction of '0' in the readers below depend on this.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads digits at text[i...]; returns how many.
qsizetype readDigits(QStringView text, qsizetype& i, std::string& out)
{
    const qsizetype start = i;
    while (i < text.size() && isDigit(text[i]))
        out.push_back(char(text[i++].unicode()));
    return i - start;
}

// The integer value of 1 to 4 digits at text[i...], or -1.
int smallNumber(QStringView text, qsizetype& i, int minDigits, int maxDigits)
{
    int value = 0, count = 0;
    // Stopping at maxDigits keeps value far from overflow. Surplus digits stay unread, so the
    // caller has to notice them: "1e0012" reads 001, and the leftover "2" makes readNumber()
    // refuse the text.
    while (i < text.size() && isDigit(text[i]) && count < maxDigits) {
        value = value * 10 + (text[i++].unicode() - '0');
        ++count;
    }
    return count >= minDigits ? value : -1;
}

// Collects the digits from the last to the first and then appends them reversed. The value must
// not be negative and the width must fit the buffer.
void appendPadded(QString& out, int value, int width)
{
    char buffer[12];
    int n = 0;
    do {
        buffer[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 11);
    while (n < width)
        buffer[n++] = '0';
    while (n > 0)
        out.append(QLatin1Char(buffer[--n]));
}

// Adds one unit in the last place to a digit string; may grow it by a leading "1".
void increment(std::string& digits)
{
    // Carries from the right: "199" becomes "200", while "999" turns into "000" and needs the
    // extra leading digit. germanNumber() has to account for that growth.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

std::optional<Decimal> readNumber(QStringView text)
{
    Decimal number;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        number.negative = text[i++] == u'-';
    qsizetype count = readDigits(text, i, number.digits);
    if (i < text.size() && (text[i] == u',' || text[i] == u'.')) {
        ++i;
        const qsizetype fraction = readDigits(text, i, number.digits);
        // The bound leaves room to add an exponent to the scale without overflowing int.
        number.scale = int(std::min<qsizetype>(fraction, std::numeric_limits<int>::max() / 2));
        count += fraction;
    }
    // Counts digits on both sides of the separator together, so ",5" and "5," pass, but a lone
    // sign or separator does not.
    if (count == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
            negativeExponent = text[i++] == u'-';
        const int exponent = smallNumber(text, i, 1, 3);
        // A missing exponent ("1e") arrives here as -1. The upper limit also bounds how many zeros
        // are added below.
        if (exponent < 0 || exponent > MaxExponent)
            return std::nullopt;
        // The exponent just moves the decimal point. "1.5e3" has digits "15" and scale 1, which
        // becomes -2; two zeros are appended and the result is "1500" with scale 0.
        number.scale += negativeExponent ? exponent : -exponent;
        if (number.scale < 0) {
            number.digits.append(std::size_t(-number.scale), '0');
            number.scale = 0;
        }
    }
    if (i != text.size())
        return std::nullopt;
    // Exactly one digit before the fraction at least, and no leading zeros beyond it.
    const std::size_t scale = std::size_t(number.scale);
    // Keeps the rule that one digit stands before the fraction: ",5" becomes "05" with scale 1,
    // and "1e-05" becomes "000001" with scale 5. germanNumber() and Total::add() subtract the
    // scale from the length and would wrap around without it.
    if (number.digits.size() <= scale)
        number.digits.insert(0, scale + 1 - number.digits.size(), '0');
    const std::size_t leading = number.digits.find_first_not_of('0');
    // For "007,50" the digits "00750" lose two zeros and give "750". If all digits are zero,
    // leading is npos and the second operand decides, so "000" still keeps one "0".
    const std::size_t keep = std::min(leading, number.digits.size() - scale - 1);
    number.digits.erase(0, keep);
    return number;
}

std::optional<QDate> readDate(QStringView text)
{
    qsizetype i = 0;
    int day = 0, month = 0, year = 0;
    // The shape alone selects the ISO branch. A part that fails to read yields -1 and is carried
    // along to the common check after both branches, so the separators can be stepped over without
    // testing.
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        year = smallNumber(text, i, 4, 4);
        ++i;
        month = smallNumber(text, i, 2, 2);
        ++i;
        day = smallNumber(text, i, 2, 2);
    } else {
        day = smallNumber(text, i, 1, 2);
        if (i >= text.size() || text[i++] != u'.')
            return std::nullopt;
        month = smallNumber(text, i, 1, 2);
        if (i >= text.size() || text[i++] != u'.')
            return std::nullopt;
        // Four digits are required, so "1.3.04" is refused rather than assigned to a century.
        year = smallNumber(text, i, 4, 4);
    }
    if (i != text.size() || day < 0 || month < 0 || year < 0)
        return std::nullopt;
    // QDate knows the calendar, so well-formed text such as "30.02.2004" is turned down here.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString germanDate(QDate date)
{
    QString out;
    out.reserve(10);
    appendPadded(out, date.day(), 2);
    out.append(u'.');
    appendPadded(out, date.month(), 2);
    out.append(u'.');
    appendPadded(out, date.year(), 4);
    return out;
}

QString germanNumber(const Decimal& number, int decimals, bool grouping)
{
    // Also keeps the conversions to std::size_t below from seeing a negative count.
    decimals = std::clamp(decimals, 0, limits::MaxDecimals);
    const std::size_t scale = std::size_t(number.scale);
    std::size_t integerDigits = number.digits.size() - scale;
    // Takes the integer part and the wanted decimals as one string, so that a carry can run across
    // the decimal point. If the number has fewer decimals, substr() returns what there is and the
    // zeros follow below.
    std::string digits = number.digits.substr(0, integerDigits + std::size_t(decimals));
    if (scale > std::size_t(decimals)) {
        // The first dropped digit decides alone. 1234.567 with two decimals keeps "123456", sees
        // '7' and becomes "123457". The sign is not involved, which makes halves go away from
        // zero.
        if (number.digits[integerDigits + std::size_t(decimals)] >= '5') {
            const std::size_t before = digits.size();
            increment(digits);
            // When the carry adds a digit, the decimal point must move with it: 9.99 with one
            // decimal goes from "99" to "100", shown as "10,0" and not "1,00".
            integerDigits += digits.size() - before;
        }
    } else {
        digits.append(std::size_t(decimals) - scale, '0');
    }
    QString out;
    out.reserve(qsizetype(digits.size() + digits.size() / 3 + 2));
    // Tested after rounding, so -0.0001 with two decimals prints "0,00" without a minus.
    if (number.negative && digits.find_first_not_of('0') != std::string::npos)
        out.append(u'-');
    for (std::size_t i = 0; i < integerDigits; ++i) {
        // Counts the digits still to come, so groups line up from the right. Without i > 0,
        // "123456" would start with a separator.
        if (grouping && i > 0 && (integerDigits - i) % 3 == 0)
            out.append(u'.');
        out.append(QLatin1Char(digits[i]));
    }
    if (decimals > 0) {
        out.append(u',');
        for (std::size_t i = integerDigits; i < digits.size(); ++i)
            out.append(QLatin1Char(digits[i]));
    }
    return out;
}

QString formatValue(const QString& text, const ValueFormat& format)
{
    if (text.isEmpty())
        return text;
    QString shown;
    switch (format.kind) {
    case ValueFormat::Kind::Text:
        shown = text;
        break;
    case ValueFormat::Kind::Date:
        if (const auto date = readDate(text))
            shown = germanDate(*date);
        else
            return text;
        break;
    case ValueFormat::Kind::Number:
    case ValueFormat::Kind::Money:
    case ValueFormat::Kind::Hours: {
        const auto number = readNumber(text);
        // Returning here skips the suffix, so a remark in a number column does not gain a unit.
        if (!number)
            return text;
        // Money and hours ignore format.decimals. Hours are rounded to whole ones: "12,5" shows
        // "13".
        const int decimals = format.kind == ValueFormat::Kind::Money   ? 2
                             : format.kind == ValueFormat::Kind::Hours ? 0
                                                                       : format.decimals;
        shown = germanNumber(*number, decimals, format.grouping);
        break;
    }
    }
    if (!format.suffix.isEmpty())
        shown += format.suffix;
    return shown;
}

// Grouping and suffix keep the defaults of ValueFormat, as do the decimals of a plain "number". A
// nullopt tells the TextTemplate constructor that the colon belongs to the name.
std::optional<ValueFormat> formatFromName(QStringView name)
{
    ValueFormat format;
    if (name == u"text")
        format.kind = ValueFormat::Kind::Text;
    else if (name == u"date")
        format.kind = ValueFormat::Kind::Date;
    else if (name == u"money")
        format.kind = ValueFormat::Kind::Money;
    else if (name == u"hours")
        format.kind = ValueFormat::Kind::Hours;
    else if (name == u"number")
        format.kind = ValueFormat::Kind::Number;
    else if (name.size() == 7 && name.startsWith(u"number") && name[6] >= u'0' &&
             name[6] <= QLatin1Char('0' + limits::MaxDecimals)) {
        format.kind = ValueFormat::Kind::Number;
        format.decimals = name[6].unicode() - '0';
    } else {
        return std::nullopt;
    }
    return format;
}

bool Total::add(QStringView text)
{
    const auto number = readNumber(text);
    if (!number)
        return false;
    const std::size_t scale = std::size_t(number->scale);
    const std::string& digits = number->digits;
    const std::size_t integerDigits = digits.size() - scale;
    // With the four decimals this allows 18 digits, which fit into qint64, so the loop below
    // cannot overflow.
    if (integerDigits > MaxTotalIntegerDigits)
        return false;
    qint64 units = 0;
    // Missing decimals count as zero: "0,10" has the digits "010" and gives 1000 units.
    for (std::size_t i = 0; i < integerDigits + 4; ++i)
        units = units * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    // Round the digits after the fourth decimal: above a half up, a half to even.
    if (digits.size() > integerDigits + 4) {
        const std::string_view rest = std::string_view(digits).substr(integerDigits + 4);
        // "0,00005" is exactly half and stays at 0 units, "0,00015" goes from 1 to 2, and
        // "0,000051" is above half and becomes 1.
        const bool aboveHalf =
            rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != rest.npos);
        if (aboveHalf || (rest[0] == '5' && !aboveHalf && units % 2 == 1))
            ++units;
    }
    qint64 sum = 0;
    // The sum is formed apart from value_, so a refused value leaves the total as it was.
    if (__builtin_add_overflow(value_, number->negative ? -units : units, &sum) ||
        sum == std::numeric_limits<qint64>::min())
        return false;
    value_ = sum;
    return true;
}

QString Total::text(const ValueFormat& format) const
{
    Decimal number;
    number.negative = value_ < 0;
    // value_ is never the minimum of qint64 (add() refuses it), so it can be negated.
    number.digits = std::to_string(value_ < 0 ? -value_ : value_);
    // Five digits are one integer digit plus the four decimals: 5 units become "00005", that is
    // 0.0005.
    if (number.digits.size() < 5)
        number.digits.insert(0, 5 - number.digits.size(), '0');
    number.scale = 4;
    int decimals = 0;
    switch (format.kind) {
    case ValueFormat::Kind::Money:
        decimals = 2;
        break;
    case ValueFormat::Kind::Hours:
        decimals = 0;
        break;
    case ValueFormat::Kind::Number:
        decimals = format.decimals;
        break;
    case ValueFormat::Kind::Text:
    case ValueFormat::Kind::Date: {
        // Drops trailing zeros of the fraction. 125000 units have their last nonzero digit at
        // index 2, where the fraction starts, giving one decimal and "12,5"; 30000 units give "3".
        const std::size_t last = number.digits.find_last_not_of('0');
        const std::size_t firstFraction = number.digits.size() - 4;
        decimals =
            last == std::string::npos || last < firstFraction ? 0 : int(last - firstFraction + 1);
        break;
    }
    }
    // A total to which nothing was added still shows a zero and its suffix, unlike an empty text
    // in formatValue().
    QString shown = germanNumber(number, decimals, format.grouping);
    if (!format.suffix.isEmpty())
        shown += format.suffix;
    return shown;
}

void ValueTable::clear()
{
    // index_ holds positions in entries_, so both must be emptied together.
    index_.clear();
    entries_.clear();
}

void ValueTable::set(const QString& name, const QString& value)
{
    const auto it = index_.constFind(name);
    if (it != index_.constEnd()) {
        entries_[*it].second = value;
        return;
    }
    index_.insert(name, entries_.size());
    entries_.append({name, value});
}

// The pointer refers into entries_; a later set() or clear() can invalidate it.
const QString* ValueTable::find(const QString& name) const
{
    const auto it = index_.constFind(name);
    return it == index_.constEnd() ? nullptr : &entries_[*it].second;
}

namespace {

TextTemplate::BuiltIn builtInOf(const QString& name)
{
    if (name == PageNumberName)
        return TextTemplate::BuiltIn::Page;
    if (name == PageCountName)
        return TextTemplate::BuiltIn::PageCount;
    if (name == PrintDateName)
        return TextTemplate::BuiltIn::PrintDate;
    return TextTemplate::BuiltIn::None;
}

} // namespace

// Bypasses the parser, so braces and colons stay part of the name and no format is split off.
// Built-in names are still recognised.
TextTemplate TextTemplate::ofName(const QString& name)
{
    TextTemplate result;
    if (!name.isEmpty())
        result.segments_.push_back({name, true, builtInOf(name), std::nullopt});
    return result;
}

TextTemplate::TextTemplate(const QString& text)
{
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty()) {
            segments_.push_back({literal, false, BuiltIn::None, std::nullopt});
            literal.clear();
        }
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        // Must come before the reference test, so that "{{Seite}}" yields the plain text
        // "{Seite}".
        if ((c == u'{' || c == u'}') && i + 1 < n && text[i + 1] == c) {
            literal.append(c);
            i += 2;
            continue;
        }
        if (c != u'{') {
            literal.append(c);
            ++i;
            continue;
        }
        // A reference runs to the next "}"; another "{" before it makes this one plain.
        qsizetype end = i + 1;
        while (end < n && text[end] != u'}' && text[end] != u'{')
            ++end;
        // Only the brace is taken as text and scanning resumes right after it: "{a{b}" gives the
        // text "{a" and a reference to "b". An empty "{}" stays plain as well.
        if (end >= n || text[end] != u'}' || end == i + 1) {
            literal.append(c);
            ++i;
            continue;
        }
        Segment reference;
        reference.reference = true;
        const QStringView inner = QStringView(text).mid(i + 1, end - i - 1);
        const qsizetype colon = inner.lastIndexOf(u':');
        // The last colon counts, and only if a known format follows: "a:b:money" is the name "a:b"
        // shown as money, while "a:x" is a name as a whole. A leading colon never splits, which
        // would leave an empty name.
        if (colon > 0) {
            reference.format = formatFromName(inner.mid(colon + 1));
            reference.text = (reference.format ? inner.left(colon) : inner).toString();
        } else {
            reference.text = inner.toString();
        }
        reference.builtIn = builtInOf(reference.text);
        // The text gathered so far has to be stored before the reference to keep the segments in
        // order.
        flush();
        segments_.push_back(std::move(reference));
        i = end + 1;
    }
    flush();
}

const TextTemplate::Segment* TextTemplate::firstReference() const
{
    for (const Segment& segment : segments_)
        if (segment.reference)
            return &segment;
    return nullptr;
}

// A field defined as empty still hides a variable of the same name, because the test is for the
// pointer and not the content. Either table may be null.
const QString* lookupValue(const ExpandContext& context, const QString& name)
{
    if (context.fields)
        if (const QString* value = context.fields->find(name))
            return value;
    return context.variables ? context.variables->find(name) : nullptr;
}

namespace {

QString referenceText(const TextTemplate::Segment& segment, const ExpandContext& context,
                      const ValueFormat& fallback, bool* pageCount)
{
    const ValueFormat& format = segment.format ? *segment.format : fallback;
    // Built-in names are settled before any lookup, so a field or variable with such a name is not
    // reached from a template.
    switch (segment.builtIn) {
    case TextTemplate::BuiltIn::Page:
        return formatValue(QString::number(context.page), format);
    case TextTemplate::BuiltIn::PageCount:
        // The flag is set but not cleared here, so one flag can collect the answer over several
        // expansions. The marker skips the format, even one given in the reference.
        if (pageCount)
            *pageCount = true;
        return QString(PageCountMarker);
    case TextTemplate::BuiltIn::PrintDate:
        return formatValue(context.printDate, format);
    case TextTemplate::BuiltIn::None:
        break;
    }
    const QString* value = lookupValue(context, segment.text);
    return value ? formatValue(*value, format) : QString();
}

} // namespace

QString expand(const TextTemplate& text, const ExpandContext& context, const ValueFormat& fallback,
               bool* pageCount)
{
    const std::vector<TextTemplate::Segment>& segments = text.segments();
    // A single segment needs no joining, so its text is returned directly.
    if (segments.size() == 1) {
        const TextTemplate::Segment& only = segments.front();
        return only.reference ? referenceText(only, context, fallback, pageCount) : only.text;
    }
    QString out;
    for (const TextTemplate::Segment& segment : segments)
        out +=
            segment.reference ? referenceText(segment, context, fallback, pageCount) : segment.text;
    return out;
}

} // namespace reportengine
