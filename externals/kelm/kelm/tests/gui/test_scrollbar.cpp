/*
 * Checks a themed scroll bar on two levels. The first tests fill in a ScrollBarSkin by hand and
 * check its thumb geometry, its pixel-to-position mapping and the pixels it paints, with no window
 * involved. The fixture tests put real bars on a panel, feed them mouse events through their
 * handlers and compare the scroll events that EventLog gathers at the panel. Those tests call
 * syncSkin after setting values, before they read geometry from the skin. The last part saves
 * screenshots of both bars in both themes.
 */
#include "gui/layout/kelm_gui_wx_scrollbar.h"

#include "test_gui_app.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using kelm::gui::wx::ScrollBar;
using kelm::gui::wx::ScrollBarColours;
using kelm::gui::wx::ScrollBarImpl;
using kelm::gui::wx::ScrollBarPart;
using kelm::gui::wx::ScrollBarSkin;
using kelm::gui::wx::WindowScrollBar;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

// Bar thickness in pixels. An arrow is a square of this size, so the track starts at Thick and the
// smallest thumb is Thick / 2 = 8 long.
constexpr int Thick = 16;

// A vertical skin whose track is trackLength pixels long.
ScrollBarSkin verticalSkin(int trackLength, int minimum, int maximum, int page, int position = 0)
{
    ScrollBarSkin skin;
    // The bar is the track plus one arrow square at each end: a 300 pixel track needs a bar 332
    // high, which is the height of the bitmaps in the paint tests.
    skin.rect = wxRect(0, 0, Thick, trackLength + 2 * Thick);
    skin.orientation = ScrollBarSkin::Vertical;
    skin.minimum = minimum;
    skin.maximum = maximum;
    skin.page = page;
    skin.position = position;
    return skin;
}

// The length is track × page / number of positions, and both ends of the range count: 300 × 100 /
// 1000 = 30. A page of 1 would give 0.3 pixels, so the floor of 8 applies.
TEST(ScrollBarSkin, ThumbLengthFollowsThePageButNeverFallsBelowHalfTheThickness)
{
    struct Case
    {
        int track, maximum, page, wantLength;
    } cases[] = {
        {300, 999, 100, 30},
        {300, 999, 1, Thick / 2},
        {300, 999, 0, Thick / 2},
        {300, 999, 500, 150},
        {1000, 9'999'999, 1'000'000, 100},   // page × track overflows 32 bits
    };
    for (const Case& c : cases) {
        const ScrollBarSkin skin = verticalSkin(c.track, 0, c.maximum, c.page);
        // The track must not depend on the page; only the thumb inside it does.
        EXPECT_EQ(skin.trackRect(), wxRect(0, Thick, Thick, c.track)) << c.page;
        EXPECT_EQ(skin.thumbRect().height, c.wantLength) << c.page;
        EXPECT_EQ(skin.thumbRect().width, Thick) << c.page;
    }
}

TEST(ScrollBarSkin, LastPositionOfAHugeRangePutsTheThumbAtTheTrackEnd)
{
    // (position − minimum) × (track − thumb) is about 4·10^9 here.
    ScrollBarSkin skin = verticalSkin(1000, 0, 3'999'999, 1000);
    const wxRect track = skin.trackRect();
    // The last position is the one whose page ends at the maximum: 3'999'999 − 1000 + 1 =
    // 3'999'000.
    skin.position = skin.maximum - skin.page + 1;
    EXPECT_EQ(skin.thumbRect().GetBottom(), track.GetBottom());
    skin.position = (skin.maximum - skin.page + 1) / 2;
    const int middle = skin.thumbRect().y - track.y;
    // The thumb has its minimum length of 8 here, which leaves 992 free pixels, so the middle
    // position belongs at pixel 496. One pixel of tolerance allows for rounding.
    EXPECT_NEAR(middle, (track.height - skin.thumbRect().height) / 2, 1);
    skin.position = 0;
    EXPECT_EQ(skin.thumbRect().y, track.y);
}

TEST(ScrollBarSkin, PixelAndPositionRoundTripAtExactPixels)
{
    // range 1000, page 100, track 300: 270 free pixels for 900 positions, one pixel per 10/3.
    const ScrollBarSkin skin = verticalSkin(300, 0, 999, 100);
    // These positions are multiples of 10, and ten positions are exactly three pixels, so neither
    // direction has anything to round. A position such as 11 would fall between two pixels and
    // could not come back exactly.
    for (int position : {0, 10, 30, 450, 600, 890, 900}) {
        const int pixel = skin.posToPixel(position);
        // Compares by cross-multiplication to stay in whole numbers: position 450 gives pixel 135,
        // and 1350 = 1350.
        EXPECT_EQ(pixel * 10, position * 3) << position;
        EXPECT_EQ(skin.pixelToPos(pixel), position) << position;
    }
    // With a minimum the offsets stay relative to it.
    const ScrollBarSkin shifted = verticalSkin(300, 1000, 1999, 100);
    EXPECT_EQ(shifted.posToPixel(1000), 0);
    // 1450 lies 450 above the minimum, so it maps to pixel 135 as in the unshifted skin, and the
    // way back has to add the 1000 again.
    EXPECT_EQ(shifted.pixelToPos(shifted.posToPixel(1450)), 1450);
}

