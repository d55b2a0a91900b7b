/*
 * Feeds a CanvasAnimationClock rows of 32-bit readings and checks after each one whether a frame
 * is due and whether its 64-bit time equals the sum of the differences.
 */
#include "view/screens_canvasclock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(CanvasAnimationClock, AnAnimatedPageIsRenderedAtMostEvery500Ms)
{
    struct Step
    {
        std::uint32_t reading;
        bool due;
    };
    struct Case
    {
        const char* name;
        std::uint32_t start;
        // The next 500 count from the frame that was late: after 2700, 3199 is too early and 3200
        // is due.
        std::vector<Step> steps;
    } cases[] = {
        {"steady", 1000, {{1100, false}, {1499, false}, {1500, true}, {1501, false}, {1999, false}, {2000, true}}},
        {"late ticks", 1000, {{2700, true}, {2800, false}, {3199, false}, {3200, true}}},
        {"no time", 5, {{5, false}, {5, false}}},
        // The 32-bit reading wraps between two ticks: the time that passed still counts.
        {"wrap", 0xFFFFFF00U, {{0xFFFFFFF0U, false}, {0x000000F0U, false}, {0x000000F4U, true}, {0x000001F0U, false}}},
        {"wrap at once", 0xFFFFFE0CU, {{0x00000000U, true}, {0x000001F3U, false}, {0x000001F4U, true}}},
    };
    for (const Case& c : cases) {
        CanvasAnimationClock clock(c.start);
        std::int64_t sum = c.start;
        std::uint32_t last = c.start;
        for (const Step& step : c.steps) {
            // The cast takes the difference modulo 2^32: 0x000000F0 after 0xFFFFFFF0 adds 0x100,
            // so the sum grows past 32 bits.
            sum += static_cast<std::uint32_t>(step.reading - last);
            last = step.reading;
            EXPECT_EQ(clock.advance(step.reading), step.due) << c.name << " at " << step.reading;
            EXPECT_EQ(clock.clock(), sum) << c.name;
        }
    }
}
