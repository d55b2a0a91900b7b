/*
 * Turns relaxed JSON text into tokens and lets a caller either ask for what it expects or take one
 * event after another. scan and its helpers fill the base's look-ahead; advance moves the oldest
 * unread token into m_event, so two tokens beyond the current event are in view. Values, keys and
 * brackets go through tryScalar, key, openScope and closeScope, which share m_scopes and
 * m_afterKey to know what may come next. A try that fails consumes nothing, so required can report
 * the look-ahead as the token that did not fit. Once ok() is false no further token is consumed.
 */
#include "xml/kelm_jsonparser.h"

#include "xml/kelm_parserchars.h"
#include "xml/kelm_parserutf8.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <stdexcept>

namespace kelm::parsers {

namespace lang_jsonx {

// The enum value is the index into the table, so the names must keep the order of Symbol: Comma is
// 12 and finds the thirteenth name. A negative value becomes a huge index and gives the empty
// view. The returned views stay valid because the list is static.
std::string_view symbolName(Symbol symbol)
{
    static const std::vector<std::string> names = splitCommaList(
        "Undefined, EndInclude, Comment, IntegerLiteral, DoubleLiteral, StringLiteral, Identifier, OPERATOR_MIN, "
        "BeginObject, EndObject, BeginArray, EndArray, Comma, Colon, OPERATOR_MAX, KEYWORD_MIN, True, False, Null, "
        "KEYWORD_MAX, Key, NumericLiteral, StringLiteralOrNumber, StringLiteralOrObject, ObjectOrArray, Value, LAST");
    const auto index = static_cast<std::size_t>(symbol);
    return index < names.size() ? std::string_view(names[index]) : std::string_view();
}

const SymbolTrie& keywords()
{
    static const SymbolTrie table{{"true", True}, {"false", False}, {"null", Null}};
    return table;
}

const SymbolTrie& punctuation()
{
    static const SymbolTrie table{{"{", BeginObject}, {"}", EndObject}, {"[", BeginArray},
                                  {"]", EndArray},    {",", Comma},     {":", Colon}};
    return table;
}

namespace {

bool startsWord(char32_t c)
{
    return isAsciiLetter(c) || c == '_' || c == '$';
}

// These are the characters scanWord takes after the first one. The two must agree, or a text that
// isIdentifier accepts could be read back as several tokens; font-size is one word.
bool continuesWord(char32_t c)
{
    return startsWord(c) || isDigit(c) || c == '-' || c == '.';
}

} // namespace

// Only characters are checked, so keywords pass as well: null gives true here although scanWord
// reads it as Null.
bool isIdentifier(std::string_view text)
{
    if (text.empty() || !startsWord(static_cast<unsigned char>(text.front())))
        return false;
    for (const char ch : text.substr(1))
        if (!continuesWord(static_cast<unsigned char>(ch)))
            return false;
    return true;
}

} // namespace lang_jsonx

using namespace lang_jsonx;

namespace {

constexpr char32_t Backtick = 0x60;

// Judges by the letters alone, not by whether the text is a valid number: 12 is an integer, 1e5 a
// double, and 12px an integer because of its x.
Symbol numberKind(std::string_view text)
{
    // The base letters are looked for first because e is also a hexadecimal digit: 0x1E would
    // otherwise count as a double.
    if (text.find_first_of("xXbBoO") != std::string_view::npos)
        return IntegerLiteral;
    if (text.find_first_of(".eE") != std::string_view::npos)
        return DoubleLiteral;
    return IntegerLiteral;
}

bool isHighSurrogate(std::uint32_t value)
{
    return value >= 0xD800 && value <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t value)
{
    return value >= 0xDC00 && value <= 0xDFFF;
}

} // namespace

JsonParser::JsonParser(SourceReader& reader, Reporter* reporter)
    : Lexer(reader, reporter, EndInclude)
{
}

void JsonParser::start()
{
    if (m_started)
        return;
    m_started = true;
    // Each call moves the pipeline one token on: the first fills the base's look-ahead, the second
    // shifts that token into m_current and scans the one after it.
    lexNext();
    lexNext();
}

void JsonParser::requireStarted() const
{
    if (!m_started)
        throw std::logic_error("Must call start() on the JSON parser");
}

void JsonParser::lexNext()
{
    Lexer::next();
}

void JsonParser::advance()
{
    // The token is moved out, so lexNext has to follow at once; in between, lookahead() would show
    // a moved-from token.
    m_event = std::move(m_current);
    lexNext();
}

// Commas are optional, so one after a value is dropped here and its absence is not a problem. Only
// one goes: in [1,,2] the second comma stays as the look-ahead, and next reports it because no
// value starts there.
void JsonParser::afterValue()
{
    if (!m_scopes.empty() && lookahead().kind == Comma)
        lexNext();
}

// Only the colon behind it tells a key from a string or identifier value, which is why the parser
// needs a second token in view.
bool JsonParser::keyAhead() const
{
    return following().kind == Colon;
}

// Works on bare tokens: it neither drops a following comma nor touches m_afterKey and m_scopes, so
// a caller that takes brackets or values this way must keep track by itself.
bool JsonParser::accept(Symbol kind)
{
    if (!ok())
        return false;
    requireStarted();
    if (lookahead().kind != kind)
        return false;
    advance();
    return true;
}

bool JsonParser::isScalarSymbol(Symbol kind)
{
    switch (kind) {
    case IntegerLiteral:
    case DoubleLiteral:
    case StringLiteral:
    case Identifier:
    case True:
    case False:
    case Null:
        return true;
    default:
        return false;
    }
}

bool JsonParser::tryScalar(Symbol kind)
{
    if (!ok())
        return false;
    requireStarted();
    if (!isScalarSymbol(kind) || lookahead().kind != kind || keyAhead())
        return false;
    // The value a key was waiting for has come. Left set, the flag would make closeScope refuse
    // the closing bracket.
    m_afterKey = false;
    advance();
    afterValue();
    return true;
}

bool JsonParser::tryNumber()
{
    return tryScalar(IntegerLiteral) || tryScalar(DoubleLiteral);
}

bool JsonParser::tryNull()
{
    return tryScalar(Null);
}

bool JsonParser::tryValue()
{
    if (!ok())
        return false;
    requireStarted();
    if (isScalarSymbol(lookahead().kind))
        return tryScalar(lookahead().kind);
    return beginArray() || beginObject();
}

bool JsonParser::expectValue()
{
    return required(tryValue(), Value);
}

bool JsonParser::expectNumber()
{
    return required(tryNumber(), NumericLiteral);
}

bool JsonParser::key(std::string_view name)
{
    if (!ok())
        return false;
    requireStarted();
    const Symbol kind = lookahead().kind;
    if ((kind != StringLiteral && kind != Identifier) || tokenText(lookahead()) != name || !keyAhead())
        return false;
    // Must be noted before the event's kind is overwritten with Key below, as the kind no longer
    // tells a quoted key from a bare one.
    m_stringKey = kind == StringLiteral;
    // In {"a": 1} the look-ahead is "a" and the colon follows it. This call makes "a" the event
    // and the colon the look-ahead; the lexNext below then leaves 1 as the look-ahead, ready for a
    // value read.
    advance();
    m_event.kind = Key;
    m_afterKey = true;
    lexNext();   // the colon
    return true;
}

bool JsonParser::tryKey()
{
    if (!ok())
        return false;
    requireStarted();
    const Symbol kind = lookahead().kind;
    if ((kind != StringLiteral && kind != Identifier) || !keyAhead())
        return false;
    return key(std::string(tokenText(lookahead())));
}

bool JsonParser::expectKey()
{
    return required(tryKey(), Key);
}

bool JsonParser::openScope(Symbol bracket, bool object)
{
    if (!ok())
        return false;
    requireStarted();
    if (lookahead().kind != bracket)
        return false;
    // Tested before the bracket is consumed: with 512 scopes open, the 513th bracket is refused
    // and nothing is pushed.
    if (m_scopes.size() >= MaxDepth) {
        syntaxError("Nesting deeper than " + std::to_string(MaxDepth) + " levels", tokenLocation(lookahead()));
        return false;
    }
    advance();
    // The container is itself the value of the key before it; without this reset {a: {}} could not
    // be closed.
    m_afterKey = false;
    m_scopes.push_back(object);
    return true;
}

bool JsonParser::beginObject()
{
    return openScope(BeginObject, true);
}

bool JsonParser::beginArray()
{
    return openScope(BeginArray, false);
}

bool JsonParser::expectBeginObject()
{
    return required(beginObject(), BeginObject);
}

bool JsonParser::expectBeginArray()
{
    return required(beginArray(), BeginArray);
}

bool JsonParser::closeScope(Symbol bracket)
{
    // Both {a: } and {a: ,} are reported at the bracket. Before any other token the close just
    // fails, and the report is left to next or the expect operation that called.
    if (m_afterKey) {
        // The value after the key is missing.
        if (lookahead().kind == bracket)
            raiseUnexpectedSymbol(bracket, tokenText(lookahead()), tokenLocation(lookahead()));
        else if (lookahead().kind == Comma && following().kind == bracket)
            raiseUnexpectedSymbol(bracket, tokenText(following()), tokenLocation(following()));
        return false;
    }
    // False without a problem means only that the scope goes on, so a loop can ask for the end
    // before each member.
    if (lookahead().kind != bracket)
        return false;
    advance();
    afterValue();
    m_scopes.pop_back();
    return true;
}

bool JsonParser::endObject()
{
    if (!ok())
        return true;
    requireStarted();
    if (!inObject()) {
        syntaxError("endObject called when not within object scope", tokenLocation(lookahead()));
        return false;
    }
    return closeScope(EndObject);
}

bool JsonParser::endArray()
{
    if (!ok())
        return true;
    requireStarted();
    if (!inArray()) {
        syntaxError("endArray called when not within array scope", tokenLocation(lookahead()));
        return false;
    }
    return closeScope(EndArray);
}

bool JsonParser::expectEndObject()
{
    return required(endObject(), EndObject);
}

bool JsonParser::expectEndArray()
{
    return required(endArray(), EndArray);
}

bool JsonParser::inObject() const
{
    return !m_scopes.empty() && m_scopes.back();
}

bool JsonParser::inArray() const
{
    return !m_scopes.empty() && !m_scopes.back();
}

bool JsonParser::skipValue()
{
    if (!tryValue())
        return false;
    // Recursion is bounded: openScope refuses containers beyond MaxDepth.
    if (m_event.kind == BeginObject) {
        // For {a: } the inner skipValue returns false and m_afterKey stays set, so expectEndObject
        // reports the missing value.
        while (tryKey())
            skipValue();
        expectEndObject();
    } else if (m_event.kind == BeginArray) {
        // The loop ends at the closing bracket as well as at a token that starts no value;
        // expectEndArray tells the two apart.
        while (skipValue()) {
        }
        expectEndArray();
    }
    return true;
}

bool JsonParser::next()
{
    start();
    if (!ok()) {
        m_event = JsonToken{};
        return false;
    }
    bool stepped = false;
    // A scalar at the top level is read only when no token follows it: 42 is accepted, while 42 43
    // is reported at 42. Containers need no such test because they end with their own bracket.
    if (m_scopes.empty())
        stepped = following().kind == Undefined ? tryValue() : (beginObject() || beginArray());
    else if (inObject())
        stepped = (m_afterKey ? tryValue() : tryKey()) || endObject();
    else
        stepped = tryValue() || endArray();
    // endObject and endArray answer true after a problem, so stepped alone does not prove that an
    // event was read.
    if (stepped && ok())
        return true;
    // Nothing fitted and nothing has been reported yet. An Undefined look-ahead with no scope open
    // is the ordinary end and returns false without a problem.
    if (ok()) {
        if (lookahead().kind != Undefined) {
            raiseUnexpectedSymbol(lookahead().kind, tokenText(lookahead()), tokenLocation(lookahead()));
        } else if (!m_scopes.empty()) {
            const char* reached = m_consumedEnd;
            syntaxError(inObject() ? "Unexpected end of input, expected }" : "Unexpected end of input, expected ]",
                        location(reached));
        }
    }
    m_event = JsonToken{};
    return false;
}

bool JsonParser::expectEndOfText()
{
    start();
    if (!ok())
        return false;
    if (lookahead().kind != Undefined) {
        raiseUnexpectedSymbol(lookahead().kind, tokenText(lookahead()), tokenLocation(lookahead()));
        return false;
    }
    // The lexer stops quietly at a character that starts no token, and takes a zero byte for
    // the end of the input; only the end of the text itself is the end here.
    const SourceFile* file = reader().currentFile();
    if (file == nullptr)
        return true;
    std::string_view rest;
    // A character that starts no token is shown whole, from m_charPosition to m_charEnd, and a
    // zero byte as one byte. With the reader at its end, a gap between the place where the
    // characters stopped and the end of the file is reported by its first byte.
    if (m_ch != 0 || !reader().atEnd())
        rest = std::string_view(m_charPosition, m_ch != 0 ? static_cast<std::size_t>(m_charEnd - m_charPosition) : 1);
    else if (const char* stop = m_charFile != nullptr ? m_charEnd : file->begin(); stop != file->end())
        rest = std::string_view(stop, 1);
    if (rest.empty())
        return true;
    raiseUnexpectedSymbol(Undefined, rest, location(rest.data()));
    return false;
}

std::int32_t JsonParser::lineOf(const JsonToken& token) const
{
    return token.view.first() == nullptr ? 0 : location(token.view.first()).line;
}

void JsonParser::rejectCurrent(const std::string& message)
{
    syntaxError(message, tokenLocation(m_event));
}

void JsonParser::reportError(const std::string& message, ErrorCode code)
{
    LexerCore::reportError(parsers::Token{code, tokenLocation(m_event), message});
}

// The saved pointers lead into the reader's text, so a bookmark is of use only with the same
// reader and while that text lives. Whether comments are skipped is not part of it.
JsonParser::Bookmark JsonParser::saveBookmark() const
{
    Bookmark mark;
    mark.m_set = true;
    if (!reader().atEnd()) {
        mark.m_readerPosition = reader().currentPosition();
        mark.m_readerFile = reader().currentFile();
    }
    mark.m_ch = m_ch;
    mark.m_charPosition = m_charPosition;
    mark.m_charEnd = m_charEnd;
    mark.m_consumedEnd = m_consumedEnd;
    mark.m_charFile = m_charFile;
    mark.m_current = m_current;
    mark.m_lookahead = m_lookahead;
    mark.m_event = m_event;
    mark.m_scopes = m_scopes;
    mark.m_afterKey = m_afterKey;
    mark.m_stringKey = m_stringKey;
    mark.m_started = m_started;
    return mark;
}

void JsonParser::restoreBookmark(const Bookmark& mark)
{
    if (!ok())
        return;
    const auto& files = reader().files();
    // An empty bookmark leads back to before start, so start or next has to read the first two
    // tokens again.
    if (mark.empty()) {
        m_current = JsonToken{};
        m_lookahead = JsonToken{};
        m_event = JsonToken{};
        m_scopes.clear();
        m_afterKey = false;
        m_stringKey = false;
        m_started = false;
        m_charFile = nullptr;
        m_charPosition = m_charEnd = m_consumedEnd = nullptr;
        m_ch = 0;
        if (files == nullptr || files->size() == 0)
            return;
        const SourceFile& first = files->at(0);
        if (first.size() == 0) {
            // Nothing to read: step the reader past its end.
            reader().abandon();
            return;
        }
        reader().seek(first.begin());
        // scan looks at m_ch before it reads anything and takes zero for the end, so the first
        // character has to be loaded here.
        readChar();
        return;
    }
    if (mark.m_readerPosition != nullptr) {
        reader().seek(mark.m_readerPosition);
    } else if (mark.m_charFile != nullptr && mark.m_charFile->size() > 0) {
        // The reader was past the text's end: read its last byte again and step over it.
        reader().seek(mark.m_charFile->end() - 1);
        while (!reader().atEnd())
            reader().advance();
    } else {
        reader().abandon();
    }
    // The reader stands beyond the saved tokens, so the character in hand and both tokens are put
    // back as they were instead of being scanned again.
    m_ch = mark.m_ch;
    m_charPosition = mark.m_charPosition;
    m_charEnd = mark.m_charEnd;
    m_consumedEnd = mark.m_consumedEnd;
    m_charFile = mark.m_charFile;
    m_current = mark.m_current;
    m_lookahead = mark.m_lookahead;
    m_event = mark.m_event;
    m_scopes = mark.m_scopes;
    m_afterKey = mark.m_afterKey;
    m_stringKey = mark.m_stringKey;
    m_started = mark.m_started;
}

namespace {

double cNumber(std::string_view text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char buffer[64];
    // copy writes no terminator, so one byte is held back for the zero that strtod_l needs. The
    // conversion takes the longest number at the start: 12px gives 12 and abc gives 0.
    const std::size_t length = std::min<std::size_t>(text.size(), sizeof buffer - 1);
    text.copy(buffer, length);
    buffer[length] = 0;
    return strtod_l(buffer, nullptr, cLocale);
}

} // namespace

double JsonParser::tokenAsDouble() const
{
    switch (m_event.kind) {
    case IntegerLiteral:
    case DoubleLiteral:
        return cNumber(tokenText(m_event));
    case StringLiteral:
        return cNumber(m_event.value);
    case True:
        return 1.0;
    case False:
    case Null:
        return 0.0;
    // Bare identifiers and keys end here, so the word abc gives NaN while the quoted string "abc"
    // gives 0.
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

bool JsonParser::tokenAsBool() const
{
    switch (m_event.kind) {
    case IntegerLiteral:
    case DoubleLiteral:
        return tokenAsDouble() != 0.0;
    case True:
        return true;
    // Strings count as false whatever they hold, "true" and "1" included.
    default:
        return false;
    }
}

bool JsonParser::required(bool found, Symbol wanted)
{
    if (!found && ok())
        raiseExpectedSymbol(wanted, lookahead().kind, tokenText(lookahead()), tokenLocation(lookahead()));
    return found;
}

Location JsonParser::tokenLocation(const JsonToken& token) const
{
    return token.view.first() == nullptr ? Location{} : location(token.view);
}

// --- The lexer ---

bool JsonParser::scan()
{
    for (;;) {
        while (isWhitespace(m_ch))
            if (!readChar())
                return false;
        if (m_ch != '#' && m_ch != '/')
            break;
        const char* start = m_charPosition;
        if (skipComment() && !m_skipComments) {
            m_lookahead.kind = Comment;
            m_lookahead.view = SourceView(start, m_consumedEnd);
            return true;
        }
    }
    if (m_ch == 0)
        return false;
    const char* start = m_charPosition;
    if (m_ch == '"' || m_ch == '\'' || m_ch == Backtick) {
        if (!scanString(m_ch))
            return false;
    } else if (isAsciiLetter(m_ch) || m_ch == '_' || m_ch == '$') {
        scanWord();
    } else if (isSign(m_ch) || isDigit(m_ch)) {
        scanNumber();
    } else {
        // A character that is no punctuation gives Undefined and ends the tokens; expectEndOfText
        // later finds it still in m_ch.
        m_lookahead.kind = static_cast<Symbol>(matchLongest(punctuation()));
        return m_lookahead.kind != Undefined;
    }
    m_lookahead.view = SourceView(start, m_consumedEnd);
    return true;
}

bool JsonParser::skipComment()
{
    if (m_ch == '/') {
        if (!readChar())
            return false;
        if (m_ch == '*') {
            // Tells whether the character before was an asterisk. It starts false, so the asterisk
            // that opens the comment cannot also close it, and it stays true through a run of
            // asterisks before the slash.
            bool star = false;
            while (readChar()) {
                if (star && m_ch == '/') {
                    readChar();
                    return true;
                }
                star = m_ch == '*';
            }
            // A block comment without an end runs to the end of the text and still counts as a
            // comment.
            return true;
        }
        // A "/" before anything else is dropped.
        if (m_ch != '/')
            return false;
    }
    while (readChar() && !isLineBreak(m_ch)) {
    }
    return true;
}

void JsonParser::scanWord()
{
    const char* start = m_charPosition;
    while (readChar() && (isAsciiLetter(m_ch) || isDigit(m_ch) || isOneOf(m_ch, "_$-."))) {
    }
    const char* end = m_consumedEnd;
    // A keyword must cover the whole word: in nullable the match null stops after four characters,
    // short of the end, so the word is an Identifier.
    const auto [keyword, matched] = keywords().longestMatch(start, end);
    m_lookahead.kind = keyword != nullptr && matched == end ? static_cast<Symbol>(keyword->symbol()) : Identifier;
}

void JsonParser::scanNumber()
{
    const char* start = m_charPosition;
    char32_t previous = m_ch;
    // Letters are taken in, so 12px stays one token. A sign goes on with the number only right
    // after e or E: 1e-5 is one token, while 1-5 becomes 1 and -5.
    while (readChar() && (isDigit(m_ch) || isAsciiLetter(m_ch) || m_ch == '.' ||
                          (isSign(m_ch) && (previous == 'e' || previous == 'E')))) {
        previous = m_ch;
    }
    const char* end = m_consumedEnd;
    m_lookahead.kind = numberKind(std::string_view(start, static_cast<std::size_t>(end - start)));
}

bool JsonParser::scanString(char32_t delimiter)
{
    m_lookahead.kind = StringLiteral;
    readChar();
    // The end of the input ends the string without a problem.
    while (m_ch != 0) {
        if (m_ch == delimiter) {
            readChar();
            return true;
        }
        if (m_ch == '\\') {
            scanEscape();
            if (!ok())
                return false;
            // scanEscape has already moved to the first character after the escape; the readChar
            // below would lose it.
            continue;
        }
        if (isLineFeed(m_ch) && delimiter != Backtick) {
            syntaxError("Newline character encountered in non-backtick delimited string.", location(m_charPosition));
            return false;
        }
        // Inside backticks a carriage return is dropped, so a line ending of two characters
        // arrives as a single line feed.
        if (isCarriageReturn(m_ch)) {
            if (delimiter != Backtick) {
                syntaxError("Carriage return character encountered in non-backtick delimited string.",
                            location(m_charPosition));
                return false;
            }
        } else {
            appendUtf8(m_ch, m_lookahead.value);
        }
        readChar();
    }
    return true;
}

void JsonParser::scanEscape()
{
    if (!readChar())
        return;
    std::string& value = m_lookahead.value;
    switch (m_ch) {
    case '"':
    case '/':
    case '\\':
    case Backtick:
        value += static_cast<char>(m_ch);
        break;
    case 'b': value += '\b'; break;
    case 'f': value += '\f'; break;
    case 'n': value += '\n'; break;
    case 'r': value += '\r'; break;
    case 't': value += '\t'; break;
    case '\n':
        break;   // the string goes on on the next line
    case '\r':
        if (readChar() && m_ch == '\n')
            readChar();
        // m_ch is already on the next unread character, so the readChar at the end of the method
        // must not run. The same holds for the u escape.
        return;
    case 'u': {
        std::uint32_t codePoint = scanHexEscape();
        if (!ok())
            return;
        // A high surrogate joins with a following \u low surrogate into one character; any
        // other surrogate is refused by appendUtf8.
        if (isHighSurrogate(codePoint) && m_ch == '\\' && readChar() && m_ch == 'u') {
            const std::uint32_t low = scanHexEscape();
            if (!ok())
                return;
            // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. If the second
            // value is no low surrogate, codePoint stays the lone high one and is refused below.
            if (isLowSurrogate(low))
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(codePoint, value);
        return;
    }
    default:
        syntaxError(std::string("Unknown escape sequence \\") + toNarrowChar(m_ch) + ".", location(m_charPosition));
        return;
    }
    readChar();
}

std::uint32_t JsonParser::scanHexEscape()
{
    std::uint32_t value = 0;
    for (int digit = 0; digit < 4; ++digit) {
        if (!readChar() || !isHexDigit(m_ch)) {
            syntaxError("Escape sequence \\u expected 4 hexadecimal digits.", location(m_charPosition));
            // The 0 is only a filler; both calls in scanEscape ask ok() before they use the
            // result.
            return 0;
        }
        // Each digit shifts the earlier ones up by four bits: 00e9 runs through 0, 0, 14 and 233.
        value = value * 16 + hexDigitValue(m_ch);
    }
    readChar();
    return value;
}

} // namespace kelm::parsers
