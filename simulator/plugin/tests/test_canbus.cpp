// The CAN bus manager over the simulated controllers: bus settings and rates, the receive and
// transmit tables, which entry a frame reaches, the periodic queue and the status word.
#include "can_fixture.h"

#include "can/vzve9_cansim.h"
#include "system/vzve9_canbusmanager.h"
#include "system/vzve9_outputmgr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace vzve9;
using namespace cantest;
using setupimage::Image;
using setupimage::Section;

TEST(CanIdentifierForms, StoredFormsDecodeToThePipeWord)
{
    struct Case
    {
        std::uint32_t stored;
        bool standard;
        std::uint32_t word;
    };
    const Case cases[] = {
        {0x6024, true, 0x123},            // bytes 24 60
        {0xA291C0B3, false, 0x32345678},  // bytes B3 C0 91 A2: 0x12345678 with bit 29
        {storedStandard(0x7FF), true, 0x7FF},
        {storedStandard(0), true, 0},
        {storedExtended(0x1FFFFFFF), false, 0x3FFFFFFF},
        {storedExtended(0x100), false, 0x20000100},
        // Where no identifier bit carries into another byte, a step on the stored value is the
        // next identifier.
        {static_cast<std::uint16_t>(storedStandard(0x123) + 8192), true, 0x124},
        {storedExtended(0x12345678) + 2048, false, 0x32345679},
    };
    for (const Case& c : cases) {
        const std::uint32_t word = c.standard ? canPackStandardId(c.stored) : canPackExtendedId(c.stored);
        EXPECT_EQ(word, c.word) << std::hex << c.stored;
    }
}

TEST_F(CanBusTest, SpeedCodesSelectTheRateOrDisableTheBus)
{
    struct Case
    {
        std::uint8_t code;
        bool enabled;
        std::uint8_t rate;
        std::uint16_t status;
    };
    const Case cases[] = {
        {1, true, 0, 0}, {2, true, 1, 0}, {4, true, 2, 0}, {6, true, 3, 0}, {7, true, 4, 0},
        {8, true, 6, 0}, {0, false, 0, 0x01}, {3, false, 0, 0}, {5, false, 0, 0}, {9, false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::size_t controls = fake.canControls().size();
        useManager(1, c.code);
        const CanBusManager::Bus& bus = manager->bus(1);
        EXPECT_EQ(bus.enabled != 0, c.enabled) << int(c.code);
        EXPECT_EQ(bus.status, c.status) << int(c.code);
        EXPECT_EQ(canSimForBus(1) != nullptr, c.enabled) << int(c.code);
        // Bus 0 (code 1) and, when enabled, bus 1 set their rates at the host.
        ASSERT_EQ(fake.canControls().size(), controls + (c.enabled ? 2 : 1)) << int(c.code);
        if (c.enabled) {
            EXPECT_EQ(bus.rateIndex, c.rate) << int(c.code);
            EXPECT_EQ(fake.canControls().back().bus, 1);
            EXPECT_EQ(fake.canControls().back().code, 8u);
            EXPECT_EQ(fake.canControls().back().value, c.rate);
        }
    }
    // Without an enabled bus nothing installs a receive handler.
    useManager(0, 3);
    EXPECT_EQ(canRxHandler(), nullptr);
}

TEST_F(CanBusTest, ReceiveTableGrowsByEightAndRefusesOtherBuses)
{
    std::vector<FrameDelivery> log;
    std::vector<std::unique_ptr<FrameProbe>> probes;
    for (int i = 0; i < 9; ++i) {
        probes.push_back(std::make_unique<FrameProbe>(i, log));
        ASSERT_TRUE(manager->addReceiver(probes.back().get(), standardId(0x200 + i), 0, 0));
        EXPECT_EQ(manager->bus(0).receive.size(), i < 7 ? 8u : 16u) << i;
    }
    EXPECT_EQ(manager->bus(0).receive[0], nullptr);
    for (std::size_t slot = 1; slot <= 9; ++slot)
        EXPECT_NE(manager->bus(0).receive[slot], nullptr) << slot;
    EXPECT_FALSE(manager->addReceiver(probes[0].get(), standardId(0x100), 2, 0));
    EXPECT_FALSE(manager->addReceiver(probes[0].get(), standardId(0x100), 255, 0));
    useManager(4, 3);
    EXPECT_FALSE(manager->addReceiver(probes[0].get(), standardId(0x100), 1, 0));
    EXPECT_TRUE(manager->addReceiver(probes[0].get(), standardId(0x100), 0, 0));
}

TEST_F(CanBusTest, OneIdentifierFeedsItsChannelsInRegistrationOrderWithTheirPorts)
{
    std::vector<FrameDelivery> log;
    FrameProbe first(1, log), second(2, log), other(3, log);
    ASSERT_TRUE(manager->addReceiver(&first, standardId(0x100), 0, 0x0305));
    ASSERT_TRUE(manager->addReceiver(&other, standardId(0x101), 0, 9));
    ASSERT_TRUE(manager->addReceiver(&second, standardId(0x100), 0, 0x1107));
    EXPECT_EQ(manager->bus(0).receive[1]->channels.size(), 2u);
    now = 77;
    const Frame bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    receive(0, 0x100, bytes);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].channel, 1);
    EXPECT_EQ(log[0].port, 0x0305);
    EXPECT_EQ(log[1].channel, 2);
    EXPECT_EQ(log[1].port, 0x1107);
    for (const FrameDelivery& d : log) {
        EXPECT_EQ(d.data, bytes);
        EXPECT_EQ(d.time, 77u);
    }

    // Removal keeps the order of those left; the last one frees the slot.
    EXPECT_TRUE(manager->removeReceiver(&first, standardId(0x100), 0));
    EXPECT_FALSE(manager->removeReceiver(&first, standardId(0x100), 0));
    log.clear();
    receive(0, 0x100, bytes);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].channel, 2);
    EXPECT_TRUE(manager->removeReceiver(&second, standardId(0x100), 0));
    EXPECT_EQ(manager->bus(0).receive[1], nullptr);
    EXPECT_FALSE(manager->removeReceiver(&second, standardId(0x100), 2));
}

