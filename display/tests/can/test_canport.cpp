// The adapter interface's shared rules: the nearest-rate lookup on the PEAK table, the
// identifier word and monitor header of a frame, and the CAN FD length codes.

#include "can/display_canport.h"
#include "can/display_pcanport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using kelm::CanFrameKind;
using kelm::CanPortFrame;
using kelm::CanRateRow;

TEST(CanPortNearestRate, PeakTableRows)
{
    const struct
    {
        std::uint64_t requested;
        std::uint32_t runs;
        std::int32_t code;
    } cases[] = {
        {500000, 500000, 0x001C},      // exact
        {90000, 95238, 0xC34E},        // 5238 above against 6667 below: the upper row is nearer
        {2000000, 1000000, 0x0014},    // above the table: the first row
        {1000, 5000, 0x7F7F},          // below the table: the last row
        {0, 5000, 0x7F7F},
        {900000, 800000, 0x0016},      // halfway between 1 000 000 and 800 000: the lower rate
        {900001, 1000000, 0x0014},     // just nearer the upper row
        {7500, 5000, 0x7F7F},          // halfway between 10 000 and 5 000
        {83333, 83333, 0x4B14},
        {33333, 33333, 0x1D14},
        {40000, 33333, 0x1D14},        // 7619 above, 6667 below
    };
    for (const auto& c : cases) {
        const CanRateRow& row = kelm::nearestRate(kelm::pcanBitRates(), c.requested);
        EXPECT_EQ(row.bitRate, c.runs) << c.requested;
        EXPECT_EQ(row.code, c.code) << c.requested;
    }
}

TEST(CanPortNearestRate, TieBetweenTwoRowsTakesTheLowerOnAnyTable)
{
    const std::array<CanRateRow, 3> table{{{1, 300}, {2, 200}, {3, 100}}};
    EXPECT_EQ(kelm::nearestRate(table, 250).code, 2);
    EXPECT_EQ(kelm::nearestRate(table, 251).code, 1);
    EXPECT_EQ(kelm::nearestRate(table, 150).code, 3);
    EXPECT_EQ(kelm::nearestRate(table, 149).code, 3);
    EXPECT_EQ(kelm::nearestRate(table, 151).code, 2);
    const std::array<CanRateRow, 1> single{{{7, 1000}}};
    EXPECT_EQ(kelm::nearestRate(single, 5).code, 7);
    EXPECT_EQ(kelm::nearestRate(single, 5000).code, 7);
}

CanPortFrame frame(std::uint32_t id, std::uint32_t kind)
{
    CanPortFrame f;
    f.id = id;
    f.kind = kind;
    return f;
}

TEST(CanPortIdentifierWord, MarksAndMasks)
{
    const struct
    {
        std::uint32_t id;
        std::uint32_t kind;
        std::uint32_t word;
    } cases[] = {
        {0x123, CanFrameKind::Standard, 0x00000123},
        {0x1FFFF123, CanFrameKind::Standard, 0x00000123},   // a standard identifier is 11 bits
        {0x18FF50E5, CanFrameKind::Extended, 0x98FF50E5},
        {0xFFFFFFFF, CanFrameKind::Extended, 0x9FFFFFFF},   // flag bits never leak in
        {0x7FF, CanFrameKind::Remote, 0x400007FF},
        {0x18FF50E5, CanFrameKind::Remote, 0xD8FF50E5},     // an extended remote frame keeps both marks
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kelm::canIdentifierWord(frame(c.id, c.kind)), c.word) << std::hex << c.id << " kind " << c.kind;
        CanPortFrame back;
        kelm::setFrameIdentifier(back, c.word);
        EXPECT_EQ(kelm::canIdentifierWord(back), c.word) << std::hex << c.word;
    }
    // A word without the extended mark never yields more than 11 bits.
    CanPortFrame read;
    kelm::setFrameIdentifier(read, 0x40012345);
    EXPECT_EQ(read.kind, CanFrameKind::Remote);
    EXPECT_EQ(read.id, 0x345u);
}

TEST(CanPortIdentifierWord, MonitorHeaderIsTheWordLittleEndianThenZerosAndOne)
{
    const kelm::PortFrameInfo info = kelm::canMonitorFrameInfo(frame(0x18FF50E5, CanFrameKind::Extended));
    const kelm::PortFrameInfo want{0xE5, 0x50, 0xFF, 0x98, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(info, want);
}

TEST(CanPortFdLengths, DataLengthCodesBothWays)
{
    const std::uint8_t lengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    for (unsigned dlc = 0; dlc < 16; ++dlc) {
        EXPECT_EQ(kelm::canFdDlc(lengths[dlc]), dlc);
        EXPECT_EQ(kelm::canFdLengthOfDlc(dlc), lengths[dlc]);
    }
    for (const unsigned length : {9u, 13u, 33u, 63u, 65u, 255u})
        EXPECT_FALSE(kelm::canFdDlc(length).has_value()) << length;
    EXPECT_EQ(kelm::canFdLengthOfDlc(200), 64);
}

} // namespace
