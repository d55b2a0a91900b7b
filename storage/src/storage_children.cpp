#include "storage_children.h"

#include <obsidia5/obsidia5_walks.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace Obsidia5 {

namespace {

// What the engine gives for each child of one TID, through ask(buffer, capacity), which
// answers the number of children. Most items have a few children of a TID, or none: those
// take one call into a local buffer; more take a second call straight into the vector.
template <class T, class Ask>
void readPerChild(std::vector<T>& out, Ask ask)
{
    constexpr std::int32_t kLocal = 32;
    std::array<T, kLocal> local;
    std::int32_t count = ask(local.data(), kLocal);
    if (count <= kLocal) {
        out.assign(local.begin(), local.begin() + std::max(count, 0));
        return;
    }
    out.resize(static_cast<std::size_t>(count));
    count = std::min(ask(out.data(), count), count);
    out.resize(static_cast<std::size_t>(std::max(count, 0)));
}

} // namespace

void getChildren(OB5_Item item, std::uint16_t typeId, std::vector<OB5_Item>& out)
{
    readPerChild(out, [&](OB5_Item* buffer, std::int32_t capacity) {
        return OB5_getItems(item, typeId, buffer, capacity);
    });
}

void getChildCounts(OB5_Item item, std::uint16_t typeId, std::uint16_t childTypeId, std::vector<std::int32_t>& out)
{
    readPerChild(out, [&](std::int32_t* buffer, std::int32_t capacity) {
        return OB5_getChildItemCounts(item, typeId, childTypeId, buffer, capacity);
    });
}

} // namespace Obsidia5