// Each frame reaches only the entry of its own identifier and format.
TEST_F(CanBusTest, FramesReachOnlyTheEntryOfTheirIdentifier)
{
    std::vector<FrameDelivery> log;
    FrameProbe standard(1, log), standardNext(2, log), extended(3, log), otherBus(4, log);
    ASSERT_TRUE(manager->addReceiver(&standard, {true, 0x6024}, 0, 0));
    ASSERT_TRUE(manager->addReceiver(&standardNext, standardId(0x124), 0, 0));
    ASSERT_TRUE(manager->addReceiver(&extended, {false, 0xA291C0B3}, 0, 0));
    ASSERT_TRUE(manager->addReceiver(&otherBus, standardId(0x123), 1, 0));
    struct Case
    {
        std::uint8_t bus;
        std::uint32_t word;
        int channel;   // 0: nobody
    };
    const Case cases[] = {
        {0, 0x123, 1},        {0, 0x124, 2},        {0, 0x32345678, 3}, {1, 0x123, 4},
        {0, 0x125, 0},        {0, 0x12345678, 0},   // no bit 29: not the extended identifier
        {0, 0x20000123, 0},   // bit 29: not the standard one
        {0, 0x32345679, 0},   {2, 0x123, 0},        {7, 0x123, 0},
    };
    for (const Case& c : cases) {
        log.clear();
        const Frame bytes = {static_cast<std::uint8_t>(c.word), 0xAA};
        receive(c.bus, c.word, bytes);
        if (c.channel == 0) {
            EXPECT_TRUE(log.empty()) << std::hex << c.word;
            continue;
        }
        ASSERT_EQ(log.size(), 1u) << std::hex << c.word;
        EXPECT_EQ(log[0].channel, c.channel);
        EXPECT_EQ(log[0].data, bytes);
    }
    EXPECT_EQ(fake.queuedFrames(), 0u);
}

