#include "text/kelm_texthelpers.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace kelm {

namespace {

constexpr std::uint32_t ExtendedFlag = 0x20000000u;
constexpr std::uint32_t ExtendedMask = 0x1FFFFFFFu;
constexpr std::uint32_t StandardMask = 0x7FFu;
constexpr std::size_t MaxParsedLength = 63;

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
    std::array<char, MaxParsedLength + 1> buffer{};
    if (range.begin != nullptr)
        std::copy_n(range.begin, std::min(range.size(), MaxParsedLength), buffer.begin());
    if (base == 0)
        base = buffer[0] == '0' && buffer[1] == 'x' ? 16 : 10;
    char* stop = nullptr;
    const std::uint64_t value = std::strtoull(buffer.data(), &stop, base);
    if (digitsRead != nullptr)
        *digitsRead = stop != buffer.data();
    return value;
}

bool canIdFromText(CharRange range, std::uint32_t& id)
{
    range = trim(range);
    if (peek(range) != '#')
        return false;
    const CharRange digits(range.begin + 1, range.end);
    bool read = false;
    const std::uint64_t value = parseUnsigned(digits, 16, &read);
    if (!read)
        return false;
    if (digits.size() > 3)
        id = (static_cast<std::uint32_t>(value) & ExtendedMask) | ExtendedFlag;
    else
        id = static_cast<std::uint32_t>(value) & StandardMask;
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
