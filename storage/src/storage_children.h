// The children of one type id asked of the engine in one call, for readers that walk many
// items' children and would otherwise ask for a count and then each child.
#pragma once

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <vector>

namespace Obsidia5 {

// The children of that type id in order; out is emptied first and stays empty for a null or
// detached item.
void getChildren(OB5_Item item, std::uint16_t typeId, std::vector<OB5_Item>& out);
// For each of those children, by index, how many children of childTypeId it has; empty for a
// null or detached item.
void getChildCounts(OB5_Item item, std::uint16_t typeId, std::uint16_t childTypeId, std::vector<std::int32_t>& out);

}
