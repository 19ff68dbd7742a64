#pragma once

#include "engine/Types.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace engine {

/// One condition of a condition list, as the record navigator builds it:
/// field, comparison code, operand as text, and how it joins the next condition.
struct FilterCondition {
    enum Op {
        IsBlank = 1,
        NotBlank = 2,
        Equal = 3,
        NotEqual = 4,
        Greater = 5,
        Less = 6,
        GreaterOrEqual = 7,
        LessOrEqual = 8
    };
    enum Link { None = 0, And = 10, Or = 11 };
    QString field;
    int op = Equal;
    QString operand;
    int link = None;
};

/// A parsed filter. The grammar is small:
///
///     expr       := term { ("and" | "or") term }        ("and" binds tighter)
///     term       := "not" term | "(" expr ")" | field op value
///     field      := name | "quoted name" | [bracketed name]
///     op         := = | <> | < | > | <= | >=
///     value      := 'text' ('' for a quote) | "text" | bare word or number
///
/// e.g. `Jahr = 2004` and `(Jahr = '2004') and (Monat = 'März')`. A value is only ever a
/// bound parameter of the SQL that runs the filter; it is compared in the type of its field
/// (text as text, so `Jahr = 2004` compares the text "2004"). An empty text value matches an
/// empty field.
class Filter {
public:
    Filter() = default;
    /// Throws DatabaseError naming the text when it does not follow the grammar.
    static Filter parse(const QString& text);
    /// The first conditions of a list, each joined to the next by its link code.
    static Filter fromConditions(const QList<FilterCondition>& conditions);

    bool isEmpty() const { return !root_; }
    QString text() const { return text_; }

    /// The SQL condition with '?' placeholders and their values. resolve gives the stored
    /// field for a name (any case) and its column index, or nullptr when there is none;
    /// an unknown field or a value that does not fit its field throws DatabaseError.
    using Resolver = std::function<const FieldDef*(const QString& name)>;
    QString toSql(const Resolver& resolve, QVariantList& binds) const;

    struct Node;

private:
    std::shared_ptr<const Node> root_;
    QString text_;
};

} // namespace engine
