#include "cache/kelm_cachecontextdefault.h"

#include "base/kelm_exception.h"
#include "cache/kelm_pngfile.h"
#include "core/kelm_signal.h"
#include "system/kelm_asyncservice.h"
#include "system/kelm_path.h"

#include "test_cachesupport.h"
#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using cachetest::eventually;
using cachetest::Gate;
using kelm::AsyncDiskCacheRequest;
using kelm::CacheContext;
using kelm::CacheContextDefault;
using kelm::String;

namespace {

class CacheContextTest : public ::testing::Test
{
protected:
    std::unique_ptr<CacheContextDefault> makeContext() const
    {
        kelm::CacheContextOptions options;
        options.root = String::fromUtf8(root.string());
        options.poolThreads = 1;
        return std::make_unique<CacheContextDefault>(tick, options);
    }

    static wxImage picture(unsigned char green)
    {
        wxImage image(6, 4);
        image.SetRGB(1, 2, 10, green, 30);
        return image;
    }

    testsupport::TempDir dir;
    fs::path root = dir / "cache";
    kelm::Signal<> tick;
    std::shared_ptr<testsupport::RecordedLog> log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger{testsupport::recordingLogger(log)};
};

// Records its calls into a list shared with the test and with other listeners.
class Listener : public kelm::CacheContextListener
{
public:
    Listener(std::string name, std::vector<std::string>& events) : m_name(std::move(name)), m_events(events) {}

    void beginDelivery() override
    {
        m_events.push_back(m_name + " begin");
        // A copy: the action may destroy this listener with its members.
        if (const std::function<void()> action = onBegin)
            action();
    }
    void endDelivery() override
    {
        m_events.push_back(m_name + " end");
        if (const std::function<void()> action = onEnd)
            action();
    }

    std::function<void()> onBegin;
    std::function<void()> onEnd;

private:
    std::string m_name;
    std::vector<std::string>& m_events;
};

struct Receiver : kelm::GuardedObject
{
};

bool listened(const kelm::Signal<>& signal)
{
    const auto& implementation = signal.implementation();
    return implementation != nullptr && implementation->hasLiveSlot();
}

// Waits until the service's jobs ran, then handles the request to listen to the tick that
// their results posted to the GUI thread.
void waitUntilDue(kelm::AsyncService& service)
{
    ASSERT_TRUE(eventually([&service] { return service.isIdle(); }));
    testsupport::runPendingEvents();
}

// Runs one job on the service whose completion records its name, and waits until the
// completion is ready for delivery.
void completeOne(kelm::AsyncService& service, Receiver& receiver, std::vector<std::string>& events, std::string name)
{
    service.asyncPostHandler([] { return 1; }, [&events, name](const int&) { events.push_back(name); }, &receiver);
    waitUntilDue(service);
}

TEST_F(CacheContextTest, DefaultRootIsTheCacheFolderOfTheUsersData)
{
    const testsupport::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    const CacheContextDefault context(tick);
    const fs::path cacheRoot = kelm::CommonAppDataPath(L"cache", false).toUtf8();
    EXPECT_EQ(cacheRoot.string().rfind((dir / "data").string(), 0), 0u);
    EXPECT_EQ(testsupport::readFile(cacheRoot / "version"), "2");
}

TEST_F(CacheContextTest, FirstTempPathRemovesOnlyOldLeftovers)
{
    const auto context = makeContext();
    const fs::path temp = root / "temp";
    const auto now = fs::file_time_type::clock::now();
    testsupport::writeFile(temp / "LEFTOVER", "old");
    fs::last_write_time(temp / "LEFTOVER", now - std::chrono::hours(2));
    testsupport::writeFile(temp / "OTHER-DESIGNER", "in use");

    const String path = context->newTempPath();
    EXPECT_EQ(testsupport::folderEntries(temp), (std::vector<std::string>{"OTHER-DESIGNER"}));
    const std::string name = kelm::FileNameOf(path).toUtf8();
    EXPECT_EQ(kelm::ParentFolder(path), String::fromUtf8(temp.string()));
    EXPECT_EQ(name.size(), 32u);
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); }))
        << name;

    // Later calls clear nothing.
    testsupport::writeFile(temp / "LATER", "old");
    fs::last_write_time(temp / "LATER", now - std::chrono::hours(2));
    EXPECT_NE(context->newTempPath(), path);
    EXPECT_EQ(testsupport::folderEntries(temp), (std::vector<std::string>{"LATER", "OTHER-DESIGNER"}));
}

