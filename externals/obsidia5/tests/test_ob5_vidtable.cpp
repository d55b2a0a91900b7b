#include "ob5_vidtable.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(Ob5VidTable, TypeCodeOfEachRowAndBoundary)
{
    struct Case
    {
        std::uint32_t vid;
        int code;
    } cases[] = {
        {0, 0}, {999, 0},
        {1000, 6}, {1001, 6}, {1002, 7}, {1003, 11}, {1004, 7}, {1005, 5}, {1008, 2}, {1010, 2}, {1013, 3},
        {1018, 4}, {1028, 10}, {1040, 3}, {1052, 3}, {1063, 9}, {1064, 7}, {1066, 4}, {1100, 5}, {1113, 1},
        {1135, 8}, {1136, 1}, {1142, 2}, {1150, 5},
        // short texts to the binding, 32-bit numbers to the engine
        {1151, 4}, {1152, 4}, {1153, 4}, {1154, 4},
        {1155, 7}, {1164, 1}, {1165, 7}, {1168, 4}, {1169, 0},
        {1499, 0}, {1500, 6}, {1999, 6},
        {2000, 7}, {3999, 7},
        {4000, 8}, {5999, 8},
        {6000, 2}, {7999, 2},
        {8000, 3}, {9999, 3},
        {10000, 4}, {11999, 4},
        {12000, 5}, {13499, 5},
        {13500, 12}, {13511, 12}, {13512, 5}, {13513, 12}, {13999, 12},
        {14000, 0}, {65535, 0}, {65536 + 1002, 0}, {0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ob5::vidTypeCode(c.vid), c.code) << "VID " << c.vid;
}

TEST(Ob5VidTable, SizesAndVariableKindsPerCode)
{
    struct Case
    {
        int code;
        std::uint32_t size;
        bool variable;
        bool longVariable;
    } cases[] = {
        {0, 0, false, false},  {1, 1, false, false},  {2, 1, false, false}, {3, 2, false, false},
        {4, 4, false, false},  {5, 8, false, false},  {6, 8, false, false}, {7, 0, true, false},
        {8, 0, false, true},   {9, 0, true, false},   {10, 3, false, false}, {11, 5, false, false},
        {12, 8, false, false}, {13, 0, false, false}, {-1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ob5::declaredSize(c.code), c.size);
        EXPECT_EQ(ob5::isVariableSizeCode(c.code), c.variable);
        EXPECT_EQ(ob5::isLongVariableSizeCode(c.code), c.longVariable);
    }
}

// The one-call check is a table of its own: it must give the two code checks' answer for
// every VID, at the ends of the typed ranges and past them too.
TEST(Ob5VidTable, VariableSizeVidAgreesWithTheCodeChecksForEveryVid)
{
    int variable = 0;
    for (std::uint32_t vid = 0; vid <= 70000; ++vid) {
        const int code = ob5::vidTypeCode(vid);
        const bool expected = ob5::isVariableSizeCode(code) || ob5::isLongVariableSizeCode(code);
        ASSERT_EQ(ob5::isAnyVariableSizeVid(vid), expected) << "VID " << vid;
        variable += expected ? 1 : 0;
    }
    // the listed texts and data block, and the two text blocks
    EXPECT_EQ(variable, 12 + 2000 + 2000);
    EXPECT_FALSE(ob5::isAnyVariableSizeVid(0xFFFFFFFFu));
    EXPECT_FALSE(ob5::isAnyVariableSizeVid(65536 + 2000));
}
