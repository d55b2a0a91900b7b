// The GPS receiver the firmware finds on serial port 0: the UBX framing it parses (sync,
// collection, checksum, the second-long patience with a partial message), the answers to
// configuration messages as bytes a real receiver sends, and the navigation messages of its
// 50 ms tick built from its twenty values.
#include "gps/simulator_gpsreceiver.h"

#include "support/test_simsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes AckAckEmpty{0xB5, 0x62, 0x05, 0x01, 0x00, 0x00, 0x06, 0x17};
const Bytes AckNakEmpty{0xB5, 0x62, 0x05, 0x00, 0x00, 0x00, 0x05, 0x14};
const Bytes CfgMsgEmpty{0xB5, 0x62, 0x06, 0x01, 0x00, 0x00, 0x07, 0x1B};

Bytes message(std::uint16_t kind, const Bytes& payload = {})
{
    return ubx::frame(kind, payload);
}

// The frames of a send buffer: kind and payload, in order; a malformed buffer fails.
struct Frame
{
    std::uint16_t kind = 0;
    Bytes payload;
};

std::vector<Frame> framesOf(const Bytes& bytes)
{
    std::vector<Frame> frames;
    std::size_t at = 0;
    while (at < bytes.size()) {
        EXPECT_GE(bytes.size() - at, 8u);
        if (bytes.size() - at < 8)
            break;
        EXPECT_EQ(bytes[at], 0xB5);
        EXPECT_EQ(bytes[at + 1], 0x62);
        const std::size_t length = bytes[at + 4] | bytes[at + 5] << 8;
        Frame frame;
        frame.kind = static_cast<std::uint16_t>(bytes[at + 2] | bytes[at + 3] << 8);
        frame.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 6),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + 6 + length));
        const auto sum = ubx::checksum(std::span<const std::uint8_t>(bytes).subspan(at + 2, length + 4));
        EXPECT_EQ(bytes[at + 6 + length], sum[0]);
        EXPECT_EQ(bytes[at + 7 + length], sum[1]);
        frames.push_back(std::move(frame));
        at += length + 8;
    }
    return frames;
}

std::int32_t i32At(const Bytes& p, std::size_t at)
{
    return static_cast<std::int32_t>(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<std::uint32_t>(p[at + 3]) << 24);
}

class GpsReceiverTest : public testing::Test
{
protected:
    simtest::ManualClock clock;
    SimGpsReceiver gps{clock};

    // Output enabled, and one tick's worth of time passed.
    std::vector<Frame> tickWithOutput()
    {
        gps.receive(CfgMsgEmpty);
        gps.takeSendBuffer();
        clock.now += SimGpsReceiver::TickPeriodMs;
        gps.tick();
        return framesOf(gps.takeSendBuffer());
    }
};

TEST_F(GpsReceiverTest, ConfigurationMessagesAreAnsweredAsAReceiverDoes)
{
    gps.receive(CfgMsgEmpty);
    EXPECT_EQ(gps.takeSendBuffer(), AckAckEmpty);
    EXPECT_TRUE(gps.navigationOutputEnabled());

    struct Case
    {
        std::uint16_t kind;
        Bytes answer;
    } cases[] = {
        {ubx::CfgInf, AckAckEmpty}, {ubx::CfgRate, AckAckEmpty}, {ubx::CfgCfg, AckAckEmpty},
        {ubx::NavPvt, AckNakEmpty}, {ubx::kind(0x06, 0x03), AckNakEmpty}, {ubx::AckAck, AckNakEmpty},
    };
    for (const Case& c : cases) {
        gps.receive(message(c.kind, {1, 2, 3}));
        EXPECT_EQ(gps.takeSendBuffer(), c.answer) << std::hex << c.kind;
    }
}

TEST_F(GpsReceiverTest, AWrongChecksumIsDroppedWithoutAnAnswer)
{
    Bytes bad = CfgMsgEmpty;
    bad.back() ^= 0x01;
    gps.receive(bad);
    EXPECT_TRUE(gps.sendBuffer().empty());
    EXPECT_FALSE(gps.navigationOutputEnabled());
    // The parser starts over: the next good message is answered.
    gps.receive(CfgMsgEmpty);
    EXPECT_EQ(gps.takeSendBuffer(), AckAckEmpty);
}

TEST_F(GpsReceiverTest, ASecondSyncByteSendsTheParserBackToWaiting)
{
    Bytes doubled{0xB5};
    doubled.insert(doubled.end(), CfgMsgEmpty.begin(), CfgMsgEmpty.end());
    // B5 B5 62: the second B5 is no 62, so the 62 that follows finds the parser waiting.
    gps.receive(doubled);
    EXPECT_TRUE(gps.sendBuffer().empty());
    EXPECT_EQ(gps.syncState(), SimGpsReceiver::SyncState::Waiting);
}