TEST_F(CacheContextTest, StoredImagesAndBitmapsComeBack)
{
    const auto context = makeContext();
    const std::string key = context->storeImage(picture(50));
    EXPECT_TRUE(kelm::IsObjectKey(key)) << key;
    EXPECT_EQ(context->storeImage(picture(50)), key);
    EXPECT_NE(context->storeImage(picture(51)), key);
    EXPECT_EQ(cachetest::rows(root).size(), 2u);
    EXPECT_TRUE(testsupport::folderEntries(root / "temp").empty());

    const wxBitmap loaded = context->loadBitmap(key);
    ASSERT_TRUE(loaded.IsOk());
    EXPECT_EQ(loaded.GetSize(), wxSize(6, 4));
    EXPECT_EQ(loaded.ConvertToImage().GetGreen(1, 2), 50);

    // A 32-bit bitmap keeps its alpha channel; a 24-bit one has none to keep.
    wxImage translucent = picture(60);
    translucent.InitAlpha();
    translucent.SetAlpha(1, 2, 128);
    const std::string withAlpha = context->storeBitmap(wxBitmap(translucent, 32));
    EXPECT_TRUE(kelm::LoadPngImage(context->lookupPath(withAlpha)).HasAlpha());
    const std::string opaque = context->storeBitmap(wxBitmap(picture(60), 24));
    EXPECT_FALSE(kelm::LoadPngImage(context->lookupPath(opaque)).HasAlpha());

    EXPECT_EQ(context->storeImage(wxImage()), "");
    EXPECT_EQ(context->storeBitmap(wxBitmap()), "");
    // A PNG that cannot be saved (its folder is gone) gives no key.
    fs::remove_all(root / "temp");
    EXPECT_EQ(context->storeImage(picture(70)), "");
}

TEST_F(CacheContextTest, UnreadableObjectsGiveEmptyBitmaps)
{
    const auto context = makeContext();
    testsupport::writeFile(dir / "text.bin", "not a png");
    const std::string textKey = context->storeFile(String::fromUtf8((dir / "text.bin").string()));
    const std::string missingKey = context->storeImage(picture(1));
    fs::remove(context->lookupPath(missingKey).toUtf8());
    context->putValue("value-key", "not a path");

    for (const std::string& key : {textKey, missingKey, std::string("value-key"), std::string(40, 'f'), std::string()})
        EXPECT_FALSE(context->loadBitmap(key).IsOk()) << key;
}

TEST_F(CacheContextTest, StoreOperationsReachTheStore)
{
    const auto context = makeContext();
    context->putValue("key", "value");
    EXPECT_EQ(context->getValue("key"), "value");
    context->remove("key");
    EXPECT_EQ(context->getValue("key"), "");
    context->putValue("a", "v");
    context->removeByValue("v");
    EXPECT_EQ(context->getValue("a"), "");

    context->cacheBitmap("thumb", wxBitmap(3, 3, 32));
    EXPECT_EQ(context->cachedBitmap("thumb").GetWidth(), 3);
    EXPECT_FALSE(context->cachedBitmap("other").IsOk());
}

TEST_F(CacheContextTest, RequestedBitmapsAreLoadedAndTouched)
{
    const auto context = makeContext();
    const std::string key = context->storeImage(picture(80));
    context->putValue("newer", "x");

    std::mutex mutex;
    std::vector<wxImage> images;
    context->requestBitmap({key, "view", [&](const AsyncDiskCacheRequest& request, const wxImage& image) {
                                EXPECT_EQ(request.key, key);
                                const std::lock_guard lock(mutex);
                                images.push_back(image);
                            }});
    ASSERT_TRUE(eventually([&] {
        const std::lock_guard lock(mutex);
        return !images.empty();
    }));
    EXPECT_EQ(images.front().GetGreen(1, 2), 80);
    // The touch-only twin makes the key the most recently used.
    ASSERT_TRUE(eventually([&] { return cachetest::rows(root).back().key == key; }));
}

