// The CAN receive channels: byte layouts and signal descriptions of the number channel, its
// logging into the data manager, and the text an ECU sends over consecutive identifiers.
#include "can_fixture.h"

#include "can/vzve9_cansim.h"
#include "channels/vzve9_canoutput.h"
#include "system/vzve9_datamgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

using namespace vzve9;
using namespace cantest;

// One record of a channel: its id and its little-endian payload.
struct Rec
{
    std::uint16_t id;
    std::uint64_t bits;
};

Rec real(std::uint16_t id, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return {id, bits};
}

constexpr std::uint16_t Code = 1059, ExtCode = 1143, Port = 1125, Mask = 1090, DataType = 10030, LittleEndian = 6013,
                        StartBit = 6073, Length = 6074, SignalType = 6075, MuxStart = 6077, MuxLength = 6078,
                        MuxIndex = 10034, LogIndex = 6006, ByteMask = 10035, Initial = 12007, Count = 1041;

template <typename Channel>
void apply(Channel& channel, const std::vector<Rec>& records)
{
    for (const Rec& r : records) {
        std::uint8_t payload[8];
        std::memcpy(payload, &r.bits, sizeof payload);
        channel.setRecord(r.id, payload);
    }
}

class CanOutputTest : public CanBusTest
{
protected:
    // A number channel on bus 0 (setup bus 1) with the records given, initialised and shown.
    CanOutput& make(const std::vector<Rec>& records)
    {
        channels.push_back(std::make_unique<CanOutput>("", 0));
        CanOutput& channel = *channels.back();
        apply(channel, {{Port, 1}, {Code, storedStandard(0x100)}});
        apply(channel, records);
        channel.init();
        gauges.push_back(std::make_unique<RecordingGauge>());
        channel.addGauge(gauges.back().get(), 0, 1);
        return channel;
    }

    // The value the channel shows after one frame, none when it shows nothing.
    std::optional<double> shownAfter(CanOutput& channel, const Frame& frame)
    {
        channel.setData(frame.data(), 10, 0);
        return shown(channel);
    }

    std::optional<double> shown(CanOutput& channel)
    {
        RecordingGauge& gauge = gaugeOf(channel);
        const std::size_t before = gauge.values.size();
        channel.calculate();
        if (gauge.values.size() == before)
            return std::nullopt;
        return gauge.values.back().value;
    }

    RecordingGauge& gaugeOf(const CanOutput& channel)
    {
        for (std::size_t i = 0; i < channels.size(); ++i) {
            if (channels[i].get() == &channel)
                return *gauges[i];
        }
        return *gauges.back();
    }

    std::vector<std::unique_ptr<CanOutput>> channels;
    std::vector<std::unique_ptr<RecordingGauge>> gauges;
};

TEST_F(CanOutputTest, ByteLayoutsDecodeInByteOrder)
{
    const double pi = 3.25;
    std::uint64_t piBits = 0;
    std::memcpy(&piBits, &pi, sizeof piBits);
    Frame piLittle{}, piBig{};
    for (int k = 0; k < 8; ++k) {
        piLittle[k] = static_cast<std::uint8_t>(piBits >> (8 * k));
        piBig[7 - k] = piLittle[k];
    }
    struct Case
    {
        std::uint8_t mask;
        std::uint32_t dataType;
        bool little;
        Frame frame;
        double expected;
    };
    const Case cases[] = {
        {3, 0, true, {0x12, 0x34}, 13330},
        {3, 0, false, {0x12, 0x34}, 4660},
        {48, 0, false, {0, 0, 0, 0, 0xAB, 0xCD}, 0xABCD},
        {192, 0, true, {0, 0, 0, 0, 0, 0, 0x01, 0x02}, 0x0201},
        {16, 0, true, {0, 0, 0, 0, 0x9C}, 0x9C},
        {128, 0, false, {0, 0, 0, 0, 0, 0, 0, 0xFF}, 255},
        {1, 0x300, false, {0xFF, 0xFF, 0xFF, 0xFE}, -2},
        {16, 0x0300, true, {0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}, -2},
        {1, 0x100, true, {0x00, 0x00, 0xC0, 0x3F}, 1.5},                       // float
        {2, 0x100, false, {0x00, 0x3F, 0xC0, 0x00, 0x00}, 1.5},
        {1, 0x200, true, piLittle, pi},                                          // double
        {1, 0x200, false, piBig, pi},
        {1, 0x400, false, {0, 0, 0, 0, 0, 0, 0x01, 0x00}, 256},                 // u64
        {1, 0x400, true, {0x01, 0, 0, 0, 0, 0, 0, 0x01}, 72057594037927937.0},
        {5, 0, true, {0xFF, 0xFF}, 0},    // mask 5 is taken and ignored: layout 0
        {1, 0x500, true, {0xFF}, 0},      // not in the table: the value stays as it was
        {32, 0x100, true, {0xFF}, 0},     // a float cannot start at byte 5
    };
    for (const Case& c : cases) {
        CanOutput& channel = make({{Mask, c.mask}, {DataType, c.dataType}, {LittleEndian, c.little}});
        EXPECT_EQ(shownAfter(channel, c.frame), c.expected) << int(c.mask) << " " << c.dataType << " " << c.little;
    }
}

