// The records of the OBDII imports that sit below every window: what one PID of an OBDII
// database describes, the reader of the tokens its message names carry, and the ports and
// ECUs an OBDII database or scan log offers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One PID of an OBDII database, as a message name and identifier describe it. A new record is
// a visible mode 1 PID of no size that names no PID yet.
struct ObdiiPidDescriptor
{
    bool hidden = false;
    std::int64_t mode = 1;
    std::uint16_t size = 0;
    std::int64_t pid = -1;
    std::string baseName;   // UTF-8

    bool operator==(const ObdiiPidDescriptor&) const = default;
};

// One token of a message name (the text between two "_" after the name's marker): "M" then
// hexadecimal sets the mode, "L" then decimal sets the size (its low 16 bits), a token that
// starts with "H" sets the hidden flag; any other token changes nothing. The numbers are read
// as the C library reads them (leading blanks, a sign, a "0x" before hexadecimal digits, up to
// the first other character, saturated at the type's range, 0 without digits) but never past
// the token's end, which need not be followed by a NUL.
void applyObdiiNameToken(ObdiiPidDescriptor& descriptor, std::string_view token);

// What a message's name and identifier describe: a name longer than 6 characters holding
// "_OBDXX_" gives the base name before the first marker and reads the tokens after it (split
// at "_", empty ones skipped) with applyObdiiNameToken, the PID being the identifier's low 24
// bits; any other name is the base name of a mode 1 PID in the identifier's low 10 bits,
// hidden when its bit 0x400 is set. The mode keeps its low 8 bits, the size its low 8.
ObdiiPidDescriptor parsePidDescriptor(std::string_view name, std::uint32_t identifier);

// A CAN identifier word: bits 0 to 28 the identifier, bit 29 set for an extended one.
inline constexpr std::uint32_t ObdiiExtendedFlag = 0x20000000;

// "0x" and the identifier in upper-case hexadecimal, 8 digits when extended, else 3.
std::string obdiiCanIdText(std::uint32_t canIdWord);

// An ECU that answered on an OBDII bus, or a node of an OBDII database.
struct ObdiiEcu
{
    // Byte k, mask 0x80 >> j, stands for PID 8k + j + 1.
    std::array<std::uint8_t, 32> pidBitmap{};
    std::uint32_t canId = 0;   // identifier word; 0 when unknown
    std::string displayName;   // UTF-8
    std::string nodeName;      // the database node's name as the database spells it

    // Whether the bitmap marks pid (1 to 256).
    bool supportsPid(int pid) const;
    void setPidSupported(int pid);

    bool operator==(const ObdiiEcu&) const = default;
};

struct ObdiiPort
{
    std::uint16_t busSpeedKhz = 0;
    std::vector<ObdiiEcu> ecus;
    bool hasEcus = false;   // shown as a port with ECUs

    bool operator==(const ObdiiPort&) const = default;
};

namespace sdb::dbc {
class Database;
class Node;
} // namespace sdb::dbc

// The database's own "BUS_SPEED_KHZ" (an Int, or a Float truncated toward zero; low 16 bits);
// 500 without one.
std::uint16_t obdiiBusSpeedKhz(const sdb::dbc::Database& database);
// The node's "ECU_ADDRESS" as an identifier word: negative values extended (value AND
// 0x1FFFFFFF), others standard (value AND 0x7FF); 0, unknown, without one.
std::uint32_t obdiiEcuAddress(const sdb::dbc::Node& node);
// "ECU %0" with obdiiCanIdText for the default node "Vector__XXX" ("ECU " while its identifier
// is unknown); every other node shows its own name.
std::string obdiiEcuDisplayName(const std::string& nodeName, std::uint32_t canIdWord);
