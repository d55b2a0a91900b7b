#include "gui/layout/kelm_gui_wx_scrolledwindow.h"

#include "gui/layout/kelm_gui_wx_scrollbar.h"
#include "gui/layout/kelm_gui_wx_scrollbarskin.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <climits>
#include <iterator>
#include <string>
#include <vector>

using kelm::gui::wx::ScrollBarColours;
using kelm::gui::wx::ScrolledWindow;
using kelm::gui::wx::ScrolledWindowPanel;
using kelm::gui::wx::WindowScrollBar;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

constexpr int Rate = 10;

// Counts what the scrolling logic asks of the panel's bars.
template <class Base>
class RecordingScrolled : public Base
{
public:
    void SetScrollbar(int orientation, int position, int pageSize, int range, bool refresh = true) override
    {
        ++setScrollbarCalls;
        Base::SetScrollbar(orientation, position, pageSize, range, refresh);
    }
    int setScrollbarCalls = 0;
};

class ScrolledWindowTest : public ::testing::Test
{
protected:
    ScrolledWindowTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"scrolled", wxPoint(40, 40), wxSize(400, 400)))
    {
        m_frame->Show();
        runPendingEvents();
    }

    // A window of 200 × 150 with a scroll rate of 10 pixels, showing content of the given size.
    ScrolledWindow* window(long style, wxSize content = wxSize(0, 0))
    {
        auto* const scrolled = new ScrolledWindow(m_frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
        scrolled->SetSize(0, 0, 200, 150);
        scrolled->SetScrollRate(Rate, Rate);
        scrolled->SetVirtualSize(content);
        return scrolled;
    }

    static int barThickness(const ScrolledWindow& scrolled, int orientation)
    {
        const WindowScrollBar* const bar = scrolled.scrollBar(orientation);
        if (bar == nullptr)
            return 0;
        return orientation == wxVERTICAL ? bar->GetSize().x : bar->GetSize().y;
    }

    Owned<wxFrame> m_frame;
};