TEST(ScrollBarSkin, ThumbAtItsMinimumLengthDoesNotJumpWhenPressed)
{
    // A grid of millions of rows: the page's share of the track is below half the thickness,
    // so the thumb is longer than its share. A press puts the dragged thumb at posToPixel of
    // the position; it must be where the resting thumb already is, at every position.
    const ScrollBarSkin rest = verticalSkin(1000, 0, 3'999'999, 1000);
    // Covers both ends, their direct neighbours and points in between. An error in scaling by the
    // page's share of the track instead of the real thumb length would grow towards the end.
    for (int position : {0, 1, 999'000, 1'999'500, 3'000'000, 3'998'999, 3'999'000}) {
        ScrollBarSkin skin = rest;
        skin.position = position;
        const wxRect resting = skin.thumbRect();
        skin.thumbDragged = true;
        // Does what a press does: from here on the thumb is placed by its pixel and no longer by
        // the position.
        skin.thumbPixel = skin.posToPixel(position);
        EXPECT_EQ(skin.thumbRect(), resting) << position;
        // 992 free pixels serve 3'999'000 positions, so one pixel stands for about 4031 of them,
        // and a round trip may be off by that much.
        EXPECT_NEAR(skin.pixelToPos(skin.thumbPixel), position, 3'999'000 / 992 + 1) << position;   // a pixel
    }
    // The drag limit is the pixel of the resting thumb at the last position.
    ScrollBarSkin last = rest;
    last.position = 3'999'000;
    // Both sides are 992, the track of 1000 less the thumb of 8. If they differed, a thumb dragged
    // to the end would rest somewhere else after the release.
    EXPECT_EQ(rest.posToPixel(std::int64_t{rest.maximum} - rest.page + 1), last.thumbRect().y - last.trackRect().y);
    EXPECT_EQ(rest.pixelToPos(last.thumbRect().y - last.trackRect().y), 3'999'000);
}

TEST(ScrollBarSkin, ShortBarPutsTheTrackInItsMiddle)
{
    ScrollBarSkin skin = verticalSkin(0, 0, 99, 10);
    skin.rect = wxRect(0, 0, Thick, 20);   // shorter than two arrows and a track
    // The track is 17 long, one more than the thickness, and covers rows 1 to 17 of the 20; it
    // overlaps the arrow squares instead of vanishing.
    EXPECT_EQ(skin.trackRect(), wxRect(0, 1, Thick, 17));
    skin.rect = wxRect(0, 0, Thick, 6);
    // A bar shorter than its thickness gets a track one pixel longer than itself, starting at its
    // edge and not at a negative offset.
    EXPECT_EQ(skin.trackRect(), wxRect(0, 0, Thick, 7));
}

TEST(ScrollBarSkin, PageAreasShareTheThumbsEndPixels)
{
    ScrollBarSkin skin = verticalSkin(300, 0, 999, 100, 450);
    const wxRect thumb = skin.thumbRect();
    // Position 450 puts the thumb at y = 16 + 135 = 151 with its last row at 180. The area before
    // it covers rows 16 to 151, hence the + 1; the area after it covers rows 180 to 315.
    EXPECT_EQ(skin.pageBeforeRect(), wxRect(0, Thick, Thick, thumb.y - Thick + 1));
    EXPECT_EQ(skin.pageAfterRect().y, thumb.GetBottom());
    EXPECT_EQ(skin.pageAfterRect().GetBottom(), skin.trackRect().GetBottom());
    // The thumb wins on the shared pixels.
    EXPECT_EQ(skin.partAt(thumb.y), ScrollBarPart::Thumb);
    // Rows 151 and 180 belong to two parts each, so partAt has to prefer the thumb; otherwise a
    // press on the thumb's edge would page instead of starting a drag.
    EXPECT_EQ(skin.partAt(thumb.GetBottom()), ScrollBarPart::Thumb);
}

// While thumbDragged is set the position, 0 here, no longer counts. thumbPixel is measured from
// the start of the track, not of the bar, which is why Thick is added in the check.
TEST(ScrollBarSkin, DraggedThumbUsesItsPixelAndStaysInTheTrack)
{
    ScrollBarSkin skin = verticalSkin(300, 0, 999, 100, 0);
    skin.thumbDragged = true;
    skin.thumbPixel = 100;
    EXPECT_EQ(skin.thumbRect().y, Thick + 100);
    skin.thumbPixel = 5000;
    // The thumb is 30 long in a track of 300, so pixel 5000 is held at 270.
    EXPECT_EQ(skin.thumbRect().GetBottom(), skin.trackRect().GetBottom());
}

// Values a caller can hand in without any check must still give a rectangle that can be painted.
// The bar is 200 long in the normal rows, and the last two rows spoil the rectangle itself.
TEST(ScrollBarSkin, BadValuesGiveAThumbInsideTheBar)
{
    struct Case
    {
        const char* name;
        int minimum, maximum, page, position;
        wxRect rect;
    } cases[] = {
        {"empty range", 0, 0, 0, 0, wxRect(0, 0, Thick, 200)},
        {"page 0", 0, 100, 0, 50, wxRect(0, 0, Thick, 200)},
        {"negative page", 0, 100, -50, 50, wxRect(0, 0, Thick, 200)},
        {"page INT_MAX", 0, 100, INT_MAX, 50, wxRect(0, 0, Thick, 200)},
        {"range INT_MAX", 0, INT_MAX, 1, INT_MAX, wxRect(0, 0, Thick, 200)},
        {"minimum INT_MIN", INT_MIN, INT_MAX, 10, 0, wxRect(0, 0, Thick, 200)},
        {"minimum above maximum", 100, 0, 10, 50, wxRect(0, 0, Thick, 200)},
        {"position past the end", 0, 100, 10, 5000, wxRect(0, 0, Thick, 200)},
        {"negative position", 0, 100, 10, -5000, wxRect(0, 0, Thick, 200)},
        {"zero-sized bar", 0, 100, 10, 50, wxRect(0, 0, 0, 0)},
        {"negative size", 0, 100, 10, 50, wxRect(0, 0, -5, -5)},
    };
    wxBitmap bitmap(32, 220, 24);
    for (const Case& c : cases) {
        ScrollBarSkin skin = verticalSkin(0, c.minimum, c.maximum, c.page, c.position);
        skin.rect = c.rect;
        const wxRect track = skin.trackRect();
        const wxRect thumb = skin.thumbRect();
        EXPECT_GE(thumb.y, track.y) << c.name;
        // The thumb has a minimum length and may be longer than the track of a tiny bar. In that
        // case it may end past the track, but only by its own length counted from the track's
        // start.
        EXPECT_LE(thumb.GetBottom(), std::max(track.GetBottom(), track.y + thumb.height - 1)) << c.name;
        (void)skin.posToPixel(c.position);
        (void)skin.pixelToPos(100);
        (void)skin.partAt(10);
        wxMemoryDC dc(bitmap);
        // No pixels are compared: painting merely has to get through each row, and the same goes
        // for the three mapping calls above.
        skin.paint(dc, std::nullopt, 100, ScrollBarColours::forTheme(true));
    }
}

// Checks bounds rather than exact results, since the inputs make no sensible bar. A pixel must lie
// between 0 and the track's height, a position between the minimum and one above the maximum.
TEST(ScrollBarSkin, PixelMappingOfHostileValuesStaysInsideTrackAndRange)
{
    // Products of a page far below zero with a long track overflow even 64 bits.
    struct Case
    {
        const char* name;
        int minimum, maximum, page, length;
    } cases[] = {
        {"page INT_MIN, empty range", 0, 0, INT_MIN, INT_MAX},
        {"page INT_MIN, full range", INT_MIN, INT_MAX, INT_MIN, INT_MAX},
        {"negative page", 0, 1'000'000, -1'000'000, INT_MAX},
        {"page INT_MAX", 0, 1'000'000, INT_MAX, INT_MAX},
        {"page 0, full range", INT_MIN, INT_MAX, 0, INT_MAX},
        {"minimum above maximum", 100, -100, -5, 1000},
    };
    for (const Case& c : cases) {
        ScrollBarSkin skin = verticalSkin(0, c.minimum, c.maximum, c.page);
        // The length is that of the whole bar, so the track is read back from the skin instead of
        // being assumed.
        skin.rect = wxRect(0, 0, Thick, c.length);
        const long long track = skin.trackRect().height;
        // Positions run from the minimum; one above the maximum is the end of the last page.
        const long long low = c.minimum;
        // Computed in long long because INT_MAX + 1 does not fit an int. The larger of the two
        // limits is taken so that a reversed range still has high above low: 100 and −100 give
        // 101.
        const long long high = std::max(c.minimum, c.maximum) + 1LL;
        for (int position : {c.minimum, c.maximum, INT_MAX, 0}) {
            // std::clamp requires its lower bound not to exceed the upper one. That holds here
            // because high − 1 is never below the minimum; for the reversed row both bounds are
            // 100.
            const int pixel = skin.posToPixel(std::clamp(position, static_cast<int>(low), static_cast<int>(high - 1)));
            EXPECT_GE(pixel, 0) << c.name << " " << position;
            EXPECT_LE(pixel, track) << c.name << " " << position;
        }
        for (long long pixel : {0LL, track / 2, track}) {
            const int position = skin.pixelToPos(static_cast<int>(pixel));
            EXPECT_GE(position, low) << c.name << " " << pixel;
            EXPECT_LE(position, high) << c.name << " " << pixel;
        }
    }
}

// Pins which entries of a theme coincide. In the light theme a hover or drag check could not tell
// the two thumb colours apart, so the paint test for them uses the dark theme.
TEST(ScrollBarColours, LightThumbLooksAlikeHoveredAndDraggedAndArrowsDoNotLightUp)
{
    const ScrollBarColours light = ScrollBarColours::forTheme(false);
    EXPECT_EQ(light[ScrollBarColours::ThumbHover], light[ScrollBarColours::ThumbDragged]);
    EXPECT_EQ(light[ScrollBarColours::Arrow], light[ScrollBarColours::ArrowHover]);
    const ScrollBarColours dark = ScrollBarColours::forTheme(true);
    EXPECT_NE(dark[ScrollBarColours::ThumbHover], dark[ScrollBarColours::ThumbDragged]);
    EXPECT_NE(dark[ScrollBarColours::Arrow], dark[ScrollBarColours::ArrowHover]);
}

wxColour pixelAt(const wxImage& image, int x, int y)
{
    // The colour is built opaque, so it compares equal to theme colours only if those are opaque
    // too.
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

TEST(ScrollBarSkinPaint, DarkSkinFillsTrackAndNarrowedThumb)
{
    // The thumb covers rows 151 to 180, so its middle row is 166.
    const ScrollBarSkin skin = verticalSkin(300, 0, 999, 100, 450);
    wxBitmap bitmap(Thick, 332, 24);
    {
        // The inner scope ends the device context before the bitmap is converted: a bitmap should
        // not be read while a memory context still has it selected.
        wxMemoryDC dc(bitmap);
        // Red occurs in neither theme colour checked below, so a pixel the skin leaves unpainted
        // fails the comparison.
        dc.SetBackground(*wxRED_BRUSH);
        dc.Clear();
        skin.paint(dc, std::nullopt, 100, ScrollBarColours::forTheme(true));
    }
    const wxImage image = bitmap.ConvertToImage();
    const wxRect thumb = skin.thumbRect();
    const int middle = thumb.y + thumb.height / 2;
    EXPECT_EQ(pixelAt(image, Thick / 2, middle), wxColour(104, 104, 104));
    EXPECT_EQ(pixelAt(image, Thick / 2, Thick + 5), wxColour(62, 62, 66));   // track above the thumb
    // A fifth of the thickness on each side of the thumb stays background.
    EXPECT_EQ(pixelAt(image, 0, middle), wxColour(62, 62, 66));
    // 16 / 5 is 3 in whole numbers: columns 0 to 2 show the track colour and column 3 is the first
    // of the thumb.
    EXPECT_EQ(pixelAt(image, Thick / 5 - 1, middle), wxColour(62, 62, 66));
    EXPECT_EQ(pixelAt(image, Thick / 5, middle), wxColour(104, 104, 104));
    // A glyph is drawn in the first arrow's square, in the arrow colour.
    bool glyph = false;
    // Searches the whole square for one matching pixel, so the test does not depend on the shape
    // or exact place of the glyph.
    for (int y = 0; y < Thick; ++y)
        for (int x = 0; x < Thick; ++x)
            glyph = glyph || pixelAt(image, x, y) == wxColour(158, 158, 158);
    EXPECT_TRUE(glyph);
}

// Dragging outranks hovering, and a dragged thumb keeps its colour when the pointer has left the
// bar, as happens when the mouse strays sideways during a drag.
TEST(ScrollBarSkinPaint, HoverAndDragPickTheirThumbColours)
{
    struct Case
    {
        bool dragged;
        bool hovered;
        ScrollBarColours::Entry want;
    } cases[] = {
        {false, false, ScrollBarColours::Thumb},
        {false, true, ScrollBarColours::ThumbHover},
        {true, true, ScrollBarColours::ThumbDragged},
        {true, false, ScrollBarColours::ThumbDragged},
    };
    const ScrollBarColours dark = ScrollBarColours::forTheme(true);
    for (const Case& c : cases) {
        ScrollBarSkin skin = verticalSkin(300, 0, 999, 100, 450);
        const wxRect rest = skin.thumbRect();
        skin.thumbDragged = c.dragged;
        // The same place as the resting thumb, converted from bar to track coordinates (151 − 16 =
        // 135), so that the sampled point lies on the thumb in all four cases.
        skin.thumbPixel = rest.y - Thick;
        const wxPoint middle(Thick / 2, rest.y + rest.height / 2);
        wxBitmap bitmap(Thick, 332, 24);
        {
            wxMemoryDC dc(bitmap);
            skin.paint(dc, c.hovered ? std::optional(middle) : std::nullopt, 100, dark);
        }
        EXPECT_EQ(pixelAt(bitmap.ConvertToImage(), middle.x, middle.y), dark[c.want]) << c.dragged << c.hovered;
    }
}

TEST(ScrollBarSkinPaint, EmptyRangeOrOversizedPagePaintsNothing)
{
    // A range of 0 to 100 has 101 positions, so a page of 101 shows everything and there is
    // nothing to scroll. In both cases even the track must stay unpainted.
    for (const auto& [maximum, page] : {std::pair{0, 0}, std::pair{100, 101}}) {
        const ScrollBarSkin skin = verticalSkin(300, 0, maximum, page);
        wxBitmap bitmap(Thick, 332, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxRED_BRUSH);
            dc.Clear();
            skin.paint(dc, std::nullopt, 100, ScrollBarColours::forTheme(true));
        }
        EXPECT_EQ(pixelAt(bitmap.ConvertToImage(), Thick / 2, 100), *wxRED) << maximum << " " << page;
    }
}

// --- The control. ---

// The scroll events reaching a parent, by name.
class EventLog
{
public:
    // The handlers keep a pointer to this log and nothing unbinds them, so the log must stay at
    // its address while events come in. They do not skip the events, so a scroll event ends at the
    // parent.
    explicit EventLog(wxWindow* parent)
    {
        const std::pair<wxEventType, const char*> scroll[] = {
            {wxEVT_SCROLL_TOP, "top"},           {wxEVT_SCROLL_BOTTOM, "bottom"},
            {wxEVT_SCROLL_LINEUP, "lineup"},     {wxEVT_SCROLL_LINEDOWN, "linedown"},
            {wxEVT_SCROLL_PAGEUP, "pageup"},     {wxEVT_SCROLL_PAGEDOWN, "pagedown"},
            {wxEVT_SCROLL_THUMBTRACK, "track"},  {wxEVT_SCROLL_THUMBRELEASE, "release"},
            {wxEVT_SCROLL_CHANGED, "changed"},
        };
        for (const auto& [type, name] : scroll) {
            // The tag turns an event type known only at run time into the typed form Bind needs.
            // Each handler owns its copy of the name.
            parent->Bind(wxEventTypeTag<wxScrollEvent>(type), [this, name = std::string(name)](wxScrollEvent& event) {
                names.push_back(name);
                positions.push_back(event.GetPosition());
                orientations.push_back(event.GetOrientation());
            });
        }
        // The window kind of event is not a command event and does not climb to parents by itself;
        // it shows up here only if the bar delivers it to the parent. There is no "changed" in
        // this list.
        const std::pair<wxEventType, const char*> window[] = {
            {wxEVT_SCROLLWIN_LINEUP, "win-lineup"},       {wxEVT_SCROLLWIN_LINEDOWN, "win-linedown"},
            {wxEVT_SCROLLWIN_PAGEUP, "win-pageup"},       {wxEVT_SCROLLWIN_PAGEDOWN, "win-pagedown"},
            {wxEVT_SCROLLWIN_THUMBTRACK, "win-track"},    {wxEVT_SCROLLWIN_THUMBRELEASE, "win-release"},
        };
        for (const auto& [type, name] : window) {
            parent->Bind(wxEventTypeTag<wxScrollWinEvent>(type), [this, name = std::string(name)](wxScrollWinEvent& event) {
                names.push_back(name);
                positions.push_back(event.GetPosition());
                orientations.push_back(event.GetOrientation());
            });
        }
    }

    // Hands over the names and empties all three lists together so that equal indices keep meaning
    // the same event. Positions and orientations are dropped, so a test that needs them must look
    // before calling this.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(names);
        positions.clear();
        orientations.clear();
        return taken;
    }

    // Parallel lists: entry i of each belongs to the i-th event received, across both kinds of
    // event.
    std::vector<std::string> names;
    std::vector<int> positions;
    std::vector<int> orientations;
};