TEST_F(CacheContextTest, ClearStartsAnEmptyStoreAndRaisesTheGeneration)
{
    auto context = makeContext();
    const std::string oldKey = context->storeImage(picture(1));
    context->putValue("before", "1");

    // A request queued behind a busy loader stays queued through the clear.
    auto release = std::make_shared<Gate>();
    auto started = std::make_shared<Gate>();
    context->requestBitmap({"", "busy", [release, started](const AsyncDiskCacheRequest&, const wxImage&) {
                                started->open();
                                release->wait();
                            }});
    ASSERT_TRUE(started->wait());
    std::mutex mutex;
    std::vector<bool> served;
    context->requestBitmap({oldKey, "old", [&](const AsyncDiskCacheRequest&, const wxImage& image) {
                                const std::lock_guard lock(mutex);
                                served.push_back(image.IsOk());
                            }});
    EXPECT_TRUE(context->isBusy());

    EXPECT_EQ(context->generation(), 0u);
    context->clear();
    EXPECT_EQ(context->generation(), 1u);
    EXPECT_EQ(context->getValue("before"), "");
    EXPECT_EQ(testsupport::readFile(root / "version"), "2");
    EXPECT_TRUE(std::any_of(log->lines.begin(), log->lines.end(), [&](const std::string& line) {
        return line.ends_with("<Info> :Clearing cache: " + root.string());
    }));

    release->open();
    ASSERT_TRUE(eventually([&] {
        const std::lock_guard lock(mutex);
        return !served.empty();
    }));
    EXPECT_EQ(served, std::vector<bool>{false});   // its file went with the clear
    EXPECT_TRUE(eventually([&] { return !context->isBusy(); }));

    context->putValue("after", "2");
    context.reset();
    const auto reopened = makeContext();
    EXPECT_EQ(reopened->getValue("after"), "2");
    EXPECT_EQ(reopened->generation(), 0u);
}

TEST_F(CacheContextTest, TickDeliversBetweenBeginAndEnd)
{
    const auto context = makeContext();
    std::vector<std::string> events;
    Listener first("first", events);
    Listener second("second", events);
    context->addListener(first);
    context->addListener(second);
    context->addListener(first);   // already registered: still called once

    tick.emit();
    EXPECT_TRUE(events.empty());   // nothing pending

    Receiver receiver;
    completeOne(*context->service2(), receiver, events, "service2 result");
    completeOne(*context->service1(), receiver, events, "service1 result");
    tick.emit();
    EXPECT_EQ(events, (std::vector<std::string>{"first begin", "second begin", "service1 result", "service2 result",
                                                "first end", "second end"}));
    events.clear();
    tick.emit();
    EXPECT_TRUE(events.empty());
}

// An idle context leaves the clock alone, so the shared animation timer can stop its thread.
TEST_F(CacheContextTest, ListensToTheTickOnlyWhileADeliveryIsDue)
{
    const auto context = makeContext();
    std::vector<std::string> events;
    EXPECT_FALSE(context->listensToTick());
    EXPECT_FALSE(listened(tick));

    Receiver receiver;
    completeOne(*context->service1(), receiver, events, "first");
    completeOne(*context->service2(), receiver, events, "second");
    EXPECT_TRUE(context->listensToTick());
    EXPECT_TRUE(listened(tick));
    tick.emit();
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(context->listensToTick());
    EXPECT_FALSE(listened(tick));

    // A later result listens again and is delivered at the next tick.
    completeOne(*context->service1(), receiver, events, "third");
    tick.emit();
    EXPECT_EQ(events.back(), "third");
    EXPECT_FALSE(listened(tick));
}

// A request to listen still queued when the context goes reaches nothing.
TEST_F(CacheContextTest, RequestToListenAfterTheContextIsGoneIsDropped)
{
    auto context = makeContext();
    std::vector<std::string> events;
    Receiver receiver;
    context->service1()->asyncPostHandler([] { return 1; }, [&events](const int&) { events.push_back("late"); },
                                          &receiver);
    const std::shared_ptr<kelm::AsyncService> service = context->service1();
    ASSERT_TRUE(eventually([&service] { return service->isIdle(); }));
    context.reset();
    EXPECT_NO_THROW(testsupport::runPendingEvents());
    EXPECT_FALSE(listened(tick));
    tick.emit();
    EXPECT_TRUE(events.empty());
}

