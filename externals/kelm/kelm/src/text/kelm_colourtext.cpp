#include "text/kelm_colourtext.h"

#include "text/kelm_stringconvert.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace kelm {

namespace {

template <class Unit>
int hexDigitValue(Unit ch)
{
    if (ch >= Unit('0') && ch <= Unit('9'))
        return static_cast<int>(ch - Unit('0'));
    if (ch >= Unit('A') && ch <= Unit('F'))
        return static_cast<int>(ch - Unit('A')) + 10;
    if (ch >= Unit('a') && ch <= Unit('f'))
        return static_cast<int>(ch - Unit('a')) + 10;
    return -1;
}

constexpr std::size_t MaxHashPairs = 4;
constexpr std::size_t MaxDecimalParts = 4;
constexpr std::size_t MinDecimalParts = 3;

// Read in the text's own units, wide or bytes: hex digits are plain ASCII, and whatever else
// stands in a pair ends the reading as a non-digit, so no conversion is needed first.
template <class Unit>
bool parseHashColourOf(const Unit* units, std::size_t length, std::uint8_t out[4])
{
    if (length == 0 || units[0] != Unit('#'))
        return false;
    std::array<std::uint8_t, MaxHashPairs> pairs{};
    std::size_t count = 0;
    for (std::size_t pos = 1; count < MaxHashPairs && pos + 1 < length; pos += 2) {
        const int high = hexDigitValue(units[pos]);
        const int low = hexDigitValue(units[pos + 1]);
        if (high < 0 || low < 0)
            break;
        pairs[count++] = static_cast<std::uint8_t>(high * 16 + low);
    }

    if (count == 3) {
        out[0] = pairs[0];
        out[1] = pairs[1];
        out[2] = pairs[2];
        out[3] = 255;
        return true;
    }
    if (count == 4) {   // alpha comes first in the text
        out[0] = pairs[1];
        out[1] = pairs[2];
        out[2] = pairs[3];
        out[3] = pairs[0];
        return true;
    }
    return false;
}

} // namespace

bool ParseHashColour(const String& text, std::uint8_t out[4])
{
    return parseHashColourOf(text.wc_str(), text.length(), out);
}

bool ParseHashColour(std::string_view ascii, std::uint8_t out[4])
{
    return parseHashColourOf(ascii.data(), ascii.size(), out);
}

bool ParseColour(const String& text, std::uint8_t out[4])
{
    if (text.startsWith(L"#"))
        return ParseHashColour(text, out);

    const std::vector<String> parts = splitString(text, L',', false);
    if (parts.size() < MinDecimalParts)
        return false;
    const std::size_t used = std::min(parts.size(), MaxDecimalParts);
    for (std::size_t i = 0; i < used; ++i) {
        String part = parts[i];
        part.trimBoth();
        // A blank part converts to nothing (not 0), so the flag starts cleared.
        bool ok = false;
        const std::int32_t value = StringToInt32(part, &ok, 10);
        if (!ok)
            return false;
        out[i] = static_cast<std::uint8_t>(value & 0xFF);
    }
    return true;
}

String FormatHashColour(const std::uint8_t colour[4])
{
    // Wide units straight away: the text is ASCII, so the code page the narrow form would
    // pass through cannot change it, and every saved colour skips that conversion.
    static constexpr wchar_t Digits[] = L"0123456789ABCDEF";
    constexpr std::uint8_t Opaque = 255;
    wchar_t text[9] = {L'#'};
    std::size_t length = 1;
    const auto put = [&text, &length](std::uint8_t byte) {
        text[length++] = Digits[byte >> 4];
        text[length++] = Digits[byte & 0x0F];
    };
    if (colour[3] != Opaque)
        put(colour[3]);
    put(colour[0]);
    put(colour[1]);
    put(colour[2]);
    return String(text, length);
}

} // namespace kelm
