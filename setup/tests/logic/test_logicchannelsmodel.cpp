// The lists of the logic channels tab and the notifications tab: the name column, the two
// alarm LED check columns with and without an LED setup, their cell flags by channel kind.
#include "logic/setup_logicchannelsmodel.h"
#include "logic/test_logicfixture.h"

#include "leds/setup_ledsetup.h"

#include "document/setup_channelfilterflags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ItemPtr = kelm::RCPtr<SetupItem>;

// Tests the two proxies that turn a filtered channel list into the columns of a tab. The fixture
// makes two logic channels and one notification, and two source lists: one with the logic
// channels, and one that also takes in the notification, so that both kinds can be compared in the
// same proxy. LED columns come and go with setLedSetup(), and ticking a cell is checked in the LED
// setup itself as well as through the proxy.
class LogicChannelsModelTest : public LogicTest
{
protected:
    LogicChannelsModelTest()
    {
        first = logic("L1");
        second = logic("L2");
        note = notification("N1");
        logicList = model().channelFilterModel(ChannelFilterFlag::Alarm);
        bothList = model().channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::Alarm) | ChannelFilterFlag::ErrorString);
        // The history is cleared last, so the three channels made above do not count as steps.
        m_history.clearUndo();
    }

    // The cast is to a reference, so an LED setup of another type throws std::bad_cast instead of
    // giving a null pointer.
    LEDSetup& leds() { return dynamic_cast<LEDSetup&>(model().ledSetup()); }
    // The row is looked up through the list, so the tests do not depend on how the list sorts its
    // channels.
    int rowOf(ChannelFilterModel& list, const ItemPtr& item) { return list.indexOf(channel(item)).row(); }

    ItemPtr first;
    ItemPtr second;
    ItemPtr note;
    kelm::RefCountedGuardedPtr<ChannelFilterModel> logicList;
    kelm::RefCountedGuardedPtr<ChannelFilterModel> bothList;
};

} // namespace

TEST_F(LogicChannelsModelTest, TheNameColumnAloneUntilAnLedSetupWithAlarmLeds)
{
    LogicChannelsModelProxy proxy;
    proxy.setSourceModel(logicList.get());
    ASSERT_EQ(proxy.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(proxy.columnTitle(0, kelm::ModelIndex::invalid()), L"Logic Channels");
    ASSERT_EQ(proxy.rowCount(), logicList->rowCount());
    EXPECT_EQ(proxy.displayText(kelm::ModelIndex(rowOf(*logicList, first), 0), kelm::ValueRole::DisplayText), L"L1");

    // A changed signal with an empty selection stands for the whole model. The number of columns
    // changes with the LED setup, so each of the two calls below must send exactly one.
    int resets = 0;
    proxy.changed.connect([&](const kelm::ModelSelection& selection, const kelm::Model*) {
        if (selection.isEmpty())
            ++resets;
    });
    // Without alarm LEDs in the set the columns would not be expected, so this is checked first.
    ASSERT_TRUE(leds().ledSet().has_alarm_leds);
    proxy.setLedSetup(&leds());
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(proxy.columnCount(kelm::ModelIndex::invalid()), 3);
    EXPECT_EQ(proxy.columnTitle(1, kelm::ModelIndex::invalid()), L"Left: Yellow");
    EXPECT_EQ(proxy.columnTitle(2, kelm::ModelIndex::invalid()), L"Right: Red");

    proxy.setLedSetup(nullptr);
    EXPECT_EQ(proxy.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(resets, 2);
}

TEST_F(LogicChannelsModelTest, TickingAnLedCellMakesTheChannelATriggerOfThatLed)
{
    LogicChannelsModelProxy proxy;
    proxy.setSourceModel(bothList.get());
    proxy.setLedSetup(&leds());
    const int logicRow = rowOf(*bothList, first);
    const int noteRow = rowOf(*bothList, note);
    ASSERT_GE(logicRow, 0);
    ASSERT_GE(noteRow, 0);
    // Column 0 is the name, so the left LED is column 1 and the right one column 2.
    const kelm::ModelIndex left(logicRow, 1);
    const kelm::ModelIndex right(logicRow, 2);
    EXPECT_EQ(proxy.flags(left), LogicChannelsModelProxy::LedCellFlags);
    // The LED cells exist in a notification's row too, but with flags 0, so they offer nothing to
    // tick.
    EXPECT_EQ(proxy.flags(kelm::ModelIndex(noteRow, 1)), 0);
    EXPECT_EQ(proxy.flags(kelm::ModelIndex(noteRow, 2)), 0);
    EXPECT_FALSE(proxy.data(left, kelm::ValueRole::CheckState).toBool());

    EXPECT_TRUE(proxy.setData(left, kelm::ValueRole::CheckState, kelm::Variant(true)));
    EXPECT_EQ(lastStep(), "Edit LED Triggers");
    EXPECT_TRUE(proxy.data(left, kelm::ValueRole::CheckState).toBool());
    // The two LEDs are independent: ticking the left cell leaves the right one clear.
    EXPECT_FALSE(proxy.data(right, kelm::ValueRole::CheckState).toBool());
    // This asks the LED setup directly, so the tick is known to have reached it and not just the
    // proxy.
    EXPECT_TRUE(leds().isAlarmLedInput(LEDSetup::AlarmLedLeft, channel(first)));

    EXPECT_TRUE(proxy.setData(left, kelm::ValueRole::CheckState, kelm::Variant(false)));
    EXPECT_FALSE(leds().isAlarmLedInput(LEDSetup::AlarmLedLeft, channel(first)));
}

TEST_F(LogicChannelsModelTest, WithoutAnLedSetupTheStateReadsFalseAndSettingChangesNothing)
{
    LogicChannelsModelProxy proxy;
    proxy.setSourceModel(logicList.get());
    proxy.setLedSetup(&leds());
    // A cell editor built while the LED columns were there outlives them: its functions ask
    // the proxy, which holds no LED setup once the tab let it go.
    const ChannelListTraits::Column left = proxy.traits().columns()[1];
    proxy.setLedSetup(nullptr);
    // The revision is taken after the LED setup is gone, so a difference could come only from the
    // calls below.
    const std::int64_t revision = model().revision();
    kelm::GuardedPtr<Channel> target = channel(first);
    // The column was copied while it existed, so its functions can still be called. The setter
    // reports false and must write nothing, although the LED setup itself is still in the model.
    EXPECT_FALSE(left.setters.at(kelm::ValueRole::CheckState)(target, kelm::Variant(true)));
    EXPECT_FALSE(left.values.at(kelm::ValueRole::CheckState)(target).toBool());
    EXPECT_EQ(model().revision(), revision);
    EXPECT_EQ(m_history.undoPosition(), 0u);
    EXPECT_FALSE(leds().isAlarmLedInput(LEDSetup::AlarmLedLeft, target));
}

TEST_F(LogicChannelsModelTest, TheNotificationsListHasOneColumn)
{
    NotificationsModelProxy proxy;
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> notes =
        model().channelFilterModel(ChannelFilterFlag::ErrorString);
    proxy.setSourceModel(notes.get());
    ASSERT_EQ(proxy.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(proxy.columnTitle(0, kelm::ModelIndex::invalid()), L"Notification Channel");
    // The filter leaves out L1 and L2, so the one row is the notification and its index can be
    // written as 0.
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.displayText(kelm::ModelIndex(0, 0), kelm::ValueRole::DisplayText), L"N1");
}
