// Reading and writing the numbers of a log file's stored items. A value stored with another
// size than the type's counts as absent: the files are outside bytes.
#pragma once

#include "storage_items.h"

#include <cstdint>

namespace vlx::stfitems {

inline bool isAttached(OB5_Item item) noexcept
{
    return item != nullptr && !OB5_isItemDetached(item);
}

template <class T>
bool readNumber(OB5_Item item, std::uint16_t vid, T& out)
{
    T value{};
    if (!Obsidia5::getValueExact(item, vid, &value, sizeof value))
        return false;
    out = value;
    return true;
}

template <class T>
T numberOr(OB5_Item item, std::uint16_t vid, T fallback)
{
    readNumber(item, vid, fallback);
    return fallback;
}

template <class T>
void writeNumber(OB5_Item item, std::uint16_t vid, T value)
{
    OB5_setValue(item, vid, &value, sizeof value);
}

} // namespace vlx::stfitems