using Names = std::vector<std::string>;

wxMouseEvent mouseAt(wxEventType type, ScrollBar& bar, wxPoint point)
{
    wxMouseEvent event(type);
    event.SetPosition(point);
    event.SetEventObject(&bar);
    // A motion made here counts as a drag with the button held, while a release reports the button
    // as up.
    event.SetLeftDown(type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION);
    return event;
}

class ScrollBarControlTest : public ::testing::Test
{
protected:
    // The member order matters: the panel needs the frame and the log binds to the panel, so each
    // is built from the one declared before it.
    ScrollBarControlTest()
        : m_frame(new wxFrame(nullptr, wxID_ANY, L"scroll bars", wxPoint(40, 40), wxSize(300, 300))),
          m_panel(new wxPanel(m_frame.get())),
          m_log(m_panel)
    {
        m_frame->Show();
        runPendingEvents();
    }

    // A vertical bar 16 × 232 (track 200) at range 100, page 10, position 50.
    ScrollBar* verticalBar()
    {
        // The panel owns the bar as its child window, so the tests never delete it.
        auto* const bar = new ScrollBar(m_panel, wxSB_VERTICAL);
        bar->SetSize(0, 0, Thick, 200 + 2 * Thick);
        // The arguments are position, thumb, range and page. The last position is 100 − 10 = 90; a
        // thumb of 20 pixels leaves 180 free, two for each position.
        bar->SetScrollbar(50, 10, 100, 10);
        bar->syncSkin();
        return bar;
    }

