#include "core/kelm_criticalsection.h"

#include <gtest/gtest.h>

#include <mutex>

TEST(CriticalSection, RecursiveWithOwnerAndDepth)
{
    kelm::CriticalSection section;
    EXPECT_FALSE(section.isHeldByCurrentThread());
    {
        std::lock_guard outer(section);
        std::lock_guard inner(section);
        EXPECT_EQ(section.depth(), 2u);
        EXPECT_TRUE(section.isHeldByCurrentThread());
    }
    EXPECT_EQ(section.depth(), 0u);
    EXPECT_FALSE(section.isHeldByCurrentThread());
}
