/*
 * Checks the rubber band of a mouse sweep at two levels: the pure rectangle arithmetic of
 * rubberBandRect, then RubberBandSelect driven through whole drags on a real window. Each window
 * test builds a BandHost, waits until it is on screen, and calls beginDrag, dragMoved, dropAt and
 * dragEnded by hand in place of a drag controller. The fixture records the rectangles and finishes
 * the band signals, so the tests compare these with the state of the hint frame. Frames are
 * deleted with a delay, so tests watch them through weak references and run the event loop until
 * they are gone.
 */
#include "drag/docking_rubberband.h"
#include "layout/docking_bandrect.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "docking_dragtestsupport.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <climits>
#include <memory>
#include <vector>

using namespace docking;

namespace {

// A plain window swept by a band, the client area of a frame clear of the screen's corner.
struct BandHost
{
    // The client area is fixed at 400 x 300 and the sizer stretches the panel over it, so the
    // expected rectangles can be written as plain numbers.
    BandHost() : frame(new wxFrame(nullptr, wxID_ANY, L"band host", wxPoint(220, 160), wxDefaultSize)),
                 host(new wxPanel(frame))
    {
        host->SetBackgroundColour(*wxWHITE);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(host, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(400, 300);
        frame->Layout();
        band.setHost(host);
        band.rectChanged->connect([this](const wxRect& rect) { reported.push_back(rect); });
        band.finished.connect([this] { ++finishes; });
    }
    // Destroy() only queues a top-level window for deletion. The members are destructed after this
    // body, so the band goes while the frame still exists.
    ~BandHost() { frame->Destroy(); }
    // The connected lambdas capture this, and a copy would destroy the same frame a second time.
    BandHost(const BandHost&) = delete;
    BandHost& operator=(const BandHost&) = delete;

    bool shown()
    {
        // The tests assert this result before they sweep, because drag() converts points with the
        // panel's position on screen.
        frame->Show();
        return testsupport::runEventLoopUntil([this] { return host->IsShownOnScreen(); });
    }

    // A drag pressed and now at the two client points of the host.
    kelm::gui::wx::DragInfo drag(wxPoint press, wxPoint pointer) const
    {
        // Going through screen coordinates keeps the tests independent of where the frame was
        // placed. Points may lie outside the panel, even at negative positions.
        kelm::gui::wx::DragInfo info;
        info.start = host->ClientToScreen(press);
        info.point = host->ClientToScreen(pointer);
        info.button = 1;
        return info;
    }

    // The frame must be declared before the panel: members are initialised in this order and the
    // panel takes the frame as its parent.
    wxFrame* frame;
    wxPanel* host;
    RubberBandSelect band;
    std::vector<wxRect> reported;
    int finishes = 0;
};

} // namespace

// Both end points count as part of the band, so a span from 20 to 50 is 31 pixels wide. Points and
// host come in screen coordinates; the result is relative to the host's origin.
TEST(RubberBandRect, TheBandSpansBothPointsCutToTheHost)
{
    const wxRect host(0, 0, 800, 600);
    struct Case
    {
        const char* what;
        wxPoint press;
        wxPoint pointer;
        wxRect hostScreen;
        wxRect want;
    } cases[] = {
        {"up and to the left: both points inside", {50, 60}, {20, 100}, host, {20, 60, 31, 41}},
        {"the other way round", {20, 100}, {50, 60}, host, {20, 60, 31, 41}},
        {"no motion: one pixel", {70, 80}, {70, 80}, host, {70, 80, 1, 1}},
        {"beyond the right edge: stops at it", {700, 100}, {900, 150}, host, {700, 100, 100, 51}},
        {"beyond the top left corner", {10, 10}, {-30, -40}, host, {0, 0, 11, 11}},
        {"relative to a client origin elsewhere on screen", {150, 80}, {120, 60}, {100, 50, 800, 600},
         {20, 10, 31, 21}},
        {"entirely outside", {900, 700}, {950, 750}, host, {}},
        {"just past the last column", {800, 10}, {820, 20}, host, {}},
        {"a host without area", {10, 10}, {20, 20}, {0, 0, 0, 0}, {}},
        {"points at the ends of int", {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, host, host},
        {"a host reaching the end of int", {INT_MAX - 5, 10}, {INT_MAX, 12}, {INT_MAX - 100, 0, 100, 50},
         {95, 10, 5, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rubberBandRect(c.press, c.pointer, c.hostScreen), c.want) << c.what;
}

TEST(RubberBandSelect, ASweepShowsTheBandReportsItAndEndsWithOneFinish)
{
    BandHost h;
    ASSERT_TRUE(h.shown());
    const wxPoint origin = h.host->ClientToScreen(wxPoint(0, 0));

    h.band.beginDrag(h.drag({50, 60}, {50, 60}));
    RubberHintFrame* hint = h.band.hint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetName(), L"RubberHintFrame");
    EXPECT_EQ(hint->GetTitle(), L"");
    EXPECT_EQ(hint->GetParent(), h.host);
    // The wx flags have different types, an enumerator among them, so each is made a long for the
    // list to have one element type.
    for (const long flag : {long{wxBORDER_NONE}, long{wxFRAME_SHAPED}, long{wxFRAME_FLOAT_ON_PARENT},
                            long{wxFRAME_TOOL_WINDOW}, long{wxFRAME_NO_TASKBAR}})
        EXPECT_TRUE(hint->HasFlag(flag)) << "style flag " << flag;
    EXPECT_EQ(hint->GetBackgroundColour(), kelm::gui::wx::systemColour(wxSYS_COLOUR_HIGHLIGHT));
    EXPECT_FALSE(hint->IsShown()) << "nothing shows before the pointer moves";
    EXPECT_EQ(hint->GetRect(), wxRect(origin, h.host->GetClientSize())) << "over the host's client area";
    EXPECT_TRUE(hint->band().IsEmpty());
    EXPECT_TRUE(h.reported.empty());

    h.band.dragMoved(h.drag({50, 60}, {20, 100}));
    EXPECT_EQ(h.reported, std::vector<wxRect>{wxRect(20, 60, 31, 41)});
    EXPECT_EQ(hint->band(), wxRect(20, 60, 31, 41));
    EXPECT_TRUE(hint->IsShown());

    h.band.dragMoved(h.drag({50, 60}, {520, 280}));
    ASSERT_EQ(h.reported.size(), 2U);
    // The panel's last column is 399, so 50 to 399 gives 350 pixels; 60 to 280 lies inside and
    // gives 221.
    EXPECT_EQ(h.reported[1], wxRect(50, 60, 350, 221)) << "cut at the host's right edge";
    EXPECT_EQ(hint->band(), h.reported[1]);
    EXPECT_EQ(h.band.hint(), hint) << "one frame for the whole sweep";
    testsupport::saveScreenshot(h.frame, "docking_rubberband");

    EXPECT_TRUE(h.band.dropAt(true, h.drag({50, 60}, {520, 280}))) << "a cancelled drop finishes too";
    EXPECT_EQ(h.finishes, 1);
    // Taken before dragEnded, since hint() is null afterwards and could no longer tell when the
    // window itself is deleted.
    const wxWeakRef<wxWindow> watch(hint);
    h.band.dragEnded(false, h.drag({50, 60}, {520, 280}));
    EXPECT_EQ(h.band.hint(), nullptr);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !watch; })) << "the band's window is gone";
    // The finish came from dropAt; dragEnded adds neither a second one nor another rectangle.
    EXPECT_EQ(h.finishes, 1);
    EXPECT_EQ(h.reported.size(), 2U);
}

