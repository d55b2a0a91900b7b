#include "ob5_text.h"

#include <cstring>

namespace ob5::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kHighSurrogateFirst = 0xD800;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSurrogateLast = 0xDFFF;

// One step of UTF-8 decoding. When the bytes at the position are no valid sequence, length
// is the maximal subpart: the longest prefix that could still have begun one (at least one
// byte), so the next decode starts at the first byte that broke it.
struct Decoded
{
    char32_t codePoint;
    std::size_t length;
    bool valid;
};

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

Decoded decodeAt(std::string_view bytes, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80)
        return {lead, 1, true};

    std::size_t count = 0;
    char32_t value = 0;
    // The second byte's range excludes overlong forms (E0, F0), encoded surrogates (ED) and
    // values above U+10FFFF (F4); later bytes are plain continuations.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            secondLow = 0xA0;
        else if (lead == 0xED)
            secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            secondLow = 0x90;
        else if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        return {kReplacement, 1, false};
    }

    for (std::size_t k = 1; k < count; ++k) {
        if (pos + k >= bytes.size())
            return {kReplacement, k, false};
        const auto byte = static_cast<unsigned char>(bytes[pos + k]);
        const bool fits = k == 1 ? byte >= secondLow && byte <= secondHigh : isContinuation(byte);
        if (!fits)
            return {kReplacement, k, false};
        value = (value << 6) | (byte & 0x3F);
    }
    return {value, count, true};
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Code page 1252 from 0x80 to 0x9F; the rest of the page is Latin-1. The five bytes the page
// leaves undefined keep their own value, as Windows decodes them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t fromCp1252(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kCp1252High[byte - 0x80];
    return byte;
}

std::string_view untilNul(std::string_view stored)
{
    const std::size_t end = stored.find('\0');
    return end == std::string_view::npos ? stored : stored.substr(0, end);
}

bool isHighSurrogate(char32_t cp)
{
    return cp >= kHighSurrogateFirst && cp < kLowSurrogateFirst;
}

bool isLowSurrogate(char32_t cp)
{
    return cp >= kLowSurrogateFirst && cp <= kSurrogateLast;
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    // Names and labels are nearly always ASCII: skip such runs eight bytes at a time.
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (pos + 8 <= bytes.size()) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + pos, sizeof word);
            if ((word & kHighBits) == 0) {
                pos += 8;
                continue;
            }
        }
        const Decoded d = decodeAt(bytes, pos);
        if (!d.valid)
            return false;
        pos += d.length;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const Decoded d = decodeAt(utf8, pos);
        if (d.valid)
            out.append(utf8.substr(pos, d.length));
        else
            appendUtf8(out, kReplacement);
        pos += d.length;
    }
    return out;
}

std::string utf8FromWide(std::wstring_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // wchar_t is signed here; a negative unit is simply out of range.
        const auto cp = static_cast<char32_t>(static_cast<std::uint32_t>(wide[i]));
        if (isHighSurrogate(cp) && i + 1 < wide.size()) {
            const auto next = static_cast<char32_t>(static_cast<std::uint32_t>(wide[i + 1]));
            if (isLowSurrogate(next)) {
                appendUtf8(out, 0x10000 + ((cp - kHighSurrogateFirst) << 10) + (next - kLowSurrogateFirst));
                ++i;
                continue;
            }
        }
        const bool usable = cp <= kMaxCodePoint && !isHighSurrogate(cp) && !isLowSurrogate(cp);
        appendUtf8(out, usable ? cp : kReplacement);
    }
    return out;
}

std::string utf8FromStored(std::string_view stored)
{
    const std::string_view bytes = untilNul(stored);
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes)
        appendUtf8(out, fromCp1252(static_cast<unsigned char>(byte)));
    return out;
}

std::wstring wideFromStored(std::string_view stored)
{
    const std::string_view bytes = untilNul(stored);
    std::wstring out;
    out.reserve(bytes.size());
    if (!isValidUtf8(bytes)) {
        for (const char byte : bytes)
            out.push_back(static_cast<wchar_t>(fromCp1252(static_cast<unsigned char>(byte))));
        return out;
    }
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Decoded d = decodeAt(bytes, pos);
        out.push_back(static_cast<wchar_t>(d.codePoint));
        pos += d.length;
    }
    return out;
}

} // namespace ob5::text
