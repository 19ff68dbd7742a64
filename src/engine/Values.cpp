/*
 * Converts field values between their stored form and text, double, date and bool, choosing the
 * rule by the field's type. Writers that target a text or memo field first format the value and
 * then pass through storedValueFromText(), so the size limit is applied in one place. Readers turn
 * an empty value into empty text, 0, an invalid date or false, and a value that does not fit ends
 * in a DatabaseError. Dates and numbers meet through serialEpochJd, which both directions must use
 * alike. The one state kept between calls is the per-thread locale in formatNumber().
 */
#include "engine/Values.h"

#include "engine/Errors.h"

#include <QLocale>
#include <cmath>

namespace engine {

namespace {

// Being noreturn, it lets callers go on after a failed check without a return of their own.
[[noreturn]] void badValue(const FieldDef& def, const QString& text, const QString& what)
{
    throw DatabaseError(QStringLiteral("'%1' ist %2 für das Feld '%3'").arg(text, what, def.name));
}

[[noreturn]] void badRead(const FieldDef& def, const QString& as)
{
    throw DatabaseError(
        QStringLiteral("Das Feld '%1' kann nicht als %2 gelesen werden").arg(def.name, as));
}

// Without group separators, formatted numbers stay plain digits plus a decimal separator.
// parseNumber() does not use this locale; it handles grouping itself.
QLocale userLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// Days since 1899-12-30, the serial day number that date fields give as a number.
constexpr qint64 serialEpochJd = 2415019;

// Accepts ASCII digits alone, and an empty view counts as digits; callers for whom empty is wrong
// test that separately.
bool isDigits(QStringView s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// "1.250.000" with '.' as separator: a first group of one to three digits, not a lone
// leading zero, then groups of exactly three.
bool isGrouped(QStringView digits, QChar separator)
{
    const auto groups = digits.split(separator);
    if (groups.size() < 2 || groups[0].isEmpty() || groups[0].size() > 3 || !isDigits(groups[0]))
        return false;
    // Refusing "0.125" as a grouping lets parseNumber() take its point as a decimal point, giving
    // 0.125 and not 125.
    if (groups[0] == u"0")
        return false;
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups[i].size() != 3 || !isDigits(groups[i]))
            return false;
    return true;
}

} // namespace

// Splits off the sign, separates whole part and fraction, and rebuilds the number with a point for
// the C locale. With German settings "-1.250,5" becomes whole "1.250" and fraction "5", then
// "-1250.5". A text refused before that last conversion leaves value untouched.
bool parseNumber(const QString& text, double& value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QLocale locale;
    // The code below compares single characters, so a separator that is not exactly one character
    // long is replaced by a fallback.
    const QChar decimal =
        locale.decimalPoint().size() == 1 ? locale.decimalPoint()[0] : QLatin1Char('.');
    const QChar group =
        locale.groupSeparator().size() == 1 ? locale.groupSeparator()[0] : QChar(0x00a0);

    QString sign;
    // Both the plain hyphen and the locale's own minus sign are accepted. The break removes just
    // one sign, so "--5" keeps a hyphen and fails the digit check.
    for (const QString& minus : {QStringLiteral("-"), locale.negativeSign()}) {
        if (!minus.isEmpty() && t.startsWith(minus)) {
            sign = QStringLiteral("-");
            t = t.mid(minus.size());
            break;
        }
    }
    if (sign.isEmpty() && t.startsWith(QLatin1Char('+')))
        t = t.mid(1);

    // Split into whole part and fraction. The locale's decimal separator always marks the
    // fraction; the locale's group separator is taken only in a correct grouping, so a German
    // "1.250" is one thousand two hundred and fifty and never 1,25. Where the locale's decimal
    // separator is not a point, a single point that cannot be a thousands separator ("1.5",
    // "12.75") is taken as a decimal point too.
    QString whole = t;
    QString fraction;
    // Splits at the first decimal separator; a second one lands in the fraction and is refused
    // there, as in "1,2,3".
    const auto decimalAt = t.indexOf(decimal);
    if (decimalAt >= 0) {
        whole = t.left(decimalAt);
        fraction = t.mid(decimalAt + 1);
    } else if (decimal != QLatin1Char('.') && t.count(QLatin1Char('.')) == 1 &&
               !(group == QLatin1Char('.') && isGrouped(t, group))) {
        const auto point = t.indexOf(QLatin1Char('.'));
        whole = t.left(point);
        fraction = t.mid(point + 1);
    }
    if (whole.contains(group)) {
        if (!isGrouped(whole, group))
            return false;
        whole.remove(group);
    }
    // One side may be missing, so "5," and ",5" are numbers, but a separator alone is not.
    if (!isDigits(whole) || !isDigits(fraction) || (whole.isEmpty() && fraction.isEmpty()))
        return false;

    bool ok = false;
    const QString plain = sign + (whole.isEmpty() ? QStringLiteral("0") : whole) +
                          (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    value = QLocale::c().toDouble(plain, &ok);
    return ok && std::isfinite(value);
}

QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    // The length is tested first because t[4] needs at least five characters. "31.03.2004" is also
    // ten long, but has a digit at that place and goes on to the split.
    if (t.size() == 10 && t[4] == QLatin1Char('-'))
        return QDate::fromString(t, Qt::ISODate);
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD);
    const int m = parts[1].toInt(&okM);
    int y = parts[2].toInt(&okY);
    // digits only in the year: toInt() takes a sign, and "-004" or "-4" is no year of ours
    if (!okD || !okM || !okY || !isDigits(parts[2]) || parts[2].isEmpty() || parts[2].size() == 3 ||
        parts[2].size() > 4)
        return {};
    // Applies to years of one or two digits: "49" becomes 2049, "50" becomes 1950. A four-digit
    // year is taken as written.
    if (parts[2].size() <= 2)
        y += y < 50 ? 2000 : 1900;
    return QDate(y, m, d); // invalid for 31.02.2004
}

