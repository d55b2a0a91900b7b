// Typed reads and writes of the CAN configuration's values: every read and write goes through
// the typed value interface at the stored width, and a write that would store the value the
// item already holds is skipped, so an unchanged edit records nothing.
#pragma once

#include "document/setup_node.h"

#include <optional>

namespace canvalues {

template <class T>
std::optional<T> read(SetupItem* item, std::uint16_t vid)
{
    if (!item)
        return std::nullopt;
    return item->storedValueTP<T>(vid);
}

template <class T>
T readOr(SetupItem* item, std::uint16_t vid, T fallback)
{
    return read<T>(item, vid).value_or(fallback);
}

// Skipped when the item holds the same value at that width.
template <class T>
void write(SetupItem& item, std::uint16_t vid, T value)
{
    const std::optional<T> stored = item.storedValueTP<T>(vid);
    if (stored && *stored == value)
        return;
    item.insertValueT(vid, value);
}

inline void erase(SetupItem& item, std::uint16_t vid)
{
    if (item.hasValue(vid))
        item.deleteValue(vid);
}

} // namespace canvalues
