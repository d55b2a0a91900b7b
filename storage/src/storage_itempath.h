// Item paths: the address of an item as (type id, index) steps from the root. Undo commands
// keep paths, never item handles, and find the item again after the engine rebuilt it.
#pragma once

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Obsidia5 {

struct ItemPathStep
{
    std::uint16_t typeId = 0;
    std::int32_t index = 0;   // among the parent's children of typeId

    friend bool operator==(const ItemPathStep&, const ItemPathStep&) = default;
};

// Root side first; the root itself has the empty path.
using ItemPath = std::vector<ItemPathStep>;

// Fills out with the path of item (out is a scratch the caller may reuse). False, with out
// empty, for a null or detached item: such an item has no path, and an empty one would name
// the root.
bool pathOfItem(OB5_Item item, ItemPath& out);

// The item at path below root, or null when a step no longer exists. Never throws.
OB5_Item resolvePath(OB5_Item root, const ItemPath& path);

// One shared, immutable copy of each distinct path, so that the many undo commands holding
// equal paths share one object. Paths are never removed.
class ItemPathPool
{
public:
    std::shared_ptr<const ItemPath> intern(const ItemPath& path);

    std::size_t size() const { return m_paths.size(); }

    // XXH32 over the steps: per step the 2 bytes of typeId, then the 4 bytes of index (both
    // little-endian), each call seeded with the previous result, the first with 0.
    static std::uint32_t hash(const ItemPath& path);

private:
    std::unordered_multimap<std::uint32_t, std::shared_ptr<const ItemPath>> m_paths;
};

} // namespace Obsidia5
