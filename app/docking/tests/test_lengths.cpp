/*
 * Checks the arithmetic that divides an extent between the two children of a split, through tables
 * of inputs and worked results and without opening a window. Lengths are clamped to minimums,
 * turned into a proportion and back, shared out after a resize, or derived from a sash position.
 * Where a sash is involved it takes 4 of the extent, so an extent of 600 leaves 596 for the
 * children.
 */
#include "layout/docking_lengths.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace docking;

TEST(SplitLengths, ClampingHonoursMinimumsAndTheAvailableLength)
{
    // Each row gives the lengths asked for, the room, the two minimums and the lengths expected.
    // The inputs need not add up to the room but the results do: {10, 10} in 596 with both
    // minimums 50 raises the first to 50 and hands the second the other 546.
    struct Case
    {
        SplitLengths in;
        int available, firstMin, secondMin;
        SplitLengths want;
    } cases[] = {
        {{298, 298}, 596, 0, 0, {298, 298}},
        {{-5, 100}, 100, -1, -1, {0, 100}},          // negative lengths become 0
        {{10, 586}, 596, 50, 0, {50, 546}},          // first's minimum wins, second takes the rest
        {{586, 10}, 596, 0, 50, {546, 50}},          // then the second's
        {{10, 10}, 596, 50, 50, {50, 546}},          // the first is looked at first
        {{10, 586}, 596, -1, 0, {10, 586}},          // a negative minimum asks for nothing
        {{100, 900}, 500, 0, 0, {0, 500}},           // second beyond the room takes all of it
        {{900, 100}, 500, 0, 0, {500, 0}},
        {{10, 10}, 30, 50, 0, {30, 0}},              // a minimum larger than the room still fits
        {{10, 10}, -4, 0, 0, {0, 0}},                // no room never gives a negative length
        {{2000000000, 5}, 100, 0, 0, {100, 0}},
    };
    for (const Case& c : cases) {
        const SplitLengths got = clampSplitLengths(c.in, c.available, c.firstMin, c.secondMin);
        EXPECT_EQ(got, c.want) << c.in.size1 << "," << c.in.size2 << " in " << c.available;
        EXPECT_GE(got.size1, 0);
        EXPECT_GE(got.size2, 0);
    }
}

// 300 and 700 give 300 / 1000 = 0.3. A sum of zero has no quotient, so the previous proportion
// comes back, which is why only the {0, 0} row expects its own second value.
TEST(SplitLengths, ProportionStaysBetweenZeroAndOneAndSurvivesNoRoom)
{
    struct Case
    {
        SplitLengths lengths;
        double previous, want;
    } cases[] = {
        {{300, 300}, 0.1, 0.5}, {{300, 700}, 0.5, 0.3}, {{0, 0}, 0.25, 0.25},
        {{-1, 601}, 0.5, 0.0},  {{601, -1}, 0.5, 1.0},  {{0, -5}, 0.5, 0.0},
    };
    for (const Case& c : cases) {
        const double got = splitProportion(c.lengths, c.previous);
        EXPECT_DOUBLE_EQ(got, c.want) << c.lengths.size1 << "," << c.lengths.size2;
        // A layout file keeps what it is given: "-0.0" written once would come back as "0.0".
        EXPECT_FALSE(std::signbit(got)) << c.lengths.size1 << "," << c.lengths.size2;
    }

    // The product is truncated and the second length takes the rest: the sum is always the room.
    struct Share
    {
        // 0.5 of 7 is 3.5, cut to 3, which leaves 4 for the second; 0.999 of 10 is 9.99, cut to 9,
        // which leaves 1.
        double proportion;
        int available;
        SplitLengths want;
    } shares[] = {
        {0.5, 596, {298, 298}}, {0.5, 7, {3, 4}},       {0.3, 1000, {300, 700}},  {1.0 / 3, 999, {333, 666}},
        {0.0, 50, {0, 50}},     {1.0, 50, {50, 0}},     {0.999, 10, {9, 1}},      {0.5, 0, {0, 0}},
    };
    for (const Share& c : shares)
        EXPECT_EQ(lengthsFromProportion(c.proportion, c.available), c.want) << c.proportion << " of " << c.available;
    // Lengths turned into a proportion come back whole, whatever the rounding of the quotient.
    for (int available = 1; available <= 2000; ++available)
        for (int first : {0, 1, available / 3, available / 2, available - 1}) {
            // The sum here is at least 1, so the 0.5 fallback plays no part. A quotient rounded
            // slightly down must not lose a pixel when its product is truncated.
            const double proportion = splitProportion({first, available - first}, 0.5);
            // ASSERT stops at the first mismatch; with EXPECT one rounding error could report
            // thousands of the 10000 round trips.
            ASSERT_EQ(lengthsFromProportion(proportion, available).size1, first) << first << " of " << available;
        }
}

