#include "gui/layout/kelm_gui_wx_zoomscrollbar.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "test_drawnimage.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_gui.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

using kelm::gui::wx::DragInfo;
using kelm::gui::wx::ZoomScrollBar2;
using testgui::Owned;

namespace {

using View = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

class ZoomScrollBarTest : public ::testing::Test
{
protected:
    ZoomScrollBarTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"zoom bar", wxPoint(140, 140), wxSize(240, 420)))
    {
        auto* const holder = new wxPanel(m_frame.get());
        m_bar = new ZoomScrollBar2(holder);
        m_bar->SetSize(10, 10, 16, 217);   // 200 pixels to share out with a thumb of 17
        m_frame->Show();
        testsupport::runPendingEvents();
        m_bar->viewChanged.connect([this](std::int64_t s, std::int64_t l, std::int64_t t) {
            events.push_back("view");
            views.emplace_back(s, l, t);
        });
        m_bar->thumbMoved.connect([this](std::int64_t s, std::int64_t l, std::int64_t t) {
            events.push_back("thumb");
            moved.emplace_back(s, l, t);
        });
        m_bar->startGripMoved.connect([this](std::int64_t s, std::int64_t l, std::int64_t t) {
            events.push_back("start");
            moved.emplace_back(s, l, t);
        });
        m_bar->endGripMoved.connect([this](std::int64_t s, std::int64_t l, std::int64_t t) {
            events.push_back("end");
            moved.emplace_back(s, l, t);
        });
        m_bar->doubleClicked.connect([this](wxPoint) { events.push_back("double"); });
        m_bar->thumbDoubleClicked.connect([this](wxPoint) { events.push_back("thumbdouble"); });
    }

    ~ZoomScrollBarTest() override
    {
        if (kelm::gui::wx::isActiveDragHandler(m_bar))
            kelm::gui::wx::endDragDrop(true);
    }

    static wxMouseEvent mouse(wxEventType type, wxPoint point)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.m_x = point.x;
        event.m_y = point.y;
        event.SetLeftDown(type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK);
        return event;
    }

    Owned<wxFrame> m_frame;
    ZoomScrollBar2* m_bar = nullptr;
    std::vector<std::string> events;
    std::vector<View> views;
    std::vector<View> moved;
};

} // namespace

TEST_F(ZoomScrollBarTest, CreatedAsAWholeViewOfOneUnit)
{
    EXPECT_EQ(m_bar->GetName(), L"kelmpanel");
    EXPECT_EQ(View(m_bar->start(), m_bar->length(), m_bar->total()), View(0, 1, 1));
    EXPECT_EQ(m_bar->hoveredPart(), 1);
    EXPECT_EQ(m_bar->GetMinSize(), wxSize(16, 18));
}

TEST_F(ZoomScrollBarTest, SetViewReportsChangesWithoutEmitting)
{
    EXPECT_TRUE(m_bar->setView(10, 100, 1000));
    EXPECT_FALSE(m_bar->setView(10, 100, 1000));
    EXPECT_TRUE(m_bar->setView(-3, 100, 1000));
    EXPECT_EQ(m_bar->start(), 0);
    m_bar->setStart(m_bar->start());
    EXPECT_TRUE(events.empty());

    m_bar->setStart(50);
    m_bar->setRelative(0.5, 1.0);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0], View(50, 100, 1000));
    EXPECT_EQ(views[1], View(500, 500, 1000));
    m_bar->setRelative(0.5, 1.0);
    EXPECT_EQ(views.size(), 2u);
}

TEST_F(ZoomScrollBarTest, PixelsWithoutWidthAreNoUnits)
{
    m_bar->setView(0, 100, 1100);
    EXPECT_EQ(m_bar->pixelsToUnits(5), 312);
    m_bar->SetSize(10, 10, 0, 217);
    EXPECT_EQ(m_bar->pixelsToUnits(5), 0);
    m_bar->stepBy(5);
    EXPECT_TRUE(events.empty());
}

