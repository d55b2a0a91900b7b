#include "core/kelm_postsignal.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

using kelm::Signal;
using kelm::SignalProxy;
using kelm::postSignal;
using testsupport::runEventLoopUntil;
using testsupport::runPendingEvents;

namespace {

// Counts emissions and remembers the thread of each.
struct Emissions
{
    int count = 0;
    std::vector<std::thread::id> threads;

    void connectTo(const Signal<>& signal)
    {
        signal.connect([this] {
            ++count;
            threads.push_back(std::this_thread::get_id());
        });
    }
};

void onWorker(const std::function<void()>& work)
{
    std::thread(work).join();
}

TEST(PostSignal, FromAWorkerEmitsOncePerPostOnTheMainThreadInTheLoop)
{
    Signal<> signal;
    Emissions emissions;
    emissions.connectTo(signal);

    onWorker([&signal] { postSignal(signal); });
    onWorker([proxy = signal.proxy()] {
        postSignal(proxy);
        postSignal(proxy);
    });
    EXPECT_EQ(emissions.count, 0) << "emitted before the loop ran";

    ASSERT_TRUE(runEventLoopUntil([&] { return emissions.count >= 3; }));
    runPendingEvents();
    EXPECT_EQ(emissions.count, 3);
    for (const std::thread::id& thread : emissions.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST(PostSignal, ASignalGoneBeforeTheLoopRunsIsNotEmitted)
{
    Emissions emissions;
    auto signal = std::make_unique<Signal<>>();
    emissions.connectTo(*signal);
    const SignalProxy<Signal<>> proxy = signal->proxy();

    onWorker([proxy] { postSignal(proxy); });
    signal.reset();
    EXPECT_TRUE(proxy.expired());

    runPendingEvents();
    EXPECT_EQ(emissions.count, 0);
}

// The application's queue stands in for the delegate server while a test runs.
std::vector<SignalProxy<Signal<>>>& routed()
{
    static std::vector<SignalProxy<Signal<>>> proxies;
    return proxies;
}

void routeToTestQueue(const SignalProxy<Signal<>>& signal)
{
    routed().push_back(signal);
}

class RoutedPostSignal : public ::testing::Test
{
protected:
    RoutedPostSignal() { m_previous = kelm::setSignalRoute(&routeToTestQueue); }
    ~RoutedPostSignal() override
    {
        kelm::setSignalRoute(m_previous);
        routed().clear();
    }

private:
    kelm::SignalRoute m_previous = nullptr;
};

TEST_F(RoutedPostSignal, CallersReachTheInstalledRouteInsteadOfTheDelegateServer)
{
    Signal<> signal;
    Emissions emissions;
    emissions.connectTo(signal);

    onWorker([&signal] { postSignal(signal); });
    runPendingEvents();
    EXPECT_EQ(emissions.count, 0) << "went through the delegate server";

    ASSERT_EQ(routed().size(), 1u);
    routed()[0]();
    EXPECT_EQ(emissions.count, 1);
}

TEST_F(RoutedPostSignal, AnExpiredSignalIsNotQueued)
{
    const SignalProxy<Signal<>> proxy = Signal<>().proxy();
    onWorker([proxy] { postSignal(proxy); });
    onWorker([] { postSignal(SignalProxy<Signal<>>()); });
    EXPECT_TRUE(routed().empty());
}

TEST_F(RoutedPostSignal, ANullRoutePutsBackTheDelegateServer)
{
    EXPECT_EQ(kelm::setSignalRoute(nullptr), &routeToTestQueue);

    Signal<> signal;
    Emissions emissions;
    emissions.connectTo(signal);
    onWorker([&signal] { postSignal(signal); });
    ASSERT_TRUE(runEventLoopUntil([&] { return emissions.count == 1; }));
    EXPECT_TRUE(routed().empty());
}

} // namespace
