#include "can/display_canascfile.h"

#include "base/kelm_exception.h"
#include "system/kelm_path.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace kelm {

namespace {

constexpr std::uint64_t MicrosPerSecond = 1000000;
constexpr int FractionDigits = 6;

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// The tokens of a line, one after the other, separated by blanks.
class Tokens
{
public:
    explicit Tokens(std::string_view line) : m_rest(line) {}

    std::optional<std::string_view> next()
    {
        std::size_t start = 0;
        while (start < m_rest.size() && isBlank(m_rest[start]))
            ++start;
        if (start == m_rest.size())
            return std::nullopt;
        std::size_t end = start;
        while (end < m_rest.size() && !isBlank(m_rest[end]))
            ++end;
        const std::string_view token = m_rest.substr(start, end - start);
        m_rest.remove_prefix(end);
        return token;
    }

private:
    std::string_view m_rest;
};

// The whole token as a number of the base, or none.
template <class T>
std::optional<T> numberOf(std::string_view token, int base)
{
    if (token.empty())
        return std::nullopt;
    // from_chars takes a sign for signed types only, but never "+" or "0x": digits alone pass.
    for (const char ch : token) {
        const bool digit = base == 16 ? std::isxdigit(static_cast<unsigned char>(ch)) != 0 : isDigit(ch);
        if (!digit)
            return std::nullopt;
    }
    T value{};
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value, base);
    if (error != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    return value;
}

// Seconds with an optional fraction, in microseconds.
std::optional<std::uint64_t> timeOf(std::string_view token)
{
    const std::size_t dot = token.find('.');
    const std::optional<std::uint64_t> seconds = numberOf<std::uint64_t>(token.substr(0, dot), 10);
    if (!seconds || *seconds > std::numeric_limits<std::uint64_t>::max() / MicrosPerSecond)
        return std::nullopt;
    std::uint64_t micros = 0;
    if (dot != std::string_view::npos) {
        const std::string_view fraction = token.substr(dot + 1);
        int digits = 0;
        for (const char ch : fraction) {
            if (!isDigit(ch))
                return std::nullopt;
            if (digits < FractionDigits) {
                micros = micros * 10 + static_cast<std::uint64_t>(ch - '0');
                ++digits;
            }
        }
        for (; digits < FractionDigits; ++digits)
            micros *= 10;
    }
    const std::uint64_t whole = *seconds * MicrosPerSecond;
    if (whole > std::numeric_limits<std::uint64_t>::max() - micros)
        return std::nullopt;
    return whole + micros;
}

bool equalsIgnoringCase(std::string_view token, const char (&word)[3])
{
    return token.size() == 2 && (token[0] | 0x20) == word[0] && (token[1] | 0x20) == word[1];
}

} // namespace

void CanAscFile::open(const String& path)
{
    m_stream.close();
    m_stream.clear();
    m_stream.open(systemPath(path), std::ios::binary);
    m_lineNumber = 0;
    if (!m_stream.is_open())
        throw Exception(String(L"Failed to open file: ") + path);
}

void CanAscFile::rewind()
{
    m_stream.clear();
    m_stream.seekg(0);
    m_lineNumber = 0;
}

bool CanAscFile::readLine(std::string& line)
{
    line.clear();
    std::streambuf* const buffer = m_stream.rdbuf();
    if (!m_stream.is_open() || buffer == nullptr)
        return false;
    bool tooLong = false;
    bool any = false;
    for (int ch = buffer->sbumpc(); ch != std::char_traits<char>::eof(); ch = buffer->sbumpc()) {
        any = true;
        if (ch == '\n')
            break;
        if (line.size() < MaxLineLength)
            line.push_back(static_cast<char>(ch));
        else
            tooLong = true;
    }
    if (!any)
        return false;
    ++m_lineNumber;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Not a frame: one that fits would have fitted.
    if (tooLong)
        line.clear();
    return true;
}

bool CanAscFile::readFrame(CanAscFrame& frame)
{
    std::string line;
    while (readLine(line)) {
        if (std::optional<CanAscFrame> parsed = parseLine(line)) {
            frame = std::move(*parsed);
            return true;
        }
    }
    return false;
}

std::optional<CanAscFrame> CanAscFile::parseLine(std::string_view line)
{
    if (line.empty() || !isBlank(line.front()))
        return std::nullopt;
    Tokens tokens(line);
    CanAscFrame frame;

    const std::optional<std::string_view> timeToken = tokens.next();
    const std::optional<std::uint64_t> micros = timeToken ? timeOf(*timeToken) : std::nullopt;
    if (!micros)
        return std::nullopt;
    frame.time = *micros;

    const std::optional<std::string_view> channelToken = tokens.next();
    const std::optional<std::uint32_t> channel = channelToken ? numberOf<std::uint32_t>(*channelToken, 10) : std::nullopt;
    if (!channel)
        return std::nullopt;
    frame.channel = *channel;

    const std::optional<std::string_view> idToken = tokens.next();
    const std::optional<std::uint32_t> id = idToken ? numberOf<std::uint32_t>(*idToken, 16) : std::nullopt;
    if (!id)
        return std::nullopt;
    frame.extended = idToken->size() >= 5;
    frame.id = frame.extended ? *id : *id & 0x7FF;

    const std::optional<std::string_view> direction = tokens.next();
    if (!direction || !(equalsIgnoringCase(*direction, "rx") || equalsIgnoringCase(*direction, "tx")))
        return std::nullopt;
    frame.transmitted = (direction->front() | 0x20) == 't';

    const std::optional<std::string_view> type = tokens.next();
    if (!type || type->size() != 1)
        return std::nullopt;
    frame.type = type->front();

    const std::optional<std::string_view> lengthToken = tokens.next();
    const std::optional<std::uint32_t> length = lengthToken ? numberOf<std::uint32_t>(*lengthToken, 10) : std::nullopt;
    // Every byte takes two characters of the line at least.
    if (!length || *length > line.size() / 2)
        return std::nullopt;
    frame.data.reserve(*length);
    for (std::uint32_t i = 0; i < *length; ++i) {
        const std::optional<std::string_view> byteToken = tokens.next();
        if (!byteToken || byteToken->size() > 2)
            return std::nullopt;
        const std::optional<std::uint8_t> byte = numberOf<std::uint8_t>(*byteToken, 16);
        if (!byte)
            return std::nullopt;
        frame.data.push_back(*byte);
    }
    return frame;
}

} // namespace kelm
