// The Logic Channels and Notifications tabs over the logic tests' display: the empty lists
// without a setup, Add's kind of channel, the list's LED columns with and without alarm LEDs,
// the list's current channel in the editor, the forwarded sensor hooks, and the splitters'
// places kept under their four keys.
#include "test_logicwindowsfixture.h"

#include "editor/logic_logiceditor.h"
#include "editor/logic_logiceditorpagechannel.h"
#include "tabs/logic_logicfamilytab.h"

#include "lists/channeleditors_channellistpanel.h"
#include "settings_usersettings.h"

#include "logic/setup_alarmconditionlist.h"
#include "logic/setup_notificationmessages.h"

#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/layout/kelm_gui_wx_splitterlayout.h"

namespace gui = kelm::gui::wx;

namespace {

// Builds the two tabs, drives them through their channel lists and sensor hooks, and checks what
// arrives in the embedded editor, the list's columns and the user settings. A tab gets its setup
// through setSetup, the list's selection passes on to the editor, and the sensor hooks act on the
// channel shown there. The splitter places live in the settings and so outlast a single test,
// which is why these keys are removed when the fixture is made and again when it goes.
const wchar_t* const SplitterKeys[] = {LogicChannelsTab::MainSplitterKey, LogicChannelsTab::RightSplitterKey,
                                       NotificationsTab::MainSplitterKey, NotificationsTab::RightSplitterKey};

// Gathers the titles in column order, so one comparison checks their number, order and text.
std::vector<std::string> columnTitles(kelm::Model& model)
{
    std::vector<std::string> titles;
    for (int column = 0; column < model.columnCount(kelm::ModelIndex()); ++column)
        titles.push_back(model.columnTitle(column, kelm::ModelIndex()).ToStdString());
    return titles;
}

} // namespace

class LogicTabsTest : public LogicWindowsTest
{
protected:
    // Places left by an earlier run would replace the default positions that the splitter test
    // expects.
    LogicTabsTest() { clearKeys(); }
    ~LogicTabsTest() override { clearKeys(); }
    static void clearKeys()
    {
        for (const wchar_t* key : SplitterKeys)
            UserSettings::instance().remove(key);
    }
    // With withSetup false the tab stays as constructed and setSetup is never called. The frame is
    // its parent and destroys it.
    template <class Tab>
    Tab* makeTab(bool withSetup = true)
    {
        auto* tab = inFrame(new Tab(frame.get()), wxSize(1000, 560));
        if (withSetup)
            tab->setSetup(sharedSetup());
        return tab;
    }
};

TEST_F(LogicTabsTest, WithoutASetupBothListsShowTheirEmptyTexts)
{
    auto* logicTab = makeTab<LogicChannelsTab>(false);
    EXPECT_EQ(logicTab->GetName(), L"LogicChannelsTab");
    EXPECT_TRUE(logicTab->channelList()->emptyLabel()->IsShown());
    EXPECT_EQ(logicTab->channelList()->emptyLabel()->label()->GetLabel(), L"No Logic Channels");
    EXPECT_TRUE(logicTab->editor()->noChannelLabel()->IsShown());
    EXPECT_FALSE(logicTab->editor()->channel());

    // This tab lives on the stack and goes before the frame does. A wxWidgets window leaves its
    // parent when destroyed, so the frame doesn't delete it a second time.
    NotificationsTab notifications(frame.get());
    EXPECT_EQ(notifications.GetName(), L"NotificationsTab");
    // An explicit null has to give the same empty list as never having been handed a setup.
    notifications.setSetup(nullptr);
    EXPECT_EQ(notifications.channelList()->emptyLabel()->label()->GetLabel(), L"No Notification Channels");
}

