// Gradient look-ups case by case: every built-in scheme at each of its stops and between
// them, ranges that run backwards, lie below zero or are empty, custom stops with hard edges,
// schemes replaced and refused, and the byte source's reads up to the end of its block.
#include "base/vzve9_bytesource.h"
#include "base/vzve9_gradient.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using vzve9::GradientTable;
using vzve9::MemoryByteSource;

// One look-up on a table whose range is left at its default of 0 to 1, so the value is also the
// position along the scheme.
struct SchemePoint
{
    int scheme;
    double value;   // over the range 0 to 1
    std::uint32_t want;
};

// Truncation applies to the blended channel, not to the amount it moved. Scheme 4 at 0.25 has blue
// at 255 - 63.75 = 191.25, cut to 0xBF; cutting the step to 63 first would give 0xC0. In scheme 6,
// 0.6375 is a quarter of the way from 0.6 to 0.75, so red goes from 24 towards 46 and gives 29.5,
// cut to 0x1D.
TEST(GradientSchemes, EverySchemeAtItsStopsAndBetween)
{
    // At a stop: that stop's colour; a quarter and half of the way to the next stop: the
    // channels moved that far, truncated.
    const SchemePoint points[] = {
        {1, 0, 0x0000FF},
        {1, 0.0625, 0x003FFF},
        {1, 0.125, 0x007FFF},
        {1, 0.25, 0x00FFFF},
        {1, 0.3125, 0x00FFBF},
        {1, 0.375, 0x00FF7F},
        {1, 0.5, 0x00FF00},
        {1, 0.5625, 0x3FFF00},
        {1, 0.625, 0x7FFF00},
        {1, 0.75, 0xFFFF00},
        {1, 0.8125, 0xFFBF00},
        {1, 0.875, 0xFF7F00},
        {1, 1, 0xFF0000},
        {2, 0, 0x000000},
        {2, 0.041666666666666664, 0x00003F},
        {2, 0.08333333333333333, 0x00007F},
        {2, 0.16666666666666666, 0x0000FF},
        {2, 0.20833333333333331, 0x003FFF},
        {2, 0.25, 0x007FFF},
        {2, 0.3333333333333333, 0x00FFFF},
        {2, 0.375, 0x00FFBF},
        {2, 0.41666666666666663, 0x00FF7F},
        {2, 0.5, 0x00FF00},
        {2, 0.5416666666666666, 0x3FFF00},
        {2, 0.5833333333333333, 0x7FFF00},
        {2, 0.6666666666666666, 0xFFFF00},
        {2, 0.7083333333333333, 0xFFBF00},
        {2, 0.75, 0xFF7F00},
        {2, 0.8333333333333334, 0xFF0000},
        {2, 0.875, 0xFF3F3F},
        {2, 0.9166666666666667, 0xFF7F7F},
        {2, 1, 0xFFFFFF},
        {3, 0, 0x000000},
        {3, 0.25, 0x3F3F3F},
        {3, 0.5, 0x7F7F7F},
        {3, 1, 0xFFFFFF},
        {4, 0, 0x0000FF},
        {4, 0.25, 0x3F00BF},
        {4, 0.5, 0x7F007F},
        {4, 1, 0xFF0000},
        {5, 0, 0x000000},
        {5, 0.125, 0x003F3F},
        {5, 0.25, 0x007F7F},
        {5, 0.5, 0x00FFFF},
        {5, 0.625, 0x3FFFFF},
        {5, 0.75, 0x7FFFFF},
        {5, 1, 0xFFFFFF},
        {6, 0, 0x000000},
        {6, 0.6, 0x183567},
        {6, 0.6375, 0x1D4074},
        {6, 0.675, 0x234C82},
        {6, 0.75, 0x2E649E},
        {6, 0.7875, 0x2876A9},
        {6, 0.825, 0x2288B4},
        {6, 0.9, 0x17ADCB},
        {6, 0.925, 0x11C0D6},
        {6, 0.95, 0x0BD3E2},
        {6, 1, 0x00FAFA},
        {7, 0, 0x000059},
        {7, 0.0625, 0x000082},
        {7, 0.25, 0x0000FF},
        {7, 0.3125, 0x003FBF},
        {7, 0.375, 0x007F7F},
        {7, 0.5, 0x00FF00},
        {7, 0.5625, 0x3FFB00},
        {7, 0.625, 0x7FF800},
        {7, 0.75, 0xFFF200},
        {7, 0.8125, 0xFFB500},
        {7, 1, 0xFF0000},
        {8, 0, 0x000000},
        {8, 0.0825, 0x240500},
        {8, 0.165, 0x480B00},
        {8, 0.33, 0x911700},
        {8, 0.41250000000000003, 0xAC4D00},
        {8, 0.66, 0xFFF200},
        {8, 0.745, 0xFFF53F},
        {8, 0.8300000000000001, 0xFFF87F},
        {8, 1, 0xFFFFFF},
        {9, 0, 0x000000},
        {9, 0.4, 0x670467},
        {9, 0.6, 0xFF0000},
        {9, 0.65, 0xFF3C00},
        {9, 0.7, 0xFF7800},
        {9, 0.8, 0xFFF200},
        {9, 0.8500000000000001, 0xFFF53F},
        {9, 0.9, 0xFFF87F},
        {9, 1, 0xFFFFFF},
        {10, 0, 0xFF0000},
        {10, 0.165, 0xFF3C00},
        {10, 0.66, 0xFFF200},
        {10, 0.745, 0xFFF53F},
        {10, 0.8300000000000001, 0xFFF87F},
        {10, 1, 0xFFFFFF},
        {11, 0, 0x000059},
        {11, 0.0625, 0x000059},
        {11, 0.125, 0x000059},
        {11, 0.25, 0x000059},
        {11, 0.25025, 0x003F42},
        {11, 0.2505, 0x007F2C},
        {11, 0.251, 0x00FF00},
        {11, 0.31325000000000003, 0x00FF00},
        {11, 0.3755, 0x00FF00},
        {11, 0.5, 0x00FF00},
        {11, 0.5025, 0x3FFB00},
        {11, 0.505, 0x7FF800},
        {11, 0.51, 0xFFF200},
        {11, 0.5700000000000001, 0xFFF200},
        {11, 0.63, 0xFFF200},
        {11, 0.75, 0xFFF200},
        {11, 0.7525, 0xFFB500},
        {11, 0.76, 0xFF0000},
        {11, 0.8200000000000001, 0xFF0000},
        {11, 0.88, 0xFF0000},
        {11, 1, 0xFF0000},
        {12, 0, 0xFF00FF},
        {12, 0.0625, 0xBF00FF},
        {12, 0.125, 0x7F00FF},
        {12, 0.25, 0x0000FF},
        {12, 0.3125, 0x003FBF},
        {12, 0.375, 0x007F7F},
        {12, 0.5, 0x00FF00},
        {12, 0.5625, 0x3FFF00},
        {12, 0.625, 0x7FFF00},
        {12, 0.75, 0xFFFF00},
        {12, 0.8125, 0xFFBF00},
        {12, 0.875, 0xFF7F00},
        {12, 1, 0xFF0000},
    };
    for (const SchemePoint& p : points) {
        GradientTable table;
        table.setScheme(p.scheme);
        // Stops the test if the number was refused. The look-up would otherwise fill scheme 1 and
        // report colours of the wrong scheme.
        ASSERT_EQ(table.scheme(), p.scheme);
        EXPECT_EQ(table.colourAt(p.value), p.want) << "scheme " << p.scheme << " at " << p.value;
    }
}

