#include "gui/layout/kelm_gui_wx_zoomedwindow.h"

#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_gui.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using kelm::gui::wx::ZoomedWindow;
using testgui::Owned;

namespace {

class ZoomedWindowTest : public ::testing::Test
{
protected:
    ZoomedWindowTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"zoomed", wxPoint(100, 100), wxSize(700, 700)))
    {
        auto* const holder = new wxPanel(m_frame.get());
        m_window = new ZoomedWindow(holder);
        m_frame->Show();
        testsupport::runPendingEvents();
        m_window->viewChanged.connect([this] { events.push_back("view"); });
        m_window->fitModeChanged.connect([this] { events.push_back("fit"); });
    }

    // Sizes the window so that its client area, without the bars it then shows, is client.
    void setClient(wxSize client)
    {
        for (int pass = 0; pass < 3 && m_window->GetClientSize() != client; ++pass) {
            m_window->SetClientSize(client);
            testsupport::runPendingEvents();
        }
        ASSERT_EQ(m_window->GetClientSize(), client);
    }

    Owned<wxFrame> m_frame;
    ZoomedWindow* m_window = nullptr;
    std::vector<std::string> events;
};

} // namespace

TEST_F(ZoomedWindowTest, FixedZoomCentresOnlyWhatIsSmaller)
{
    EXPECT_EQ(m_window->GetName(), L"panel");
    m_window->setContentSize(wxSize(800, 480));
    m_window->setZoom(2);
    setClient(wxSize(1000, 1000));
    EXPECT_EQ(m_window->GetVirtualSize(), wxSize(1600, 1000));
    EXPECT_EQ(m_window->requestedView().offsetX, 0);
    EXPECT_EQ(m_window->requestedView().offsetY, 20);
    EXPECT_EQ(m_window->effectiveView().offsetY, 20);
    EXPECT_EQ(m_window->scaledContentSize(), wxSize(1600, 960));
    EXPECT_EQ(m_window->contentToView(wxRect(10, 10, 5, 5)), wxRect(20, 40, 10, 10));
}

TEST_F(ZoomedWindowTest, FitModeFitsAndCentres)
{
    m_window->setContentSize(wxSize(320, 240));
    setClient(wxSize(640, 600));
    m_window->setFitMode(true);
    EXPECT_DOUBLE_EQ(m_window->zoom(), 2.0);
    EXPECT_DOUBLE_EQ(m_window->effectiveView().offsetX, 0);
    EXPECT_DOUBLE_EQ(m_window->effectiveView().offsetY, 60);

    // Following the window's size.
    setClient(wxSize(320, 600));
    EXPECT_DOUBLE_EQ(m_window->zoom(), 1.0);
    EXPECT_DOUBLE_EQ(m_window->effectiveView().offsetY, 180);
}

TEST_F(ZoomedWindowTest, FitModeSignalsOnlyOnChange)
{
    m_window->setContentSize(wxSize(320, 240));
    setClient(wxSize(640, 600));
    events.clear();
    m_window->setFitMode(true);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "view");
    EXPECT_EQ(events.back(), "fit");
    events.clear();
    m_window->setFitMode(true);
    EXPECT_TRUE(events.empty());

    m_window->setZoom(3);
    EXPECT_FALSE(m_window->fitMode());
    EXPECT_DOUBLE_EQ(m_window->zoom(), 3.0);
    // Whoever shows fit mode hears that it is off; a further zoom is no change of mode.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "fit");
    events.clear();
    m_window->setZoom(4);
    EXPECT_EQ(std::count(events.begin(), events.end(), "fit"), 0);
}

TEST_F(ZoomedWindowTest, FitZoomsAndOffsetsByClientArea)
{
    struct Case { wxSize content, client; double zoom, offsetX, offsetY; } cases[] = {
        {{800, 480}, {400, 400}, 0.5, 0, 80},
        {{320, 240}, {640, 600}, 2.0, 0, 60},
        {{100, 400}, {600, 200}, 0.5, 275, 0},
    };
    m_window->setFitMode(true);
    for (const Case& c : cases) {
        m_window->setContentSize(c.content);
        setClient(c.client);
        EXPECT_DOUBLE_EQ(m_window->zoom(), c.zoom) << c.content.x << "x" << c.content.y;
        EXPECT_DOUBLE_EQ(m_window->effectiveView().offsetX, c.offsetX) << c.content.x << "x" << c.content.y;
        EXPECT_DOUBLE_EQ(m_window->effectiveView().offsetY, c.offsetY) << c.content.x << "x" << c.content.y;
    }
}

