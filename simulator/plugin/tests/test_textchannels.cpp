// The text channels: bit-string names by first matching pattern, error messages cycling their
// active conditions with a value of their own placed into the text, and the status texts of a
// CAN bus and of the log memory, each with probe sources and a gauge that keeps every text.
#include "systemchannels_fixture.h"

#include "channels/vzve9_channelcan.h"
#include "channels/vzve9_textchannels.h"
#include "system/vzve9_channelbridge.h"
#include "system/vzve9_flashdevice.h"
#include "system/vzve9_logmemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using systemtest::Display;
using systemtest::realRecord;
using systemtest::wordRecord;
using systemtest::longRecord;

struct Text
{
    std::string text;
    std::uint32_t time;
    // Equality covers text and time together, so a test that compares whole entries also fails
    // when the right text carries the wrong moment.
    friend bool operator==(const Text&, const Text&) = default;
};

class TextGauge final : public RecordingGauge
{
public:
    // The untyped data is read as a zero-terminated string and copied at once, so what the channel
    // does with its buffer afterwards cannot alter an entry already kept.
    void setData(const void* data, std::uint32_t time) noexcept override
    {
        texts.push_back({static_cast<const char*>(data), time});
    }
    std::vector<Text> texts;
};

class TextConsumer final : public ProbeChannel
{
public:
    using ProbeChannel::ProbeChannel;
    void setData(const void* data, std::uint32_t time, std::uint16_t rid) noexcept override
    {
        texts.push_back({static_cast<const char*>(data), time});
        rids.push_back(rid);
    }
    std::vector<Text> texts;
    std::vector<std::uint16_t> rids;
};

bool textRecord(vzve9::Output& channel, std::uint16_t id, const std::string& text)
{
    // The pointer is good only for the caller's statement, because a literal argument becomes a
    // temporary string. A channel that needs the text later has to copy it during setRecord.
    return channel.setRecord(id, text.c_str());
}

// A text channel of a type code with probe sources on the RIDs given, shown by a text gauge
// and feeding a text consumer on RID 5.
struct TextRig
{
    // The inputs get their full number here and must not grow afterwards: the channel is handed
    // the address of each element, and a reallocation would leave it with dangling pointers.
    TextRig(std::uint16_t typeCode, std::vector<std::uint16_t> rids)
        : channel(vzve9::ChannelFactory(typeCode, nullptr, 3)), inputs(rids.size())
    {
        for (std::size_t i = 0; i < rids.size(); ++i) {
            channel->addSource(&inputs[i], rids[i]);
            // The link is made in both directions under the same RID: the channel knows its
            // source, and the source knows where to deliver. The RID is therefore how the channel
            // tells a value from a condition.
            inputs[i].addConsumer(channel.get(), 0, rids[i]);
        }
        channel->addGauge(&gauge, 0, 1);
        channel->addConsumer(&consumer, 0, 5);
    }
    // Runs the source alone. The channel's own work waits for pass(), so several sources can be
    // given values before one pass sees them together. The index is the position in the
    // constructor's RID list, not the RID.
    void give(std::size_t i, double value, std::uint32_t time)
    {
        inputs[i].emit(value, time);
        inputs[i].calculate();
    }
    bool pass()
    {
        channel->prepare();
        return channel->calculate();
    }
    // The marker keeps "no text was ever sent" apart from an empty text, which is a valid result
    // for bit strings and error messages.
    std::string shown() const { return gauge.texts.empty() ? "<none>" : gauge.texts.back().text; }

    std::unique_ptr<vzve9::Output> channel;
    std::vector<ProbeChannel> inputs;
    TextGauge gauge;
    TextConsumer consumer{"consumer", 9};
};

// ---- bit string

