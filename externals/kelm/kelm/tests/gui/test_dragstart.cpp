/*
 * Table-driven checks of the pure functions that decide when a press becomes a drag.
 * dragStartDistance turns a system setting into a pixel threshold, dragStartReached combines that
 * threshold per axis with the hold time, and dragPollFinished tells when waiting can stop. No
 * window is needed.
 */
#include "gui/dragdrop/kelm_gui_dragstart.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using namespace kelm::gui::wx;

namespace {

// The size of the setting counts, held between 4 and 1 << 30. So -6 gives 6 and 3 gives 4, while
// INT_MIN, whose negation does not fit an int, gives the upper bound.
TEST(DragStartTest, DistanceIsTheSystemsOfEitherSignAndAtLeastFour)
{
    struct Case
    {
        int system;
        int want;
    } cases[] = {
        {-1, 4}, {0, 4}, {1, 4}, {3, 4}, {4, 4}, {5, 5}, {-6, 6}, {16, 16}, {INT_MIN, 1 << 30}, {INT_MAX, 1 << 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dragStartDistance(c.system), c.want) << c.system;
}

// Both conditions must hold: at least 200 ms, and one axis at its own threshold. With system
// distances 10 and 2, dx 5 fails against 10, but dy 4 passes because 2 is raised to 4.
TEST(DragStartTest, HeldLongEnoughAndMovedFarEnoughOnOneAxis)
{
    struct Case
    {
        const char* what;
        std::uint32_t elapsed;
        int dx;
        int dy;
        int systemX;
        int systemY;
        bool want;
    } cases[] = {
        {"far, but too early", 199, 50, 50, 1, 1, false},
        {"at the delay", 200, 4, 0, 1, 1, true},
        {"3 px right", 300, 3, 0, 1, 1, false},
        {"3 px down", 300, 0, 3, 1, 1, false},
        {"3 px on both axes is no 4 on either", 300, 3, 3, 1, 1, false},
        {"4 px right", 300, 4, 0, 1, 1, true},
        {"4 px left", 300, -4, 0, 1, 1, true},
        {"4 px up", 300, 0, -4, 1, 1, true},
        {"unknown system distance (-1)", 300, 4, 0, -1, -1, true},
        {"a wider system distance", 300, 7, 0, 8, 8, false},
        {"a wider system distance reached", 300, 8, 0, 8, 8, true},
        {"a negative system distance counts by its size", 300, -7, 0, -8, -8, false},
        {"each axis by its own distance", 300, 5, 0, 10, 2, false},
        {"each axis by its own distance, y", 300, 0, 4, 10, 2, true},
        {"no motion", 10000, 0, 0, 1, 1, false},
        {"extreme offsets", 300, INT_MIN, 0, INT_MIN, 1, true},
        {"longest hold", UINT32_MAX, 0, 4, 1, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dragStartReached(c.elapsed, c.dx, c.dy, c.systemX, c.systemY), c.want) << c.what;
}

// At exactly the delay the poll goes on, since a drag can already start at that moment.
TEST(DragStartTest, PollEndsOnceTheDelayIsOver)
{
    EXPECT_FALSE(dragPollFinished(0));
    EXPECT_FALSE(dragPollFinished(DragStartDelayMilliseconds));
    EXPECT_TRUE(dragPollFinished(DragStartDelayMilliseconds + 1));
}

} // namespace
