// CAN through the booted firmware and the fake host: frames queued at the host and delivered
// by can_rx_isr reach the channels of their identifiers, cross a channel chain within the same
// update pass, and the transmit channel's frame leaves with the pipe's identifier.
#include "channel_fixture.h"
#include "firmware_fixture.h"
#include "vzve9_setupimage.h"

#include "system/vzve9_firmware.h"
#include "system/vzve9_outputmgr.h"

#include <gtest/gtest.h>

namespace {

using namespace vzve9;
using setupimage::Image;
using setupimage::Section;

class CanFirmwareTest : public FirmwareTest
{
protected:
    // 0 maths "in * 2" <- 1 scalar (gain 10) <- 2 CAN 0x123 (byte 0); 3 CAN extended
    // 0x12345678 (byte 0); 4 transmit 0x123 every 2 ms of channel 2's value. Bus 0 at code 4.
    void SetUp() override
    {
        FirmwareTest::SetUp();
        Section connection;
        connection.value(1091, 4);
        Section maths = setupimage::channel(18);
        maths.value(1041, 3).value(1055, 0).value(1055, 3).real(1056, 2.0).reference(1, 1);
        Section scalar = setupimage::channel(1);
        scalar.real(1011, 10.0).reference(2, 1);
        Section standard = setupimage::channel(19);
        standard.value(1059, 0x6024).value(1125, 1).value(1090, 1);
        Section extended = setupimage::channel(19);
        extended.value(1143, 0xA291C0B3).value(1125, 1).value(1090, 2);
        Section transmit = setupimage::channel(40);
        transmit.value(1041, 1).value(8004, 10).value(8005, 3).value(1124, 0x6024).value(1125, 0).value(1050, 1);
        transmit.reference(2, 1);
        Image image;
        image.count(143, 1).count(107, 5);
        image.section(connection).section(maths).section(scalar).section(standard).section(extended).section(transmit);
        image.place(fake);
        ASSERT_TRUE(start());
        OutputMgr* outputs = firmwareOutputMgr();
        ASSERT_NE(outputs, nullptr);
        std::uint8_t buffer[256] = {};
        ASSERT_NE(outputs->getChannel(&chainEnd, buffer, 0, 0, 1), nullptr);
        ASSERT_NE(outputs->getChannel(&extendedGauge, buffer, 3, 0, 1), nullptr);
        ASSERT_NE(outputs->getChannel(&transmitGauge, buffer, 4, 0, 1), nullptr);
        ASSERT_EQ(outputs->channelCount(), 5u);
    }

    void frame(std::uint32_t identifier, std::uint8_t first, std::uint8_t second = 0)
    {
        const std::uint8_t data[8] = {first, second};
        fake.pushCanFrame(0, identifier, data, 8);
    }

    RecordingGauge chainEnd, extendedGauge, transmitGauge;
};

TEST_F(CanFirmwareTest, FramesReachTheirChannelsAndCrossTheChainInOnePass)
{
    frame(0x123, 5);
    frame(0x32345678, 0, 9);
    frame(0x124, 77);          // nobody's identifier
    frame(0x12345678, 0, 66);  // the extended number without bit 29 is a standard word
    fake.timerEvent(plugin, 1);
    EXPECT_EQ(fake.queuedFrames(), 0u);
    EXPECT_EQ(fake.popFrameMisuses(), 0u);
    ASSERT_EQ(chainEnd.values.size(), 1u);
    EXPECT_EQ(chainEnd.values[0].value, 100.0);
    ASSERT_EQ(extendedGauge.values.size(), 1u);
    EXPECT_EQ(extendedGauge.values[0].value, 9.0);

    frame(0x123, 6);
    fake.timerEvent(plugin, 1);
    EXPECT_EQ(chainEnd.values.back().value, 120.0);
    EXPECT_EQ(extendedGauge.values.back().value, 9.0);
}

TEST_F(CanFirmwareTest, TransmitFrameLeavesWithThePipeIdentifier)
{
    frame(0x123, 42);
    for (int event = 0; event < 10; ++event)
        fake.timerEvent(plugin, 5);
    ASSERT_FALSE(fake.canTransmits().empty());
    for (const FakeRigHost::CanTransmit& sent : fake.canTransmits()) {
        EXPECT_EQ(sent.bus, 0);
        EXPECT_EQ(sent.identifier, 0x123u);
        EXPECT_EQ(sent.length, 8);
    }
    EXPECT_EQ(fake.canTransmits().back().data[3], 42);
    // The channel publishes nothing of its own.
    EXPECT_TRUE(transmitGauge.values.empty());
}

}   // namespace
