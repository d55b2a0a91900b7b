#include "filebrowser_addressbardroplogic.h"

#include <algorithm>

namespace kelm::gui::wx {

int dropListHeight(int rowHeight, int rows)
{
    return rowHeight * std::clamp(rows, 1, DropListMaxRows) + DropListFrame;
}

int dropListMove(int current, int delta, int rowCount)
{
    if (rowCount <= 0)
        return -1;
    if (current < 0 || current >= rowCount)
        return delta < 0 ? rowCount - 1 : 0;
    // In long arithmetic: a delta near the int limits must not overflow.
    const long long next = static_cast<long long>(current) + delta;
    return static_cast<int>(std::clamp<long long>(next, 0, rowCount - 1));
}

} // namespace kelm::gui::wx