TEST(GradientSchemes, OutsideTheRangeTakeTheEndColours)
{
    // The colours of the first and last stop of each scheme, which also hold for positions below 0
    // and above 1.
    const struct
    {
        int scheme;
        std::uint32_t first;
        std::uint32_t last;
    } ends[] = {
        {1, 0x0000FF, 0xFF0000}, {2, 0x000000, 0xFFFFFF}, {3, 0x000000, 0xFFFFFF},
        {4, 0x0000FF, 0xFF0000}, {5, 0x000000, 0xFFFFFF}, {6, 0x000000, 0x00FAFA},
        {7, 0x000059, 0xFF0000}, {8, 0x000000, 0xFFFFFF}, {9, 0x000000, 0xFFFFFF},
        {10, 0xFF0000, 0xFFFFFF}, {11, 0x000059, 0xFF0000}, {12, 0xFF00FF, 0xFF0000},
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const auto& e : ends) {
        // One table serves all eight values of a scheme, since a look-up leaves a scheme that is
        // already set as it is.
        GradientTable table;
        table.setScheme(e.scheme);
        // The values run from just outside the range to infinity. A blend carried on past the end
        // stop would give channels outside 0 to 255, so the position has to be held at the end.
        for (const double below : {-1e-9, -0.5, -1e300, -inf})
            EXPECT_EQ(table.colourAt(below), e.first) << e.scheme << " " << below;
        for (const double above : {1.0 + 1e-9, 7.0, 1e300, inf})
            EXPECT_EQ(table.colourAt(above), e.last) << e.scheme << " " << above;
    }
}

