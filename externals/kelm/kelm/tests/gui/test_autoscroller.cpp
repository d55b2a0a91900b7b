#include "gui/layout/kelm_gui_wx_autoscroller.h"

#include "test_gui_app.h"

#include "system/kelm_clock.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

using kelm::gui::wx::AutoScrollBand;
using kelm::gui::wx::autoScrollBand;
using kelm::gui::wx::autoScrollInterval;
using kelm::gui::wx::AutoScroller;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

class FakeClock : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return ms; }
    std::uint64_t counter() override { return std::uint64_t{ms} * 1000; }
    std::int64_t counterFrequency() override { return 1'000'000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return 10 * 3600 * 1000; }

    std::uint32_t ms = 5000;
};

// Counts the lines it is asked to scroll.
class CountingWindow : public wxWindow
{
public:
    CountingWindow(wxWindow* parent, wxSize size) : wxWindow(parent, wxID_ANY, wxPoint(10, 10), size) {}
    bool ScrollLines(int lines) override
    {
        scrolled.push_back(lines);
        return true;
    }
    std::vector<int> scrolled;
};

// Opens the scroller's state to the intervals a test sets.
class TestScroller : public AutoScroller
{
public:
    using AutoScroller::AutoScroller;
    void setVertical(double interval, int direction)
    {
        m_verticalInterval = interval;
        m_verticalDirection = direction;
    }
};

using Steps = std::vector<std::tuple<int, int>>;   // (orientation, direction)

void recordStep(void* context, const wxPoint&, int orientation, int direction)
{
    static_cast<Steps*>(context)->emplace_back(orientation, direction);
}

TEST(AutoScrollBand, ThresholdsAtTheEdgeBandsOrOneInTheMiddle)
{
    struct Case
    {
        int coordinate, start, size;
        AutoScrollBand want;
    } cases[] = {
        {120, 100, 200, {-1, 0}},   // exactly on the upper threshold
        {100, 100, 200, {-1, 20}},  {50, 100, 200, {-1, 70}},   {121, 100, 200, {0, 0}},
        {278, 100, 200, {0, 0}},    {279, 100, 200, {1, 0}},    {300, 100, 200, {1, 21}},
        // 30 pixels: lower than two bands, one threshold at trunc(29 / 2).
        {14, 0, 30, {-1, 0}},       {15, 0, 30, {1, 1}},        {0, 0, 30, {-1, 14}},
        // 40 pixels are two bands: thresholds 20 and 19, nothing between them.
        {20, 0, 40, {-1, 0}},       {21, 0, 40, {1, 2}},
        {0, 0, 0, {-1, 0}},         // an empty window
    };
    for (const Case& c : cases)
        EXPECT_EQ(autoScrollBand(c.coordinate, c.start, c.size, 20), c.want)
            << c.coordinate << " in " << c.start << "+" << c.size;
}

TEST(AutoScrollBand, IntervalsFallFromHalfASecondTowardOneTwentieth)
{
    EXPECT_DOUBLE_EQ(autoScrollInterval(0), 0.5);
    EXPECT_DOUBLE_EQ(autoScrollInterval(2), 0.05 + 0.45 / std::exp(1.0));
    EXPECT_DOUBLE_EQ(autoScrollInterval(-2), autoScrollInterval(2));
    EXPECT_NEAR(autoScrollInterval(200), 0.05, 1e-12);
}

class AutoScrollerTest : public ::testing::Test
{
protected:
    AutoScrollerTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"auto-scroll", wxPoint(80, 80), wxSize(400, 300)))
    {
        // Not the frame's only child, which the frame would stretch over its client area.
        m_grid = new CountingWindow(new wxPanel(m_frame.get()), wxSize(200, 100));
        m_frame->Show();
        runPendingEvents();
    }

    // A point of the grid's client area on the screen.
    wxPoint at(int x, int y) const { return m_grid->ClientToScreen(wxPoint(x, y)); }
    void after(std::uint32_t ms, AutoScroller& scroller)
    {
        m_clock.ms += ms;
        scroller.tick();
    }

    FakeClock m_clock;
    Owned<wxFrame> m_frame;
    CountingWindow* m_grid = nullptr;
    Steps m_steps;
};

TEST_F(AutoScrollerTest, PointInTheMiddleKeepsRunningWithoutSteps)
{
    AutoScroller scroller(m_clock);
    scroller.setStepCallback(&m_steps, recordStep);
    EXPECT_FALSE(scroller.isRunning());
    scroller.update(m_grid, at(100, 50));
    EXPECT_TRUE(scroller.isRunning());
    EXPECT_EQ(scroller.verticalDirection(), 0);
    EXPECT_EQ(scroller.horizontalDirection(), 0);
    for (int i = 0; i < 5; ++i)
        after(600, scroller);
    EXPECT_TRUE(m_steps.empty());
    EXPECT_TRUE(scroller.isRunning());
    scroller.stop();
    EXPECT_FALSE(scroller.isRunning());
}

