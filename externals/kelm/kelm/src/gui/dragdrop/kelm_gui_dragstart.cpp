/*
 * Decides from elapsed time and pointer offsets alone whether a press counts as a drag, and keeps
 * no state between calls.
 */
#include "gui/dragdrop/kelm_gui_dragstart.h"

#include <algorithm>
#include <cstdlib>

namespace kelm::gui::wx {

int dragStartDistance(int systemDistance)
{
    // Widened first: the magnitude of INT_MIN is no int.
    const long long magnitude = std::llabs(static_cast<long long>(systemDistance));
    // A reported -1 gives 4 and 10 stays 10; the upper bound keeps the 2147483648 that INT_MIN
    // widens to inside int.
    return static_cast<int>(std::clamp<long long>(magnitude, MinimumDragDistance, 1LL << 30));
}

bool dragStartReached(std::uint32_t elapsedMilliseconds, int dx, int dy, int systemDragX, int systemDragY)
{
    if (elapsedMilliseconds < DragStartDelayMilliseconds)
        return false;
    return std::llabs(static_cast<long long>(dx)) >= dragStartDistance(systemDragX) ||
           std::llabs(static_cast<long long>(dy)) >= dragStartDistance(systemDragY);
}

bool dragPollFinished(std::uint32_t elapsedMilliseconds)
{
    return elapsedMilliseconds > DragStartDelayMilliseconds;
}

} // namespace kelm::gui::wx
