// The status bar's attached display over the frame's own display link: a display answering on
// the loopback network appears beside "connect.png" once the first search has found it, and
// "Disconnected" comes back once it stops answering and the search has let it go. Screenshots
// "statusbar-attached" and "statusbar-disconnected" show both states.
#include "support/mainframe_framefixture.h"

#include "frame/mainframe_appmainframe.h"
#include "statusbar/mainframe_attacheddisplaypanel.h"
#include "statusbar/mainframe_statusbar.h"

#include "controller/display_drivercontroller.h"
#include "discovery/display_ethernetdiscoveryservice.h"

#include "display_fakedisplay.h"

#include "model/setup_setupfactory.h"

#include "gui/buttons/kelm_gui_wx_label.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

// The process-wide search pointed at one display for the test, and switched off after.
class LoopbackSearch
{
public:
    explicit LoopbackSearch(std::uint16_t port)
    {
        kelm::EthernetDiscoveryService::instance().setEndpoints(kelm::loopbackDiscoveryEndpoints(port));
    }
    ~LoopbackSearch() { kelm::EthernetDiscoveryService::instance().setEndpoints(kelm::discoveryOff()); }
    LoopbackSearch(const LoopbackSearch&) = delete;
    LoopbackSearch& operator=(const LoopbackSearch&) = delete;
};

class AttachedDisplayTest : public mainframe_test::FrameFixture
{
};

// What the search and the device list hold, for a failure's message.
std::string listed(AppMainFrame& frame)
{
    const Display::DeviceModel& devices = frame.driverController()->deviceModel();
    std::string text = "list of " + std::to_string(devices.rowCount()) + (devices.isUpdating() ? ", updating" : "") +
                       ", current " +
                       (devices.currentDevice() ? devices.currentDevice()->name().toUtf8() : std::string("none")) + "; ";
    for (const kelm::EthernetPresenceInfo& info : kelm::EthernetDiscoveryService::instance().presentSnapshot())
        text += info.displayText().toUtf8() + " port " + std::to_string(info.senderPort) + " tcp " +
                std::to_string(info.tcpPort()) + " at " + std::to_string(info.receivedMs) + " ms; ";
    return text;
}

TEST_F(AttachedDisplayTest, ADisplayOnTheNetworkIsShownWhileItAnswers)
{
    auto display = std::make_unique<displaytest::FakeDisplay>();
    const LoopbackSearch search(display->discoveryPort());
    const auto made = std::chrono::steady_clock::now();
    auto* const frame = new AppMainFrame;
    frame->Show();
    ASSERT_NE(frame->driverController(), nullptr);
    AttachedDisplayPanel* const panel = frame->statusBar()->attachedDisplay();

    // Generous bounds: the waits end as soon as the state comes, and a loaded machine (tests
    // run many at a time) can take a while to deliver the discovery's answers.
    ASSERT_TRUE(testsupport::runEventLoopUntil([panel] { return panel->isConnected(); }, 20s));
    EXPECT_EQ(panel->label()->GetLabel(), L"PX4-68");
    EXPECT_EQ(frame->driverController()->deviceModel().currentDevice()->name(), L"PX4-68");
    testsupport::saveScreenshot(frame->statusBar(), "statusbar-attached");

    // A panel that starts following a list with a display attached shows it at once.
    panel->followDeviceModel(nullptr);
    EXPECT_EQ(panel->label()->GetLabel(), L"Disconnected");
    panel->followDeviceModel(&frame->driverController()->deviceModel());
    EXPECT_TRUE(panel->isConnected());
    EXPECT_EQ(panel->label()->GetLabel(), L"PX4-68");

    // Opening and closing setups reaches the controller.
    frame->setSetup(newSetupModel(9));
    EXPECT_NE(frame->driverController()->currentSetup(), nullptr);
    frame->setSetup(nullptr);
    EXPECT_EQ(frame->driverController()->currentSetup(), nullptr);

    // The frame's first search (four broadcasts a second apart) is over.
    testsupport::runEventLoopUntil([&made] { return std::chrono::steady_clock::now() - made >= 8s; }, 10s);

    // Gone quiet: a search lets it go once its broadcasts have gone unanswered for the
    // discovery's expiry. On a loaded machine the first search can start late and still be
    // running when the display goes; ending within the expiry of its last answer, that search
    // keeps it, and the next one lets it go.
    display.reset();
    bool lost = false;
    for (int search = 0; search < 3 && !lost; ++search) {
        kelm::EthernetDiscoveryService::instance().refresh();
        lost = testsupport::runEventLoopUntil([panel] { return !panel->isConnected(); }, 20s);
    }
    ASSERT_TRUE(lost) << listed(*frame);
    EXPECT_EQ(panel->label()->GetLabel(), L"Disconnected");
    testsupport::saveScreenshot(frame->statusBar(), "statusbar-disconnected");
}

TEST_F(AttachedDisplayTest, TheFrameLetsGoOfItsDisplayLinkWhenItCloses)
{
    auto* const frame = new AppMainFrame;
    ASSERT_NE(frame->driverController(), nullptr);
    const kelm::GuardedPtr<AppMainFrame> guarded(frame);
    EXPECT_TRUE(frame->Close(false));
    EXPECT_EQ(frame->driverController(), nullptr);
    EXPECT_FALSE(frame->statusBar() != nullptr && frame->statusBar()->attachedDisplay()->isConnected());
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return guarded.get() == nullptr; }));
}

} // namespace
