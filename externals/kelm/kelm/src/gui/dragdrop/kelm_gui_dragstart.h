// When a press becomes a drag, without a window: a press must be held a moment and then move
// a few pixels on either axis, so that a slightly shaky click stays a click.
#pragma once

#include <cstdint>

namespace kelm::gui::wx {

// A press turns into a drag no sooner than this after it went down.
inline constexpr std::uint32_t DragStartDelayMilliseconds = 200;
// While a press waits for the delay, the pointer is looked at this often.
inline constexpr int DragPollMilliseconds = 50;
// The system's drag distance is raised to this: some report 1 or nothing (-1).
inline constexpr int MinimumDragDistance = 4;

// Pixels a press must move on one axis: the system's distance for that axis, of either sign,
// and at least MinimumDragDistance.
int dragStartDistance(int systemDistance);

// Whether a press held elapsedMilliseconds, now (dx, dy) pixels from where it went down, has
// become a drag: the delay has passed and the pointer moved at least dragStartDistance on one
// axis (systemDragX, systemDragY: the system's distances, wxSYS_DRAG_X and wxSYS_DRAG_Y).
bool dragStartReached(std::uint32_t elapsedMilliseconds, int dx, int dy, int systemDragX, int systemDragY);

// Whether the poll has nothing left to wait for: the delay is over, so motion alone decides.
bool dragPollFinished(std::uint32_t elapsedMilliseconds);

} // namespace kelm::gui::wx
