// The busy arc: its colour, geometry and angles, its drawing at a fixed time (against a
// golden image), the redraw pacing on the animation clock with the time injected, and the
// progress bar's state.

#include "gui/buttons/kelm_gui_wx_throbber.h"

#include "test_fakeclock.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "test_gui_colours.h"

#include "gui/paint/kelm_gui_selfpaint.h"
#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <string>

using namespace kelm::gui::wx;
using testgui::FakeClock;
using testgui::Owned;
using testsupport::runEventLoopUntil;

namespace {

constexpr double Pi = std::numbers::pi;

// Each channel is the mean of the background and the chosen end, rounded down: 128 towards 255
// gives 191, and 126 gives 190. The greys 126 and 130 lie on either side of the switch between
// white and black, so a shifted threshold shows up here.
TEST(ThrobberColour, HalfWayToTheContrastingEnd)
{
    struct Case
    {
        wxColour background;
        wxColour expected;
    };
    const Case cases[] = {
        {wxColour(0, 0, 0), wxColour(127, 127, 127)},         // towards white
        {wxColour(255, 255, 255), wxColour(127, 127, 127)},   // towards black
        {wxColour(0, 0, 128), wxColour(127, 127, 191)},       // dark blue: luma 14
        {wxColour(126, 126, 126), wxColour(190, 190, 190)},   // 255 - 126 = 129: still dark
        {wxColour(130, 130, 130), wxColour(65, 65, 65)},      // 125: light
        {wxColour(0, 255, 0), wxColour(0, 127, 0)},           // green weighs most
        {wxColour(255, 0, 0), wxColour(255, 127, 127)},       // red alone is dark
    };
    for (const Case& c : cases) {
        const wxColour colour = throbberColour(c.background);
        EXPECT_EQ(colour, c.expected) << c.background.GetAsString(wxC2S_CSS_SYNTAX).utf8_string();
        EXPECT_EQ(colour.Alpha(), 255);
    }
}

// The line is a tenth of the shorter side but at least 1.5, and the radius is (side - line) / 2,
// which keeps the outer edge of the line inside. For 32 x 20 that is a line of 2 and a radius of
// 9. A negative side counts as 0 for the radius, (0 - 1.5) / 2 = -0.75, while the centre is still
// half of the raw size. A negative radius means there is no arc to draw.
TEST(ThrobberGeometry, CentredCircleOfTheShorterSide)
{
    struct Case
    {
        int width;
        int height;
        double cx, cy, lineWidth, radius;
    };
    const Case cases[] = {
        {32, 20, 16, 10, 2, 9},       // diameter 18 with its line inside the 20 pixels
        {16, 16, 8, 8, 1.6, 7.2},
        {100, 50, 50, 25, 5, 22.5},
        {10, 10, 5, 5, 1.5, 4.25},    // the line never gets thinner than 1.5
        {1, 1, 0.5, 0.5, 1.5, -0.25}, // nothing to draw
        {0, 0, 0, 0, 1.5, -0.75},
        {-3, 7, -1.5, 3.5, 1.5, -0.75},
    };
    for (const Case& c : cases) {
        const ThrobberGeometry g = throbberGeometry(c.width, c.height);
        EXPECT_DOUBLE_EQ(g.centreX, c.cx) << c.width << " x " << c.height;
        EXPECT_DOUBLE_EQ(g.centreY, c.cy);
        EXPECT_DOUBLE_EQ(g.lineWidth, c.lineWidth);
        EXPECT_DOUBLE_EQ(g.radius, c.radius);
    }
}

TEST(ThrobberAngles, FromTheTwoPeriods)
{
    // The expected angles are written out from the formula, not as rounded numbers. At 500, f is
    // 0.5, so the start is Pi plus the slow turn, and the end uses frac(1.2) = 0.2.
    struct Case
    {
        std::uint32_t now;
        double start;
        double end;
    };
    // f = frac(now / 1000), s = frac(now / 2200); start = (1 - cos(pi f)) pi + 2 pi s and end
    // likewise with frac(f + 0.7); a start below the end goes up a turn.
    const Case cases[] = {
        {0, 2 * Pi, (1 - std::cos(0.7 * Pi)) * Pi},
        {500, Pi + 2 * Pi * (500.0 / 2200), (1 - std::cos(0.2 * Pi)) * Pi + 2 * Pi * (500.0 / 2200)},
        // f = 0.2 and s = 0: the start below the end goes up a turn.
        {2200, (1 - std::cos(0.2 * Pi)) * Pi + 2 * Pi, (1 - std::cos(0.9 * Pi)) * Pi},
    };
    for (const Case& c : cases) {
        const ThrobberAngles a = throbberAngles(c.now);
        EXPECT_NEAR(a.start, c.start, 1e-9) << c.now;
        EXPECT_NEAR(a.end, c.end, 1e-9) << c.now;
    }
}

TEST(ThrobberAngles, AlwaysRunDownLessThanATurnAcrossTheWrap)
{
    // The times sit at the joins: f + 0.7 reaches 1 at 300, f itself wraps at 1000, and 4294967295
    // is the last value before the 32-bit counter returns to 0.
    for (std::uint32_t now : {0U, 1U, 299U, 300U, 999U, 1000U, 4294967295U, 4294967000U, 123456789U}) {
        const ThrobberAngles a = throbberAngles(now);
        EXPECT_GE(a.start, a.end) << now;
        EXPECT_LE(a.start - a.end, 2 * Pi) << now;
        EXPECT_TRUE(std::isfinite(a.start) && std::isfinite(a.end));
    }
}

// Distance of a point from the centre of the arc, in pixels.
double distance(double x, double y, const ThrobberGeometry& g) { return std::hypot(x - g.centreX, y - g.centreY); }

TEST(ThrobberDrawing, ArcContrastsAndStaysOnItsCircle)
{
    struct Case
    {
        wxColour background;
        bool lighter;
    };
    // One dark and one light background, so that both directions of the contrast are drawn.
    for (const Case& c : {Case{wxColour(20, 20, 40), true}, Case{wxColour(240, 240, 230), false}}) {
        PixelCanvas canvas(32, 20);
        drawThrobber(canvas, c.background, true, throbberColour(c.background), 1234);
        const ThrobberGeometry g = throbberGeometry(32, 20);
        int changed = 0;
        double farthest = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 32; ++x) {
                // Pixels equal to the background are skipped, so the checks below see only what
                // the arc touched, including its antialiased edge.
                const wxColour p = canvas.pixel(x, y);
                if (p == c.background)
                    continue;
                ++changed;
                if (c.lighter)
                    EXPECT_GT(p.Red() + p.Green() + p.Blue(), c.background.Red() + c.background.Green() + c.background.Blue());
                else
                    EXPECT_LT(p.Red() + p.Green() + p.Blue(), c.background.Red() + c.background.Green() + c.background.Blue());
                // Pixel centres covered by the 2-pixel line around radius 9.
                const double d = distance(x + 0.5, y + 0.5, g);
                // The line covers radii 8 to 10. An antialiased pixel can be partly covered while
                // its centre lies up to half a pixel diagonal, about 0.71, outside, hence the
                // slack of 0.75.
                EXPECT_GE(d, 9 - 1 - 0.75) << x << ", " << y;
                EXPECT_LE(d, 9 + 1 + 0.75) << x << ", " << y;
                farthest = std::max(farthest, d);
            }
        // Without this a blank canvas would pass, since the checks in the loop run only for
        // changed pixels.
        EXPECT_GT(changed, 10);
        EXPECT_GT(farthest, 9.0);
        // Nothing outside the 20-pixel circle's columns.
        for (int y = 0; y < 20; ++y) {
            // The circle is centred at x = 16 and reaches 10 pixels each way, from 6 to 26, so
            // columns 5 and 26 are the first ones outside it.
            EXPECT_EQ(canvas.pixel(5, y), c.background);
            EXPECT_EQ(canvas.pixel(26, y), c.background);
        }
    }
}

