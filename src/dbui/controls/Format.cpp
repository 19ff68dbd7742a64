/*
 * Turns stored values into display text and checks text meant for one line. formatValue() sends
 * numbers to formatFloat() and leaves the rest to the engine's text form. formatFloat() splits the
 * format into sections, picks one by whether the value is negative or shows as zero, parses it
 * into a NumberPattern and lets applyPattern() write the digits. applyPattern() gets magnitudes
 * without a sign, so the minus is up to formatFloat() or the chosen section.
 */
#include "dbui/controls/Format.h"

#include "engine/Errors.h"
#include "engine/Field.h"
#include "engine/Values.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace dbui {

namespace {

// One section of a display format: the digits pattern and the text around it.
struct NumberPattern {
    QString prefix;
    QString suffix;
    int minInteger = 0;  // '0' before the decimal point
    int minDecimals = 0; // '0' after it
    int maxDecimals = 0; // '0' and '#' after it
    bool grouping = false;
};

bool isPlaceholder(QChar c)
{
    return c == u'#' || c == u'0' || c == u',' || c == u'.';
}

// Splits at semicolons outside quotes. The quote marks stay in, because parsePattern() still needs
// them to tell text from placeholders. The result has at least one section, so the first can be
// read without a check.
QStringList splitSections(const QString& format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// Reads a section as text, one run of placeholders, then text again. "#,##0.0# km" gives grouping,
// minInteger 1, minDecimals 1, maxDecimals 2 and the suffix " km".
NumberPattern parsePattern(const QString& section)
{
    NumberPattern p;
    bool inDigits = false, pastDigits = false, afterPoint = false;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (inDigits || pastDigits ? p.suffix : p.prefix) += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            if (inDigits) {
                inDigits = false;
                pastDigits = true;
            }
            continue;
        }
        // Once the run has ended, placeholders are plain text: the point in "0 Std." lands in the
        // suffix.
        if (isPlaceholder(c) && !pastDigits) {
            inDigits = true;
            if (c == u'.')
                afterPoint = true;
            else if (c == u',')
                p.grouping = true;
            else if (afterPoint) {
                ++p.maxDecimals;
                // A '0' also fixes the places before it: "0.#0" always shows two decimals.
                if (c == u'0')
                    p.minDecimals = p.maxDecimals;
            } else if (c == u'0') {
                ++p.minInteger;
            }
            continue;
        }
        if (inDigits) {
            inDigits = false;
            pastDigits = true;
        }
        (pastDigits ? p.suffix : p.prefix) += c;
    }
    return p;
}

QString applyPattern(double magnitude, const NumberPattern& p, const QLocale& locale)
{
    QString digits = QString::number(magnitude, 'f', p.maxDecimals);
    QString integer = digits, decimals;
    if (const qsizetype point = digits.indexOf(u'.'); point >= 0) {
        integer = digits.left(point);
        decimals = digits.mid(point + 1);
    }
    // With "0.0#", 2.5 arrives here with the decimals "50" and loses one zero; minDecimals
    // protects the others.
    while (decimals.size() > p.minDecimals && decimals.endsWith(u'0'))
        decimals.chop(1);
    // "#.00" shows 0.5 without a leading zero, as ",50" in German.
    if (integer == QLatin1String("0") && p.minInteger == 0)
        integer.clear();
    while (integer.size() < p.minInteger)
        integer.prepend(u'0');
    // Going from right to left keeps the remaining positions valid: 1234567 becomes 1234.567, then
    // 1.234.567.
    if (p.grouping)
        for (qsizetype at = integer.size() - 3; at > 0; at -= 3)
            integer.insert(at, locale.groupSeparator());
    QString out = integer;
    if (!decimals.isEmpty())
        out += locale.decimalPoint() + decimals;
    return p.prefix + out + p.suffix;
}

// True when the value shows as nothing but zeros with this many decimals: -0.001 is
// written "0,00", not "-0,00".
bool roundsToZero(double value, int decimals)
{
    const QString digits = QString::number(std::fabs(value), 'f', decimals);
    return std::none_of(digits.begin(), digits.end(),
                        [](QChar c) { return c >= u'1' && c <= u'9'; });
}

} // namespace

QString formatFloat(double value, const QString& displayFormat, const QLocale& locale)
{
    if (!std::isfinite(value) || displayFormat.trimmed().isEmpty()) {
        // Catches -0.0 as well, which would otherwise show its sign.
        if (value == 0)
            return QStringLiteral("0");
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(value, 'f', QLocale::FloatingPointShortest);
    }
    const QStringList sections = splitSections(displayFormat);
    NumberPattern pattern = parsePattern(sections[0]);
    // The first section's decimals decide what counts as zero, even when another section then
    // writes the value.
    const bool zero = roundsToZero(value, pattern.maxDecimals);
    if (zero && sections.size() > 2 && !sections[2].isEmpty())
        return applyPattern(0, parsePattern(sections[2]), locale);
    // The negative section brings its own sign: -1.5 in "0.00;(0.00)" reads "(1,50)" in German. If
    // that section is empty, the first one is used with a minus in front.
    if (value < 0 && !zero && sections.size() > 1 && !sections[1].isEmpty())
        return applyPattern(-value, parsePattern(sections[1]), locale);
    const QString text = applyPattern(std::fabs(value), pattern, locale);
    return value < 0 && !zero ? locale.negativeSign() + text : text;
}

QString formatValue(const engine::Field& field, const QVariant& stored, const QLocale& locale)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    switch (field.dataType()) {
    case engine::FieldType::Money:
    case engine::FieldType::Number:
        return formatFloat(stored.toDouble(), field.displayFormat(), locale);
    case engine::FieldType::Integer:
        // Without a format, an integer takes the engine's text form below.
        if (!field.displayFormat().trimmed().isEmpty())
            return formatFloat(stored.toDouble(), field.displayFormat(), locale);
        break;
    case engine::FieldType::Text:
    case engine::FieldType::Memo:
    case engine::FieldType::Date:
    case engine::FieldType::Logical:
        break;
    }
    return engine::textFromStored(field.def(), stored);
}

void checkSingleLine(const engine::Field& field, const QString& text)
{
    // A one-line field would keep the whole block, cut at its width, with the cells of
    // other columns in it.
    const bool control = std::any_of(text.cbegin(), text.cend(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    // The text is refused as a whole, not cleaned up; empty text passes.
    if (control)
        throw engine::DatabaseError(
            QStringLiteral("Der Text für das Feld '%1' enthält Tabulatoren, Zeilenumbrüche oder "
                           "Steuerzeichen. Bitte geben Sie nur einen Wert in einer Zeile ein.")
                .arg(field.fieldName()));
}

} // namespace dbui