TEST(BitStringOutput, FirstEntryWhoseBitsAreAllSetNamesTheValue)
{
    Display display;
    TextRig rig(vzve9::BitStringOutput::TypeCode, {1});
    vzve9::Output& c = *rig.channel;
    // The count comes first because it sizes the tables. Texts and masks are then paired by
    // arrival: the first mask belongs to "BOTH", the second to "ONE", the third to "HIGH".
    ASSERT_TRUE(wordRecord(c, 1041, 3));
    ASSERT_TRUE(textRecord(c, 1007, "BOTH"));
    ASSERT_TRUE(textRecord(c, 1007, "ONE"));
    ASSERT_TRUE(textRecord(c, 1007, "HIGH"));
    ASSERT_TRUE(wordRecord(c, 1048, 0x03));
    ASSERT_TRUE(wordRecord(c, 1048, 0x01));
    // A 32-bit mask continues the table that the two 16-bit masks began, so it becomes the third
    // entry. The cast is there because the helper takes a signed number.
    ASSERT_TRUE(longRecord(c, 10016, static_cast<std::int32_t>(0x80000000u)));
    ASSERT_TRUE(c.init());
    // No value yet: nothing to say.
    EXPECT_FALSE(rig.pass());

    // An entry matches when value & mask equals mask, and the earliest match wins. 7 & 3 is 3, so
    // 7 is "BOTH"; 2 lacks bit 0 and matches nothing; 0x80000001 fits "ONE" and "HIGH" and takes
    // the earlier. -1 counts as all bits set. 2.9 is cut to 2, since rounding to 3 would give
    // "BOTH". NaN matches nothing.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{3, "BOTH"}, {7, "BOTH"}, {1, "ONE"}, {2, ""}, {0x80000001u, "ONE"}, {0x80000000u, "HIGH"},
                 {-1, "BOTH"}, {2.9, ""}, {std::nan(""), ""}};
    std::uint32_t t = 100;
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.value);
        // A new time for each case proves that the last entry came from this pass. Cases without a
        // match still deliver an empty text.
        rig.give(0, cs.value, ++t);
        ASSERT_TRUE(rig.pass());
        EXPECT_EQ(rig.gauge.texts.back(), (Text{cs.text, t}));
        EXPECT_EQ(rig.consumer.texts.back(), (Text{cs.text, t}));
        EXPECT_EQ(rig.consumer.rids.back(), 5);
    }
}

TEST(BitStringOutput, UnchangedValueMovesOnlyTheTime)
{
    Display display;
    TextRig rig(vzve9::BitStringOutput::TypeCode, {1});
    vzve9::Output& c = *rig.channel;
    wordRecord(c, 1041, 1);
    textRecord(c, 1007, "ON");
    wordRecord(c, 1048, 1);
    ASSERT_TRUE(c.init());
    rig.give(0, 1, 500);
    rig.pass();
    rig.give(0, 1, 800);
    rig.pass();
    // The second pass reports the same text again with the time of the new value, so an unchanged
    // text is not held back here.
    EXPECT_EQ(rig.gauge.texts, (std::vector<Text>{{"ON", 500}, {"ON", 800}}));
}

TEST(BitStringOutput, RecordsOutsideTheCountAreIgnored)
{
    Display display;
    TextRig rig(vzve9::BitStringOutput::TypeCode, {1});
    vzve9::Output& c = *rig.channel;
    // Before the count there are no tables to fill.
    textRecord(c, 1007, "EARLY");
    wordRecord(c, 1048, 0);
    wordRecord(c, 1041, 2);
    EXPECT_EQ(rig.channel->sources().size(), 1u);
    // One character more than a signed 16-bit length can hold. The text has to come back whole
    // below.
    const std::string longText(32768, 'x');
    textRecord(c, 1007, "A");
    textRecord(c, 1007, longText);
    textRecord(c, 1007, "EXTRA");
    // Of the masks 4, 0 and 1 the count of 2 keeps the first two. Value 1 lacks the bit of mask 4
    // and so falls through to the second entry, the long text.
    wordRecord(c, 1048, 4);
    wordRecord(c, 1048, 0);
    wordRecord(c, 1048, 1);
    auto& bits = dynamic_cast<vzve9::BitStringOutput&>(c);
    EXPECT_EQ(bits.textsRead(), 2);
    EXPECT_EQ(bits.masksRead(), 2);
    ASSERT_TRUE(c.init());
    rig.give(0, 1, 10);
    rig.pass();
    // Mask 0 has no bit that could be missing: it names every value the first entry does not.
    EXPECT_EQ(rig.shown(), longText);
    // A new count restarts both tables.
    wordRecord(c, 1041, 0);
    EXPECT_EQ(bits.textsRead(), 0);
}

// ---- error messages

