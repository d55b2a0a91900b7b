// A run of the real host program with the real display plug-in from the build tree: a setup
// designed here (a warning lamp on page 0 fed by a CAN channel), exported and delivered by the
// session; the lamp lights once the session's frames carry the channel's value; one Stop ends
// the host within the stop's wait.
#include "session/test_simsessionsupport.h"

#include "plugins/simulator_pluginselector.h"
#include "screen/simulator_screen.h"
#include "tab/simulator_simulatortab.h"

#include "export/setup_exportpipeline.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugehelp.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugewarning.h"
#include "screens/setup_screenpage.h"

#include "data/kelm_variant.h"
#include "model/kelm_setupundoscope.h"
#include "xml/kelm_helpid.h"

#include "testsupport_gui.h"

#include "app_icons.h"
#include "gui/app/kelm_gui_wx_imageresources.h"

#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/popups/kelm_gui_wx_notification.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t LampId = 0x123;
// The two colours differ by 176 in red (0x40 against 0xF0), far more than the tolerance of 8 in
// lampShows, so one frame cannot pass for both.
const GaugeColour Unlit{0x40, 0x40, 0x40, 0xFF};
const GaugeColour Lit{0xF0, 0x30, 0x30, 0xFF};
const GaugeRect LampBox{{100, 100}, {200, 120}};

class SimulatorRigHostTest : public simtest::SimSessionTest
{
protected:
    SimulatorRigHostTest()
    {
        // The static initialiser runs once per process, so the tests of this fixture share one
        // load of the help texts.
        static const bool helpLoaded = [] {
            kelm::loadHelpTexts(builtInHelpDocument(), kelm::String(L"/nonexistent/help-folder"));
            return true;
        }();
        static_cast<void>(helpLoaded);
    }

    // The setup with the lamp on page 0, saved and exported; the binary's path.
    fs::path designAndExport()
    {
        // With start bit 0, length 8 and little-endian order, the raw value is the first data byte
        // of the frame.
        m_lamp = receiveSignal(0, L"Lamp", LampId, {0, 8, false, 1});
        const kelm::RCPtr<SetupItemImpl> pageItem = setup().page(0);
        EXPECT_TRUE(pageItem);
        // EXPECT_TRUE records the failure but goes on, hence the explicit return. The tests check
        // HasFailure after the call and stop there.
        if (!pageItem)
            return {};
        {
            // The page and its gauge model live in this block only, so both are gone before the
            // setup is saved and exported.
            ScreenPage page(setup(), pageItem);
            GaugeModel gauges(page);
            page.setGaugeModel(&gauges);
            gauges.reload();
            const std::shared_ptr<Gauge> gauge = gauges.addGauge(WarningGauge::TypeCode, LampBox);
            EXPECT_TRUE(gauge);
            if (auto* warning = dynamic_cast<WarningGauge*>(gauge.get())) {
                // The scope lasts to the end of the if block and so covers the input and both
                // colours.
                kelm::SetupUndoScope scope(setup(), kelm::String(L"Set gauge input"));
                warning->setInput(kelm::GuardedPtr<Channel>(setup().channelOf(m_lamp->channelItem())));
                warning->setBackgroundColour(Unlit);
                warning->setFillColour(Lit);
                // lampShows samples the rectangle the gauge reports, which need not be the one
                // asked for.
                m_box = warning->rectangle();
            }
            // gauges is declared after page and so is destroyed first; detaching it here keeps the
            // page from holding a pointer to a dead model.
            page.setGaugeModel(nullptr);
        }
        setup().flushNodeEvents();
        const fs::path saved = folder() / "lamp.vzve9.vqt";
        // The export is given nothing but the path of the saved setup, so the save has to come
        // first.
        EXPECT_TRUE(setup().saveAs(kelm::String(saved.wstring())));
        Display::ExportSetupParams params;
        params.path = kelm::String(saved.wstring());
        const Display::ExportResult result = Display::exportSetup(params);
        EXPECT_TRUE(result.first.succeeded()) << result.first.text().toUtf8();
        // The exported binary is left on disk, and each test removes it at its end.
        return fs::path(result.second.binaryPath.toStdWString());
    }

