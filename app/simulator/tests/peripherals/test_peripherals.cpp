// The session's peripherals pumped as one: the A2D registers of the inputs the panel lists,
// the GPS values taken from their channels, and the GPS receiver's output as SerialData.
#include "peripherals/simulator_a2dinputs.h"
#include "peripherals/simulator_peripherals.h"

#include "support/test_simsupport.h"

#include "document/setup_setup.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint64_t word(const Message::RegisterValue& value, std::size_t at)
{
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < 8; ++i)
        out |= std::uint64_t{value.value[at + i]} << (8 * i);
    return out;
}

class SimPeripheralsTest : public simtest::SimSetupTest
{
protected:
    // A raw input channel of the kind, made as the channel model finds it.
    kelm::GuardedPtr<SetupChannel> inputChannel(std::uint16_t typeId, std::uint16_t index)
    {
        kelm::RCPtr<SetupItem> item;
        {
            const kelm::SetupUndoScope scope(setup(), kelm::String(L"Input"));
            item = kelm::RCPtr<SetupItem>(setup().setupItem()->appendChild(typeId).get());
            item->setString(VID_NAME, kelm::String(L"Input ") + kelm::String::number(int{index}));
            item->insertValueT(VID_IDNUM, index);
        }
        setup().flushNodeEvents();
        return setup().channelOf(item);
    }

    simtest::ManualClock clock;
    simtest::RecordingLink link;
};

TEST_F(SimPeripheralsTest, AnA2dChannelIsWrittenOnlyWhenThePanelListsItsInput)
{
    const kelm::GuardedPtr<SetupChannel> three = inputChannel(TID_A2D, 3);
    ASSERT_TRUE(three);
    three->setSimulatedInputValue(kelm::Variant(std::uint32_t{1234}));
    SimA2dInputs inputs;
    inputs.rebuild(setup());
    const SimA2dInputs::Entry* entry = inputs.find(3);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->channel.get(), three.get());

    inputs.step(link, [](std::uint16_t index) { return index == 4; });
    for (const Message::RegisterValue& value : link.registers)
        EXPECT_NE(value.code, 9003);
    link.clear();
    inputs.step(link, [](std::uint16_t index) { return index == 3; });
    ASSERT_EQ(link.registers.size(), 1u);
    EXPECT_EQ(link.registers[0].code, 9003);
    EXPECT_EQ(word(link.registers[0], 0), 1234u);
    EXPECT_EQ(word(link.registers[0], 8), 0u);
}

TEST_F(SimPeripheralsTest, InputsPastTheRegisterRangeOrWithoutAChannelSendNothing)
{
    SimA2dInputs inputs;
    const kelm::GuardedPtr<SetupChannel> high = inputChannel(TID_A2D, 499);
    ASSERT_TRUE(high);
    inputs.add(high, 499);
    inputs.add(kelm::GuardedPtr<SetupChannel>(), 5);
    inputs.step(link, [](std::uint16_t) { return true; });
    EXPECT_TRUE(link.registers.empty());
    EXPECT_EQ(inputs.find(5), nullptr);
}

TEST_F(SimPeripheralsTest, APumpSendsCanThenRegistersThenGpsFromItsChannels)
{
    SimPeripherals peripherals(clock);
    const kelm::GuardedPtr<SetupChannel> satellites = inputChannel(TID_UBLOX_GPS_SOURCE, GpsValue::Satellites);
    ASSERT_TRUE(satellites);
    peripherals.rebuild(setup());
    ASSERT_FALSE(peripherals.gpsBindings().empty());
    satellites->setSimulatedInputValue(kelm::Variant(std::uint32_t{9}));

    // The firmware asks for output, then a tick is due.
    peripherals.gps().receive(Bytes{0xB5, 0x62, 0x06, 0x01, 0x00, 0x00, 0x07, 0x1B});
    clock.now += SimGpsReceiver::TickPeriodMs;
    peripherals.pump(link, [](std::uint16_t) { return false; });
    ASSERT_EQ(link.serial.size(), 1u);
    EXPECT_EQ(link.serial[0].port, 0);
    EXPECT_EQ(peripherals.gps().value(GpsValue::Satellites), 9.0);
    const Bytes& sent = link.serial[0].data;
    // ACK-ACK, then NAV-PVT reporting the channel's nine satellites, then NAV-SAT.
    ASSERT_GE(sent.size(), 8u + 100u);
    EXPECT_EQ((Bytes(sent.begin(), sent.begin() + 8)), (Bytes{0xB5, 0x62, 0x05, 0x01, 0x00, 0x00, 0x06, 0x17}));
    EXPECT_EQ(sent[8 + 2], 0x01);
    EXPECT_EQ(sent[8 + 3], 0x07);
    EXPECT_EQ(sent[8 + 6 + 23], 9);
    EXPECT_TRUE(peripherals.gps().sendBuffer().empty());

    // A partial message waiting when the pump has sent something is dropped; while nothing
    // goes out it waits.
    peripherals.gps().receive(Bytes{0xB5, 0x62, 0x06});
    peripherals.pump(link, [](std::uint16_t) { return false; });
    EXPECT_EQ(peripherals.gps().receivedBytes(), 1u);
    clock.now += SimGpsReceiver::TickPeriodMs;
    peripherals.pump(link, [](std::uint16_t) { return false; });
    EXPECT_EQ(peripherals.gps().receivedBytes(), 0u);
}

TEST_F(SimPeripheralsTest, AGpsChannelWithoutAValueLeavesTheReceiversDefault)
{
    SimPeripherals peripherals(clock);
    ASSERT_TRUE(inputChannel(TID_UBLOX_GPS_SOURCE, GpsValue::Year));
    peripherals.rebuild(setup());
    peripherals.pump(link, [](std::uint16_t) { return false; });
    EXPECT_EQ(peripherals.gps().value(GpsValue::Year), 19.0);
}

} // namespace