TEST_F(CanOutputTest, SignalsTakeTheirBitsFromStartBitAndByteOrder)
{
    struct Case
    {
        std::uint8_t start, length, type;
        bool little;
        Frame frame;
        double expected;
    };
    const Case cases[] = {
        {4, 12, 1, true, {0xAB, 0xCD}, 3290},
        {8, 8, 0, true, {0x00, 0xFF}, -1},
        {8, 8, 0, true, {0x00, 0x7F}, 127},
        {0, 12, 0, true, {0x00, 0x08}, -2048},
        {0, 12, 0, true, {0xFF, 0x07}, 2047},
        {8, 16, 1, false, {0x12, 0x34}, 0x1234},   // Motorola: LSB in byte 1, MSB in byte 0
        {12, 4, 1, false, {0x00, 0xA0}, 0xA},
        {0, 64, 1, true, {0, 0, 0, 0, 0, 0, 0, 0x80}, 9223372036854775808.0},
        {0, 32, 2, true, {0x00, 0x00, 0xC0, 0x3F}, 1.5},
        {56, 64, 3, false, {0x40, 0x0A, 0, 0, 0, 0, 0, 0}, 3.25},
        {0, 64, 3, true, {0, 0, 0, 0, 0, 0, 0x0A, 0x40}, 3.25},
        {3, 1, 1, true, {0x08}, 1},
    };
    for (const Case& c : cases) {
        CanOutput& channel =
            make({{StartBit, c.start}, {Length, c.length}, {SignalType, c.type}, {LittleEndian, c.little}});
        ASSERT_TRUE(channel.extractionReady()) << int(c.start);
        EXPECT_EQ(shownAfter(channel, c.frame), c.expected) << int(c.start) << " " << int(c.length);
    }
}

// Signals at the ends of the frame and signed signals whose sign bit lies in another byte than
// their least significant bit, in both byte orders.
TEST_F(CanOutputTest, SignalsAtTheFrameEdgesAndSignedAcrossBytes)
{
    struct Case
    {
        std::uint8_t start, length, type;
        bool little;
        Frame frame;
        double expected;
    };
    const Frame ones = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Case cases[] = {
        {56, 8, 1, true, {0, 0, 0, 0, 0, 0, 0, 0xA5}, 165},
        {63, 1, 1, true, {0, 0, 0, 0, 0, 0, 0, 0x80}, 1},
        {4, 60, 1, true, ones, static_cast<double>((std::uint64_t{1} << 60) - 1)},
        {56, 64, 1, false, {0x01}, 72057594037927936.0},   // Motorola: byte 0 most significant
        {63, 1, 1, false, {0, 0, 0, 0, 0, 0, 0, 0x80}, 1},
        {60, 4, 1, false, {0, 0, 0, 0, 0, 0, 0, 0xC0}, 12},
        {12, 12, 1, false, {0xAB, 0xCD}, 0xABC},
        {12, 12, 0, false, {0xAB, 0xCD}, 0xABC - 4096},
        {8, 16, 0, false, {0xFF, 0xFE}, -2},
        {4, 12, 0, true, {0x0F, 0x80}, -2048},
        {0, 9, 0, true, {0x00, 0x01}, -256},
        {0, 9, 0, true, {0xFF, 0x00}, 255},
        {0, 64, 0, true, ones, -1},
        {0, 64, 0, true, {0, 0, 0, 0, 0, 0, 0, 0x80}, -9223372036854775808.0},
        {24, 32, 2, false, {0x3F, 0xC0, 0x00, 0x00}, 1.5},
    };
    for (const Case& c : cases) {
        CanOutput& channel =
            make({{StartBit, c.start}, {Length, c.length}, {SignalType, c.type}, {LittleEndian, c.little}});
        ASSERT_TRUE(channel.extractionReady()) << int(c.start) << " " << int(c.length);
        EXPECT_EQ(shownAfter(channel, c.frame), c.expected) << int(c.start) << " " << int(c.length);
    }
}