// wxGTK's scroll helper drives the adjustments of GTK's native bars; a window without native
// bars is never asked to set its own, which is why ScrolledWindow carries its own helper.
TEST_F(ScrolledWindowTest, ToolkitScrollHelperNeverAsksAWindowWithoutNativeBars)
{
    auto* const toolkit = new RecordingScrolled<wxScrolled<ScrolledWindowPanel>>();
    toolkit->create(m_frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL);
    toolkit->SetSize(0, 0, 200, 150);
    toolkit->SetScrollRate(Rate, Rate);
    toolkit->SetVirtualSize(1000, 1000);
    runPendingEvents();
    EXPECT_EQ(toolkit->setScrollbarCalls, 0)
        << "the toolkit's helper now reaches SetScrollbar: ScrolledWindow could use it again";

    auto* const own = new RecordingScrolled<ScrolledWindow>();
    own->create(m_frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    own->SetSize(0, 210, 200, 150);
    own->SetScrollRate(Rate, Rate);
    own->SetVirtualSize(1000, 1000);
    runPendingEvents();
    EXPECT_GT(own->setScrollbarCalls, 0);
    EXPECT_NE(own->scrollBar(wxVERTICAL), nullptr);
    EXPECT_NE(own->scrollBar(wxHORIZONTAL), nullptr);
}

TEST_F(ScrolledWindowTest, BarsFollowWhetherEachAxisScrolls)
{
    // No scroll style: both are added, so both bars exist until the logic first reports.
    auto* const bare = new ScrolledWindow(m_frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    EXPECT_NE(bare->scrollBar(wxVERTICAL), nullptr);
    EXPECT_NE(bare->scrollBar(wxHORIZONTAL), nullptr);
    constexpr long VisibleBorders = wxBORDER_SIMPLE | wxBORDER_RAISED | wxBORDER_SUNKEN | wxBORDER_THEME | wxBORDER_STATIC;
    EXPECT_EQ(bare->GetWindowStyleFlag() & (wxHSCROLL | wxVSCROLL | VisibleBorders), 0) << "no native bars or border";

    struct Case
    {
        wxSize content;
        bool vertical;
        bool horizontal;
    } cases[] = {
        {{100, 100}, false, false}, {{200, 150}, false, false}, {{1000, 100}, false, true},
        {{100, 1000}, true, false}, {{1000, 1000}, true, true},
        // Only one bar is needed at first, but it takes room that the other axis then misses.
        {{195, 1000}, true, true},
    };
    for (const auto& c : cases) {
        ScrolledWindow* const scrolled = window(0, c.content);
        const std::string name = std::to_string(c.content.x) + " x " + std::to_string(c.content.y);
        EXPECT_EQ(scrolled->scrollBar(wxVERTICAL) != nullptr, c.vertical) << name;
        EXPECT_EQ(scrolled->scrollBar(wxHORIZONTAL) != nullptr, c.horizontal) << name;
        EXPECT_EQ(scrolled->cornerPanel() != nullptr, c.vertical && c.horizontal) << name;
        scrolled->Destroy();
    }
}

TEST_F(ScrolledWindowTest, ContentThatFitsNeedsNoBarWhateverTheRate)
{
    // Whole units round the content up and the page down: content that fits to the pixel
    // must still not scroll.
    struct Case
    {
        int rate;
        wxSize content;
        bool horizontal;
    } cases[] = {
        {16, {200, 100}, false}, {16, {190, 100}, false}, {16, {201, 100}, true}, {7, {200, 100}, false},
    };
    for (const auto& c : cases) {
        ScrolledWindow* const scrolled = window(0);
        scrolled->SetScrollRate(c.rate, c.rate);
        scrolled->SetVirtualSize(c.content);
        const std::string name = std::to_string(c.rate) + ": " + std::to_string(c.content.x);
        EXPECT_EQ(scrolled->scrollBar(wxHORIZONTAL) != nullptr, c.horizontal) << name;
        EXPECT_EQ(scrolled->GetScrollRange(wxHORIZONTAL) > scrolled->GetScrollThumb(wxHORIZONTAL), c.horizontal)
            << name;
        scrolled->Destroy();
    }
}

TEST_F(ScrolledWindowTest, AlwaysShownVerticalBarIsOnlyDisabled)
{
    auto* const scrolled = new ScrolledWindow(m_frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              wxHSCROLL | wxALWAYS_SHOW_SB);
    WindowScrollBar* const vertical = scrolled->scrollBar(wxVERTICAL);
    ASSERT_NE(vertical, nullptr) << "exists from creation";
    scrolled->SetSize(0, 0, 200, 150);
    scrolled->SetScrollRate(Rate, Rate);
    struct Step
    {
        wxSize content;
        bool enabled;
        bool horizontal;
    } steps[] = {{{100, 100}, false, false}, {{1000, 1000}, true, true}, {{100, 100}, false, false}};
    for (const auto& s : steps) {
        scrolled->SetVirtualSize(s.content);
        EXPECT_EQ(scrolled->scrollBar(wxVERTICAL), vertical) << "never destroyed";
        EXPECT_EQ(vertical->IsEnabled(), s.enabled) << s.content.x;
        EXPECT_EQ(scrolled->scrollBar(wxHORIZONTAL) != nullptr, s.horizontal) << s.content.x;
    }
}

TEST_F(ScrolledWindowTest, EachRemovedBarCausesOneSizeEvent)
{
    ScrolledWindow* const scrolled = window(0, wxSize(1000, 1000));
    ASSERT_NE(scrolled->cornerPanel(), nullptr);
    int sizeEvents = 0;
    scrolled->Bind(wxEVT_SIZE, [&sizeEvents](wxSizeEvent& event) {
        ++sizeEvents;
        event.Skip();
    });
    scrolled->SetVirtualSize(50, 50);
    EXPECT_EQ(scrolled->scrollBar(wxVERTICAL), nullptr);
    EXPECT_EQ(scrolled->scrollBar(wxHORIZONTAL), nullptr);
    EXPECT_EQ(scrolled->cornerPanel(), nullptr);
    EXPECT_EQ(sizeEvents, 2);
    EXPECT_EQ(scrolled->GetClientSize(), wxSize(200, 150));

    // Giving up own bars: none comes back however large the content grows.
    ScrolledWindow* const bars = window(0, wxSize(1000, 1000));
    sizeEvents = 0;
    bars->Bind(wxEVT_SIZE, [&sizeEvents](wxSizeEvent& event) {
        ++sizeEvents;
        event.Skip();
    });
    bars->setOwnScrollBars(false);
    EXPECT_EQ(sizeEvents, 1);
    EXPECT_EQ(bars->scrollBar(wxVERTICAL), nullptr);
    EXPECT_EQ(bars->cornerPanel(), nullptr);
    bars->SetVirtualSize(3000, 3000);
    EXPECT_EQ(bars->scrollBar(wxVERTICAL), nullptr);
    EXPECT_EQ(bars->GetScrollRange(wxVERTICAL), 0);
    bars->Scroll(0, 5);
    EXPECT_EQ(bars->GetViewStart(), wxPoint(0, 5)) << "the logic still scrolls";
}

TEST_F(ScrolledWindowTest, ClientAreaLeavesOutBorderAndBars)
{
    struct Case
    {
        long style;
        wxSize content;
        int border;
    } cases[] = {
        {wxBORDER_NONE, {10, 10}, 0},    {wxBORDER_SIMPLE, {10, 10}, 1}, {wxBORDER_SUNKEN, {10, 10}, 1},
        {wxBORDER_THEME, {10, 10}, 1},   {wxBORDER_RAISED, {10, 10}, 1}, {wxBORDER_NONE, {900, 900}, 0},
        {wxBORDER_SIMPLE, {900, 900}, 1},
    };
    for (const auto& c : cases) {
        ScrolledWindow* const scrolled = window(c.style, c.content);
        const std::string name = std::to_string(c.style) + ", content " + std::to_string(c.content.x);
        EXPECT_EQ(scrolled->bordered(), c.border != 0) << name;
        const int vw = barThickness(*scrolled, wxVERTICAL);
        const int hh = barThickness(*scrolled, wxHORIZONTAL);
        EXPECT_EQ(scrolled->GetClientSize(), wxSize(200 - vw - 2 * c.border, 150 - hh - 2 * c.border)) << name;
        EXPECT_EQ(scrolled->GetClientAreaOrigin(), wxPoint(c.border, c.border)) << name;
        EXPECT_EQ(scrolled->GetWindowBorderSize(), wxSize(2 * c.border, 2 * c.border)) << name;
        // Asking for a client size gives exactly that client size back.
        scrolled->SetClientSize(120, 90);
        EXPECT_EQ(scrolled->GetClientSize(), wxSize(120, 90)) << name;
        scrolled->Destroy();
    }
}

TEST_F(ScrolledWindowTest, HitTestNamesBarsAndCorner)
{
    ScrolledWindow* const both = window(wxBORDER_SIMPLE, wxSize(1000, 1000));
    const int vw = barThickness(*both, wxVERTICAL);
    const int hh = barThickness(*both, wxHORIZONTAL);
    ASSERT_GT(vw, 0);
    ASSERT_GT(hh, 0);
    struct Case
    {
        wxPoint at;
        wxHitTest want;
    } cases[] = {
        {{10, 10}, wxHT_WINDOW_INSIDE},
        {{200 - vw, 10}, wxHT_WINDOW_VERT_SCROLLBAR},
        {{200 - vw - 1, 10}, wxHT_WINDOW_INSIDE},
        {{10, 150 - hh}, wxHT_WINDOW_HORZ_SCROLLBAR},
        {{200 - vw, 150 - hh}, wxHT_WINDOW_CORNER},
        {{199, 149}, wxHT_WINDOW_CORNER},
        {{200, 10}, wxHT_WINDOW_OUTSIDE},
        {{-1, 10}, wxHT_WINDOW_OUTSIDE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(both->HitTest(c.at), c.want) << c.at.x << ", " << c.at.y;

    ScrolledWindow* const none = window(0, wxSize(10, 10));
    EXPECT_EQ(none->HitTest(199, 149), wxHT_WINDOW_INSIDE);
}

TEST_F(ScrolledWindowTest, BarsSitAtTheEdgesOutsideTheBorder)
{
    ScrolledWindow* const scrolled = window(wxBORDER_SIMPLE, wxSize(1000, 1000));
    WindowScrollBar* const vertical = scrolled->scrollBar(wxVERTICAL);
    WindowScrollBar* const horizontal = scrolled->scrollBar(wxHORIZONTAL);
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    const int vw = vertical->GetSize().x;
    const int hh = horizontal->GetSize().y;
    // Placed in window pixels: the client origin (1, 1) of the border does not shift them.
    EXPECT_EQ(vertical->GetRect(), wxRect(200 - vw, 0, vw, 150 - hh));
    EXPECT_EQ(horizontal->GetRect(), wxRect(0, 150 - hh, 200 - vw, hh));
    EXPECT_EQ(scrolled->cornerPanel()->GetRect(), wxRect(200 - vw, 150 - hh, vw, hh));
    // Growing the window moves them along.
    scrolled->SetSize(300, 250);
    EXPECT_EQ(vertical->GetPosition(), wxPoint(300 - vw, 0));
    EXPECT_EQ(horizontal->GetSize(), wxSize(300 - vw, hh));
}

TEST_F(ScrolledWindowTest, OversizedPageIsReportedAndTakenAsNoScrolling)
{
    // The panel alone: no scrolling logic that would ask for the bar again.
    auto* const panel = new ScrolledWindowPanel();
    panel->create(m_frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL);
    panel->SetSize(200, 150);
    ASSERT_NE(panel->cornerPanel(), nullptr);
    const testgui::AssertRecorder asserts;
    panel->SetScrollbar(wxVERTICAL, 0, 50, 10);
    ASSERT_EQ(asserts.messages().size(), 1u);
    EXPECT_NE(asserts.messages()[0].find("page size can't be greater than range"), std::string::npos)
        << asserts.messages()[0];
    EXPECT_EQ(panel->scrollBar(wxVERTICAL), nullptr);
    EXPECT_NE(panel->scrollBar(wxHORIZONTAL), nullptr);
    EXPECT_EQ(panel->cornerPanel(), nullptr);
    // An ordinary range brings it back, at the position given.
    panel->SetScrollbar(wxVERTICAL, 7, 10, 50);
    ASSERT_NE(panel->scrollBar(wxVERTICAL), nullptr);
    EXPECT_EQ(panel->GetScrollPos(wxVERTICAL), 7);
    EXPECT_EQ(panel->GetScrollThumb(wxVERTICAL), 10);
    EXPECT_EQ(panel->GetScrollRange(wxVERTICAL), 50);
    EXPECT_NE(panel->cornerPanel(), nullptr);
    EXPECT_EQ(asserts.messages().size(), 1u);
}

// The report names where it comes from as the toolkit's own assertions do, and the window
// goes on.
TEST_F(ScrolledWindowTest, OversizedPageReportNamesConditionFunctionAndSource)
{
    struct Report
    {
        std::string file;
        std::string function;
        std::string condition;
        std::string message;
    };
    static std::vector<Report> reports;
    reports.clear();
    const wxAssertHandler_t previous =
        wxSetAssertHandler([](const wxString& file, int, const wxString& function, const wxString& condition,
                              const wxString& message) {
            reports.push_back({file.utf8_string(), function.utf8_string(), condition.utf8_string(),
                               message.utf8_string()});
        });
    ScrolledWindow* const scrolled = window(0, wxSize(1000, 1000));
    scrolled->SetScrollbar(wxHORIZONTAL, 0, 11, 10);
    scrolled->SetScrollbar(wxHORIZONTAL, 0, 10, 10);   // equal: fits, no report
    wxSetAssertHandler(previous);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].file.find("kelm_gui_wx_scrolledwindow"), std::string::npos) << reports[0].file;
    EXPECT_EQ(reports[0].function, "kelm::gui::wx::ScrolledWindowPanel::SetScrollbar");
    EXPECT_EQ(reports[0].condition, "pageSize <= range");
    EXPECT_EQ(reports[0].message, "page size can't be greater than range");
    // The scrolling logic, asked again through the size event, brings the bar back.
    EXPECT_EQ(scrolled->GetScrollRange(wxHORIZONTAL), scrolled->GetScrollLines(wxHORIZONTAL));
}

TEST_F(ScrolledWindowTest, BarEventsScrollTheView)
{
    // 100 units of content, 15 of them visible less the horizontal bar.
    ScrolledWindow* const scrolled = window(0, wxSize(1000, 1000));
    const int page = scrolled->GetScrollPageSize(wxVERTICAL);
    const int last = scrolled->GetScrollLines(wxVERTICAL) - page;
    ASSERT_GT(page, 1);
    ASSERT_EQ(scrolled->GetScrollLines(wxVERTICAL), 100);
    struct Case
    {
        wxEventType type;
        int position;
        int start;
        int want;
    } cases[] = {
        {wxEVT_SCROLL_LINEDOWN, 0, 10, 11},
        {wxEVT_SCROLL_LINEUP, 0, 10, 9},
        {wxEVT_SCROLL_LINEUP, 0, 0, 0},
        {wxEVT_SCROLL_PAGEDOWN, 0, 10, 10 + page},
        {wxEVT_SCROLL_PAGEUP, 0, 10, 10 - page < 0 ? 0 : 10 - page},
        {wxEVT_SCROLL_PAGEDOWN, 0, last, last},
        {wxEVT_SCROLL_TOP, 0, 10, 0},
        {wxEVT_SCROLL_BOTTOM, 0, 10, last},
        {wxEVT_SCROLL_THUMBTRACK, 42, 10, 42},
        {wxEVT_SCROLL_THUMBRELEASE, 3, 10, 3},
        {wxEVT_SCROLL_THUMBTRACK, 5000, 10, last},
        {wxEVT_SCROLL_CHANGED, 42, 10, 10},   // passed on, scrolls nothing
    };
    for (const auto& c : cases) {
        scrolled->Scroll(0, c.start);
        wxScrollEvent event(c.type, wxID_ANY, c.position, wxVERTICAL);
        event.SetEventObject(scrolled->scrollBar(wxVERTICAL));
        scrolled->onScrollBarEvent(event);
        EXPECT_EQ(scrolled->GetViewStart().y, c.want) << "event " << c.type << " from " << c.start;
        EXPECT_EQ(scrolled->GetScrollPos(wxVERTICAL), c.want);
        EXPECT_EQ(scrolled->GetViewStart().x, 0);
    }

    // The bar itself, stepped by a line, scrolls the view through its window event.
    scrolled->Scroll(0, 0);
    scrolled->scrollBar(wxHORIZONTAL)->scrollBy(1);
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(1, 0));
    EXPECT_EQ(scrolled->viewOriginPixels(), wxPoint(Rate, 0));
}

// Scroll events of other controls inside the window (sliders, native bars of a child) rise to
// the window as command events: they are the child's business, not a request to scroll.
TEST_F(ScrolledWindowTest, ScrollEventsOfOtherChildrenPassThrough)
{
    ScrolledWindow* const scrolled = window(0, wxSize(1000, 1000));
    auto* const child = new wxPanel(scrolled, wxID_ANY, wxPoint(5, 5), wxSize(40, 20));
    int seenAbove = 0;
    m_frame->Bind(wxEVT_SCROLL_THUMBTRACK, [&seenAbove](wxScrollEvent& event) {
        ++seenAbove;
        event.Skip();
    });
    m_frame->Bind(wxEVT_SCROLL_LINEDOWN, [&seenAbove](wxScrollEvent& event) {
        ++seenAbove;
        event.Skip();
    });
    scrolled->Scroll(0, 10);
    for (const int orientation : {wxVERTICAL, wxHORIZONTAL}) {
        for (const wxEventType type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_LINEDOWN}) {
            wxScrollEvent event(type, child->GetId(), 42, orientation);
            event.SetEventObject(child);
            child->GetEventHandler()->ProcessEvent(event);
            EXPECT_EQ(scrolled->GetViewStart(), wxPoint(0, 10)) << "event " << type << ", orientation " << orientation;
        }
    }
    EXPECT_EQ(seenAbove, 4) << "passed on to the parents";

    // The window's own bar still scrolls it through the same path.
    WindowScrollBar* const bar = scrolled->scrollBar(wxVERTICAL);
    ASSERT_NE(bar, nullptr);
    wxScrollEvent own(wxEVT_SCROLL_THUMBTRACK, bar->GetId(), 42, wxVERTICAL);
    own.SetEventObject(bar);
    scrolled->GetEventHandler()->ProcessEvent(own);
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(0, 42));
    EXPECT_EQ(seenAbove, 4);
}

