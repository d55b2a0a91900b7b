// The four channel-wide settings of a logic channel: binding, the setters with their undo
// names and stored widths, the seconds they take and the bounds of those widths.
#include "logic/setup_logicchannelinfo.h"
#include "logic/test_logicfixture.h"

#include "testsupport_kelm.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using testsupport::thrownMessage;

namespace {

// Drives LogicChannelInfo on a logic channel "L1" that is built anew for each test, and compares
// what it reports with the raw values in the store. The latch lies in the channel item, whereas
// the two times lie in the first condition row as whole milliseconds, 16 bits for the pre-delay
// and 32 for the retrigger time. Binding reads these values into the info object, and the setters
// write them back under a named undo step or into a step that is already open. The conversion from
// seconds is tested alone at the end.
class LogicChannelInfoTest : public LogicTest
{
protected:
    LogicChannelInfoTest()
    {
        item = logic("L1");
        // Building the channel must not count, so that the tests can compare undo positions from
        // 0.
        m_history.clearUndo();
    }

    kelm::RCPtr<SetupItem> first() { return row(item, 0); }

    kelm::RCPtr<SetupItem> item;
};

} // namespace

TEST_F(LogicChannelInfoTest, BindingReadsTheStoredValuesFromTheItemsThatExist)
{
    // An info without a channel answers with empty values and zeros and does not throw.
    LogicChannelInfo unbound;
    EXPECT_FALSE(unbound.channel());
    EXPECT_FALSE(unbound.sensorItem());
    EXPECT_TRUE(unbound.channelName().empty());
    EXPECT_FALSE(unbound.channelItem());
    EXPECT_FALSE(unbound.firstCondition());
    EXPECT_FALSE(unbound.latch());
    EXPECT_FALSE(unbound.hasRetrigger());
    EXPECT_DOUBLE_EQ(unbound.preDelayTime(), 0.0);

    // The values are stored before the info is bound, because binding is what reads them. Both
    // times get the largest number of their width: 65535 ms reads as 65.535 s.
    edit([&] {
        item->insertValueT(VID_LATCH, std::uint8_t{1});
        first()->insertValueT(VID_TIME_DELAY_MS, std::uint16_t{65535});
        first()->insertValueT(VID_LONG, std::uint32_t{4294967295u});
    });
    LogicChannelInfo info(channel(item));
    EXPECT_EQ(info.channelName(), L"L1");
    EXPECT_EQ(info.channelItem(), item);
    EXPECT_EQ(info.sensorItem(), sensorOf(item));
    EXPECT_EQ(info.firstCondition(), first());
    EXPECT_TRUE(info.latch());
    EXPECT_DOUBLE_EQ(info.preDelayTime(), 65.535);
    EXPECT_DOUBLE_EQ(info.retriggerTime(), 4294967.295);
    EXPECT_TRUE(info.hasRetrigger());

    // A channel without condition rows keeps what it read before for the times.
    const kelm::RCPtr<SetupItem> bare = logic("Bare");
    // Taking the row group out of the sensor leaves a channel with no place for the two times,
    // though its item still exists.
    edit([&] { sensorOf(bare)->removeChild(TID_GROUP, 0); });
    info.setChannel(channel(bare));
    EXPECT_FALSE(info.firstCondition());
    // The latch comes from the channel item, which is there, so it is read afresh as false, while
    // the times keep their old values.
    EXPECT_FALSE(info.latch());
    EXPECT_DOUBLE_EQ(info.preDelayTime(), 65.535);

    // A deleted channel empties the sensor item and keeps the three values.
    const kelm::GuardedPtr<Channel> doomed = channel(item);
    // Binding to L1 again loads its latch and times, which are the values expected to survive
    // below.
    info.setChannel(doomed);
    edit([&] { doomed->remove(); });
    // The guarded pointer becomes null when the channel is removed, so the next call binds to no
    // channel at all.
    ASSERT_FALSE(doomed);
    info.setChannel(doomed);
    EXPECT_FALSE(info.sensorItem());
    EXPECT_FALSE(info.channelItem());
    EXPECT_TRUE(info.latch());
    EXPECT_DOUBLE_EQ(info.preDelayTime(), 65.535);
    EXPECT_DOUBLE_EQ(info.retriggerTime(), 4294967.295);
}

