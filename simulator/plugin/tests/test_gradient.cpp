// The colour gradient table (built-in schemes, custom stops, the look-up along them) and the
// in-memory byte source that never reads past its block.
#include "base/vzve9_bytesource.h"
#include "base/vzve9_gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using vzve9::GradientTable;
using vzve9::MemoryByteSource;

// One row of the look-up table below. Colours are written 0xRRGGBB, so 0x0000FF is full blue and
// 0xFF0000 full red.
struct LookUp
{
    int scheme;
    double minimum;
    double maximum;
    double value;
    std::uint32_t want;
};

// A value becomes a position, (value - minimum) / (maximum - minimum), and the two stops around it
// are blended channel by channel. For scheme 1, 62.5 in 0 to 100 is 0.625, halfway between green
// at 0.5 and yellow at 0.75. Red is then 127.5, cut to 0x7F, so the wanted values would be off by
// one if the blend rounded.
TEST(GradientTable, BuiltInSchemesAlongTheirRange)
{
    const LookUp cases[] = {
        {1, 0, 100, 50, 0x00FF00},
        {1, 0, 100, 62.5, 0x7FFF00},
        {1, 0, 100, 100, 0xFF0000},
        {1, 0, 100, 250, 0xFF0000},
        {1, 0, 100, -5, 0x0000FF},
        {1, 0, 100, 0, 0x0000FF},
        {1, 0, 100, 12.5, 0x007FFF},
        // A falling range runs the gradient backwards.
        {1, 100, 0, 25, 0xFFFF00},
        {2, 0, 1, 1.0 / 12.0, 0x00007F},
        {2, 0, 1, 11.0 / 12.0, 0xFF7F7F},
        {3, 0, 1, 0.5, 0x7F7F7F},
        {4, -1, 1, 0, 0x7F007F},
        {5, 0, 1, 0.75, 0x7FFFFF},
        {6, 0, 1, 0.3, 0x0C1A33},
        {6, 0, 1, 0.95, 0x0BD3E2},
        {7, 0, 1, 0.125, 0x0000AC},
        {7, 0, 1, 0.875, 0xFF7900},
        {8, 0, 1, 0.33, 0x911700},
        {8, 0, 1, 0.83, 0xFFF87F},
        {9, 0, 1, 0.5, 0xB30233},
        {10, 0, 1, 0.33, 0xFF7900},
        {12, 0, 1, 0.125, 0x7F00FF},
        // Scheme 11: four flat bands with hard edges just past 0.25, 0.5 and 0.75.
        {11, 0, 1, 0.2, 0x000059},
        {11, 0, 1, 0.3, 0x00FF00},
        {11, 0, 1, 0.8, 0xFF0000},
        {11, 0, 1, 0.505, 0x7FF800},
        {11, 0, 1, 0.6, 0xFFF200},
        {11, 0, 1, 1.0, 0xFF0000},
    };
    for (const LookUp& c : cases) {
        // A fresh table for each row, so that no scheme or range carries over from the row before.
        GradientTable table;
        table.setScheme(c.scheme);
        table.rangeMinimum = c.minimum;
        table.rangeMaximum = c.maximum;
        EXPECT_EQ(table.colourAt(c.value), c.want) << "scheme " << c.scheme << " value " << c.value;
    }
}

TEST(GradientTable, SchemeElevenKeepsItsOwnBandEdges)
{
    GradientTable table;
    table.setScheme(11);
    // The positions are compared exactly, so the table has to hold these same literals. A position
    // worked out by arithmetic could differ in its last bit and fail.
    const double positions[] = {0, 0.25, 0.251, 0.5, 0.51, 0.75, 0.76, 1};
    // Stops here on a wrong count, because the loop indexes stops by this list.
    ASSERT_EQ(table.stopCount(), std::size(positions));
    for (std::size_t i = 0; i < std::size(positions); ++i)
        EXPECT_EQ(table.stop(i).position, positions[i]) << i;
}