TEST_F(ScrolledWindowTest, ScrollingMovesTheContentsButNotTheBars)
{
    ScrolledWindow* const scrolled = window(wxBORDER_SIMPLE, wxSize(1000, 1000));
    auto* const label = new wxStaticText(scrolled, wxID_ANY, L"content", wxPoint(30, 40));
    const wxRect vertical = scrolled->scrollBar(wxVERTICAL)->GetRect();
    const wxRect horizontal = scrolled->scrollBar(wxHORIZONTAL)->GetRect();
    struct Step
    {
        wxPoint to;
        wxPoint label;
        wxPoint view;
    } steps[] = {
        {{2, 3}, {10, 10}, {2, 3}},
        {{0, 0}, {30, 40}, {0, 0}},
        {{-1, 4}, {30, 0}, {0, 4}},   // -1 keeps that axis
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        scrolled->Scroll(steps[i].to);
        EXPECT_EQ(scrolled->GetViewStart(), steps[i].view) << i;
        EXPECT_EQ(label->GetPosition(), steps[i].label) << i;
        EXPECT_EQ(scrolled->CalcScrolledPosition(wxPoint(30, 40)), steps[i].label) << i;
        EXPECT_EQ(scrolled->CalcUnscrolledPosition(steps[i].label), wxPoint(30, 40)) << i;
        EXPECT_EQ(scrolled->scrollBar(wxVERTICAL)->GetRect(), vertical) << i;
        EXPECT_EQ(scrolled->scrollBar(wxHORIZONTAL)->GetRect(), horizontal) << i;
    }
    // Out-of-range positions stop at the content's ends.
    scrolled->Scroll(-5, 999);
    const int last = scrolled->GetScrollLines(wxVERTICAL) - scrolled->GetScrollPageSize(wxVERTICAL);
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(0, last));
    EXPECT_EQ(label->GetPosition(), wxPoint(30, 40 - Rate * last));

    // Content that shrinks below the view pulls the view back and the contents with it.
    scrolled->SetVirtualSize(1000, 300);
    const int lastNow = scrolled->GetScrollLines(wxVERTICAL) - scrolled->GetScrollPageSize(wxVERTICAL);
    EXPECT_EQ(scrolled->GetViewStart().y, lastNow);
    EXPECT_EQ(label->GetPosition(), wxPoint(30, 40 - Rate * lastNow));

    // Page and line steps of the window itself.
    scrolled->Scroll(0, 0);
    EXPECT_TRUE(scrolled->ScrollLines(2));
    EXPECT_EQ(scrolled->GetViewStart().y, 2);
    EXPECT_TRUE(scrolled->ScrollLines(-5));
    EXPECT_EQ(scrolled->GetViewStart().y, 0);
    EXPECT_FALSE(scrolled->ScrollLines(-1));
    EXPECT_TRUE(scrolled->ScrollPages(1));
    EXPECT_EQ(scrolled->GetViewStart().y, std::min(scrolled->GetScrollPageSize(wxVERTICAL), lastNow));
}