    // The lamp's centre in the frame the host presents now is near the colour.
    bool lampShows(GaugeColour colour)
    {
        // A missing frame memory or an empty frame gives false instead of a failure, so the check
        // can be polled from the moment the host is started.
        SharedFrameReader* memory = simulator().frameMemory();
        if (!memory)
            return false;
        SharedFrame frame;
        // Size and pixels are both read from this one local copy, so they belong together even if
        // the host presents another frame meanwhile.
        memory->copyFrame(frame);
        // A box at 100,100 of size 200 by 120 is sampled at x = 100 + 100 = 200 and y = 100 + 60 =
        // 160.
        const int x = m_box.position.x + m_box.size.width / 2;
        const int y = m_box.position.y + m_box.size.height / 2;
        // This check keeps the index below within the frame; a frame too small to contain the
        // lamp's centre counts as not showing it.
        if (frame.pixels.empty() || x >= frame.width || y >= frame.height)
            return false;
        // Pixels lie row by row: in a frame 1000 wide, the point 200,160 is at index 160 * 1000 +
        // 200 = 160200.
        const std::uint32_t pixel = frame.pixels[static_cast<std::size_t>(y) * frame.width + static_cast<std::size_t>(x)];
        // Each row pairs a channel of the pixel with the wanted value; the top byte is not
        // compared. If five bits of a channel are kept, 0xF0 may come back as 0xF7, which is 7 off
        // and still accepted.
        const int channels[3][2] = {{static_cast<int>(pixel >> 16 & 0xFF), colour.red},
                                    {static_cast<int>(pixel >> 8 & 0xFF), colour.green},
                                    {static_cast<int>(pixel & 0xFF), colour.blue}};
        // The display keeps colours in 16 bits.
        for (const auto& c : channels)
            if (std::abs(c[0] - c[1]) > 8)
                return false;
        return true;
    }

    // Empty until designAndExport creates the signal, so it may be dereferenced only after that
    // call.
    std::optional<CanSetupSignal> m_lamp;
    GaugeRect m_box = LampBox;
};

TEST_F(SimulatorRigHostTest, TheRealHostRunsTheDeliveredSetupUntilOneStop)
{
    const fs::path binary = designAndExport();
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_TRUE(fs::exists(binary));
    // The handlers are connected before start so that neither signal is missed. The list must read
    // 1, 2: frame memory first, start-up information second.
    std::vector<int> order;
    simulator().frameMemoryOpened.connect([&] { order.push_back(1); });
    simulator().startupInfoReceived.connect([&] { order.push_back(2); });
    simulator().setSetupBinaryPath(simtest::utf8(binary));
    simulator().start(kelm::String::fromUtf8(RIGHOST_PATH), kelm::String::fromUtf8(VZVE9_PLUGIN_PATH));

    ASSERT_TRUE(pollUntil([&] { return simulator().running(); })) << simulator().messageText().toUtf8();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ASSERT_NE(simulator().frameMemory(), nullptr);
    // The setup's page 0 is on the screen: the lamp is there, dark while its channel is 0.
    EXPECT_TRUE(pollUntil([&] { return lampShows(Unlit); })) << "the page of the delivered setup";

    // The channel's value goes out in the session's CAN frames and lights the lamp.
    setRaw(*m_lamp, kelm::Variant(std::uint32_t{3}));
    simulator().flushInputs();
    EXPECT_TRUE(pollUntil([&] { return lampShows(Lit); }));

    simulator().stop();
    // The count is read straight after stop without polling, so the exit must have been noticed
    // before stop returned.
    EXPECT_EQ(hostExits, 1) << "the host ended within the stop's wait";
    EXPECT_EQ(simulator().process().exitCode(), 0u);
    EXPECT_TRUE(simulator().messageText().empty()) << simulator().messageText().toUtf8();
    std::error_code ignored;
    // The overload with an error code does not throw, so a file that cannot be removed does not
    // fail the test.
    fs::remove(binary, ignored);
}

