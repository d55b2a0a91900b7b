#include "data/kelm_jsonscanner.h"

#include "base/kelm_utf8.h"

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

JsonScanner::JsonScanner(Callback callback, JsonTextBuffer buffer) : callback_(std::move(callback)), buffer_(buffer)
{
}

std::string_view JsonScanner::text() const
{
    if (buffer_ == JsonTextBuffer::Fixed)
        return {fixed_.data(), fixedLength_};
    return growing_;
}

int JsonScanner::step(unsigned char c)
{
    if (failed_)
        return StepFailed;
    if (!process(c))
        failed_ = true;
    return failed_ ? StepFailed : StepOk;
}

bool JsonScanner::process(unsigned char c)
{
    const bool quoted = state_ == State::QuotedKey || state_ == State::String || state_ == State::KeyEscape
        || state_ == State::StringEscape || state_ == State::KeyUnicode || state_ == State::StringUnicode;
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
    switch (state_) {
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
            state_ = State::AfterKey;
        } else if (c == '\\') {
            state_ = State::KeyEscape;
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
            state_ = State::ValueOrClose;
            return true;
        }
        if (isBlank(c)) {
            report(JsonScanEvent::Key);
            state_ = State::AfterKey;
            return true;
        }
        return false;
    case State::AfterKey:
        if (c == ':')
            state_ = State::ValueOrClose;
        return c == ':' || isBlank(c);
    case State::String:
        if (c == '"') {
            flushPendingSurrogate();
            reportScalar(JsonValueKind::String);
            state_ = State::AfterValue;
        } else if (c == '\\') {
            state_ = State::StringEscape;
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
        state_ = c == '0' ? State::Zero : State::Digits;
        return true;
    case State::Zero:
        if (c == '.' || c == 'x') {
            store(c);
            state_ = c == '.' ? State::Fraction : State::Hex;
            return true;
        }
        return endOfValue(c, JsonValueKind::Number);
    case State::Digits:
        if (isDigit(c) || c == '.') {
            store(c);
            if (c == '.')
                state_ = State::Fraction;
            return true;
        }
        return endOfValue(c, JsonValueKind::Number);
    case State::Fraction:
        if (isDigit(c) || c == 'e' || c == 'E') {
            store(c);
            if (!isDigit(c))
                state_ = State::ExponentSign;
            return true;
        }
        return endOfValue(c, JsonValueKind::Number);
    case State::ExponentSign:
        if (!(c == '+' || c == '-' || isDigit(c)))
            return false;
        store(c);
        state_ = State::ExponentDigits;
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
        if (c != static_cast<unsigned char>(literal_[literalIndex_]))
            return false;
        if (++literalIndex_ == literal_.size())
            state_ = State::LiteralDone;
        return true;
    case State::LiteralDone:
        return endOfValue(c, literalKind_);
    }
    return false;
}

// Returns false on a failed step; sets consumed when the byte belonged to a comment.
bool JsonScanner::commentStep(unsigned char c, bool& consumed)
{
    switch (comment_) {
    case Comment::None:
        if (c == '/') {
            comment_ = Comment::AfterSlash;
            consumed = true;
        }
        return true;
    case Comment::AfterSlash:
        if (c == '/' || c == '*') {
            comment_ = c == '/' ? Comment::Line : Comment::Block;
            consumed = true;
            // The opening acts as one blank so that a pending number or bare key ends there.
            return dispatch(' ');
        }
        comment_ = Comment::None;
        // A lone '/' is processed as the ordinary character it is, then the new one.
        if (!dispatch('/'))
            return false;
        return process(c) && (consumed = true);
    case Comment::Line:
        if (c == '\n' || c == '\r')
            comment_ = Comment::None;
        consumed = true;
        return true;
    case Comment::Block:
        if (c == '*')
            comment_ = Comment::BlockStar;
        consumed = true;
        return true;
    case Comment::BlockStar:
        if (c == '/')
            comment_ = Comment::None;
        else if (c != '*')
            comment_ = Comment::Block;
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
        state_ = State::String;
        return true;
    case '-':
        clearText();
        store(c);
        state_ = State::Minus;
        return true;
    case '[':
    case '{':
        return openContainer(c == '[');
    case ']':
        if (inArray)
            return false;
        return closeContainer(true, JsonValueKind::None);
    case 't':
        literal_ = "true";
        literalKind_ = JsonValueKind::True;
        break;
    case 'f':
        literal_ = "false";
        literalKind_ = JsonValueKind::False;
        break;
    case 'n':
        literal_ = "null";
        literalKind_ = JsonValueKind::Null;
        break;
    default:
        if (!isDigit(c))
            return false;
        clearText();
        store(c);
        state_ = c == '0' ? State::Zero : State::Digits;
        return true;
    }
    clearText();
    literalIndex_ = 1;
    state_ = State::Literal;
    return true;
}

