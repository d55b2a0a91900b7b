// The simulated screen without a host: its size before and after the frame memory's layout, its
// buttons and their hit test, the mouse's press and release, the overlay and the rate text.
#include "screen/simulator_screen.h"
#include "session/simulator_simulator.h"

#include "support/test_simsupport.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

class SimulatorScreenTest : public simtest::SimSetupTest
{
protected:
    SimulatorScreenTest()
    {
        frame = new wxFrame(nullptr, wxID_ANY, L"Simulator screen", wxDefaultPosition, wxSize(700, 520));
        view = new SimulatorScreenScrolled(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        testsupport::runPendingEvents();
        screen = view->screen();
        screen->buttonChanged.connect([this](unsigned index, bool pressed) { events.emplace_back(index, pressed); });
        screen->sizeChanged.connect([this] { ++resizes; });
    }
    ~SimulatorScreenTest() override
    {
        screen->setSimulator(nullptr);
        frame->Destroy();
        testsupport::runPendingEvents();
    }

    void mouse(wxEventType type, wxPoint at)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(screen);
        screen->onMouse(event);
    }

    // A display point in the screen's window pixels.
    wxPoint windowPoint(int x, int y) const
    {
        const wxRect r = view->contentToView(wxRect(x, y, 1, 1));
        const wxPoint scrolled = view->CalcScrolledPosition(r.GetTopLeft());
        return scrolled;
    }

    wxFrame* frame = nullptr;
    SimulatorScreenScrolled* view = nullptr;
    SimulatorScreen* screen = nullptr;
    std::vector<std::pair<unsigned, bool>> events;
    int resizes = 0;
};

TEST_F(SimulatorScreenTest, WithoutASimulatorItShowsTheDefaultSizeTheNotRunningOverlayAndNoRate)
{
    EXPECT_EQ(screen->contentSize(), wxSize(1036, 714));
    EXPECT_EQ(view->contentSize(), wxSize(1036, 714));
    EXPECT_EQ(screen->overlayText(), L"Simulator is not running");
    EXPECT_EQ(screen->rateText(), L"FPS: 0.0");
    EXPECT_TRUE(screen->buttons().empty());
    screen->Refresh();
    screen->Update();
    EXPECT_EQ(screen->rateText(), L"FPS: 0.0") << "no rate before the first second has passed";
    testsupport::saveScreenshot(frame, "simulator-screen-no-simulator");
}

TEST_F(SimulatorScreenTest, TheFrameMemorysSizeResizesTheContentOnceAndItsTableGivesTheButtons)
{
    screen->layoutButtons({}, std::pair<std::uint16_t, std::uint16_t>{800, 480});
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(view->contentSize(), wxSize(800, 480));
    EXPECT_TRUE(screen->buttons().empty()) << "a table of 0 records";

    screen->layoutButtons({{10, 20, 30, 40}, {25, 30, 30, 30}}, std::pair<std::uint16_t, std::uint16_t>{800, 480});
    EXPECT_EQ(resizes, 1) << "the same size again";
    ASSERT_EQ(screen->buttons().size(), 2u);
    EXPECT_EQ(screen->buttons()[1].index, 1);
    EXPECT_EQ(screen->buttons()[0].name, L"Button") << "no session names it";

    screen->layoutButtons({}, std::nullopt);
    EXPECT_EQ(view->contentSize(), wxSize(800, 480)) << "an unknown buffer size keeps the content size";
}

TEST_F(SimulatorScreenTest, TheHitTestTakesTheFirstRectangleWithItsLeftAndTopEdges)
{
    screen->layoutButtons({{10, 20, 30, 40}, {25, 30, 30, 30}}, std::nullopt);
    const struct
    {
        wxPoint point;
        int hit;
    } cases[] = {
        {{10, 20}, 0},    // top-left corner inside
        {{39, 59}, 0},    // last pixel inside
        {{40, 40}, 1},    // right edge of the first is outside it, inside the second
        {{30, 40}, 0},    // both: the earlier wins
        {{9, 20}, -1},
        {{55, 60}, -1},   // right and bottom edges of the second
    };
    for (const auto& c : cases)
        EXPECT_EQ(screen->hitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
}

TEST_F(SimulatorScreenTest, APressAndAReleaseAnywhereEmitTheButtonBothWays)
{
    view->setZoom(1.0);
    screen->layoutButtons({{10, 20, 30, 40}, {100, 100, 20, 20}}, std::pair<std::uint16_t, std::uint16_t>{400, 300});
    mouse(wxEVT_MOTION, windowPoint(200, 200));
    mouse(wxEVT_LEFT_DOWN, windowPoint(200, 200));
    EXPECT_TRUE(events.empty()) << "a press off every button";

    mouse(wxEVT_LEFT_DOWN, windowPoint(105, 110));
    EXPECT_EQ(screen->pressedButton(), 1);
    mouse(wxEVT_MOTION, windowPoint(15, 25));
    EXPECT_EQ(screen->pressedButton(), 1) << "nothing moves while a button is held";
    mouse(wxEVT_LEFT_UP, wxPoint(-500, -500));
    EXPECT_EQ(events, (std::vector<std::pair<unsigned, bool>>{{1, true}, {1, false}}));
    EXPECT_EQ(screen->pressedButton(), -1);
    EXPECT_FALSE(screen->HasCapture());

    mouse(wxEVT_LEFT_UP, windowPoint(105, 110));
    EXPECT_EQ(events.size(), 2u) << "a release without a press";
}

TEST_F(SimulatorScreenTest, AMessageTextShowsTheWarningEvenAfterTheHostExited)
{
    Simulator simulator(setupPointer());
    screen->setSimulator(&simulator);
    EXPECT_EQ(screen->overlayText(), L"Simulator is not running") << "the pipe is not open";
    simulator.onAlert(7, "sensor fault");
    simulator.onHostExit(3, kelm::ProcessStatus::Exited);
    EXPECT_NE(screen->overlayText().find(L"sensor fault"), kelm::String::npos) << screen->overlayText().toUtf8();
    screen->Refresh();
    screen->Update();
    testsupport::saveScreenshot(frame, "simulator-screen-warning");
    screen->setSimulator(nullptr);
    EXPECT_FALSE(screen->animating());
}

TEST_F(SimulatorScreenTest, TheZoomOperationsDriveTheView)
{
    view->setFitMode(true);
    EXPECT_TRUE(view->isFitMode());
    view->setZoom(1.5);
    EXPECT_FALSE(view->isFitMode()) << "a fixed zoom ends fit mode";
    EXPECT_DOUBLE_EQ(view->zoom(), 1.5);
}

} // namespace
