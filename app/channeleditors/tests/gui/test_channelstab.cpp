// The Channels tab over the channel lists' test setup: the list's selection reaches the editor,
// the splitter's first width and its state kept across tabs, the item look-up, and copy and
// paste of a sensor between two channels through the tab's hooks.
#include "test_channellistsfixture.h"

#include "editor/channeleditors_channeleditor.h"
#include "lists/channeleditors_channellistpanel.h"
#include "tab/channeleditors_channelstab.h"

#include "settings_usersettings.h"

#include "channels/setup_channelsensortype.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/layout/kelm_gui_wx_splitter.h"

namespace gui = kelm::gui::wx;

namespace {

// Gives an empty pointer for a channel that is null or has no main channel. The tab answers false
// to that, so a mistyped name stops the test at its ASSERT_TRUE.
kelm::RCPtr<SetupItem> itemOf(const kelm::GuardedPtr<Channel>& channel)
{
    return channel && channel->mainChannel() ? channel->mainChannel()->item() : kelm::RCPtr<SetupItem>();
}

} // namespace

class ChannelsTabTest : public ChannelListsTest
{
protected:
    // The settings object is shared by the whole process. Removing the entry first means a test
    // does not start from a splitter state that an earlier one stored.
    ChannelsTabTest() { UserSettings::instance().remove(ChannelsTab::SplitterSetting); }
    ~ChannelsTabTest() override { UserSettings::instance().remove(ChannelsTab::SplitterSetting); }

    // The frame is the tab's parent and destroys it, so callers don't delete the result. The
    // channels come from the fixture's model, and nothing is selected yet.
    ChannelsTab* makeTab()
    {
        auto* const tab = inFrame(new ChannelsTab(frame.get()), wxSize(900, 600));
        tab->setSetup(m_model);
        return tab;
    }
};

TEST_F(ChannelsTabTest, TheListsSelectionReachesTheEditor)
{
    ChannelsTab* const tab = makeTab();
    EXPECT_EQ(tab->GetName(), L"ChannelsTab");
    EXPECT_FALSE(tab->editor()->channel());
    ASSERT_TRUE(tab->showSetupItem(itemOf(named("Oil"))));
    EXPECT_EQ(tab->editor()->channel().get(), named("Oil").get());
    EXPECT_EQ(tab->editor()->nameEdit() != nullptr, true);
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "channels-tab");

    // An item no listed channel owns: false, and the selection stays.
    EXPECT_FALSE(tab->showSetupItem(model().setupItem()));
    EXPECT_FALSE(tab->showSetupItem(nullptr));
    // Checked in both the editor and the list, since a failed look-up must clear neither: after
    // two refused items both still hold Oil.
    EXPECT_EQ(tab->editor()->channel().get(), named("Oil").get());
    EXPECT_EQ(tab->channelList()->currentChannel().get(), named("Oil").get());
}

TEST_F(ChannelsTabTest, TheListStartsAtItsScaledWidthAndTheSashComesBack)
{
    // The first width grows with the resolution: 250 at 96 dpi, and 250 * 192 / 96 = 500 at 192
    // dpi.
    for (const unsigned dpi : {96u, 192u}) {
        // The call returns the override that was in force, and it is put back once the tab is
        // gone, so the tab lives entirely under one resolution.
        const unsigned before = gui::setDpiOverride(dpi);
        {
            ChannelsTab tab(frame.get());
            EXPECT_EQ(tab.splitter()->firstPosition(), dpi == 96 ? 250 : 500) << dpi;
        }
        gui::setDpiOverride(before);
        // A state stored by the first pass would otherwise be restored in the second and hide the
        // width being tested.
        UserSettings::instance().remove(ChannelsTab::SplitterSetting);
    }

    {
        ChannelsTab tab(frame.get());
        tab.splitter()->setSashPositions(320, -1);
        EXPECT_EQ(tab.splitter()->stateText(), L"320,-1");
    }
    // Read after the block, when the tab has been destroyed: the position must outlive the window
    // that set it.
    EXPECT_EQ(UserSettings::instance().value(ChannelsTab::SplitterSetting, kelm::Variant()).toString(), L"320,-1");
    ChannelsTab again(frame.get());
    EXPECT_EQ(again.splitter()->firstPosition(), 320);

    // "-1,-1" keeps the first width.
    UserSettings::instance().setValue(ChannelsTab::SplitterSetting, kelm::Variant(kelm::String(L"-1,-1")));
    // The entry is written while the previous tab is still open; a tab reads it when it is built,
    // so only this one sees the new value.
    ChannelsTab unspecified(frame.get());
    EXPECT_EQ(unspecified.splitter()->firstPosition(), 250);
}

TEST_F(ChannelsTabTest, CopyAndPasteASensorBetweenTwoChannels)
{
    ChannelsTab* const tab = makeTab();
    const kelm::GuardedPtr<Channel> egg = named("Egg");
    egg->setSensorType(TID_FUNCTION);
    const kelm::GuardedPtr<Channel> oil = named("Oil");

    // Nothing shown: nothing to copy, still handled.
    EXPECT_TRUE(tab->copySensor());
    // Copy and paste both act on the channel shown in the editor, so the selection has to change
    // between the two calls.
    ASSERT_TRUE(tab->showSetupItem(itemOf(egg)));
    EXPECT_TRUE(tab->copySensor());
    ASSERT_TRUE(tab->showSetupItem(itemOf(oil)));
    EXPECT_TRUE(tab->pasteSensor());
    EXPECT_EQ(channelSensorTid(*oil), TID_FUNCTION);
    // Egg keeps its type, so this is a copy and not a move. The sensor items must also differ: if
    // both channels shared one, an edit to either would change the other.
    EXPECT_EQ(channelSensorTid(*egg), TID_FUNCTION);
    EXPECT_NE(oil->sensorItem().get(), egg->sensorItem().get());
}
