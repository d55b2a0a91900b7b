// The engine on several threads at once: readers of one session agree with a single
// reader, and sessions changed on their own threads stay independent.
#include "test_ob5_fixture.h"
#include "test_ob5_persist.h"
#include "test_ob5_treefuzz.h"

#include "ob5_bytesource.h"
#include "ob5_references.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

using namespace ob5test;

namespace {

// A store to read from many threads: groups of gauges with names, ids and data, owners
// with records by name and by id, and bookmarks.
struct ReadMostlyStore
{
    Store store;
    std::vector<OB5_Item> groups;
    std::vector<OB5_Item> gauges;
    std::vector<OB5_Item> owners;
    std::vector<int32_t> bookmarks;

    ReadMostlyStore()
    {
        OB5_Item root = store.root();
        for (int g = 0; g < 12; ++g) {
            OB5_Item group =
                appendNamed(root, g % 3 == 0 ? kTidPages : kTidGroup, ("group " + std::to_string(g)).c_str());
            groups.push_back(group);
            for (int i = 0; i < 15; ++i) {
                const auto id = static_cast<uint16_t>(g * 100 + i);
                OB5_Item gauge = appendNamed(group, kTidGauge, ("gauge " + std::to_string(id)).c_str());
                OB5_setValue(gauge, kVidIdNum, &id, 0);
                std::vector<uint8_t> data(40 + i, static_cast<uint8_t>(id));
                OB5_setValue(gauge, kVidData, data.data(), data.size());
                gauges.push_back(gauge);
            }
        }
        for (size_t g = 0; g < groups.size(); ++g) {
            OB5_Item owner = append(groups[g], kTidScalar);
            OB5_createReference(owner, 1, kVidName, gauges[g * 15 + 3]);
            OB5_createReference(owner, 2, kVidIdNum, gauges[(g * 15 + 40) % gauges.size()]);
            owners.push_back(owner);
            bookmarks.push_back(OB5_createBookmark(gauges[g * 15 + 14]));
        }
    }

    // Read-only questions whose answers, as text, must not depend on who else is asking.
    std::vector<std::function<std::string()>> questions() const
    {
        std::vector<std::function<std::string()>> out;
        for (OB5_Item owner : owners) {
            out.emplace_back([owner] {
                return handleText(OB5_getReference(owner, 1)) + "/" + handleText(OB5_getReference(owner, 2)) + "/"
                       + std::to_string(OB5_getReferenceVid(owner, 2));
            });
        }
        for (size_t i = 0; i < gauges.size(); i += 7) {
            OB5_Item gauge = gauges[i];
            out.emplace_back([gauge] {
                std::string answer;
                for (OB5_Item r : referencesTo(gauge))
                    answer += handleText(r) + ",";
                return answer;
            });
            out.emplace_back([this, gauge] {
                const std::string name = utf8(gauge, kVidName);
                const std::wstring wideName = wide(gauge, kVidName);
                uint16_t id = 0;
                OB5_getValue(gauge, kVidIdNum, &id, 2);
                OB5_Item root = store.root();
                return handleText(OB5_findUtf8(root, kTidGauge, kVidName, name.c_str())) + "/"
                       + handleText(OB5_findUtf16(root, kTidGauge, kVidName, wideName.c_str())) + "/"
                       + handleText(OB5_find(root, kTidGauge, kVidIdNum, &id)) + "/"
                       + handleText(OB5_findShallowUtf8(OB5_getParent(gauge), kTidGauge, kVidName, name.c_str()));
            });
            out.emplace_back([this, gauge] {
                std::vector<uint8_t> part(8);
                const uint32_t n = OB5_readValue(store.session(), OB5_valueHandle(gauge, kVidData), 30, part.data(), 8);
                const auto* p = static_cast<const uint8_t*>(OB5_getValuePtr(gauge, kVidData));
                int32_t index = -1;
                const uint16_t tid = OB5_getTid(gauge, &index);
                return std::to_string(OB5_getValueHash(gauge, kVidData)) + "/" + std::to_string(n) + "/"
                       + std::to_string(p ? p[0] : -1) + "/" + std::to_string(tid) + "#" + std::to_string(index) + "/"
                       + std::to_string(OB5_areValuesEqual(gauge, gauges[0])) + "/"
                       + std::to_string(OB5_isValueEquivalent(kVidName, gauge, gauge)) + "/"
                       + std::to_string(valueList(gauge).size());
            });
        }
        for (const int32_t b : bookmarks) {
            out.emplace_back([this, b] { return handleText(OB5_getBookmark(store.session(), b)); });
        }
        out.emplace_back([this] { return dump(store.root()); });
        out.emplace_back([this] {
            // A failing read: null, and an error recorded somewhere safe.
            return handleText(OB5_getItem(store.root(), kTidGauge, 99));
        });
        return out;
    }
};

}