TEST(GradientSchemes, SteppedBandsKeepTheirOwnEdges)
{
    GradientTable table;
    table.setScheme(11);
    // Between 0.5 and 0.51 the green band blends into yellow: nine tenths of the way back.
    EXPECT_EQ(table.colourAt(0.501), 0x19FD00u);
    // A tenth of the way from yellow at 0.75 to red at 0.76: green is 242 * 0.9 = 217.8, cut to
    // 0xD9.
    EXPECT_EQ(table.colourAt(0.751), 0xFFD900u);
    // Within a band both neighbouring stops have the same colour, so the blend is constant there.
    EXPECT_EQ(table.colourAt(0.2), 0x000059u);
    EXPECT_EQ(table.colourAt(0.3), 0x00FF00u);
    EXPECT_EQ(table.colourAt(0.8), 0xFF0000u);
}

// One look-up in scheme 1 over a range of its own. The minimum may be larger than the maximum.
struct RangePoint
{
    double minimum;
    double maximum;
    double value;
    std::uint32_t want;
};

TEST(GradientRange, ForwardBackwardAndNegativeRanges)
{
    // The same formula, (value - minimum) / (maximum - minimum), serves both directions. For 25 in
    // 100 to 0 it is -75 / -100 = 0.75, yellow; for -125 in -200 to -100 it is 75 / 100, yellow
    // again. In a falling range 150 gives -0.5, so a value above the larger bound takes the first
    // colour, not the last.
    const RangePoint points[] = {
        {0, 100, 50, 0x00FF00},
        {0, 100, 62.5, 0x7FFF00},
        {0, 100, 100, 0xFF0000},
        {0, 100, -5, 0x0000FF},
        {0, 100, 12.5, 0x007FFF},
        {0, 100, 150, 0xFF0000},
        // A range written backwards runs the scheme from its maximum to its minimum.
        {100, 0, 100, 0x0000FF},
        {100, 0, 0, 0xFF0000},
        {100, 0, 25, 0xFFFF00},
        {100, 0, 87.5, 0x007FFF},
        {100, 0, 150, 0x0000FF},
        {100, 0, -1, 0xFF0000},
        {-50, 50, 0, 0x00FF00},
        {-50, 50, -50, 0x0000FF},
        {-50, 50, -25, 0x00FFFF},
        {-200, -100, -125, 0xFFFF00},
        {1e6, 1e6 + 4, 1e6 + 1, 0x00FFFF},
    };
    for (const RangePoint& p : points) {
        GradientTable table;
        table.setScheme(1);
        table.rangeMinimum = p.minimum;
        table.rangeMaximum = p.maximum;
        EXPECT_EQ(table.colourAt(p.value), p.want) << p.minimum << ".." << p.maximum << " at " << p.value;
    }
}