TEST_F(CanBusTest, EntryDataIsEightBytesWhateverTheFrameLength)
{
    std::vector<FrameDelivery> log;
    FrameProbe probe(1, log);
    ASSERT_TRUE(manager->addReceiver(&probe, standardId(0x10), 0, 0));
    // A long frame of 64 bytes: only 8 reach the entry.
    FakeRigHost::CanFrame longFrame;
    longFrame.bus = 0;
    longFrame.identifier = 0x10;
    longFrame.length = 64;
    for (std::size_t i = 0; i < longFrame.data.size(); ++i)
        longFrame.data[i] = static_cast<std::uint8_t>(0x40 + i);
    fake.pushCanFdFrame(longFrame);
    fake.deliverCanIsr(plugin);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].data, (Frame{0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47}));
    EXPECT_EQ(canSimForBus(0)->lastReadLength(), 8);
    // A short frame leaves zeros after its bytes, not the previous frame's.
    log.clear();
    receive(0, 0x10, {9, 8, 7, 6, 5, 4, 3, 2}, 3);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].data, (Frame{9, 8, 7, 0, 0, 0, 0, 0}));
}

// A flood beyond the host's queue: the host keeps only its newest frames, and each notification
// reads one frame into one entry.
TEST_F(CanBusTest, AFloodIsDispatchedOncePerQueuedFrame)
{
    std::vector<FrameDelivery> log;
    FrameProbe probe(1, log);
    ASSERT_TRUE(manager->addReceiver(&probe, standardId(0x10), 0, 0));
    const std::size_t flood = FakeRigHost::MaxQueuedFrames + 500;
    for (std::size_t i = 0; i < flood; ++i) {
        const std::uint8_t data[8] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
        fake.pushCanFrame(0, i % 2 ? 0x10 : 0x11, data, 8);
    }
    const std::size_t kept = fake.queuedFrames();
    ASSERT_LT(kept, flood);
    fake.deliverCanIsr(plugin);
    EXPECT_EQ(fake.queuedFrames(), 0u);
    // Of the frames kept, those of the odd numbers carry 0x10.
    const std::size_t first = flood - kept;
    const std::size_t firstOdd = first | 1;
    ASSERT_EQ(log.size(), (flood - 1 - firstOdd) / 2 + 1);
    for (std::size_t n = 0; n < log.size(); ++n)
        ASSERT_EQ(static_cast<std::size_t>(log[n].data[0] | log[n].data[1] << 8), firstOdd + 2 * n) << n;
}