QString formatNumber(double value)
{
    // Negative zero compares equal to 0 too, so it is shown without a sign.
    if (value == 0)
        return QStringLiteral("0");
    // Below 1e15 a whole double fits qint64 exactly, and its digits need no locale: 1000000.0
    // gives "1000000".
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    // the user's locale, made once per change of the default locale
    static thread_local QLocale base;
    static thread_local QLocale user = userLocale();
    // base holds the unmodified default locale for this comparison, since user carries extra
    // number options and could not be compared with the default directly.
    if (QLocale() != base) {
        base = QLocale();
        user = userLocale();
    }
    // The 'f' format avoids exponents, which parseNumber() would refuse when reading the text
    // back.
    return user.toString(value, 'f', QLocale::FloatingPointShortest);
}

QVariant storedValueFromText(const FieldDef& def, const QString& text)
{
    // Not trimmed: a text of blanks is kept in a text field, but is an error in a number or date
    // field.
    if (text.isEmpty())
        return {};
    switch (def.type) {
    case FieldType::Text:
        // A size of 0 or less means no limit. With size 3, "Bagger" is stored as "Bag".
        return def.size > 0 && text.size() > def.size ? text.left(def.size) : text;
    case FieldType::Memo:
        return text;
    case FieldType::Date: {
        const QDate d = parseDate(text);
        if (!d.isValid())
            badValue(def, text, QStringLiteral("kein gültiges Datum"));
        // Whatever form was typed, ISO is stored: "31.3.04" becomes "2004-03-31".
        return d.toString(Qt::ISODate);
    }
    case FieldType::Money:
    case FieldType::Number: {
        double v = 0;
        if (!parseNumber(text, v))
            badValue(def, text, QStringLiteral("keine gültige Zahl"));
        return v;
    }
    case FieldType::Integer: {
        double v = 0;
        // "12,0" passes as 12, "12,5" does not. Up to 9e15, just below 2^53, a double holds whole
        // numbers exactly, so the cast loses nothing.
        if (!parseNumber(text, v) || v != std::floor(v) || std::fabs(v) > 9e15)
            badValue(def, text, QStringLiteral("keine gültige ganze Zahl"));
        return static_cast<qlonglong>(v);
    }
    case FieldType::Logical: {
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("wahr") || t == QLatin1String("true") || t == QLatin1String("ja") ||
            t == QLatin1String("1"))
            return qlonglong(1);
        if (t == QLatin1String("falsch") || t == QLatin1String("false") ||
            t == QLatin1String("nein") || t == QLatin1String("0"))
            return qlonglong(0);
        badValue(def, text, QStringLiteral("kein gültiger Wahrheitswert"));
    }
    }
    return {};
}

