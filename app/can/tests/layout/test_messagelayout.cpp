// The message layout's geometry and cell map without a window: columns and rows with and
// without zoom, the runs a signal is drawn in, which signal a click hits when signals share
// bits, the refused positions, the zoom limits and steps, and setups whose signals lie far
// outside any message.
#include "layout/can_messagelayout.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A 900 x 400 grid: columns 100 wide, classic rows 50 high.
CanMessageLayout gridOf900x400()
{
    CanMessageLayout layout;
    layout.setClientSize(920, 401, 18);
    return layout;
}

} // namespace

TEST(CanMessageLayout, DividesTheGridIntoNineColumnsAndOneRowPerByte)
{
    CanMessageLayout layout = gridOf900x400();
    EXPECT_EQ(900, layout.gridWidth());
    EXPECT_EQ(400, layout.gridHeight());
    EXPECT_EQ(8, layout.rows());
    EXPECT_EQ(256, layout.totalUnits());
    EXPECT_EQ(0, layout.columnX(0));
    EXPECT_EQ(300, layout.columnX(3));
    EXPECT_EQ(900, layout.columnX(9));
    EXPECT_EQ(0, layout.verticalOffset());
    EXPECT_EQ(150, layout.rowTop(3));
    EXPECT_EQ(400, layout.rowTop(8));

    // Widths that nine does not divide: the columns still meet and end at the grid's edge.
    layout.setClientSize(1024, 401, 18);
    EXPECT_EQ(1004, layout.gridWidth());
    for (int column = 0; column < 9; ++column)
        EXPECT_GE(layout.columnWidth(column), 111);
    EXPECT_EQ(1004, layout.columnX(9));

    layout.setCanFd(true);
    EXPECT_EQ(64, layout.rows());
    EXPECT_EQ(2048, layout.totalUnits());
    EXPECT_EQ(400, layout.rowTop(64));

    // Half the message scrolled by a quarter stays so when the row count changes.
    layout.setZoom(1024, 512);
    layout.setCanFd(false);
    EXPECT_EQ(800, layout.contentHeight());
    EXPECT_EQ(-200, layout.verticalOffset());
}

TEST(CanMessageLayout, ZoomStretchesTheRowsAndScrollsThem)
{
    CanMessageLayout layout = gridOf900x400();
    layout.setZoom(128, 64); // half the message visible, scrolled by a quarter
    EXPECT_EQ(800, layout.contentHeight());
    EXPECT_EQ(-200, layout.verticalOffset());
    EXPECT_EQ(-200, layout.rowTop(0));
    EXPECT_EQ(100, layout.averageRowHeight());

    layout.insertSignalIndex(0, CanBitRange(16, 8, false)); // byte 2
    EXPECT_EQ(0, layout.hitTest(150, 0));    // the top of the view is the top of row 2
    EXPECT_EQ(-1, layout.hitTest(150, 100)); // row 3
}

TEST(CanMessageLayout, ABigEndianWordMarksItsMsbAndLsbCells)
{
    CanMessageLayout layout = gridOf900x400();
    const std::vector<CanCellRun> runs = layout.insertSignalIndex(0, CanBitRange(8, 16, true));
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ(0, runs[0].byte);
    EXPECT_EQ(1, runs[0].leftColumn);
    EXPECT_EQ(8, runs[0].rightColumn);
    EXPECT_TRUE(runs[0].holdsMsb); // the triangle: column 1 of row 0
    EXPECT_FALSE(runs[0].holdsLsb);
    EXPECT_EQ(1, runs[1].byte);
    EXPECT_TRUE(runs[1].holdsLsb); // the circle: column 8 of row 1
    EXPECT_FALSE(runs[1].holdsMsb);
    for (int column = 1; column <= 8; ++column) {
        EXPECT_EQ(0, layout.cell(0, column));
        EXPECT_EQ(0, layout.cell(1, column));
        EXPECT_EQ(-1, layout.cell(2, column));
    }

    // One bit: both markers in one cell.
    const std::vector<CanCellRun> bit = layout.insertSignalIndex(1, CanBitRange(21, 1, false));
    ASSERT_EQ(1u, bit.size());
    EXPECT_EQ(3, bit[0].leftColumn);
    EXPECT_EQ(3, bit[0].rightColumn);
    EXPECT_TRUE(bit[0].holdsLsb && bit[0].holdsMsb);
}

