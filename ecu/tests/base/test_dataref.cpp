// DataRef order and linear positions; the library lock's recursion.
#include "base/kelmcom_dataref.h"
#include "base/kelmcom_failures.h"
#include "base/kelmcom_globallock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using kelmcom::DataRef;

TEST(DataRef, OrderByExtensionThenAddress)
{
    std::vector<DataRef> refs{{0x10, 1, 1}, {0x20, 1, 0}, {0x05, 1, 1}, {0xFFFFFFFF, 0, 0}, {0x20, 1, 0}};
    std::sort(refs.begin(), refs.end());
    const std::vector<DataRef> want{{0x20, 1, 0}, {0x20, 1, 0}, {0xFFFFFFFF, 0, 0}, {0x05, 1, 1}, {0x10, 1, 1}};
    EXPECT_EQ(refs, want);
    EXPECT_EQ((DataRef{0x12345678, 4, 0xABCD}).linearPosition(), 0xABCD000012345678u);
    EXPECT_FALSE(DataRef{}.hasAddress());
}

TEST(RecursiveGlobalLockThread, TheOwnerTakesItAgainAndThreadsTakeTurns)
{
    {
        kelmcom::RecursiveGlobalLock::Scope outer;
        kelmcom::RecursiveGlobalLock::Scope inner;   // the owner again: no deadlock
    }
    // Unsynchronised but for the lock: the sanitizer and the total catch a lock that lets two
    // threads in at once.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&counter] {
            for (int i = 0; i < 1000; ++i) {
                kelmcom::RecursiveGlobalLock::Scope scope;
                kelmcom::RecursiveGlobalLock::Scope again;
                ++counter;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4000);
}

TEST(SetupFailure, MessageAndDetail)
{
    const kelmcom::SetupFailure failure(L"Message", L"Detail");
    EXPECT_STREQ(failure.what(), "Message");
    EXPECT_EQ(failure.detail(), L"Detail");
    EXPECT_STREQ(kelmcom::InvalidProtocolException().what(), "Invalid KelmComms Protocol");
}