TEST(RubberBandSelect, ABandOutsideTheHostIsEmptyAndShowsNothing)
{
    BandHost h;
    ASSERT_TRUE(h.shown());
    h.band.beginDrag(h.drag({-80, -90}, {-80, -90}));
    h.band.dragMoved(h.drag({-80, -90}, {-20, -10}));
    // The empty rectangle is still reported, so a listener learns that the sweep covers nothing.
    ASSERT_EQ(h.reported.size(), 1U);
    EXPECT_TRUE(h.reported[0].IsEmpty());
    ASSERT_NE(h.band.hint(), nullptr);
    EXPECT_FALSE(h.band.hint()->IsShown()) << "an empty band would otherwise cover the whole host";
    h.band.dragEnded(true, {});
}

TEST(RubberBandSelect, WithoutARunningBandNothingHappens)
{
    struct Case
    {
        const char* what;
        bool withHost;
        bool begin;
    } cases[] = {
        {"moves and a drop without a beginning", true, false},
        {"a beginning without a host", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BandHost h;
        ASSERT_TRUE(h.shown());
        if (!c.withHost)
            h.band.setHost(nullptr);
        // Compared as a difference, so a frame left over from elsewhere does not disturb the
        // check.
        const int framesBefore = docking_test::liveFrames(L"RubberHintFrame");
        if (c.begin)
            h.band.beginDrag(h.drag({10, 10}, {10, 10}));
        h.band.dragMoved(h.drag({10, 10}, {60, 70}));
        EXPECT_FALSE(h.band.dropAt(false, h.drag({10, 10}, {60, 70})));
        h.band.dragEnded(true, h.drag({10, 10}, {60, 70}));
        EXPECT_EQ(h.band.hint(), nullptr);
        EXPECT_EQ(docking_test::liveFrames(L"RubberHintFrame"), framesBefore);
        EXPECT_TRUE(h.reported.empty());
        EXPECT_EQ(h.finishes, 0);
    }
}

TEST(RubberBandSelect, ANewSweepReplacesTheFrameOfTheLast)
{
    BandHost h;
    ASSERT_TRUE(h.shown());
    h.band.beginDrag(h.drag({10, 10}, {10, 10}));
    const wxWeakRef<wxWindow> first(h.band.hint());
    // Begins again without a dragEnded in between, so the band itself has to let go of the first
    // frame.
    h.band.beginDrag(h.drag({30, 30}, {30, 30}));
    // Waiting comes before the count below, as the first frame may linger until the event loop has
    // run.
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !first; }));
    ASSERT_NE(h.band.hint(), nullptr);
    EXPECT_EQ(docking_test::liveFrames(L"RubberHintFrame"), 1);
    h.band.dragEnded(false, {});
}

