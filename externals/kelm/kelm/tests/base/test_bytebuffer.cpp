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