TEST(Ob5Threads, ReadOnlyCallsRunConcurrently)
{
    Store store;
    OB5_Item root = store.root();
    constexpr int kGauges = 200;
    std::vector<OB5_Item> gauges;
    for (int i = 0; i < kGauges; ++i) {
        OB5_Item g = appendNamed(root, kTidGauge, ("gauge " + std::to_string(i)).c_str());
        const uint16_t id = static_cast<uint16_t>(i);
        OB5_setValue(g, kVidIdNum, &id, 2);
        gauges.push_back(g);
    }
    OB5_Item owner = append(root, kTidGroup);
    for (uint16_t rid = 1; rid <= 20; ++rid)
        ASSERT_EQ(OB5_createReference(owner, rid, kVidName, gauges[rid * 7]), 0);
    const int32_t bookmark = OB5_createBookmark(gauges[3]);
    // A change just before the readers start leaves the reference index to be rebuilt by
    // whichever reader comes first.
    OB5_setUtf8(gauges[0], kVidName, "gauge 0");

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                const int i = (round * 13 + t * 31) % kGauges;
                if (OB5_getItem(root, kTidGauge, i) != gauges[static_cast<size_t>(i)])
                    ++wrong;
                int32_t index = -1;
                if (OB5_getTid(gauges[static_cast<size_t>(i)], &index) != kTidGauge || index != i)
                    ++wrong;
                const std::string name = "gauge " + std::to_string(i);
                if (OB5_findShallowUtf8(root, kTidGauge, kVidName, name.c_str()) != gauges[static_cast<size_t>(i)])
                    ++wrong;
                if (utf8(gauges[static_cast<size_t>(i)], kVidName) != name)
                    ++wrong;
                const uint16_t rid = static_cast<uint16_t>(round % 20 + 1);
                if (OB5_getReference(owner, rid) != gauges[rid * 7u])
                    ++wrong;
                if (OB5_getBookmark(store.session(), bookmark) != gauges[3])
                    ++wrong;
                if (OB5_getValuePtr(gauges[static_cast<size_t>(i)], kVidName) == nullptr)
                    ++wrong;
                if (OB5_getItem(root, kTidGauge, kGauges + t) != nullptr) // fails, and records its error
                    ++wrong;
                if (OB5_findAllReferences(gauges[7], nullptr, 0, 0) != 1)
                    ++wrong;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_OUT_OF_RANGE);
}

TEST(Ob5Threads, ReadersStartingTogetherOnColdCachesAgreeWithOneReader)
{
    ReadMostlyStore s;
    const auto questions = s.questions();
    constexpr int kThreads = 6;
    for (int round = 0; round < 4; ++round) {
        // A change while nobody reads drops the cached lookups, so the readers race to
        // rebuild them.
        OB5_Item renamed = s.gauges[static_cast<size_t>(round * 15 + 3)];
        OB5_setUtf8(renamed, kVidName, "for a moment");
        OB5_setUtf8(renamed, kVidName, ("gauge " + std::to_string(round * 100 + 3)).c_str());
        OB5_Item extra = append(s.groups[static_cast<size_t>(round)], kTidScalar);
        OB5_createReference(extra, 1, kVidName, renamed);
        OB5_deleteItem(extra);

        std::vector<std::string> want;
        for (const auto& q : questions)
            want.push_back(q());
        OB5_setUtf8(renamed, kVidName, "again");
        OB5_setUtf8(renamed, kVidName, ("gauge " + std::to_string(round * 100 + 3)).c_str());

        std::latch start(kThreads);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (size_t k = 0; k < questions.size(); ++k) {
                    const size_t i = (k * (t + 1) + static_cast<size_t>(t) * 5) % questions.size();
                    if (questions[i]() != want[i])
                        ++wrong;
                }
            });
        }
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(wrong.load(), 0) << "round " << round;
    }
}