// The arc runs from the start angle down to the end angle: the middle of that span is inked,
// the point opposite to it is not. A wrong direction would draw the other part of the circle.
TEST(ThrobberDrawing, ArcCoversTheSpanFromStartDownToEnd)
{
    const wxColour background(250, 250, 250);
    for (std::uint32_t now : {0U, 500U, 1234U, 2200U, 4294967295U}) {
        PixelCanvas canvas(64, 64);
        drawThrobber(canvas, background, true, *wxBLACK, now);
        const ThrobberGeometry g = throbberGeometry(64, 64);
        const ThrobberAngles a = throbberAngles(now);
        // A precondition of the check on the opposite point: the gap must be wide enough that the
        // point is clear of both ends of the arc.
        ASSERT_LT(a.start - a.end, 2 * Pi - 0.5) << now;
        // Samples the middle of the line at an angle. The sine is added to y, which grows
        // downwards, so growing angles turn clockwise on the screen.
        const auto pixelAt = [&](double angle) {
            return canvas.pixel(static_cast<int>(g.centreX + g.radius * std::cos(angle)),
                                static_cast<int>(g.centreY + g.radius * std::sin(angle)));
        };
        const double middle = (a.start + a.end) / 2;
        EXPECT_EQ(pixelAt(middle), *wxBLACK) << now;
        EXPECT_EQ(pixelAt(middle + Pi), background) << now;
    }
}

