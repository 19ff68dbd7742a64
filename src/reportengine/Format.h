#pragma once

#include "reportengine/Project.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <vector>

namespace reportengine {

/// A number read exactly from the text the table engine gives ("1234,5", "-0.0001",
/// "1e-05"): its digits, integer part first, of which the last `scale` are the fraction.
/// Kept as digits so that rounding to n decimals never meets a binary fraction.
struct Decimal {
    bool negative = false;
    std::string digits; ///< ASCII digits, at least scale + 1 of them
    int scale = 0;
};

/// "1234,5", "1234.5", "-12", ",5", "1e-05": one optional sign, digits with at most one
/// decimal separator (either "," or "."), an optional exponent. No grouping: "1.234,5"
/// is not a number. nullopt for anything else, the empty text included.
std::optional<Decimal> readNumber(QStringView text);
/// "31.03.2004" (also "1.3.2004") or ISO "2004-03-31"; nullopt for anything else.
std::optional<QDate> readDate(QStringView text);

/// "15.03.2004"
QString germanDate(QDate date);
/// The number with `decimals` decimals (rounded half away from zero), "," as decimal
/// separator and "." between thousands when `grouping`: 1234.567 -> "1.234,57".
QString germanNumber(const Decimal& number, int decimals, bool grouping);

/// The value's text as the format shows it: a date "15.03.2004", a number with its
/// decimals "1.234,57", money "1.234,56", hours "12.500", then the suffix. Empty text stays
/// empty (no suffix); text that does not read as the format's kind is returned unchanged.
QString formatValue(const QString& text, const ValueFormat& format);

/// The format named in a reference: "text", "date", "number", "number0" … "number6",
/// "money", "hours". nullopt for other names.
std::optional<ValueFormat> formatFromName(QStringView name);

/// A column total in fixed point (ten-thousandths, as an integer), so thirty times "0,10"
/// is exactly 3: each value is rounded to four decimals, halves to even, then added.
class Total {
public:
    /// Adds the value of the text; false (and nothing added) when it is not a number or
    /// out of range.
    bool add(QStringView text);
    qint64 tenThousandths() const { return value_; }
    /// As `format` shows a number; a text or date format shows as many decimals as needed.
    QString text(const ValueFormat& format) const;

private:
    qint64 value_ = 0;
};

/// Text values by name (variables or fields of a run). Names are case-sensitive; the last
/// definition of a name wins and keeps the place of the first.
class ValueTable {
public:
    void clear();
    void set(const QString& name, const QString& value);
    const QString* find(const QString& name) const;
    const QList<QPair<QString, QString>>& entries() const { return entries_; }

private:
    QHash<QString, qsizetype> index_;
    QList<QPair<QString, QString>> entries_;
};

/// A text with references, read once: "Seite {Seite} von {Seiten}", "{Reparatur:money}".
/// "{{" and "}}" stand for braces; a "{" without its "}" is plain text.
class TextTemplate {
public:
    enum class BuiltIn : quint8 { None, Page, PageCount, PrintDate };
    struct Segment {
        QString text; ///< the literal text, or the reference's name
        bool reference = false;
        BuiltIn builtIn = BuiltIn::None;   ///< {Seite}, {Seiten}, {Druckdatum}
        std::optional<ValueFormat> format; ///< the reference's own ":fmt"
        bool isReference() const { return reference; }
        const QString& name() const { return text; }
    };

    TextTemplate() = default;
    explicit TextTemplate(const QString& text);
    /// One reference to `name`, whatever characters it holds (a Value item's bare name).
    static TextTemplate ofName(const QString& name);

    const std::vector<Segment>& segments() const { return segments_; }
    bool isEmpty() const { return segments_.empty(); }
    /// The first reference, nullptr when the text has none.
    const Segment* firstReference() const;

private:
    std::vector<Segment> segments_;
};

/// What references read while a text is expanded: fields before variables, the page being
/// laid out and the print date for the built-in names.
struct ExpandContext {
    const ValueTable* fields = nullptr;
    const ValueTable* variables = nullptr;
    int page = 0;
    QString printDate; ///< "15.03.2004"
};

/// The raw value of a name (fields first, then variables); nullptr when undefined.
const QString* lookupValue(const ExpandContext& context, const QString& name);

/// The template's text with every reference replaced by its value shown through its own
/// format or `fallback`. An unknown name gives nothing; {Seiten} gives PageCountMarker and
/// sets *pageCount.
QString expand(const TextTemplate& text, const ExpandContext& context, const ValueFormat& fallback,
               bool* pageCount = nullptr);

} // namespace reportengine