TEST_F(LogicChannelInfoTest, AChannelOfAnotherKindIsRefusedAfterThePointersAreReplaced)
{
    const kelm::RCPtr<SetupItem> scalar = output("Scalar");
    LogicChannelInfo info(channel(item));
    EXPECT_EQ(thrownMessage([&] { info.setChannel(channel(scalar)); }), L"LogicChannelInfo: Expected a logic channel");
    // The exception comes after the switch. A caller that catches it holds an info that points to
    // the refused channel and its sensor, not to the one bound before.
    EXPECT_EQ(info.channel().get(), channel(scalar).get());
    EXPECT_EQ(info.sensorItem(), sensorOf(scalar));
}

TEST_F(LogicChannelInfoTest, EachSetterWritesItsWidthUnderItsNamedStep)
{
    LogicChannelInfo info(channel(item));
    struct Case
    {
        const char* what;
        std::function<void()> set;
        std::function<bool()> stored;
        std::string step;
    };
    // Milliseconds are cut, not rounded: 1.2345 s is 1234.5 ms and is stored as 1234, and 0.0005 s
    // becomes 0, which counts as no retrigger. 5e6 s would be 5,000,000,000 ms and stops at
    // 4294967295.
    const Case cases[] = {
        {"pre-delay 1.2345 s", [&] { info.setPreDelayTime(1.2345); },
         [&] { return first()->storedValueTP<std::uint16_t>(VID_TIME_DELAY_MS) == 1234; },
         "Set logic channel pre-delay time (L1)"},
        {"retrigger 2.5 s", [&] { info.setRetriggerTime(2.5); },
         [&] { return first()->storedValueTP<std::uint32_t>(VID_LONG) == 2500u; },
         "Set logic channel retrigger time (L1)"},
        {"retrigger 0.0005 s", [&] { info.setRetriggerTime(0.0005); },
         [&] { return first()->storedValueTP<std::uint32_t>(VID_LONG) == 0u && !info.hasRetrigger(); },
         "Set logic channel retrigger time (L1)"},
        {"latch on", [&] { info.setLatch(true); },
         [&] { return item->storedValueTP<std::uint8_t>(VID_LATCH) == 1 && info.latch(); },
         "Set logic channel 'L1' latch = true"},
        {"latch off", [&] { info.setLatch(false); },
         [&] { return item->storedValueTP<std::uint8_t>(VID_LATCH) == 0 && !info.latch(); },
         "Set logic channel 'L1' latch = false"},
        // Past the 16 bits: the largest delay, not the low bits of 70000 (4.464 s).
        {"pre-delay 70 s", [&] { info.setPreDelayTime(70.0); },
         [&] { return first()->storedValueTP<std::uint16_t>(VID_TIME_DELAY_MS) == 65535 && info.preDelayTime() == 65.535; },
         "Set logic channel pre-delay time (L1)"},
        {"pre-delay below 0", [&] { info.setPreDelayTime(-3.0); },
         [&] { return first()->storedValueTP<std::uint16_t>(VID_TIME_DELAY_MS) == 0; },
         "Set logic channel pre-delay time (L1)"},
        {"retrigger past 32 bits", [&] { info.setRetriggerTime(5e6); },
         [&] { return first()->storedValueTP<std::uint32_t>(VID_LONG) == 4294967295u; },
         "Set logic channel retrigger time (L1)"},
    };
    // The cases share one channel and their order matters. Each write must differ from the value
    // stored before it, because an identical write records no change and the position would not
    // rise by one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t before = m_history.undoPosition();
        c.set();
        EXPECT_TRUE(c.stored());
        EXPECT_EQ(m_history.undoPosition(), before + 1);
        EXPECT_EQ(lastStep(), c.step);
    }
}