TEST_F(ZoomScrollBarTest, HoldingTheTrackStepsAtOnceAndOnEveryTickUntilTheEnd)
{
    m_bar->setView(0, 100, 1100);
    auto press = mouse(wxEVT_LEFT_DOWN, wxPoint(8, 150));   // below the thumb (0 to 34)
    m_bar->onLeftDown(press);
    EXPECT_EQ(m_bar->step(), 5);
    EXPECT_TRUE(m_bar->repeating());
    for (int tick = 0; tick < 5; ++tick)
        m_bar->onRepeatTick();   // steps on past the mouse position
    const std::vector<View> want = {{312, 100, 1100}, {624, 100, 1100}, {936, 100, 1100}, {1000, 100, 1100}};
    EXPECT_EQ(views, want);

    auto release = mouse(wxEVT_LEFT_UP, wxPoint(8, 150));
    m_bar->onLeftUp(release);
    EXPECT_FALSE(m_bar->repeating());

    // Above the thumb the step goes back; leaving the bar stops the repeat.
    auto above = mouse(wxEVT_LEFT_DOWN, wxPoint(8, 2));
    m_bar->onLeftDown(above);
    EXPECT_EQ(m_bar->step(), -5);
    EXPECT_EQ(views.back(), View(688, 100, 1100));
    auto leave = mouse(wxEVT_LEAVE_WINDOW, wxPoint(30, 2));
    m_bar->onLeave(leave);
    EXPECT_FALSE(m_bar->repeating());
    EXPECT_FALSE(m_bar->mouseInside());
}

TEST_F(ZoomScrollBarTest, DoubleClicks)
{
    m_bar->setView(0, 100, 1100);   // thumb 0 to 34, grips 0-5 and 29-34
    auto body = mouse(wxEVT_LEFT_DCLICK, wxPoint(8, 15));
    m_bar->onLeftDoubleClick(body);
    EXPECT_EQ(events, (std::vector<std::string>{"double", "thumbdouble"}));

    events.clear();
    auto grip = mouse(wxEVT_LEFT_DCLICK, wxPoint(8, 2));
    m_bar->onLeftDoubleClick(grip);
    EXPECT_EQ(events, (std::vector<std::string>{"double"}));

    events.clear();
    auto track = mouse(wxEVT_LEFT_DCLICK, wxPoint(8, 150));
    m_bar->onLeftDoubleClick(track);
    EXPECT_EQ(events, (std::vector<std::string>{"double", "view"}));
    EXPECT_TRUE(m_bar->repeating());
}

TEST_F(ZoomScrollBarTest, DraggingEachPartEmitsTheViewThenThePartsSignal)
{
    struct Case { wxPoint press; int dy; const char* signal; View want; } cases[] = {
        {{8, 80}, 40, "thumb", {450, 250, 1000}},   // thumb 50 to 116, grips 50-55 and 111-116
        {{8, 52}, -20, "start", {150, 350, 1000}},
        {{8, 114}, 20, "end", {250, 350, 1000}},
    };
    for (const auto& c : cases) {
        m_bar->setView(250, 250, 1000);
        events.clear();
        moved.clear();
        auto press = mouse(wxEVT_LEFT_DOWN, c.press);
        m_bar->onLeftDown(press);
        ASSERT_TRUE(kelm::gui::wx::isActiveDragHandler(m_bar)) << c.signal;
        const wxPoint start = m_bar->ClientToScreen(c.press);
        m_bar->dragMoved(DragInfo{start + wxPoint(0, c.dy), start, 1, nullptr});
        EXPECT_EQ(events, (std::vector<std::string>{"view", c.signal}));
        EXPECT_EQ(moved, std::vector<View>{c.want}) << c.signal;
        EXPECT_EQ(View(m_bar->start(), m_bar->length(), m_bar->total()), c.want);
        kelm::gui::wx::endDragDrop(true);
    }
}

