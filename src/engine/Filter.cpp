/*
 * Turns a filter, given as text or as a list of conditions, into a tree of nodes and the tree into
 * an SQL condition. parse() hands the text to Parser, which cuts it into tokens and then descends
 * by precedence; fromConditions() builds the tree directly and writes a text form beside it. Field
 * names are resolved in toSql(), not while parsing, so an unknown field is reported only there.
 * Compared values stay out of the SQL text: they go to the binds list in the order of their
 * placeholders. Errors leave as DatabaseError.
 */
#include "engine/Filter.h"

#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Values.h"

namespace engine {

// And and Or use both children, Not only the left one; the other kinds are leaves with a field
// name. Blank and NotBlank come from fromConditions() alone, while parsed text expresses them as a
// comparison with an empty value.
struct Filter::Node {
    enum Kind { Compare, Blank, NotBlank, And, Or, Not } kind = Compare;
    QString field;
    QString op;
    QString value;
    std::shared_ptr<const Node> left, right;
};

namespace {

using NodePtr = std::shared_ptr<const Filter::Node>;

// Unquoted text becomes a Word, and only a Word can be a keyword. A field called not can therefore
// be written as [not] or "not".
struct Token {
    enum Kind { Name, QuotedName, String, Word, Op, LParen, RParen, End } kind = End;
    QString text;
};

// A recursive descent with one method per level: parseOr() calls parseAnd(), which calls
// parseTerm(). The deeper level binds tighter, so a=1 or b=2 and c=3 is read as a=1 or (b=2 and
// c=3).
class Parser {
public:
    // The whole text is cut up first, so an open quote is reported before any error of grammar.
    explicit Parser(const QString& text) : text_(text) { tokenize(); }

    NodePtr parse()
    {
        NodePtr node = parseOr();
        // A complete condition may leave tokens over: in a=1 b=2 parsing stops before b, which is
        // reported here.
        if (peek().kind != Token::End)
            error(QStringLiteral("unerwartetes '%1'").arg(peek().text));
        return node;
    }

private:
    [[noreturn]] void error(const QString& reason) const
    {
        throw DatabaseError(QStringLiteral("Ungültiger Filter '%1': %2").arg(text_, reason));
    }

