/*
 * Splits formula text into tokens. scan skips blanks and chooses a reader by the current
 * character; the comment, number and identifier readers grow the token's view with take, while
 * strings set their view at the end and operators are matched against a table. The end-of-include
 * marker becomes a token of its own and also ends strings and comments.
 */
#include "formula/kelm_formulaa2llexer.h"

#include "base/kelm_exception.h"
#include "xml/kelm_parserchars.h"
#include "xml/kelm_parserutf8.h"

#include <vector>

namespace kelm::parsers::lang_formula_a2l {

// The list is indexed by the symbol's value, so it has to keep the order of the Symbol
// enumeration, markers such as OPERATOR_MIN included. A value past the end gives an empty view.
std::string_view symbolName(Symbol symbol)
{
    static const std::vector<std::string> names = splitCommaList(
        "Undefined, EndInclude, Comment, IntLiteral, DoubleLiteral, StringLiteral, Identifier, OPERATOR_MIN, "
        "BRACKET_OPERATOR_MIN, LeftParen, RightParen, BRACKET_OPERATOR_MAX, ShiftRight, ShiftLeft, LogicalAnd, "
        "LogicalOr, LeOp, GeOp, EqOp, NeOp, Comma, Colon, And, Bang, Minus, Plus, Star, Slash, Percent, LtOp, "
        "GtOp, Xor, BitOr, Question, OPERATOR_MAX, KEYWORD_MIN, Sysc, OptionReference, TableReference, "
        "MapReference, ChannelReference, Exists, KEYWORD_MAX, FunctionCall, InputVariable, ObjectReference, "
        "Negate, LogicalNot, Number, Expression, ArgumentList, JumpIfZero, Jump, LAST");
    const auto index = static_cast<std::size_t>(symbol);
    return index < names.size() ? std::string_view(names[index]) : std::string_view();
}

const SymbolTrie& operators()
{
    static const SymbolTrie table{
        {"(", LeftParen}, {")", RightParen}, {">>", ShiftRight}, {"<<", ShiftLeft}, {"&&", LogicalAnd},
        {"||", LogicalOr}, {"<=", LeOp},     {">=", GeOp},       {"==", EqOp},      {"!=", NeOp},
        {",", Comma},     {":", Colon},      {"&", And},         {"!", Bang},       {"-", Minus},
        {"+", Plus},      {"*", Star},       {"/", Slash},       {"%", Percent},    {"<", LtOp},
        {">", GtOp},      {"^", Xor},        {"|", BitOr},       {"?", Question},
    };
    return table;
}

const SymbolTrie& keywords()
{
    static const SymbolTrie table{{"sysc", Sysc},   {"option", OptionReference},   {"table", TableReference},
                                  {"map", MapReference}, {"channel", ChannelReference}, {"exists", Exists}};
    return table;
}

namespace {

// Built at start-up, before any parsing thread could race to build them.
[[maybe_unused]] const SymbolTrie& OperatorsAtStart = operators();
[[maybe_unused]] const SymbolTrie& KeywordsAtStart = keywords();
[[maybe_unused]] const std::string_view NamesAtStart = symbolName(Undefined);

bool isIdentifierStart(char32_t c)
{
    return isAsciiLetter(c) || c == '_';
}

bool isIdentifierChar(char32_t c)
{
    return isIdentifierStart(c) || isDigit(c);
}

bool startsHexadecimal(std::string_view text)
{
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Tells whether c can follow the number text read so far, which must not be empty. In 1.5e-3 the
// point passes as the first one, the e as the first exponent, and the minus because it follows the
// e; in 1-2 the minus ends the number.
bool continuesNumber(std::string_view text, char32_t c)
{
    if (isDigit(c))
        return true;
    if (c == '+' || c == '-')
        return text.back() == 'e' || text.back() == 'E';
    if (c == '.')
        return text.find('.') == std::string_view::npos;
    if (c == 'e' || c == 'E')
        return text.find_first_of("eE") == std::string_view::npos;
    if (c == 'x' || c == 'X')
        return text == "0";
    if (isHexDigit(c))
        return startsHexadecimal(text);
    return false;
}

// A text from a definition may hold the include marker; strings and comments end before it so
// that an included text cannot run on into the text around it.
bool endsRun(char32_t c)
{
    return c == 0 || c == EndOfIncludeMarker;
}

} // namespace

Lexer::Lexer(SourceReader& reader, Reporter* reporter)
    : parsers::Lexer<Symbol>(reader, reporter, EndInclude)
{
    next();
}

Location Lexer::tokenLocation() const
{
    if (m_lookahead.view.first() != nullptr)
        return location(m_lookahead.view.first());
    return charLocation();
}

// Adds the current character first and then reads the next, so on return m_ch is the one behind
// the token so far. False ends the readers' loops.
bool Lexer::take()
{
    extendView(m_lookahead.view);
    return readChar();
}

bool Lexer::scan()
{
    while (isAsciiSpace(m_ch))
        if (!readChar())
            return false;
    if (m_ch == 0)
        return false;
    // The token has an empty view at the marker's place; the marker is consumed so that the next
    // scan goes on behind it.
    if (m_ch == EndOfIncludeMarker) {
        m_lookahead.kind = EndInclude;
        m_lookahead.view = SourceView(m_charPosition, m_charPosition);
        readChar();
        return true;
    }
    if (m_ch == '/')
        readDivideOrComment();
    else if (m_ch == '"' || m_ch == '\'')
        readString();
    else if (isDigit(m_ch))
        readNumber();
    else if (isIdentifierStart(m_ch))
        readIdentifier();
    else
        readOperator();
    return true;
}

void Lexer::readDivideOrComment()
{
    if (m_ch != '/')
        throw kelm::InternalException(L"readDivideOrComment invalid state");
    // A lone "/" at the very end of the text is no token.
    if (!take())
        return;
    if (m_ch == '/') {
        m_lookahead.kind = Comment;
        m_commentKind = CommentKind::Line;
        while (take() && !endsRun(m_ch) && !isLineBreak(m_ch)) {
        }
        if (isLineBreak(m_ch))
            readChar();
    } else if (m_ch == '*') {
        m_lookahead.kind = Comment;
        m_commentKind = CommentKind::Block;
        // Starts false although the opening star is current, so that star cannot also serve as the
        // closing one: slash, star, slash leaves the comment open.
        bool star = false;
        while (take() && !endsRun(m_ch)) {
            if (star && m_ch == '/') {
                take();
                return;
            }
            star = m_ch == '*';
        }
    } else {
        m_lookahead.kind = Slash;
    }
}

// The value receives the decoded text without quotes, while the view covers the raw text with
// them. The opening quote's kind closes the string, so the other kind can stand inside. Text that
// ends too early still gives a string literal holding what was read.
void Lexer::readString()
{
    m_lookahead.kind = StringLiteral;
    const char32_t quote = m_ch;
    const char* start = m_charPosition;
    std::string& value = m_lookahead.value;
    readChar();
    while (!endsRun(m_ch) && m_ch != quote) {
        if (m_ch == '\\') {
            // The character behind a backslash is handled here, so an escaped quote does not end
            // the string; one without an escape value adds nothing.
            if (!readChar() || endsRun(m_ch))
                break;
            if (const char32_t c = escapedCharacter(m_ch); c != 0)
                value += static_cast<char>(c);
        } else {
            appendUtf8(m_ch, value);
        }
        readChar();
    }
    if (m_ch == quote)
        readChar();
    m_lookahead.view = SourceView(start, m_consumedEnd);
}

void Lexer::readNumber()
{
    while (take() && continuesNumber(m_lookahead.view.text(), m_ch)) {
    }
    const std::string_view text = m_lookahead.view.text();
    // A letter directly behind the number spoils it: 12ab gives the view 12, kind Undefined and an
    // error at the a.
    if (isAsciiLetter(m_ch)) {
        m_lookahead.kind = Undefined;
        syntaxError("Invalid character in numeric literal", charLocation());
        return;
    }
    // Hexadecimal is tested first because its digits may include e: 0x1e is an integer, 1e3 a
    // double.
    if (text.find_first_of("xX") != std::string_view::npos)
        m_lookahead.kind = IntLiteral;
    else if (text.find_first_of(".eE") != std::string_view::npos)
        m_lookahead.kind = DoubleLiteral;
    else
        m_lookahead.kind = IntLiteral;
}

void Lexer::readIdentifier()
{
    m_lookahead.kind = Identifier;
    while (take() && isIdentifierChar(m_ch)) {
    }
    const std::string_view text = m_lookahead.view.text();
    // The match may cover just a prefix, so it has to reach the end of the identifier: map is a
    // keyword, mapping is not.
    const auto [entry, end] = keywords().longestMatch(text);
    if (entry != nullptr && end == text.data() + text.size()) {
        m_lookahead.kind = static_cast<Symbol>(entry->symbol());
        return;
    }
    // X12 is an input variable, and so is a lone X, as no other character follows it; X1a stays an
    // identifier.
    if (text[0] == 'X' && text.find_first_not_of("0123456789", 1) == std::string_view::npos)
        m_lookahead.kind = InputVariable;
}

void Lexer::readOperator()
{
    const char* at = m_charPosition;
    const char* atEnd = m_charEnd;
    // The longest entry wins, so >= is one GeOp and not a GtOp with a rest. A single = has no
    // entry and ends up Undefined.
    m_lookahead.kind = static_cast<Symbol>(matchLongest(operators()));
    // No operator starts here: the token is that one character, which stays current, so nothing
    // after it is read.
    if (m_lookahead.kind == Undefined)
        m_lookahead.view = SourceView(at, atEnd);
}

} // namespace kelm::parsers::lang_formula_a2l