TEST_F(AutoScrollerTest, PointOnTheUpperThresholdStepsUpEveryHalfSecond)
{
    AutoScroller scroller(m_clock);
    scroller.setStepCallback(&m_steps, recordStep);
    scroller.update(m_grid, at(100, 20));
    EXPECT_DOUBLE_EQ(scroller.verticalInterval(), 0.5);
    EXPECT_EQ(m_steps, (Steps{{wxVERTICAL, -1}}));   // the first update steps at once
    m_steps.clear();

    after(500, scroller);
    EXPECT_TRUE(m_steps.empty());
    after(1, scroller);
    EXPECT_EQ(m_steps, (Steps{{wxVERTICAL, -1}}));
    after(500, scroller);
    EXPECT_EQ(m_steps.size(), 1U);
    after(1, scroller);
    EXPECT_EQ(m_steps.size(), 2U);

    // A later update only changes the values: no step at once, the clocks run on.
    scroller.update(m_grid, at(100, 99));
    EXPECT_EQ(scroller.verticalDirection(), 1);
    EXPECT_EQ(m_steps.size(), 2U);
}

TEST_F(AutoScrollerTest, LowGridHasOneThresholdAtItsMiddle)
{
    m_grid->SetSize(200, 30);
    AutoScroller scroller(m_clock);
    scroller.update(m_grid, at(100, 14));
    EXPECT_EQ(scroller.verticalDirection(), -1);
    scroller.update(m_grid, at(100, 15));
    EXPECT_EQ(scroller.verticalDirection(), 1);
    scroller.update(m_grid, at(100, -40));
    EXPECT_EQ(scroller.verticalDirection(), -1);
}

TEST_F(AutoScrollerTest, WithoutCallbackOnlyVerticalLinesScroll)
{
    AutoScroller scroller(m_clock);
    scroller.update(m_grid, at(-30, -30));   // beyond the top-left corner: both axes
    EXPECT_EQ(scroller.horizontalDirection(), -1);
    EXPECT_TRUE(m_grid->scrolled.empty());   // no callback, nothing at once
    for (int i = 0; i < 4; ++i)
        after(100, scroller);
    EXPECT_EQ(m_grid->scrolled, (std::vector<int>{-1, -1, -1, -1}));

    m_grid->scrolled.clear();
    scroller.update(m_grid, at(-30, 50));   // only horizontal
    for (int i = 0; i < 4; ++i)
        after(100, scroller);
    EXPECT_TRUE(m_grid->scrolled.empty());
}

TEST_F(AutoScrollerTest, StepComesOnlyAfterTheIntervalHasPassed)
{
    TestScroller scroller(m_clock);
    scroller.setStepCallback(&m_steps, recordStep);
    scroller.update(m_grid, at(100, 50));   // subscribes and restarts the clocks
    scroller.setVertical(0.2, 1);
    after(100, scroller);
    after(100, scroller);   // exactly 0.2 s
    EXPECT_TRUE(m_steps.empty());
    after(1, scroller);
    EXPECT_EQ(m_steps, (Steps{{wxVERTICAL, 1}}));
    after(200, scroller);   // the step restarted the clock
    EXPECT_EQ(m_steps.size(), 1U);
    after(1, scroller);
    EXPECT_EQ(m_steps.size(), 2U);
}

TEST_F(AutoScrollerTest, DirectionZeroStillRestartsItsClock)
{
    TestScroller scroller(m_clock);
    scroller.setStepCallback(&m_steps, recordStep);
    scroller.update(m_grid, at(100, 50));
    scroller.setVertical(0.2, 0);
    after(300, scroller);   // passed with nothing to do: restarted
    scroller.setVertical(0.2, 1);
    after(150, scroller);
    EXPECT_TRUE(m_steps.empty());
    after(100, scroller);
    EXPECT_EQ(m_steps, (Steps{{wxVERTICAL, 1}}));
}

TEST_F(AutoScrollerTest, WrappingTimerDelaysAStepButNeverStopsThem)
{
    m_clock.ms = 0xFFFFFF00U;
    AutoScroller scroller(m_clock);
    scroller.update(m_grid, at(100, 20));   // 0.5 s steps up
    for (int i = 0; i < 20; ++i)
        after(100, scroller);   // across the wrap
    EXPECT_GE(m_grid->scrolled.size(), 2U);
    EXPECT_LE(m_grid->scrolled.size(), 4U);
}

TEST_F(AutoScrollerTest, DestroyedGridStopsTheScroller)
{
    AutoScroller scroller(m_clock);
    scroller.update(m_grid, at(100, 0));
    m_grid->Destroy();
    m_grid = nullptr;
    after(1000, scroller);
    EXPECT_FALSE(scroller.isRunning());
    EXPECT_EQ(scroller.verticalDirection(), 0);
}

} // namespace
