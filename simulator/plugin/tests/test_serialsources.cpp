// The serial data source: the four decoders fed byte by byte from hand-made frames and sentences,
// and the holder built from the setup's connections.
#include "channel_fixture.h"
#include "setupimage_fixture.h"
#include "systemchannels_fixture.h"

#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_systemvalues.h"
#include "system/vzve9_channelbridge.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_serialsources.h"
#include "system/vzve9_systemstate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <string_view>
#include <vector>

namespace {

using setupimage::Image;
using setupimage::Section;
using vzve9::CommsDataStore;
using vzve9::SerialDataSource;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t Connections = 143, Outputs = 107;
constexpr std::uint16_t ConnectionRecord = 1091;
constexpr std::uint16_t SyncInSum = 6013, SyncByte = 6018, Subtractive = 6019, FrameLength = 6020;

void feed(CommsDataStore& decoder, const Bytes& bytes)
{
    for (const std::uint8_t b : bytes)
        decoder.feed(b);
}

void feed(CommsDataStore& decoder, std::string_view text)
{
    for (const char c : text)
        decoder.feed(static_cast<std::uint8_t>(c));
}

std::vector<std::uint16_t> table(const CommsDataStore& decoder, std::uint16_t count)
{
    std::vector<std::uint16_t> values;
    for (std::uint16_t i = 0; i < count; ++i)
        values.push_back(decoder.value(i).value);
    return values;
}

// ---- KELM_CDS

struct KelmRule
{
    std::uint8_t sync = 0x55;
    bool syncInSum = true;
    bool subtractive = false;
};

// The sync, the data and the checksum by the rule.
Bytes kelmFrame(const KelmRule& rule, const Bytes& data)
{
    std::uint8_t sum = 0;
    const auto add = [&](std::uint8_t b) { sum = static_cast<std::uint8_t>(rule.subtractive ? sum - b : sum + b); };
    if (rule.syncInSum)
        add(rule.sync);
    for (const std::uint8_t b : data)
        add(b);
    Bytes frame{rule.sync};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(sum);
    return frame;
}

const Bytes TenBytes = {0x01, 0x02, 0x03, 0x04, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xFE};

class KelmOptions : public SetupImageTest
{
protected:
    // The holder of a setup whose first connection is a binary-frame one with these records.
    std::unique_ptr<vzve9::OutputMgr> build(const Section& connection)
    {
        Image image;
        image.count(Connections, 1).count(Outputs, 0).section(connection);
        image.place(fake);
        return vzve9::OutputMgr::create();
    }
};

TEST_F(KelmOptions, FramesAreCheckedByTheConnectionsRule)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::uint16_t, std::uint64_t>> records;
        KelmRule rule;
        std::size_t length;
        KelmRule wrong;   // a rule whose checksum the decoder must refuse
    };
    const Case cases[] = {
        {"no options", {}, {}, 10, {0x55, false, false}},
        {"sync left out", {{SyncInSum, 0}}, {0x55, false, false}, 10, {}},
        {"subtractive with sync", {{SyncInSum, 1}, {Subtractive, 1}}, {0x55, true, true}, 10, {}},
        {"own sync and length", {{SyncByte, 0xA5}, {FrameLength, 4}}, {0xA5, true, false}, 4, {0xA5, false, false}},
        {"length 0 keeps ten", {{FrameLength, 0}}, {}, 10, {0x55, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section connection;
        connection.value(ConnectionRecord, 3);
        for (const auto& [id, value] : c.records)
            connection.value(id, value);
        const auto outputs = build(connection);
        ASSERT_NE(outputs, nullptr);
        CommsDataStore* decoder = outputs->dataSource().decoder();
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->count(), c.length);
        const Bytes data(TenBytes.begin(), TenBytes.begin() + static_cast<std::ptrdiff_t>(c.length));

        outputs->systemState().millisecondCounter = 100;
        feed(*decoder, kelmFrame(c.wrong, data));
        EXPECT_FALSE(decoder->received());
        outputs->systemState().millisecondCounter = 250;
        feed(*decoder, kelmFrame(c.rule, data));
        ASSERT_TRUE(decoder->received());
        EXPECT_EQ(decoder->lastFrameTime(), 250u);
        EXPECT_EQ(table(*decoder, static_cast<std::uint16_t>(c.length)), std::vector<std::uint16_t>(data.begin(), data.end()));
        // Past the count: 0 with the frame's time.
        EXPECT_EQ(decoder->value(static_cast<std::uint16_t>(c.length)).value, 0);
        EXPECT_EQ(decoder->value(static_cast<std::uint16_t>(c.length)).time, 250u);
    }
}