TEST(ThrobberDrawing, StoppedDrawsOnlyTheBackground)
{
    PixelCanvas canvas(16, 16);
    // White is passed as the arc colour, so any arc drawn in spite of the stopped state would
    // stand out against the dark background.
    drawThrobber(canvas, wxColour(9, 8, 7), false, *wxWHITE, 1234);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(canvas.pixel(x, y), wxColour(9, 8, 7));
}

TEST(ThrobberDrawing, TinySizesAndWrappedTimesDrawInsideOnly)
{
    // Includes empty, one-sided and negative sizes, where the radius is negative or there are no
    // pixels at all.
    for (const wxSize& size : {wxSize(0, 0), wxSize(1, 1), wxSize(2, 2), wxSize(3, 1), wxSize(0, 16), wxSize(-2, -2)})
        for (std::uint32_t now : {0U, 4294967295U, 2200U})
            for (bool running : {false, true}) {
                PixelCanvas canvas(size.x, size.y);
                drawThrobber(canvas, *wxBLACK, running, *wxWHITE, now);
                // An image comes back exactly when the canvas has pixels. For the empty sizes the
                // test is mainly that drawing returns normally.
                EXPECT_EQ(canvas.toImage().IsOk(), !canvas.empty());
            }
}

// --- The window. ---

class CountingThrobber final : public Throbber
{
public:
    using Throbber::Throbber;
    // Counts the tick and then passes it on, so the pacing and redrawing of the base class still
    // take place.
    void onTick() override
    {
        ++ticks;
        Throbber::onTick();
    }
    int ticks = 0;
};

// Holds a throbber in a frame that isn't shown unless a test shows it. Time comes from the fake
// clock, so a test sets the clock, calls the tick itself, and looks at the time of the last redraw
// or at the canvas.
class ThrobberWindowTest : public testgui::SystemColourTest
{
protected:
    ThrobberWindowTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Throbber"))
    {
        throbber = new CountingThrobber(frame.get(), clock);
    }
    ~ThrobberWindowTest() override
    {
        // Stops it while the window still exists, which also disconnects it from the shared timer
        // before the frame destroys it.
        if (throbber != nullptr)
            throbber->setRunning(false);
    }

    // Whether a tick at time redraws: the time of the last redraw moves to it.
    bool tickRedraws(std::uint32_t time)
    {
        clock.now = time;
        throbber->onTick();
        // The dirty flag may be left over from an earlier tick that hasn't been painted yet, so
        // the time is compared too.
        return throbber->lastRedraw() == time && throbber->canvas().baseLayer().dirty;
    }

    // Delivers an idle event directly to the window, so the tests need no event loop to reach the
    // state that follows the first idle.
    static void idle(wxWindow* window)
    {
        wxIdleEvent event;
        event.SetEventObject(window);
        window->HandleWindowEvent(event);
    }

    // Paints into a bitmap of the given size, independent of the window's own size and of whether
    // it is shown.
    static wxImage picture(Throbber* throbber, const wxSize& size)
    {
        wxBitmap bitmap(size.x, size.y, 24);
        throbber->paint(bitmap, size);
        return bitmap.ConvertToImage();
    }

    // Declared before the frame so that it is destroyed after it: the throbber reads this clock
    // and lives until the frame deletes its children.
    FakeClock clock;
    Owned<wxFrame> frame;
    // Owned by the frame as a child window, so it is never deleted here.
    CountingThrobber* throbber = nullptr;
};