TEST_F(SimulatorRigHostTest, TheScreenFollowsTheRunningHostAndShowsItsRate)
{
    const fs::path binary = designAndExport();
    ASSERT_FALSE(testing::Test::HasFailure());
    // The frame owns the view as its child window, so neither is deleted by hand; Destroy at the
    // end takes both.
    auto* frame = new wxFrame(nullptr, wxID_ANY, L"Simulator", wxDefaultPosition, wxSize(900, 620));
    auto* view = new SimulatorScreenScrolled(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    view->setZoom(1.0);
    SimulatorScreen* const screen = view->screen();
    screen->setSimulator(&simulator());
    simulator().setSetupBinaryPath(simtest::utf8(binary));
    simulator().start(kelm::String::fromUtf8(RIGHOST_PATH), kelm::String::fromUtf8(VZVE9_PLUGIN_PATH));

    // The paints come through the event loop.
    const auto paint = [&] {
        // Refresh only marks the window for repainting. The condition below is never true, so the
        // event loop runs for its full 10 ms and the paint gets handled.
        screen->Refresh(false);
        testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(10));
        return true;
    };
    // paint comes first and returns true, so each poll repaints before it looks at the screen's
    // state.
    ASSERT_TRUE(pollUntil([&] { return paint() && screen->hasFrame() && lampShows(Unlit); },
                          std::chrono::seconds(10)))
        << simulator().messageText().toUtf8();
    EXPECT_TRUE(screen->animating()) << "the animation timer drives the repaints";
    EXPECT_NE(view->contentSize(), wxSize(1036, 714)) << "the host's frame size";
    EXPECT_TRUE(screen->overlayText().empty());
    // The rate appears once a second of paints has passed.
    EXPECT_TRUE(pollUntil([&] { return paint() && screen->frameRate() > 0.0; }, std::chrono::seconds(3)));
    // A find result of 0 means the text starts with the prefix; a missing prefix gives npos and
    // fails.
    EXPECT_EQ(screen->rateText().find(L"FPS: "), 0u);
    testsupport::saveScreenshot(frame, "simulator-screen-running");

    simulator().stop();
    screen->setSimulator(nullptr);
    // No paint has run since setSimulator(nullptr), so that call itself has to drop the frame and
    // bring back the overlay text.
    EXPECT_FALSE(screen->hasFrame());
    EXPECT_EQ(screen->overlayText(), L"Simulator is not running");
    paint();
    testsupport::saveScreenshot(frame, "simulator-screen-stopped");
    frame->Destroy();
    // Destroy defers the deletion of a top-level window, so pending events are run to let it
    // happen within this test.
    testsupport::runPendingEvents();
    std::error_code ignored;
    fs::remove(binary, ignored);
}

