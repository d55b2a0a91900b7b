// The port a CAN trace plays into: what it answers without an adapter behind it, what it
// passes to one, and the frames it puts into the simulated bus, also from the trace's own
// thread while the session steps on its.
#include "can/simulator_canbus.h"
#include "can/simulator_canportproxy.h"

#include "support/test_simsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using simtest::FakeCanPort;
using simtest::portFrame;

TEST(SimCanPortProxy, WithoutAnAdapterItIsAnOpenIdlePort)
{
    auto inbox = std::make_shared<SimCanInbox>();
    int owner = 0;
    inbox->open(&owner);
    SimCanPortProxy proxy(inbox, 0, nullptr);
    EXPECT_TRUE(proxy.isOpen());
    EXPECT_EQ(proxy.open(kelm::CanBitTiming::classic(500000)), kelm::PcanStatus::Ok);
    proxy.close();
    EXPECT_TRUE(proxy.isOpen());
    EXPECT_EQ(proxy.flush(), kelm::PcanStatus::Ok);
    EXPECT_EQ(proxy.status(), kelm::PcanStatus::Ok);
    EXPECT_EQ(proxy.resetBus(), kelm::PcanStatus::Ok);
    EXPECT_TRUE(proxy.isBusOk());
    const kelm::CanBitTiming asked{250000, 2000000, 80.0, 70.0};
    const kelm::CanBitTiming answered = proxy.bitTiming(asked);
    EXPECT_EQ(answered.nominalBitRate, asked.nominalBitRate);
    EXPECT_EQ(answered.dataSamplePoint, asked.dataSamplePoint);

    kelm::CanPortFrame frame;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(proxy.read(&frame, nullptr, 5), kelm::PcanStatus::QrcvEmpty);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(5));

    EXPECT_EQ(proxy.write(portFrame(0x321, kelm::CanFrameKind::Standard, {1, 2})), kelm::PcanStatus::Ok);
    const std::vector<kelm::CanPortFrame> queued = inbox->take();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].id, 0x321u);
}

TEST(SimCanPortProxy, WithALiveAdapterItForwardsAndStillFeedsTheBus)
{
    auto inbox = std::make_shared<SimCanInbox>();
    int owner = 0;
    inbox->open(&owner);
    auto adapter = kelm::makePort<FakeCanPort>();
    adapter->openStatus = kelm::PcanStatus::HwInUse;
    adapter->queue(portFrame(0x55, kelm::CanFrameKind::Standard, {5}));
    SimCanPortProxy proxy(inbox, 1, adapter);
    EXPECT_EQ(proxy.open(kelm::CanBitTiming::classic(125000)), kelm::PcanStatus::HwInUse);
    ASSERT_EQ(adapter->opened.size(), 1u);
    EXPECT_EQ(adapter->opened[0].nominalBitRate, 125000u);
    EXPECT_FALSE(proxy.isOpen());
    kelm::CanPortFrame read;
    EXPECT_EQ(proxy.read(&read, nullptr, 0), kelm::PcanStatus::Ok);
    EXPECT_EQ(read.id, 0x55u);
    EXPECT_EQ(proxy.write(portFrame(0x66, kelm::CanFrameKind::Standard, {6})), kelm::PcanStatus::Ok);
    EXPECT_EQ(adapter->written().size(), 1u);
    EXPECT_EQ(inbox->take().size(), 1u);
    EXPECT_EQ(proxy.bus(), 1);
}

// The trace writes from its thread while the session's step drains the inbox on the test's.
TEST(SimCanPortProxyThreads, FramesOfATracePlayingOnItsOwnThreadReachTheFirmwareInOrder)
{
    constexpr std::uint32_t Frames = 2000;
    std::array<std::shared_ptr<SimCanInbox>, SimCanBusCount> inboxes{std::make_shared<SimCanInbox>(),
                                                                     std::make_shared<SimCanInbox>()};
    SimCanBusPair pair;
    pair.attachInboxes(inboxes);
    auto adapter = kelm::makePort<FakeCanPort>();
    SimCanPortProxy proxy(inboxes[0], 0, adapter);
    std::atomic<bool> done{false};
    std::thread trace([&] {
        for (std::uint32_t i = 0; i < Frames; ++i)
            proxy.write(portFrame(i & 0x7FF, kelm::CanFrameKind::Standard, {static_cast<std::uint8_t>(i)}));
        done = true;
    });
    simtest::RecordingLink link;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((!done || link.canFrames.size() < Frames) && std::chrono::steady_clock::now() < deadline)
        pair.step(link);
    trace.join();
    pair.step(link);
    ASSERT_EQ(link.canFrames.size(), Frames);
    for (std::uint32_t i = 0; i < Frames; ++i)
        ASSERT_EQ(link.canFrames[i].identifier, i & 0x7FF) << i;
    EXPECT_EQ(adapter->written().size(), Frames);
}

} // namespace
