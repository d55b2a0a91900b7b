/*
 * Pins down how ByteBuffer and WideBuffer keep capacity apart from size. In these tests a block
 * grows to exactly the number asked for, and a smaller or equal request leaves the block where it
 * is. The tests write through data and partly set size by hand, since size tells what counts as
 * content.
 */
#include "base/kelm_bytebuffer.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ByteBuffer, ReserveGrowsExactlyAndKeepsTheContent)
{
    kelm::ByteBuffer buffer;
    buffer.reserve(4);
    EXPECT_EQ(buffer.capacity, 4u);
    std::memcpy(buffer.data.get(), "abc", 3);
    buffer.size = 3;

    const char* const before = buffer.data.get();
    buffer.reserve(2);   // smaller: nothing changes
    buffer.reserve(4);   // equal: nothing changes
    EXPECT_EQ(buffer.data.get(), before);
    EXPECT_EQ(buffer.capacity, 4u);

    // Going from 4 to 10 must give 10, not a doubled 8 or 16, with the three counted bytes carried
    // over.
    buffer.reserve(10);
    EXPECT_EQ(buffer.capacity, 10u);
    EXPECT_EQ(buffer.size, 3u);
    EXPECT_EQ(std::memcmp(buffer.data.get(), "abc", 3), 0);
}

TEST(WideBuffer, CountsInCharacters)
{
    kelm::WideBuffer buffer;
    buffer.reserve(3);
    buffer.data[0] = u'\u20AC';
    buffer.size = 1;
    buffer.reserve(256);
    EXPECT_EQ(buffer.capacity, 256u);
    EXPECT_EQ(buffer.data[0], u'\u20AC');
}

TEST(ByteBuffer, ResizeGrowsWithoutCopyingAndShrinksInPlace)
{
    kelm::ByteBuffer buffer;
    buffer.resize(8);
    EXPECT_EQ(buffer.size, 8u);
    EXPECT_EQ(buffer.capacity, 8u);
    ASSERT_NE(buffer.data, nullptr);
    std::memset(buffer.data.get(), 'x', 8);

    const char* before = buffer.data.get();
    buffer.resize(3);
    EXPECT_EQ(buffer.size, 3u);
    EXPECT_EQ(buffer.capacity, 8u);
    EXPECT_EQ(buffer.data.get(), before);

    // Past the capacity of 8 the old bytes are not checked, as resize promises no copy; reserve
    // below must keep them.
    buffer.resize(32);
    EXPECT_EQ(buffer.size, 32u);
    EXPECT_EQ(buffer.capacity, 32u);
    std::memset(buffer.data.get(), 'y', 32);   // the whole new block is usable

    buffer.reserve(64);
    EXPECT_EQ(buffer.size, 32u);
    EXPECT_EQ(buffer.data[31], 'y');
}
