#include "text/kelm_texthelpers.h"

#include "text/kelm_hex.h"

#include <algorithm>
#include <cstdlib>

namespace kelm {

namespace {

constexpr std::uint32_t ExtendedFlag = 0x20000000u;
constexpr std::uint32_t ExtendedMask = 0x1FFFFFFFu;
constexpr std::uint32_t StandardMask = 0x7FFu;
constexpr std::size_t MaxStandardDigits = 3;

bool isBlank(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

} // namespace

CharRange trim(CharRange range)
{
    if (range.begin == nullptr)
        return range;
    while (range.begin != range.end && isBlank(*range.begin))
        ++range.begin;
    range.end = std::find(range.begin, range.end, '\0');
    while (range.end != range.begin && isBlank(*(range.end - 1)))
        --range.end;
    return range;
}

char peek(CharRange range)
{
    return range.empty() ? '\0' : *range.begin;
}

std::uint64_t parseUnsigned(CharRange range, int base, bool* digitsRead)
{
    // The whole range, zero-terminated for strtoull: a cut copy would read the leading
    // part of a long text as the number.
    const std::string text = range.begin == nullptr ? std::string() : std::string(range.begin, range.end);
    if (base == 0)
        base = text.starts_with("0x") ? 16 : 10;
    char* stop = nullptr;
    const std::uint64_t value = std::strtoull(text.c_str(), &stop, base);
    if (digitsRead != nullptr)
        *digitsRead = stop != text.c_str();
    return value;
}

bool canIdFromText(CharRange range, std::uint32_t& id)
{
    range = trim(range);
    if (peek(range) != '#' || range.size() == 1)
        return false;
    const CharRange digits(range.begin + 1, range.end);
    const bool extended = digits.size() > MaxStandardDigits;
    const std::uint32_t largest = extended ? ExtendedMask : StandardMask;
    // Wide enough that a value one digit past the largest of either kind cannot wrap.
    std::uint64_t value = 0;
    for (const char* digit = digits.begin; digit != digits.end; ++digit) {
        const auto ch = static_cast<unsigned char>(*digit);
        if (!IsHexDigit(ch))
            return false;
        value = value * 16 + HexDigitValue(ch);
        if (value > largest)
            return false;
    }
    id = extended ? static_cast<std::uint32_t>(value) | ExtendedFlag : static_cast<std::uint32_t>(value);
    return true;
}

bool canIdFromText(const String& text, std::uint32_t& id)
{
    const std::string utf8 = text.toUtf8();
    return canIdFromText(CharRange(utf8), id);
}

String canIdToText(std::uint32_t id)
{
    const std::size_t width = (id & ExtendedFlag) != 0 ? 8 : 3;
    String digits = String::number(id & ExtendedMask, 16);
    if (digits.length() < width)
        digits = String(width - digits.length(), L'0') + digits;
    return L"#" + digits;
}

String formatCanId(std::uint32_t id, unsigned flags)
{
    const bool extended = (id & ExtendedFlag) != 0;
    std::uint64_t number = id & ExtendedMask;
    if ((flags & CanIdDecimal) != 0)
        return String::number(static_cast<unsigned long long>(number));
    std::size_t width = extended ? 8 : 3;
    if ((flags & CanIdRegisterForm) != 0) {
        number *= extended ? 8 : 32;
        width = 4;
    }
    String digits = String::number(static_cast<unsigned long long>(number), 16).Upper();
    if (digits.length() < width)
        digits = String(width - digits.length(), L'0') + digits;
    return L"0x" + digits;
}

std::string toLowerCopy(const std::string& text)
{
    std::string lower = text;
    for (char& ch : lower) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return lower;
}

String toUpperCopy(const String& text)
{
    return upperCaseCopy(text);
}

} // namespace kelm
