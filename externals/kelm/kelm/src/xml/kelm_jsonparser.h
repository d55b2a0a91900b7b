// JsonParser reads the designer's relaxed JSON dialect (lang_jsonx) as tokens a caller pulls
// one at a time: comments ("#", "//", "/* */"), single-quoted and backtick-quoted strings,
// bare identifiers as keys and values, and optional commas. Readers of particular documents
// walk it with key, beginObject, endArray and the typed reads; the document reader lets next
// deliver every event in order.
#pragma once

#include "xml/kelm_lexer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::parsers {

namespace lang_jsonx {

// The token and event kinds; the values are the language's and messages name them.
enum Symbol : std::int32_t
{
    Undefined,   // no token: end of input, or a character that starts none
    EndInclude,
    Comment,
    IntegerLiteral,
    DoubleLiteral,
    StringLiteral,
    Identifier,
    OPERATOR_MIN,
    BeginObject,
    EndObject,
    BeginArray,
    EndArray,
    Comma,
    Colon,
    OPERATOR_MAX,
    KEYWORD_MIN,
    True,
    False,
    Null,
    KEYWORD_MAX,
    Key,   // event: a string or identifier read as an object key
    // Names of expectations, used only in messages.
    NumericLiteral,
    StringLiteralOrNumber,
    StringLiteralOrObject,
    ObjectOrArray,
    Value,
    LAST,
};

// The name messages use; "" for a value outside the table.
std::string_view symbolName(Symbol symbol);

// "true", "false", "null" and the six punctuation characters, filled once on first use.
const SymbolTrie& keywords();
const SymbolTrie& punctuation();

// A non-empty text whose first character is an ASCII letter, "_" or "$" and whose others are
// ASCII letters, digits, "_", "$", "-" or ".": what reads back as one bare word.
bool isIdentifier(std::string_view text);

} // namespace lang_jsonx

class JsonParser : public Lexer<lang_jsonx::Symbol>
{
public:
    using Symbol = lang_jsonx::Symbol;
    using JsonToken = LexToken<Symbol>;

    // Containers nest at most this deep; a deeper one is a syntax error, so that documents
    // built from text stay shallow enough to copy, compare and destroy recursively.
    static constexpr std::size_t MaxDepth = 512;

    // Without a reporter the parser throws at the first problem. Nothing is read until start.
    explicit JsonParser(SourceReader& reader, Reporter* reporter = nullptr);

    // Comments are dropped unless this is switched off before start; then each one is a
    // Comment token.
    void setSkipComments(bool skip) noexcept { m_skipComments = skip; }

    // Reads the first two tokens, once. next calls it by itself; the walking operations below
    // raise std::logic_error "Must call start() on the JSON parser" without it.
    void start();

    // Consumes the look-ahead when it is of the kind.
    bool accept(Symbol kind);
    static bool isScalarSymbol(Symbol kind);

    // Values; none is read where the look-ahead is a key (followed by a colon).
    bool tryScalar(Symbol kind);
    bool tryNumber();
    bool tryNull();
    // A scalar, or the opening of an array or an object; current() tells which.
    bool tryValue();
    bool expectValue();
    bool expectNumber();

    // A string or identifier of exactly that text followed by a colon becomes the current
    // Key; the colon is dropped.
    bool key(std::string_view name);
    bool tryKey();
    bool expectKey();

    bool beginObject();
    bool beginArray();
    bool expectBeginObject();
    bool expectBeginArray();
    // True at once after a problem, so that loops over members end.
    bool endObject();
    bool endArray();
    bool expectEndObject();
    bool expectEndArray();
    bool inObject() const;
    bool inArray() const;

    // Reads one whole value and discards it.
    bool skipValue();

    // The next event into current(): BeginObject, EndObject, BeginArray, EndArray, Key or a
    // scalar. False at the end of the input or after a problem.
    bool next();

    // True when only blanks and comments are left of the text. Otherwise what is left is
    // reported as an unexpected symbol: the next token, or a character that starts none (a zero
    // byte included) under the name Undefined.
    bool expectEndOfText();

    const JsonToken& current() const noexcept { return m_event; }
    // A key keeps the text of its string, also an empty one ("": 1).
    std::string_view currentText() const
    {
        return m_event.kind == lang_jsonx::Key && m_stringKey ? std::string_view(m_event.value) : tokenText(m_event);
    }
    static std::string_view tokenText(const JsonToken& token) { return token.text(lang_jsonx::StringLiteral); }
    // The 1-based line of the token's start; 0 when it has no position.
    std::int32_t lineOf(const JsonToken& token) const;

    // A problem of the reader at the current event (code 1000): reading stops.
    void rejectCurrent(const std::string& message);
    // The expected-symbol problem (code 1001) against the look-ahead, as the expect operations
    // report it; reading stops.
    void reportExpected(Symbol wanted) { required(false, wanted); }
    // Where the current event starts; the empty location without one.
    Location currentLocation() const { return tokenLocation(m_event); }
    // A problem of the given code at the current event; reading stops as for any other.
    void reportError(const std::string& message, ErrorCode code);

    // Where the parser stands: the reading position, the current event, the look-ahead and the
    // open scopes. A default bookmark stands before the first token of the first text.
    class Bookmark
    {
    public:
        bool empty() const noexcept { return !m_set; }

    private:
        friend class JsonParser;
        bool m_set = false;
        const char* m_readerPosition = nullptr;   // null: the reader was at its end
        const SourceFile* m_readerFile = nullptr;
        char32_t m_ch = 0;
        const char* m_charPosition = nullptr;
        const char* m_charEnd = nullptr;
        const char* m_consumedEnd = nullptr;
        const SourceFile* m_charFile = nullptr;
        JsonToken m_current;
        JsonToken m_lookahead;
        JsonToken m_event;
        std::vector<bool> m_scopes;
        bool m_afterKey = false;
        bool m_stringKey = false;
        bool m_started = false;
    };
    Bookmark saveBookmark() const;
    // Does nothing once a problem has stopped the parser.
    void restoreBookmark(const Bookmark& bookmark);

    // The current event as a number: an integer, double or string through the C library's
    // conversion of at most its first 63 characters in the "C" locale; true 1; false and null
    // 0; anything else NaN.
    double tokenAsDouble() const;
    // An integer or double that is not 0, or true.
    bool tokenAsBool() const;

private:
    bool scan() override;
    bool scanString(char32_t delimiter);
    void scanEscape();
    std::uint32_t scanHexEscape();
    bool skipComment();
    void scanWord();
    void scanNumber();

    void requireStarted() const;
    // The token pipeline: the look-ahead becomes the current event.
    void advance();
    void lexNext();
    void afterValue();
    bool keyAhead() const;
    bool openScope(Symbol bracket, bool object);
    bool closeScope(Symbol bracket);
    // The result; when it is false, the expectation problem for wanted (unless one was
    // reported already).
    bool required(bool found, Symbol wanted);
    Location tokenLocation(const JsonToken& token) const;

    // The look-ahead is the base's current token, the token after it the base's look-ahead.
    const JsonToken& lookahead() const noexcept { return m_current; }
    const JsonToken& following() const noexcept { return m_lookahead; }

    JsonToken m_event;
    std::vector<bool> m_scopes;   // true for an object
    bool m_afterKey = false;
    bool m_stringKey = false;   // the current Key was a quoted string
    bool m_started = false;
    bool m_skipComments = true;
};

} // namespace kelm::parsers