TEST_F(LogicTabsTest, AddMakesTheTabsKindOfChannelAndTheEditorShowsIt)
{
    auto* logicTab = makeTab<LogicChannelsTab>();
    // The tab leaves the kind of channel on its list, so addChannel needs no argument: 8 here, 9
    // in the notifications tab.
    EXPECT_EQ(logicTab->channelList()->newChannelKind, 8);
    logicTab->channelList()->addChannel();
    const kelm::GuardedPtr<Channel> added = logicTab->editor()->channel();
    ASSERT_TRUE(added) << "the new channel is selected and edited";
    EXPECT_TRUE(added->kindFlags().has(ChannelFilterFlag::Alarm));
    // A new channel starts with one condition, just as a new notification below starts with one
    // message.
    EXPECT_EQ(AlarmConditionList(LogicChannelInfo(added)).count(), 1);
    EXPECT_EQ(logicTab->editor()->currentPage(), logicTab->editor()->channelPage());
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "logicchannelstab");

    auto* notifications = new NotificationsTab(frame.get());
    notifications->setSetup(sharedSetup());
    EXPECT_EQ(notifications->channelList()->newChannelKind, 9);
    notifications->channelList()->addChannel();
    const kelm::GuardedPtr<Channel> note = notifications->editor()->channel();
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->kindFlags().has(ChannelFilterFlag::ErrorString));
    EXPECT_EQ(NotificationMessages::forChannel(note).messageCount(), 1);
    // The notifications tab alone in the frame for its screenshot.
    frame->GetSizer()->Replace(logicTab, notifications);
    logicTab->Hide();
    frame->Layout();
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "notificationstab");
}

TEST_F(LogicTabsTest, TheLogicListHasLedColumnsOnlyWithAlarmLeds)
{
    auto* logicTab = makeTab<LogicChannelsTab>();
    // No LED setup was handed over: the tab finds it through the setup it was given.
    ASSERT_NE(logicTab->ledSetup(), nullptr);
    EXPECT_EQ(columnTitles(logicTab->channelList()->shownModel()),
              (std::vector<std::string>{"Logic Channels", "Left: Yellow", "Right: Red"}));

    useSetup(newSetupModel(DisplayType));
    logicTab->setSetup(sharedSetup());
    EXPECT_EQ(columnTitles(logicTab->channelList()->shownModel()), (std::vector<std::string>{"Logic Channels"}));
    logicTab->setSetup(nullptr);
    // The pointer must be dropped along with the setup, since it refers to an object of the model
    // that the tab has just let go.
    EXPECT_EQ(logicTab->ledSetup(), nullptr);
    EXPECT_EQ(columnTitles(logicTab->channelList()->shownModel()), (std::vector<std::string>{"Logic Channels"}));
}

TEST_F(LogicTabsTest, TheListsChannelReachesTheEditorAndTheSensorHooksAnswerTrue)
{
    const kelm::RCPtr<SetupItem> first = logic("L1");
    const kelm::RCPtr<SetupItem> second = logic("L2");
    auto* logicTab = makeTab<LogicChannelsTab>();
    // A scalar output isn't in this tab's list, so the answer is false.
    EXPECT_FALSE(logicTab->showSetupItem(output("Speed")));
    ASSERT_TRUE(logicTab->showSetupItem(first));
    EXPECT_EQ(logicTab->editor()->channel().get(), channel(first).get());
    EXPECT_TRUE(logicTab->copySensor());
    ASSERT_TRUE(logicTab->showSetupItem(second));
    EXPECT_EQ(logicTab->editor()->channel().get(), channel(second).get());
    EXPECT_TRUE(logicTab->pasteSensor());
    // The step names L2, so the paste went to the channel shown at that moment and not to the one
    // copied from.
    EXPECT_EQ(lastStep(), "Paste sensor on channel L2");
}

TEST_F(LogicTabsTest, TheSplittersComeBackFromTheirKeysInANewTab)
{
    {
        // The scope destroys the first tabs before the settings are read, so the check holds
        // whether a place is written on moving or on destruction.
        LogicChannelsTab tab(frame.get());
        EXPECT_EQ(tab.mainSplitter()->firstPosition(), 250);
        EXPECT_EQ(tab.rightSplitter()->firstPosition(), 600);
        tab.mainSplitter()->setSashPositions(310, -1);
        tab.rightSplitter()->setSashPositions(420, -1);
        NotificationsTab other(frame.get());
        other.mainSplitter()->setSashPositions(280, -1);
    }
    // Both sash positions are kept as one text, so the -1 passed as the second is stored too.
    EXPECT_EQ(UserSettings::instance().value(LogicChannelsTab::MainSplitterKey, kelm::Variant()).toString(), L"310,-1");
    LogicChannelsTab again(frame.get());
    EXPECT_EQ(again.mainSplitter()->firstPosition(), 310);
    EXPECT_EQ(again.rightSplitter()->firstPosition(), 420);
    NotificationsTab otherAgain(frame.get());
    EXPECT_EQ(otherAgain.mainSplitter()->firstPosition(), 280);
    // This splitter was never moved. It still stands at 600 although the logic tab's went to 420,
    // so the tabs don't share a key.
    EXPECT_EQ(otherAgain.rightSplitter()->firstPosition(), 600);
}
