#include "ports/can_portpanelrules.h"

#include "can/setup_canportsettings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {

constexpr std::array<CanRateChoice, 6> BitRateChoices{{
    {2, L"1 Mbit/s"},
    {4, L"500 kbit/s"},
    {6, L"250 kbit/s"},
    {1, L"160 kbit/s"},
    {8, L"125 kbit/s"},
    {7, L"100 kbit/s"},
}};

constexpr std::array<CanRateChoice, 7> DataBitRateChoices{{
    {5000000, L"5 Mbit/s"},
    {4000000, L"4 Mbit/s"},
    {3000000, L"3 Mbit/s"},
    {2000000, L"2 Mbit/s"},
    {1000000, L"1 Mbit/s"},
    {500000, L"500 kbit/s"},
    {0, L"Disable CAN-FD"},
}};

// The longest text read as a bare number, as the field's own buffer holds it.
constexpr std::size_t BareNumberLimit = 63;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool endsWithNoCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

// The decimal value at the start of the text; 0 when there is none. Read without the locale,
// whose decimal separator may not be a point.
double leadingNumber(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Out of range means too large or too small to hold: the former is beyond any rate.
        value = end != text.data() ? HUGE_VAL : 0;
        return negative ? -value : value;
    }
    if (error != std::errc())
        return 0;
    return negative ? -value : value;
}

} // namespace

std::span<const CanRateChoice> canBitRateChoices()
{
    return BitRateChoices;
}

std::span<const CanRateChoice> canDataBitRateChoices()
{
    return DataBitRateChoices;
}

std::uint32_t parseDataBitRateText(const kelm::String& text)
{
    const std::string utf8 = text.toUtf8();
    std::string_view rest = trimmed(utf8);
    double factor = 1;
    if (endsWithNoCase(rest, "mbit/s")) {
        factor = 1e6;
        rest.remove_suffix(6);
    } else if (endsWithNoCase(rest, "kbit/s")) {
        factor = 1e3;
        rest.remove_suffix(6);
    } else if (endsWithNoCase(rest, "bit/s")) {
        rest.remove_suffix(5);
    } else {
        rest = rest.substr(0, BareNumberLimit);
    }
    const double product = std::trunc(leadingNumber(rest) * factor);
    // 2^63: beyond it (and for NaN) a conversion to a whole number is undefined.
    constexpr double Limit = 9223372036854775808.0;
    if (!(std::fabs(product) < Limit))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(product));
}

bool isDataBitRateWarning(std::uint32_t dataBitRate, std::uint8_t bitRateCode)
{
    return dataBitRate != 0 && dataBitRate < canBitRateOfCode(bitRateCode);
}