TEST(CanMessageLayout, TheSignalDrawnLastOwnsSharedBits)
{
    const CanBitRange word(8, 16, true);       // bytes 0 and 1
    const CanBitRange nibbles(4, 8, false);    // byte 0 bits 4-7, byte 1 bits 8-11
    const int sharedX = 150, sharedY = 25;    // bit 7 of byte 0
    const int shared2X = 850, shared2Y = 75;  // bit 8, in byte 1
    const int wordOnlyX = 850, wordOnlyY = 25; // bit 0 of byte 0: the word's alone
    CanMessageLayout layout = gridOf900x400();

    // In list order the later signal covers the earlier one.
    layout.insertSignalIndex(0, word);
    layout.insertSignalIndex(1, nibbles);
    EXPECT_EQ(1, layout.hitTest(sharedX, sharedY));
    EXPECT_EQ(1, layout.hitTest(shared2X, shared2Y));
    EXPECT_EQ(0, layout.hitTest(wordOnlyX, wordOnlyY));

    // The selected one is drawn last: the earlier signal, selected, answers for shared bits.
    layout.clearCells();
    layout.insertSignalIndex(1, nibbles);
    layout.insertSignalIndex(0, word);
    EXPECT_EQ(0, layout.hitTest(sharedX, sharedY));
    EXPECT_EQ(0, layout.hitTest(shared2X, shared2Y));

    layout.clearCells();
    EXPECT_EQ(-1, layout.hitTest(sharedX, sharedY));
}

TEST(CanMessageLayout, RefusesPositionsOutsideTheBitCells)
{
    CanMessageLayout layout = gridOf900x400();
    layout.insertSignalIndex(0, CanBitRange(0, 64, false));
    EXPECT_EQ(0, layout.hitTest(100, 0));
    EXPECT_EQ(0, layout.hitTest(899, 399));
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {50, 25}, {99, 25}, {900, 25}, {5000, 25}, {-1, 25}, {150, -1}, {150, 400}, {150, 100000}})
        EXPECT_EQ(-1, layout.hitTest(x, y)) << x << "," << y;
    EXPECT_EQ(-1, layout.cell(8, 1));
    EXPECT_EQ(-1, layout.cell(0, 0));
    EXPECT_EQ(-1, layout.cell(0, 9));

    // A client too small for a grid answers nothing.
    layout.setClientSize(10, 0, 18);
    EXPECT_EQ(-1, layout.hitTest(0, 0));
    EXPECT_EQ(-1, layout.hitTest(5, 5));
}

TEST(CanMessageLayout, KeepsRowsBetweenOneAndAHalfAndEightCharacterHeights)
{
    // 400 pixels, 16-pixel characters: at most 8 x 16 = 128-pixel rows, at least 24.
    const CanMessageLayout::PageLimits classic = CanMessageLayout::pageLimits(400, 8, 16);
    EXPECT_EQ(100, classic.minimum);  // 100 units of 32 per row: 400 / (100 / 32) = 128 pixels
    EXPECT_EQ(256, classic.maximum);  // 24-pixel rows would need more than the whole message
    const CanMessageLayout::PageLimits fd = CanMessageLayout::pageLimits(400, 64, 16);
    EXPECT_EQ(100, fd.minimum);
    EXPECT_EQ(533, fd.maximum);
    // No character height to go by: the whole message.
    EXPECT_EQ(256, CanMessageLayout::pageLimits(400, 8, 0).minimum);
}

TEST(CanMessageLayout, WheelNotchesZoomByAnEighthAndScrollByUnits)
{
    EXPECT_DOUBLE_EQ(0.875, CanMessageLayout::zoomedFraction(1.0, 1));
    EXPECT_DOUBLE_EQ(0.5 * 0.875, CanMessageLayout::zoomedFraction(0.5, 1));
    EXPECT_DOUBLE_EQ(0.625, CanMessageLayout::zoomedFraction(0.5, -2));
    // A step that would leave no positive fraction is not taken.
    EXPECT_DOUBLE_EQ(0.5, CanMessageLayout::zoomedFraction(0.5, 8));
    EXPECT_DOUBLE_EQ(0.5, CanMessageLayout::zoomedFraction(0.5, 100));
    EXPECT_EQ(7, CanMessageLayout::scrolledPosition(10, 3));
    EXPECT_EQ(13, CanMessageLayout::scrolledPosition(10, -3));
}

TEST(CanMessageLayout, SignalsFromAnyFileStayInsideTheMap)
{
    CanMessageLayout layout = gridOf900x400();
    layout.setCanFd(true);
    // Starting far beyond the message and running back through it: every cell, no throw.
    layout.insertSignalIndex(3, CanBitRange(65535, 65535, true));
    for (int row = 0; row < 64; ++row)
        for (int column = 1; column <= 8; ++column)
            ASSERT_EQ(3, layout.cell(row, column));

    layout.clearCells();
    std::mt19937 random(35);
    std::uniform_int_distribution<std::uint32_t> word(0, 65535);
    const int count = 10000;
    for (int index = 0; index < count; ++index)
        for (const CanCellRun& run : layout.insertSignalIndex(index, CanBitRange(word(random), word(random) % 80, (word(random) & 1) != 0))) {
            ASSERT_LT(run.byte, 64);
            ASSERT_EQ(run.byte, run.bits.first / 8);
            ASSERT_LE(run.leftColumn, run.rightColumn);
        }
    for (int row = 0; row < 64; ++row)
        for (int column = 1; column <= 8; ++column) {
            ASSERT_GE(layout.cell(row, column), -1);
            ASSERT_LT(layout.cell(row, column), count);
        }
}