// Black here cannot simply come from the stops: scheme 10, for example, runs from red to white and
// has no black in it.
TEST(GradientRange, EmptyRangeIsBlackForEveryValueAndScheme)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (int scheme = 1; scheme <= 13; ++scheme) {
        GradientTable table;
        table.setScheme(scheme);
        // Scheme 13 is the custom one and brings no stops. An empty custom table is black anyway,
        // so a white stop is added to make the range the reason for the result.
        if (scheme == 13)
            table.addStop(0xFFFFFF, 0.0);
        // At 1e300 adding or subtracting 1 changes nothing in a double, so those values equal the
        // bound itself. At the smaller bounds they lie on either side of it.
        for (const double at : {0.0, 5.0, -5.0, 1e300}) {
            table.rangeMinimum = at;
            table.rangeMaximum = at;
            for (const double value : {at, at + 1, at - 1, nan})
                EXPECT_EQ(table.colourAt(value), 0u) << scheme << " " << at << " " << value;
        }
    }
    // Still black before the table was ever set up, and the look-up sets it up all the same.
    GradientTable unset;
    unset.rangeMinimum = unset.rangeMaximum = 3;
    EXPECT_EQ(unset.colourAt(3), 0u);
    // The unset table is filled even though the empty range alone settles the colour, so the fill
    // must not be skipped by an early return for such ranges.
    EXPECT_EQ(unset.scheme(), 1);
}

// Stops are kept by position, and one added at a position already taken goes after those there.
// The order of the two calls at 0.5 therefore decides which colour lies on which side of the edge.
TEST(GradientCustomStops, EqualPositionsMakeAHardEdge)
{
    GradientTable table;
    table.addStop(0x00FF00, 0.5);   // reached from below
    table.addStop(0x000000, 0.0);
    table.addStop(0xFFFFFF, 1.0);
    table.addStop(0xFF0000, 0.5);   // after the first stop at 0.5: holds from there up
    EXPECT_EQ(table.scheme(), GradientTable::CustomStops);
    // The loop below indexes four stops, so a wrong count ends the test here.
    ASSERT_EQ(table.stopCount(), 4u);
    const std::array<double, 4> positions = {0.0, 0.5, 0.5, 1.0};
    // Red tells the two stops at 0.5 apart: green has 0 and comes first, red has 255 and comes
    // second.
    const std::array<int, 4> reds = {0, 0, 255, 255};
    for (std::size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(table.stop(i).position, positions[i]) << i;
        EXPECT_EQ(table.stop(i).red, reds[i]) << i;
    }

    EXPECT_EQ(table.colourAt(0.0), 0x000000u);
    EXPECT_EQ(table.colourAt(0.25), 0x007F00u);
    // This is 0.9998 of the way from black to green: 254.9, cut to 0xFE. The red stop at the same
    // position has no part in it yet.
    EXPECT_EQ(table.colourAt(0.4999), 0x00FE00u);
    EXPECT_EQ(table.colourAt(0.5), 0xFF0000u);
    // Above the edge the blend starts from red, not green: halfway to white, green and blue are
    // 127.5, cut to 0x7F.
    EXPECT_EQ(table.colourAt(0.75), 0xFF7F7Fu);
    EXPECT_EQ(table.colourAt(1.0), 0xFFFFFFu);
}