// The tab runs the open setup in the real host: the selector offers the build's plug-in, start
// exports and starts, the screen follows the frames; a change shows one notice while it runs;
// another setup keeps the run, closing the setup ends it.
TEST_F(SimulatorRigHostTest, TheTabRunsTheOpenSetupAndTellsOfChangesOnce)
{
    // The tab exports for itself when it starts; this call is needed because it puts the lamp into
    // the setup and saves it.
    const fs::path binary = designAndExport();
    ASSERT_FALSE(testing::Test::HasFailure());
    // The tab's pictures, as the program files them.
    kelm::gui::wx::ImageResourceCollection& images = testsupport::testApp().imageResources();
    // images refers to the application's shared collection, while before is a copy of it, put back
    // at the end so that later tests do not see these pictures.
    const kelm::gui::wx::ImageResourceCollection before = images;
    // Each name is filed under its raster name but holds the vector picture: "play" becomes
    // "play.48x48.png" with the contents of "play.svg".
    for (const char* name : {"play", "play-hover", "stop", "stop-hover", "beacon", "beacon-hover", "beacon-press", "info",
                             "warning"})
        images.add({"svg", std::string(name) + ".48x48.png", 100, app_icons::find(std::string(name) + ".svg")});
    auto* frame = new wxFrame(nullptr, wxID_ANY, L"Simulator", wxDefaultPosition, wxSize(1100, 700));
    auto* tab = new SimulatorTab(frame, SimPluginDiscovery(kelm::String::fromUtf8(SIM_PROGRAM_FOLDER)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tab, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    kelm::gui::wx::NotificationController::instance().setMainWindow(frame);
    tab->setSetup(setupPointer());
    tab->screen()->setZoom(1.0);
    ASSERT_NE(tab->firmwareSelector()->selectedPlugin(), nullptr);
    EXPECT_EQ(tab->firmwareSelector()->GetValue(), L"VZVE9 10x43");

    const kelm::gui::wx::msgbox::AutomationScope suppressed;
    tab->startSimulation();
    ASSERT_NE(tab->simulator(), nullptr) << kelm::gui::wx::msgbox::lastErrorText().toUtf8();
    EXPECT_FALSE(tab->startButton()->IsEnabled());
    EXPECT_TRUE(tab->stopButton()->IsEnabled());
    SimulatorScreen* const screen = tab->screen()->screen();
    // The simulator is fetched anew in each step because the tab can drop it, as it does when the
    // setup is closed.
    const auto step = [&] {
        testsupport::runPendingEvents();
        if (tab->simulator())
            tab->simulator()->safePumpIo();
        screen->Refresh(false);
        testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(10));
    };
    const auto waitFor = [&](const std::function<bool()>& done, std::chrono::seconds patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            step();
        // The condition is asked once more after the loop, so a success reached in the last step
        // before the deadline still counts.
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return tab->simulator() && tab->simulator()->running() && screen->hasFrame(); },
                        std::chrono::seconds(10)))
        << (tab->simulator() ? tab->simulator()->messageText().toUtf8() : std::string("no session"));
    EXPECT_TRUE(waitFor([&] { return screen->frameRate() > 0.0; }, std::chrono::seconds(3)));
    EXPECT_EQ(screen->rateText().find(L"FPS: "), 0u);
    testsupport::saveScreenshot(frame, "simulator-tab-running");

    tab->onSetupUpdateEnd(true);
    const std::shared_ptr<kelm::gui::wx::Notification> first = tab->setupChangedNotification();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, SimulatorTab::SetupChangedText);
    ASSERT_EQ(first->buttons.size(), 2u);
    EXPECT_EQ(first->buttons[0].label, L"Restart Simulator");
    EXPECT_EQ(first->buttons[1].label, L"Stop Simulator");
    tab->onSetupUpdateEnd(true);
    tab->onSetupUpdateEnd(false);
    // Comparing the shared pointers proves it is the same notice, and the count of 1 that no
    // second one was queued beside it.
    EXPECT_EQ(tab->setupChangedNotification(), first) << "one notice while it is shown";
    EXPECT_EQ(kelm::gui::wx::NotificationController::instance().notifications().size(), 1u);
    first->close();
    step();
    tab->onSetupUpdateEnd(true);
    // first still keeps the closed notice alive, so a new one cannot reuse its address. A null
    // pointer would pass this comparison too, hence the separate check that follows.
    EXPECT_NE(tab->setupChangedNotification(), first) << "a new notice after the first was dismissed";
    ASSERT_NE(tab->setupChangedNotification(), nullptr);
    tab->setupChangedNotification()->close();

    // Another setup keeps the run; closing the setup ends it.
    Simulator* const session = tab->simulator();
    tab->setSetup(newSetupModel(DisplayType));
    // The same address shows that the session was kept and not replaced. After setSetup(nullptr)
    // the session pointer must no longer be used.
    EXPECT_EQ(tab->simulator(), session);
    tab->setSetup(nullptr);
    EXPECT_EQ(tab->simulator(), nullptr);
    EXPECT_TRUE(tab->startButton()->IsEnabled());
    EXPECT_FALSE(tab->stopButton()->IsEnabled());
    // The overlay and the buttons are checked before any further step, so setSetup(nullptr) has to
    // update them itself.
    EXPECT_EQ(screen->overlayText(), L"Simulator is not running");
    step();
    testsupport::saveScreenshot(frame, "simulator-tab-stopped");
    frame->Destroy();
    testsupport::runPendingEvents();
    images = before;
    std::error_code ignored;
    fs::remove(binary, ignored);
}

} // namespace
