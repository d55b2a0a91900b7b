/*
 * Answers the scrolled menu's row, key, scroll and width questions as pure functions of their
 * arguments, with sums formed in 64 bits where large inputs could overflow an int.
 */
#include "gui/layout/kelm_gui_wx_scrolledmenulogic.h"

#include <algorithm>
#include <limits>

namespace kelm::gui::wx {

int scrolledMenuHitRow(int y, int viewStart, int itemHeight, int count)
{
    if (itemHeight <= 0)
        return -1;
    const long long pixel = static_cast<long long>(y) + viewStart;
    // Must come before the division, which truncates towards zero: pixel -5 with rows of 20 would
    // otherwise hit row 0. Pixel 50 hits row 2.
    if (pixel < 0)
        return -1;
    const long long row = pixel / itemHeight;
    return row < count ? static_cast<int>(row) : -1;
}

int scrolledMenuMove(ScrolledMenuKey key, int current, int count, int page)
{
    if (count <= 0)
        return -1;
    long long next = current;
    switch (key) {
    case ScrolledMenuKey::Home:
        return 0;
    case ScrolledMenuKey::End:
        next = count - 1;
        break;
    case ScrolledMenuKey::Up:
        next = static_cast<long long>(current) - 1;
        break;
    case ScrolledMenuKey::Down:
        next = static_cast<long long>(current) + 1;
        break;
    case ScrolledMenuKey::PageUp:
        next = static_cast<long long>(current) - page;
        break;
    case ScrolledMenuKey::PageDown:
        next = static_cast<long long>(current) + page;
        break;
    }
    // Page down from row 8 by 4 in a menu of 10 ends on 9; Down from -1, no current row, gives 0.
    return static_cast<int>(std::clamp<long long>(next, 0, count - 1));
}

int scrolledMenuPage(int clientHeight, int itemHeight)
{
    return itemHeight > 0 ? std::max(clientHeight, 0) / itemHeight : 0;
}

int scrolledMenuFirstRowShowing(int row, int firstRow, int visibleRows)
{
    // A view shorter than a row still shows the row at its top.
    const int rows = std::max(visibleRows, 1);
    if (row >= firstRow && row < firstRow + rows)
        return firstRow;
    // With rows 5 to 9 showing, row 12 could go to the top (first row 12, a move of 7) or to the
    // bottom (first row 8, a move of 3), so 8 is returned.
    const long long alignTop = row;
    const long long alignBottom = static_cast<long long>(row) - rows + 1;
    const long long topMove = alignTop > firstRow ? alignTop - firstRow : firstRow - alignTop;
    const long long bottomMove = alignBottom > firstRow ? alignBottom - firstRow : firstRow - alignBottom;
    return static_cast<int>(std::max<long long>(0, topMove <= bottomMove ? alignTop : alignBottom));
}

int scrolledMenuWidth(int minimum, int textWidth, int scrollBarWidth, int padding)
{
    const long long wanted = static_cast<long long>(textWidth) + scrollBarWidth + padding;
    return static_cast<int>(std::clamp<long long>(wanted, minimum, std::numeric_limits<int>::max()));
}

wxColour blendColour(const wxColour& a, const wxColour& b, double fraction)
{
    const auto mix = [fraction](int from, int to) {
        // Truncates rather than rounds: 100 to 200 at 0.25 gives 125. The clamp covers fractions
        // outside 0 to 1.
        return static_cast<unsigned char>(std::clamp(from + (to - from) * fraction, 0.0, 255.0));
    };
    return {mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()), wxALPHA_OPAQUE};
}

} // namespace kelm::gui::wx
