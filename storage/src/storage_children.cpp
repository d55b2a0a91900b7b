#include "storage_children.h"

#include <obsidia5/obsidia5_walks.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace Obsidia5 {

void getChildren(OB5_Item item, std::uint16_t typeId, std::vector<OB5_Item>& out)
{
    // Most items have a few children of a TID, or none: those take one call into a local
    // buffer; more take a second call straight into the vector.
    constexpr std::int32_t kLocal = 32;
    std::array<OB5_Item, kLocal> local;
    std::int32_t count = OB5_getItems(item, typeId, local.data(), kLocal);
    if (count <= kLocal) {
        out.assign(local.begin(), local.begin() + std::max(count, 0));
        return;
    }
    out.resize(static_cast<std::size_t>(count));
    count = std::min(OB5_getItems(item, typeId, out.data(), count), count);
    out.resize(static_cast<std::size_t>(std::max(count, 0)));
}

void getChildCounts(OB5_Item item, std::uint16_t typeId, std::uint16_t childTypeId, std::vector<std::int32_t>& out)
{
    constexpr std::int32_t kLocal = 32;
    std::array<std::int32_t, kLocal> local;
    std::int32_t count = OB5_getChildItemCounts(item, typeId, childTypeId, local.data(), kLocal);
    if (count <= kLocal) {
        out.assign(local.begin(), local.begin() + std::max(count, 0));
        return;
    }
    out.resize(static_cast<std::size_t>(count));
    count = std::min(OB5_getChildItemCounts(item, typeId, childTypeId, out.data(), count), count);
    out.resize(static_cast<std::size_t>(std::max(count, 0)));
}

}