QVariant storedValueFromDouble(const FieldDef& def, double value)
{
    switch (def.type) {
    case FieldType::Money:
    case FieldType::Number:
        if (!std::isfinite(value))
            badValue(def, QString::number(value), QStringLiteral("keine gültige Zahl"));
        return value;
    case FieldType::Integer:
    case FieldType::Logical:
        // Rounds a fraction, where the text route refuses it. In the default rounding mode ties go
        // to the even number: 2.5 gives 2, 3.5 gives 4.
        return static_cast<qlonglong>(std::nearbyint(value));
    case FieldType::Date:
        // floor() drops the time of day: 38077.75 becomes day 38077, stored as "2004-03-31".
        return QDate::fromJulianDay(serialEpochJd + static_cast<qint64>(std::floor(value)))
            .toString(Qt::ISODate);
    case FieldType::Text:
    case FieldType::Memo:
        return storedValueFromText(def, formatNumber(value));
    }
    return {};
}

QVariant storedValueFromDate(const FieldDef& def, const QDate& value)
{
    // An invalid date counts as empty and is no error, whatever the field's type.
    if (!value.isValid())
        return {};
    switch (def.type) {
    case FieldType::Date:
        return value.toString(Qt::ISODate);
    case FieldType::Text:
    case FieldType::Memo:
        // parseDate() understands this form, so dateFromStored() can read the date back from a
        // text field.
        return storedValueFromText(def, value.toString(QStringLiteral("dd.MM.yyyy")));
    case FieldType::Money:
    case FieldType::Number:
        // The inverse of the day number in storedValueFromDouble(): 31.03.2004 gives 38077.
        return double(value.toJulianDay() - serialEpochJd);
    case FieldType::Integer:
    case FieldType::Logical:
        break;
    }
    throw DatabaseError(
        QStringLiteral("Dem Feld '%1' kann kein Datum zugewiesen werden").arg(def.name));
}

QVariant storedValueFromBool(const FieldDef& def, bool value)
{
    switch (def.type) {
    case FieldType::Logical:
    case FieldType::Integer:
        return qlonglong(value ? 1 : 0);
    case FieldType::Money:
    case FieldType::Number:
        return value ? 1.0 : 0.0;
    case FieldType::Text:
    case FieldType::Memo:
        return storedValueFromText(def, value ? QStringLiteral("Wahr") : QStringLiteral("Falsch"));
    case FieldType::Date:
        break;
    }
    throw DatabaseError(
        QStringLiteral("Dem Feld '%1' kann kein Wahrheitswert zugewiesen werden").arg(def.name));
}

QString textFromStored(const FieldDef& def, const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    switch (def.type) {
    case FieldType::Text:
    case FieldType::Memo:
        return stored.toString();
    case FieldType::Date: {
        // "2004-03-31" -> "31.03.2004" without a round trip through QDate
        const QString iso = stored.toString();
        // Anything that is not ten characters long is no ISO date and is shown unchanged.
        if (iso.size() != 10)
            return iso;
        // Filled with points beforehand; places 2 and 5 are not overwritten and remain as the
        // separators.
        QString out(10, QLatin1Char('.'));
        out[0] = iso[8];
        out[1] = iso[9];
        out[3] = iso[5];
        out[4] = iso[6];
        out.replace(6, 4, iso.left(4));
        return out;
    }
    case FieldType::Money:
    case FieldType::Number:
        return formatNumber(stored.toDouble());
    case FieldType::Integer:
        return QString::number(stored.toLongLong());
    case FieldType::Logical:
        return stored.toLongLong() != 0 ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    }
    return {};
}

