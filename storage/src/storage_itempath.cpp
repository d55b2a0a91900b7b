#include "storage_itempath.h"

#include "base/kelm_hash.h"

#include <array>

namespace Obsidia5 {

bool pathOfItem(OB5_Item item, ItemPath& out)
{
    out.clear();
    while (item) {
        std::int32_t index = -1;
        const std::uint16_t typeId = OB5_getTid(item, &index);
        // The engine answers index -1 for an item it does not know (null or detached).
        if (index < 0) {
            out.clear();
            return false;
        }
        if (typeId == 0)
            return true;
        out.insert(out.begin(), ItemPathStep{typeId, index});
        item = OB5_getParent(item);
    }
    out.clear();
    return false;
}

OB5_Item resolvePath(OB5_Item root, const ItemPath& path)
{
    OB5_Item item = root;
    for (const ItemPathStep& step : path) {
        if (!item)
            return nullptr;
        if (step.index < 0 || step.index >= OB5_getItemCount(item, step.typeId))
            return nullptr;
        item = OB5_getItem(item, step.typeId, step.index);
    }
    return item;
}

std::uint32_t ItemPathPool::hash(const ItemPath& path)
{
    std::uint32_t result = 0;
    for (const ItemPathStep& step : path) {
        const std::array<std::uint8_t, 2> typeId{static_cast<std::uint8_t>(step.typeId),
                                                  static_cast<std::uint8_t>(step.typeId >> 8)};
        const auto index = static_cast<std::uint32_t>(step.index);
        const std::array<std::uint8_t, 4> indexBytes{
            static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
            static_cast<std::uint8_t>(index >> 16), static_cast<std::uint8_t>(index >> 24)};
        result = kelm::HashBytes32(typeId.data(), typeId.size(), result);
        result = kelm::HashBytes32(indexBytes.data(), indexBytes.size(), result);
    }
    return result;
}

std::shared_ptr<const ItemPath> ItemPathPool::intern(const ItemPath& path)
{
    const std::uint32_t key = hash(path);
    const auto [first, last] = m_paths.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (*it->second == path)
            return it->second;
    }
    return m_paths.emplace(key, std::make_shared<const ItemPath>(path))->second;
}

} // namespace Obsidia5