struct ErrorRig : TextRig
{
    // The cast to a reference throws std::bad_cast if the factory built another type, so a wrong
    // type code fails the test instead of giving a null pointer.
    vzve9::ErrorOutput& as() { return dynamic_cast<vzve9::ErrorOutput&>(*channel); }
    // Message 0 "OIL @ BAR" with value RID 1, message 1 "WATER HOT"; conditions RID 68, 69.
    ErrorRig() : TextRig(vzve9::ErrorOutput::TypeCode, {1, 68, 69})
    {
        vzve9::Output& c = *channel;
        wordRecord(c, 1041, 2);
        textRecord(c, 1007, "OIL @ BAR");
        textRecord(c, 1007, "WATER HOT");
        textRecord(c, 1016, "##.#");
        textRecord(c, 1016, "");
        realRecord(c, 12001, 1000.9);
        realRecord(c, 12002, 500);
        c.init();
    }
    // Passes every 100 ms from the display's clock for this long; the texts the gauge got in order
    // of change, each with the moment it first showed.
    std::vector<std::pair<std::uint32_t, std::string>> run(Display& display, std::uint32_t ms)
    {
        std::vector<std::pair<std::uint32_t, std::string>> changes;
        for (std::uint32_t i = 0; i < ms; i += 100) {
            // The clock moves before the pass, so a run started at 10000 makes its first pass at
            // 10100.
            display.state.millisecondCounter += 100;
            const std::size_t before = gauge.texts.size();
            pass();
            // The list starts empty in each run, so the first text sent is recorded even if an
            // earlier run had already shown it.
            if (gauge.texts.size() != before && (changes.empty() || changes.back().second != shown()))
                changes.emplace_back(display.state.millisecondCounter, shown());
        }
        return changes;
    }
};

TEST(ErrorOutput, TwoActiveConditionsAlternateByTheOnTime)
{
    Display display;
    display.state.millisecondCounter = 10000;
    ErrorRig rig;
    EXPECT_EQ(rig.as().onTime(), 1000u);
    rig.give(0, 4.54, 10000);
    rig.give(1, 1, 10000);
    rig.give(2, 1, 10000);
    const auto changes = rig.run(display, 3000);
    EXPECT_EQ(changes, (std::vector<std::pair<std::uint32_t, std::string>>{
                           {10100, "OIL 4.5 BAR"}, {11100, "WATER HOT"}, {12100, "OIL 4.5 BAR"}}));
    // A later value shows the next time its message comes round.
    rig.give(0, 7.0, 13000);
    // Message 0 has been on since 12100 with 4.5 and is not rewritten when 7.0 arrives. It gives
    // way at 13100 and picks up the new value on its return at 14100.
    EXPECT_EQ(rig.run(display, 2000), (std::vector<std::pair<std::uint32_t, std::string>>{
                                          {13100, "WATER HOT"}, {14100, "OIL 7.0 BAR"}}));
}

TEST(ErrorOutput, OneActiveConditionAlternatesWithTheEmptyTextByOnAndOffTimes)
{
    Display display;
    display.state.millisecondCounter = 10000;
    ErrorRig rig;
    rig.give(2, 1, 10000);
    const auto changes = rig.run(display, 3000);
    // The message stays for the 1000 ms on time and the empty text for the 500 ms off time: 10100,
    // 11100, 11600, 12600. The next change would fall at 13100, after the last pass at 13000.
    EXPECT_EQ(changes, (std::vector<std::pair<std::uint32_t, std::string>>{
                           {10100, "WATER HOT"}, {11100, ""}, {11600, "WATER HOT"}, {12600, ""}}));
}

TEST(ErrorOutput, MissingValueIsADashAndATimeFormatShowsTheTimeOfDay)
{
    Display display;
    display.state.millisecondCounter = 10000;
    ErrorRig rig;
    // The condition is set while the value source stays silent, so the placeholder has nothing to
    // format.
    rig.give(1, 1, 10000);
    rig.run(display, 100);
    EXPECT_EQ(rig.shown(), "OIL - BAR");

    TextRig clock(vzve9::ErrorOutput::TypeCode, {68});
    vzve9::Output& c = *clock.channel;
    wordRecord(c, 1041, 1);
    textRecord(c, 1007, "AT @!");
    textRecord(c, 1016, "HH:mm");
    c.init();
    // Minutes come before hours in this structure: 7 and 13 are shown as 13:07.
    const vzve9::ClockTime tod{7, 13, 0, 0, 0, 0, 0, 0};
    c.setTime(&tod, 10000, 0);
    clock.give(0, 1, 10000);
    display.state.millisecondCounter += 2000;
    clock.pass();
    EXPECT_EQ(clock.shown(), "AT 13:07!");
}