    // Calls the handler directly, as move and release do, so a test controls the order of events
    // and does not depend on the real pointer.
    void press(ScrollBar& bar, wxPoint point)
    {
        wxMouseEvent event = mouseAt(wxEVT_LEFT_DOWN, bar, point);
        bar.onLeftDown(event);
    }
    void move(ScrollBar& bar, wxPoint point)
    {
        wxMouseEvent event = mouseAt(wxEVT_MOTION, bar, point);
        bar.onMotion(event);
    }
    void release(ScrollBar& bar, wxPoint point)
    {
        wxMouseEvent event = mouseAt(wxEVT_LEFT_UP, bar, point);
        bar.onLeftUp(event);
    }
    wxPoint thumbMiddle(const ScrollBar& bar) const
    {
        // Taken from the skin as it stands, so after SetScrollbar a test has to call syncSkin
        // first or it may aim at the old thumb.
        const wxRect thumb = bar.impl().skin.thumbRect();
        return {thumb.x + thumb.width / 2, thumb.y + thumb.height / 2};
    }

    Owned<wxFrame> m_frame;
    wxPanel* m_panel;
    EventLog m_log;
};

TEST_F(ScrollBarControlTest, ClicksOnEachPartStepByLineOrPage)
{
    ScrollBar* const bar = verticalBar();
    struct Case
    {
        const char* name;
        int y;   // along the axis; x lies outside the bar on purpose: only the axis counts
        int wantPosition;
        Names wantEvents;
    } cases[] = {
        {"first arrow", 3, 49, {"changed", "lineup"}},
        {"second arrow", 200 + 2 * Thick - 3, 51, {"changed", "linedown"}},
        {"before the thumb", Thick + 2, 40, {"changed", "pageup"}},
        {"after the thumb", 200 + Thick - 2, 60, {"changed", "pagedown"}},
        {"on the thumb", -1, 50, {}},
    };
    for (const Case& c : cases) {
        bar->SetScrollbar(50, 10, 100, 10);
        bar->syncSkin();
        m_log.take();
        // A negative y stands for the middle of the thumb, which is known only once the skin is up
        // to date.
        const int y = c.y >= 0 ? c.y : thumbMiddle(*bar).y;
        ScrollBarImpl::handleClick(*bar, wxPoint(500, y));
        EXPECT_EQ(bar->GetThumbPosition(), c.wantPosition) << c.name;
        EXPECT_EQ(m_log.take(), c.wantEvents) << c.name;
        // A click that steps must also start the repeat, while one on the thumb must not.
        EXPECT_EQ(bar->impl().repeatTimer != nullptr, !c.wantEvents.empty()) << c.name;
        // Ends the repeat by hand because no release follows; a late tick would otherwise add
        // events to the next case.
        bar->impl().repeatTimer.reset();
    }
}