bool JsonScanner::keyStart(unsigned char c)
{
    if (isBlank(c))
        return true;
    // A ',' after the one top-level value leads here too: nothing but blanks may follow it.
    if (depth() == 0)
        return false;
    if (c == '}')
        return closeContainer(false, JsonValueKind::None);
    if (c == '"') {
        clearText();
        state_ = State::QuotedKey;
        return true;
    }
    if (isLetter(c) || c == '_') {
        clearText();
        store(c);
        bareKeySeen_ = true;
        state_ = State::BareKey;
        return true;
    }
    return false;
}

bool JsonScanner::endOfValue(unsigned char c, JsonValueKind pending)
{
    if (isBlank(c) || c == 0) {
        reportScalar(pending);
        state_ = State::AfterValue;
        return true;
    }
    if (c == ',') {
        reportScalar(pending);
        state_ = innermostIsArray() ? State::ArrayValue : State::ObjectNextKey;
        return true;
    }
    if (c == ']' || c == '}')
        return closeContainer(c == ']', pending);
    return false;
}

bool JsonScanner::openContainer(bool array)
{
    if (depth_ >= MaxDepth)
        return false;
    const std::uint64_t bit = std::uint64_t{1} << depth_;
    kinds_ = array ? (kinds_ | bit) : (kinds_ & ~bit);
    ++depth_;
    report(array ? JsonScanEvent::ArrayBegin : JsonScanEvent::ObjectBegin);
    state_ = array ? State::ValueOrClose : State::ObjectFirstKey;
    return true;
}

bool JsonScanner::closeContainer(bool array, JsonValueKind pending)
{
    if (depth_ == 0 || innermostIsArray() != array)
        return false;
    reportScalar(pending);
    --depth_;
    report(array ? JsonScanEvent::ArrayEnd : JsonScanEvent::ObjectEnd);
    state_ = State::AfterValue;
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
        escapeCounter_ = 0;
        unicodeValue_ = 0;
        state_ = back == State::String ? State::StringUnicode : State::KeyUnicode;
        return true;
    default:
        return false;
    }
    state_ = back;
    return true;
}

void JsonScanner::unicodeDigit(unsigned char c, State back)
{
    const int digit = hexDigitValue(c);
    unicodeValue_ = static_cast<std::uint16_t>((unicodeValue_ << 4) | (digit < 0 ? 0 : digit));
    if (++escapeCounter_ < 4)
        return;
    state_ = back;
    const std::uint32_t value = unicodeValue_;
    if (isHighSurrogate(value)) {
        flushPendingSurrogate();
        pendingHighSurrogate_ = unicodeValue_;
        return;
    }
    if (isLowSurrogate(value)) {
        if (pendingHighSurrogate_ == 0) {
            storeCodePoint(ReplacementCharacter);
            return;
        }
        const std::uint32_t high = pendingHighSurrogate_;
        pendingHighSurrogate_ = 0;
        storeCodePoint(0x10000 + ((high - 0xD800) << 10) + (value - 0xDC00));
        return;
    }
    flushPendingSurrogate();
    storeCodePoint(value);
}

void JsonScanner::report(JsonScanEvent event)
{
    if (callback_)
        callback_(event);
}

void JsonScanner::reportScalar(JsonValueKind kind)
{
    if (kind == JsonValueKind::None)
        return;
    valueKind_ = kind;
    report(JsonScanEvent::Scalar);
}

bool JsonScanner::innermostIsArray() const
{
    return depth_ > 0 && ((kinds_ >> (depth_ - 1)) & 1) != 0;
}

void JsonScanner::clearText()
{
    growing_.clear();
    fixedLength_ = 0;
    fixedFull_ = false;
    pendingHighSurrogate_ = 0;
}

void JsonScanner::store(unsigned char c)
{
    if (buffer_ == JsonTextBuffer::Growing) {
        growing_.push_back(static_cast<char>(c));
        return;
    }
    if (fixedLength_ < FixedTextCapacity && !fixedFull_)
        fixed_[fixedLength_++] = static_cast<char>(c);
}

void JsonScanner::storeQuoted(unsigned char c)
{
    flushPendingSurrogate();
    store(c);
}

void JsonScanner::storeCodePoint(std::uint32_t cp)
{
    // The fixed buffer drops a character that no longer fits whole, never half of one.
    char bytes[4];
    const std::size_t length = writeUtf8Sequence(cp, bytes);
    if (buffer_ == JsonTextBuffer::Fixed && fixedLength_ + length > FixedTextCapacity) {
        fixedFull_ = true;
        return;
    }
    for (std::size_t i = 0; i < length; ++i)
        store(static_cast<unsigned char>(bytes[i]));
}

// A high surrogate escape not followed by a low one stands alone.
void JsonScanner::flushPendingSurrogate()
{
    if (pendingHighSurrogate_ == 0)
        return;
    pendingHighSurrogate_ = 0;
    storeCodePoint(ReplacementCharacter);
}

} // namespace kelm
