#include "data/kelm_canbits.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(CanBits, LsbBitPosition)
{
    struct Case { std::int32_t start, length; int order; std::int32_t want; } cases[] = {
        {7, 8, 1, 0},      // one whole Motorola byte
        {7, 16, 1, 8},     // two bytes: the lsb is bit 0 of the second byte
        {12, 4, 0, 12},    // Intel: unchanged
        {3, 5, 2, 3},      // any order but 1 is Intel
        {7, 1, 1, 7},      // a single bit is its own lsb
        {5, 4, 1, 2},      // inside one byte
        {4, 8, 1, 13},     // bits 4..0, then 15..13 of the next byte
        {0, 1, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::lsbBitPosition(c.start, c.length, c.order), c.want)
            << c.start << " " << c.length << " " << c.order;
}

TEST(CanBits, MsbStartBit)
{
    struct Case { std::int32_t lsb, length; int order; std::int32_t want; } cases[] = {
        {0, 8, 1, 7},
        {8, 16, 1, 7},
        {3, 5, 2, 3},
        {12, 4, 0, 12},
        {2, 4, 1, 5},
        {13, 8, 1, 4},
        {7, 1, 1, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::msbStartBit(c.lsb, c.length, c.order), c.want)
            << c.lsb << " " << c.length << " " << c.order;
}

// An independent walk along the big-endian bit order: from bit 0 of a byte the next less
// significant bit is bit 7 of the following byte. Over every start and length, so the two
// conversions are also shown to be inverse.
TEST(CanBits, MotorolaPositionsMatchABitWalk)
{
    for (std::int32_t start = 0; start < 64; ++start) {
        std::int32_t lsb = start;
        for (std::int32_t length = 1; length <= 64; ++length) {
            if (length > 1)
                lsb = lsb % 8 == 0 ? lsb + 15 : lsb - 1;
            ASSERT_EQ(kelm::lsbBitPosition(start, length, kelm::MotorolaByteOrder), lsb)
                << start << ' ' << length;
            ASSERT_EQ(kelm::msbStartBit(lsb, length, kelm::MotorolaByteOrder), start)
                << start << ' ' << length;
        }
    }
}

TEST(CanBits, NegativePositionsUseRemainderWithDividendSign)
{
    // -1 % 8 is -1 in C++: t = -1 + 2 * 4 + 1 = 8, 8 - 0 + 7 = 15. A floored modulo gives 7.
    EXPECT_EQ(kelm::lsbBitPosition(-1, 1, 1), 15);
    // t = -9 + 2 * 5 - 1 = 0, 0 - 0 + 7 = 7.
    EXPECT_EQ(kelm::msbStartBit(-9, 1, 1), 7);
}

TEST(CanBits, CanFdLengthTable)
{
    const auto& lengths = kelm::canFdLengths();
    const std::uint8_t want[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    ASSERT_EQ(lengths.size(), std::size(want));
    for (std::size_t i = 0; i < lengths.size(); ++i)
        EXPECT_EQ(lengths[i], want[i]) << i;
}

TEST(CanBits, NextCanFdLength)
{
    struct Case { int count; int want; } cases[] = {
        {0, 1}, {7, 8}, {8, 12}, {12, 16}, {13, 16}, {47, 48}, {48, 64}, {63, 64}, {64, 64},
        {200, 64}, {255, 64},
        {256 + 8, 12},   // only the low 8 bits count
        {-1, 64},        // 0xFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::nextCanFdLength(c.count), c.want) << c.count;
}
