#include "layout/docking_tablayout.h"

#include <algorithm>

namespace docking {

namespace {

// The 2-pixel band above the tabs: a light top line and the outline below it.
constexpr int TopBandHeight = 2;
// Room beside the title: 3 pixels of text margin, and an icon's bitmap width + 7 (its gap and
// margins) or 3 without one.
constexpr int TextMargin = 3;
constexpr int IconRoomExtra = 7;
constexpr int NoIconRoom = 3;

} // namespace

std::vector<wxRect> tabRects(const wxRect& client, const std::vector<TabEntry>& entries, std::size_t activeIndex)
{
    std::vector<wxRect> rects;
    rects.reserve(entries.size());
    int freeX = client.x;
    int freeWidth = client.width;
    const int top = client.y + TopBandHeight;
    // A strip lower than its band leaves tabs without height rather than a negative one.
    const int activeHeight = std::max(0, client.height - TopBandHeight);
    const int inactiveHeight = std::max(0, activeHeight - 1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TabEntry& entry = entries[i];
        if (!entry.hasTab) {
            rects.emplace_back();
            continue;
        }
        const int iconRoom = entry.iconWidth >= 0 ? entry.iconWidth + IconRoomExtra : NoIconRoom;
        const int wanted = entry.textWidth + TextMargin + iconRoom;
        // Cut to what is left; once one column is left every further tab sits on it.
        const int width = std::max(1, std::min(wanted, freeWidth));
        rects.emplace_back(freeX, top, width, i == activeIndex ? activeHeight : inactiveHeight);
        // Neighbours share one pixel column.
        freeX += width - 1;
        freeWidth -= width - 1;
    }
    return rects;
}

} // namespace docking
