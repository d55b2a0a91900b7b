/*
 * Checks the fake rig host that the firmware tests run on, through both its own inspection methods
 * and the host calls the firmware uses. Frames pushed by a test wait in one queue shared by the
 * buses. Reads copy from the head without removing it, and delivery to the plugin's handler is
 * what empties the queue. The last test covers bounds in memory region 1.
 */
#include "firmware_fixture.h"

#include "host/vzve9_host.h"
#include "can/vzve9_cansim.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vzve9;

using FakeHost = FirmwareTest;

// Global because the handler is a plain function with no context argument; a test clears it before
// delivering.
std::vector<std::uint32_t> g_isrWords;
std::int32_t recordWord(std::uint16_t, std::int32_t, std::uint32_t word)
{
    g_isrWords.push_back(word);
    // Reading during the notification leaves the frame queued in ISR mode.
    std::uint8_t data[64] = {};
    std::uint8_t length = 0;
    host_can_rx_read_fd(0, data, &length, 64);
    return 1;
}

TEST_F(FakeHost, QueueDropsTheOldestBeyond2048)
{
    // Identifiers 0 to 2049 go in and only 0 is dropped, so 2049 frames stay with 1 at the front.
    for (std::uint32_t i = 0; i < 2050; ++i)
        fake.pushCanFrame(0, i, nullptr, 8);
    EXPECT_EQ(fake.queuedFrames(), 2049u);
    EXPECT_EQ(fake.rxQueue().front().identifier, 1u);
}

TEST_F(FakeHost, ReadsServeOnlyTheHeadFrameOfTheirBus)
{
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    fake.pushCanFrame(1, 0x100, bytes, 8);
    fake.pushCanFrame(0, 0x200, bytes, 8);
    // Pending sees the bus 0 frame behind the bus 1 head, though a read for bus 0 does not.
    EXPECT_EQ(host_can_rx_pending(0), 16);
    EXPECT_EQ(host_can_rx_pending(2), 0);
    std::uint8_t data[64] = {};
    // 99 is a marker: a read that serves nothing must leave the length untouched.
    std::uint8_t length = 99;
    host_can_rx_read_fd(0, data, &length, 8);
    EXPECT_EQ(length, 99);   // the head belongs to bus 1
    host_can_rx_read_fd(1, data, &length, 4);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(data[3], 4);
    EXPECT_EQ(data[4], 0);
    EXPECT_EQ(fake.queuedFrames(), 2u);   // ISR mode: the frame stays until delivered
}

TEST_F(FakeHost, LongFramesAreCutToTheAskedLength)
{
    FakeRigHost::CanFrame frame;
    frame.bus = 0;
    frame.length = 12;
    for (int i = 0; i < 12; ++i)
        frame.data[i] = static_cast<std::uint8_t>(i + 1);
    fake.pushCanFdFrame(frame);
    std::uint8_t data[64] = {};
    std::uint8_t length = 0;
    host_can_rx_read_fd(0, data, &length, 8);
    EXPECT_EQ(length, 8);
    // The shortened read consumed nothing, so all 12 bytes are still there.
    host_can_rx_read_fd(0, data, &length, 64);
    EXPECT_EQ(length, 12);
    EXPECT_EQ(data[11], 12);
}

TEST_F(FakeHost, IsrDeliveryHandsEveryFrameInOrderAndPopsIt)
{
    ASSERT_TRUE(start());
    const CanSim controller(0);
    g_isrWords.clear();
    setCanRxHandler(recordWord);
    for (std::uint32_t id : {0x10u, 0x20u, 0x30u})
        fake.pushCanFrame(0, id, nullptr, 8);
    fake.deliverCanIsr(plugin);
    EXPECT_EQ(g_isrWords, (std::vector<std::uint32_t>{0x10, 0x20, 0x30}));
    EXPECT_EQ(fake.queuedFrames(), 0u);
    EXPECT_EQ(controller.lastNotifiedWord(), 0x30u);
    setCanRxHandler(nullptr);

    CanPopRecord record{};
    fake.pushCanFrame(0, 0x40, nullptr, 8);
    // Popping outside a delivery fails and is counted as a misuse.
    EXPECT_FALSE(fake.host()->vtbl->can_rx_pop_frame(fake.host(), &record));
    EXPECT_EQ(fake.popFrameMisuses(), 1u);
}

TEST_F(FakeHost, RegionOneIsWrittenAndReadInBounds)
{
    RigHost* host = fake.host();
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    host->vtbl->mem_write(host, 1, 10, bytes, 4);
    host->vtbl->mem_write(host, 1, FakeRigHost::RegionBytes - 2, bytes, 4);   // past the end: refused
    std::uint8_t back[4] = {};
    host->vtbl->mem_read(host, 1, 10, back, 4);
    EXPECT_EQ(back[3], 4);
    // Bytes 10 to 13 were written; 14 keeps its 0xFF fill.
    EXPECT_EQ(fake.region1()[14], 0xFF);
    EXPECT_EQ(fake.region1()[FakeRigHost::RegionBytes - 1], 0xFF);
    // Only the low byte of 0x1200 is used as the fill, so bytes 0 and 1 become 0x00.
    host->vtbl->mem_set(host, 1, 0, 0x1200, 2);
    EXPECT_EQ(fake.region1()[1], 0x00);
    EXPECT_EQ(fake.region1()[2], 0xFF);
}

}   // namespace
