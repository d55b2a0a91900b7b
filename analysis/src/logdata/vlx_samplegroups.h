// How a group of eight logged samples lies in the 72 bytes it fills, for the passes that move
// a whole group at a time: the byte permutations between a group and its eight values, and
// where its type codes stand.
#pragma once

#include "logdata/vlx_logdatasample.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vlx::samplegroups {

inline constexpr std::size_t Group = 8;

// Byte 8k + b of the values is byte 9k + 1 + b of the group's first 72.
alignas(64) inline constexpr std::array<std::uint8_t, 64> ValuesFromGroup = [] {
    std::array<std::uint8_t, 64> order{};
    for (std::size_t k = 0; k < Group; ++k)
        for (std::size_t b = 0; b < sizeof(double); ++b)
            order[k * sizeof(double) + b] = static_cast<std::uint8_t>(k * sizeof(Sample) + 1 + b);
    return order;
}();

// Byte 9k of a group's first 64 is a type code (byte 0 of the second table), byte 9k + 1 + b
// is byte b of value k.
alignas(64) inline constexpr std::array<std::uint8_t, 64> GroupFromValues = [] {
    std::array<std::uint8_t, 64> order{};
    for (std::size_t j = 0; j < order.size(); ++j) {
        const std::size_t k = j / sizeof(Sample);
        const std::size_t b = j % sizeof(Sample);
        order[j] = static_cast<std::uint8_t>(b == 0 ? 64 : k * sizeof(double) + b - 1);
    }
    return order;
}();

// The type codes of a group: bytes 0, 9, ... 63 of its first 64.
inline constexpr std::uint64_t TypeBytes = [] {
    std::uint64_t types = 0;
    for (std::size_t k = 0; k < Group; ++k)
        types |= std::uint64_t{1} << (k * sizeof(Sample));
    return types;
}();

} // namespace vlx::samplegroups