// Registrations come and go between frames: the table grows under channels already fed, a freed
// slot is taken again before the table grows, and every frame still reaches its own channels.
TEST_F(CanBusTest, ReceiveTableChangesBetweenFramesKeepEachChannelOnItsIdentifier)
{
    std::vector<FrameDelivery> log;
    std::vector<std::unique_ptr<FrameProbe>> probes;
    for (int i = 0; i < 12; ++i)
        probes.push_back(std::make_unique<FrameProbe>(i, log));
    auto frameFor = [](std::uint32_t id) {
        return Frame{static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
    };
    // Who receives each identifier now, checked with one frame per identifier.
    auto expectReceivers = [&](const std::vector<std::pair<std::uint32_t, std::vector<int>>>& expected) {
        for (const auto& [id, channels] : expected) {
            log.clear();
            receive(0, id, frameFor(id));
            ASSERT_EQ(log.size(), channels.size()) << std::hex << id;
            for (std::size_t n = 0; n < channels.size(); ++n) {
                EXPECT_EQ(log[n].channel, channels[n]) << std::hex << id;
                EXPECT_EQ(log[n].data, frameFor(id));
                EXPECT_EQ(log[n].port, 0x500 + channels[n]);
            }
        }
    };
    auto add = [&](int probe, std::uint32_t id) {
        return manager->addReceiver(probes[probe].get(), standardId(id), 0, static_cast<std::uint16_t>(0x500 + probe));
    };
    ASSERT_TRUE(add(0, 0x10));
    expectReceivers({{0x10, {0}}});
    for (int i = 1; i < 9; ++i)
        ASSERT_TRUE(add(i, 0x10 + i));
    ASSERT_EQ(manager->bus(0).receive.size(), 16u);
    expectReceivers({{0x10, {0}}, {0x14, {4}}, {0x18, {8}}});

    // Slot 3 (identifier 0x12) is freed and the next new identifier takes it.
    ASSERT_TRUE(manager->removeReceiver(probes[2].get(), standardId(0x12), 0));
    expectReceivers({{0x12, {}}, {0x13, {3}}});
    ASSERT_TRUE(add(9, 0x40));
    EXPECT_NE(manager->bus(0).receive[3], nullptr);
    EXPECT_EQ(manager->bus(0).receive[10], nullptr);
    expectReceivers({{0x40, {9}}, {0x12, {}}});

    // A second and third channel on an entry, then the first of them leaves.
    ASSERT_TRUE(add(10, 0x40));
    ASSERT_TRUE(add(11, 0x40));
    ASSERT_TRUE(manager->removeReceiver(probes[9].get(), standardId(0x40), 0));
    EXPECT_FALSE(manager->removeReceiver(probes[9].get(), standardId(0x40), 0));
    EXPECT_FALSE(manager->removeReceiver(probes[10].get(), standardId(0x41), 0));
    expectReceivers({{0x40, {10, 11}}, {0x10, {0}}});
    EXPECT_EQ(manager->bus(0).receive.size(), 16u);
}

TEST_F(CanBusTest, TransmitTableGrowsByFourAndReplacesAnEntryOfTheSameIdentifier)
{
    const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(manager->setTransmit(standardId(0x300 + i), 0, data, 8, 100));
        EXPECT_EQ(manager->bus(0).transmitTable.size(), i < 4 ? 4u : 8u) << i;
    }
    const std::uint8_t other[8] = {9};
    ASSERT_TRUE(manager->setTransmit(standardId(0x300), 0, other, 2, 50));
    EXPECT_EQ(manager->bus(0).transmitTable.size(), 8u);
    EXPECT_EQ(manager->bus(0).transmitTable[0]->data[0], 9);
    EXPECT_EQ(manager->bus(0).transmitTable[0]->length, 2);
    EXPECT_EQ(manager->bus(0).transmitTable[0]->period, 50u);
    EXPECT_FALSE(manager->setTransmit(standardId(0x300), 2, data, 8, 100));
    EXPECT_TRUE(manager->removeTransmit(standardId(0x301), 0));
    EXPECT_FALSE(manager->removeTransmit(standardId(0x301), 0));
    EXPECT_EQ(manager->bus(0).transmitTable[1], nullptr);
}

TEST_F(CanBusTest, PeriodicEntriesAreQueuedOncePerPeriodAndLeaveInThePipeForm)
{
    const std::uint8_t data[8] = {0xDE, 0xAD};
    ASSERT_TRUE(manager->setTransmit({true, 0x6024}, 0, data, 2, 100));
    ASSERT_TRUE(manager->setTransmit({false, 0xA291C0B3}, 1, data, 8, 1000));
    // Phase 1 runs every fifth millisecond, the drain every millisecond.
    for (std::uint32_t ms = 1; ms <= 350; ++ms) {
        if (ms % 5 == 1)
            manager->transmitSchedule(ms);
        manager->transmitDrain(ms);
    }
    std::vector<std::uint32_t> bus0;
    for (const FakeRigHost::CanTransmit& t : fake.canTransmits()) {
        if (t.bus == 0) {
            EXPECT_EQ(t.identifier, 0x123u);
            EXPECT_EQ(t.length, 2);
            EXPECT_EQ(t.data[0], 0xDE);
            bus0.push_back(t.identifier);
        } else {
            EXPECT_EQ(t.identifier, 0x32345678u);
        }
    }
    EXPECT_EQ(bus0.size(), 3u);   // at 101, 201 and 301
    EXPECT_EQ(fake.canTransmits().size(), 3u);
}