TEST_F(ScrollBarControlTest, HorizontalBarJudgesClicksAlongItsWidth)
{
    auto* const bar = new ScrollBar(m_panel, wxSB_HORIZONTAL);
    bar->SetSize(0, 0, 200 + 2 * Thick, Thick);
    struct Case
    {
        const char* name;
        int x;   // y lies outside the bar on purpose
        int wantPosition;
        Names wantEvents;
    } cases[] = {
        {"left arrow", 3, 49, {"changed", "lineup"}},
        {"right arrow", 200 + 2 * Thick - 3, 51, {"changed", "linedown"}},
        {"left of the thumb", Thick + 2, 40, {"changed", "pageup"}},
        {"right of the thumb", 200 + Thick - 2, 60, {"changed", "pagedown"}},
    };
    for (const Case& c : cases) {
        bar->SetScrollbar(50, 10, 100, 10);
        bar->syncSkin();
        m_log.take();
        ScrollBarImpl::handleClick(*bar, wxPoint(c.x, 500));
        EXPECT_EQ(bar->GetThumbPosition(), c.wantPosition) << c.name;
        // Must come before take, which clears the orientations. One entry is expected for each
        // event name.
        EXPECT_EQ(m_log.orientations, std::vector<int>(c.wantEvents.size(), wxHORIZONTAL)) << c.name;
        EXPECT_EQ(m_log.take(), c.wantEvents) << c.name;
        bar->impl().repeatTimer.reset();
    }
}

