// The loaded setup's identity as the display-information texts show it: its file name, its
// eight-byte name and its version. The screen manager keeps it, above this folder; the
// firmware hands its fields over here at boot, as it does the millisecond counter.
#pragma once

#include <cstdint>

namespace vzve9 {

struct SetupIdentity
{
    const char* fileName = nullptr;              // zero-terminated
    const std::uint8_t* setupName = nullptr;     // 8 bytes, zero-padded, not terminated when full
    const std::uint32_t* versionMajor = nullptr;
    const std::uint32_t* versionMinor = nullptr; // letter in bits 24 to 31, number in bits 0 to 9
};

// The fields to read from now on; any null field reads as the screen manager's value at
// creation. The caller keeps them alive while set.
void setChannelSetupIdentity(const SetupIdentity& identity) noexcept;

const char* setupFileName() noexcept;
// Eight bytes.
const std::uint8_t* setupName() noexcept;
std::uint32_t setupVersionMajor() noexcept;
std::uint32_t setupVersionMinor() noexcept;

}   // namespace vzve9
