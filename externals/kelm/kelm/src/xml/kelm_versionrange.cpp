/*
 * Parses a version-range text into a tree of chains, terms and comparisons and tests version texts
 * against that tree. The lexer holds one look-ahead token, which Parser inspects and moves past
 * with next(). The finished tree is kept with its source text in a VersionRangeExprPrivate that is
 * not changed afterwards. VersionRangeExpr::matches trims the version and passes it to the
 * evaluate overloads, which call one another down the tree.
 */
#include "xml/kelm_versionrange.h"

#include "xml/kelm_parserchars.h"
#include "xml/kelm_parserutf8.h"

#include <limits>
#include <optional>
#include <variant>
#include <vector>

namespace kelm {

namespace parsers::lang_version_range {

std::string_view symbolName(Symbol symbol)
{
    // The names stand in the order of the Symbol enumerators, whose values serve as the index, so
    // a new symbol has to be added at the same place in both. The returned views point into this
    // static vector.
    static const std::vector<std::string> names = splitCommaList(
        "Undefined, EndInclude, StringLiteral, IntLiteral, Text, LeftParen, RightParen, LOGICAL_BEGIN, And, Or, "
        "LOGICAL_END, COMPARISON_BEGIN, Le, Ge, Eq, Lt, Gt, COMPARISON_END, Not, Optional, Wild, Expression, "
        "VersionMatcher, LAST");
    const auto index = static_cast<std::size_t>(symbol);
    return index < names.size() ? std::string_view(names[index]) : std::string_view();
}

const SymbolTrie& operators()
{
    static const SymbolTrie table{{"(", LeftParen}, {")", RightParen}, {"&", And}, {"|", Or},
                                  {"<=", Le},       {">=", Ge},        {"=", Eq},  {"!", Not},
                                  {"<", Lt},        {">", Gt},         {"?", Optional}, {"*", Wild}};
    return table;
}

namespace {

// Has to hold the first character of every entry in operators(), because scan chooses the operator
// branch by this set.
constexpr const char* OperatorCharacters = "()&|<>=!?*";

bool endsText(char32_t c)
{
    // A blank does not end an unquoted text: "beta 2" gives the Text "beta ", blank included, and
    // then the number 2.
    return c == 0 || isDigit(c) || isOneOf(c, OperatorCharacters) || c == '\'' || c == '"';
}

} // namespace

VersionRangeLexer::VersionRangeLexer(SourceReader& reader, Reporter* reporter)
    : parsers::Lexer<Symbol>(reader, reporter, EndInclude)
{
    // Has to run in this constructor: during the base's, a virtual call would not reach this
    // class's scan.
    next();
}

bool VersionRangeLexer::scan()
{
    while (isAsciiSpace(m_ch))
        if (!readChar())
            return false;
    if (m_ch == 0)
        return false;
    const char* start = m_charPosition;
    bool unquotedText = false;
    if (m_ch == '\'' || m_ch == '"') {
        scanQuoted(m_ch);
    } else if (isDigit(m_ch)) {
        m_lookahead.kind = IntLiteral;
        while (readChar() && isDigit(m_ch)) {
        }
    } else if (isOneOf(m_ch, OperatorCharacters)) {
        // Taking the longest entry makes "<=" one Le instead of Lt followed by Eq.
        m_lookahead.kind = static_cast<Symbol>(matchLongest(operators()));
        return true;
    } else {
        m_lookahead.kind = Text;
        unquotedText = true;
        while (readChar() && !endsText(m_ch)) {
        }
    }
    // For a quoted text the view starts at the opening quote, while the value holds the resolved
    // characters alone.
    m_lookahead.view = SourceView(start, m_consumedEnd);
    // Every Text carries its text as value, so that a component reads quoted and unquoted alike.
    if (unquotedText)
        m_lookahead.value = std::string(m_lookahead.view.text());
    return true;
}

void VersionRangeLexer::scanQuoted(char32_t quote)
{
    m_lookahead.kind = Text;
    std::string& value = m_lookahead.value;
    readChar();
    // The loop also stops at 0, so a text without its closing quote runs to the end of the input.
    while (m_ch != 0 && m_ch != quote) {
        if (m_ch == '\\') {
            if (!readChar())
                return;
            if (m_ch == '"' || m_ch == '\'' || m_ch == '\\')
                value += static_cast<char>(m_ch);
        } else {
            appendUtf8(m_ch, value);
        }
        readChar();
    }
    if (m_ch == quote)
        readChar();
}

} // namespace parsers::lang_version_range

using namespace parsers::lang_version_range;

namespace {

// One piece of a matcher. number counts only for the kind Number and text only for the kind Text.
struct Component
{
    enum class Kind
    {
        Number,
        Text,
        Optional,
        Wild,
    };

