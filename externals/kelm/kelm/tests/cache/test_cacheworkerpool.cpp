/*
 * Runs a CacheWorkerPool over a cache store in a test directory and checks serving order,
 * stopping, failure handling, concurrent use and image loading. Where order matters, a test holds
 * the pool's single worker behind a gate, queues its requests and then opens the gate, so that the
 * whole queue is in place before anything is served. Pending requests are taken newest first, so
 * the one queued last runs first. Callbacks run on worker threads and append to a mutex-guarded
 * record, which the test thread polls until the expected number has arrived and only then
 * compares.
 */
#include "cache/kelm_cacheworkerpool.h"

#include "base/kelm_exception.h"
#include "cache/kelm_pngfile.h"

#include "test_cachesupport.h"
#include "testsupport.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using cachetest::Gate;
using cachetest::eventually;
using kelm::AsyncDiskCacheRequest;
using kelm::CacheWorkerPool;
using kelm::String;

namespace {

// What the callbacks saw, in the order the workers served them.
class Served
{
public:
    // The callback captures this, so the object must still exist whenever a request carrying it is
    // served. Tests wait with reaches() for as many calls as they queued recorders.
    AsyncDiskCacheRequest::Callback recorder()
    {
        return [this](const AsyncDiskCacheRequest& request, const wxImage& image) {
            const std::lock_guard lock(m_mutex);
            m_tags.push_back(request.tag);
            m_images.push_back(image);
        };
    }

    // Takes the lock afresh for each poll, so workers can append in between. Gives false if the
    // count is not reached within the loop timeout.
    bool reaches(std::size_t count)
    {
        return eventually([&] {
            const std::lock_guard lock(m_mutex);
            return m_tags.size() >= count;
        });
    }

    std::vector<std::string> tags()
    {
        const std::lock_guard lock(m_mutex);
        return m_tags;
    }

    // An index that has not been served yet throws std::out_of_range from at().
    wxImage image(std::size_t index)
    {
        const std::lock_guard lock(m_mutex);
        return m_images.at(index);
    }

private:
    std::mutex m_mutex;
    // Both vectors grow under one lock, so m_tags[i] and m_images[i] belong to the same request.
    std::vector<std::string> m_tags;
    std::vector<wxImage> m_images;
};

class CacheWorkerPoolTest : public ::testing::Test
{
protected:
    CacheWorkerPoolTest() { kelm::EnsurePngHandler(); }

    // Occupies the pool's only worker until the returned gate opens.
    std::shared_ptr<Gate> occupy(CacheWorkerPool& pool)
    {
        // The callback shares ownership of both gates, so they stay alive for the worker even if
        // the test returns early.
        auto release = std::make_shared<Gate>();
        auto started = std::make_shared<Gate>();
        pool.queue({"", "busy", [release, started](const AsyncDiskCacheRequest&, const wxImage&) {
                        started->open();
                        release->wait();
                    }});
        // Waiting here ensures the worker has already taken the busy request. Otherwise requests
        // queued next would be newer and would be served before it.
        EXPECT_TRUE(started->wait());
        return release;
    }

    // Members are built in this order and destroyed in reverse: root needs dir, and the store goes
    // before the logger and the directory it works with.
    testsupport::TempDir dir;
    fs::path root = dir / "cache";
    std::shared_ptr<testsupport::RecordedLog> log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger{testsupport::recordingLogger(log)};
    kelm::CacheStore store{String::fromUtf8(root.string()), kelm::DiskCacheOptions{std::chrono::milliseconds(0)}};
};

TEST_F(CacheWorkerPoolTest, NewestRequestFirstAndPrioritisedOnesBeforeThem)
{
    const struct
    {
        std::optional<std::string> prioritised;
        std::vector<std::string> order;
    } cases[] = {
        {std::nullopt, {"C", "B", "A"}},
        {"A", {"A", "C", "B"}},
        {"B", {"B", "C", "A"}},
        {"C", {"C", "B", "A"}},
    };
    // Each case gets a fresh pool. Queued as A, B, C, the requests wait as C, B, A; prioritising A
    // moves it to the front and leaves C before B.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prioritised.value_or("none"));
        CacheWorkerPool pool(store, 1);
        Served served;
        const auto release = occupy(pool);
        for (const char* tag : {"A", "B", "C"})
            pool.queue({"key", tag, served.recorder()});
        EXPECT_TRUE(pool.hasPending());
        if (c.prioritised) {
            EXPECT_TRUE(pool.prioritise(*c.prioritised));
        }
        // A tag that no pending request carries gives false and must leave the order as it was.
        EXPECT_FALSE(pool.prioritise("unknown"));
        release->open();
        ASSERT_TRUE(served.reaches(3));
        EXPECT_EQ(served.tags(), c.order);
    }
}

