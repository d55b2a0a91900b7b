/*
 * Checks two scope guards that undo what they did, one putting back a flag's earlier value and one
 * counting nested scopes up and down, also when an exception ends the scope.
 */
#include "core/kelm_scopedflag.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ScopedFlag, SetsForTheScopeAndPutsBackWhatWasThere)
{
    for (const bool before : {false, true}) {
        bool flag = before;
        {
            const kelm::ScopedFlag scope(flag);
            EXPECT_TRUE(flag);
            EXPECT_EQ(scope.oldValue(), before);
            {
                // Saves the true set by the outer scope and puts that back, so ending in reverse
                // order brings the flag to its first value.
                const kelm::ScopedFlag inner(flag, false);
                EXPECT_FALSE(flag);
            }
            EXPECT_TRUE(flag);
        }
        EXPECT_EQ(flag, before);
    }
    bool flag = false;
    {
        kelm::ScopedFlag scope(flag);
        scope.release();
        flag = false;
    }
    EXPECT_FALSE(flag) << "a released scope writes nothing back";
}

TEST(ScopedCount, NestedScopesKeepTheSwitchOnUntilTheOutermostEnds)
{
    int count = 0;
    {
        const kelm::ScopedCount outer(count);
        EXPECT_EQ(count, 1);
        {
            const kelm::ScopedCount inner(count);
            EXPECT_EQ(count, 2);
        }
        EXPECT_EQ(count, 1);
    }
    EXPECT_EQ(count, 0);
    try {
        const kelm::ScopedCount scope(count);
        throw std::runtime_error("left by an exception");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(count, 0);
}