    Kind kind;
    std::uint64_t number = 0;
    std::string text;
};

struct Comparison
{
    // Stays Eq when no operator is written, so "1.5" means "=1.5".
    Symbol op = Eq;
    std::vector<Component> components;
};

// Declared ahead because a chain holds terms and a term may hold a chain; the pointer in Term
// breaks the cycle.
struct Chain;

struct Term
{
    // Toggled by each "!", so "!!1" is not negated.
    bool negated = false;
    std::variant<Comparison, std::unique_ptr<Chain>> content;
};

// terms[i] and the rest are joined by joins[i] (And or Or), right-associatively.
struct Chain
{
    // There is always one term more than there are joins; evaluate relies on this when it indexes
    // terms.
    std::vector<Term> terms;
    std::vector<Symbol> joins;
};

// A run of digits as a number, every digit read; beyond 64 bits it is above every value that
// fits them.
struct ReadNumber
{
    // Has no meaning once beyond64Bits is set; it is then just the part read before the overflow.
    std::uint64_t value = 0;
    // Counts all characters read, including leading zeros and a "0x" prefix.
    std::size_t length = 0;
    bool beyond64Bits = false;
};

// Gives nothing when the text does not start with a digit. "0x" counts as a prefix only before a
// hexadecimal digit: "0x1F" gives 31 with length 4, while "0xg" gives 0 with length 1.
std::optional<ReadNumber> readNumber(std::string_view text)
{
    int base = 10;
    std::size_t at = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        parsers::isHexDigit(static_cast<unsigned char>(text[2]))) {
        base = 16;
        at = 2;
    }
    const auto isDigitOf = [base](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return base == 16 ? parsers::isHexDigit(c) : parsers::isDigit(c);
    };
    ReadNumber number;
    const std::size_t start = at;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    while (at < text.size() && isDigitOf(text[at])) {
        const std::uint64_t digit = parsers::hexDigitValue(static_cast<unsigned char>(text[at]));
        // Tests before multiplying, as the product itself could wrap. After 1844674407370955161 a
        // digit 5 still fits and a 6 does not. The loop goes on after an overflow so that length
        // covers the whole run.
        if (number.beyond64Bits || number.value > (max - digit) / static_cast<std::uint64_t>(base))
            number.beyond64Bits = true;
        else
            number.value = number.value * static_cast<std::uint64_t>(base) + digit;
        ++at;
    }
    if (at == start)
        return std::nullopt;
    number.length = at;
    return number;
}

bool evaluate(const Chain& chain, std::string_view version);

// Walks the components with at as the position reached in the version. The first number that
// differs decides the result: for ">=1.5" and "1.10", the 1 and the "." agree, then 10 is greater
// than 5 and the answer is true. A text has to match literally whatever the operator is.
bool evaluate(const Comparison& comparison, std::string_view version)
{
    const Symbol op = comparison.op;
    std::size_t at = 0;
    for (const Component& component : comparison.components) {
        const std::string_view rest = version.substr(at);
        switch (component.kind) {
        case Component::Kind::Number: {
            // A place without digits does not fit the version.
            const std::optional<ReadNumber> number = readNumber(rest);
            if (!number)
                return false;
            // The expression's numbers all fit 64 bits, so one beyond them is the greater.
            if (number->beyond64Bits || number->value != component.number) {
                const bool greater = number->beyond64Bits || number->value > component.number;
                if (op == Le || op == Lt)
                    return !greater;
                if (op == Ge || op == Gt)
                    return greater;
                return false;
            }
            // Steps over the digits as the version spells them: "05" equals the component 5 and
            // advances by two.
            at += number->length;
            break;
        }
        case Component::Kind::Text:
            if (!rest.starts_with(component.text))
                return false;
            at += component.text.size();
            break;
        // Takes at least one character and then the whole run of the same sort, digits or
        // non-digits. In "01?23" against "1.23" it takes the ".", and 23 is compared next.
        case Component::Kind::Optional: {
            if (rest.empty())
                return false;
            const bool digits = parsers::isDigit(static_cast<unsigned char>(rest.front()));
            while (at < version.size() && parsers::isDigit(static_cast<unsigned char>(version[at])) == digits)
                ++at;
            break;
        }
        // Everything before the "*" was equal, so the rest of the version, even an empty one, is
        // accepted by the operators that include equality. "1.*" matches "1.7" and "1.", but not
        // "1", which lacks the dot.
        case Component::Kind::Wild:
            return op == Le || op == Ge || op == Eq;
        }
    }
    // Reached when no number differed, which a strict comparison does not accept.
    if (op == Lt || op == Gt)
        return false;
    // Characters left over in the version make it unequal, for "<=" and ">=" too: ">=1.5" does not
    // match "1.5.2", whereas ">=1.5*" does.
    return at == version.size();
}

bool evaluate(const Term& term, std::string_view version)
{
    const bool value = std::holds_alternative<Comparison>(term.content)
                           ? evaluate(std::get<Comparison>(term.content), version)
                           : evaluate(*std::get<std::unique_ptr<Chain>>(term.content), version);
    return value != term.negated;
}

// a op (b op (c ...)) without recursing along the chain: each join decides whether the rest
// counts at all.
bool evaluate(const Chain& chain, std::string_view version)
{
    for (std::size_t i = 0;; ++i) {
        const bool value = evaluate(chain.terms[i], version);
        if (i == chain.joins.size())
            return value;
        // The rest of the chain forms one operand, so "a & b | c" means a & (b | c): when a is
        // false the answer is false, even if c is true.
        if (chain.joins[i] == And && !value)
            return false;
        if (chain.joins[i] == Or && value)
            return true;
    }
}

bool isComparisonOperator(Symbol kind)
{
    return kind == Le || kind == Ge || kind == Eq || kind == Lt || kind == Gt;
}

// Also tells parseExpression that a token after a complete term begins another one, as "<" does in
// ">=1 <3", which is read as ">=1 & <3".
bool startsTerm(Symbol kind)
{
    return kind == Not || kind == LeftParen || isComparisonOperator(kind) || kind == IntLiteral || kind == Text ||
           kind == Optional || kind == Wild;
}

// Recursive descent; only parentheses recurse, and no deeper than MaxNesting.
class Parser
{
public:
    explicit Parser(VersionRangeLexer& lexer) : m_lexer(lexer) {}