TEST(KelmCds, SubtractiveChecksumIsMinusTheSum)
{
    std::uint32_t clock = 9;
    vzve9::KelmCds decoder(clock);
    decoder.setOptions(0x55, true, true, 10);
    const std::uint8_t sum = static_cast<std::uint8_t>(std::accumulate(TenBytes.begin(), TenBytes.end(), 0x55));
    Bytes frame{0x55};
    frame.insert(frame.end(), TenBytes.begin(), TenBytes.end());
    frame.push_back(static_cast<std::uint8_t>(-sum));
    feed(decoder, frame);
    EXPECT_TRUE(decoder.received());
    EXPECT_EQ(decoder.value(9).value, 0xFE);
}

TEST(KelmCds, GarbageAndFalseStartsBeforeTheSyncDecodeTheSameFrame)
{
    const Bytes frame = kelmFrame({}, TenBytes);
    const Bytes prefixes[] = {
        {},
        {0x00, 0x13, 0xAA, 0xFF},
        // A false start whose stored bytes hold the real sync: the bytes after it become the
        // start of the new frame.
        {0x55, 0x07, 0x09, 0x11},
        // A false start that ends exactly at the real sync.
        {0x55, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A},
    };
    for (const Bytes& prefix : prefixes) {
        SCOPED_TRACE(prefix.size());
        std::uint32_t clock = 40;
        vzve9::KelmCds decoder(clock);
        feed(decoder, prefix);
        feed(decoder, frame);
        ASSERT_TRUE(decoder.received());
        EXPECT_EQ(table(decoder, 10), std::vector<std::uint16_t>(TenBytes.begin(), TenBytes.end()));
    }
}

TEST(KelmCds, FailedFrameResumesAfterASyncAtDataPositionFour)
{
    std::uint32_t clock = 1;
    vzve9::KelmCds decoder(clock);
    decoder.setOptions(0x55, true, false, 6);
    // Data position 4 of the failed frame holds the sync; the two bytes after it and the four
    // fed next are the new frame's data.
    const Bytes next = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26};
    const Bytes good = kelmFrame({}, next);
    Bytes stream = {0x55, 0x10, 0x11, 0x12, 0x13, 0x55, next[0], next[1]};
    stream.insert(stream.end(), good.begin() + 3, good.end());
    feed(decoder, stream);
    ASSERT_TRUE(decoder.received());
    EXPECT_EQ(table(decoder, 6), std::vector<std::uint16_t>(next.begin(), next.end()));
}

// ---- PI3_CDS

Bytes pi3Frame(std::uint8_t id, const Bytes& data)
{
    Bytes frame{0xFF, id};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(static_cast<std::uint8_t>(std::accumulate(frame.begin(), frame.end(), 0)));
    return frame;
}

const Bytes NineBytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11};

