// The rubber band against its rules: the band rectangle as a plain function, and the band's
// drag sequence over a test host, including the host or the band going away in the middle of
// it.
#include "docked/docking_caption.h"
#include "drag/docking_docksite.h"
#include "drag/docking_dragframe.h"
#include "drag/docking_hintframe.h"
#include "drag/docking_rubberband.h"
#include "layout/docking_bandrect.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "app_icons.h"
#include "docking_dragtestsupport.h"
#include "docking_testsupport.h"
#include "gui/app/kelm_gui_wx_imageresources.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace docking;
using docking_test::framesGone;
using docking_test::liveFrames;
using docking_test::InnerHostPanel;
using docking_test::OwnedFrame;
using docking_test::ShownHost;
using docking_test::SiteImagesScope;
using docking_test::solidBitmap;
namespace wxk = kelm::gui::wx;

namespace {

using namespace std::chrono_literals;

// Builds the drag report the tests hand to the band. Both points are screen coordinates, which the
// band converts to its host's own; the button is fixed at 1 and the other fields keep their
// defaults.
wxk::DragInfo dragAt(wxPoint start, wxPoint point)
{
    wxk::DragInfo info;
    info.start = start;
    info.point = point;
    info.button = 1;
    return info;
}

// ---------------------------------------------------------------------------------------------
// The band rectangle

TEST(RubberBandRectRules, SpansBothPointsCutToTheHostRelativeToItsOrigin)
{
    // A host at (0, 0) gives the same numbers in screen and host coordinates, so it can't show
    // whether the origin is subtracted. The cases on movedHost do that: press 350 and pointer 320
    // under an origin of 300 give columns 20 to 50, a rectangle at x 20 that is 31 wide.
    const wxRect host(0, 0, 800, 600);
    const wxRect movedHost(300, 200, 800, 600);
    // Both end points belong to the band, so an extent is the distance plus one: 100 to 150 is 51
    // columns, and a press without movement is 1 x 1. The two cases at the ends of int need wider
    // arithmetic: from INT_MIN to INT_MAX the extent doesn't fit an int, nor does the right edge
    // of a host at INT_MAX - 10 that is 800 wide.
    struct Case
    {
        const char* what;
        wxPoint press;
        wxPoint pointer;
        wxRect hostScreen;
        // Relative to the host's origin, while the three members before it are in screen
        // coordinates.
        wxRect want;
    } cases[] = {
        {"down-right", {100, 100}, {150, 130}, host, {100, 100, 51, 31}},
        {"down-left", {100, 100}, {50, 130}, host, {50, 100, 51, 31}},
        {"up-left", {100, 100}, {50, 70}, host, {50, 70, 51, 31}},
        {"up-right", {100, 100}, {150, 70}, host, {100, 70, 51, 31}},
        {"one point", {100, 100}, {100, 100}, host, {100, 100, 1, 1}},
        {"one column", {100, 100}, {100, 140}, host, {100, 100, 1, 41}},
        {"one row", {100, 100}, {60, 100}, host, {60, 100, 41, 1}},
        {"beyond the right edge", {650, 100}, {1000, 150}, host, {650, 100, 150, 51}},
        {"beyond the left edge", {40, 100}, {-30, 150}, host, {0, 100, 41, 51}},
        {"beyond the top edge", {120, 20}, {100, -10}, host, {100, 0, 21, 21}},
        {"beyond the bottom edge", {120, 580}, {100, 650}, host, {100, 580, 21, 20}},
        {"beyond a corner", {790, 590}, {2000, 2000}, host, {790, 590, 10, 10}},
        {"around the whole host", {-100, -100}, {2000, 2000}, host, {0, 0, 800, 600}},
        {"on the last column and row", {799, 599}, {799, 599}, host, {799, 599, 1, 1}},
        {"a moved host", {350, 260}, {320, 300}, movedHost, {20, 60, 31, 41}},
        {"a moved host, beyond its right edge", {1000, 260}, {1200, 300}, movedHost, {700, 60, 100, 41}},
        {"a moved host, beyond its left edge", {350, 260}, {250, 300}, movedHost, {0, 60, 51, 41}},
        {"a moved host, beyond its top edge", {350, 260}, {320, 100}, movedHost, {20, 0, 31, 61}},
        {"a moved host, beyond its bottom edge", {350, 700}, {320, 900}, movedHost, {20, 500, 31, 100}},
        {"a host left of the screen's origin", {-350, -260}, {-320, -300}, {-400, -400, 800, 600}, {50, 100, 31, 41}},
        {"points at the ends of int", {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, host, {0, 0, 800, 600}},
        {"a host reaching past the end of int", {INT_MAX - 5, 100}, {INT_MAX, 120}, {INT_MAX - 10, 0, 800, 600},
         {5, 100, 6, 21}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rubberBandRect(c.press, c.pointer, c.hostScreen), c.want) << c.what;
}

// Emptiness is checked through IsEmpty() rather than against one rectangle, so the position of an
// empty result stays open.
TEST(RubberBandRectRules, ABandEntirelyOutsideTheHostIsEmpty)
{
    // This host covers columns 300 to 1099 and rows 200 to 799. A press at column 1100 or row 800
    // is therefore the first one outside, and 199 the last row above. The band at (0, 0) would
    // count as inside if the host's position were ignored.
    const wxRect host(300, 200, 800, 600);
    struct Case
    {
        const char* what;
        wxPoint press;
        wxPoint pointer;
    } cases[] = {
        {"left of it", {100, 300}, {250, 400}},
        {"right of it", {1100, 300}, {1300, 400}},
        {"above it", {400, 0}, {500, 199}},
        {"below it", {400, 800}, {500, 900}},
        {"off a corner", {1100, 800}, {1200, 900}},
        {"one column past the right edge", {1100, 300}, {1100, 400}},
        {"one row past the bottom edge", {400, 800}, {500, 800}},
        {"at the origin of an unmoved screen", {0, 0}, {10, 10}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(rubberBandRect(c.press, c.pointer, host).IsEmpty()) << c.what;
    // Column 50 lies between 40 and 70, so the band does reach the host's position; it is the
    // width of 0 that leaves nothing.
    EXPECT_TRUE(rubberBandRect({40, 60}, {70, 90}, wxRect(50, 50, 0, 600)).IsEmpty()) << "a host without width";
}

// ---------------------------------------------------------------------------------------------
// The band's drag sequence over a test host

struct BandRecorder
{
    // Notes what the band announces, in order. The handlers capture this, so a recorder has to
    // stay at its address for as long as the band can still signal.
    explicit BandRecorder(RubberBandSelect& band)
    {
        band.rectChanged->connect([this](wxRect r) { rects.push_back(r); });
        band.finished.connect([this] { ++finished; });
    }
    std::vector<wxRect> rects;
    int finished = 0;
};

TEST(RubberBandRules, ADragShowsTheBandCutToTheHostAndEndsWithOneFinishedPerDrop)
{
    // Each pass has its own host, band and recorder, so the counts start from zero for the
    // cancelled drop as well.
    for (const bool cancelled : {false, true}) {
        ShownHost host;
        RubberBandSelect band;
        BandRecorder seen(band);
        band.setHost(host.host);
        const wxPoint o = host.origin();
        // With the host at the screen's corner both coordinate systems would agree, and the
        // expectations below would hold even without a conversion.
        ASSERT_NE(o, wxPoint(0, 0));

        // Beginning a drag makes the frame, already placed over the host's client area, but leaves
        // it hidden and reports no rectangle. Both wait for the first move.
        band.beginDrag(dragAt(o + wxPoint(50, 60), o + wxPoint(50, 60)));
        RubberHintFrame* hint = band.hint();
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->GetParent(), host.host.get());
        EXPECT_FALSE(hint->IsShown());
        EXPECT_EQ(hint->GetPosition(), o);
        EXPECT_EQ(hint->GetSize(), host.host->GetClientSize());
        EXPECT_TRUE(seen.rects.empty());

        // Columns 20 to 50 and rows 60 to 100, both ends counted: 31 x 41 at (20, 60).
        band.dragMoved(dragAt(o + wxPoint(50, 60), o + wxPoint(20, 100)));
        EXPECT_EQ(hint->band(), wxRect(20, 60, 31, 41));
        EXPECT_TRUE(hint->IsShown());
        // The pointer is past the right edge here. The band keeps its left column 50 and ends with
        // the host: 50 + 750 = 800.
        band.dragMoved(dragAt(o + wxPoint(50, 60), o + wxPoint(900, 100)));
        EXPECT_EQ(hint->band(), wxRect(50, 60, 750, 41));
        EXPECT_EQ(seen.rects, (std::vector<wxRect>{{20, 60, 31, 41}, {50, 60, 750, 41}}));
        // Moves reuse the frame made by beginDrag instead of making one each time.
        EXPECT_EQ(band.hint(), hint);
        EXPECT_EQ(seen.finished, 0);

        // The drop is taken whether cancelled or not, and it is dropAt that announces finished.
        // The dragEnded after it removes the frame and must not announce a second time.
        EXPECT_TRUE(band.dropAt(cancelled, dragAt(o + wxPoint(50, 60), o + wxPoint(900, 100)))) << cancelled;
        EXPECT_EQ(seen.finished, 1) << cancelled;
        band.dragEnded(cancelled, dragAt(o + wxPoint(50, 60), o + wxPoint(900, 100)));
        EXPECT_EQ(band.hint(), nullptr);
        // The band forgets its frame at once, but the window itself may live a little longer, so
        // its end is checked separately.
        EXPECT_TRUE(framesGone(L"RubberHintFrame"));
        // A second end finds nothing left to remove.
        band.dragEnded(cancelled, dragAt(o, o));
        EXPECT_EQ(band.hint(), nullptr);
        EXPECT_EQ(seen.finished, 1);
        EXPECT_EQ(seen.rects.size(), 2U);
    }
}

TEST(RubberBandRules, APointerOutsideTheHostReportsAnEmptyBand)
{
    ShownHost host;
    RubberBandSelect band;
    BandRecorder seen(band);
    band.setHost(host.host);
    const wxPoint o = host.origin();
    // Press and pointer both lie left of and above the host, so no part of the band falls on it.
    band.beginDrag(dragAt(o - wxPoint(100, 100), o - wxPoint(100, 100)));
    band.dragMoved(dragAt(o - wxPoint(100, 100), o - wxPoint(10, 20)));
    // An empty rectangle is still announced, so a listener learns that the band now covers
    // nothing. The size is asserted because the next line reads the first element.
    ASSERT_EQ(seen.rects.size(), 1U);
    EXPECT_TRUE(seen.rects[0].IsEmpty());
    ASSERT_NE(band.hint(), nullptr);
    EXPECT_TRUE(band.hint()->band().IsEmpty());
    band.dragEnded(false, dragAt(o, o));
}

TEST(RubberBandRules, TheCutUsesTheHostsWholeSizeFromItsClientOrigin)
{
    // The border makes the window larger than its client area; without it the two sizes would be
    // equal and the test couldn't tell which one limits the band.
    ShownHost host(wxBORDER_SIMPLE);
    RubberBandSelect band;
    BandRecorder seen(band);
    band.setHost(host.host);
    const wxPoint o = host.origin();
    const wxSize whole = host.host->GetSize();
    band.beginDrag(dragAt(o + wxPoint(50, 60), o + wxPoint(50, 60)));
    // The frame covers the client area only.
    EXPECT_EQ(band.hint()->GetSize(), host.host->GetClientSize());
    band.dragMoved(dragAt(o + wxPoint(50, 60), o + wxPoint(5000, 5000)));
    // The limit is the whole window size counted from the client origin, so the width is whole.x -
    // 50 from column 50 on. The reported band can thus reach past the frame, which ends with the
    // client area.
    EXPECT_EQ(seen.rects, (std::vector<wxRect>{{50, 60, whole.x - 50, whole.y - 60}}));
    band.dragEnded(false, dragAt(o, o));
}

TEST(RubberBandRules, WithoutAStartedDragOrAHostNothingIsShownAndNoDropIsTaken)
{
    struct Case
    {
        const char* what;
        bool withHost;
        bool begin;
    } cases[] = {
        {"no beginDrag", true, false},
        {"no host", false, true},
        {"neither", false, false},
    };
    // A frame needs both a host and a beginDrag. Each case lacks at least one of them, and every
    // later call has to cope with the missing frame.
    for (const Case& c : cases) {
        ShownHost host;
        RubberBandSelect band;
        BandRecorder seen(band);
        if (c.withHost)
            band.setHost(host.host);
        const wxPoint o = host.origin();
        if (c.begin)
            band.beginDrag(dragAt(o + wxPoint(5, 5), o + wxPoint(5, 5)));
        EXPECT_EQ(band.hint(), nullptr) << c.what;
        band.dragMoved(dragAt(o + wxPoint(5, 5), o + wxPoint(40, 40)));
        EXPECT_EQ(band.hint(), nullptr) << c.what;
        EXPECT_EQ(liveFrames(L"RubberHintFrame"), 0) << c.what;
        EXPECT_TRUE(seen.rects.empty()) << c.what;
        // A refused drop returns false and announces nothing, for either value of cancelled.
        for (const bool cancelled : {false, true})
            EXPECT_FALSE(band.dropAt(cancelled, dragAt(o + wxPoint(5, 5), o + wxPoint(40, 40))))
                << c.what << ", cancelled " << cancelled;
        EXPECT_EQ(seen.finished, 0) << c.what;
        // Ending a drag that has no frame must be accepted and must not create one.
        band.dragEnded(true, dragAt(o, o));
        EXPECT_EQ(liveFrames(L"RubberHintFrame"), 0) << c.what;
    }
}

TEST(RubberBandRules, ASecondBeginDragReplacesTheFrame)
{
    ShownHost host;
    RubberBandSelect band;
    band.setHost(host.host);
    const wxPoint o = host.origin();
    band.beginDrag(dragAt(o, o));
    band.dragMoved(dragAt(o, o + wxPoint(30, 30)));
    // Held weakly because the next beginDrag destroys this frame; a plain pointer couldn't tell
    // when that has happened.
    const wxWeakRef<RubberHintFrame> first(band.hint());
    ASSERT_TRUE(first);

    // There is no dragEnded in between: the band itself has to drop the old frame. The new one
    // starts like any other, hidden and with an empty band, and takes over nothing from the
    // earlier move.
    band.beginDrag(dragAt(o + wxPoint(10, 10), o + wxPoint(10, 10)));
    RubberHintFrame* second = band.hint();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.get());
    EXPECT_FALSE(second->IsShown());
    EXPECT_TRUE(second->band().IsEmpty());
    // The old window may go only once events are processed, so the count of live frames is taken
    // after this wait.
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !first; }, 2s));
    EXPECT_EQ(liveFrames(L"RubberHintFrame"), 1);
    EXPECT_EQ(band.hint(), second);
    band.dragEnded(false, dragAt(o, o));
    EXPECT_TRUE(framesGone(L"RubberHintFrame"));
}

