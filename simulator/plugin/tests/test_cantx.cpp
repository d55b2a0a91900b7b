// The CAN transmit channel: its records, the field encodings with their position limits,
// waiting for all inputs, its timing, and its frames leaving through the bus manager.
#include "can_fixture.h"

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_cantxoutput.h"
#include "channels/vzve9_setupidentity.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace vzve9;
using namespace cantest;

// These ids are read per channel type: 6013 makes this channel wait for all inputs, while the
// receive channel's tests use the same id for the byte order.
constexpr std::uint16_t Count = 1041, Encoding = 8004, Position = 8005, Code = 1124, ExtCode = 1144, Port = 1125,
                        Rate = 1050, Dlc = 6072, WaitAll = 6013;

// Hands the value over as its four bytes in host order and drops the result of setRecord, so a
// test that cares about refusal has to call setRecord itself.
void record(Output& channel, std::uint16_t id, std::uint32_t value)
{
    std::uint8_t payload[4];
    std::memcpy(payload, &value, sizeof payload);
    channel.setRecord(id, payload);
}

// Records the frames handed over instead of sending them.
class RecordingBus final : public CanChannelBus
{
public:
    // Also used for withdrawn frames, where just id and bus carry meaning and the other members
    // are zero.
    struct Sent
    {
        CanIdentifier id;
        std::uint8_t bus;
        Frame data;
        std::uint8_t length;
        std::uint16_t period;
    };
    bool addReceiver(Output*, CanIdentifier, std::uint8_t, std::uint16_t) noexcept override { return false; }
    bool removeReceiver(Output*, CanIdentifier, std::uint8_t) noexcept override { return false; }
    std::uint16_t statusWord(std::uint8_t) const noexcept override { return 0; }
    // Copies eight bytes whatever the length says, so data must point to a full frame buffer even
    // when a shorter frame is announced. Returning true tells the channel that the frame was
    // taken.
    bool setTransmit(CanIdentifier id, std::uint8_t bus, const std::uint8_t* data, std::uint8_t length,
                     std::uint16_t period) noexcept override
    {
        Sent s{id, bus, {}, length, period};
        std::memcpy(s.data.data(), data, 8);
        sent.push_back(s);
        return true;
    }
    bool removeTransmit(CanIdentifier id, std::uint8_t bus) noexcept override
    {
        removed.push_back({id, bus, {}, 0, 0});
        return true;
    }
    std::vector<Sent> sent;
    std::vector<Sent> removed;
};

// Puts a settable clock and a recording bus behind the channel's global hooks. Time moves only
// when a test writes now, and the hooks are cleared in the destructor body, while the members they
// point to still exist.
class CanTxTest : public testing::Test
{
protected:
    CanTxTest()
    {
        setChannelClock(&now);
        setChannelCanBus(&bus);
    }
    ~CanTxTest() override
    {
        setChannelCanBus(nullptr);
        setChannelClock(nullptr);
    }

    // A channel with one field per (encoding, position), each with a probe source on RID i + 1.
    std::unique_ptr<CanTxOutput> make(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& fields)
    {
        auto channel = std::make_unique<CanTxOutput>("", 0);
        // The count goes first, then the encodings and positions in field order: the n-th record
        // of either kind belongs to the n-th field.
        record(*channel, Count, static_cast<std::uint32_t>(fields.size()));
        for (const auto& [encoding, position] : fields) {
            record(*channel, Encoding, encoding);
            record(*channel, Position, position);
        }
        // Destroys the sources given to the channel of an earlier call, so a test must be done
        // with that channel before it calls make again.
        probes.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            probes.push_back(std::make_unique<ProbeChannel>());
            channel->addSource(probes.back().get(), static_cast<std::uint16_t>(i + 1));
        }
        return channel;
    }

    std::uint32_t now = 0;
    RecordingBus bus;
    std::vector<std::unique_ptr<ProbeChannel>> probes;
};

