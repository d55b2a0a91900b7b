// The Setup Name page's rule without a window: how many characters its edit takes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace setuppanels {

// The display's setup-name length, or the shown name's length when a stored name (another
// program's file) is longer: that name shows in full, and nothing longer can be typed.
inline std::size_t setupNameEditLimit(std::uint32_t displayLength, std::size_t shownLength)
{
    return std::max<std::size_t>(displayLength, shownLength);
}

} // namespace setuppanels