TEST_F(ScrollBarControlTest, HeldArrowRepeatsOnlyWhileTheMouseStaysOnIt)
{
    ScrollBar* const bar = verticalBar();
    const wxPoint arrow(Thick / 2, 4);
    press(*bar, arrow);
    EXPECT_EQ(m_log.take(), (Names{"changed", "lineup"}));
    ASSERT_TRUE(bar->impl().repeatTimer);
    EXPECT_EQ(bar->impl().repeatTimer->GetInterval(), 100);

    // Fires the tick by hand instead of waiting for the interval. Each tick is one full step with
    // its two events: the press went from 50 to 49, and two ticks lead to 47.
    bar->impl().repeatTimer->Notify();
    bar->impl().repeatTimer->Notify();
    EXPECT_EQ(m_log.take(), (Names{"changed", "lineup", "changed", "lineup"}));
    EXPECT_EQ(bar->GetThumbPosition(), 47);

    move(*bar, wxPoint(Thick / 2, 120));   // the button stays down
    // The timer still exists after the pointer has left the arrow; it is the tick itself that must
    // find the pointer elsewhere and do nothing.
    bar->impl().repeatTimer->Notify();
    EXPECT_EQ(m_log.take(), Names{});
    EXPECT_EQ(bar->GetThumbPosition(), 47);

    release(*bar, wxPoint(Thick / 2, 120));
    EXPECT_FALSE(bar->impl().repeatTimer);
    EXPECT_EQ(m_log.take(), Names{});   // neither thumb release nor changed after an arrow
    EXPECT_FALSE(bar->HasCapture());
}

TEST_F(ScrollBarControlTest, RepeatTickOfADestroyedBarDoesNothing)
{
    ScrollBar* const bar = verticalBar();
    press(*bar, wxPoint(Thick / 2, 4));
    // The tick of a timer that outlives its bar (a copy of the stored function).
    auto timer = std::move(bar->impl().repeatTimer);
    m_log.take();
    // A child window is deleted at once by Destroy, so the pointer is dead from here on. The timer
    // survives because it was moved out of the bar beforehand.
    bar->Destroy();
    timer->Notify();
    EXPECT_EQ(m_log.take(), Names{});
}

TEST_F(ScrollBarControlTest, DoubleClickOnAnArrowStepsOncePerClick)
{
    // GTK reports the second press of a double click both as a press and as a double click.
    ScrollBar* const bar = verticalBar();
    const wxPoint arrow(Thick / 2, 200 + 2 * Thick - 3);
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP}) {
        wxMouseEvent event = mouseAt(type, *bar, arrow);
        // Goes through the bar's event handling instead of a handler called by name, so the way a
        // double click is routed is tested as well. The two presses step from 50 to 52 and the
        // double click adds nothing.
        bar->HandleWindowEvent(event);
    }
    EXPECT_EQ(bar->GetThumbPosition(), 52);
    EXPECT_EQ(m_log.take(), (Names{"changed", "linedown", "changed", "linedown"}));
    EXPECT_FALSE(bar->impl().repeatTimer);
    EXPECT_FALSE(bar->HasCapture());
}

TEST_F(ScrollBarControlTest, ThumbDraggedPastTheEndStopsAtItsLastPixelAndMaxPosition)
{
    ScrollBar* const bar = verticalBar();
    const wxPoint start = thumbMiddle(*bar);
    press(*bar, start);
    EXPECT_TRUE(bar->impl().draggingThumb);
    // Taking hold of the thumb is silent; events begin with the first movement.
    EXPECT_EQ(m_log.take(), Names{});

    move(*bar, start + wxPoint(0, 20));
    EXPECT_EQ(m_log.names.front(), "track");
    EXPECT_GT(bar->GetThumbPosition(), 50);

    move(*bar, start + wxPoint(0, 5000));
    // A reference, so the checks after each further move see the skin's current state.
    const ScrollBarSkin& skin = bar->impl().skin;
    // Compares against the mapping of the last position, which ties the drag limit to the place
    // where a resting thumb ends.
    EXPECT_EQ(skin.thumbPixel, skin.posToPixel(skin.maximum - skin.page + 1));
    EXPECT_EQ(bar->GetThumbPosition(), bar->maxPosition());
    EXPECT_EQ(bar->impl().skin.thumbRect().GetBottom(), skin.trackRect().GetBottom());

    move(*bar, start + wxPoint(0, -5000));
    EXPECT_EQ(bar->impl().skin.thumbPixel, 0);
    EXPECT_EQ(bar->GetThumbPosition(), 0);
    m_log.take();

    release(*bar, start);
    // A drag ends with the release first and "changed" after it, the reverse of a line or page
    // step.
    EXPECT_EQ(m_log.take(), (Names{"release", "changed"}));
    // −1 marks that no drag is going on; 0 would not do, since it is a valid place at the start of
    // the track.
    EXPECT_EQ(bar->impl().skin.thumbPixel, -1);
    EXPECT_FALSE(bar->impl().draggingThumb);
    EXPECT_FALSE(bar->HasCapture());
}