// A larger client shows more of the content: the page grows, the view start comes back within
// what is left to scroll, the contents move with it and a bar no longer needed goes.
TEST_F(ScrolledWindowTest, GrowingClientKeepsTheViewWithinTheContent)
{
    ScrolledWindow* const scrolled = window(0, wxSize(1000, 300));
    auto* const label = new wxStaticText(scrolled, wxID_ANY, L"content", wxPoint(30, 40));
    scrolled->Scroll(999, 999);
    ASSERT_GT(scrolled->GetViewStart().y, 0);
    struct Step
    {
        wxSize window;
        bool vertical;
    } steps[] = {{{300, 250}, true}, {{300, 320}, false}, {{1100, 400}, false}};
    for (const auto& s : steps) {
        scrolled->SetSize(s.window);
        const std::string name = std::to_string(s.window.x) + " x " + std::to_string(s.window.y);
        for (const int orientation : {wxHORIZONTAL, wxVERTICAL}) {
            const int last = std::max(scrolled->GetScrollLines(orientation) - scrolled->GetScrollPageSize(orientation), 0);
            const int start = orientation == wxVERTICAL ? scrolled->GetViewStart().y : scrolled->GetViewStart().x;
            EXPECT_EQ(start, last) << name << ", orientation " << orientation;
        }
        EXPECT_EQ(scrolled->scrollBar(wxVERTICAL) != nullptr, s.vertical) << name;
        EXPECT_EQ(label->GetPosition(), scrolled->CalcScrolledPosition(wxPoint(30, 40))) << name;
    }
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(0, 0));
    EXPECT_EQ(label->GetPosition(), wxPoint(30, 40));
}