TEST_F(CanBusTest, OnePassQueuesAtMost26AndRemovedEntriesLeaveTheQueue)
{
    const std::uint8_t data[8] = {};
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(manager->setTransmit(standardId(0x400 + i), 0, data, 8, 10));
    manager->transmitSchedule(10);
    EXPECT_EQ(manager->bus(0).queueLength, 26u);
    // An entry removed while it waits is never sent.
    ASSERT_TRUE(manager->removeTransmit(standardId(0x400), 0));
    EXPECT_EQ(manager->bus(0).queueLength, 25u);
    manager->transmitDrain(11);
    manager->transmitDrain(11);   // one per bus and millisecond
    ASSERT_EQ(fake.canTransmits().size(), 1u);
    EXPECT_EQ(fake.canTransmits()[0].identifier, 0x401u);
    for (std::uint32_t ms = 12; ms < 40; ++ms)
        manager->transmitDrain(ms);
    EXPECT_EQ(fake.canTransmits().size(), 25u);
    EXPECT_EQ(manager->bus(0).queueLength, 0u);
}

// A full queue on bus 0 ends the whole pass, bus 1 included; later passes fill the queue again
// as the drain empties it, so every entry leaves in turn and none is lost.
TEST_F(CanBusTest, AFullQueueEndsThePassAndTheRingKeepsEveryEntry)
{
    const std::uint8_t data[8] = {};
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(manager->setTransmit(standardId(0x400 + i), 0, data, 8, 100));
    ASSERT_TRUE(manager->setTransmit(standardId(0x7A), 1, data, 8, 100));
    manager->transmitSchedule(100);
    EXPECT_EQ(manager->bus(0).queueLength, 26u);
    EXPECT_EQ(manager->bus(1).queueLength, 0u);
    manager->transmitSchedule(101);
    EXPECT_EQ(manager->bus(0).queueLength, 26u);

    std::vector<int> sent(30, 0);
    int sentOnBus1 = 0;
    for (std::uint32_t ms = 101; ms < 300; ++ms) {
        if (ms % 5 == 0)
            manager->transmitSchedule(ms);
        manager->transmitDrain(ms);
        ASSERT_LE(manager->bus(0).queueLength, 26u) << ms;
    }
    for (const FakeRigHost::CanTransmit& t : fake.canTransmits()) {
        if (t.bus == 1) {
            EXPECT_EQ(t.identifier, 0x7Au);
            ++sentOnBus1;
            continue;
        }
        ASSERT_GE(t.identifier, 0x400u);
        ASSERT_LT(t.identifier, 0x400u + 30);
        ++sent[t.identifier - 0x400];
    }
    // Two periods have passed: each entry is sent once or twice, never more.
    for (int i = 0; i < 30; ++i) {
        EXPECT_GE(sent[i], 1) << i;
        EXPECT_LE(sent[i], 2) << i;
    }
    EXPECT_GE(sentOnBus1, 1);
    EXPECT_LE(sentOnBus1, 2);
}

