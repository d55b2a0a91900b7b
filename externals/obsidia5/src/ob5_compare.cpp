#include "ob5_compare.h"

#include "ob5_node.h"
#include "ob5_text.h"
#include "ob5_vidtable.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ob5 {

namespace {

constexpr int kShortTextCode = 7;
constexpr int kLongTextCode = 8;

}

bool isTextVid(std::uint16_t vid) noexcept
{
    const int code = vidTypeCode(vid);
    return code == kShortTextCode || code == kLongTextCode;
}

std::string comparableKey(std::uint16_t vid, std::string_view bytes)
{
    return isTextVid(vid) ? text::utf8FromStored(bytes) : std::string(bytes);
}

namespace {

// The length of the ASCII text that ends at the first NUL or at the end; npos when a byte
// above ASCII comes first. Names are nearly always such texts: eight bytes a step.
std::size_t asciiLength(std::string_view bytes) noexcept
{
    constexpr std::uint64_t kLow = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    std::size_t pos = 0;
    for (; pos + 8 <= bytes.size(); pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + pos, sizeof word);
        // The lowest bit set marks the first zero byte (higher ones may be false).
        const std::uint64_t zeros = (word - kLow) & ~word & kHigh;
        const std::uint64_t high = word & kHigh;
        if ((zeros | high) == 0)
            continue;
        if (zeros == 0)
            return std::string_view::npos;
        const auto nul = static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
        // Bytes before the NUL above ASCII?
        const std::uint64_t before = nul == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * nul);
        return (high & before) != 0 ? std::string_view::npos : pos + nul;
    }
    for (; pos < bytes.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        if (byte == 0)
            return pos;
        if (byte >= 0x80)
            return std::string_view::npos;
    }
    return pos;
}

}

std::string_view comparableKeyView(std::uint16_t vid, std::string_view bytes, std::string& scratch)
{
    if (!isTextVid(vid))
        return bytes;
    if (const std::size_t ascii = asciiLength(bytes); ascii != std::string_view::npos)
        return bytes.substr(0, ascii);
    const std::string_view raw = bytes.substr(0, bytes.find('\0'));
    if (text::isValidUtf8(raw))
        return raw;
    scratch = text::utf8FromStored(bytes);
    return scratch;
}

bool storedTextEquals(std::string_view stored, std::string_view utf8)
{
    const std::string_view raw = stored.substr(0, stored.find('\0'));
    // Decoding never shortens: bytes that are not UTF-8 only grow as code page 1252. So a
    // longer raw text cannot match, and one of equal length matches exactly when the bytes
    // are equal.
    if (raw.size() >= utf8.size())
        return raw == utf8;
    return text::utf8FromStored(stored) == utf8;
}

bool valuesEqual(const Value* a, const ValueAccess& accessA, const Value* b, const ValueAccess& accessB)
{
    if (!a || !b)
        return !a && !b;
    if (a->size() != b->size())
        return false;
    const ValueBytes bytesA = accessA.bytes(*a);
    const ValueBytes bytesB = accessB.bytes(*b);
    return std::ranges::equal(bytesA.span(), bytesB.span());
}

bool valuesEquivalent(std::uint16_t vid, const Value* a, const ValueAccess& accessA, const Value* b,
                      const ValueAccess& accessB)
{
    if (!isTextVid(vid) || !a || !b)
        return valuesEqual(a, accessA, b, accessB);
    const ValueBytes bytesA = accessA.bytes(*a);
    const ValueBytes bytesB = accessB.bytes(*b);
    return text::utf8FromStored(bytesA.view()) == text::utf8FromStored(bytesB.view());
}

bool allValuesEqual(const Node& a, const ValueAccess& accessA, const Node& b, const ValueAccess& accessB)
{
    if (a.values.size() != b.values.size())
        return false;
    return a.values.forEach([&](std::uint16_t vid, const Value& value) {
        const FoundValue other = b.values.find(vid);
        return other && valuesEqual(&value, accessA, other.get(), accessB);
    });
}

}
