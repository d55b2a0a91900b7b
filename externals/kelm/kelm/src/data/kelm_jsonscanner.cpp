#include "data/kelm_jsonscanner.h"

#include <utility>

namespace kelm {

namespace {

constexpr std::uint32_t ReplacementCharacter = 0xFFFD;

bool isBlank(unsigned char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int hexDigitValue(unsigned char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isHighSurrogate(std::uint32_t v)
{
    return v >= 0xD800 && v <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t v)
{
    return v >= 0xDC00 && v <= 0xDFFF;
}

} // namespace

JsonScanner::JsonScanner(Callback callback, JsonTextBuffer buffer) : m_callback(std::move(callback)), m_buffer(buffer)
{
}

std::string_view JsonScanner::text() const
{
    if (m_buffer == JsonTextBuffer::Fixed)
        return {m_fixed.data(), m_fixedLength};
    return m_growing;
}

int JsonScanner::step(unsigned char c)
{
    if (m_failed)
        return StepFailed;
    if (!process(c))
        m_failed = true;
    return m_failed ? StepFailed : StepOk;
}

bool JsonScanner::process(unsigned char c)
{
    const bool quoted = m_state == State::QuotedKey || m_state == State::String || m_state == State::KeyEscape
        || m_state == State::StringEscape || m_state == State::KeyUnicode || m_state == State::StringUnicode;
    if (!quoted) {
        bool consumed = false;
        if (!commentStep(c, consumed))
            return false;
        if (consumed)
            return true;
    }
    return dispatch(c);
}

bool JsonScanner::dispatch(unsigned char c)
{
    switch (m_state) {
    case State::TopValue:
    case State::ValueOrClose:
        return valueStart(c, false);
    case State::ArrayValue:
        return valueStart(c, true);
    case State::AfterValue:
        if (isBlank(c))
            return true;
        return endOfValue(c, JsonValueKind::None);
    case State::ObjectFirstKey:
    case State::ObjectNextKey:
        return keyStart(c);
    case State::QuotedKey:
        if (c == '"') {
            flushPendingSurrogate();
            report(JsonScanEvent::Key);
            m_state = State::AfterKey;
        } else if (c == '\\') {
            m_state = State::KeyEscape;
        } else {
            storeQuoted(c);
        }
        return true;
    case State::BareKey:
        if (isLetter(c) || isDigit(c) || c == '_') {
            store(c);
            return true;
        }
        if (c == ':') {
            report(JsonScanEvent::Key);
            m_state = State::ValueOrClose;
            return true;
        }
        if (isBlank(c)) {
            report(JsonScanEvent::Key);
            m_state = State::AfterKey;
            return true;
        }
        return false;
    case State::AfterKey:
        if (c == ':')
            m_state = State::ValueOrClose;
        return c == ':' || isBlank(c);
    case State::String:
        if (c == '"') {
            flushPendingSurrogate();
            reportScalar(JsonValueKind::String);
            m_state = State::AfterValue;
        } else if (c == '\\') {
            m_state = State::StringEscape;
        } else {
            storeQuoted(c);
        }
        return true;
    case State::KeyEscape:
        return escapeStep(c, State::QuotedKey);
    case State::StringEscape:
        return escapeStep(c, State::String);
    case State::KeyUnicode:
        unicodeDigit(c, State::QuotedKey);
        return true;
    case State::StringUnicode:
        unicodeDigit(c, State::String);
        return true;
    case State::Minus:
        if (!isDigit(c))
            return false;
        store(c);
        m_state = c == '0' ? State::Zero : State::Digits;
        return true;
    case State::Zero:
        if (c == '.' || c == 'x') {
            store(c);
            m_state = c == '.' ? State::Fraction : State::Hex;
            return true;
        }
        return endOfValue(c, JsonValueKind::Number);
    case State::Digits:
        if (isDigit(c) || c == '.') {
            store(c);
            if (c == '.')
                m_state = State::Fraction;
            return true;
        }
        return endOfValue(c, JsonValueKind::Number);
    case State::Fraction:
        if (isDigit(c) || c == 'e' || c == 'E') {
            store(c);
            if (!isDigit(c))
                m_state = State::ExponentSign;
            return true;
        }
        return endOfValue(c, JsonValueKind::Number);
    case State::ExponentSign:
        if (!(c == '+' || c == '-' || isDigit(c)))
            return false;
        store(c);
        m_state = State::ExponentDigits;
        return true;
    case State::ExponentDigits:
        if (isDigit(c)) {
            store(c);
            return true;
        }
        return endOfValue(c, JsonValueKind::Number);
    case State::Hex:
        if (hexDigitValue(c) >= 0) {
            store(c);
            return true;
        }
        return endOfValue(c, JsonValueKind::Number);
    case State::Literal:
        if (c != static_cast<unsigned char>(m_literal[m_literalIndex]))
            return false;
        if (++m_literalIndex == m_literal.size())
            m_state = State::LiteralDone;
        return true;
    case State::LiteralDone:
        return endOfValue(c, m_literalKind);
    }
    return false;
}

// Returns false on a failed step; sets consumed when the byte belonged to a comment.
bool JsonScanner::commentStep(unsigned char c, bool& consumed)
{
    switch (m_comment) {
    case Comment::None:
        if (c == '/') {
            m_comment = Comment::AfterSlash;
            consumed = true;
        }
        return true;
    case Comment::AfterSlash:
        if (c == '/' || c == '*') {
            m_comment = c == '/' ? Comment::Line : Comment::Block;
            consumed = true;
            // The opening acts as one blank so that a pending number or bare key ends there.
            return dispatch(' ');
        }
        m_comment = Comment::None;
        // A lone '/' is processed as the ordinary character it is, then the new one.
        if (!dispatch('/'))
            return false;
        return process(c) && (consumed = true);
    case Comment::Line:
        if (c == '\n' || c == '\r')
            m_comment = Comment::None;
        consumed = true;
        return true;
    case Comment::Block:
        if (c == '*')
            m_comment = Comment::BlockStar;
        consumed = true;
        return true;
    case Comment::BlockStar:
        if (c == '/')
            m_comment = Comment::None;
        else if (c != '*')
            m_comment = Comment::Block;
        consumed = true;
        return true;
    }
    return false;
}

bool JsonScanner::valueStart(unsigned char c, bool inArray)
{
    if (isBlank(c))
        return true;
    switch (c) {
    case '"':
        clearText();
        m_state = State::String;
        return true;
    case '-':
        clearText();
        store(c);
        m_state = State::Minus;
        return true;
    case '[':
    case '{':
        return openContainer(c == '[');
    case ']':
        if (inArray)
            return false;
        return closeContainer(true, JsonValueKind::None);
    case 't':
        m_literal = "true";
        m_literalKind = JsonValueKind::True;
        break;
    case 'f':
        m_literal = "false";
        m_literalKind = JsonValueKind::False;
        break;
    case 'n':
        m_literal = "null";
        m_literalKind = JsonValueKind::Null;
        break;
    default:
        if (!isDigit(c))
            return false;
        clearText();
        store(c);
        m_state = c == '0' ? State::Zero : State::Digits;
        return true;
    }
    clearText();
    m_literalIndex = 1;
    m_state = State::Literal;
    return true;
}

bool JsonScanner::keyStart(unsigned char c)
{
    if (isBlank(c))
        return true;
    if (c == '}')
        return closeContainer(false, JsonValueKind::None);
    if (c == '"') {
        clearText();
        m_state = State::QuotedKey;
        return true;
    }
    if (isLetter(c) || c == '_') {
        clearText();
        store(c);
        m_bareKeySeen = true;
        m_state = State::BareKey;
        return true;
    }
    return false;
}

bool JsonScanner::endOfValue(unsigned char c, JsonValueKind pending)
{
    if (isBlank(c) || c == 0) {
        reportScalar(pending);
        m_state = State::AfterValue;
        return true;
    }
    if (c == ',') {
        reportScalar(pending);
        m_state = innermostIsArray() ? State::ArrayValue : State::ObjectNextKey;
        return true;
    }
    if (c == ']' || c == '}')
        return closeContainer(c == ']', pending);
    return false;
}

bool JsonScanner::openContainer(bool array)
{
    if (m_depth >= MaxDepth)
        return false;
    const std::uint64_t bit = std::uint64_t{1} << m_depth;
    m_kinds = array ? (m_kinds | bit) : (m_kinds & ~bit);
    ++m_depth;
    report(array ? JsonScanEvent::ArrayBegin : JsonScanEvent::ObjectBegin);
    m_state = array ? State::ValueOrClose : State::ObjectFirstKey;
    return true;
}

bool JsonScanner::closeContainer(bool array, JsonValueKind pending)
{
    if (m_depth == 0 || innermostIsArray() != array)
        return false;
    reportScalar(pending);
    --m_depth;
    report(array ? JsonScanEvent::ArrayEnd : JsonScanEvent::ObjectEnd);
    m_state = State::AfterValue;
    return true;
}

bool JsonScanner::escapeStep(unsigned char c, State back)
{
    switch (c) {
    case '"':
    case '/':
    case '\\':
        storeQuoted(c);
        break;
    case 'b':
        storeQuoted('\b');
        break;
    case 'f':
        storeQuoted('\f');
        break;
    case 'n':
        storeQuoted('\n');
        break;
    case 'r':
        storeQuoted('\r');
        break;
    case 't':
        storeQuoted('\t');
        break;
    case 'u':
        m_escapeCounter = 0;
        m_unicodeValue = 0;
        m_state = back == State::String ? State::StringUnicode : State::KeyUnicode;
        return true;
    default:
        return false;
    }
    m_state = back;
    return true;
}

void JsonScanner::unicodeDigit(unsigned char c, State back)
{
    const int digit = hexDigitValue(c);
    m_unicodeValue = static_cast<std::uint16_t>((m_unicodeValue << 4) | (digit < 0 ? 0 : digit));
    if (++m_escapeCounter < 4)
        return;
    m_state = back;
    const std::uint32_t value = m_unicodeValue;
    if (isHighSurrogate(value)) {
        flushPendingSurrogate();
        m_pendingHighSurrogate = m_unicodeValue;
        return;
    }
    if (isLowSurrogate(value)) {
        if (m_pendingHighSurrogate == 0) {
            storeCodePoint(ReplacementCharacter);
            return;
        }
        const std::uint32_t high = m_pendingHighSurrogate;
        m_pendingHighSurrogate = 0;
        storeCodePoint(0x10000 + ((high - 0xD800) << 10) + (value - 0xDC00));
        return;
    }
    flushPendingSurrogate();
    storeCodePoint(value);
}

void JsonScanner::report(JsonScanEvent event)
{
    if (m_callback)
        m_callback(event);
}

void JsonScanner::reportScalar(JsonValueKind kind)
{
    if (kind == JsonValueKind::None)
        return;
    m_valueKind = kind;
    report(JsonScanEvent::Scalar);
}

bool JsonScanner::innermostIsArray() const
{
    return m_depth > 0 && ((m_kinds >> (m_depth - 1)) & 1) != 0;
}

void JsonScanner::clearText()
{
    m_growing.clear();
    m_fixedLength = 0;
    m_fixedFull = false;
    m_pendingHighSurrogate = 0;
}

void JsonScanner::store(unsigned char c)
{
    if (m_buffer == JsonTextBuffer::Growing) {
        m_growing.push_back(static_cast<char>(c));
        return;
    }
    if (m_fixedLength < FixedTextCapacity && !m_fixedFull)
        m_fixed[m_fixedLength++] = static_cast<char>(c);
}

void JsonScanner::storeQuoted(unsigned char c)
{
    flushPendingSurrogate();
    store(c);
}

void JsonScanner::storeCodePoint(std::uint32_t cp)
{
    // The fixed buffer drops a character that no longer fits whole, never half of one.
    const std::size_t length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (m_buffer == JsonTextBuffer::Fixed && m_fixedLength + length > FixedTextCapacity) {
        m_fixedFull = true;
        return;
    }
    if (cp < 0x80) {
        store(static_cast<unsigned char>(cp));
    } else if (cp < 0x800) {
        store(static_cast<unsigned char>(0xC0 | (cp >> 6)));
        store(static_cast<unsigned char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        store(static_cast<unsigned char>(0xE0 | (cp >> 12)));
        store(static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F)));
        store(static_cast<unsigned char>(0x80 | (cp & 0x3F)));
    } else {
        store(static_cast<unsigned char>(0xF0 | (cp >> 18)));
        store(static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F)));
        store(static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F)));
        store(static_cast<unsigned char>(0x80 | (cp & 0x3F)));
    }
}

// A high surrogate escape not followed by a low one stands alone.
void JsonScanner::flushPendingSurrogate()
{
    if (m_pendingHighSurrogate == 0)
        return;
    m_pendingHighSurrogate = 0;
    storeCodePoint(ReplacementCharacter);
}

} // namespace kelm
