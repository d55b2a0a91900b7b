// The simulator tab without a host: the start without a plug-in, the menu items that Home adds,
// the start-up delay dialog and its reading of the answer, the channel value set by name and
// the page the configure tab builds.
#include "tab/simulator_simulatortab.h"

#include "plugins/simulator_pluginselector.h"
#include "session/simulator_simulator.h"

#include "support/test_simsupport.h"

#include "tab/mainframe_configurepages.h"
#include "tab/mainframe_configuretab.h"

#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace gui = kelm::gui::wx;

class SimulatorTabTest : public simtest::SimSetupTest
{
protected:
    SimulatorTabTest()
    {
        frame = new wxFrame(nullptr, wxID_ANY, L"Simulator tab", wxDefaultPosition, wxSize(900, 600));
        // No plug-in lies in an empty folder.
        tab = new SimulatorTab(frame, SimPluginDiscovery(kelm::String::fromUtf8(m_empty.path().string())));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(tab, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        tab->setSetup(setupPointer());
        testsupport::runPendingEvents();
    }
    ~SimulatorTabTest() override
    {
        gui::setModalPresenter(nullptr);
        setSimulatorStartupDelay(0);
        frame->Destroy();
        testsupport::runPendingEvents();
    }

    std::vector<std::wstring> menuLabels()
    {
        gui::MenuPopup menu;
        tab->populateContextMenu(menu, 0, nullptr);
        std::vector<std::wstring> labels;
        for (wxMenuItem* item : menu.GetMenuItems())
            labels.push_back(item->GetItemLabelText().ToStdWstring());
        return labels;
    }

    void key(wxEventType type, int code)
    {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        if (type == wxEVT_KEY_DOWN)
            tab->onKeyDown(event);
        else
            tab->onKeyUp(event);
    }

    wxFrame* frame = nullptr;
    SimulatorTab* tab = nullptr;

private:
    testsupport::TempDir m_empty;
};

TEST_F(SimulatorTabTest, WithoutAPluginStartReportsItAndLeavesStartEnabled)
{
    EXPECT_TRUE(tab->startButton()->IsEnabled());
    EXPECT_FALSE(tab->stopButton()->IsEnabled());
    const gui::msgbox::AutomationScope suppressed;
    tab->startSimulation();
    EXPECT_EQ(gui::msgbox::lastErrorText(), L"No simulator firmware found");
    EXPECT_EQ(tab->simulator(), nullptr);
    EXPECT_TRUE(tab->startButton()->IsEnabled());
    EXPECT_FALSE(tab->stopButton()->IsEnabled());
}

TEST_F(SimulatorTabTest, HoldingHomeAddsTheFourHiddenItemsInOrder)
{
    EXPECT_TRUE(menuLabels().empty()) << "only the panel's own items";
    key(wxEVT_KEY_DOWN, WXK_HOME);
    EXPECT_EQ(menuLabels(), (std::vector<std::wstring>{L"Bind CAN1", L"Bind CAN2", L"Send ASC on CAN Port",
                                                       L"Startup delay..."}));
    key(wxEVT_KEY_UP, WXK_END);
    EXPECT_EQ(menuLabels().size(), 4u) << "another key's release";
    key(wxEVT_KEY_UP, WXK_HOME);
    EXPECT_TRUE(menuLabels().empty());
}

TEST(StartupDelayAnswer, ReadsWholeNumbersUpToSixteenBitsAndRefusesTheRest)
{
    const struct
    {
        const wchar_t* text;
        std::optional<std::uint16_t> delay;
        const wchar_t* error;
    } cases[] = {
        {L"", std::nullopt, L""},
        {L"0", 0, L""},
        {L"2500", 2500, L""},
        {L"65535", 65535, L""},
        // Keeping the low 16 bits would make 70000 a delay of 4464 ms.
        {L"70000", std::nullopt, L"Invalid value, expected an integer from 0 to 65535"},
        {L"abc", std::nullopt, L"Invalid value, expected an integer"},
        {L"-5", std::nullopt, L"Invalid value, expected an integer"},
        {L"12 ", std::nullopt, L"Invalid value, expected an integer"},
        {L"99999999999", std::nullopt, L"Invalid value, expected an integer"},
    };
    for (const auto& c : cases) {
        const StartupDelayAnswer answer = readStartupDelayAnswer(c.text);
        EXPECT_EQ(answer.delay, c.delay) << std::wstring(c.text);
        EXPECT_EQ(answer.error, c.error) << std::wstring(c.text);
    }
}

TEST_F(SimulatorTabTest, TheStartupDelayDialogOffers4000AndKeepsTheDelayOnABadAnswer)
{
    std::optional<std::wstring> answer;
    std::vector<std::wstring> offered;
    gui::setModalPresenter([&](wxDialog& dialog) {
        auto& entry = dynamic_cast<wxTextEntryDialog&>(dialog);
        offered.push_back(entry.GetValue().ToStdWstring());
        if (!answer)
            return static_cast<int>(wxID_CANCEL);
        entry.SetValue(*answer);
        return static_cast<int>(wxID_OK);
    });
    const gui::msgbox::AutomationScope suppressed;
    setSimulatorStartupDelay(1234);

    answer = L"abc";
    tab->configureStartupDelay();
    EXPECT_EQ(gui::msgbox::lastErrorText(), L"Invalid value, expected an integer");
    EXPECT_EQ(simulatorStartupDelay(), 1234);

    answer.reset();
    tab->configureStartupDelay();
    EXPECT_EQ(simulatorStartupDelay(), 1234) << "Cancel";

    answer = L"2500";
    tab->configureStartupDelay();
    EXPECT_EQ(simulatorStartupDelay(), 2500);

    answer = L"70000";
    tab->configureStartupDelay();
    EXPECT_EQ(simulatorStartupDelay(), 2500);

    answer = L"0";
    tab->configureStartupDelay();
    EXPECT_EQ(simulatorStartupDelay(), 0) << "switched off";
    EXPECT_EQ(offered, std::vector<std::wstring>(5, L"4000")) << "whatever the current delay";
}

TEST_F(SimulatorTabTest, AChannelValueSetByNameBecomesItsSimulatedValue)
{
    const CanSetupSignal rpm = receiveSignal(0, L"RPM", 0x100, {0, 16, false, 1});
    tab->setChannelValue(L"RPM", 3000.0);
    EXPECT_DOUBLE_EQ(rawChannel(rpm).currentValue().toDouble(), 3000.0);
    tab->setChannelValue(L"NoSuchChannel", 1.0);   // nothing happens
}

TEST_F(SimulatorTabTest, ASetupChangeWithoutARunningSessionShowsNoNotice)
{
    tab->onSetupUpdateEnd(true);
    EXPECT_EQ(tab->setupChangedNotification(), nullptr);
}

TEST_F(SimulatorTabTest, TheConfigureTabBuildsTheTabAsItsSimulatorPage)
{
    installSimulatorArea();
    auto* const configure = new ConfigureTab(frame, nullptr);
    ConfigureItem* const item = configure->ensurePage(configure::SimulatorPage);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(dynamic_cast<SimulatorTab*>(item->window), nullptr);
    ConfigureTab::registerPage(L"simulator", {});
    configure->Destroy();
}

} // namespace