TEST_F(ScrollBarControlTest, ThumbDragOverTheWidestRangesStaysInsideTrackAndRange)
{
    ScrollBar* const bar = verticalBar();
    struct Case
    {
        // Covers a page of 0, a page as large as the range, and an empty range, where the only
        // position left is 0.
        int range, page;
    } cases[] = {{INT_MAX, 0}, {INT_MAX, 1}, {INT_MAX, INT_MAX}, {4'000'000, 0}, {0, 0}};
    for (const Case& c : cases) {
        bar->SetScrollbar(0, c.page, c.range, c.page);
        bar->syncSkin();
        const wxPoint start = thumbMiddle(*bar);
        press(*bar, start);
        move(*bar, start + wxPoint(0, 5000));
        EXPECT_EQ(bar->GetThumbPosition(), std::max(bar->maxPosition(), 0)) << c.range << " " << c.page;
        EXPECT_LE(bar->impl().skin.thumbRect().GetBottom(), bar->impl().skin.trackRect().GetBottom()) << c.range;
        move(*bar, start - wxPoint(0, 5000));
        EXPECT_EQ(bar->GetThumbPosition(), 0) << c.range << " " << c.page;
        // Ends the drag before the next row sets new values, so each press starts from a resting
        // thumb.
        release(*bar, start);
    }
    m_log.take();
}

TEST_F(ScrollBarControlTest, LostCaptureStopsRepeatAndDrag)
{
    ScrollBar* const bar = verticalBar();
    press(*bar, wxPoint(Thick / 2, 4));
    ASSERT_TRUE(bar->impl().repeatTimer);
    wxMouseCaptureLostEvent lost;
    // Stands for the system taking the mouse away, after which no button release can be relied on;
    // the bar has to stop the timer here by itself.
    bar->onCaptureLost(lost);
    EXPECT_FALSE(bar->impl().repeatTimer);

    press(*bar, thumbMiddle(*bar));
    bar->onCaptureLost(lost);
    EXPECT_FALSE(bar->impl().draggingThumb);
    EXPECT_EQ(bar->impl().skin.thumbPixel, -1);
    m_log.take();
    // A release that arrives after the capture was lost belongs to no drag and must not report
    // one.
    release(*bar, wxPoint(0, 0));
    EXPECT_EQ(m_log.take(), Names{});
}

TEST_F(ScrollBarControlTest, StepsSendChangedFirstAndOnlyWhenTheyMove)
{
    ScrollBar* const bar = verticalBar();
    bar->scrollBy(1);
    EXPECT_EQ(m_log.take(), (Names{"changed", "linedown"}));
    bar->SetScrollbar(bar->maxPosition(), 10, 100, 10);
    bar->scrollBy(1);
    // At the last position, 90, the step cannot move: the line event is still sent, but "changed"
    // is left out.
    EXPECT_EQ(m_log.take(), Names{"linedown"});
    bar->scrollPages(-1);
    EXPECT_EQ(m_log.take(), (Names{"changed", "pageup"}));
    EXPECT_EQ(bar->GetThumbPosition(), 80);

    EXPECT_TRUE(bar->ScrollLines(-3));
    EXPECT_EQ(bar->GetThumbPosition(), 77);
    bar->SetThumbPosition(0);
    // The result tells whether the position moved, so it is false for a step up from 0.
    EXPECT_FALSE(bar->ScrollLines(-1));
    m_log.take();
}

TEST_F(ScrollBarControlTest, PositionsFromOutsideAreClamped)
{
    ScrollBar* const bar = verticalBar();
    struct Case
    {
        // The last row shows the upper edge: range INT_MAX with page 1 ends at INT_MAX − 1.
        // Negative ranges and pages count as 0, which leaves position 0.
        int position, thumb, range, page, wantPosition;
    } cases[] = {
        {500, 10, 100, 10, 90}, {-5, 10, 100, 10, 0}, {5, 0, 0, 0, 0},
        {5, -3, -100, -10, 0},  {INT_MAX, 1, INT_MAX, 1, INT_MAX - 1},
    };
    for (const Case& c : cases) {
        bar->SetScrollbar(c.position, c.thumb, c.range, c.page);
        EXPECT_EQ(bar->GetThumbPosition(), c.wantPosition) << c.position << " " << c.range;
        EXPECT_GE(bar->GetRange(), 0);
        EXPECT_GE(bar->GetPageSize(), 0);
        wxBitmap bitmap(Thick, 232, 24);
        wxMemoryDC dc(bitmap);
        bar->paintTo(dc);
    }
    bar->SetScrollbar(50, 10, 100, 10);
    bar->SetThumbPosition(1000);
    EXPECT_EQ(bar->GetThumbPosition(), 90);
    bar->SetThumbPosition(-1);
    EXPECT_EQ(bar->GetThumbPosition(), 0);
    // Just two events: SetThumbPosition reports its moves to 90 and to 0, while the SetScrollbar
    // calls above, five in the loop and one after it, report nothing.
    EXPECT_EQ(m_log.take(), (Names{"changed", "changed"}));
    EXPECT_FALSE(bar->AcceptsFocus());
    EXPECT_FALSE(bar->AcceptsFocusFromKeyboard());
}