TEST_F(ZoomScrollBarTest, TimerTicksStopWithTheBar)
{
    m_bar->setView(0, 100, 1100);
    auto press = mouse(wxEVT_LEFT_DOWN, wxPoint(8, 150));
    m_bar->onLeftDown(press);
    m_bar->Destroy();
    m_bar = nullptr;
    testsupport::runPendingEvents();
    SUCCEED();
}

// Track, parts and grip lines in the theme's colours: the part under the mouse lighter while the mouse
// is inside, again another colour while it is being dragged, the other parts as they were.
TEST_F(ZoomScrollBarTest, PartsInTheThemesColours)
{
    struct Case { int theme; wxColour track, thumb, hover, dragged; } cases[] = {
        {0, {232, 232, 232}, {210, 210, 210}, {134, 134, 134}, {134, 134, 134}},
        {1, {62, 62, 66}, {104, 104, 104}, {158, 158, 158}, {239, 235, 239}},
    };
    const auto html = [](const wxColour& colour) { return colour.GetAsString(wxC2S_HTML_SYNTAX).ToStdString(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        const testgui::ScopedTheme theme(c.theme);
        Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"zoom bar colours", wxPoint(420, 140), wxSize(120, 300)));
        auto* const bar = new ZoomScrollBar2(new wxPanel(frame.get()));
        bar->SetSize(60, 10, 24, 217);
        bar->setView(50, 50, 200);
        frame->Show();
        testsupport::runPendingEvents();
        const wxRect body = bar->partRect(2);
        const wxRect grip = bar->partRect(3);
        const wxPoint inBody(body.x + body.width / 2, body.y + body.height / 2);
        const wxPoint inGrip(grip.x + grip.width / 2, grip.y + grip.height / 2);
        const auto pixel = [bar, &html](wxPoint at) {
            const wxImage image = testgui::drawnImage(bar);
            return image.IsOk() ? html(wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y),
                                                image.GetBlue(at.x, at.y)))
                                : std::string("none");
        };
        const wxPoint margin(body.x + kelm::gui::wx::dpiScale(bar, 3) - 1, inBody.y);
        EXPECT_EQ(pixel(wxPoint(inBody.x, 2)), html(c.track));
        EXPECT_EQ(pixel(margin), html(c.track));   // the parts are narrower than the thumb
        EXPECT_EQ(pixel(wxPoint(inBody.x, body.y)), html(c.track));   // the line below the start grip
        EXPECT_EQ(pixel(inBody), html(c.thumb));
        EXPECT_EQ(pixel(inGrip), html(c.thumb));

        wxMouseEvent enter(wxEVT_ENTER_WINDOW);
        bar->onEnter(enter);
        wxMouseEvent motion = mouse(wxEVT_MOTION, inBody);
        bar->onMotion(motion);
        EXPECT_EQ(pixel(inBody), html(c.hover));
        EXPECT_EQ(pixel(inGrip), html(c.thumb));

        wxMouseEvent press = mouse(wxEVT_LEFT_DOWN, inBody);
        bar->onLeftDown(press);
        ASSERT_TRUE(kelm::gui::wx::isActiveDragHandler(bar));
        EXPECT_EQ(pixel(inBody), html(c.dragged));
        EXPECT_EQ(pixel(inGrip), html(c.thumb));
        kelm::gui::wx::endDragDrop(true);
    }
}

TEST(ZoomScrollBarScreenshot, VerticalBarWithGripsAndTheMouseInside)
{
    const testgui::ScopedDesktopColours colours(false);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"zoombar", wxPoint(160, 160), wxSize(120, 340)));
    auto* const holder = new wxPanel(frame.get());
    auto* const bar = new ZoomScrollBar2(holder);
    bar->SetSize(40, 10, 24, 300);
    bar->setView(300, 250, 1000);
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    bar->onEnter(enter);
    wxMouseEvent motion(wxEVT_MOTION);
    motion.m_x = 12;
    motion.m_y = 120;
    bar->onMotion(motion);
    EXPECT_TRUE(bar->mouseInside());
    EXPECT_EQ(bar->hoveredPart(), 2);
    frame->Show();
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "zoombar");
}