// The target's client gives the page, so a target that changes size re-adjusts the bars as a
// window that changes size does.
TEST_F(ScrolledWindowTest, ResizedTargetWindowGivesTheNewPage)
{
    ScrolledWindow* const scrolled = window(wxVSCROLL);
    auto* const target = new wxPanel(scrolled, wxID_ANY, wxPoint(0, 0), wxSize(100, 50));
    scrolled->SetTargetWindow(target);
    scrolled->SetVirtualSize(100, 500);
    ASSERT_EQ(scrolled->GetScrollPageSize(wxVERTICAL), 5);
    scrolled->Scroll(0, 45);
    ASSERT_EQ(scrolled->GetViewStart().y, 45);

    target->SetSize(100, 100);
    EXPECT_EQ(scrolled->GetScrollPageSize(wxVERTICAL), 10);
    EXPECT_EQ(scrolled->GetScrollThumb(wxVERTICAL), 10);
    EXPECT_EQ(scrolled->GetViewStart().y, 40);
    target->SetSize(100, 600);
    EXPECT_EQ(scrolled->GetViewStart().y, 0);
    EXPECT_EQ(scrolled->scrollBar(wxVERTICAL), nullptr);

    // The window itself again: the old target's sizes no longer count.
    scrolled->SetTargetWindow(scrolled);
    scrolled->SetVirtualSize(100, 500);
    const int page = scrolled->GetScrollPageSize(wxVERTICAL);
    target->SetSize(100, 20);
    EXPECT_EQ(scrolled->GetScrollPageSize(wxVERTICAL), page);

    // A target outside the window outlives it: its later sizes reach no destroyed window.
    auto* const outside = new wxPanel(m_frame.get(), wxID_ANY, wxPoint(210, 0), wxSize(100, 50));
    ScrolledWindow* const other = window(wxVSCROLL, wxSize(100, 500));
    other->SetTargetWindow(outside);
    outside->SetSize(100, 80);
    EXPECT_EQ(other->GetScrollPageSize(wxVERTICAL), 8);
    other->Destroy();
    outside->SetSize(100, 120);
    runPendingEvents();
}