// The table grows and loses entries while others wait in the queue: the waiting ones leave in
// their order, the removed one never, and a freed slot is taken by the next new entry.
TEST_F(CanBusTest, TransmitTableChangesWhileEntriesWait)
{
    const std::uint8_t data[8] = {0x11};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(manager->setTransmit(standardId(0x500 + i), 0, data, 1, 10));
    manager->transmitSchedule(10);
    ASSERT_EQ(manager->bus(0).queueLength, 4u);
    for (int i = 4; i < 9; ++i)
        ASSERT_TRUE(manager->setTransmit(standardId(0x500 + i), 0, data, 1, 1000));
    EXPECT_EQ(manager->bus(0).transmitTable.size(), 12u);
    ASSERT_TRUE(manager->removeTransmit(standardId(0x502), 0));
    ASSERT_TRUE(manager->setTransmit(standardId(0x5FF), 0, data, 1, 1000));
    EXPECT_EQ(manager->bus(0).transmitTable[2]->id, standardId(0x5FF));
    for (std::uint32_t ms = 11; ms < 20; ++ms)
        manager->transmitDrain(ms);
    std::vector<std::uint32_t> sent;
    for (const FakeRigHost::CanTransmit& t : fake.canTransmits())
        sent.push_back(t.identifier);
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0x500, 0x501, 0x503}));
}

