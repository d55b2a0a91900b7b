#include "can/setup_obdiirecords.h"

#include "sdb_database.h"

#include <cctype>
#include <cstdio>
#include <limits>
#include <optional>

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

ObdiiPidDescriptor parsePidDescriptor(std::string_view name, std::uint32_t identifier)
{
    static constexpr std::string_view Marker = "_OBDXX_";
    ObdiiPidDescriptor descriptor;
    descriptor.hidden = false;
    descriptor.mode = 1;
    descriptor.size = 0;
    descriptor.pid = identifier & 0xFFFFFF;
    const std::size_t marker = name.size() > 6 ? name.find(Marker) : std::string_view::npos;
    if (marker != std::string_view::npos) {
        descriptor.baseName = std::string(name.substr(0, marker));
        std::string_view rest = name.substr(marker + Marker.size());
        while (!rest.empty()) {
            const std::size_t end = rest.find('_');
            const std::string_view token = rest.substr(0, end);
            if (!token.empty())
                applyObdiiNameToken(descriptor, token);
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    } else {
        descriptor.baseName = std::string(name);
        descriptor.pid = identifier & 0x3FF;
        descriptor.hidden = (identifier & 0x400) != 0;
    }
    // The records hold the mode and the size in 8 bits.
    descriptor.mode = static_cast<std::uint8_t>(descriptor.mode);
    descriptor.size = static_cast<std::uint8_t>(descriptor.size);
    return descriptor;
}

std::string obdiiCanIdText(std::uint32_t canIdWord)
{
    char digits[16];
    if (canIdWord & ObdiiExtendedFlag)
        std::snprintf(digits, sizeof digits, "0x%08X", static_cast<unsigned>(canIdWord & 0x1FFFFFFF));
    else
        std::snprintf(digits, sizeof digits, "0x%03X", static_cast<unsigned>(canIdWord & 0x1FFFFFFF));
    return digits;
}

bool ObdiiEcu::supportsPid(int pid) const
{
    if (pid < 1 || pid > 256)
        return false;
    const int bit = pid - 1;
    return (pidBitmap[static_cast<std::size_t>(bit / 8)] & (0x80 >> (bit % 8))) != 0;
}

void ObdiiEcu::setPidSupported(int pid)
{
    if (pid < 1 || pid > 256)
        return;
    const int bit = pid - 1;
    pidBitmap[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
}

namespace {

// An Int's value or a Float's truncated one; none for other types.
std::optional<std::int64_t> numberOf(const sdb::dbc::AttributeValues& values, std::string_view name)
{
    const sdb::dbc::AttributeEntry* const entry = values.findNamed(name);
    if (entry == nullptr)
        return std::nullopt;
    switch (entry->value.type) {
    case sdb::dbc::AttributeType::Int:
        return entry->value.number;
    case sdb::dbc::AttributeType::Float:
        return entry->value.truncated();
    default:
        return std::nullopt;
    }
}

} // namespace

std::uint16_t obdiiBusSpeedKhz(const sdb::dbc::Database& database)
{
    const std::optional<std::int64_t> speed = numberOf(database.attributes(), "BUS_SPEED_KHZ");
    return speed ? static_cast<std::uint16_t>(*speed) : std::uint16_t{500};
}

std::uint32_t obdiiEcuAddress(const sdb::dbc::Node& node)
{
    const std::optional<std::int64_t> address = numberOf(node.attributes(), "ECU_ADDRESS");
    if (!address)
        return 0;
    const auto bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*address));
    if (*address < 0)
        return (bits & 0x1FFFFFFF) | ObdiiExtendedFlag;
    return bits & 0x7FF;
}

std::string obdiiEcuDisplayName(const std::string& nodeName, std::uint32_t canIdWord)
{
    if (nodeName != "Vector__XXX")
        return nodeName;
    return canIdWord != 0 ? "ECU " + obdiiCanIdText(canIdWord) : std::string("ECU ");
}
