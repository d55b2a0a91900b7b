#include "can/setup_obdiirecords.h"

#include <cctype>
#include <limits>

namespace {

int digitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'z')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

// strtol over a bounded text, saturating at the range of Limit.
template <class Limit>
Limit readNumber(std::string_view text, int base)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (base == 16 && at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        digitValue(text[at + 2], 16) >= 0)
        at += 2;
    // Accumulated as a negative number, whose range holds the magnitude of the minimum.
    constexpr Limit minimum = std::numeric_limits<Limit>::min();
    constexpr Limit maximum = std::numeric_limits<Limit>::max();
    Limit value = 0;
    bool overflow = false;
    for (; at < text.size(); ++at) {
        const int digit = digitValue(text[at], base);
        if (digit < 0)
            break;
        if (overflow)
            continue;
        if (value < (minimum + digit) / base) {
            overflow = true;
            continue;
        }
        value = static_cast<Limit>(value * base - digit);
    }
    if (overflow)
        return negative ? minimum : maximum;
    if (negative)
        return value;
    return value == minimum ? maximum : static_cast<Limit>(-value);
}

} // namespace

void applyObdiiNameToken(ObdiiPidDescriptor& descriptor, std::string_view token)
{
    if (token.empty())
        return;
    const std::string_view rest = token.substr(1);
    switch (token.front()) {
    case 'M':
        descriptor.mode = readNumber<long>(rest, 16);
        break;
    case 'L':
        descriptor.size = static_cast<std::uint16_t>(readNumber<int>(rest, 10));
        break;
    case 'H':
        descriptor.hidden = true;
        break;
    default:
        break;
    }
}