TEST(GradientTable, UnsetTableAnswersSchemeOne)
{
    GradientTable fresh;
    // Only the maximum is set. The colour wanted at 62.5 needs position 0.625, which holds only if
    // the minimum starts at 0.
    fresh.rangeMaximum = 100;
    EXPECT_EQ(fresh.scheme(), GradientTable::Unset);
    EXPECT_EQ(fresh.colourAt(62.5), 0x7FFF00u);
    // The look-up changes the table: it fills an unset one and records scheme 1. The check for
    // Unset therefore has to come before the first colourAt.
    EXPECT_EQ(fresh.scheme(), 1);
    EXPECT_EQ(fresh.stopCount(), 5u);

    // An unknown scheme number leaves the table unset, and the next look-up fills scheme 1.
    for (int unknown : {0, -1, 14, 99}) {
        GradientTable table;
        // Scheme 7 is loaded first so that the refused number has stops to drop.
        table.setScheme(7);
        table.setScheme(unknown);
        EXPECT_EQ(table.scheme(), GradientTable::Unset) << unknown;
        EXPECT_EQ(table.stopCount(), 0u) << unknown;
        EXPECT_EQ(table.colourAt(0.5), 0x00FF00u) << unknown;
        EXPECT_EQ(table.stopCount(), 5u) << unknown;
    }
}

TEST(GradientTable, EmptyRangeIsBlack)
{
    // With equal bounds the position would be a division by zero. NaN otherwise takes the last
    // stop, which is white in scheme 3, so black here shows that the empty range decides first.
    for (double value : {-1.0, 0.0, 5.0, std::nan("")}) {
        GradientTable table;
        table.setScheme(3);
        table.rangeMinimum = 5;
        table.rangeMaximum = 5;
        EXPECT_EQ(table.colourAt(value), 0u) << value;
    }
}

TEST(GradientTable, CustomStopsInPositionOrder)
{
    GradientTable table;
    table.setScheme(1);
    // Clearing removes the stops of scheme 1. Without it the two stops added next would join them.
    table.clear();
    EXPECT_EQ(table.scheme(), GradientTable::Unset);
    ASSERT_TRUE(table.addStop(0x102030, 0));
    ASSERT_TRUE(table.addStop(0xA0B0C0, 1));
    EXPECT_EQ(table.scheme(), GradientTable::CustomStops);
    table.rangeMinimum = -10;
    table.rangeMaximum = 10;
    EXPECT_EQ(table.colourAt(-10), 0x102030u);
    EXPECT_EQ(table.colourAt(10), 0xA0B0C0u);
    // Zero is halfway from -10 to 10. Red goes from 16 to 160 and gives 88, which is 0x58; green
    // and blue rise by the same 72.
    EXPECT_EQ(table.colourAt(0), 0x586878u);

    // Out of order, and a second stop at an equal position going after the first: a hard edge.
    GradientTable edges;
    ASSERT_TRUE(edges.addStop(0xFF0000, 1));
    ASSERT_TRUE(edges.addStop(0x0000FF, 0));
    ASSERT_TRUE(edges.addStop(0x00FF00, 0.5));
    ASSERT_TRUE(edges.addStop(0xFFFFFF, 0.5));
    ASSERT_EQ(edges.stopCount(), 4u);
    // The order is now blue at 0, green then white at 0.5, and red at 1, whatever order they were
    // added in.
    EXPECT_EQ(edges.stop(0).blue, 255);
    EXPECT_EQ(edges.stop(1).green, 255);
    EXPECT_EQ(edges.stop(1).red, 0);
    EXPECT_EQ(edges.stop(2).red, 255);
    EXPECT_EQ(edges.stop(2).blue, 255);
    EXPECT_EQ(edges.stop(3).blue, 0);
    EXPECT_EQ(edges.colourAt(0.25), 0x007F7Fu);
    // Just below the edge the blend still runs from blue to green: 0.9998 of 255 is 254.9, cut to
    // 0xFE. At exactly 0.5 the later of the two stops answers.
    EXPECT_EQ(edges.colourAt(0.4999), 0x00FE00u);
    EXPECT_EQ(edges.colourAt(0.5), 0xFFFFFFu);

    // Scheme 13 keeps the stops given.
    edges.setScheme(GradientTable::CustomStops);
    EXPECT_EQ(edges.stopCount(), 4u);
    EXPECT_EQ(edges.colourAt(2), 0xFF0000u);
}