TEST_F(CacheWorkerPoolTest, PrioritiseKeepsTheOrderOfTheTagsRequests)
{
    CacheWorkerPool pool(store, 1);
    Served served;
    const auto release = occupy(pool);
    for (const char* tag : {"A", "B", "A", "C"})
        pool.queue({"key", tag, served.recorder(), false});
    pool.queue({"first A", "A", served.recorder()});
    // Newest first, the queue now reads A, C, A, B, A. All three A requests move ahead, not just
    // the first match, while C stays before B.
    EXPECT_TRUE(pool.prioritise("A"));
    release->open();
    ASSERT_TRUE(served.reaches(5));
    EXPECT_EQ(served.tags(), (std::vector<std::string>{"A", "A", "A", "C", "B"}));
}

TEST_F(CacheWorkerPoolTest, StopDropsPendingRequestsWithoutCallingThem)
{
    CacheWorkerPool pool(store, 1);
    std::atomic<int> calls{0};
    const auto release = occupy(pool);
    for (int i = 0; i < 3; ++i)
        pool.queue({"key", "pending", [&calls](const AsyncDiskCacheRequest&, const wxImage&) { ++calls; }});
    // The worker is still held by the gate, so stop() gets a thread of its own and this one stays
    // free to open it.
    std::thread stopper([&pool] { pool.stop(); });
    // The gate may open only once the pool has left its running state; earlier, the worker could
    // go on to a pending request and raise calls.
    ASSERT_TRUE(eventually([&pool] { return !pool.isRunning(); }));
    release->open();
    stopper.join();
    EXPECT_EQ(calls.load(), 0);
    EXPECT_FALSE(pool.hasPending());
    EXPECT_EQ(pool.threadCount(), 0u);
    // A request queued after stop() is dropped: it neither waits nor gets called.
    pool.queue({"key", "late", [&calls](const AsyncDiskCacheRequest&, const wxImage&) { ++calls; }});
    EXPECT_FALSE(pool.hasPending());
}

TEST_F(CacheWorkerPoolTest, FailuresAreLoggedAndTheWorkerGoesOn)
{
    store.cache.putValue("key", "value");
    CacheWorkerPool pool(store, 1);
    Served served;
    const auto release = occupy(pool);
    // Served newest first: the touch, the throwing callback, then the recorder.
    pool.queue({"key", "after", served.recorder()});
    pool.queue({"key", "throws anything", [](const AsyncDiskCacheRequest&, const wxImage&) { throw 42; }});
    pool.queue({"key", "throws ours", [](const AsyncDiskCacheRequest&, const wxImage&) { throw kelm::Exception(L"ours"); }});
    pool.queue({"key", "throws", [](const AsyncDiskCacheRequest&, const wxImage&) { throw std::runtime_error("boom"); }});
    // Queued last and so served first, while the exclusive transaction below keeps the index
    // locked. That makes it the "database is locked" failure.
    pool.queue({"key", "touch", {}, true});
    auto other = cachetest::openIndex(root);
    other->exec("BEGIN EXCLUSIVE");
    release->open();
    // The recorder's request is the oldest and comes last, so reaching it shows that the same
    // worker outlived all four failures.
    ASSERT_TRUE(served.reaches(1));
    other->exec("COMMIT");

    std::vector<std::string> failures;
    for (const std::string& line : log->lines) {
        if (const auto at = line.find("<Error> :CacheWorkerPool: "); at != std::string::npos)
            failures.push_back(line.substr(at));
    }
    // The thrown 42 is no std::exception and has no message to compare, so only this count covers
    // it.
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_EQ(failures[0], "<Error> :CacheWorkerPool: request failed: database is locked");
    EXPECT_EQ(failures[1], "<Error> :CacheWorkerPool: request failed: boom");
    EXPECT_EQ(failures[2], "<Error> :CacheWorkerPool: request failed: ours");
    EXPECT_EQ(served.tags(), std::vector<std::string>{"after"});
}