TEST_F(ThrobberWindowTest, SquareOfSixteenScaledPixels)
{
    const wxSize side(dpiScale(throbber, 16), dpiScale(throbber, 16));
    EXPECT_EQ(throbber->GetMinSize(), side);
    EXPECT_EQ(throbber->GetMaxSize(), side);
    EXPECT_EQ(throbber->GetSize(), side);
    // When wxWidgets sends idle events only to windows that ask for them, this style is the
    // request. Without it the throbber could stay in its slow pacing.
    EXPECT_TRUE((throbber->GetExtraStyle() & wxWS_EX_PROCESS_IDLE) != 0);
    EXPECT_FALSE(throbber->running());
    EXPECT_FALSE(throbber->connected());
}

// The interval counts from the last redraw, not from the last tick: after the redraw at 250, the
// tick at 499 is 249 ms later and is skipped, and 500 redraws.
TEST_F(ThrobberWindowTest, SlowUntilTheFirstIdleEventThenEveryTick)
{
    throbber->setRunning(true);
    struct Step
    {
        std::uint32_t time;
        bool redraws;
    };
    // Before any idle event: at least 250 ms since the last redraw (at 0).
    for (const Step& s : {Step{100, false}, Step{249, false}, Step{250, true}, Step{400, false}, Step{499, false},
                          Step{500, true}}) {
        // Paint so that a redraw is seen as a newly dirty canvas.
        throbber->Update();
        frame->Update();
        EXPECT_EQ(tickRedraws(s.time), s.redraws) << s.time;
    }
    EXPECT_FALSE(throbber->idleSeen());
    idle(throbber);
    EXPECT_TRUE(throbber->idleSeen());
    // The tick at 501 comes 1 ms after the redraw at 500, so the 250 ms limit no longer applies.
    for (std::uint32_t time : {501U, 502U, 510U})
        EXPECT_TRUE(tickRedraws(time)) << time;
}

TEST_F(ThrobberWindowTest, PacingSurvivesTheCounterWrap)
{
    throbber->setRunning(true);
    EXPECT_TRUE(tickRedraws(0xFFFFFF00U));
    // 0xF0 is 240 ms after the last redraw, just short of 250.
    EXPECT_FALSE(tickRedraws(0xFFFFFFF0U));
    // 0x40 is 320 ms after 0xFFFFFF00 on a 32-bit counter.
    EXPECT_TRUE(tickRedraws(0x40U));
    // Only 16 ms after the redraw at 0x40, so the slow pacing goes on after the wrap.
    EXPECT_FALSE(tickRedraws(0x50U));
}

TEST_F(ThrobberWindowTest, StoppedThrobberIgnoresTicks)
{
    // Far beyond the 250 ms limit, so only the stopped state can hold the redraw back.
    clock.now = 5000;
    throbber->onTick();
    EXPECT_EQ(throbber->lastRedraw(), 0U);
}

TEST_F(ThrobberWindowTest, RunningConnectsOnceToTheSharedClock)
{
    throbber->setRunning(true);
    // Repeated on purpose: a second connection would make the single emit below count two ticks.
    throbber->setRunning(true);
    EXPECT_TRUE(throbber->connected());
    const kelm::RefCountedGuardedPtr<AnimTimer> timer = AnimTimer::shared60();
    ASSERT_NE(timer.get(), nullptr);
    // Emits the signal by hand, so the count doesn't depend on real time passing.
    timer->tick.emit();
    EXPECT_EQ(throbber->ticks, 1);
    throbber->setRunning(false);
    EXPECT_FALSE(throbber->connected());
    timer->tick.emit();
    EXPECT_EQ(throbber->ticks, 1);
    // Starting again after a stop must connect again, and again only once.
    throbber->setRunning(true);
    timer->tick.emit();
    EXPECT_EQ(throbber->ticks, 2);
}

// A running throbber that goes away leaves the shared clock ticking without it.
TEST_F(ThrobberWindowTest, DestroyedWhileRunningLeavesTheClock)
{
    const kelm::RefCountedGuardedPtr<AnimTimer> timer = AnimTimer::shared60();
    ASSERT_NE(timer.get(), nullptr);
    // A second throbber on the same timer, connected before the fixture's one, so its removal
    // leaves a later connection behind it.
    auto* const second = new CountingThrobber(frame.get(), clock);
    second->setRunning(true);
    throbber->setRunning(true);
    timer->tick.emit();
    EXPECT_EQ(second->ticks, 1);
    // Deleted without being stopped first: its destruction has to end the connection, or the next
    // emit would call into a dead object.
    delete second;
    timer->tick.emit();
    // Two emits and two ticks: removing the other throbber neither dropped nor doubled this
    // connection.
    EXPECT_EQ(throbber->ticks, 2);
}