// A wheel event as the windowing layer delivers it to a window.
void sendWheel(wxWindow* window, int rotation, wxMouseWheelAxis axis = wxMOUSE_WHEEL_VERTICAL, int linesPerAction = 3,
               int delta = 120)
{
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.SetEventObject(window);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = delta;
    event.m_linesPerAction = linesPerAction;
    event.m_wheelAxis = axis;
    window->GetEventHandler()->ProcessEvent(event);
}

// Whole wheel deltas scroll by the event's lines per action (or a page), away from the user
// towards the start; parts of a delta wait for the next event.
TEST_F(ScrolledWindowTest, WheelScrollsByLinesOrPages)
{
    using W = ScrolledWindow*;
    struct Case
    {
        const char* name;
        std::function<void(W)> wheel;
        wxPoint want;   // y -1: the last page, y -2: one page down
    } cases[] = {
        {"one notch towards the user", [](W w) { sendWheel(w, -120); }, {10, 23}},
        {"one notch away", [](W w) { sendWheel(w, 120); }, {10, 17}},
        {"two notches in one event", [](W w) { sendWheel(w, -240); }, {10, 26}},
        {"thirds of a notch", [](W w) { for (int i = 0; i < 3; ++i) sendWheel(w, -40); }, {10, 23}},
        {"less than a notch", [](W w) { sendWheel(w, -119); }, {10, 20}},
        {"one line per notch", [](W w) { sendWheel(w, -120, wxMOUSE_WHEEL_VERTICAL, 1); }, {10, 21}},
        {"a page", [](W w) { sendWheel(w, -120, wxMOUSE_WHEEL_VERTICAL, -1); }, {10, -2}},
        {"sideways to the right", [](W w) { sendWheel(w, 120, wxMOUSE_WHEEL_HORIZONTAL); }, {13, 20}},
        {"past the end", [](W w) { sendWheel(w, INT_MIN); }, {10, -1}},
        {"past the start", [](W w) { sendWheel(w, INT_MAX); }, {10, 0}},
        {"no delta", [](W w) { sendWheel(w, -120, wxMOUSE_WHEEL_VERTICAL, 3, 0); }, {10, 20}},
    };
    for (const auto& c : cases) {
        // A fresh window each time: the remainder of a delta is kept between events.
        ScrolledWindow* const scrolled = window(0, wxSize(1000, 1000));
        const int page = scrolled->GetScrollPageSize(wxVERTICAL);
        const int last = scrolled->GetScrollLines(wxVERTICAL) - page;
        scrolled->Scroll(10, 20);
        c.wheel(scrolled);
        const int y = c.want.y == -1 ? last : c.want.y == -2 ? 20 + page : c.want.y;
        EXPECT_EQ(scrolled->GetViewStart(), wxPoint(c.want.x, y)) << c.name;
        scrolled->Destroy();
    }
}

// With another target window the wheel over the target scrolls, the wheel over the window
// itself is passed on.
TEST_F(ScrolledWindowTest, WheelOverTheTargetWindowScrolls)
{
    ScrolledWindow* const scrolled = window(wxVSCROLL);
    auto* const target = new wxPanel(scrolled, wxID_ANY, wxPoint(0, 0), wxSize(100, 50));
    scrolled->SetTargetWindow(target);
    scrolled->SetVirtualSize(100, 500);
    sendWheel(target, -120);
    EXPECT_EQ(scrolled->GetViewStart().y, 3);
    sendWheel(scrolled, -120);
    EXPECT_EQ(scrolled->GetViewStart().y, 3);
    // The old target no longer scrolls the window.
    scrolled->SetTargetWindow(scrolled);
    sendWheel(target, -120);
    EXPECT_EQ(scrolled->GetViewStart().y, 3);
}

// A target window that records how it is asked to move its contents.
class RecordingTarget : public wxPanel
{
public:
    explicit RecordingTarget(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(100, 50)) {}
    void ScrollWindow(int dx, int dy, const wxRect*) override { moves.emplace_back(dx, dy); }
    std::vector<wxPoint> moves;
};

class RecordingScroll : public ScrolledWindow
{
public:
    using ScrolledWindow::ScrolledWindow;
    void DoScroll(int x, int y) override
    {
        asked.emplace_back(x, y);
        ScrolledWindow::DoScroll(x, y);
    }
    std::vector<wxPoint> asked;
};

