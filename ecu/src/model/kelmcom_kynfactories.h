// The decoded fields of the fixed records of KYN files before V3.15, as the readers hand them to
// the factories that build the objects (Kyn::makeLegacy*), each in one call.
#pragma once

#include "base/kelmcom_dataref.h"

#include "base/kelm_string.h"

#include <array>
#include <cstdint>

namespace kelmcom {

// The value-object core; a field a version lacks keeps the value given here.
struct LegacyValueFields
{
    kelm::String name;
    kelm::String units;
    DataRef ref;
    float multiplier = 1.0f;
    float offset = 0.0f;
    bool readOnly = false;
    bool hasBitmask = false;
    bool isSigned = false;
    bool noRounding = false;
    std::uint16_t roundingMode = 0;
    std::uint32_t bitmask = 0;
    bool hasFunctionTable = false;
    double lowerLimit = -2147483648.0;
    double upperLimit = 2147483647.0;
    // As stored: bit 15 set means none.
    std::uint16_t userScalar = 0xFFFF;
    bool conversionFlag = false;
    std::uint16_t enumeration = 0xFFFF;
    kelm::String format;
    bool parameterLinked = false;
};

// One axis of a table or map record.
struct LegacyAxisFields
{
    std::uint16_t count = 0;
    std::uint8_t mode = 0;
    float start = 0.0f;
    float offset = 0.0f;
    std::uint16_t breakpointIndex = 0;
};

// A stored 16-bit list reference: bit 15 set means none (-1).
constexpr std::int16_t legacyListRef(std::uint32_t stored) noexcept
{
    const auto low = static_cast<std::uint16_t>(stored & 0xFFFF);
    return (low & 0x8000) != 0 ? std::int16_t{-1} : static_cast<std::int16_t>(low);
}

} // namespace kelmcom