TEST_F(ThrobberWindowTest, EachChangeOfRunningRedrawsOnce)
{
    frame->Show();
    ASSERT_TRUE(runEventLoopUntil([this] { return frame->IsShownOnScreen(); }));
    // Waits for the first paint, so a clean canvas after the start below isn't confused with one
    // that was never painted.
    ASSERT_TRUE(runEventLoopUntil([this] { return !throbber->canvas().baseLayer().dirty; }));
    throbber->setRunning(true);
    // Redrawn at once: the parent's update painted the canvas.
    EXPECT_FALSE(throbber->canvas().baseLayer().dirty);
    throbber->Refresh();
    // Already running, so this changes nothing. The refresh above is left to the event loop, and
    // the wait below brings the canvas back to clean before the stop is checked.
    throbber->setRunning(true);
    ASSERT_TRUE(runEventLoopUntil([this] { return !throbber->canvas().baseLayer().dirty; }));
    throbber->setRunning(false);
    EXPECT_FALSE(throbber->canvas().baseLayer().dirty);
}

TEST_F(ThrobberWindowTest, StoppedPaintsOnlyTheBackground)
{
    throbber->SetBackgroundColour(wxColour(30, 40, 50));
    // Started and stopped again, so that the state after a run is tested and not only that of a
    // throbber that never ran.
    throbber->setRunning(true);
    throbber->setRunning(false);
    const wxImage image = picture(throbber, wxSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)), wxColour(30, 40, 50));
}

TEST_F(ThrobberWindowTest, ForegroundSetReplacesTheContrastColour)
{
    throbber->SetBackgroundColour(*wxWHITE);
    throbber->setRunning(true);
    clock.now = 1234;
    // Collects the distinct colours of one frame. Antialiasing adds blends at the edges, so the
    // checks look for a given colour in the set and not at its size.
    const auto colours = [this] {
        const wxImage image = picture(throbber, wxSize(32, 32));
        std::set<unsigned long> seen;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                seen.insert(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)).GetRGB());
        return seen;
    };
    // Half-way from white to black, as in the colour test above.
    EXPECT_TRUE(colours().count(wxColour(127, 127, 127).GetRGB()) == 1);
    EXPECT_FALSE(throbber->explicitForeground());
    throbber->SetForegroundColour(wxColour(255, 0, 0));
    EXPECT_TRUE(throbber->explicitForeground());
    const auto red = colours();
    // Blends of red and white keep the red channel at 255, so this grey could come only from the
    // contrast colour.
    EXPECT_EQ(red.count(wxColour(127, 127, 127).GetRGB()), 0U);
    EXPECT_EQ(red.count(wxColour(255, 0, 0).GetRGB()), 1U);
}

TEST_F(ThrobberWindowTest, FrameAtAFixedTimeMatchesItsFixture)
{
    // Background, size and time are all fixed before the picture is taken, so the frame doesn't
    // depend on the desktop's colours or on when the test runs.
    throbber->SetBackgroundColour(*wxWHITE);
    throbber->setSquareSize(24);
    throbber->setRunning(true);
    // Half-way through the fast period the arc is at its longest.
    clock.now = 1500;
    EXPECT_EQ(testgui::compareWithFixture(picture(throbber, wxSize(24, 24)), "throbber", "arc-24-at-1500", 2), "");
}