// Scroll events as the bars send them, through the window's event handling: each moves the view once, and
// the content origin follows the new position.
TEST_F(ZoomedWindowTest, ScrollEventsMoveTheViewOnceAndTheOriginFollows)
{
    m_window->setContentSize(wxSize(800, 480));
    m_window->setZoom(2);
    setClient(wxSize(400, 400));
    struct Case { wxEventType type; int position, orientation; wxPoint origin; } cases[] = {
        {wxEVT_SCROLLWIN_THUMBTRACK, 100, wxHORIZONTAL, {-100, 0}},
        {wxEVT_SCROLLWIN_LINEDOWN, 0, wxHORIZONTAL, {-101, 0}},
        {wxEVT_SCROLLWIN_LINEDOWN, 0, wxVERTICAL, {-101, -1}},
        {wxEVT_SCROLLWIN_LINEUP, 0, wxHORIZONTAL, {-100, -1}},
        {wxEVT_SCROLLWIN_PAGEDOWN, 0, wxHORIZONTAL, {-500, -1}},
        {wxEVT_SCROLLWIN_TOP, 0, wxHORIZONTAL, {0, -1}},
        {wxEVT_SCROLLWIN_THUMBRELEASE, 30, wxVERTICAL, {0, -30}},
    };
    for (const Case& c : cases) {
        wxScrollWinEvent scroll(c.type, c.position, c.orientation);
        scroll.SetEventObject(m_window);
        events.clear();
        m_window->GetEventHandler()->ProcessEvent(scroll);
        EXPECT_EQ(m_window->scrollOrigin(), c.origin) << c.type << " " << c.position;
        EXPECT_EQ(m_window->GetViewStart(), -c.origin) << c.type << " " << c.position;
        EXPECT_EQ(m_window->viewToContent(wxPoint(0, 0)), wxPoint(-c.origin.x / 2, -c.origin.y / 2));
        EXPECT_FALSE(events.empty());
    }
}

TEST_F(ZoomedWindowTest, ScrollingMovesTheContentOrigin)
{
    m_window->setContentSize(wxSize(800, 480));
    m_window->setZoom(2);
    setClient(wxSize(400, 400));
    const wxPoint before = m_window->viewToContent(wxPoint(30, 40));
    wxScrollWinEvent scroll(wxEVT_SCROLLWIN_THUMBTRACK, 100, wxHORIZONTAL);
    scroll.SetEventObject(m_window);
    events.clear();
    m_window->onScroll(scroll);
    EXPECT_EQ(m_window->scrollOrigin(), wxPoint(-100, 0));
    EXPECT_EQ(m_window->viewToContent(wxPoint(30, 40)), before + wxPoint(50, 0));
    EXPECT_FALSE(events.empty());
}

TEST_F(ZoomedWindowTest, BadSizesAndZoomsStayFinite)
{
    setClient(wxSize(640, 600));
    m_window->setFitMode(true);
    m_window->setContentSize(wxSize(0, 0));
    EXPECT_DOUBLE_EQ(m_window->zoom(), 1.0);
    EXPECT_DOUBLE_EQ(m_window->effectiveView().offsetX, 320);

    m_window->setContentSize(wxSize(-50, -20));
    EXPECT_TRUE(std::isfinite(m_window->zoom()));
    for (const double zoom : {0.0, -1.5, std::nan("")}) {
        m_window->setZoom(zoom);
        EXPECT_DOUBLE_EQ(m_window->zoom(), 1.0) << zoom;
    }
    m_window->setContentSize(wxSize(800, 480));
    m_window->SetSize(0, 0);
    m_window->setFitMode(true);
    EXPECT_DOUBLE_EQ(m_window->zoom(), 1.0);
    EXPECT_TRUE(std::isfinite(m_window->effectiveView().offsetX));
}

TEST(ZoomedWindowScreenshot, ContentWindowInFitMode)
{
    const testgui::ScopedDesktopColours colours(false);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"zoomedwindow-fit", wxPoint(120, 120), wxSize(520, 420)));
    auto* const zoomed = new ZoomedWindow(frame.get());
    auto* const content = new wxWindow(zoomed, wxID_ANY);
    zoomed->setTarget(content);
    zoomed->setContentSize(wxSize(800, 480));
    zoomed->setFitMode(true);
    content->Bind(wxEVT_PAINT, [zoomed, content](wxPaintEvent&) {
        wxPaintDC dc(content);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawRectangle(zoomed->contentToView(wxRect(0, 0, 800, 480)));
        dc.SetBrush(wxBrush(wxColour(40, 120, 200)));
        dc.DrawRectangle(zoomed->contentToView(wxRect(100, 100, 600, 280)));
    });
    frame->Show();
    testsupport::runPendingEvents();
    EXPECT_GT(zoomed->zoom(), 0.0);
    EXPECT_LT(zoomed->zoom(), 1.0);
    testsupport::saveScreenshot(frame.get(), "zoomedwindow-fit");
}