TEST_F(CacheContextTest, ListenerDestroyedDuringADeliveryGetsNoEnd)
{
    const auto context = makeContext();
    std::vector<std::string> events;
    auto leaving = std::make_unique<Listener>("leaving", events);
    Listener staying("staying", events);
    context->addListener(*leaving);
    context->addListener(staying);
    leaving->onBegin = [&leaving] { leaving.reset(); };

    Receiver receiver;
    completeOne(*context->service1(), receiver, events, "result");
    tick.emit();
    EXPECT_EQ(events, (std::vector<std::string>{"leaving begin", "staying begin", "result", "staying end"}));

    // The emptied entry is gone: later deliveries reach only the listener that stayed.
    events.clear();
    completeOne(*context->service1(), receiver, events, "again");
    tick.emit();
    EXPECT_EQ(events, (std::vector<std::string>{"staying begin", "again", "staying end"}));
}

TEST_F(CacheContextTest, ListenerDestroyedByAnEarlierOneGetsNothing)
{
    const auto context = makeContext();
    std::vector<std::string> events;
    Listener first("first", events);
    auto second = std::make_unique<Listener>("second", events);
    Listener third("third", events);
    context->addListener(first);
    context->addListener(*second);
    context->addListener(third);
    first.onBegin = [&second] { second.reset(); };

    Receiver receiver;
    completeOne(*context->service1(), receiver, events, "result");
    tick.emit();
    EXPECT_EQ(events, (std::vector<std::string>{"first begin", "third begin", "result", "first end", "third end"}));
}

// Whoever destroys the context during a delivery, the delivery stops touching it, the
// listeners after that point hear nothing more, and later ticks reach nothing.
// A listener that throws must not strand the services' results: the services ask for a
// delivery only once until one runs, so a delivery broken off would lose every later one.
TEST_F(CacheContextTest, ThrowingListenerIsLoggedAndTheDeliveryGoesOn)
{
    const auto context = makeContext();
    std::vector<std::string> events;
    Listener throwing("throwing", events);
    Listener other("other", events);
    context->addListener(throwing);
    context->addListener(other);
    throwing.onBegin = [] { throw std::runtime_error("begin failed"); };
    throwing.onEnd = [] { throw kelm::Exception(L"end failed"); };

    Receiver receiver;
    completeOne(*context->service1(), receiver, events, "first result");
    EXPECT_NO_THROW(tick.emit());
    EXPECT_EQ(events, (std::vector<std::string>{"throwing begin", "other begin", "first result", "throwing end",
                                                "other end"}));
    std::vector<std::string> failures;
    for (const std::string& line : log->lines) {
        if (const auto at = line.find("<Error> :CacheContext: "); at != std::string::npos)
            failures.push_back(line.substr(at));
    }
    EXPECT_EQ(failures, (std::vector<std::string>{"<Error> :CacheContext: listener failed: begin failed",
                                                  "<Error> :CacheContext: listener failed: end failed"}));

    events.clear();
    throwing.onBegin = nullptr;
    throwing.onEnd = nullptr;
    completeOne(*context->service1(), receiver, events, "second result");
    tick.emit();
    EXPECT_EQ(events, (std::vector<std::string>{"throwing begin", "other begin", "second result", "throwing end",
                                                "other end"}));
}

