// Small texts and option bits that a setup shows to the user: its version, and how CAN
// identifiers are written where logger setups list them.
#pragma once

#include <cstdint>
#include <string>

// The major number in decimal, the separator character and the minor number in at least three
// digits ("%d%c%03d": 3, 'R', 7 give "3R007"), as UTF-8: a separator above 0x7F is a code
// page 1252 letter. A NUL separator is left out rather than written into the middle of the
// text, where it would end the text for every C reader.
std::string formatSetupVersion(std::int32_t major, char separator, std::int32_t minor);

// The option bits of the CAN identifier text: bit 1 (decimal) unless the user setting
// "app/hex_can_ids" asks for hexadecimal; bit 0 (the register form) never. Without an
// application settings store the setting counts as off.
std::uint32_t canIdFormatFlags();