TEST(Pi3Cds, MessageLayoutsFillTheirIndices)
{
    struct Case
    {
        std::uint8_t id;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> want;
    };
    const Case cases[] = {
        {0, {{0, 0x1234}, {1, 0x56}, {2, 0x789A}, {3, 0xBC}, {4, 0xDE}, {5, 0xF0}, {6, 0x11}}},
        // Byte 10 is not in the row.
        {3, {{7, 0x1234}, {25, 0x5678}, {31, 0x9A}, {14, 0xBC}, {24, 0xDE}, {26, 0xF0}}},
        {4, {{7, 0x1234}, {25, 0x5678}, {31, 0x9A}, {16, 0xBCDE}, {26, 0xF0}}},
        {9, {{7, 0x1234}, {25, 0x5678}, {31, 0x9A}, {20, 0xBC}, {22, 0xDE}, {23, 0xF011}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.id});
        std::uint32_t clock = 77;
        vzve9::Pi3Cds decoder(clock);
        feed(decoder, pi3Frame(c.id, NineBytes));
        ASSERT_TRUE(decoder.received());
        EXPECT_EQ(decoder.lastFrameTime(), 77u);
        std::vector<std::uint16_t> want(32, 0);
        for (const auto& [index, value] : c.want)
            want[index] = value;
        EXPECT_EQ(table(decoder, 32), want);
    }
}