TEST(Ob5Threads, SessionsChangedOnSeveralThreadsStayIndependent)
{
    constexpr int kThreads = 4;
    std::vector<std::string> results(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            TreeFuzz fuzz(100 + static_cast<uint32_t>(t));
            start.arrive_and_wait();
            results[static_cast<size_t>(t)] = fuzz.run(120);
        });
    }
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(results[static_cast<size_t>(t)], "") << "thread " << t;
}

// An opened item's values are read where the image holds them, and a lookup first tries
// the record after the one found last, a guess that concurrent readers share. Readers
// going through the values in their own orders (forwards, backwards, by strides, past the
// 255 values a guess can name) must each find every value, and no absent one.
TEST(Ob5Threads, ReadersOfAnOpenedStoreFindValuesInAnyOrder)
{
    constexpr uint16_t kFirstVid = 2000; // short texts
    const std::vector<int> valueCounts = {1, 2, 10, 300};
    Store built;
    for (const int count : valueCounts) {
        OB5_Item item = append(built.root(), kTidGauge);
        for (int v = 0; v < count; ++v) {
            // Sizes differ from value to value, so records of other values never line up.
            const std::string text = std::string(static_cast<size_t>(v % 23), 'x') + std::to_string(v);
            OB5_setUtf8(item, static_cast<uint16_t>(kFirstVid + v), text.c_str());
        }
    }
    Store opened;
    ASSERT_EQ(openImage(opened.session(), savedImage(built.session())), 0) << opened.error();

    constexpr int kThreads = 4;
    std::latch start(kThreads);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < 20; ++round) {
                for (size_t i = 0; i < valueCounts.size(); ++i) {
                    const int count = valueCounts[i];
                    OB5_Item want = OB5_getItem(built.root(), kTidGauge, static_cast<int32_t>(i));
                    OB5_Item item = OB5_getItem(opened.root(), kTidGauge, static_cast<int32_t>(i));
                    // One more than the item holds: that VID is absent.
                    for (int k = 0; k <= count; ++k) {
                        const int v = t == 0 ? k : t == 1 ? count - k : (k * (t * 7 + 1) + round) % (count + 1);
                        const auto vid = static_cast<uint16_t>(kFirstVid + v);
                        if (bytes(item, vid) != bytes(want, vid))
                            ++wrong;
                    }
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The index's lock: threads that find it held, some while one holds it long, must each get
// in alone, and every one must get in (a lost wake-up would hang the test).
TEST(Ob5Threads, AShortLockLetsInOneThreadAtATimeAndWakesThoseWaiting)
{
    ob5::ShortLock lock;
    long counter = 0;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) {
                lock.lock();
                if (inside.fetch_add(1) != 0)
                    ++overlaps;
                ++counter;
                // Now and then a long hold, so that the others sleep until it is left.
                if (t == 0 && i % 4000 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                inside.fetch_sub(1);
                lock.unlock();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

// Threads taking and freeing large blocks of a few sizes, so that freed ones are handed on
// between them, each keep their own: no block is held by two at once.
TEST(Ob5Threads, ThreadsTakingAndFreeingLargeBlocksNeverShareOne)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    constexpr std::size_t kSizes[] = {64 * 1024, 100 * 1024, 1024 * 1024};
    std::latch start(kThreads);
    std::atomic<int> spoiled{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) {
                const std::size_t size = kSizes[(t + i) % std::size(kSizes)];
                auto* block = static_cast<std::uint8_t*>(ob5::image::allocateLarge(size));
                const auto mark = static_cast<std::uint8_t>(t + 1);
                std::fill_n(block, size, mark);
                std::this_thread::yield();
                if (std::count(block, block + size, mark) != static_cast<std::ptrdiff_t>(size))
                    ++spoiled;
                ob5::image::freeLarge(block, size);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(spoiled.load(), 0);
}