TEST(RubberBandSelect, AHostOrBandGoneDuringASweepLeavesNoFrame)
{
    struct Case
    {
        const char* what;
        bool hostGoes;
    } cases[] = {
        {"the host destroyed, then the sweep ends", true},
        {"the band destroyed during its sweep", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = std::make_unique<BandHost>();
        ASSERT_TRUE(h->shown());
        h->band.beginDrag(h->drag({10, 10}, {10, 10}));
        h->band.dragMoved(h->drag({10, 10}, {90, 80}));
        const wxWeakRef<wxWindow> hint(h->band.hint());
        ASSERT_TRUE(hint);
        if (c.hostGoes) {
            // Built while the panel is alive, because drag() asks it to convert the points.
            const kelm::gui::wx::DragInfo later = h->drag({10, 10}, {95, 85});
            // A panel is deleted at once, unlike a top-level window, so the checks that follow
            // need no event loop.
            h->host->Destroy();
            EXPECT_FALSE(hint) << "the frame goes with its parent";
            EXPECT_EQ(h->band.host(), nullptr);
            EXPECT_EQ(h->band.hint(), nullptr);
            h->band.dragMoved(later);
            EXPECT_FALSE(h->band.dropAt(false, later));
            h->band.dragEnded(false, later);
            // The one entry is from the move made before the panel went.
            EXPECT_EQ(h->reported.size(), 1U) << "nothing more to report";
        }
        // In the second case this ends the band in mid-sweep, with no dropAt or dragEnded; in the
        // first it only clears up the fixture.
        h.reset();
        EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !hint; }));
        EXPECT_EQ(docking_test::liveFrames(L"RubberHintFrame"), 0);
    }
}