TEST(GradientCustomStops, TwoStopsSpanTheRange)
{
    GradientTable table;
    table.setScheme(4);
    // Needed before the new stops, since addStop keeps whatever the table already holds.
    table.clear();
    EXPECT_EQ(table.scheme(), GradientTable::Unset);
    EXPECT_EQ(table.stopCount(), 0u);
    table.addStop(0x204060, 0.0);
    table.addStop(0xA0C0E0, 1.0);
    table.rangeMinimum = 10;
    table.rangeMaximum = 20;
    EXPECT_EQ(table.colourAt(10), 0x204060u);
    // Halfway along 10 to 20 each channel has risen by 64, half of 128: 0x20 becomes 0x60. Nothing
    // is lost to truncation here.
    EXPECT_EQ(table.colourAt(15), 0x6080A0u);
    EXPECT_EQ(table.colourAt(20), 0xA0C0E0u);
    // Position -0.5, held at the first stop.
    EXPECT_EQ(table.colourAt(5), 0x204060u);
}

TEST(GradientCustomStops, StopsJoinABuiltInScheme)
{
    GradientTable table;
    table.setScheme(3);
    // The black and white stops of scheme 3 stay, and red goes in between them. The table then
    // reports itself as custom, so scheme() no longer tells which scheme it started from.
    table.addStop(0xFF0000, 0.5);
    EXPECT_EQ(table.scheme(), GradientTable::CustomStops);
    EXPECT_EQ(table.stopCount(), 3u);
    // Halfway from black to the new red stop. Without that stop the same position in scheme 3 is
    // the grey 0x3F3F3F.
    EXPECT_EQ(table.colourAt(0.25), 0x7F0000u);
    EXPECT_EQ(table.colourAt(0.75), 0xFF7F7Fu);
    // Asking for the custom scheme keeps them.
    table.setScheme(GradientTable::CustomStops);
    // Selecting the custom scheme is the one valid choice that does not replace the stops.
    EXPECT_EQ(table.stopCount(), 3u);
    EXPECT_EQ(table.colourAt(0.5), 0xFF0000u);
}

TEST(GradientCustomStops, OneOrNoStop)
{
    GradientTable one;
    // A single stop has no neighbour to blend with, so its colour holds on both sides of 0.3 and
    // outside the range.
    one.addStop(0x123456, 0.3);
    for (const double v : {-1.0, 0.0, 0.3, 0.9, 2.0})
        EXPECT_EQ(one.colourAt(v), 0x123456u) << v;

    GradientTable none;
    none.setScheme(GradientTable::CustomStops);
    EXPECT_EQ(none.colourAt(0.5), 0u);
    // The look-up leaves the table custom. Only an unset table is filled with scheme 1.
    EXPECT_EQ(none.scheme(), GradientTable::CustomStops);
}

TEST(GradientSchemes, SchemesReplaceTheStopsAndUnknownNumbersFallBackToTheFirst)
{
    GradientTable table;
    // A custom stop that scheme 3 has to remove: the count of 2 below would be 3 if it had stayed.
    table.addStop(0xABCDEF, 0.2);
    table.setScheme(3);
    EXPECT_EQ(table.stopCount(), 2u);
    EXPECT_EQ(table.colourAt(0.5), 0x7F7F7Fu);
    table.setScheme(2);
    EXPECT_EQ(table.stopCount(), 7u);
    // Choosing the same scheme again replaces its stops too. Appending them would give 14.
    table.setScheme(2);
    EXPECT_EQ(table.stopCount(), 7u);

    // The first refusal meets the stops of scheme 2, the later ones those of scheme 1 left by the
    // previous round's look-ups. Each time there is something to drop before the count of 0.
    for (const int refused : {0, -1, 14, 1000, std::numeric_limits<int>::min()}) {
        table.setScheme(refused);
        EXPECT_EQ(table.scheme(), GradientTable::Unset) << refused;
        EXPECT_EQ(table.stopCount(), 0u) << refused;
        // Position 0.625 lies between two stops of scheme 1, halfway from green to yellow, so the
        // result depends on both being filled in.
        EXPECT_EQ(table.colourAt(0.625), 0x7FFF00u) << refused;
        EXPECT_EQ(table.scheme(), 1) << refused;
        // Only once: a second look-up finds scheme 1 and adds nothing.
        EXPECT_EQ(table.colourAt(0.625), 0x7FFF00u) << refused;
        EXPECT_EQ(table.stopCount(), 5u) << refused;
    }
    table.clear();
    // A cleared table is unset just as after a refused number, and the next look-up fills it in
    // the same way.
    EXPECT_EQ(table.colourAt(0.0), 0x0000FFu);
    EXPECT_EQ(table.stopCount(), 5u);
}