TEST_F(ScrolledWindowTest, TargetWindowGivesThePageAndMovesItsContents)
{
    auto* const scrolled = new RecordingScroll(m_frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    scrolled->SetSize(0, 0, 200, 150);
    auto* const target = new RecordingTarget(scrolled);
    scrolled->SetTargetWindow(target);
    scrolled->SetScrollRate(Rate, Rate);
    scrolled->SetVirtualSize(100, 500);
    EXPECT_EQ(scrolled->GetScrollPageSize(wxVERTICAL), 5) << "the target's 50 pixels, not the window's 150";
    EXPECT_EQ(scrolled->GetScrollLines(wxVERTICAL), 50);

    scrolled->asked.clear();
    scrolled->Scroll(0, 4);
    EXPECT_TRUE(scrolled->ScrollPages(1));
    wxScrollWinEvent lineDown(wxEVT_SCROLLWIN_LINEDOWN, 0, wxVERTICAL);
    scrolled->onScrollWin(lineDown);
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(0, 10));
    EXPECT_EQ(target->moves, (std::vector<wxPoint>{{0, -40}, {0, -50}, {0, -10}}));
    EXPECT_EQ(scrolled->asked, (std::vector<wxPoint>{{0, 4}, {-1, 9}, {-1, 10}})) << "every path through DoScroll";

    // With scrolling switched off the axis is redrawn, the contents are not moved.
    scrolled->EnableScrolling(true, false);
    scrolled->Scroll(0, 0);
    EXPECT_EQ(target->moves.size(), 3u);
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(0, 0));
}

TEST_F(ScrolledWindowTest, PrepareDCShiftsDrawingByTheViewOrigin)
{
    ScrolledWindow* const scrolled = window(0, wxSize(1000, 1000));
    scrolled->Scroll(3, 7);
    wxBitmap bitmap(20, 20);
    wxMemoryDC dc(bitmap);
    scrolled->PrepareDC(dc);
    EXPECT_EQ(dc.GetDeviceOrigin(), wxPoint(-30, -70));
    EXPECT_EQ(dc.LogicalToDeviceX(35), 5);
}

// As with the toolkit's helper, the view start in units stays (a grid whose rows grow keeps
// its top row) and the contents move to the new pixel origin.
TEST_F(ScrolledWindowTest, ScrollRateChangesKeepTheViewStart)
{
    ScrolledWindow* const scrolled = window(0, wxSize(1000, 1000));
    auto* const label = new wxStaticText(scrolled, wxID_ANY, L"content", wxPoint(30, 40));
    scrolled->Scroll(2, 6);
    scrolled->SetScrollRate(Rate, 20);
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(2, 6));
    EXPECT_EQ(scrolled->viewOriginPixels(), wxPoint(20, 120));
    EXPECT_EQ(label->GetPosition(), wxPoint(10, -80));
    EXPECT_EQ(scrolled->GetScrollPos(wxVERTICAL), 6);
    EXPECT_EQ(scrolled->GetScrollLines(wxVERTICAL), 50);
    int x = 0;
    int y = 0;
    scrolled->GetScrollPixelsPerUnit(&x, &y);
    EXPECT_EQ(wxPoint(x, y), wxPoint(Rate, 20));
    // A coarser rate that leaves less to scroll: the start stops at the last page.
    scrolled->Scroll(2, 40);
    scrolled->SetScrollRate(Rate, 100);
    const int last = scrolled->GetScrollLines(wxVERTICAL) - scrolled->GetScrollPageSize(wxVERTICAL);
    EXPECT_EQ(scrolled->GetViewStart().y, last);
    EXPECT_EQ(label->GetPosition(), wxPoint(10, 40 - 100 * last));
    // A rate of 0 stops scrolling along that axis.
    scrolled->SetScrollRate(0, 20);
    EXPECT_EQ(scrolled->scrollBar(wxHORIZONTAL), nullptr);
    EXPECT_EQ(scrolled->GetViewStart().x, 0);
    EXPECT_EQ(label->GetPosition(), scrolled->CalcScrolledPosition(wxPoint(30, 40)));
    EXPECT_EQ(label->GetPosition().x, 30);
    // A huge rate at a far position: the pixels saturate on the way, the view ends in range.
    scrolled->SetScrollRate(1, 1);
    scrolled->Scroll(0, 800);
    scrolled->SetScrollRate(1, INT_MAX / 2);
    EXPECT_EQ(scrolled->GetViewStart().y, 0);
}

// Unit counts and positions from a caller may be anything: the content in pixels saturates
// and the view stays within it.
TEST_F(ScrolledWindowTest, HugeUnitCountsAndPositionsStayWithinTheContent)
{
    ScrolledWindow* const scrolled = window(0);
    scrolled->SetScrollbars(16, 16, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
    EXPECT_EQ(scrolled->GetVirtualSize(), wxSize(INT_MAX, INT_MAX));
    const int lines = scrolled->GetScrollLines(wxVERTICAL);
    const int last = lines - scrolled->GetScrollPageSize(wxVERTICAL);
    EXPECT_EQ(lines, static_cast<int>((INT_MAX + 15LL) / 16));
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(scrolled->GetScrollLines(wxHORIZONTAL) -
                                                    scrolled->GetScrollPageSize(wxHORIZONTAL), last));
    EXPECT_LE(scrolled->viewOriginPixels().y, INT_MAX - 16 * (scrolled->GetScrollPageSize(wxVERTICAL) - 1));
    scrolled->Scroll(0, 0);
    EXPECT_TRUE(scrolled->ScrollPages(INT_MAX));
    EXPECT_EQ(scrolled->GetViewStart().y, last);
    EXPECT_TRUE(scrolled->ScrollLines(INT_MIN));
    EXPECT_EQ(scrolled->GetViewStart().y, 0);

    // Negative counts and positions are no content and the start.
    scrolled->SetScrollbars(16, 16, -3, -3, -8, -8);
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(0, 0));
    EXPECT_EQ(scrolled->scrollBar(wxVERTICAL), nullptr);
}