TEST(ErrorOutput, LastTextStaysForTheHoldTimeOnceNoConditionIsActive)
{
    Display display;
    display.state.millisecondCounter = 10000;
    ErrorRig rig;
    realRecord(*rig.channel, 1005, 3000);
    rig.give(2, 1, 10000);
    rig.run(display, 100);   // shown at 10100
    ASSERT_EQ(rig.shown(), "WATER HOT");
    rig.give(2, 0, 10200);
    const auto changes = rig.run(display, 4000);
    // The hold time counts from when the text first showed, 10100 + 3000 = 13100, not from the
    // condition's end at 10200. Meanwhile the text does not blink off after its on time. The entry
    // at 10200 is the run's first text, not a change on the display.
    EXPECT_EQ(changes, (std::vector<std::pair<std::uint32_t, std::string>>{{10200, "WATER HOT"}, {13100, ""}}));
    EXPECT_EQ(rig.as().current(), -1);
}

TEST(ErrorOutput, LongMessagesAndHostileRecordsStayInsideTheDisplayedText)
{
    Display display;
    display.state.millisecondCounter = 100000;
    TextRig rig(vzve9::ErrorOutput::TypeCode, {1, 68});
    vzve9::Output& c = *rig.channel;
    textRecord(c, 1007, "BEFORE THE COUNT");
    wordRecord(c, 1041, 1);
    // The text around the placeholder is 80 characters by itself, so it has to be cut whatever the
    // value adds.
    textRecord(c, 1007, std::string(40, 'a') + "@" + std::string(40, 'b'));
    textRecord(c, 1007, "ONE TOO MANY");
    textRecord(c, 1016, "#Q#");   // refused by the parser
    // Times that do not fit are clamped: infinity becomes the largest 32-bit number, NaN and
    // negative numbers become 0. Both times are 0 when the pass below runs, and a text must still
    // appear.
    realRecord(c, 12001, std::numeric_limits<double>::infinity());
    EXPECT_EQ(dynamic_cast<vzve9::ErrorOutput&>(c).onTime(), 0xFFFFFFFFu);
    realRecord(c, 12001, std::nan(""));
    EXPECT_EQ(dynamic_cast<vzve9::ErrorOutput&>(c).onTime(), 0u);
    realRecord(c, 12002, -5);
    EXPECT_EQ(dynamic_cast<vzve9::ErrorOutput&>(c).offTime(), 0u);
    c.init();
    // Written out in plain digits this value takes 301 characters, far more than the displayed
    // text holds.
    rig.give(0, 1e300, 1);
    rig.give(1, 1, 1);
    rig.pass();
    ASSERT_FALSE(rig.gauge.texts.empty());
    // The text is cut at 63 characters, and the 40 before the placeholder must survive unchanged.
    EXPECT_EQ(rig.shown().size(), 63u);
    EXPECT_EQ(rig.shown().substr(0, 40), std::string(40, 'a'));
}

// ---- status flags

class FakeBus final : public vzve9::CanChannelBus
{
public:
    // The status texts need just statusWord(), so the receiver and transmit calls refuse
    // everything.
    bool addReceiver(vzve9::Output*, vzve9::CanIdentifier, std::uint8_t, std::uint16_t) noexcept override
    {
        return false;
    }
    bool removeReceiver(vzve9::Output*, vzve9::CanIdentifier, std::uint8_t) noexcept override { return false; }
    bool setTransmit(vzve9::CanIdentifier, std::uint8_t, const std::uint8_t*, std::uint8_t,
                     std::uint16_t) noexcept override
    {
        return false;
    }
    bool removeTransmit(vzve9::CanIdentifier, std::uint8_t) noexcept override { return false; }
    // The mask keeps the index inside the two-element array for any bus number.
    std::uint16_t statusWord(std::uint8_t bus) const noexcept override { return status[bus & 1]; }
    std::uint16_t status[2] = {0, 0};
};

struct FlagRig : TextRig
{
    vzve9::FlagOutput& as() { return dynamic_cast<vzve9::FlagOutput&>(*channel); }
    // There are no sources: the status is polled in pass(). Since init() runs in this constructor,
    // a test must install the bus or system before it creates the rig.
    explicit FlagRig(std::uint16_t kind) : TextRig(vzve9::FlagOutput::TypeCode, {})
    {
        wordRecord(*channel, 1049, kind);
        channel->init();
    }
};

