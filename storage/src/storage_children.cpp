#include "storage_children.h"

#include <obsidia5/obsidia5_walks.h>

#include <algorithm>
#include <cstddef>

namespace Obsidia5 {

void getChildren(OB5_Item item, std::uint16_t typeId, std::vector<OB5_Item>& out)
{
    // One call when the kept room is enough, else a second with room for the count.
    out.resize(out.capacity());
    std::int32_t count = OB5_getItems(item, typeId, out.data(), static_cast<std::int32_t>(out.size()));
    if (count > static_cast<std::int32_t>(out.size())) {
        out.resize(static_cast<std::size_t>(count));
        count = std::min(OB5_getItems(item, typeId, out.data(), count), count);
    }
    out.resize(static_cast<std::size_t>(std::max(count, 0)));
}

}