TEST_F(ThrobberWindowTest, ResizedToNothingPaintsNothingOutside)
{
    throbber->setRunning(true);
    frame->Show();
    ASSERT_TRUE(runEventLoopUntil([this] { return frame->IsShownOnScreen(); }));
    for (const wxSize& size : {wxSize(0, 0), wxSize(1, 1), wxSize(32, 20)}) {
        // The limits pin the window to its default square and would hold back the new size, so
        // both are cleared first.
        throbber->SetMinSize(wxDefaultSize);
        throbber->SetMaxSize(wxDefaultSize);
        throbber->SetSize(size);
        for (std::uint32_t now : {0U, 4294967295U}) {
            clock.now = now;
            throbber->onTick();
            throbber->Update();
        }
        // A single pixel for sizes up to 32 x 20: the size asked for may be larger than the bitmap
        // that receives the drawing.
        wxBitmap bitmap(1, 1, 24);
        throbber->paint(bitmap, size);
    }
    // Asked for more than the bitmap holds, only the bitmap is drawn.
    wxBitmap small(3, 3, 24);
    throbber->paint(small, wxSize(1000000, 1000000));
    // No expectation follows these calls. The check is that painting a negative size, or into an
    // invalid bitmap, returns normally.
    throbber->paint(small, wxSize(-1, -1));
    wxBitmap invalid;
    throbber->paint(invalid, wxSize(16, 16));
}

TEST(ProgressBar, ReportsAChangeOfStateOnlyOnce)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Progress"));
    auto* const bar = new ProgressBar(frame.get(), 77, 100);
    EXPECT_EQ(bar->GetName(), L"gauge");
    EXPECT_EQ(bar->GetId(), 77);
    EXPECT_EQ(bar->GetRange(), 100);
    EXPECT_TRUE(bar->HasFlag(wxGA_HORIZONTAL));
    struct Step
    {
        unsigned state;
        bool reported;
    };
    // The first step sets the normal state on a new bar and still counts as a change. After that
    // only a state different from the last one is reported.
    for (const Step& s : {Step{ProgressBar::StateNormal, true}, Step{ProgressBar::StateNormal, false},
                          Step{ProgressBar::StateError, true}, Step{ProgressBar::StatePaused, true},
                          Step{ProgressBar::StatePaused, false}, Step{ProgressBar::StateNormal, true}}) {
        EXPECT_EQ(bar->setState(s.state), s.reported) << s.state;
        EXPECT_EQ(bar->state(), s.state);
    }
}

// --- Screenshots for people. ---

void shootThrobbers(int theme)
{
    const testgui::ScopedDesktopColours colours(theme != 0);
    const testgui::ScopedTheme scoped(theme);
    FakeClock clock;
    // Every throbber reads this one fixed time, so all the arcs in the picture stand at the same
    // angles.
    clock.now = 1500;
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Throbbers"));
    frame->SetBackgroundColour(systemColour(15));
    auto* const row = new wxBoxSizer(wxHORIZONTAL);
    for (int side : {16, 32, 48}) {
        auto* const throbber = new Throbber(frame.get(), clock);
        throbber->setSquareSize(side);
        throbber->setRunning(true);
        row->Add(throbber, 0, wxALL, 6);
    }
    auto* const wide = new Throbber(frame.get(), clock);
    // The square is set as both minimum and maximum. Both are cleared before the wider minimum
    // goes in, because a maximum left at the square would conflict with a width of 32.
    wide->SetMinSize(wxDefaultSize);
    wide->SetMaxSize(wxDefaultSize);
    wide->SetMinSize(wxSize(32, 20));
    wide->setRunning(true);
    row->Add(wide, 0, wxALL, 6);
    auto* const bar = new ProgressBar(frame.get(), wxID_ANY, 100);
    bar->SetValue(40);
    row->Add(bar, 0, wxALL | wxALIGN_CENTRE_VERTICAL, 6);
    frame->SetSizerAndFit(row);
    frame->Show();
    ASSERT_TRUE(runEventLoopUntil([&frame] { return frame->IsShownOnScreen(); }));
    // Checks that the sizer kept the oblong shape, so the picture really shows an arc centred in a
    // window wider than it is high.
    EXPECT_EQ(wide->GetSize(), wxSize(32, 20));
    const std::string name = std::string("throbbers_") + (theme != 0 ? "dark" : "light");
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), name).empty());
    // Stops the throbbers before the frame and the local clock go. The cast passes over the
    // progress bar, which is a child of the same frame.
    for (wxWindow* child : frame->GetChildren())
        if (auto* const t = dynamic_cast<Throbber*>(child))
            t->setRunning(false);
}

TEST(ThrobberScreenshots, LightTheme)
{
    shootThrobbers(0);
}

TEST(ThrobberScreenshots, DarkTheme)
{
    shootThrobbers(1);
}

} // namespace