TEST_F(LogicChannelInfoTest, EachCallOpensItsOwnStepWithoutComparingTheOldValue)
{
    LogicChannelInfo info(channel(item));
    info.setLatch(true);
    info.setLatch(false);
    info.setLatch(true);
    // Going back to an earlier value does not merge the steps: true, false, true are three
    // entries.
    EXPECT_EQ(m_history.undoPosition(), 3u);
    const std::vector<std::string> steps = history();
    // The indexes below count back from the end and are unsigned, so a shorter history would wrap
    // around.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[steps.size() - 3], "Set logic channel 'L1' latch = true");
    EXPECT_EQ(steps[steps.size() - 2], "Set logic channel 'L1' latch = false");
    // The same value again is written in a step of its own, which the history keeps only
    // when the store recorded a change: an identical write records none.
    info.setLatch(true);
    EXPECT_EQ(item->storedValueTP<std::uint8_t>(VID_LATCH), 1);
    // Even when nothing was recorded, the step must be closed, or later edits would end up in it.
    EXPECT_FALSE(model().undoHandler()->isInUndoMacro());
}

TEST_F(LogicChannelInfoTest, TheLatchResetChannelIsSourceSixtySevenAndACircleIsRefused)
{
    const kelm::RCPtr<SetupItem> reset = logic("R1");
    // R1 was made after the fixture had cleared the history, so it is cleared again.
    m_history.clearUndo();
    LogicChannelInfo info(channel(item));
    info.setLatchResetChannel(channel(reset));
    EXPECT_EQ(lastStep(), "Set logic channel 'L1' latch reset channel 'R1'");
    EXPECT_EQ(item->getReference(LatchResetReference), reset);
    ASSERT_TRUE(info.latchResetChannel());
    EXPECT_EQ(info.latchResetChannel()->name(), L"R1");

    // A null channel is a valid argument here: it clears reference 67 in a step of its own.
    info.setLatchResetChannel(kelm::GuardedPtr<Channel>());
    EXPECT_EQ(m_history.undoPosition(), 2u);
    EXPECT_EQ(lastStep(), "Clear logic channel 'L1' latch reset channel");
    EXPECT_FALSE(item->getReference(LatchResetReference));

    // R1 reading L1 as an input and L1 reset by R1 would close a circle.
    conditions(reset).setInput(0, channel(item));
    ASSERT_EQ(reset->getReference(1), item);
    // The position is compared loosely after the refusal: the failed call may leave one step or
    // none.
    const std::uint32_t before = m_history.undoPosition();
    EXPECT_EQ(thrownMessage([&] { info.setLatchResetChannel(channel(reset)); }),
              L"Can't set a source channel that would cause a circular reference");
    ASSERT_NE(model().undoHandler(), nullptr);
    // The exception must not leave the macro open, since edits made afterwards would then join the
    // failed step.
    EXPECT_FALSE(model().undoHandler()->isInUndoMacro());
    EXPECT_FALSE(item->getReference(LatchResetReference));
    EXPECT_LE(m_history.undoPosition(), before + 1);
}

TEST_F(LogicChannelInfoTest, InsideAnOpenStepTheSettersJoinItAndNameNothing)
{
    LogicChannelInfo info(channel(item));
    {
        const kelm::SetupUndoScope step(model(), kelm::String(L"Outer"));
        info.setPreDelayTime(0.5);
        info.setLatch(true);
    }
    // The position is read after the scope has closed. The names the two setters would have used
    // alone do not appear.
    EXPECT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(lastStep(), "Outer");
    EXPECT_EQ(first()->storedValueTP<std::uint16_t>(VID_TIME_DELAY_MS), 500);
}

TEST(LogicTimeMilliseconds, TruncatesTowardZeroAndHoldsToTheWidth)
{
    struct Case
    {
        double seconds;
        std::uint64_t maximum;
        std::uint64_t expected;
    };
    // The bounds themselves must come out exactly, so 65.535 gives 65535 and not 65534, and the
    // next millisecond stays at the maximum. Negative values and NaN give 0. Converting a double
    // such as 1e300 straight to an integer is undefined in C++, so the limits have to be applied
    // before the conversion.
    const Case cases[] = {
        {1.2345, 65535, 1234}, {0.0005, 65535, 0},  {65.535, 65535, 65535},   {65.536, 65535, 65535},
        {-0.5, 65535, 0},      {1e300, 65535, 65535}, {std::numeric_limits<double>::quiet_NaN(), 65535, 0},
        {4294967.295, 4294967295u, 4294967295u}, {4294967.296, 4294967295u, 4294967295u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logicTimeMilliseconds(c.seconds, c.maximum), c.expected) << c.seconds;
}