TEST_F(GpsReceiverTest, AMessageSplitOverTwoPiecesIsAssembledUnlessFlushedOrStale)
{
    const Bytes first(CfgMsgEmpty.begin(), CfgMsgEmpty.begin() + 5);
    const Bytes rest(CfgMsgEmpty.begin() + 5, CfgMsgEmpty.end());

    gps.receive(first);
    EXPECT_TRUE(gps.sendBuffer().empty());
    gps.receive(rest);
    EXPECT_EQ(gps.takeSendBuffer(), AckAckEmpty);

    // The pump's completion between the pieces drops the first.
    gps.receive(first);
    gps.completeReceive();
    gps.receive(rest);
    EXPECT_TRUE(gps.sendBuffer().empty());

    // A tick more than a second after the receive began drops it too.
    gps.receive(first);
    clock.now += SimGpsReceiver::ReceiveTimeoutMs + 1;
    gps.tick();
    gps.receive(rest);
    for (const Frame& frame : framesOf(gps.takeSendBuffer()))
        EXPECT_NE(frame.kind, ubx::AckAck) << "only the navigation messages of the tick";
    gps.receive(first);
    clock.now += SimGpsReceiver::ReceiveTimeoutMs;   // exactly a second: still waiting
    gps.tick();
    gps.takeSendBuffer();
    gps.receive(rest);
    EXPECT_EQ(gps.takeSendBuffer(), AckAckEmpty);
}

TEST_F(GpsReceiverTest, PortConfigurationIsPolledAndReplaced)
{
    gps.receive(message(ubx::CfgPrt));
    std::vector<Frame> answer = framesOf(gps.takeSendBuffer());
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[0].kind, ubx::AckAck);
    EXPECT_TRUE(answer[0].payload.empty());
    EXPECT_EQ(answer[1].kind, ubx::CfgPrt);
    const Bytes initial{0x01, 0x00, 0x00, 0x00, 0xC0, 0x08, 0x00, 0x00, 0x00, 0xC2,
                        0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(answer[1].payload, initial);

    Bytes replaced(20);
    for (std::size_t i = 0; i < replaced.size(); ++i)
        replaced[i] = static_cast<std::uint8_t>(0x40 + i);
    gps.receive(message(ubx::CfgPrt, replaced));
    answer = framesOf(gps.takeSendBuffer());
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[1].payload, replaced) << "the new configuration comes back";

    // A payload of 17 bytes is too short to replace anything.
    gps.receive(message(ubx::CfgPrt, Bytes(17, 0xEE)));
    answer = framesOf(gps.takeSendBuffer());
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[1].payload, replaced);
}

TEST_F(GpsReceiverTest, ALengthPastTheSixteenBitSizeIsDroppedAndTheParserResynchronises)
{
    // Length 65530: with the header and checksum it would need 65536 bytes. The length is
    // looked at once six bytes are in: two of the payload come with it.
    Bytes oversized{0xB5, 0x62, 0x06, 0x01, 0xFA, 0xFF, 0x00, 0x00};
    oversized.insert(oversized.end(), CfgMsgEmpty.begin(), CfgMsgEmpty.end());
    gps.receive(oversized);
    EXPECT_EQ(gps.takeSendBuffer(), AckAckEmpty);
    EXPECT_EQ(gps.receivedBytes(), 0u);
}

TEST_F(GpsReceiverTest, DefaultsGiveTheFirstOfJanuary2019WithAThreeDimensionalFix)
{
    const std::vector<Frame> frames = tickWithOutput();
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_EQ(frames[0].kind, ubx::NavPvt);
    const Bytes& pvt = frames[0].payload;
    ASSERT_EQ(pvt.size(), ubx::NavPvtSize);
    EXPECT_EQ(pvt[4] | pvt[5] << 8, 2019);
    EXPECT_EQ(pvt[6], 1);
    EXPECT_EQ(pvt[7], 1);
    EXPECT_EQ(pvt[8], 0);
    EXPECT_EQ(pvt[9], 0);
    EXPECT_EQ(pvt[10], 0);
    EXPECT_EQ(pvt[20], 3);
    EXPECT_EQ(pvt[23], 6);
    EXPECT_EQ(i32At(pvt, 40), 2000);
    EXPECT_EQ(i32At(pvt, 44), 4000);
    EXPECT_EQ(i32At(pvt, 68), 1);
    EXPECT_EQ(i32At(pvt, 72), 1);
    ASSERT_EQ(frames[1].kind, ubx::NavSat);
    EXPECT_EQ(frames[1].payload.size(), 8u + 12u * 6u);
}