TEST_F(ScrolledWindowTest, ToolTipGoesToTheTargetWindowToo)
{
    ScrolledWindow* const scrolled = window(0, wxSize(1000, 1000));
    auto* const target = new wxPanel(scrolled, wxID_ANY, wxPoint(0, 0), wxSize(50, 50));
    scrolled->SetToolTip(L"before target");
    EXPECT_EQ(target->GetToolTipText(), L"");
    scrolled->SetTargetWindow(target);
    EXPECT_EQ(scrolled->GetTargetWindow(), target);
    scrolled->SetToolTip(L"cells");
    EXPECT_EQ(scrolled->GetToolTipText(), L"cells");
    EXPECT_EQ(target->GetToolTipText(), L"cells");
    scrolled->SetTargetWindow(scrolled);
    EXPECT_EQ(scrolled->GetTargetWindow(), scrolled);
}

// The background on a memory DC: the fill, the one-pixel border round the client area only and
// the corner square in the bars' colour.
TEST_F(ScrolledWindowTest, BackgroundDrawsBorderAndCorner)
{
    const wxColour bars = ScrollBarColours::instance()[ScrollBarColours::Background];
    for (const int theme : {0, 1}) {
        const testgui::ScopedTheme scopedTheme(theme);
        ScrolledWindow* const scrolled = window(wxBORDER_SIMPLE, wxSize(1000, 1000));
        scrolled->SetBackgroundColour(wxColour(10, 200, 30));
        const int vw = barThickness(*scrolled, wxVERTICAL);
        const int hh = barThickness(*scrolled, wxHORIZONTAL);
        wxBitmap bitmap(200, 150, 24);
        {
            wxMemoryDC dc(bitmap);
            scrolled->paintBackground(dc);
        }
        const wxImage image = bitmap.ConvertToImage();
        const auto at = [&image](int x, int y) {
            return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        };
        const wxColour border = theme != 0 ? wxColour(62, 62, 66) : kelm::gui::wx::systemColour(16);
        const std::string name = theme != 0 ? "dark" : "light";
        EXPECT_EQ(at(0, 0), border) << name;
        EXPECT_EQ(at(200 - vw - 1, 20), border) << name << ": right edge of the client area";
        EXPECT_EQ(at(20, 150 - hh - 1), border) << name << ": bottom edge";
        EXPECT_EQ(at(1, 1), wxColour(10, 200, 30)) << name;
        EXPECT_EQ(at(200 - vw, 20), wxColour(10, 200, 30)) << name << ": no border round the bars";
        EXPECT_EQ(at(200 - vw + 2, 150 - hh + 2), bars) << name;
        EXPECT_EQ(at(199, 149), bars) << name;
        scrolled->Destroy();
    }
}

// --- Screenshots: a bordered window with both bars and the corner, light and dark. ---

void shootScrolledWindow(bool dark)
{
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme scopedTheme(dark ? 1 : 0);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"scrolled window", wxPoint(60, 60), wxSize(320, 240)));
    auto* const scrolled = new ScrolledWindow(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              wxHSCROLL | wxVSCROLL | wxBORDER_SIMPLE);
    scrolled->SetBackgroundColour(kelm::gui::wx::systemColour(5));
    for (int row = 0; row < 12; ++row) {
        auto* const label = new wxStaticText(scrolled, wxID_ANY, L"Row " + std::to_wstring(row) + L" of the content",
                                             wxPoint(8, 8 + 24 * row));
        label->SetForegroundColour(kelm::gui::wx::systemColour(8));
    }
    frame->Show();
    scrolled->SetSize(frame->GetClientSize());
    scrolled->SetScrollRate(Rate, Rate);
    scrolled->SetVirtualSize(600, 8 + 24 * 12);
    const ScrollBarColours palette = ScrollBarColours::forTheme(dark);
    for (int orientation : {wxVERTICAL, wxHORIZONTAL})
        if (WindowScrollBar* const bar = scrolled->scrollBar(orientation))
            bar->setColours(palette);
    if (wxPanel* const corner = scrolled->cornerPanel())
        corner->SetBackgroundColour(palette[ScrollBarColours::Background]);
    scrolled->Scroll(2, 3);
    scrolled->Refresh();
    runPendingEvents();
    EXPECT_NE(scrolled->cornerPanel(), nullptr);
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), std::string("scrolledwindow_") + (dark ? "dark" : "light")).empty());
}

TEST(Screenshots, ScrolledWindowLight)
{
    shootScrolledWindow(false);
}

TEST(Screenshots, ScrolledWindowDark)
{
    shootScrolledWindow(true);
}

} // namespace