TEST(Pi3Cds, WrongChecksumFillsNothingAndTheNextFrameDecodes)
{
    std::uint32_t clock = 5;
    vzve9::Pi3Cds decoder(clock);
    Bytes bad = pi3Frame(0, NineBytes);
    bad.back() ^= 0x01;
    feed(decoder, bad);
    EXPECT_FALSE(decoder.received());
    feed(decoder, pi3Frame(0, {0, 1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(decoder.received());
    EXPECT_EQ(decoder.value(0).value, 0x0001);
    EXPECT_EQ(decoder.value(6).value, 8);
}

TEST(Pi3Cds, ASecondByteThatIsNoMessageId)
{
    std::uint32_t clock = 5;
    const Bytes frame = pi3Frame(0, NineBytes);
    const Bytes body(frame.begin() + 1, frame.end());
    {
        // 10 or more abandons the frame: the body that follows has no sync of its own.
        vzve9::Pi3Cds decoder(clock);
        feed(decoder, {0xFF, 0x0A});
        feed(decoder, body);
        EXPECT_FALSE(decoder.received());
    }
    {
        // A second 0xFF is the sync again.
        vzve9::Pi3Cds decoder(clock);
        feed(decoder, {0xFF});
        feed(decoder, pi3Frame(0, NineBytes));
        EXPECT_TRUE(decoder.received());
    }
}

TEST(Pi3Cds, ResynchronisesOnASyncInsideAFailedFrame)
{
    std::uint32_t clock = 5;
    const Bytes good = pi3Frame(2, NineBytes);
    {
        // The failed frame holds the good frame's first seven bytes from its byte 5 on.
        vzve9::Pi3Cds decoder(clock);
        feed(decoder, {0xFF, 0x01, 0x20, 0x21, 0x22});
        feed(decoder, good);
        ASSERT_TRUE(decoder.received());
        EXPECT_EQ(decoder.value(10).value, 0xBC);
        EXPECT_EQ(decoder.value(12).value, 0xF011);
    }
    {
        // A sync followed by 10 or more is stepped over with the two bytes after it, so the
        // frame starting two bytes later is not found.
        vzve9::Pi3Cds decoder(clock);
        Bytes stream = {0xFF, 0x01, 0x20, 0xFF, 0x0C};
        stream.insert(stream.end(), good.begin(), good.begin() + 7);
        feed(decoder, stream);
        feed(decoder, Bytes(good.begin() + 7, good.end()));
        EXPECT_FALSE(decoder.received());
        // The next whole frame decodes.
        feed(decoder, good);
        EXPECT_TRUE(decoder.received());
    }
}

// ---- GPS_CDS

constexpr std::string_view Gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

TEST(GpsCds, GgaFillsItsIndicesAtTheNinthComma)
{
    std::uint32_t clock = 300;
    vzve9::GpsCds decoder(clock);
    // Up to the altitude without its comma: nothing yet.
    const std::size_t altitudeEnd = Gga.find(",M,");
    feed(decoder, Gga.substr(0, altitudeEnd));
    EXPECT_FALSE(decoder.received());
    feed(decoder, Gga.substr(altitudeEnd));
    ASSERT_TRUE(decoder.received());
    EXPECT_EQ(decoder.lastFrameTime(), 300u);
    const std::vector<std::uint16_t> want = {4807, 380, 1131, 0, 1, 0, 0, 8, 48, 7, 11, 31, 380, 0, 0, 0, 5454};
    EXPECT_EQ(table(decoder, 17), want);
}

TEST(GpsCds, RmcFillsSpeedAndCourseAndKeepsTheGgaOnlyIndices)
{
    std::uint32_t clock = 1;
    vzve9::GpsCds decoder(clock);
    feed(decoder, Gga);
    feed(decoder, "$GPRMC,123520,A,5130.5,S,00012.34,W,022.4,084.46,230394,003.1,W*6A\r\n");
    EXPECT_EQ(decoder.value(5).value, 224);
    EXPECT_EQ(decoder.value(6).value, 844);
    EXPECT_EQ(decoder.value(0).value, 5130);
    EXPECT_EQ(decoder.value(1).value, 0x8000 | 5000);
    EXPECT_EQ(decoder.value(2).value, 12);
    EXPECT_EQ(decoder.value(3).value, 0x8000 | 3400);
    EXPECT_EQ(decoder.value(12).value, 5000);
    EXPECT_EQ(decoder.value(13).value, 1);
    EXPECT_EQ(decoder.value(14).value, 3400);
    EXPECT_EQ(decoder.value(15).value, 1);
    // Fix quality, satellites and altitude come only with GGA.
    EXPECT_EQ(decoder.value(4).value, 1);
    EXPECT_EQ(decoder.value(7).value, 8);
    EXPECT_EQ(decoder.value(16).value, 5454);
}

TEST(GpsCds, NumberFieldRules)
{
    struct Case
    {
        const char* sentence;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> want;
    };
    const Case cases[] = {
        // Six fraction digits are cut to four, two are scaled up to four; lower case hemispheres.
        {"$GPRMC,1,A,4807.038123,s,01131.12,w,1.0,2.0,", {{0, 4807}, {1, 0x8000 | 381}, {3, 0x8000 | 1200}, {13, 1}, {15, 1}}},
        // Empty fields and numbers without a point leave their entries.
        {"$GPRMC,1,A,,N,01131,E,,7,", {{0, 0}, {2, 0}, {5, 0}, {6, 0}}},
        // A tenths value keeps one digit after the point; none after it is 0 tenths.
        {"$GPRMC,1,A,0000.0,N,00000.0,E,12.,3.99,", {{5, 120}, {6, 39}}},
        // An altitude beyond 6553.5 m is held at 0xFFFF, as is a coordinate of six digits.
        {"$GPGGA,1,123456.5,N,0.1,E,2,12,0.9,7000.0,", {{0, 0xFFFF}, {1, 5000}, {4, 2}, {7, 12}, {16, 0xFFFF}, {3, 1000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        std::uint32_t clock = 1;
        vzve9::GpsCds decoder(clock);
        feed(decoder, c.sentence);
        ASSERT_TRUE(decoder.received());
        for (const auto& [index, value] : c.want)
            EXPECT_EQ(decoder.value(index).value, value) << index;
    }
}

TEST(GpsCds, SentencesThatFillNothing)
{
    const char* sentences[] = {
        // Longer than 60 characters before its eighth field ends.
        "$GPRMC,123519.000000000000000000,A,4807.038,N,01131.000,E,022.4,084.4,",
        // Another head, with the fields of an RMC after it.
        "$GPGSV,1,A,4807.038,N,01131.000,E,022.4,084.4,",
        // A head cut short by a new "$" that is no sentence either.
        "$GPR$GPXYZ,1,A,4807.038,N,01131.000,E,022.4,084.4,",
    };
    for (const char* sentence : sentences) {
        SCOPED_TRACE(sentence);
        std::uint32_t clock = 1;
        vzve9::GpsCds decoder(clock);
        feed(decoder, sentence);
        EXPECT_FALSE(decoder.received());
        EXPECT_EQ(table(decoder, 17), std::vector<std::uint16_t>(17, 0));
        // After any of them the next sentence decodes.
        feed(decoder, Gga);
        EXPECT_TRUE(decoder.received());
    }
    // A reset abandons the sentence in progress.
    std::uint32_t clock = 1;
    vzve9::GpsCds decoder(clock);
    feed(decoder, Gga.substr(0, 30));
    decoder.reset();
    feed(decoder, Gga.substr(30));
    EXPECT_FALSE(decoder.received());
}

TEST(TxtCds, IgnoresEveryByte)
{
    std::uint32_t clock = 1;
    vzve9::TxtCds decoder(clock);
    feed(decoder, Gga);
    feed(decoder, kelmFrame({}, TenBytes));
    EXPECT_FALSE(decoder.received());
    EXPECT_EQ(decoder.count(), 0);
}

// ---- the holder

class DataSourceHolder : public SetupImageTest
{
};

TEST_F(DataSourceHolder, FirstConnectionThatIsNotCanChoosesTheDecoder)
{
    struct Case
    {
        std::vector<int> types;
        int decoderType;   // -1: none
        std::uint16_t count;
    };
    const Case cases[] = {
        {{7, 1, 12}, 12, 17}, {{3}, 3, 10}, {{7, 11}, 11, 32}, {{13}, 13, 0}, {{5, 12}, -1, 0}, {{7}, -1, 0}, {{}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.types));
        Image image;
        image.count(Connections, static_cast<std::uint16_t>(c.types.size())).count(Outputs, 0);
        for (const int type : c.types) {
            Section connection;
            connection.value(ConnectionRecord, static_cast<std::uint64_t>(type));
            image.section(connection);
        }
        image.place(fake);
        const auto outputs = vzve9::OutputMgr::create();
        ASSERT_NE(outputs, nullptr);
        SerialDataSource& source = outputs->dataSource();
        EXPECT_EQ(source.present(), c.decoderType >= 0);
        if (c.decoderType >= 0) {
            EXPECT_EQ(source.decoder()->commsType(), c.decoderType);
            EXPECT_EQ(source.decoder()->count(), c.count);
        }
        // Nothing received yet: every field reads 0 at time 0.
        for (const std::uint16_t field : {0, 5, 16, 300}) {
            EXPECT_EQ(source.value(field).value, 0);
            EXPECT_EQ(source.value(field).time, 0u);
        }
    }
}

TEST(CommsFromTheSerialSource, ChannelReadsTheDecodersTable)
{
    vzve9::SystemState state;
    SerialDataSource source(12, state.millisecondCounter);
    vzve9::SystemChannelBridge bridge(state, nullptr, &source, nullptr, nullptr, nullptr);
    vzve9::setChannelSystem(&bridge);
    vzve9::setChannelClock(&state.millisecondCounter);
    struct Restore
    {
        ~Restore()
        {
            vzve9::setChannelSystem(nullptr);
            vzve9::setChannelClock(nullptr);
            vzve9::forgetChannelPointers();
        }
    } restore;

    systemtest::Rig below(vzve9::CommsOutput::TypeCode, {});
    systemtest::Rig beyond(vzve9::CommsOutput::TypeCode, {});
    ASSERT_TRUE(systemtest::wordRecord(*below.channel, 1029, 7));
    ASSERT_TRUE(systemtest::wordRecord(*beyond.channel, 1029, 17));
    // Before a good frame the channel publishes 0 at time 0.
    ASSERT_TRUE(below.pass());
    EXPECT_DOUBLE_EQ(below.shown(), 0.0);
    EXPECT_EQ(below.gauge.values.back().time, 0u);

    state.millisecondCounter = 1234;
    feed(*source.decoder(), Gga);
    ASSERT_TRUE(below.pass());
    EXPECT_DOUBLE_EQ(below.shown(), 8.0);
    EXPECT_EQ(below.gauge.values.back().time, 1234u);
    // A field at the count publishes 0 with the source's time.
    ASSERT_TRUE(beyond.pass());
    EXPECT_DOUBLE_EQ(beyond.shown(), 0.0);
    EXPECT_EQ(beyond.gauge.values.back().time, 1234u);
}

}   // namespace
