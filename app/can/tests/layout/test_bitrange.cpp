// Where a signal's bits lie byte by byte, for both byte orders: runs inside one byte, the
// bytes a big-endian signal leaves towards byte 0, bits outside the message, the MSB and the
// refused byte indexes.
#include "layout/can_bitrange.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace {

// The non-empty runs of every data byte.
std::map<int, CanBitRun> runsOf(const CanBitRange& range)
{
    std::map<int, CanBitRun> runs;
    for (int byte = 0; byte < CanBitRange::MaxBytes; ++byte)
        if (const CanBitRun run = range.intersect(byte); !run.empty())
            runs[byte] = run;
    return runs;
}

using Runs = std::map<int, CanBitRun>;

} // namespace

TEST(CanBitRange, PlacesBitsByteByByte)
{
    const struct
    {
        std::uint32_t start, length;
        bool bigEndian;
        Runs runs;
        std::int64_t msb;
    } cases[] = {
        {12, 10, true, {{0, {0, 6}}, {1, {12, 4}}}, 5},
        {12, 10, false, {{1, {12, 4}}, {2, {16, 6}}}, 21},
        {8, 16, true, {{0, {0, 8}}, {1, {8, 8}}}, 7},
        {8, 16, false, {{1, {8, 8}}, {2, {16, 8}}}, 23},
        {21, 1, true, {{2, {21, 1}}}, 21},
        {21, 1, false, {{2, {21, 1}}}, 21},
        // Big-endian across three bytes: up from bit 20, then byte 1 whole, then byte 0.
        {20, 20, true, {{0, {0, 8}}, {1, {8, 8}}, {2, {20, 4}}}, 7},
        // Running below byte 0: only the bits inside the message.
        {4, 16, true, {{0, {4, 4}}}, -13},
        // Running past the last byte.
        {508, 16, false, {{63, {508, 4}}}, 523},
        {0, 64, false, {{0, {0, 8}}, {1, {8, 8}}, {2, {16, 8}}, {3, {24, 8}}, {4, {32, 8}}, {5, {40, 8}},
                        {6, {48, 8}}, {7, {56, 8}}}, 63},
        // Far outside the message: nothing is drawn, and nothing overflows.
        {65535, 65535, false, {}, 131069},
        {65535, 8, true, {}, 65526},
    };
    for (const auto& c : cases) {
        const CanBitRange range(c.start, c.length, c.bigEndian);
        EXPECT_EQ(c.runs, runsOf(range)) << c.start << " " << c.length << " " << c.bigEndian;
        EXPECT_EQ(c.msb, range.msbIndex()) << c.start << " " << c.length << " " << c.bigEndian;
    }
}

TEST(CanBitRange, HoldsNoBitsWithoutLength)
{
    for (bool bigEndian : {false, true})
        EXPECT_TRUE(runsOf(CanBitRange(12, 0, bigEndian)).empty()) << bigEndian;
}

// Starting far beyond the message, it runs down through every byte of it.
TEST(CanBitRange, ABigEndianSignalFromBeyondTheMessageFillsItsBytes)
{
    const CanBitRange range(65535, 65535, true);
    for (int byte = 0; byte < CanBitRange::MaxBytes; ++byte)
        EXPECT_EQ((CanBitRun{byte * 8, 8}), range.intersect(byte)) << byte;
    EXPECT_EQ(-3, range.msbIndex());
}

TEST(CanBitRange, EveryRunLiesInTheByteAskedAbout)
{
    for (bool bigEndian : {false, true})
        for (std::uint32_t start = 0; start < 520; start += 7)
            for (std::uint32_t length : {1u, 7u, 9u, 33u, 64u, 600u})
                for (int byte = 0; byte < CanBitRange::MaxBytes; ++byte) {
                    const CanBitRun run = CanBitRange(start, length, bigEndian).intersect(byte);
                    if (run.empty())
                        continue;
                    EXPECT_EQ(byte, run.first / 8);
                    EXPECT_EQ(byte, (run.first + run.count - 1) / 8);
                }
}

TEST(CanBitRange, RefusesBytesOutsideTheLargestMessage)
{
    const CanBitRange range(12, 10, true);
    for (int byte : {-1, CanBitRange::MaxBytes, 1 << 30}) {
        try {
            range.intersect(byte);
            ADD_FAILURE() << byte;
        } catch (const kelm::InternalException& error) {
            EXPECT_EQ(L"CanBitRange intersect unhandled condition", error.message().toStdWString());
        }
    }
}
