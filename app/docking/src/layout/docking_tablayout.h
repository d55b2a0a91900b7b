// The tab strip's tab rectangles as a plain function of the strip's client area, each entry's
// text and icon width, which entries have no tab and which one is active.
#pragma once

#include <wx/gdicmn.h>

#include <cstddef>
#include <vector>

namespace docking {

struct TabEntry
{
    int textWidth = 0;
    // The icon bitmap's width, or a negative value without a valid icon.
    int iconWidth = -1;
    // A hidden or dragged window has no tab (an empty rectangle keeps its index).
    bool hasTab = true;
};

// One rectangle per entry, in entry order. Tabs are laid left to right from the client
// origin's x, below a 2-pixel band, sharing one pixel column with their neighbour; each is as
// wide as its text + 3 + icon room (bitmap width + 7, else 3), cut to the free width that is
// left and never narrower than one pixel; inactive tabs are one pixel shorter (no tab is lower
// than 0). An activeIndex out of range makes every tab inactive.
std::vector<wxRect> tabRects(const wxRect& client, const std::vector<TabEntry>& entries, std::size_t activeIndex);

// The height of the tab strip's text band and the y where it starts, for a client height.
inline constexpr int TabTextBandTop = 4;
inline int tabTextBandHeight(int clientHeight) { return clientHeight - 9; }

} // namespace docking