    // Null means that a problem was raised. The whole input has to be used up: in "1)" the
    // expression ends before the parenthesis, which is then reported as unexpected.
    std::unique_ptr<Chain> parseDocument()
    {
        auto expression = parseExpression(0);
        if (expression == nullptr)
            return nullptr;
        if (lookahead().kind != Undefined) {
            m_lexer.raiseUnexpectedSymbol(lookahead().kind, VersionRangeLexer::tokenText(lookahead()), where());
            return nullptr;
        }
        return expression;
    }

private:
    using Token = VersionRangeLexer::Token;

    const Token& lookahead() const { return m_lexer.lookahead(); }

    parsers::Location where() const
    {
        // At the end of the input there is no token, and no location.
        return lookahead().view.first() == nullptr ? parsers::Location{} : m_lexer.location(lookahead().view);
    }

    void expected(Symbol wanted)
    {
        // Silent once the lexer is no longer ok, so an earlier problem does not bring a second
        // report with it.
        if (m_lexer.ok())
            m_lexer.raiseExpectedSymbol(wanted, lookahead().kind, VersionRangeLexer::tokenText(lookahead()), where());
    }

    std::unique_ptr<Chain> parseExpression(int depth)
    {
        auto expression = std::make_unique<Chain>();
        for (;;) {
            // The reference is used only until the next emplace_back, which may move the terms.
            Term& term = expression->terms.emplace_back();
            if (!parseTerm(term, depth))
                return nullptr;
            const Symbol kind = lookahead().kind;
            if (kind == And || kind == Or) {
                expression->joins.push_back(kind);
                // After a written operator the loop demands another term, so "1 &" fails in
                // parseComparison.
                m_lexer.next();
            } else if (startsTerm(kind)) {
                // The token is not consumed here, since it is itself the start of the next term.
                expression->joins.push_back(And);
            } else {
                return expression;
            }
        }
    }