    void tokenize()
    {
        int i = 0;
        const int n = text_.size();
        while (i < n) {
            const QChar c = text_[i];
            if (c.isSpace()) {
                ++i;
            } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
                tokens_.append({c == QLatin1Char('(') ? Token::LParen : Token::RParen, QString(c)});
                ++i;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                QString s;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (text_[i] == c) {
                        // A doubled quote stands for one quote inside the text, so 'it''s' gives
                        // it's. Only the kind of quote that opened the text can close it.
                        if (i + 1 < n && text_[i + 1] == c) {
                            s += c;
                            i += 2;
                            continue;
                        }
                        closed = true;
                        ++i;
                        break;
                    }
                    s += text_[i++];
                }
                if (!closed)
                    error(QStringLiteral("Anführungszeichen nicht geschlossen"));
                tokens_.append({c == QLatin1Char('\'') ? Token::String : Token::QuotedName, s});
            } else if (c == QLatin1Char('[')) {
                // Brackets know no escape: the name ends at the first closing bracket.
                const int end = text_.indexOf(QLatin1Char(']'), i + 1);
                if (end < 0)
                    error(QStringLiteral("']' fehlt"));
                tokens_.append({Token::QuotedName, text_.mid(i + 1, end - i - 1)});
                i = end + 1;
            } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
                QString op(c);
                // The longer operator is tried first, so <= does not become < followed by a stray
                // =. The pair == is joined here as well, only to be refused with its own message
                // below.
                if (i + 1 < n && (text_[i + 1] == QLatin1Char('=') ||
                                  (c == QLatin1Char('<') && text_[i + 1] == QLatin1Char('>')))) {
                    op += text_[i + 1];
                    ++i;
                }
                if (op == QLatin1String("=="))
                    error(QStringLiteral("'==' ist kein Vergleich"));
                tokens_.append({Token::Op, op});
                ++i;
            } else {
                QString word;
                // Operators need no blanks around them: a>=5 gives a, >= and 5. Signs and decimal
                // marks stay in the word, as in -1.5. The loop takes at least one character,
                // because those that stop it at once were handled by the branches above; otherwise
                // the outer loop would not advance.
                while (i < n && !text_[i].isSpace() &&
                       !QStringLiteral("()=<>'\"[").contains(text_[i]))
                    word += text_[i++];
                tokens_.append({Token::Word, word});
            }
        }
        // The closing End token lets peek() and take() work without a bounds check by their
        // callers.
        tokens_.append({Token::End, QString()});
    }

    const Token& peek() const { return tokens_[pos_]; }
    // Stays on the End token once it is reached, so reading on after the end of the text keeps
    // giving End.
    Token take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    bool isKeyword(const Token& t, const char* word) const
    {
        return t.kind == Token::Word &&
               t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        // Each round puts the tree so far on the left: a or b or c becomes (a or b) or c.
        while (isKeyword(peek(), "or")) {
            take();
            auto node = std::make_shared<Filter::Node>();
            node->kind = Filter::Node::Or;
            node->left = left;
            node->right = parseAnd();
            left = node;
        }
        return left;
    }

    NodePtr parseAnd()
    {
        NodePtr left = parseTerm();
        while (isKeyword(peek(), "and")) {
            take();
            auto node = std::make_shared<Filter::Node>();
            node->kind = Filter::Node::And;
            node->left = left;
            node->right = parseTerm();
            left = node;
        }
        return left;
    }

    NodePtr parseTerm()
    {
        const Token t = take();
        if (isKeyword(t, "not")) {
            auto node = std::make_shared<Filter::Node>();
            node->kind = Filter::Node::Not;
            // Takes one term only, so not a=1 and b=2 means (not a=1) and b=2. The recursion also
            // accepts a repeated not.
            node->left = parseTerm();
            return node;
        }
        if (t.kind == Token::LParen) {
            // Starts again at the lowest precedence. The parentheses leave no node of their own;
            // the shape of the tree keeps the grouping.
            NodePtr inner = parseOr();
            if (take().kind != Token::RParen)
                error(QStringLiteral("')' fehlt"));
            return inner;
        }
        if (t.kind != Token::Word && t.kind != Token::QuotedName)
            error(t.kind == Token::End
                      ? QStringLiteral("Bedingung fehlt")
                      : QStringLiteral("Feldname erwartet statt '%1'").arg(t.text));
        // Catches a missing condition, as in a=1 and or b=2, where or would otherwise pass as a
        // field name.
        if (t.kind == Token::Word && (isKeyword(t, "and") || isKeyword(t, "or")))
            error(QStringLiteral("Feldname erwartet statt '%1'").arg(t.text));
        const Token op = take();
        if (op.kind != Token::Op)
            error(QStringLiteral("Vergleich erwartet nach '%1'").arg(t.text));
        const Token value = take();
        // Keywords have no special meaning in this place: a = or compares with the text or.
        // Numbers arrive as words too and get their type in nodeSql().
        if (value.kind != Token::String && value.kind != Token::QuotedName &&
            value.kind != Token::Word)
            error(QStringLiteral("Wert fehlt nach '%1 %2'").arg(t.text, op.text));
        auto node = std::make_shared<Filter::Node>();
        node->kind = Filter::Node::Compare;
        node->field = t.text;
        node->op = op.text;
        node->value = value.text;
        return node;
    }

    QString text_;
    QList<Token> tokens_;
    int pos_ = 0;
};

QString quoteValue(const QString& value)
{
    QString s = value;
    // Doubling the quote is the escape that tokenize() undoes.
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString quoteField(const QString& name)
{
    static const QString plain =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    // A blank or a hyphen would split or confuse a plain name, so Masch Nr becomes [Masch Nr].
    // Letters outside the list, such as umlauts, need no brackets.
    for (const QChar c : name)
        if (!plain.contains(c) && !c.isLetter())
            return QLatin1Char('[') + name + QLatin1Char(']');
    return name;
}

} // namespace

Filter Filter::parse(const QString& text)
{
    Filter filter;
    filter.text_ = text;
    // Blank text leaves root_ unset, which toSql() answers with an empty condition.
    if (text.trimmed().isEmpty())
        return filter;
    filter.root_ = Parser(text).parse();
    return filter;
}