TEST(GradientTable, ManyStopsGrowTheTable)
{
    GradientTable table;
    // Positions fall from 1.00 to 0.01, so each new stop has to go in front of those already
    // there.
    for (int i = 100; i > 0; --i)
        ASSERT_TRUE(table.addStop(static_cast<std::uint32_t>(i), i / 100.0));
    ASSERT_EQ(table.stopCount(), 100u);
    for (std::size_t i = 1; i < table.stopCount(); ++i)
        EXPECT_LT(table.stop(i - 1).position, table.stop(i).position) << i;
    EXPECT_EQ(table.colourAt(0.5), 50u);
}

TEST(GradientTable, NotANumberTakesTheLastStop)
{
    GradientTable table;
    table.setScheme(4);
    // Comparisons with NaN are false, so it is never found to lie before a stop and ends at the
    // last one. The infinities take the end on their own side.
    EXPECT_EQ(table.colourAt(std::nan("")), 0xFF0000u);
    EXPECT_EQ(table.colourAt(std::numeric_limits<double>::infinity()), 0xFF0000u);
    EXPECT_EQ(table.colourAt(-std::numeric_limits<double>::infinity()), 0x0000FFu);

    // Custom mode with every stop cleared has no colour at all.
    GradientTable none;
    // Custom mode counts as set up, so the look-up does not fill scheme 1 as it does for an unset
    // table.
    none.setScheme(GradientTable::CustomStops);
    EXPECT_EQ(none.colourAt(0.5), 0u);
}

TEST(MemoryByteSource, ReadsStopAtTheBlockEnd)
{
    const std::uint8_t block[] = {1, 2, 3, 4, 5, 6};
    MemoryByteSource source(block, sizeof block);
    std::uint8_t out[10] = {};
    EXPECT_EQ(source.read(out, 2), 2u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(source.position(), 2u);

    // Ten asked with four left: four copied, the position at the size, then nothing.
    std::vector<std::uint8_t> rest(10, 0xEE);
    EXPECT_EQ(source.read(rest.data(), 10), 4u);
    // The 0xEE filler shows that bytes past the four copied are left as they were.
    EXPECT_EQ(rest, (std::vector<std::uint8_t>{3, 4, 5, 6, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(source.position(), source.size());
    EXPECT_EQ(source.read(rest.data(), 10), 0u);
    EXPECT_EQ(source.position(), 6u);
    // The read that returned 0 left the buffer alone.
    EXPECT_EQ(rest[0], 3);

    // A new block starts from its beginning.
    source.init(block + 4, 2);
    EXPECT_EQ(source.read(out, 0), 0u);
    EXPECT_EQ(source.read(out, 5), 2u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
}

TEST(MemoryByteSource, NullOrEmptyBlockHasNoBytes)
{
    std::uint8_t out[4] = {9, 9, 9, 9};
    MemoryByteSource none;
    EXPECT_EQ(none.read(out, 4), 0u);
    // A null block counts as empty whatever size is passed with it, so a read has nothing to copy
    // from the null pointer.
    MemoryByteSource null(nullptr, 100);
    EXPECT_EQ(null.size(), 0u);
    EXPECT_EQ(null.read(out, 4), 0u);
    EXPECT_EQ(out[0], 9);
}

}   // namespace