    bool parseTerm(Term& term, int depth)
    {
        while (lookahead().kind == Not) {
            term.negated = !term.negated;
            m_lexer.next();
        }
        if (lookahead().kind != LeftParen)
            return parseComparison(term.content.emplace<Comparison>());
        // depth is the number of parentheses already open, so 100 levels pass and the next is
        // refused. The limit also bounds the recursion of evaluate and of the tree's destruction,
        // which follow the same nesting.
        if (depth >= VersionRangeExpr::MaxNesting) {
            m_lexer.syntaxError("Parentheses nested deeper than " + std::to_string(VersionRangeExpr::MaxNesting) +
                                    " levels",
                                where());
            return false;
        }
        m_lexer.next();
        auto inner = parseExpression(depth + 1);
        if (inner == nullptr)
            return false;
        if (lookahead().kind != RightParen) {
            expected(RightParen);
            return false;
        }
        m_lexer.next();
        term.content = std::move(inner);
        return true;
    }

    bool parseComparison(Comparison& comparison)
    {
        // parseTerm has already dealt with "!" and "(", so what passes here is an operator or a
        // component. "()" fails at this point.
        if (!startsTerm(lookahead().kind)) {
            expected(parsers::lang_version_range::Expression);
            return false;
        }
        if (isComparisonOperator(lookahead().kind)) {
            comparison.op = lookahead().kind;
            m_lexer.next();
        }
        // Blanks between components do not separate them: "1 .5" builds the same matcher as "1.5".
        for (;;) {
            const Symbol kind = lookahead().kind;
            if (kind == IntLiteral) {
                const std::string_view digits = lookahead().view.text();
                const std::optional<ReadNumber> number = readNumber(digits);
                // No 64-bit value stands for it: comparing a cut value would answer wrongly.
                if (number && number->beyond64Bits) {
                    m_lexer.syntaxError("Integer beyond 64 bits: " + std::string(digits), where());
                    return false;
                }
                comparison.components.push_back({Component::Kind::Number, number ? number->value : 0, {}});
            } else if (kind == Text) {
                comparison.components.push_back({Component::Kind::Text, 0, lookahead().value});
            } else if (kind == Optional) {
                comparison.components.push_back({Component::Kind::Optional, 0, {}});
            } else if (kind == Wild) {
                // "*" closes the matcher. In "1.*2" the 2 therefore starts a new term, joined with
                // And.
                comparison.components.push_back({Component::Kind::Wild, 0, {}});
                m_lexer.next();
                return true;
            } else {
                break;
            }
            m_lexer.next();
        }
        // Reached when an operator stands without a matcher, as in ">=" at the end of the text.
        if (comparison.components.empty()) {
            expected(VersionMatcher);
            return false;
        }
        return true;
    }

    VersionRangeLexer& m_lexer;
};

} // namespace

// Offers no way to change it, which lets copies of VersionRangeExpr share one object. A failed
// parse still has one, with a null expression: text() then returns the source and isEmpty() is
// false, yet nothing matches.
class VersionRangeExprPrivate
{
public:
    VersionRangeExprPrivate(std::string text, std::unique_ptr<Chain> expression)
        : m_text(std::move(text))
        , m_expression(std::move(expression))
    {
    }

    const std::string& text() const noexcept { return m_text; }
    // An expression that failed to parse matches nothing.
    bool matches(std::string_view version) const { return m_expression != nullptr && evaluate(*m_expression, version); }

private:
    std::string m_text;
    std::unique_ptr<Chain> m_expression;
};

VersionRangeExpr::VersionRangeExpr(std::string_view text, parsers::Reporter* reporter)
{
    // Braces, because with parentheses this line would declare a function.
    parsers::SourceReader reader{parsers::SourceView(text)};
    VersionRangeLexer lexer(reader, reporter);
    // Has to be caught before parsing, where a text without tokens would be raised as a missing
    // expression.
    if (lexer.ok() && lexer.lookahead().kind == Undefined)
        return;   // no token at all: the empty expression
    auto expression = Parser(lexer).parseDocument();
    m_private = std::make_shared<const VersionRangeExprPrivate>(std::string(text), std::move(expression));
}

bool VersionRangeExpr::matches(std::string_view version) const
{
    if (m_private == nullptr)
        return false;
    const std::size_t zero = version.find('\0');
    if (zero != std::string_view::npos)
        version = version.substr(0, zero);
    // Trailing white space stays part of the version, so "1.5 " does not match "=1.5".
    while (!version.empty() && parsers::isAsciiSpace(static_cast<unsigned char>(version.front())))
        version.remove_prefix(1);
    return m_private->matches(version);
}

std::string VersionRangeExpr::text() const
{
    return m_private == nullptr ? std::string() : m_private->text();
}

} // namespace kelm