// Producers on several threads queue and prioritise while several workers serve, and some
// callbacks queue a follow-up: every request is served exactly once, recycled nodes
// included, and nothing is served after the pool has gone.
TEST_F(CacheWorkerPoolTest, ManyThreadsServeEveryRequestOnce)
{
    constexpr int Producers = 3;
    constexpr int PerProducer = 150;
    constexpr int FollowUpEvery = 50;
    // Declared outside the pool's block because callbacks write to both until the pool is
    // destroyed. After the block no worker is left, so the map is read without the lock.
    std::mutex mutex;
    std::map<std::string, int> calls;
    {
        CacheWorkerPool pool(store, 3);
        const auto record = [&mutex, &calls](const AsyncDiskCacheRequest& request, const wxImage&) {
            const std::lock_guard lock(mutex);
            ++calls[request.tag];
        };
        const auto produce = [&](int producer) {
            for (int n = 0; n < PerProducer; ++n) {
                const std::string tag = std::to_string(producer) + "-" + std::to_string(n);
                if (n % FollowUpEvery == 0) {
                    // Runs on a worker and queues into the very pool that is calling it. The
                    // "-again" suffix gives the follow-up its own entry in the map.
                    pool.queue({"", tag, [&pool, record](const AsyncDiskCacheRequest& request, const wxImage& image) {
                                    record(request, image);
                                    pool.queue({"", request.tag + "-again", record});
                                }});
                } else {
                    pool.queue({"", tag, record});
                }
                pool.queue({"", tag + "-touch", {}, true});
                // Aims at an older tag, for example n = 9 gives 4. That request may already have
                // been served, so either result is fine and is ignored.
                pool.prioritise(std::to_string(producer) + "-" + std::to_string(n / 2));
            }
        };
        std::vector<std::thread> producers;
        for (int producer = 0; producer < Producers; ++producer)
            producers.emplace_back(produce, producer);
        for (std::thread& producer : producers)
            producer.join();
        // 3 * 150 requests plus 3 * 3 follow-ups, from n = 0, 50 and 100, make 459 distinct tags.
        // Touch requests have no callback and are not counted.
        constexpr std::size_t expected = Producers * PerProducer + Producers * (PerProducer / FollowUpEvery);
        ASSERT_TRUE(eventually([&] {
            const std::lock_guard lock(mutex);
            return calls.size() == expected;
        }));
        // Touch requests may still be waiting when the last callback has been counted.
        EXPECT_TRUE(eventually([&pool] { return !pool.hasPending(); }));
    }
    for (const auto& [tag, count] : calls)
        EXPECT_EQ(count, 1) << tag;
}

TEST_F(CacheWorkerPoolTest, TouchOnlyRequestsMarkTheKeyAsUsed)
{
    store.cache.putValue("first", "1");
    store.cache.putValue("second", "2");
    CacheWorkerPool pool(store, 1);
    Served served;
    const auto release = occupy(pool);
    pool.queue({"first", "served after the touch", served.recorder()});
    pool.queue({"first", "touch", {}, true});
    release->open();
    ASSERT_TRUE(served.reaches(1));
    // Rows are sorted by clock, so back() is the latest used. "second" was stored after "first",
    // which can come last only by being used again.
    EXPECT_EQ(cachetest::rows(root).back(), (cachetest::Row{"first", "1", 1, 4}));
}

TEST_F(CacheWorkerPoolTest, LoadersGiveTheStoredPngOrAnInvalidImage)
{
    wxImage picture(7, 5);
    picture.SetRGB(2, 3, 40, 50, 60);
    const String png = String::fromUtf8((dir / "picture.png").string());
    ASSERT_TRUE(kelm::SavePngImage(picture, png));
    const std::string pngKey = store.cache.storeFile(png);
    testsupport::writeFile(dir / "text.png", "abc");
    const std::string textKey = store.cache.storeFile(String::fromUtf8((dir / "text.png").string()));
    const std::string unstored(40, 'e');

    CacheWorkerPool pool(store, 1);
    Served served;
    // Besides the real picture, the keys name a stored file that is no image, a key never stored,
    // a relative path and an empty key. Joined to root, "../picture.png" would reach the existing
    // picture in dir, so an invalid image shows that it was not followed.
    for (const std::string& key : {pngKey, textKey, unstored, std::string("../picture.png"), std::string()})
        pool.queue({key, key, served.recorder()});
    ASSERT_TRUE(served.reaches(5));
    const auto tags = served.tags();
    // No gate holds the worker here, so the serving order is open and each image is matched
    // through its tag, which equals its key.
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const wxImage image = served.image(i);
        EXPECT_EQ(image.IsOk(), tags[i] == pngKey) << tags[i];
        if (tags[i] == pngKey) {
            EXPECT_EQ(image.GetSize(), wxSize(7, 5));
            EXPECT_EQ(image.GetGreen(2, 3), 50);
        }
    }
}

TEST_F(CacheWorkerPoolTest, ThreadCountIsAtLeastOne)
{
    EXPECT_GE(CacheWorkerPool::defaultThreadCount(), 1u);
    // Zero threads are raised to one, as a pool without workers would never serve its queue.
    EXPECT_EQ(CacheWorkerPool(store, 0).threadCount(), 1u);
    EXPECT_EQ(CacheWorkerPool(store, 3).threadCount(), 3u);
}

} // namespace