TEST(SplitLengths, ResizeGoesToTheHigherPriorityOrTheMovedEdgeOrIsShared)
{
    struct Case
    {
        const char* what;
        SplitLengths lengths;
        double proportion;
        // A mode of 2 lets the moved edge decide even against a priority: the trailing row has p1
        // = 9, yet the second child gets the 50.
        int oldExtent, newExtent, mode;
        bool leading;
        int p1, p2;
        SplitLengths want;
    } cases[] = {
        {"first has priority", {298, 298}, 0.5, 600, 700, 0, false, 1, 0, {398, 298}},
        {"second has priority", {298, 298}, 0.5, 600, 700, 0, false, 0, 1, {298, 398}},
        {"equal: proportion kept", {178, 418}, 0.25, 600, 1004, 0, false, 0, 0, {250, 750}},
        {"mode 2, leading edge", {298, 298}, 0.5, 600, 650, 2, true, 0, 0, {348, 298}},
        {"mode 2, trailing edge", {298, 298}, 0.5, 600, 650, 2, false, 9, 0, {298, 348}},
        {"shrinking", {298, 298}, 0.5, 600, 500, 0, false, 1, 0, {198, 298}},
    };
    for (const Case& c : cases) {
        // The growth goes to one child whole: 600 to 700 adds 100, so 298 becomes 398. With equal
        // priorities the stored proportion decides and not the current lengths: 0.25 of 1004 - 4
        // is 250, although 178 of 596 is nearer 0.3.
        const ResizeShare got =
            shareResize(c.lengths, c.proportion, c.oldExtent, c.newExtent, 4, c.mode, c.leading, c.p1, c.p2);
        EXPECT_EQ(got.lengths, c.want) << c.what;
        EXPECT_EQ(got.lengths.size1 + got.lengths.size2, c.newExtent - 4) << c.what;
    }
}

TEST(SplitLengths, NewSplitsGiveTheLowerPriorityChildItsBestLength)
{
    // Fills in the horizontal axis alone, which is enough because the cases all split
    // horizontally.
    const auto node = [](int size, int best, int priority) {
        DockSizeInfo info;
        info.horz.size = size;
        info.horz.best = best;
        info.priority = priority;
        return info;
    };
    struct Case
    {
        const char* what;
        DockSizeInfo first, second;
        bool newSplit;
        // These pairs need not add up to 600. A second child of size 0 gets its best length even
        // in the existing split, where the first stays at 300 instead of growing to 450. A best of
        // -1 is subtracted as it stands, 600 - (-1) = 601, a pair that splitProportion has to cope
        // with.
        SplitLengths want;
    } cases[] = {
        {"equal priorities keep the half split", node(600, -1, 0), node(0, -1, 0), true, {300, 300}},
        {"a child without extent takes its best", node(600, -1, 0), node(0, 120, 0), true, {300, 120}},
        {"document first: the tool window gets its best", node(600, -1, 1), node(0, 150, 0), true, {450, 150}},
        {"document second", node(0, 200, 0), node(600, -1, 1), true, {200, 400}},
        {"best -1 hands the other child all and one more", node(600, -1, 1), node(0, -1, 0), true, {601, -1}},
        {"an existing split keeps its lengths", node(600, -1, 1), node(0, 150, 0), false, {300, 150}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(partLengths({300, 300}, c.first, c.second, SplitHorizontal, c.newSplit), c.want) << c.what;
}

TEST(SplitLengths, SashPositionsStayWithinTheChildrensMinimums)
{
    struct Case
    {
        // The upper limit is origin + extent - 4 - secondMin, so 590 is pulled back to 600 - 4 -
        // 50 = 546. With 80 and 80 in 100 the upper limit is 16 and the lower 80, and the lower
        // one holds.
        int position, origin, extent, firstMin, secondMin, want;
    } cases[] = {
        {300, 0, 600, 0, 0, 300},   {10, 0, 600, 50, 0, 50},    {590, 0, 600, 0, 50, 546},
        {590, 0, 600, 0, -1, 590},  {-20, 0, 600, -5, 0, 0},    {300, 0, 100, 80, 80, 80},   // lower wins
        {150, 100, 600, 100, 0, 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(limitSashCoordinate(c.position, c.origin, c.extent, 4, c.firstMin, c.secondMin), c.want)
            << c.position << " min " << c.firstMin << "/" << c.secondMin;

    EXPECT_EQ(sashLengths(298, 0, 600, 4), (SplitLengths{298, 298}));
    // The position is taken relative to the origin: 150 - 100 = 50 for the first, 600 - 4 - 50 =
    // 546 for the second.
    EXPECT_EQ(sashLengths(150, 100, 600, 4), (SplitLengths{50, 546}));
}

TEST(SplitLengths, ExtentsKeepTheNodesLimits)
{
    const auto axis = [](int min, int max) {
        DockAxisInfo a;
        a.min = min;
        a.max = max;
        return a;
    };
    struct Case
    {
        // The result is never below 2 in these rows, whatever the minimum says. A maximum counts
        // from 3 upwards: 5000 is cut to 3, but a maximum of 2 or -1 leaves the extent alone.
        int extent;
        DockAxisInfo limits;
        int want;
    } cases[] = {
        {1, axis(0, 3000), 2},        {-50, axis(-1, 3000), 2},   {5000, axis(0, 3000), 3000},
        {5000, axis(0, 2), 5000},     {5000, axis(0, 3), 3},      {10, axis(40, 3000), 40},
        {100, axis(0, -1), 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clampExtent(c.extent, c.limits), c.want) << c.extent << " " << c.limits.min << ".." << c.limits.max;
}