TEST(MemoryByteSourceReads, CopiesUpToTheEndThenNothing)
{
    const std::uint8_t block[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    MemoryByteSource source(block, sizeof block);
    std::uint8_t out[16];
    // The filler differs from the block's bytes, so a byte written beyond the count returned would
    // show.
    std::memset(out, 0xEE, sizeof out);

    // A read of zero bytes neither copies nor moves the position.
    EXPECT_EQ(source.read(out, 0), 0u);
    EXPECT_EQ(source.position(), 0u);
    EXPECT_EQ(source.read(out, 6), 6u);
    EXPECT_EQ(source.position(), 6u);
    EXPECT_EQ(source.read(out, 10), 4u);
    EXPECT_EQ(source.position(), 10u);
    // The second read starts again at the front of the buffer: 7 to 10 replace 1 to 4, while 5 and
    // 6 remain from the first read.
    const std::uint8_t want[6] = {7, 8, 9, 10, 5, 6};
    EXPECT_EQ(std::memcmp(out, want, sizeof want), 0);
    EXPECT_EQ(out[6], 0xEE);

    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(source.read(out, 10), 0u);
    // The count is far larger than the 16 bytes of the buffer, so it must be cut to what is left,
    // here nothing, before any copying.
    EXPECT_EQ(source.read(out, std::numeric_limits<std::size_t>::max()), 0u);
    EXPECT_EQ(source.position(), 10u);
    EXPECT_EQ(out[0], 0xEE);

    // A new block starts from its beginning.
    const std::uint8_t other[3] = {42, 43, 44};
    source.init(other, sizeof other);
    EXPECT_EQ(source.position(), 0u);
    // The caller's buffer has to hold only the bytes still left in the block, three here, not the
    // count asked for.
    EXPECT_EQ(source.read(out, std::numeric_limits<std::size_t>::max()), 3u);
    EXPECT_EQ(out[0], 42);
    EXPECT_EQ(out[2], 44);
    EXPECT_EQ(out[3], 0xEE);
}

TEST(MemoryByteSourceReads, ByteByByteAndHugeCounts)
{
    const std::uint8_t block[5] = {9, 8, 7, 6, 5};
    MemoryByteSource source(block, sizeof block);
    std::uint8_t b = 0;
    // Reading one byte at a time gives the block in order, each call going on from where the last
    // one stopped.
    for (std::uint8_t want : block) {
        ASSERT_EQ(source.read(&b, 1), 1u);
        EXPECT_EQ(b, want);
    }
    EXPECT_EQ(source.read(&b, 1), 0u);

    // A count that would wrap a pointer sum past the block still copies only what is left.
    MemoryByteSource again(block, sizeof block);
    std::uint8_t skip[2];
    // Moves the position to 2, which the sum in the next read needs in order to wrap.
    again.read(skip, 2);
    std::uint8_t rest[8] = {};
    // Position 2 plus this count is one more than the largest size_t and wraps to 0, so a test of
    // position + count against the size would let it through. Comparing the count with the bytes
    // left, 5 - 2 = 3, cannot wrap.
    EXPECT_EQ(again.read(rest, std::numeric_limits<std::size_t>::max() - 1), 3u);
    EXPECT_EQ(rest[0], 7);
    EXPECT_EQ(rest[2], 5);

    // The size given with a null block is ignored, so this source acts like the one below that
    // never had a block.
    MemoryByteSource nothing(nullptr, 100);
    EXPECT_EQ(nothing.read(rest, 4), 0u);
    MemoryByteSource unset;
    EXPECT_EQ(unset.read(rest, 4), 0u);
}

}   // namespace