double doubleFromStored(const FieldDef& def, const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return 0;
    switch (def.type) {
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::Integer:
    case FieldType::Logical:
        return stored.toDouble();
    case FieldType::Date:
        return double(QDate::fromString(stored.toString(), Qt::ISODate).toJulianDay() -
                      serialEpochJd);
    case FieldType::Text:
    case FieldType::Memo: {
        double v = 0;
        if (!parseNumber(stored.toString(), v))
            badValue(def, stored.toString(), QStringLiteral("keine gültige Zahl"));
        return v;
    }
    }
    return 0;
}

// Whole numbers and logicals are read directly, so large values do not lose digits on the way
// through double. Other types go through doubleFromStored() and are rounded; a date thus gives its
// day number.
qint64 integerFromStored(const FieldDef& def, const QVariant& stored)
{
    if (def.type == FieldType::Integer || def.type == FieldType::Logical)
        return (!stored.isValid() || stored.isNull()) ? 0 : stored.toLongLong();
    return static_cast<qint64>(std::nearbyint(doubleFromStored(def, stored)));
}

QDate dateFromStored(const FieldDef& def, const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    switch (def.type) {
    case FieldType::Date:
        return QDate::fromString(stored.toString(), Qt::ISODate);
    case FieldType::Text:
    case FieldType::Memo: {
        const QDate d = parseDate(stored.toString());
        if (!d.isValid())
            badValue(def, stored.toString(), QStringLiteral("kein gültiges Datum"));
        return d;
    }
    case FieldType::Money:
    case FieldType::Number:
        // Reads a number as a day count, as storedValueFromDouble() does. Integer fields are
        // refused, matching storedValueFromDate().
        return QDate::fromJulianDay(serialEpochJd +
                                    static_cast<qint64>(std::floor(stored.toDouble())));
    case FieldType::Integer:
    case FieldType::Logical:
        break;
    }
    badRead(def, QStringLiteral("Datum"));
}

bool boolFromStored(const FieldDef& def, const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return false;
    switch (def.type) {
    case FieldType::Logical:
    case FieldType::Integer:
    case FieldType::Money:
    case FieldType::Number:
        // Compared as double without rounding, so 0.5 in a number field is true.
        return stored.toDouble() != 0;
    case FieldType::Text:
    case FieldType::Memo:
        // A temporary logical field with the same name reuses the word list of
        // storedValueFromText(), and an error still names the real field. Empty text gives an
        // invalid QVariant, which converts to 0 and so to false.
        return storedValueFromText(FieldDef{def.name, FieldType::Logical, 0}, stored.toString())
                   .toLongLong() != 0;
    case FieldType::Date:
        break;
    }
    badRead(def, QStringLiteral("Wahrheitswert"));
}

} // namespace engine

namespace engine {

QVariant storedValueFromVariant(const FieldDef& def, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return storedValueFromDate(def, value.toDate());
    case QMetaType::QDateTime:
        return storedValueFromDate(def, value.toDateTime().date());
    // Kept apart from the integer types, so that true reaches a text field as "Wahr" and not as
    // "1".
    case QMetaType::Bool:
        return storedValueFromBool(def, value.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return storedValueFromDouble(def, value.toDouble());
    default:
        return storedValueFromText(def, value.toString());
    }
}

bool storedEqual(const FieldDef& def, const QVariant& a, const QVariant& b)
{
    const bool nullA = !a.isValid() || a.isNull();
    const bool nullB = !b.isValid() || b.isNull();
    // Handled before the conversions below, which would turn an empty amount into 0 and make it
    // equal to a stored 0.
    if (nullA || nullB)
        return nullA == nullB;
    switch (def.type) {
    case FieldType::Money:
    case FieldType::Number:
        return a.toDouble() == b.toDouble();
    case FieldType::Integer:
    case FieldType::Logical:
        return a.toLongLong() == b.toLongLong();
    default:
        // Dates can be compared as text because the writers store them in one ISO form. Text is
        // compared with regard to case.
        return a.toString() == b.toString();
    }
}

} // namespace engine