// Data replaced while the entry waits in the queue leaves with the new bytes and length.
TEST_F(CanBusTest, ReplacedDataOfAQueuedEntryLeavesAsReplaced)
{
    const std::uint8_t before[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const std::uint8_t after[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    ASSERT_TRUE(manager->setTransmit(standardId(0x55), 0, before, 8, 10));
    manager->transmitSchedule(10);
    ASSERT_EQ(manager->bus(0).queueLength, 1u);
    ASSERT_TRUE(manager->setTransmit(standardId(0x55), 0, after, 3, 10));
    EXPECT_EQ(manager->bus(0).queueLength, 1u);
    manager->transmitDrain(11);
    ASSERT_EQ(fake.canTransmits().size(), 1u);
    EXPECT_EQ(fake.canTransmits()[0].identifier, 0x55u);
    EXPECT_EQ(fake.canTransmits()[0].length, 3);
    EXPECT_EQ(fake.canTransmits()[0].data[0], 2);
    EXPECT_EQ(fake.canTransmits()[0].data[3], 0);
}

// The receive timeout counts from the update pass that saw the last frame: 3000 ms are still
// in time, the next millisecond is not.
TEST_F(CanBusTest, ReceiveTimeoutAfterMoreThan3000MsFromTheLastFrame)
{
    std::vector<FrameDelivery> log;
    FrameProbe probe(1, log);
    ASSERT_TRUE(manager->addReceiver(&probe, standardId(0x10), 0, 0));
    struct Case
    {
        std::uint32_t at;
        bool frame;
        bool timeout;
    };
    const Case cases[] = {
        {5000, false, true}, {5000, true, false}, {7000, false, false}, {8000, false, false},
        {8001, false, true}, {8002, true, false}, {11002, false, false}, {11003, false, true},
    };
    for (const Case& c : cases) {
        now = c.at;
        if (c.frame)
            receive(0, 0x10, {});
        manager->updateStatusFlags();
        EXPECT_EQ((manager->bus(0).status & CanBusManager::StatusReceiveTimeout) != 0, c.timeout) << c.at;
    }
}

TEST_F(CanBusTest, StatusWordFollowsReceptionAndController)
{
    std::vector<FrameDelivery> log;
    FrameProbe probe(1, log);
    ASSERT_TRUE(manager->addReceiver(&probe, standardId(0x10), 0, 0));
    now = 3000;
    manager->updateStatusFlags();
    EXPECT_EQ(manager->bus(0).status, 0);
    now = 3001;
    manager->updateStatusFlags();
    EXPECT_EQ(manager->bus(0).status, CanBusManager::StatusReceiveTimeout);
    EXPECT_EQ(manager->bus(1).status, CanBusManager::StatusReceiveTimeout);
    receive(0, 0x10, {});
    now = 3002;
    manager->updateStatusFlags();
    EXPECT_EQ(manager->bus(0).status, 0);
    EXPECT_EQ(manager->bus(1).status, CanBusManager::StatusReceiveTimeout);
    // The simulated controller always reports 0: neither bus off nor warning.
    manager->pollStatus();
    EXPECT_EQ(manager->bus(0).controllerStatus, 0);
    // A disabled bus keeps its word.
    useManager(0, 4);
    now = 9000;
    manager->updateStatusFlags();
    EXPECT_EQ(manager->bus(0).status, CanBusManager::StatusDisabled);
}

TEST(CanStatusText, FirstBitSetNamesTheStateWithTheBusFromOne)
{
    struct Case
    {
        std::uint8_t bus;
        std::uint16_t status;
        const char* text;
    };
    const Case cases[] = {
        {0, 0x00, "CAN 1 OK"},
        {1, 0x01, "CAN 2 DISABLED"},
        {0, 0x42, "CAN 1 BUS OFF"},
        {0, 0x04, "CAN 1 Disconnected"},
        {1, 0x48, "CAN 2 Warning"},
        {0, 0x10, "CAN 1 Tx not acknowledged"},
        {0, 0x20, "CAN 1 TOO MANY MESSAGES. Use Masks!"},
        {1, 0x40, "CAN 2 Receive Timeout"},
        {0, 0x80, "CAN 1 Status unknown"},
    };
    for (const Case& c : cases) {
        char text[48];
        canStatusText(text, sizeof text, c.bus, c.status);
        EXPECT_STREQ(text, c.text);
    }
}

// The connections of the setup: the type carries over, CAN connections are counted by ordinal.
TEST_F(SetupImageTest, BusSettingsComeFromTheCanConnectionsInOrder)
{
    Image image;
    image.count(143, 4).count(107, 0);
    Section serial, first, carried, last;
    serial.value(1091, 12).value(8009, 0x1111);
    first.value(1091, 4).value(6054, 1);
    carried.value(8009, 0x07F0).value(4001, 0x1FFF0000);   // no type: 4 again, the second bus
    last.value(1091, 8).value(6054, 0);
    image.section(serial).section(first).section(carried).section(last);
    image.place(fake);
    const std::unique_ptr<OutputMgr> outputs = OutputMgr::create();
    ASSERT_NE(outputs, nullptr);
    const CanBusManager& can = outputs->canBusManager();
    EXPECT_EQ(can.bus(0).enabled, 1);
    EXPECT_EQ(can.bus(0).rateIndex, 2);
    EXPECT_EQ(can.bus(1).enabled, 1);
    EXPECT_EQ(can.bus(1).rateIndex, 2);
    // A mask read before the first CAN connection belongs to ordinal 0.
    EXPECT_EQ(outputs->canMessageMask[0], 0x1111);
    EXPECT_EQ(outputs->canExtendedMask[0], 0xFFFFFFFFu);
    EXPECT_EQ(outputs->canMessageMask[1], 0x07F0);
    EXPECT_EQ(outputs->canExtendedMask[1], 0x1FFF0000u);
    EXPECT_EQ(outputs->canLoadEnabled[0], 1);
    // The output manager hands its bus manager to the channels and takes it back.
    EXPECT_EQ(channelCanBus(), &outputs->canBusManager());
}

TEST_F(SetupImageTest, WithoutCanConnectionsBothBusesAreDisabled)
{
    Image image;
    image.count(143, 1).count(107, 0);
    Section serial;
    serial.value(1091, 12);
    image.section(serial);
    image.place(fake);
    {
        const std::unique_ptr<OutputMgr> outputs = OutputMgr::create();
        ASSERT_NE(outputs, nullptr);
        for (std::size_t bus = 0; bus < 2; ++bus) {
            EXPECT_EQ(outputs->canBusManager().bus(bus).enabled, 0);
            EXPECT_EQ(outputs->canBusManager().bus(bus).status, CanBusManager::StatusDisabled);
        }
        EXPECT_EQ(canRxHandler(), nullptr);
    }
    EXPECT_EQ(channelCanBus(), nullptr);
}

}   // namespace
