// The hexadecimal CAN identifier option: a stored setting with its checked action, whose
// change every window hears at once, children before their parents and the top window last,
// and whose unchanged value tells nobody.
#include "frame/mainframe_appmainframe.h"

#include "support/mainframe_testframe.h"

#include "settings_usersettings.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"

#include "testsupport_eventloop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/panel.h>

#include <optional>
#include <string>
#include <vector>

using kelm::gui::wx::Action;
using testing::ElementsAre;

namespace {

constexpr const wchar_t* Key = L"app/hex_can_ids";

class HexCanIdsTest : public testing::Test
{
protected:
    HexCanIdsTest()
    {
        settings().remove(Key);
        settle();
        m_outer = new wxPanel(m_frame.get(), wxID_ANY);   // the frame's child
        m_inner = new wxPanel(m_outer, wxID_ANY);
        listen(m_inner, "inner");
        listen(m_outer, "outer");
        listen(m_frame.get(), "frame");
    }
    ~HexCanIdsTest() override
    {
        settings().remove(Key);
        settle();
    }

    static UserSettings& settings() { return mainframe::test::userSettingsKeepingTheme(); }

    // A changed store writes itself (and tells the windows) on a later turn: let that pass.
    static void settle()
    {
        testsupport::runEventLoopUntil([] { return !settings().isModified(); });
        testsupport::runPendingEvents();
    }

    void listen(wxWindow* window, const char* name)
    {
        window->Bind(kelm::gui::wx::settingsChangedEventType, [this, name](kelm::gui::wx::SettingsChangedEvent& event) {
            heard.emplace_back(name);
            event.Skip();
        });
    }

    bool actionChecked() const { return (m_frame->actions().hexCanIDs.flags & Action::Checked) != 0; }

    std::optional<bool> stored() const
    {
        if (!settings().contains(Key))
            return std::nullopt;
        return settings().value(Key, kelm::Variant()).toBool();
    }

    mainframe::test::TestFrame m_frame;
    wxPanel* m_outer = nullptr;
    wxPanel* m_inner = nullptr;
    std::vector<std::string> heard;
};

TEST_F(HexCanIdsTest, TheStoredValueAgainTellsNobodyAndStoresNothing)
{
    EXPECT_TRUE(m_frame->hexCanIds()) << "on by default";
    m_frame->setHexCanIds(true);
    testsupport::runPendingEvents();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(stored(), std::nullopt);

    m_frame->setHexCanIds(false);
    settle();
    heard.clear();
    m_frame->setHexCanIds(false);
    testsupport::runPendingEvents();
    EXPECT_TRUE(heard.empty());
}

TEST_F(HexCanIdsTest, ANewValueIsStoredChecksTheActionAndReachesEveryWindowInnermostFirst)
{
    for (const bool hex : {false, true}) {
        heard.clear();
        m_frame->setHexCanIds(hex);
        // At once, before any later turn of the loop, and once each.
        EXPECT_THAT(heard, ElementsAre("inner", "outer", "frame")) << hex;
        EXPECT_EQ(stored(), hex);
        EXPECT_EQ(m_frame->hexCanIds(), hex);
        EXPECT_EQ(actionChecked(), hex);
        settle();
    }
}

// The user's toggle of the menu item turns the action first; the setting follows it.
TEST_F(HexCanIdsTest, TheMenuToggleSetsTheOption)
{
    m_frame->setHexCanIds(false);
    settle();
    ASSERT_FALSE(actionChecked());
    heard.clear();
    kelm::gui::wx::ActionEventArgs args(&m_frame->actions().hexCanIDs);
    EXPECT_TRUE(kelm::gui::wx::ActionHandler::instance().trigger(args));
    EXPECT_TRUE(actionChecked());
    EXPECT_EQ(stored(), true);
    EXPECT_THAT(heard, ElementsAre("inner", "outer", "frame"));
}

// Other code reads the option without a frame and sets it only through the one frame.
TEST_F(HexCanIdsTest, TheStaticFormsGoThroughTheOneFrame)
{
    AppMainFrame::setMainFrameHexCanIds(false);
    EXPECT_EQ(stored(), false);
    EXPECT_FALSE(actionChecked());
    EXPECT_FALSE(AppMainFrame::mainFrameHexCanIds());
    settle();

    delete m_frame.get();
    ASSERT_EQ(AppMainFrame::instance(), nullptr);
    AppMainFrame::setMainFrameHexCanIds(true);
    EXPECT_EQ(stored(), false);
    EXPECT_FALSE(AppMainFrame::mainFrameHexCanIds());
}

} // namespace