// A description that does not fit the eight bytes publishes only its initial value.
TEST_F(CanOutputTest, SignalsBeyondTheFrameShowOnlyTheInitialValue)
{
    struct Case
    {
        std::uint8_t start, length;
        bool little;
        std::uint8_t muxStart;
    };
    const Case cases[] = {
        {60, 8, true, 0},    // up to bit 67
        {64, 1, true, 0},
        {0, 16, false, 0},   // Motorola from byte 0 runs before the frame
        {70, 2, false, 0},
        {0, 8, true, 200},   // multiplexor in byte 25
        {57, 8, true, 0},    // one bit into byte 8
        {0, 65, true, 0},
        {255, 1, true, 0},
        {7, 9, false, 0},    // Motorola: the ninth bit would lie before byte 0
        {63, 255, false, 0},
        {0, 8, true, 64},    // multiplexor just past the frame
    };
    for (const Case& c : cases) {
        std::vector<Rec> records = {{StartBit, c.start}, {Length, c.length}, {SignalType, 1},
                                    {LittleEndian, c.little}, real(Initial, 7.5)};
        if (c.muxStart)
            records.insert(records.end(), {{MuxStart, c.muxStart}, {MuxLength, 8}, {MuxIndex, 0}});
        CanOutput& channel = make(records);
        EXPECT_FALSE(channel.extractionReady()) << int(c.start);
        EXPECT_EQ(shown(channel), 7.5);
        const Frame full = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(shownAfter(channel, full), std::nullopt) << int(c.start);
    }
}

TEST_F(CanOutputTest, MultiplexedSignalKeepsTheLastMatchingValue)
{
    CanOutput& channel = make({{StartBit, 8}, {Length, 8}, {SignalType, 1}, {LittleEndian, 1},
                               {MuxStart, 4}, {MuxLength, 4}, {MuxIndex, 2}});
    EXPECT_EQ(shownAfter(channel, {0x20, 10}), 10);
    EXPECT_EQ(shownAfter(channel, {0x30, 20}), 10);
    EXPECT_EQ(shownAfter(channel, {0x2F, 30}), 30);   // the low nibble is not the multiplexor
    EXPECT_EQ(shownAfter(channel, {0x02, 40}), 30);
}

TEST_F(CanOutputTest, InitialValueStandsBeforeTheFirstFrame)
{
    CanOutput& withInitial = make({{Mask, 1}, real(Initial, 5.5)});
    EXPECT_EQ(shown(withInitial), 5.5);
    EXPECT_EQ(shown(withInitial), 5.5);
    EXPECT_EQ(shownAfter(withInitial, {42}), 42);
    CanOutput& without = make({{Mask, 1}});
    EXPECT_EQ(shown(without), std::nullopt);
    EXPECT_TRUE(gaugeOf(without).values.empty());
}