TEST(FlagOutput, BusStatusTextsGoOutOnceForEachChange)
{
    Display display;
    FakeBus bus;
    vzve9::setChannelCanBus(&bus);
    display.state.millisecondCounter = 700;
    FlagRig first(0), second(1);
    EXPECT_TRUE(first.as().started());
    EXPECT_TRUE(first.pass());
    // With no source to supply a time, the text carries the display's clock.
    EXPECT_EQ(first.gauge.texts, (std::vector<Text>{{"CAN 1 OK", 700}}));
    EXPECT_FALSE(first.pass());
    bus.status[0] = 0x06;
    display.state.millisecondCounter = 900;
    EXPECT_TRUE(first.pass());
    EXPECT_FALSE(first.pass());
    EXPECT_EQ(first.gauge.texts.back(), (Text{"CAN 1 BUS OFF", 900}));
    EXPECT_EQ(first.gauge.texts.size(), 2u);

    bus.status[1] = 0x06;
    second.pass();
    EXPECT_EQ(second.shown(), "CAN 2 BUS OFF");
    bus.status[1] = 0x80;
    second.pass();
    EXPECT_EQ(second.shown(), "CAN 2 Status unknown");
    // Only gauges are told.
    EXPECT_TRUE(first.consumer.texts.empty());
    EXPECT_TRUE(second.consumer.texts.empty());
    // The setter keeps a pointer to a local object, so it is cleared before the bus goes out of
    // scope. It also sets up the next case, a channel initialised without a bus.
    vzve9::setChannelCanBus(nullptr);

    FlagRig without(0);
    EXPECT_FALSE(without.as().started());
    EXPECT_FALSE(without.pass());
}

TEST(FlagOutput, LogTextsFollowTheLogMemoryAndEthernetSpeaksOnEveryPass)
{
    vzve9::SystemState state;
    vzve9::DataMgr data;
    vzve9::FlashDevice flash;
    systemtest::FakeSerialSource serial;
    vzve9::LogMemory log(flash, &data, &serial, state);
    vzve9::SystemChannelBridge bridge(state, &data, &serial, &log, nullptr, nullptr);
    vzve9::setChannelSystem(&bridge);
    vzve9::setChannelClock(&state.millisecondCounter);

    FlagRig logRig(3);
    EXPECT_TRUE(logRig.pass());
    EXPECT_EQ(logRig.shown(), "Logging stopped");
    EXPECT_FALSE(logRig.pass());
    const std::uint16_t codes[] = {0x0700, 0xFFFF};
    // The size is given in bytes, 4 for these two codes, not as a number of entries.
    log.setCodeList(codes, sizeof codes);
    log.start();
    EXPECT_TRUE(logRig.pass());
    EXPECT_EQ(logRig.shown(), "Logging running");

    FlagRig eth(4), other(7);
    EXPECT_TRUE(eth.pass());
    EXPECT_TRUE(eth.pass());
    // Unlike the bus and log texts, this one is sent again although nothing changed: two passes,
    // two entries.
    EXPECT_EQ(eth.gauge.texts.size(), 2u);
    EXPECT_EQ(eth.shown(), "ETH Not supported (SW)");
    EXPECT_FALSE(other.pass());
    EXPECT_TRUE(other.gauge.texts.empty());

    // The system and the clock point at locals of this test and have to be reset before it ends.
    // Clearing the system first also lets the next rig show that a log channel without one stays
    // silent.
    vzve9::setChannelSystem(nullptr);
    FlagRig noLog(3);
    EXPECT_FALSE(noLog.pass());
    vzve9::setChannelClock(nullptr);
}

TEST(FlagOutput, LogStatusTextsInTheirOrder)
{
    using L = vzve9::LogMemory;
    // Most rows add flags that must lose to the expected one, so a changed order of checks gives
    // another text. Overrun and Looped count only together with Running: without it, Worn wins
    // over Overrun and Stopped over Looped. Running also wins over Stopped, and no flags at all
    // gives the fallback text.
    const struct
    {
        std::uint32_t flags;
        const char* text;
    } cases[] = {
        {L::MemoryError | L::SetupError | L::Running, "LOG MEMORY ERROR"},
        {L::SetupError | L::UnknownPart, "LOG SETUP ERROR"},
        {L::UnknownPart | L::Full, "UNRECOGNISED FLASH PART"},
        {L::Full | L::Initialising | L::Running, "Log memory full"},
        {L::Initialising | L::Running, "Log initialising"},
        {L::Running | L::Overrun | L::SpaceLow, "LOG OVERRUN"},
        {L::Running | L::SpaceLow | L::Looped, "Log memory space low"},
        {L::Running | L::Looped | L::Worn, "Log looped"},
        {L::Running | L::Stopped, "Logging running"},
        {L::Worn | L::Stopped | L::Overrun, "Log memory worn"},
        {L::Stopped | L::Looped, "Logging stopped"},
        {0, "Unknown logging Status!"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(vzve9::logStatusText(c.flags), c.text) << c.flags;
}

}   // namespace
