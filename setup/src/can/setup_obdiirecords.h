// The records of the OBDII imports that sit below every window: what one PID of an OBDII
// database describes, and the reader of the tokens its message names carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