Filter Filter::fromConditions(const QList<FilterCondition>& conditions)
{
    static const QHash<int, QString> ops{{FilterCondition::Equal, QStringLiteral("=")},
                                         {FilterCondition::NotEqual, QStringLiteral("<>")},
                                         {FilterCondition::Greater, QStringLiteral(">")},
                                         {FilterCondition::Less, QStringLiteral("<")},
                                         {FilterCondition::GreaterOrEqual, QStringLiteral(">=")},
                                         {FilterCondition::LessOrEqual, QStringLiteral("<=")}};
    Filter filter;
    NodePtr root;
    // A condition's link says how it is joined to the next one, so it is carried over to the
    // following round. The link of the last condition has no effect.
    int previousLink = FilterCondition::None;
    QStringList parts;
    for (const FilterCondition& c : conditions) {
        auto node = std::make_shared<Node>();
        node->field = c.field;
        QString part;
        if (c.op == FilterCondition::IsBlank || c.op == FilterCondition::NotBlank) {
            node->kind = c.op == FilterCondition::IsBlank ? Node::Blank : Node::NotBlank;
            part = QStringLiteral("(%1 %2 '')")
                       .arg(quoteField(c.field), c.op == FilterCondition::IsBlank
                                                     ? QStringLiteral("=")
                                                     : QStringLiteral("<>"));
        } else if (ops.contains(c.op)) {
            node->kind = Node::Compare;
            node->op = ops.value(c.op);
            node->value = c.operand;
            part = QStringLiteral("(%1 %2 %3)")
                       .arg(quoteField(c.field), node->op, quoteValue(c.operand));
        } else {
            throw DatabaseError(
                QStringLiteral("Unbekannter Vergleich %1 in der Filterbedingung für '%2'")
                    .arg(c.op)
                    .arg(c.field));
        }
        if (!root) {
            root = node;
        } else {
            auto join = std::make_shared<Node>();
            // Every link other than Or joins as And, None included.
            join->kind = previousLink == FilterCondition::Or ? Node::Or : Node::And;
            join->left = root;
            join->right = node;
            root = join;
            parts << (previousLink == FilterCondition::Or ? QStringLiteral("or")
                                                          : QStringLiteral("and"));
        }
        parts << part;
        previousLink = c.link;
    }
    filter.root_ = root;
    filter.text_ = parts.join(QLatin1Char(' '));
    return filter;
}

namespace {

// Builds the SQL from the leaves up and appends one bind for each placeholder it writes. The tests
// for empty fields write none.
QString nodeSql(const Filter::Node& node, const Filter::Resolver& resolve, QVariantList& binds)
{
    switch (node.kind) {
    case Filter::Node::And:
    case Filter::Node::Or: {
        // one after the other: the placeholders are bound in this order
        const QString left = nodeSql(*node.left, resolve, binds);
        const QString right = nodeSql(*node.right, resolve, binds);
        // Each link gets its own parentheses, so SQL's precedence cannot regroup the tree. The
        // single arg() call fills all places in one pass; chained calls would also replace a %2
        // that came in with a field name.
        return QStringLiteral("(%1 %2 %3)")
            .arg(left,
                 node.kind == Filter::Node::And ? QStringLiteral("AND") : QStringLiteral("OR"),
                 right);
    }
    case Filter::Node::Not:
        // SQL's three-valued logic applies: where a field is NULL, both a = 5 and its negation are
        // NULL, so neither finds the row.
        return QStringLiteral("(NOT %1)").arg(nodeSql(*node.left, resolve, binds));
    case Filter::Node::Blank:
    case Filter::Node::NotBlank:
    case Filter::Node::Compare:
        break;
    }
    const FieldDef* def = resolve(node.field);
    if (!def)
        throw DatabaseError(
            QStringLiteral("Das Feld '%1' im Filter wurde nicht gefunden").arg(node.field));
    // The name comes from the resolved definition, not from the filter's spelling.
    const QString column = Database::quoted(def->name);
    if (node.kind == Filter::Node::Blank)
        return column + QStringLiteral(" IS NULL");
    if (node.kind == Filter::Node::NotBlank)
        return column + QStringLiteral(" IS NOT NULL");
    // empty text stands for an empty field, which the store keeps as NULL
    if (node.value.isEmpty()) {
        // In SQL a comparison with NULL by = or <> is not true for any row, hence the IS forms.
        if (node.op == QLatin1String("="))
            return column + QStringLiteral(" IS NULL");
        if (node.op == QLatin1String("<>"))
            return column + QStringLiteral(" IS NOT NULL");
    }
    // Converted by the field's type, so a number field is compared with a number rather than with
    // text. The operator can stand in the SQL itself because tokenize() and fromConditions() let
    // through only =, <>, <, >, <= and >=. For example, Nr >= 5 gives the quoted column followed
    // by >= ? and one bind.
    binds.append(storedValueFromText(*def, node.value));
    return QStringLiteral("%1 %2 ?").arg(column, node.op);
}

} // namespace

QString Filter::toSql(const Resolver& resolve, QVariantList& binds) const
{
    // An empty result means no restriction, so the caller must not put a WHERE before it. Values
    // are appended to binds without clearing it; what the caller put there earlier stays in front.
    if (!root_)
        return {};
    return nodeSql(*root_, resolve, binds);
}

} // namespace engine
