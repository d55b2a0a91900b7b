#include "layout/docking_tablayout.h"

// Placeholder bodies.
namespace docking {

std::vector<wxRect> tabRects(const wxRect& /*client*/, const std::vector<TabEntry>& entries,
                             std::size_t /*activeIndex*/)
{
    return std::vector<wxRect>(entries.size());
}

} // namespace docking