TEST_F(ScrollBarControlTest, WindowBarSendsWindowEventsToItsParentAndChangedAsAScrollEvent)
{
    auto* const bar = new WindowScrollBar(m_panel, wxHORIZONTAL);
    bar->SetSize(0, 0, 232, Thick);
    bar->SetScrollbar(50, 10, 100, 10);
    bar->syncSkin();
    EXPECT_FALSE(bar->IsVertical());
    EXPECT_TRUE(bar->CanBeOutsideClientArea());

    bar->scrollBy(1);
    bar->scrollPages(-1);
    bar->trackTo(20);
    EXPECT_EQ(m_log.names, (Names{"changed", "win-linedown", "changed", "win-pageup", "win-track"}));
    // A step is applied before its events go out, so both carry the new position: 50 + 1 = 51,
    // then 51 − 10 = 41. Tracking to 20 sends no "changed" while the drag lasts.
    EXPECT_EQ(m_log.positions, (std::vector<int>{51, 51, 41, 41, 20}));
    for (int orientation : m_log.orientations)
        EXPECT_EQ(orientation, wxHORIZONTAL);
    m_log.take();

    // A thumb drag ends with the window's release and the bar's changed.
    const wxRect thumb = bar->impl().skin.thumbRect();
    // Press and release fall on the same point, so the two closing events come even when the thumb
    // has not moved.
    press(*bar, wxPoint(thumb.x + 2, Thick / 2));
    release(*bar, wxPoint(thumb.x + 2, Thick / 2));
    EXPECT_EQ(m_log.take(), (Names{"win-release", "changed"}));
}

TEST_F(ScrollBarControlTest, FrozenWindowBarPassesSizeAndMoveOn)
{
    auto* const bar = new WindowScrollBar(m_panel, wxVERTICAL);
    // Processes the event at the bar alone, without the parent, and answers whether the bar
    // skipped it. A skipped event goes on to further handling; one that is not skipped stops at
    // the bar.
    const auto passedOn = [bar](wxEvent&& event) {
        event.SetEventObject(bar);
        bar->ProcessWindowEventLocally(event);
        return event.GetSkipped();
    };
    EXPECT_FALSE(passedOn(wxSizeEvent(wxSize(16, 100))));
    EXPECT_FALSE(passedOn(wxMoveEvent(wxPoint(3, 3))));
    bar->setFrozen(true);
    EXPECT_TRUE(bar->IsFrozen());
    EXPECT_TRUE(passedOn(wxSizeEvent(wxSize(16, 100))));
    EXPECT_TRUE(passedOn(wxMoveEvent(wxPoint(3, 3))));
    bar->setFrozen(true);   // no second freeze: one thaw clears it
    bar->setFrozen(false);
    EXPECT_FALSE(bar->IsFrozen());
}

// --- Screenshots: a window with both bars, at rest, hovered and dragged, light and dark. ---

void shootBars(bool dark)
{
    const std::string theme = dark ? "dark" : "light";
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"scroll bars", wxPoint(60, 60), wxSize(320, 240)));
    auto* const panel = new wxPanel(frame.get());
    panel->SetBackgroundColour(dark ? wxColour(37, 37, 38) : *wxWHITE);
    auto* const vertical = new ScrollBar(panel, wxSB_VERTICAL);
    auto* const horizontal = new ScrollBar(panel, wxSB_HORIZONTAL);
    for (ScrollBar* bar : {vertical, horizontal})
        bar->setColours(ScrollBarColours::forTheme(dark));
    frame->Show();
    const wxSize client = panel->GetClientSize();
    // Both bars stop one thickness short of the corner, so they meet there without overlapping.
    vertical->SetSize(client.x - Thick, 0, Thick, client.y - Thick);
    horizontal->SetSize(0, client.y - Thick, client.x - Thick, Thick);
    vertical->SetScrollbar(300, 100, 1000, 100);
    horizontal->SetScrollbar(100, 200, 1000, 200);
    runPendingEvents();
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), "scrollbars_rest_" + theme).empty());

    vertical->syncSkin();
    const wxRect thumb = vertical->impl().skin.thumbRect();
    const wxPoint onThumb(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2);
    wxUIActionSimulator pointer;
    pointer.MouseMove(vertical->ClientToScreen(onThumb));
    // The simulated pointer may arrive later than the call returns; the screenshot has to wait for
    // it or it could show the bar at rest.
    testsupport::runEventLoopUntil([&] { return wxGetMousePosition() == vertical->ClientToScreen(onThumb); });
    // Asks for a repaint with the pointer in place, since the skin picks the hover colour from the
    // pointer position it is given while painting.
    vertical->Refresh();
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), "scrollbars_hover_" + theme).empty());

    wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, *vertical, onThumb);
    vertical->onLeftDown(down);
    // The drag is made of handler calls only; the real pointer stays where the hover picture left
    // it.
    wxMouseEvent motion = mouseAt(wxEVT_MOTION, *vertical, onThumb + wxPoint(0, 40));
    vertical->onMotion(motion);
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), "scrollbars_drag_" + theme).empty());
    wxMouseEvent up = mouseAt(wxEVT_LEFT_UP, *vertical, onThumb + wxPoint(0, 40));
    vertical->onLeftUp(up);
    // Moves the pointer off the bars so that the next theme's picture at rest, taken at the same
    // place on the screen, does not show a hovered thumb.
    pointer.MouseMove(wxPoint(0, 0));
}

TEST(Screenshots, ScrollBarsLight)
{
    shootBars(false);
}

TEST(Screenshots, ScrollBarsDark)
{
    shootBars(true);
}

} // namespace