TEST_F(CanOutputTest, RecordsChooseBusFormAndRefuseAZeroMask)
{
    CanOutput channel("", 0);
    const std::uint8_t zero = 0, two = 2;
    EXPECT_FALSE(channel.setRecord(Mask, &zero));
    EXPECT_TRUE(channel.setRecord(Port, &two));
    EXPECT_EQ(channel.bus(), 1);
    const std::uint8_t ext[4] = {0xB3, 0xC0, 0x91, 0xA2};
    channel.setRecord(ExtCode, ext);
    EXPECT_EQ(channel.identifier(), (CanIdentifier{false, 0xA291C0B3}));
    EXPECT_TRUE(channel.init());
    EXPECT_TRUE(channel.registered());
    EXPECT_NE(manager->bus(1).receive[1], nullptr);
    // Removal on detach frees the entry.
    channel.detach();
    EXPECT_EQ(manager->bus(1).receive[1], nullptr);

    // Setup bus 0 does not exist, nor a disabled bus: the channel stays unregistered.
    CanOutput noBus("", 0);
    apply(noBus, {{Port, 0}, {Mask, 1}});
    EXPECT_FALSE(noBus.init());
    useManager(4, 0);
    CanOutput disabled("", 0);
    apply(disabled, {{Port, 2}, {Mask, 1}});
    EXPECT_FALSE(disabled.init());
    EXPECT_FALSE(disabled.registered());
}

class CanLoggingTest : public CanOutputTest
{
protected:
    CanLoggingTest() { setChannelDataManager(&data, data.canByteRows[0].data(), DataMgr::CanByteRows); }
    ~CanLoggingTest() override { setChannelDataManager(nullptr, nullptr, 0); }
    DataMgr data;
};

