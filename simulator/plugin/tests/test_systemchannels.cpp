/*
 * Each test builds a channel from its type code in a Rig, sets it up through numbered records and
 * runs passes, with a Display supplying the faked firmware data that the channel reads. A pass
 * returns whether the channel published, and the rig's gauge keeps the value and its time. Nearly
 * every table separates two outcomes that are easily confused: publishing a zero and publishing
 * nothing. The Display has to be in place before the pass, since the channels take their data from
 * it.
 */
#include "systemchannels_fixture.h"

#include "channels/vzve9_systemvalues.h"
#include "system/vzve9_logmemory.h"
#include "system/vzve9_standins.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace {

using systemtest::Display;
using systemtest::Rig;
using systemtest::wordRecord;

// Selects the input, field, speed number or log figure, depending on the channel.
// DisplayInfoOutput refuses this record and takes its figure from the next one.
constexpr std::uint16_t IdNumberRecord = 1029;
constexpr std::uint16_t DisplayInfoTypeRecord = 8025;

// The number is decoded by range: below 16 it is a word index, otherwise its high byte names a
// switch word and its low byte a bit, so 0x61F is name 6, bit 31. Inputs 1000 to 1003 would fall
// under name 3, which names no word, so they must be picked out before that split. 1004 is 0x3EC
// and gets no such treatment, hence its 0.
TEST(A2DOutput, ReadsInputsInTheOrderOfItsCases)
{
    Display display;
    auto& in = display.data;
    in.inputRecord.words[0] = -1;
    in.inputRecord.words[15] = 1234;
    // The published time is this stamp for every case, switches and unknown inputs included.
    in.inputRecord.stamp = 77;
    in.switchRecord[0] = 1u << 3;
    in.switchRecord[1] = 0;
    in.switchRecord[2] = 1u << 31;
    in.switchRecord[4] = 1u << 7;
    const struct
    {
        std::uint16_t input;
        double want;
    } cases[] = {
        {0, 65535},         // a negative word reads unsigned
        {15, 1234},
        {16, 0},            // neither a word nor a switch
        {1027, 1},          // word name 4 = switch word 0, bit 3
        {1026, 0},
        {0x61F, 1},         // word name 6 = word 2, bit 31
        {0x807, 1},         // word name 8 = word 4, bit 7
        {0x903, 0},         // word name 9 names no word
        {0x303, 0},         // nor does 3
        {1000, 1},          // word 1 is 0, inverted: bits 24 to 27 read 1
        {1003, 1},
        {1004, 0},
        {999, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        Rig rig(vzve9::A2DOutput::TypeCode, {});
        ASSERT_TRUE(wordRecord(*rig.channel, IdNumberRecord, c.input));
        ASSERT_TRUE(rig.channel->init());
        // The Display is shared by all cases, so the flag left at 1 by the previous round must be
        // lowered again. Without fresh inputs a pass has to stay silent rather than publish a
        // zero.
        display.state.inputSampler.freshInputs = 0;
        EXPECT_FALSE(rig.pass());
        EXPECT_TRUE(rig.gauge.values.empty());
        display.state.inputSampler.freshInputs = 1;
        ASSERT_TRUE(rig.pass());
        EXPECT_DOUBLE_EQ(rig.shown(), c.want);
        EXPECT_EQ(rig.gauge.values.back().time, 77u);
        // Two passes ran, but only the one with fresh inputs may reach the consumer.
        ASSERT_EQ(rig.consumer.received.size(), 1u);
    }
    // Without the inverted flag the same switches read as they are.
    in.invertedSwitches = 0;
    // Input 1000 + n reads bit 24 + n, so bit 25 belongs to 1001 and leaves 1000 at 0.
    in.switchRecord[1] = 1u << 25;
    Rig rig(vzve9::A2DOutput::TypeCode, {});
    ASSERT_TRUE(wordRecord(*rig.channel, IdNumberRecord, 1001));
    ASSERT_TRUE(rig.pass());
    EXPECT_DOUBLE_EQ(rig.shown(), 1.0);
    // The same channel takes a new number between passes, without another init. The fresh flag is
    // still set from the loop, so a pass does not use it up.
    ASSERT_TRUE(wordRecord(*rig.channel, IdNumberRecord, 1000));
    ASSERT_TRUE(rig.pass());
    EXPECT_DOUBLE_EQ(rig.shown(), 0.0);
}

// A field past the end of the list still publishes, as 0. Only an inactive source silences the
// channel.
TEST(CommsOutput, PublishesAFieldOfAnActiveSource)
{
    Display display;
    display.serial.fields = {10, 20, 30};
    display.serial.time = 900;
    Rig rig(vzve9::CommsOutput::TypeCode, {});
    const struct
    {
        std::uint16_t field;
        double want;
    } cases[] = {{0, 10}, {2, 30}, {3, 0}, {0xFFFF, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(wordRecord(*rig.channel, IdNumberRecord, c.field));
        ASSERT_TRUE(rig.pass()) << c.field;
        EXPECT_DOUBLE_EQ(rig.shown(), c.want) << c.field;
        EXPECT_EQ(rig.gauge.values.back().time, 900u);
    }
    display.serial.active = false;
    EXPECT_FALSE(rig.pass());
    // This rig published in the loop above, so an empty list also shows that each pass drops the
    // values of the one before.
    EXPECT_TRUE(rig.gauge.values.empty());
}

// An input may be up to 250 ms old: stamped 1000, it still counts at 1250 and is stale at 1251.
// The stale zero is published, not withheld.
TEST(SpeedOutput, AStaleInputReadsZeroAndIsCleared)
{
    Display display;
    display.speeds[0] = {40, 0};
    display.speeds[2] = {77, 1000};
    Rig third(vzve9::SpeedOutput::TypeCode, {});
    ASSERT_TRUE(wordRecord(*third.channel, IdNumberRecord, 3));
    display.state.millisecondCounter = 1250;
    ASSERT_TRUE(third.pass());
    EXPECT_DOUBLE_EQ(third.shown(), 77.0);
    EXPECT_EQ(third.gauge.values.back().time, 1000u);
    display.state.millisecondCounter = 1251;
    ASSERT_TRUE(third.pass());
    EXPECT_DOUBLE_EQ(third.shown(), 0.0);
    // The zero is written back to the shared table, so later readers of that input see it too.
    // Number 3 is entry 2, as numbers count from 1.
    EXPECT_EQ(display.speeds[2].value, 0u);
    // Numbers outside 1 to 4 select the first input.
    for (const std::uint16_t number : {0, 5, 0xFFFF}) {
        Rig rig(vzve9::SpeedOutput::TypeCode, {});
        ASSERT_TRUE(wordRecord(*rig.channel, IdNumberRecord, number));
        // Refilled in each round with a stamp 51 ms old, well inside the limit, so only the number
        // decides the result.
        display.speeds[0] = {40, 1200};
        ASSERT_TRUE(rig.pass());
        EXPECT_DOUBLE_EQ(rig.shown(), 40.0) << number;
    }
}

// A missing table means no publication at all, unlike a stale entry, which gives 0.
TEST(SpeedOutput, PublishesNothingWithoutASpeedTable)
{
    Display display(false);
    Rig rig(vzve9::SpeedOutput::TypeCode, {});
    EXPECT_FALSE(rig.pass());
    EXPECT_TRUE(rig.gauge.values.empty());
}

TEST(LogInfoOutput, GivesTheFiguresOfTheLogMemory)
{
    Display display;
    display.log.status = 5;
    // Half of the 204672 capacity is free, so figure 3 is 102336 * 100 / 204672 = 50 percent used.
    // An unknown figure such as 4 publishes 0.
    display.log.free = 204672 - 102336;
    display.state.millisecondCounter = 321;
    const struct
    {
        std::uint16_t figure;
        double want;
    } cases[] = {{0, 5}, {1, 204672}, {2, 102336}, {3, 50}, {4, 0}};
    for (const auto& c : cases) {
        Rig rig(vzve9::LogInfoOutput::TypeCode, {});
        ASSERT_TRUE(wordRecord(*rig.channel, IdNumberRecord, c.figure));
        ASSERT_TRUE(rig.pass());
        EXPECT_DOUBLE_EQ(rig.shown(), c.want) << c.figure;
        EXPECT_EQ(rig.gauge.values.back().time, 321u);
    }
    // A free count beyond the capacity is nothing used, not a wrapped figure.
    display.log.free = 300000;
    Rig used(vzve9::LogInfoOutput::TypeCode, {});
    ASSERT_TRUE(wordRecord(*used.channel, IdNumberRecord, 3));
    ASSERT_TRUE(used.pass());
    EXPECT_DOUBLE_EQ(used.shown(), 0.0);
    display.log.fitted = false;
    EXPECT_FALSE(used.pass());
    // The display's own log memory is fitted, whatever it holds.
    vzve9::FlashDevice flash;
    vzve9::LogMemory fitted(flash, nullptr, nullptr, display.state);
    EXPECT_TRUE(fitted.present());
}

TEST(DisplayInfoOutput, FigureZeroFollowsTheScreen)
{
    Display display;
    display.state.millisecondCounter = 40;
    const struct
    {
        std::uint16_t figure;
        bool publishes;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}};
    for (const auto& c : cases) {
        Rig rig(vzve9::DisplayInfoOutput::TypeCode, {});
        ASSERT_TRUE(wordRecord(*rig.channel, DisplayInfoTypeRecord, c.figure));
        display.screen = 7;
        ASSERT_EQ(rig.pass(), c.publishes) << c.figure;
        if (!c.publishes)
            continue;
        // Figures 1 and 2 read the minutes in use, which the plug-in's store holds as 0.
        EXPECT_DOUBLE_EQ(rig.shown(), c.figure == 0 ? 7.0 : 0.0);
        EXPECT_EQ(rig.gauge.values.back().time, 40u);
        // A second pass on the same channel must show the new screen, so the number may not be
        // cached.
        display.screen = 3;
        ASSERT_TRUE(rig.pass());
        EXPECT_DOUBLE_EQ(rig.shown(), c.figure == 0 ? 3.0 : 0.0);
    }
    Rig rig(vzve9::DisplayInfoOutput::TypeCode, {});
    // The refusal is reported by the record call itself.
    EXPECT_FALSE(wordRecord(*rig.channel, IdNumberRecord, 1));
}

// The cast tells event channels from the others, and its result must agree with isEventChannelCode
// for every code listed.
TEST(SystemChannels, TheFactoryBuildsEachKindAndEventLoadsNone)
{
    Display display;
    const struct
    {
        std::uint16_t code;
        bool event;
    } cases[] = {{3, false},   {28, false},  {47, false}, {49, false}, {216, false}, {238, false},
                 {20, true},   {21, true},   {22, true},  {23, true},  {24, true},   {25, true},
                 {27, true},   {41, true},   {217, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(vzve9::channelCodeKind(c.code), vzve9::ChannelCode::Built);
        EXPECT_EQ(vzve9::isEventChannelCode(c.code), c.event);
        const std::unique_ptr<vzve9::Output> channel = vzve9::ChannelFactory(c.code, nullptr, 4);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(dynamic_cast<vzve9::EventOutput*>(channel.get()) != nullptr, c.event);
        EXPECT_EQ(channel->channelIndex(), 4);
    }
}

TEST(SystemChannels, NothingIsPublishedWithoutTheFirmware)
{
    // No bridge installed: every kind that reads the firmware stays silent.
    for (const std::uint16_t code : {3, 28, 47, 216}) {
        Rig rig(code, {});
        EXPECT_FALSE(rig.pass()) << code;
    }
}

}   // namespace
