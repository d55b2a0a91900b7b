/*
 * Cuts the source text into tokens, one look-ahead at a time. scan() skips blanks and picks a
 * scanner by the first character; that scanner sets the kind and either grows the look-ahead's
 * view through take() or, for quoted and bracketed text, fills its value and records the span
 * apart. Scanners stop with the first character they do not use in m_ch, where the next scan
 * begins. Scanning a comment is the exception, as it clears m_ch.
 */
#include "maths/language/kelm_mathlexer.h"

#include "xml/kelm_parserchars.h"
#include "xml/kelm_parserutf8.h"

namespace kelm::parsers {

using vlx::MathOp;

const SymbolTrie& mathOperators()
{
    // The numbers are MathOp values: scanOperator() casts them straight back, so they must stay in
    // step with that enumeration. An entry with 0 would be ignored there, because 0 counts as no
    // operator.
    static const SymbolTrie table{
        {"(", 64},  {")", 65},  {">>=", 44}, {"<<=", 43}, {"+=", 39}, {"-=", 40}, {"*=", 41}, {"/=", 42},
        {"%=", 45}, {"&=", 46}, {"^=", 48},  {"|=", 47},  {">>", 11}, {"<<", 10}, {"&&", 17}, {"||", 18},
        {"<=", 24}, {">=", 23}, {"==", 19},  {"!=", 20},  {";", 72},  {",", 66},  {":", 71},  {"=", 38},
        {"&", 14},  {"!", 4},   {"~", 5},    {"-", 7},    {"+", 6},   {"*", 8},   {"**", 13}, {"/", 9},
        {"%", 12},  {"<", 22},  {">", 21},   {"^", 16},   {"|", 15},  {"?", 73},
    };
    return table;
}

const SymbolTrie& mathKeywords()
{
    static const SymbolTrie table{{"layer", 51}};
    return table;
}

namespace {

// Built at start-up, before any parsing thread could race to build them.
[[maybe_unused]] const SymbolTrie& OperatorsAtStart = mathOperators();
[[maybe_unused]] const SymbolTrie& KeywordsAtStart = mathKeywords();

bool isIdentifierStart(char32_t c)
{
    // Only ASCII letters qualify, so an accented letter outside quotes or brackets ends up in
    // scanOperator() and becomes an Invalid token.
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

// Whether c continues the numeric literal text. Once the text is "0x", only hexadecimal digits
// follow: an exponent or a sign there would split or swallow hexadecimal digits "e" and "E".
bool continuesNumber(std::string_view text, char32_t c)
{
    if (startsHexadecimal(text))
        return isHexDigit(c);
    // A sign belongs to the number only directly after the exponent letter. "1.5e-3" is therefore
    // one token, while in "1-2" the text is "1" when the minus comes, so the number ends and the
    // minus is scanned as an operator.
    if (c == '+' || c == '-')
        return !text.empty() && (text.back() == 'e' || text.back() == 'E');
    if (isDigit(c))
        return true;
    if (c == '.')
        return text.find('.') == std::string_view::npos;
    if (c == 'e' || c == 'E')
        return text.find_first_of("eE") == std::string_view::npos;
    if (c == 'x' || c == 'X')
        return text == "0";
    return false;
}

} // namespace

MathLexer::MathLexer(SourceReader& reader, Reporter* reporter)
    : Lexer(reader, reporter, MathOp::EndInclude)
{
    next();
}

bool MathLexer::advance()
{
    // The spans move before next() runs, because scanning the new look-ahead may write
    // m_lookaheadSpan. Clearing it matters too: tokens without a span of their own must find it
    // empty, so that lookaheadSpan() falls back to their view.
    m_currentSpan = m_lookaheadSpan;
    m_lookaheadSpan = SourceView();
    return next();
}

bool MathLexer::atEnd() const
{
    return m_lookahead.kind == MathOp::Invalid && readerAtEnd();
}

bool MathLexer::take()
{
    extendView(m_lookahead.view);
    return readChar();
}

bool MathLexer::scan()
{
    while (isAsciiSpace(m_ch))
        if (!readChar())
            return false;
    if (m_ch == 0)
        return false;
    if (m_ch == '"')
        scanQuoted(MathOp::DoubleQuotedString);
    else if (m_ch == '#')
        scanComment();
    else if (m_ch == '$')
        scanVariable();
    else if (m_ch == '\'')
        scanQuoted(MathOp::SingleQuotedString);
    else if (isDigit(m_ch))
        scanNumber();
    else if (m_ch == '@' || isIdentifierStart(m_ch))
        scanIdentifier();
    else if (m_ch == '[')
        scanUnits();
    else
        scanOperator();
    return true;
}

void MathLexer::scanComment()
{
    m_lookahead.kind = MathOp::Comment;
    while (m_ch != 0 && !isLineBreak(m_ch))
        take();
    // The line break is consumed: the next scan starts on the following line.
    m_ch = 0;
}

void MathLexer::scanIdentifier()
{
    m_lookahead.kind = MathOp::Identifier;
    const bool leadingAt = m_ch == '@';
    if (take() && leadingAt && isIdentifierStart(m_ch))
        take();
    // A lone "@" is a complete identifier and takes no digits: "@1" gives the identifier "@" and
    // then the number 1, whereas "@a1" is a single token.
    if (!leadingAt || m_lookahead.view.size() > 1)
        while (m_ch != 0 && isIdentifierChar(m_ch) && take()) {
        }
    const auto [entry, end] = mathKeywords().longestMatch(m_lookahead.view.text());
    // The match must reach the end of the identifier. For "layers" the trie finds "layer", which
    // ends one character early, so the token stays an Identifier.
    if (entry != nullptr && end == m_lookahead.view.last())
        m_lookahead.kind = static_cast<MathOp>(entry->symbol());
}

void MathLexer::scanVariable()
{
    if (!take())
        syntaxError("Unexpected end of input in variable name / input variable index", location(m_lookahead.view));
    // The first character after "$" decides the kind: "$12" is an input variable, "$a1" a named
    // variable. In "$1a" the token ends after "$1" and "a" starts the next one.
    if (isDigit(m_ch)) {
        m_lookahead.kind = MathOp::InputVariable;
        while (isDigit(m_ch) && take()) {
        }
    } else if (isIdentifierStart(m_ch)) {
        m_lookahead.kind = MathOp::Variable;
        while (isIdentifierChar(m_ch) && take()) {
        }
    } else {
        syntaxError("Invalid character in variable name / input variable index", location(m_lookahead.view));
    }
}

void MathLexer::scanQuoted(MathOp kind)
{
    m_lookahead.kind = kind;
    const char32_t quote = m_ch;
    const char* start = m_charPosition;
    std::string& value = m_lookahead.value;
    readChar();
    // The view is emptied so that the token's text is the decoded value, which can differ from the
    // source once escapes are resolved.
    m_lookahead.view = SourceView();
    value.clear();
    while (m_ch != 0 && m_ch != quote) {
        if (m_ch == '\\') {
            if (!readChar())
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
    m_lookaheadSpan = SourceView(start, m_consumedEnd);
}

void MathLexer::scanUnits()
{
    m_lookahead.kind = MathOp::Units;
    const char* start = m_charPosition;
    std::string& value = m_lookahead.value;
    readChar();
    m_lookahead.view = SourceView();
    value.clear();
    while (m_ch != 0 && m_ch != ']') {
        appendUtf8(m_ch, value);
        readChar();
    }
    // The span is needed for the error below, before the closing bracket has been read past, hence
    // m_charEnd, the end of the bracket itself. In scanQuoted() the quote is already consumed at
    // this point.
    m_lookaheadSpan = SourceView(start, m_ch == ']' ? m_charEnd : m_consumedEnd);
    if (value.empty())
        syntaxError("Empty units expression", location(m_lookaheadSpan));
    if (m_ch == ']')
        readChar();
}

// Takes the longest operator by reading on while the text can still grow into one, remembering the
// last complete match. For "<5", "<" matches and resume points at "5"; since "<=" and "<<" are
// possible, "<5" is tried, fails, and the reader goes back to "5" with the view cut to "<".
void MathLexer::scanOperator()
{
    const SymbolTrie& operators = mathOperators();
    const char* resume = m_charPosition;
    SourceView saved = m_lookahead.view;
    m_lookahead.kind = MathOp::Invalid;
    const char* here = resume;
    for (;;) {
        extendView(m_lookahead.view);
        const std::string_view text = m_lookahead.view.text();
        const auto [entry, end] = operators.longestMatch(text);
        const bool read = readChar();
        // Past the end of the input the next token would start at the text's end.
        here = read ? m_charPosition : m_charEnd;
        if (entry != nullptr && entry->symbol() != 0 && end == text.data() + text.size()) {
            resume = here;
            m_lookahead.kind = static_cast<MathOp>(entry->symbol());
            saved = m_lookahead.view;
        }
        if (!read || !operators.isPrefix(text))
            break;
    }
    // Nothing was read beyond the operator, so m_ch already holds the next token's first character
    // and no seek is needed.
    if (resume == here)
        return;
    // Characters read after the last complete operator belong to the next token.
    m_lookahead.view = saved;
    if (ok() && reader().seek(resume))
        readChar();
}

void MathLexer::scanNumber()
{
    // A plain decimal such as "12" is Real; it takes a suffix to make it Integer ("12i") or
    // Unsigned ("12u"). Hexadecimal literals are Integer from the start, and there "f" is a digit,
    // not a suffix.
    m_lookahead.kind = MathOp::Real;
    while (take() && continuesNumber(m_lookahead.view.text(), m_ch)) {
    }
    const std::string_view text = m_lookahead.view.text();
    if (m_ch != 0) {
        if (startsHexadecimal(text)) {
            m_lookahead.kind = MathOp::Integer;
            if (m_ch == 'u' || m_ch == 'U') {
                m_lookahead.kind = MathOp::Unsigned;
                take();
            } else if (m_ch == 'i' || m_ch == 'I') {
                take();
            }
        } else if (text.find_first_of(".eE") != std::string_view::npos) {
            if (m_ch == 'f' || m_ch == 'F')
                take();
            else if (isOneOf(m_ch, "IUiu"))
                syntaxError("Invalid suffix on floating point number", location(m_lookahead.view));
        } else if (m_ch == 'f' || m_ch == 'F') {
            take();
        } else if (m_ch == 'u' || m_ch == 'U') {
            m_lookahead.kind = MathOp::Unsigned;
            take();
        } else if (m_ch == 'i' || m_ch == 'I') {
            m_lookahead.kind = MathOp::Integer;
            take();
        }
    } else if (startsHexadecimal(text)) {
        m_lookahead.kind = MathOp::Integer;
    }
    // A letter still waiting here is glued to the number, as in "12abc". It is taken into the
    // token so that the reported place includes it.
    if (isAsciiLetter(m_ch)) {
        take();
        syntaxError("Invalid character in numeric literal", location(m_lookahead.view));
        m_lookahead.kind = MathOp::Invalid;
    }
}

kelm::String escapeQuotedName(const kelm::String& name)
{
    kelm::String out;
    for (const wchar_t c : name) {
        // The name it's becomes it\'s. Double quotes need no escape within single quotes, since
        // scanQuoted() stops only at the kind of quote that opened the text.
        if (c == L'\'' || c == L'\\')
            out += L'\\';
        out += c;
    }
    return out;
}

} // namespace kelm::parsers