TEST_F(CanTxTest, EncodingsWriteTheirBytesAtTheirPositions)
{
    const ClockTime date{0, 0, 0, 0, 19, 12, 26, 0};
    const std::uint8_t name[8] = {'R', 'A', 'C', 'E', '2', '0', '2', '6'};
    // Four different bytes in one word and distinct end bytes in the other make the byte order
    // visible: encoding 43 writes both words most significant byte first, major before minor.
    const std::uint32_t major = 0x01020304, minor = 0x4100000A;
    setChannelSetupIdentity({nullptr, name, &major, &minor});
    struct Case
    {
        std::uint16_t encoding, position;
        std::optional<double> input;   // none: the source never delivers
        Frame expected;
    };
    // Multi-byte encodings come in both byte orders: 1000 is 0x03E8, which 6 writes as 03 E8 and 7
    // as E8 03. Integers are cut, not clamped: 300.9 becomes 300 and leaves 300 - 256 = 44. The
    // time encodings take milliseconds: 5430000 is 5430 s, less one hour 1830 s, or 0x0726, and
    // 5430123 leaves 123 ms, or 0x7B. Encoding 46 is shortened at the frame's end instead of being
    // skipped, hence just three letters from byte 5.
    const Case cases[] = {
        {6, 2, 1000, {0, 0, 0x03, 0xE8}},
        {8, 6, 0x1234, {0, 0, 0, 0, 0, 0, 0x12, 0x34}},
        {7, 0, 1000, {0xE8, 0x03}},
        {6, 7, 1000, {}},                                    // beyond its limit: skipped
        {5, 4, -2, {0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
        {4, 0, -2, {0xFF, 0xFF, 0xFF, 0xFE}},
        {4, 5, -2, {}},
        {2, 1, 4294967297.0, {0, 0, 0, 0, 1}},                // low 32 bits of the 64-bit integer
        {3, 0, 0x0A0B0C0D, {0x0D, 0x0C, 0x0B, 0x0A}},
        {0, 0, 1.5, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {0, 1, 1.5, {}},
        {1, 4, 1.5, {0, 0, 0, 0, 0x00, 0x00, 0xC0, 0x3F}},
        {10, 7, 300.9, {0, 0, 0, 0, 0, 0, 0, 44}},
        {12, 0, 5430000, {1}},
        {13, 0, 5430000, {30}},                              // 1 h 30 min 30 s
        {14, 0, 5430000, {30}},
        {15, 0, 5430000, {0x07, 0x26}},                      // 1830 s within the hour
        {16, 0, 5430000, {0x26, 0x07}},
        {40, 0, 5430123, {0x00, 0x7B}},
        {41, 3, 5430123, {0, 0, 0, 0x7B, 0x00}},
        {17, 0, std::nullopt, {}},
        {18, 0, std::nullopt, {'1', '0', 'x', '4', '3', ' ', 0, 0}},
        {18, 2, std::nullopt, {0, 0, '1', '0', 'x', '4', '3', ' '}},
        {18, 3, std::nullopt, {}},
        {43, 0, 0, {0x01, 0x02, 0x03, 0x04, 0x41, 0x00, 0x00, 0x0A}},
        {43, 1, 0, {}},
        {46, 5, 0, {0, 0, 0, 0, 0, 'R', 'A', 'C'}},
        {99, 0, 1, {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CanTxOutput> channel = make({{c.encoding, c.position}});
        ASSERT_TRUE(channel->init());
        if (c.input)
            channel->setValue(*c.input, 0, 1);
        // Builds the frame without clock or bus. It succeeds even where no input came or the field
        // was skipped, since waiting for all inputs is not switched on.
        ASSERT_TRUE(channel->evaluate());
        EXPECT_EQ(channel->data(), c.expected) << c.encoding << "@" << c.position;
    }
    // The date bytes come from the last time the field's input gave.
    for (const auto& [encoding, byte] : {std::pair{36, 19}, {37, 12}, {38, 26}, {42, 46}}) {
        // Position 1 rather than 0, so that a byte written without regard to the position would be
        // noticed.
        std::unique_ptr<CanTxOutput> channel = make({{static_cast<std::uint16_t>(encoding), 1}});
        channel->init();
        channel->setTime(&date, 0, 1);
        ASSERT_TRUE(channel->evaluate());
        EXPECT_EQ(channel->data()[1], byte) << encoding;
    }
    // The identity holds addresses of this test's locals, so it is emptied before they go out of
    // scope.
    setChannelSetupIdentity({});
}

// Every encoding writes at its last allowed position; one further on, or far beyond, the field
// is skipped and the frame stays empty.
TEST_F(CanTxTest, EachEncodingStopsAtItsLastPosition)
{
    // No member is zero, because a field that wrote only zero bytes could not be told from a
    // skipped one.
    const ClockTime lateEvening{59, 23, 12, 59, 19, 12, 26, 5};
    const std::uint8_t name[8] = {'L', 'I', 'M', 'I', 'T', 'S', '0', '1'};
    const std::uint32_t major = 3, minor = 0x42000001;
    setChannelSetupIdentity({nullptr, name, &major, &minor});
    struct Case
    {
        std::uint16_t encoding;
        std::uint16_t last;
    };
    // The last position is 8 less the bytes written: 6 for a two-byte word, 4 for four bytes, 0
    // for eight. Encoding 46 may start at byte 7 because it is shortened to fit.
    const Case cases[] = {
        {0, 0},  {1, 4},  {2, 4},  {3, 4},  {4, 4},  {5, 4},  {6, 6},  {7, 6},  {8, 6},  {9, 6},
        {10, 7}, {11, 7}, {12, 7}, {13, 7}, {14, 7}, {15, 6}, {16, 6}, {17, 6}, {18, 2}, {36, 7},
        {37, 7}, {38, 7}, {40, 6}, {41, 6}, {42, 7}, {43, 0}, {46, 7},
    };
    const Frame empty{};
    for (const Case& c : cases) {
        // 65535 is the largest position a record can give here. Added to a width of 2 in 16 bits
        // it would wrap to 1 and seem to lie inside the frame.
        for (const std::uint16_t position : {c.last, static_cast<std::uint16_t>(c.last + 1), std::uint16_t{65535}}) {
            std::unique_ptr<CanTxOutput> channel = make({{c.encoding, position}});
            ASSERT_TRUE(channel->init());
            channel->setTime(&lateEvening, 0, 1);
            ASSERT_TRUE(channel->evaluate()) << c.encoding << "@" << position;
            if (position != c.last) {
                EXPECT_EQ(channel->data(), empty) << c.encoding << "@" << position;
            } else if (c.encoding != 17) {   // the zero word leaves nothing to see
                EXPECT_NE(channel->data(), empty) << c.encoding << "@" << position;
            }
        }
    }
    setChannelSetupIdentity({});
}

TEST_F(CanTxTest, LaterFieldsOverwriteEarlierOnesAndFieldsWithoutSourcesNeedNoValue)
{
    std::unique_ptr<CanTxOutput> channel = make({{6, 0}, {10, 1}});
    // A third field has no source entry: only the encodings needing no input are written.
    record(*channel, Count, 3);
    // After a new count the records fill the fields from the first one again, so all three
    // encodings and positions are given anew.
    for (const std::uint32_t e : {6u, 10u, 17u})
        record(*channel, Encoding, e);
    for (const std::uint32_t p : {0u, 1u, 1u})
        record(*channel, Position, p);
    channel->init();
    channel->setValue(0x1234, 0, 1);
    channel->setValue(0x56, 0, 2);
    channel->setValue(0x99, 0, 7);   // no such RID
    ASSERT_TRUE(channel->evaluate());
    // Field 0 writes 12 34, field 1 replaces byte 1 with 56, and the zero word of field 2 then
    // clears bytes 1 and 2.
    EXPECT_EQ(channel->data(), (Frame{0x12, 0x00, 0x00}));
}

TEST_F(CanTxTest, RecordsSetPeriodLengthAndBus)
{
    struct Case
    {
        std::uint16_t id;
        std::uint32_t value;
        std::uint32_t period;
        std::uint8_t length;
        bool taken;
    };
    const std::uint32_t periods[] = {2, 5, 10, 20, 50, 100, 200, 500, 1000};
    for (std::uint32_t code = 1; code <= 9; ++code) {
        CanTxOutput channel("", 0);
        record(channel, Rate, code);
        EXPECT_EQ(channel.periodMs(), periods[code - 1]) << code;
    }
    // Each case starts from a fresh channel, so 2000 ms and 8 bytes are also the defaults. Rate 0
    // is refused, whereas a length above 8 is accepted but leaves 8, and length 0 is valid.
    const Case cases[] = {
        {Rate, 10, 2000, 8, true}, {Rate, 0, 2000, 8, false}, {Dlc, 3, 2000, 3, true},
        {Dlc, 9, 2000, 8, true},   {Dlc, 200, 2000, 8, true},  {Dlc, 0, 2000, 0, true},
    };
    for (const Case& c : cases) {
        CanTxOutput channel("", 0);
        std::uint8_t payload[4];
        std::memcpy(payload, &c.value, 4);
        EXPECT_EQ(channel.setRecord(c.id, payload), c.taken) << c.id << " " << c.value;
        EXPECT_EQ(channel.periodMs(), c.period);
        EXPECT_EQ(channel.dataLength(), c.length);
    }
    CanTxOutput channel("", 0);
    record(channel, Port, 1);
    record(channel, ExtCode, 0xA291C0B3);
    // The receive channel differs: there a port record of 2 selects bus 1.
    EXPECT_EQ(channel.bus(), 1);   // taken as stored
    EXPECT_EQ(channel.identifier(), (CanIdentifier{false, 0xA291C0B3}));
}

TEST_F(CanTxTest, FirstFrameAfterThePeriodThenEveryPeriod)
{
    std::unique_ptr<CanTxOutput> channel = make({{10, 0}});
    record(*channel, Code, 0x6024);
    record(*channel, Dlc, 4);
    channel->init();
    channel->setValue(7, 0, 1);
    std::vector<std::uint32_t> sentAt;
    for (now = 1; now <= 6500; ++now) {
        const std::size_t before = bus.sent.size();
        channel->calculate();
        if (bus.sent.size() != before)
            sentAt.push_back(now);
    }
    // A frame goes out once more than the period has passed, and the next period counts from that
    // sending: 2001 - 0 and 4002 - 2001 both exceed 2000, hence the drift of 1 ms per frame.
    EXPECT_EQ(sentAt, (std::vector<std::uint32_t>{2001, 4002, 6003}));
    ASSERT_FALSE(bus.sent.empty());
    EXPECT_EQ(bus.sent[0].id, (CanIdentifier{true, 0x6024}));
    EXPECT_EQ(bus.sent[0].length, 4);
    EXPECT_EQ(bus.sent[0].period, 2000);
    EXPECT_EQ(bus.sent[0].data[0], 7);
    // A clock that went back starts the period anew.
    now = 10;
    // In unsigned arithmetic 10 - 6003 would wrap to a huge elapsed time and send at once. Instead
    // counting restarts at 10, so 2011 is the first time past the period.
    EXPECT_FALSE(channel->calculate());
    now = 2011;
    EXPECT_TRUE(channel->calculate());
    // Destroying the channel withdraws its frame from the bus, so the bus has to outlive the
    // channel.
    channel.reset();
    ASSERT_EQ(bus.removed.size(), 1u);
    EXPECT_EQ(bus.removed[0].id, (CanIdentifier{true, 0x6024}));
}

TEST_F(CanTxTest, WaitingForAllInputsHoldsTheFirstFrame)
{
    std::unique_ptr<CanTxOutput> channel = make({{10, 0}, {11, 1}});
    record(*channel, WaitAll, 1);
    record(*channel, Rate, 1);
    channel->init();
    channel->setValue(1, 0, 1);
    // With a period of 2 ms the frame would have been due at 3; only the missing second input
    // holds it back.
    for (now = 1; now < 50; ++now)
        channel->calculate();
    EXPECT_TRUE(bus.sent.empty());
    channel->setValue(2, 0, 2);
    // The loop left the clock at 50. The period ran on during the wait, so the frame leaves in the
    // very pass that follows the last input.
    channel->calculate();
    ASSERT_EQ(bus.sent.size(), 1u);
    EXPECT_EQ(bus.sent[0].data, (Frame{1, 2}));
}

// Through the real manager: bus 2 and a disabled bus refuse, and the frame is offered again.
TEST_F(CanBusTest, TransmitChannelFramesAreRetriedUntilABusTakesThem)
{
    useManager(4, 0);
    CanTxOutput channel("", 0);
    record(channel, Count, 1);
    // The zero word needs no input, so the channel can send without a source.
    record(channel, Encoding, 17);
    record(channel, Rate, 1);
    record(channel, Code, 0x6024);
    for (const std::uint32_t port : {2u, 1u}) {
        record(channel, Port, port);
        channel.init();
        now = 100;
        EXPECT_FALSE(channel.calculate()) << port;
        now = 101;
        EXPECT_FALSE(channel.calculate()) << port;
    }
    // No init follows, so the new bus number takes effect at the next offer. A refusal starts no
    // new period either, otherwise the call at 102 would still be too early.
    record(channel, Port, 0);
    now = 102;
    EXPECT_TRUE(channel.calculate());
    // A frame the manager has taken reaches the host only after it is scheduled and then drained.
    manager->transmitSchedule(102);
    manager->transmitDrain(103);
    ASSERT_EQ(fake.canTransmits().size(), 1u);
    // The stored word 0x6024 unpacks to this: 0x24 times 8 is 0x120, and the top three bits of
    // 0x60 add 3.
    EXPECT_EQ(fake.canTransmits()[0].identifier, 0x123u);
    EXPECT_EQ(fake.canTransmits()[0].bus, 0);
}

}   // namespace