TEST(RubberBandRules, AHostDestroyedMidDragLeavesNoFrameAndTakesNoDrop)
{
    ShownHost host;
    // Kept in an optional so that the band can be destroyed before the recorder is read at the
    // end.
    std::optional<RubberBandSelect> band(std::in_place);
    BandRecorder seen(*band);
    band->setHost(host.host);
    const wxPoint o = host.origin();
    band->beginDrag(dragAt(o, o));
    band->dragMoved(dragAt(o, o + wxPoint(30, 30)));
    ASSERT_NE(band->hint(), nullptr);

    // The frame is a child of the host and goes with it, without the band asking for it. The band
    // must therefore notice the loss of both, or its later calls would use dead windows.
    host.host->Destroy();
    EXPECT_EQ(band->host(), nullptr);
    EXPECT_TRUE(framesGone(L"RubberHintFrame"));
    EXPECT_EQ(band->hint(), nullptr);
    // The rest of the drag still reaches the band, which has nothing left to show.
    band->dragMoved(dragAt(o, o + wxPoint(60, 60)));
    EXPECT_FALSE(band->dropAt(false, dragAt(o, o + wxPoint(60, 60))));
    band->dragEnded(false, dragAt(o, o));
    // The band's own end must also work once its host and frame are gone. The single rectangle
    // counted below is from the move before the host was destroyed.
    band.reset();
    EXPECT_EQ(seen.rects.size(), 1U);
    EXPECT_EQ(seen.finished, 0);
    EXPECT_TRUE(framesGone(L"RubberHintFrame"));
}

TEST(RubberBandRules, ABandDestroyedMidDragTakesItsFrameAndLeavesTheHost)
{
    ShownHost host;
    std::optional<RubberBandSelect> band(std::in_place);
    band->setHost(host.host);
    const wxPoint o = host.origin();
    band->beginDrag(dragAt(o, o));
    band->dragMoved(dragAt(o, o + wxPoint(30, 30)));
    const wxWeakRef<RubberHintFrame> frame(band->hint());
    ASSERT_TRUE(frame);

    // The opposite order: the band goes first and has to take its frame along, as the host would
    // otherwise keep that child window. The host, being the parent, stays and remains shown.
    band.reset();
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !frame; }, 2s));
    EXPECT_EQ(liveFrames(L"RubberHintFrame"), 0);
    EXPECT_TRUE(host.host);
    EXPECT_TRUE(host.host->IsShown());
}

} // namespace