TEST_F(CacheContextTest, ContextDestroyedDuringADelivery)
{
    enum class Where { Begin, Completion, End };
    const struct
    {
        Where where;
        std::vector<std::string> events;
    } cases[] = {
        {Where::Begin, {"first begin"}},
        {Where::Completion, {"first begin", "second begin", "result"}},
        {Where::End, {"first begin", "second begin", "result", "first end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.where));
        auto context = makeContext();
        std::vector<std::string> events;
        Listener first("first", events);
        Listener second("second", events);
        context->addListener(first);
        context->addListener(second);
        const auto destroy = [&context] { context.reset(); };
        if (c.where == Where::Begin)
            first.onBegin = destroy;
        if (c.where == Where::End)
            first.onEnd = destroy;

        Receiver receiver;
        context->service1()->asyncPostHandler(
            [] { return 1; },
            [&events, &destroy, &c](const int&) {
                events.push_back("result");
                if (c.where == Where::Completion)
                    destroy();
            },
            &receiver);
        const std::shared_ptr<kelm::AsyncService> service = context->service1();
        waitUntilDue(*service);
        tick.emit();
        EXPECT_EQ(context, nullptr);
        EXPECT_EQ(events, c.events);
        events.clear();
        tick.emit();
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(CacheContextTest, ClearDropsTheServicesWaitingJobs)
{
    const auto context = makeContext();
    std::vector<std::string> events;
    Receiver receiver;
    const auto started = std::make_shared<Gate>();
    const auto release = std::make_shared<Gate>();
    const std::shared_ptr<kelm::AsyncService> service = context->service1();
    service->asyncPostHandler(
        [started, release] {
            started->open();
            release->wait();
            return 1;
        },
        [&events](const int&) { events.push_back("running job"); }, &receiver);
    ASSERT_TRUE(started->wait());
    service->asyncPostHandler([] { return 2; }, [&events](const int&) { events.push_back("waiting job"); }, &receiver);

    context->clear();
    release->open();
    waitUntilDue(*service);
    tick.emit();
    EXPECT_EQ(events, std::vector<std::string>{"running job"});
}

TEST_F(CacheContextTest, PrioritisedTagIsServedNext)
{
    const auto context = makeContext();
    const auto started = std::make_shared<Gate>();
    const auto release = std::make_shared<Gate>();
    context->requestBitmap({"", "busy", [started, release](const AsyncDiskCacheRequest&, const wxImage&) {
                                started->open();
                                release->wait();
                            }});
    ASSERT_TRUE(started->wait());

    std::mutex mutex;
    std::vector<std::string> served;
    for (const char* tag : {"A", "B", "C"}) {
        context->requestBitmap({"", tag, [&](const AsyncDiskCacheRequest& request, const wxImage&) {
                                    const std::lock_guard lock(mutex);
                                    served.push_back(request.tag);
                                }});
    }
    EXPECT_TRUE(context->prioritise("A"));
    EXPECT_FALSE(context->prioritise("busy"));   // already being served
    EXPECT_FALSE(context->prioritise("unknown"));
    release->open();
    ASSERT_TRUE(eventually([&] {
        const std::lock_guard lock(mutex);
        return served.size() == 3;
    }));
    EXPECT_EQ(served, (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_TRUE(eventually([&context] { return !context->isBusy(); }));
}

// Destroyed while a loader is inside a callback and requests wait in both pools: the
// waiting callbacks are released unrun or ran before the end (they use the context, so a
// late one would touch freed memory), and none is kept.
TEST_F(CacheContextTest, DestroyedWithRequestsPending)
{
    auto context = makeContext();
    CacheContextDefault* const raw = context.get();
    const auto started = std::make_shared<Gate>();
    const auto release = std::make_shared<Gate>();
    context->requestBitmap({"", "busy", [started, release](const AsyncDiskCacheRequest&, const wxImage&) {
                                started->open();
                                release->wait();
                            }});
    ASSERT_TRUE(started->wait());
    const auto probe = std::make_shared<int>(0);
    for (int i = 0; i < 5; ++i) {
        context->requestBitmap({std::string(40, 'a'), "pending " + std::to_string(i),
                                [raw, probe](const AsyncDiskCacheRequest& request, const wxImage&) {
                                    raw->putValue(request.tag, "served");
                                }});
    }
    std::thread opener([release] { release->open(); });
    context.reset();
    opener.join();
    EXPECT_EQ(probe.use_count(), 1);
}

TEST_F(CacheContextTest, ListenersOutliveOrPrecedeTheirContext)
{
    std::vector<std::string> events;
    Listener listener("listener", events);
    {
        const auto context = makeContext();
        context->addListener(listener);
        Listener shortLived("short", events);
        context->addListener(shortLived);
    }
    // Neither the listener nor the dead context's tick slot touch the context now.
    tick.emit();
    EXPECT_TRUE(events.empty());
}

TEST_F(CacheContextTest, CurrentContextIsClearedWithIt)
{
    auto context = makeContext();
    auto other = makeContext();
    CacheContext::setCurrent(context.get());
    other.reset();
    EXPECT_EQ(CacheContext::current(), context.get());
    context.reset();
    EXPECT_EQ(CacheContext::current(), nullptr);
}

} // namespace