TEST_F(CanLoggingTest, LoggedValuesAndRawBytesReachTheDataManager)
{
    CanOutput& logged = make({{Mask, 3}, {LittleEndian, 1}, {LogIndex, 5}});
    EXPECT_EQ(logged.logTag(), 768 + 5);
    EXPECT_EQ(manager->bus(0).receive[1]->ports[0], 768 + 5);
    shownAfter(logged, {0x10, 0x27});
    EXPECT_EQ(data.loggedValues[5], 10000);

    // Bytes 0, 2 and 7 into row 9; the tag counts them, the value is not logged.
    CanOutput& raw = make({{Port, 2}, {Mask, 1}, {LogIndex, 9}, {ByteMask, 0x85}});
    EXPECT_EQ(raw.logTag(), ((1 * 16 + 3 + 15) * 256) + 9);
    shownAfter(raw, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(data.canByteRows[9], (std::array<std::uint8_t, 8>{1, 3, 8, 0, 0, 0, 0, 0}));
    EXPECT_EQ(data.loggedValues[9], 0);

    CanOutput& unlogged = make({{Mask, 1}});
    EXPECT_EQ(unlogged.logTag(), 0);
}

// ---- ECU text ----

class EcuTextTest : public CanBusTest
{
protected:
    ECUStrOutput& make(std::uint16_t length, std::uint8_t mask)
    {
        apply(text, {{Port, 1}, {Code, storedStandard(0x300)}, {Count, length}, {Mask, mask}});
        text.addGauge(&gauge, 0, 1);
        return text;
    }
    // One update pass's share: the frame if one came, then the calculation.
    void pass(const Frame* frame = nullptr)
    {
        if (frame)
            receive(0, canPackStandardId(text.currentIdentifier().value), *frame);
        text.calculate();
    }

    ECUStrOutput text{"", 0};
    TextGauge gauge;
};

TEST_F(EcuTextTest, TextOverTwoFramesIsPublishedOnceBothArrivedAndRestartsOnAChange)
{
    make(10, 4);   // start byte 2
    ASSERT_TRUE(text.init());
    EXPECT_EQ(text.frameCount(), 2);
    EXPECT_EQ(text.currentIdentifier(), standardId(0x300));
    const Frame first = {0, 0, 'V', 'E', 'R', 'S', 'I', 'O'};
    const Frame second = {'N', '-', '4', '2', 'x', 'x', 'x', 'x'};
    pass(&first);
    ASSERT_EQ(fake.queuedFrames(), 0u);
    ASSERT_NE(manager->bus(0).receive[1], nullptr);
    EXPECT_EQ(text.currentIdentifier(), standardId(0x301));
    EXPECT_TRUE(gauge.texts.empty());
    pass(&second);   // complete: the next frame is awaited after publishing
    pass();
    ASSERT_EQ(gauge.texts.size(), 1u);
    EXPECT_EQ(gauge.texts[0], "VERSION-42");
    // Comparing: one frame every tenth pass, cycling through the frames.
    for (int i = 0; i < 7; ++i)
        pass();
    EXPECT_EQ(text.currentIdentifier(), standardId(0x301));
    pass();
    EXPECT_EQ(text.currentIdentifier(), standardId(0x300));
    pass(&first);
    for (int i = 0; i < 9; ++i)
        pass();
    EXPECT_EQ(text.currentIdentifier(), standardId(0x301));
    EXPECT_EQ(gauge.texts.size(), 1u);
    const Frame changed = {'N', '-', '4', '3'};
    pass(&changed);   // differs: back to frame 0, collecting
    EXPECT_TRUE(text.collecting());
    EXPECT_EQ(text.frameNumber(), 0);
    EXPECT_EQ(text.currentIdentifier(), standardId(0x300));
    pass(&first);
    pass(&changed);
    pass();
    ASSERT_EQ(gauge.texts.size(), 2u);
    EXPECT_EQ(gauge.texts[1], "VERSION-43");
}

TEST_F(EcuTextTest, MasksNormaliseToTheFirstByteAndDecideTheFrameCount)
{
    struct Case
    {
        std::uint8_t mask;
        std::uint16_t length;
        std::uint16_t startByte;
        std::uint16_t frames;
    };
    const Case cases[] = {
        {1, 8, 0, 1}, {4, 10, 2, 2}, {12, 6, 2, 1}, {48, 4, 4, 1}, {192, 3, 6, 2},
        {128, 1, 7, 1}, {3, 8, 0, 1}, {5, 17, 0, 3}, {64, 65535, 6, 8193},
    };
    for (const Case& c : cases) {
        ECUStrOutput channel("", 0);
        apply(channel, {{Count, c.length}, {Mask, c.mask}});
        EXPECT_EQ(channel.startByte(), c.startByte) << int(c.mask);
        EXPECT_EQ(channel.frameCount(), c.frames) << int(c.mask);
    }
    ECUStrOutput refused("", 0);
    const std::uint8_t zero = 0;
    EXPECT_FALSE(refused.setRecord(Mask, &zero));
}

// Lengths and start bits at their limits never write outside the text.
TEST_F(EcuTextTest, ExtremeLengthsAndStartBitsStayInsideTheText)
{
    ECUStrOutput empty("", 0);
    apply(empty, {{Port, 1}, {Code, storedStandard(0x300)}, {Count, 0}});
    ASSERT_TRUE(empty.init());
    EXPECT_EQ(manager->bus(0).receive[1], nullptr);   // nothing to wait for
    EXPECT_FALSE(empty.calculate());
    empty.setInteger('A', 1, 1);

    ECUStrOutput longest("", 0);
    apply(longest, {{Port, 1}, {Code, storedStandard(0x300)}, {Count, 65535}});
    ASSERT_TRUE(longest.init());
    const std::uint8_t bytes[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    longest.setData(bytes, 1, 0);
    EXPECT_EQ(std::string(longest.text()), "abcdefgh");
    longest.detach();

    // A start bit far beyond the first frame (start byte 25), Motorola and Intel.
    for (const std::uint8_t little : {0, 1}) {
        ECUStrOutput odd("", 0);
        apply(odd, {{Port, 1}, {Code, storedStandard(0x300)}, {Count, 4}, {StartBit, 200}, {LittleEndian, little}});
        ASSERT_TRUE(odd.init());
        for (int frame = 0; frame < 6; ++frame) {
            odd.setData(bytes, 1, 0);
            odd.calculate();
        }
        EXPECT_LE(std::strlen(odd.text()), 4u);
        odd.detach();
    }
}

// Each frame of a text is awaited under the next identifier, also where that identifier
// carries into another byte of the stored form.
TEST_F(EcuTextTest, FramesFollowConsecutiveIdentifiersAcrossStoredByteBoundaries)
{
    struct Case
    {
        bool standard;
        std::uint32_t first;
    };
    const Case cases[] = {
        {true, 0x123},       {true, 0x127},   {true, 0x0FF},   {true, 0x7F7},
        {false, 0x12345678}, {false, 0x1F},   {false, 0x7FF},  {false, 0x1FFFFF},
        {false, 0x0ABCDEFF},
    };
    for (const Case& c : cases) {
        const CanIdentifier first = c.standard ? standardId(c.first) : extendedId(c.first);
        const CanIdentifier next = c.standard ? standardId(c.first + 1) : extendedId(c.first + 1);
        const std::uint32_t pipeFlag = c.standard ? 0 : CanExtendedFlag;
        TextGauge shownTexts;
        ECUStrOutput channel("", 0);
        apply(channel, {{Port, 1}, {c.standard ? Code : ExtCode, first.value}, {Count, 12}, {Mask, 1}});
        channel.addGauge(&shownTexts, 0, 1);
        ASSERT_TRUE(channel.init());
        receive(0, c.first | pipeFlag, {'F', 'I', 'R', 'S', 'T', '-', '1', '2'});
        channel.calculate();
        EXPECT_EQ(channel.currentIdentifier(), next) << std::hex << c.first;
        receive(0, (c.first + 1) | pipeFlag, {'3', '4', '5', '6'});
        channel.calculate();
        channel.calculate();
        EXPECT_EQ(shownTexts.texts, std::vector<std::string>{"FIRST-123456"}) << std::hex << c.first;
        channel.detach();
    }
}

// The longest text, starting in the first frame's last byte, needs 8193 frames; it is published
// whole, and a change in its last frame, found while comparing, starts over at frame 0.
TEST_F(EcuTextTest, LongestTextIsCollectedWholeAndItsLastFrameRestartsIt)
{
    constexpr std::uint16_t length = 65535;
    make(length, 128);   // start byte 7
    ASSERT_TRUE(text.init());
    const std::uint16_t frames = text.frameCount();
    ASSERT_EQ(frames, 8193);
    std::string expected(length, ' ');
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<char>('A' + i % 26);
    // Frame 0 carries the text's first byte in its byte 7, frame j its bytes from 8j - 7 on.
    auto frameOf = [&](std::uint16_t j) {
        Frame frame{};
        for (int k = 0; k < 8; ++k) {
            const long at = 8L * j - 7 + k;
            if (at >= 0 && at < length)
                frame[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(expected[static_cast<std::size_t>(at)]);
        }
        return frame;
    };
    for (std::uint16_t j = 0; j < frames; ++j) {
        ASSERT_EQ(text.frameNumber(), j);
        const Frame frame = frameOf(j);
        pass(&frame);
    }
    pass();
    ASSERT_EQ(gauge.texts.size(), 1u);
    EXPECT_EQ(gauge.texts[0], expected);

    // Comparing walks the frames again, one every tenth pass; the last one comes changed.
    for (int i = 0; i < frames * ECUStrOutput::ComparePasses + 20 && !text.collecting(); ++i) {
        Frame frame = frameOf(text.frameNumber());
        if (text.frameNumber() == frames - 1)
            frame[0] = '!';
        pass(&frame);
    }
    ASSERT_TRUE(text.collecting());
    EXPECT_EQ(text.frameNumber(), 0);
    EXPECT_EQ(text.currentIdentifier(), standardId(0x300));
    EXPECT_EQ(gauge.texts.size(), 1u);
}

TEST_F(EcuTextTest, ByteWiseInputFromANumericSource)
{
    make(3, 1);
    ASSERT_TRUE(text.init());
    for (const char c : {'A', 'B'})
        text.setInteger(c, 5, 1);
    text.setValue('Z', 5, 2);   // another RID: ignored
    text.setValue(static_cast<double>(0x100 + 'C'), 6, 1);   // low 8 bits
    text.calculate();
    ASSERT_EQ(gauge.texts.size(), 1u);
    EXPECT_EQ(gauge.texts[0], "ABC");
    EXPECT_EQ(gauge.times[0], 6u);
    // The same bytes again confirm the text; a different one starts over.
    for (const char c : {'A', 'B', 'C'})
        text.setInteger(c, 7, 1);
    EXPECT_FALSE(text.collecting());
    text.setInteger('X', 8, 1);
    EXPECT_TRUE(text.collecting());
}

}   // namespace