TEST_F(GpsReceiverTest, NavigationValuesAreConvertedAndTruncatedTowardZero)
{
    gps.setValue(GpsValue::Latitude, -12.9);
    gps.setValue(GpsValue::Longitude, 7.9);
    gps.setValue(GpsValue::GroundSpeed, 100);       // hundredths of a mile per hour
    gps.setValue(GpsValue::Height, -1);             // feet
    gps.setValue(GpsValue::Heading, 123.4567);
    gps.setValue(GpsValue::Fix, 0);
    gps.setValue(GpsValue::Year, 24);
    gps.setValue(GpsValue::Second, 300);             // the low 8 bits of a byte field
    const Bytes pvt = tickWithOutput()[0].payload;
    EXPECT_EQ(i32At(pvt, 28), -12);
    EXPECT_EQ(i32At(pvt, 24), 7);
    EXPECT_EQ(i32At(pvt, 60), 447);                 // 100 / 0.223694 = 447.04
    EXPECT_EQ(i32At(pvt, 32), -304);                // -1 / 0.00328084 = -304.8
    EXPECT_EQ(i32At(pvt, 36), -304);
    EXPECT_EQ(i32At(pvt, 64), 123456);
    EXPECT_EQ(pvt[20], 0);
    EXPECT_EQ(pvt[4] | pvt[5] << 8, 2024);
    EXPECT_EQ(pvt[10], 300 & 0xFF);
}

TEST_F(GpsReceiverTest, TheHeadingIsHeldAtTheLimitsOfItsField)
{
    gps.setValue(GpsValue::Heading, 36000000);
    EXPECT_EQ(i32At(tickWithOutput()[0].payload, 64), std::numeric_limits<std::int32_t>::max());
    gps.setValue(GpsValue::Heading, -36000000);
    clock.now += SimGpsReceiver::TickPeriodMs;
    gps.tick();
    EXPECT_EQ(i32At(framesOf(gps.takeSendBuffer())[0].payload, 64), std::numeric_limits<std::int32_t>::min());
}

TEST_F(GpsReceiverTest, FortySatellitesAreReportedButThirtyOneListed)
{
    gps.setValue(GpsValue::Satellites, 40);
    gps.setValue(GpsValue::SignalStrength, 255);
    const std::vector<Frame> frames = tickWithOutput();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].payload[23], 40);
    const Bytes& sat = frames[1].payload;
    ASSERT_EQ(sat.size(), 8u + 12u * 31u);
    EXPECT_EQ(sat[4], 1);
    EXPECT_EQ(sat[5], 31);
    for (std::size_t k = 1; k <= 31; ++k) {
        const std::size_t block = 8 + 12 * (k - 1);
        EXPECT_EQ(sat[block], 0);
        EXPECT_EQ(sat[block + 1], k);
        EXPECT_EQ(sat[block + 2], 25);
        EXPECT_EQ(sat[block + 3], 45);
        EXPECT_EQ(sat[block + 4] | sat[block + 5] << 8, static_cast<int>(360 * (k + 1) / 33)) << k;
        EXPECT_EQ(i32At(sat, block + 8), 31);
    }
}

TEST_F(GpsReceiverTest, TicksKeepToTheFiftyMillisecondGrid)
{
    gps.receive(CfgMsgEmpty);
    gps.takeSendBuffer();
    struct Step
    {
        std::uint32_t advance;
        bool sends;
    } steps[] = {{49, false}, {1, true}, {70, true}, {29, false}, {1, true}, {250, true}, {49, false}};
    std::uint32_t at = 0;
    for (const Step& step : steps) {
        clock.now += step.advance;
        at += step.advance;
        gps.tick();
        EXPECT_EQ(!gps.takeSendBuffer().empty(), step.sends) << "at " << at << " ms";
    }
    // Without CFG-MSG nothing is sent, however much time passes.
    SimGpsReceiver quiet(clock);
    clock.now += 500;
    quiet.tick();
    EXPECT_TRUE(quiet.sendBuffer().empty());
}

TEST_F(GpsReceiverTest, SelectorRangesAreTheChannelModels)
{
    EXPECT_FALSE(SimGpsReceiver::valueRange(0).valid);
    EXPECT_FALSE(SimGpsReceiver::valueRange(17).valid);
    EXPECT_FALSE(SimGpsReceiver::valueRange(20).valid);
    const SimGpsReceiver::ValueRange heading = SimGpsReceiver::valueRange(GpsValue::Heading);
    EXPECT_TRUE(heading.valid);
    EXPECT_EQ(heading.minimum, -36000000.0);
    EXPECT_EQ(heading.maximum, 36000000.0);
    EXPECT_EQ(SimGpsReceiver::valueRange(GpsValue::Satellites).maximum, 31.0);
}

} // namespace
