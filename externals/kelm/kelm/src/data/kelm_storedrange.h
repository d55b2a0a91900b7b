// The one rule for numbers the program reads back from its own files (the workspace layout,
// the user settings with window geometry, splitter and column state): each has a range, and a
// value outside it, or no number at all (NaN), reads as the default, as a missing one does.
// The ranges are wide enough for any screen and narrow enough that sums and products of a few
// of them never overflow an int.
#pragma once

#include "data/kelm_archive.h"

#include <type_traits>

namespace kelm::stored {

// Pixels of a stored position, size or extent, either sign (negatives often mean "none").
inline constexpr int MaxExtent = 1 << 20;
// A display index or a count of windows, screens or columns.
inline constexpr int MaxCount = 1 << 16;
// A scale in percent.
inline constexpr int MaxScalePercent = 1000;

// Whether value lies in [low, high]; NaN never does.
template <class T>
constexpr bool within(T value, T low, T high) noexcept
{
    static_assert(std::is_arithmetic_v<T>);
    return value >= low && value <= high;
}

// value when within [low, high], else fallback.
template <class T>
constexpr T inRangeOr(T value, T low, T high, T fallback) noexcept
{
    return within(value, low, high) ? value : fallback;
}

// An attribute of that rule: on load a value outside [low, high] leaves value as it was, as a
// missing attribute does, and answers false; saving writes value as serializeAttribute does.
template <class T>
bool serializeAttributeInRange(Archive& archive, const wchar_t* name, T& value, T low, T high)
{
    if (!archive.isLoading())
        return archive.serializeAttribute(name, value);
    T read = value;
    if (!archive.serializeAttribute(name, read) || !within(read, low, high))
        return false;
    value = read;
    return true;
}

} // namespace kelm::stored
