// Push scanner for a relaxed JSON: fed one byte at a time, it reports structure and values to a
// callback as soon as they are complete. Accepts comments, bare identifier keys, a trailing comma
// in objects and hexadecimal integers. It keeps no tree: nesting lives in a 64-bit stack.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace kelm {

enum class JsonScanEvent : int
{
    ObjectBegin = 0,
    ObjectEnd = 1,
    ArrayBegin = 2,
    ArrayEnd = 3,
    Key = 4,
    Scalar = 5,
};

enum class JsonValueKind : int
{
    None = 0,
    String = 1,
    Number = 2,
    True = 3,
    False = 4,
    Null = 5,
};

// Growing keeps every byte of a value; Fixed keeps the first FixedTextCapacity bytes and drops
// the rest silently.
enum class JsonTextBuffer
{
    Growing,
    Fixed,
};

class JsonScanner
{
public:
    // The receiver reads text() and valueKind() from the scanner during the call.
    using Callback = std::function<void(JsonScanEvent)>;

    static constexpr std::size_t FixedTextCapacity = 127;
    static constexpr unsigned MaxDepth = 64;
    static constexpr int StepOk = 0;
    static constexpr int StepFailed = 1;

    explicit JsonScanner(Callback callback, JsonTextBuffer buffer = JsonTextBuffer::Growing);

    // 0 when the byte was accepted; once a step fails every further step fails.
    int step(unsigned char c);

    bool failed() const { return m_failed; }
    bool bareKeySeen() const { return m_bareKeySeen; }
    unsigned depth() const { return m_depth; }
    JsonValueKind valueKind() const { return m_valueKind; }
    std::string_view text() const;

private:
    enum class State
    {
        TopValue,
        ValueOrClose,
        ArrayValue,
        AfterValue,
        ObjectFirstKey,
        ObjectNextKey,
        QuotedKey,
        BareKey,
        AfterKey,
        String,
        KeyEscape,
        StringEscape,
        KeyUnicode,
        StringUnicode,
        Minus,
        Zero,
        Digits,
        Fraction,
        ExponentSign,
        ExponentDigits,
        Hex,
        Literal,
        LiteralDone,
    };

    enum class Comment : std::uint8_t
    {
        None,
        AfterSlash,
        Line,
        Block,
        BlockStar,
    };

    bool process(unsigned char c);
    bool dispatch(unsigned char c);
    bool commentStep(unsigned char c, bool& consumed);
    bool valueStart(unsigned char c, bool inArray);
    bool keyStart(unsigned char c);
    bool endOfValue(unsigned char c, JsonValueKind pending);
    bool openContainer(bool array);
    bool closeContainer(bool array, JsonValueKind pending);
    bool escapeStep(unsigned char c, State back);
    void unicodeDigit(unsigned char c, State back);
    void report(JsonScanEvent event);
    void reportScalar(JsonValueKind kind);
    bool innermostIsArray() const;

    void clearText();
    void store(unsigned char c);
    void storeQuoted(unsigned char c);
    void storeCodePoint(std::uint32_t codePoint);
    void flushPendingSurrogate();

    Callback m_callback;
    JsonTextBuffer m_buffer;
    State m_state = State::TopValue;
    std::uint16_t m_depth = 0;
    std::uint64_t m_kinds = 0;
    bool m_failed = false;
    bool m_bareKeySeen = false;
    Comment m_comment = Comment::None;
    std::uint8_t m_escapeCounter = 0;
    std::uint16_t m_unicodeValue = 0;
    std::uint16_t m_pendingHighSurrogate = 0;
    JsonValueKind m_valueKind = JsonValueKind::None;
    std::string_view m_literal;
    std::size_t m_literalIndex = 0;
    JsonValueKind m_literalKind = JsonValueKind::None;
    std::string m_growing;
    std::array<char, FixedTextCapacity> m_fixed{};
    std::size_t m_fixedLength = 0;
    // Set once a character was dropped, so nothing after it is kept either.
    bool m_fixedFull = false;
};

// Carries the reader's outcome: the scanner result, line and column.
class JsonParserException : public std::exception
{
public:
    JsonParserException(std::string message, std::int32_t scanResult, std::int32_t line, std::int32_t column)
        : m_message(std::move(message)), m_scanResult(scanResult), m_line(line), m_column(column)
    {
    }

    const char* what() const noexcept override { return m_message.c_str(); }
    std::int32_t scanResult() const { return m_scanResult; }
    std::int32_t line() const { return m_line; }
    std::int32_t column() const { return m_column; }

private:
    std::string m_message;
    std::int32_t m_scanResult;
    std::int32_t m_line;
    std::int32_t m_column;
};

} // namespace kelm
