#include "layout/docking_autohidelayout.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// Readable failures: the toolkit's geometry as numbers.
static void PrintTo(const wxPoint& p, std::ostream* out)
{
    *out << "(" << p.x << ", " << p.y << ")";
}
static void PrintTo(const wxSize& s, std::ostream* out)
{
    *out << s.x << " x " << s.y;
}
static void PrintTo(const wxRect& r, std::ostream* out)
{
    *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

using docking::StripTabEntry;
using docking::StripTabGroup;

namespace {

constexpr int Top = 1;
constexpr int Left = 2;
constexpr int Right = 3;
constexpr int Bottom = 4;
constexpr int Edges[] = {Top, Left, Right, Bottom};

const char* edgeName(int edge)
{
    switch (edge) {
    case Top: return "top";
    case Left: return "left";
    case Right: return "right";
    case Bottom: return "bottom";
    default: return "no edge";
    }
}

StripTabEntry tab(int length)
{
    return StripTabEntry{true, length};
}

StripTabEntry hidden()
{
    return StripTabEntry{false, 60};
}

void expectNoNegativeSize(const wxRect& r, const std::string& what)
{
    EXPECT_GE(r.width, 0) << what << ": " << testing::PrintToString(r);
    EXPECT_GE(r.height, 0) << what << ": " << testing::PrintToString(r);
}

} // namespace

// Only the band's thickness and its offset across the strip are fixed; along the strip the
// band is not checked.
TEST(AutoHideLayout, StripBandLosesTwoPixelsAwayFromTheWindowEdge)
{
    struct Case
    {
        const char* what;
        int edge;
        wxRect client;
        int wantStart;       // band top (horizontal) or left (vertical)
        int wantThickness;   // band height (horizontal) or width (vertical)
    };
    const Case cases[] = {
        {"top strip keeps its top", Top, {0, 0, 300, 24}, 0, 22},
        {"bottom strip loses its top", Bottom, {0, 0, 300, 24}, 2, 22},
        {"left strip keeps its left", Left, {0, 0, 24, 300}, 0, 22},
        {"right strip loses its left", Right, {0, 0, 24, 300}, 2, 22},
        {"the client origin carries over, top", Top, {7, 9, 300, 24}, 9, 22},
        {"the client origin carries over, bottom", Bottom, {7, 9, 300, 24}, 11, 22},
        {"the client origin carries over, left", Left, {7, 9, 24, 300}, 7, 22},
        {"the client origin carries over, right", Right, {7, 9, 24, 300}, 9, 22},
        {"a strip exactly 2 thick has an empty band", Bottom, {0, 0, 300, 2}, 2, 0},
        {"a strip thinner than 2 never gives a negative band", Top, {0, 0, 300, 1}, 0, 0},
        {"an unsized strip never gives a negative band", Right, {0, 0, 0, 0}, 2, 0},
        {"a negative size never gives a negative band", Left, {0, 0, -5, -5}, 0, 0},
    };
    for (const Case& c : cases) {
        const wxRect got = docking::stripBandRect(c.edge, c.client);
        const bool horizontal = c.edge == Top || c.edge == Bottom;
        EXPECT_EQ(horizontal ? got.y : got.x, c.wantStart) << c.what;
        EXPECT_EQ(horizontal ? got.height : got.width, c.wantThickness) << c.what;
        expectNoNegativeSize(got, c.what);
    }
}

TEST(AutoHideLayout, StripTabsShareOnePixelAndGroupsLeaveFourPixelGaps)
{
    struct Case
    {
        const char* what;
        int edge;
        wxRect client;
        std::vector<StripTabGroup> groups;
        std::vector<std::vector<wxRect>> want;   // an empty wxRect: any empty rectangle
    };
    // The cursor starts as the whole client, not the band; each tab takes the cursor's full
    // thickness, the next tab starts on the previous one's last pixel, and a group ends with a
    // 4-pixel gap whether or not it showed a tab.
    const std::vector<StripTabGroup> mixed = {
        {{tab(50), hidden(), tab(30)}},   // 0..49, hidden, 49..78; gap to 82
        {{hidden(), hidden()}},           // nothing shown: two empty ones; gap to 86
        {{}},                             // no windows at all: no rectangle; gap to 90
        {{tab(40)}},                      // 90..129
    };
    const Case cases[] = {
        {"no groups", Top, {0, 0, 300, 24}, {}, {}},
        {"top strip",
         Top,
         {0, 0, 300, 24},
         mixed,
         {{{0, 0, 50, 24}, {}, {49, 0, 30, 24}}, {{}, {}}, {}, {{90, 0, 40, 24}}}},
        {"bottom strip: tabs span the client as on the top one",
         Bottom,
         {0, 0, 300, 24},
         mixed,
         {{{0, 0, 50, 24}, {}, {49, 0, 30, 24}}, {{}, {}}, {}, {{90, 0, 40, 24}}}},
        {"left strip runs down",
         Left,
         {0, 0, 24, 300},
         mixed,
         {{{0, 0, 24, 50}, {}, {0, 49, 24, 30}}, {{}, {}}, {}, {{0, 90, 24, 40}}}},
        {"right strip runs down",
         Right,
         {0, 0, 24, 300},
         mixed,
         {{{0, 0, 24, 50}, {}, {0, 49, 24, 30}}, {{}, {}}, {}, {{0, 90, 24, 40}}}},
        {"the client origin moves every tab",
         Top,
         {10, 20, 300, 24},
         {{{tab(50)}}, {{tab(30)}}},
         {{{10, 20, 50, 24}}, {{63, 20, 30, 24}}}},
        // 100 wide: the first tab is cut to 100, the cursor keeps 1 pixel at x = 99 for the
        // second, which is cut to that pixel and does not move the cursor.
        {"tabs longer than the strip are cut to the room left",
         Top,
         {0, 0, 100, 24},
         {{{tab(150), tab(20)}}},
         {{{0, 0, 100, 24}, {99, 0, 1, 24}}}},
        {"vertical tabs longer than the strip are cut too",
         Left,
         {0, 0, 24, 100},
         {{{tab(150), tab(20)}}},
         {{{0, 0, 24, 100}, {0, 99, 24, 1}}}},
    };
    for (const Case& c : cases) {
        const std::vector<std::vector<wxRect>> got = docking::stripTabRects(c.edge, c.client, c.groups);
        ASSERT_EQ(got.size(), c.groups.size()) << c.what;
        for (std::size_t g = 0; g < got.size(); ++g) {
            ASSERT_EQ(got[g].size(), c.want[g].size()) << c.what << ", group " << g;
            for (std::size_t i = 0; i < got[g].size(); ++i) {
                if (c.want[g][i].IsEmpty()) {
                    EXPECT_TRUE(got[g][i].IsEmpty())
                        << c.what << ", group " << g << ", entry " << i << ": "
                        << testing::PrintToString(got[g][i]);
                } else {
                    EXPECT_EQ(got[g][i], c.want[g][i]) << c.what << ", group " << g << ", entry " << i;
                }
            }
        }
    }
}

TEST(AutoHideLayout, StripTabsNeverGetANegativeSize)
{
    struct Case
    {
        const char* what;
        int edge;
        wxRect client;
    };
    const Case cases[] = {
        {"groups beyond the end of a short strip", Top, {0, 0, 100, 24}},
        {"groups beyond the end of a short vertical strip", Right, {0, 0, 24, 100}},
        {"an unsized strip", Bottom, {0, 0, 0, 0}},
        {"an unsized vertical strip", Left, {0, 0, 0, 0}},
        {"a negative size", Top, {0, 0, -10, -5}},
        {"a negative vertical size", Right, {0, 0, -5, -10}},
    };
    // The first group fills the room, the gap and every later tab have none left.
    const std::vector<StripTabGroup> groups = {
        {{tab(150), tab(20)}}, {{tab(30), hidden(), tab(30)}}, {{tab(5)}}};
    for (const Case& c : cases) {
        const std::vector<std::vector<wxRect>> got = docking::stripTabRects(c.edge, c.client, groups);
        ASSERT_EQ(got.size(), groups.size()) << c.what;
        for (std::size_t g = 0; g < got.size(); ++g) {
            ASSERT_EQ(got[g].size(), groups[g].entries.size()) << c.what << ", group " << g;
            for (const wxRect& r : got[g])
                expectNoNegativeSize(r, std::string(c.what) + ", group " + std::to_string(g));
        }
    }
}

TEST(AutoHideLayout, StripHitMapsRectanglesToListPositions)
{
    // A window list of three with the middle one hidden, as laid out on a top strip.
    const std::vector<wxRect> rects = {{0, 0, 50, 24}, {}, {49, 0, 30, 24}};
    // A hidden first entry keeps an empty rectangle at the origin, where the next tab starts.
    const std::vector<wxRect> hiddenFirst = {{}, {0, 0, 50, 24}};
    const std::vector<wxRect> none;
    struct Case
    {
        const char* what;
        const std::vector<wxRect>& rects;
        std::size_t entryCount;
        wxPoint point;
        int want;
    };
    const Case cases[] = {
        {"first tab", rects, 3, {10, 10}, 0},
        {"top-left pixel of the first tab", rects, 3, {0, 0}, 0},
        {"the shared pixel column belongs to the earlier tab", rects, 3, {49, 10}, 0},
        {"the next column is the third entry, past the hidden one", rects, 3, {50, 10}, 2},
        {"last pixel of the third tab", rects, 3, {78, 23}, 2},
        {"right of the last tab", rects, 3, {79, 10}, -1},
        {"below the tabs", rects, 3, {10, 24}, -1},
        {"above the tabs", rects, 3, {10, -1}, -1},
        {"an empty rectangle is never hit", hiddenFirst, 2, {0, 0}, 1},
        {"fewer entries than rectangles: no hit", rects, 2, {10, 10}, -1},
        {"more entries than rectangles: no hit", rects, 4, {10, 10}, -1},
        {"no rectangles", none, 0, {0, 0}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(docking::stripHitIndex(c.rects, c.entryCount, c.point), c.want) << c.what;
}

TEST(AutoHideLayout, PanelTakesItsExtentAcrossItsEdge)
{
    struct Case
    {
        const char* what;
        int edge;
        wxRect available;
        int minExtent, autoHideExtent;
        bool animating;
        int step;
        wxRect want;
    };
    const wxRect area{10, 20, 800, 600};
    // 4 + 200 + 1 = 205 across the edge; right and bottom panels end on the far side.
    const Case cases[] = {
        {"top", Top, area, 4, 200, false, 0, {10, 20, 800, 205}},
        {"left", Left, area, 4, 200, false, 0, {10, 20, 205, 600}},
        {"right", Right, area, 4, 200, false, 0, {605, 20, 205, 600}},
        {"bottom", Bottom, area, 4, 200, false, 0, {10, 415, 800, 205}},
        {"a small extent is raised to 100", Left, area, 4, 50, false, 0, {10, 20, 100, 600}},
        {"an unset extent (-1) is raised to 100", Right, area, 0, -1, false, 0, {710, 20, 100, 600}},
        {"99 is raised to 100", Top, area, 0, 98, false, 0, {10, 20, 800, 100}},
        {"101 is kept", Bottom, area, 0, 100, false, 0, {10, 519, 800, 101}},
        // The panel always leaves one pixel of the area uncovered.
        {"a left extent wider than the area", Left, area, 4, 1000, false, 0, {10, 20, 799, 600}},
        {"a right extent wider than the area", Right, area, 4, 1000, false, 0, {11, 20, 799, 600}},
        {"a top extent higher than the area", Top, area, 4, 1000, false, 0, {10, 20, 800, 599}},
        {"a bottom extent higher than the area", Bottom, area, 4, 1000, false, 0, {10, 21, 800, 599}},
        {"a panel minimum larger than the area", Left, area, 2000, 10, false, 0, {10, 20, 799, 600}},
        // Animation multiplies the bounded extent: step 0 is a closed panel, not 100 wide.
        {"closed while animating", Left, area, 4, 200, true, 0, {10, 20, 0, 600}},
        {"closed on the right sits on the far edge", Right, area, 4, 200, true, 0, {810, 20, 0, 600}},
        {"closed at the bottom sits on the far edge", Bottom, area, 4, 200, true, 0, {10, 620, 800, 0}},
        {"open while animating", Top, area, 4, 200, true, 1, {10, 20, 800, 205}},
        {"step is ignored when not animating", Right, area, 4, 200, false, 0, {605, 20, 205, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(docking::autoHidePanelRect(c.edge, c.available, c.minExtent, c.autoHideExtent,
                                             c.animating, c.step),
                  c.want)
            << c.what;
}

TEST(AutoHideLayout, PanelInADegenerateAreaNeverGetsANegativeSize)
{
    const wxRect areas[] = {{0, 0, 0, 0}, {0, 0, 1, 1}, {5, 5, -20, -30}, {0, 0, 50, 0}, {0, 0, 0, 50}};
    for (int edge : Edges)
        for (const wxRect& area : areas)
            for (bool animating : {false, true})
                expectNoNegativeSize(docking::autoHidePanelRect(edge, area, 200, 300, animating, 1),
                                     std::string(edgeName(edge)) + " in " + testing::PrintToString(area));

    // An area exactly as large as the panel's room: the extent is bounded, the rest is the area's.
    EXPECT_EQ(docking::autoHidePanelRect(Left, {0, 0, 1, 40}, 200, 300, false, 0), wxRect(0, 0, 0, 40));
    EXPECT_EQ(docking::autoHidePanelRect(Bottom, {0, 0, 40, 1}, 200, 300, false, 0), wxRect(0, 1, 40, 0));
}

TEST(AutoHideLayout, SashAndContentInsideThePanel)
{
    struct Case
    {
        const char* what;
        int edge;
        wxSize client, sashMin, autoHide;
        bool animating;
        wxRect wantSash, wantContent;
        wxSize wantExtents;   // only checked when not animating
    };
    // A 300 x 400 client; the sash minimum is 6 x 4 so that a swapped axis shows.
    const wxSize client{300, 400};
    const wxSize sash{6, 4};
    const wxSize remembered{250, 180};
    const Case cases[] = {
        // The sash lies on the inner side, one pixel in from it; the content fills the rest.
        {"top", Top, client, sash, remembered, false, {0, 395, 300, 4}, {0, 0, 300, 395}, {300, 395}},
        {"left", Left, client, sash, remembered, false, {293, 0, 6, 400}, {0, 0, 293, 400}, {293, 400}},
        {"right", Right, client, sash, remembered, false, {1, 0, 6, 400}, {7, 0, 293, 400}, {293, 400}},
        {"bottom", Bottom, client, sash, remembered, false, {0, 1, 300, 4}, {0, 5, 300, 395}, {300, 395}},
        // While sliding the content keeps the remembered extent and its inner side stays on the
        // sash: top and left content start that extent before the sash (395 - 180, 293 - 250).
        {"top while animating", Top, client, sash, remembered, true, {0, 395, 300, 4}, {0, 215, 300, 180}, {}},
        {"left while animating", Left, client, sash, remembered, true, {293, 0, 6, 400}, {43, 0, 250, 400}, {}},
        {"right while animating", Right, client, sash, remembered, true, {1, 0, 6, 400}, {7, 0, 250, 400}, {}},
        {"bottom while animating", Bottom, client, sash, remembered, true, {0, 1, 300, 4}, {0, 5, 300, 180}, {}},
        // Stored extents never drop below 100, across and along the edge.
        {"a small left panel stores 100 x 100", Left, {80, 60}, {4, 4}, remembered, false,
         {75, 0, 4, 60}, {0, 0, 75, 60}, {100, 100}},
        {"a small top panel stores 100 x 100", Top, {60, 80}, {4, 4}, remembered, false,
         {0, 75, 60, 4}, {0, 0, 60, 75}, {100, 100}},
        {"101 is stored as it is", Bottom, {101, 106}, {4, 4}, remembered, false,
         {0, 1, 101, 4}, {0, 5, 101, 101}, {101, 101}},
        // Right and bottom content keep at least one pixel when the sash takes all the room.
        {"a right panel no wider than its sash", Right, {5, 50}, {4, 4}, remembered, false,
         {1, 0, 4, 50}, {5, 0, 1, 50}, {100, 100}},
        {"a bottom panel no higher than its sash", Bottom, {50, 3}, {4, 4}, remembered, false,
         {0, 1, 50, 4}, {0, 5, 50, 1}, {100, 100}},
    };
    for (const Case& c : cases) {
        const docking::AutoHideChildRects got =
            docking::autoHideChildRects(c.edge, c.client, c.sashMin, c.autoHide, c.animating);
        EXPECT_EQ(got.sash, c.wantSash) << c.what;
        EXPECT_EQ(got.content, c.wantContent) << c.what;
        if (!c.animating) {
            EXPECT_EQ(got.extents, c.wantExtents) << c.what;
        }
    }
}

TEST(AutoHideLayout, SashAndContentOfADegeneratePanelNeverGetANegativeSize)
{
    const wxSize clients[] = {{0, 0}, {3, 3}, {300, 3}, {3, 300}, {-10, -10}};
    const wxSize remembered[] = {{250, 180}, {-1, -1}, {0, 0}};
    for (int edge : Edges)
        for (const wxSize& client : clients)
            for (const wxSize& autoHide : remembered)
                for (bool animating : {false, true}) {
                    const std::string what = std::string(edgeName(edge)) + ", client " +
                                             testing::PrintToString(client) + ", extents " +
                                             testing::PrintToString(autoHide) +
                                             (animating ? ", animating" : "");
                    const docking::AutoHideChildRects got =
                        docking::autoHideChildRects(edge, client, {4, 4}, autoHide, animating);
                    expectNoNegativeSize(got.sash, what + ", sash");
                    expectNoNegativeSize(got.content, what + ", content");
                    if (!animating) {
                        EXPECT_GE(got.extents.x, 100) << what;
                        EXPECT_GE(got.extents.y, 100) << what;
                    }
                }
}

TEST(AutoHideLayout, SashStopsShortOfBothEndsOfTheDockArea)
{
    struct Case
    {
        const char* what;
        int edge;
        wxRect dock;
        wxPoint point, want;
    };
    // Dock area (100, 50, 1000, 600): x in [206, 993], y in [156, 543].
    const wxRect dock{100, 50, 1000, 600};
    const Case cases[] = {
        {"left: 106 from the left edge", Left, dock, {150, 999}, {206, 999}},
        {"left: exactly at the limit", Left, dock, {206, 7}, {206, 7}},
        {"left: one short of the limit", Left, dock, {205, 7}, {206, 7}},
        {"left: free in between", Left, dock, {500, 7}, {500, 7}},
        {"left: 107 from the right edge", Left, dock, {993, 7}, {993, 7}},
        {"left: past the right limit", Left, dock, {994, -40}, {993, -40}},
        {"right: the same limits", Right, dock, {-500, 3}, {206, 3}},
        {"right: past the right limit", Right, dock, {2000, 3}, {993, 3}},
        {"top: 106 from the top edge", Top, dock, {3, 100}, {3, 156}},
        {"top: free in between", Top, dock, {-3000, 300}, {-3000, 300}},
        {"top: 107 from the bottom edge", Top, dock, {3, 544}, {3, 543}},
        {"bottom: the same limits", Bottom, dock, {3, 0}, {3, 156}},
        {"bottom: past the bottom limit", Bottom, dock, {3, 600}, {3, 543}},
        // Narrower than 213 the limits cross: raised to the lower one first, then lowered to
        // the upper one, so the upper one (100 + 200 - 107 = 193) wins from either side.
        {"left in a narrow area, pointer left", Left, {100, 50, 200, 600}, {150, 9}, {193, 9}},
        {"left in a narrow area, pointer right", Left, {100, 50, 200, 600}, {400, 9}, {193, 9}},
        {"bottom in a low area", Bottom, {100, 50, 1000, 100}, {9, 60}, {9, 43}},
        {"top in an empty area", Top, {0, 0, 0, 0}, {9, 60}, {9, -107}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(docking::limitAutoHideSash(c.edge, c.dock, c.point), c.want) << c.what;
}

TEST(AutoHideLayout, SashMoveResizesThePanelAtItsInnerSide)
{
    struct Case
    {
        const char* what;
        int edge;
        wxRect panel;
        wxPoint sashPos, point;
        wxRect want;
    };
    // Each point also moves along the edge, which must change nothing.
    const Case cases[] = {
        {"top grows downwards", Top, {0, 0, 800, 200}, {0, 195}, {12, 240}, {0, 0, 800, 245}},
        {"top shrinks upwards", Top, {0, 0, 800, 200}, {0, 195}, {12, 150}, {0, 0, 800, 155}},
        {"left grows rightwards", Left, {0, 0, 250, 600}, {245, 10}, {300, 40}, {0, 0, 305, 600}},
        {"left shrinks leftwards", Left, {0, 0, 250, 600}, {245, 10}, {200, 40}, {0, 0, 205, 600}},
        // The far edge stays put: x moves by the drag, the width the other way.
        {"right grows leftwards", Right, {550, 0, 250, 600}, {551, 0}, {500, 7}, {499, 0, 301, 600}},
        {"right shrinks rightwards", Right, {550, 0, 250, 600}, {551, 0}, {600, 7}, {599, 0, 201, 600}},
        {"bottom grows upwards", Bottom, {0, 400, 800, 200}, {0, 401}, {9, 350}, {0, 349, 800, 251}},
        {"bottom shrinks downwards", Bottom, {0, 400, 800, 200}, {0, 401}, {9, 450}, {0, 449, 800, 151}},
        {"no move leaves the panel", Right, {550, 0, 250, 600}, {551, 0}, {551, 300}, {550, 0, 250, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(docking::autoHideRectAfterSash(c.edge, c.panel, c.sashPos, c.point), c.want) << c.what;

    // Dragged beyond the panel's far side: no negative extent.
    struct Far
    {
        int edge;
        wxRect panel;
        wxPoint sashPos, point;
    } far[] = {
        {Top, {0, 0, 800, 200}, {0, 195}, {0, -100}},
        {Left, {0, 0, 250, 600}, {245, 0}, {-100, 0}},
        {Right, {550, 0, 250, 600}, {551, 0}, {1000, 0}},
        {Bottom, {0, 400, 800, 200}, {0, 401}, {0, 900}},
    };
    for (const Far& f : far)
        expectNoNegativeSize(docking::autoHideRectAfterSash(f.edge, f.panel, f.sashPos, f.point),
                             edgeName(f.edge));
}

TEST(AutoHideLayout, DockedAreaIsClippedWithoutMovingOnScreen)
{
    struct Case
    {
        const char* what;
        int edge;
        wxSize panel;
        wxRect wantOuter, wantInner;
    };
    // Available (20, 30, 1000, 600). The panel's extent along its edge is deliberately not the
    // area's, so that reading the wrong axis shows.
    const wxRect available{20, 30, 1000, 600};
    const Case cases[] = {
        {"no panel", 0, {250, 77}, {20, 30, 1000, 600}, {0, 0, 1000, 600}},
        // Outer 250 right and 250 narrower; inner back by 250 at full width: on screen the
        // docked windows stay where they were.
        {"a 250-wide left panel", Left, {250, 77}, {270, 30, 750, 600}, {-250, 0, 1000, 600}},
        {"a 180-high top panel", Top, {77, 180}, {20, 210, 1000, 420}, {0, -180, 1000, 600}},
        {"a right panel only narrows", Right, {250, 77}, {20, 30, 750, 600}, {0, 0, 1000, 600}},
        {"a bottom panel only lowers the height", Bottom, {77, 180}, {20, 30, 1000, 420}, {0, 0, 1000, 600}},
    };
    for (const Case& c : cases) {
        const docking::DockedAreaRects got = docking::dockedAreaRects(available, c.edge, c.panel);
        EXPECT_EQ(got.outer, c.wantOuter) << c.what;
        EXPECT_EQ(got.inner, c.wantInner) << c.what;
    }
}

// How far the clipping panel moves when the panel is larger than the area is not fixed; its
// size never goes negative and the host keeps the area's whole size.
TEST(AutoHideLayout, DockedAreaOfADegeneratePanelNeverGetsANegativeSize)
{
    const wxRect areas[] = {{20, 30, 200, 100}, {0, 0, 0, 0}, {0, 0, -10, -10}};
    for (int edge : Edges)
        for (const wxRect& area : areas) {
            const std::string what = std::string(edgeName(edge)) + " in " + testing::PrintToString(area);
            const docking::DockedAreaRects got = docking::dockedAreaRects(area, edge, {250, 250});
            expectNoNegativeSize(got.outer, what + ", outer");
            expectNoNegativeSize(got.inner, what + ", inner");
            if (area.width >= 0 && area.height >= 0) {
                EXPECT_EQ(got.inner.GetSize(), area.GetSize()) << what;
            }
        }
}

TEST(AutoHideLayout, IdlePassKeepsThePanelOpenOrArmsTheCloseTimer)
{
    using docking::AutoHideIdle;
    struct Case
    {
        const char* what;
        docking::AutoHideIdleState state;
        AutoHideIdle want;
    };
    // Fields: focusInPanel, pointerMoved, nodeActive, ownButtonUnderPointer, pointerInPanel.
    const Case cases[] = {
        {"pointer moved away from everything", {false, true, false, false, false}, AutoHideIdle::ArmTimer},
        {"pointer still", {false, false, false, false, false}, AutoHideIdle::Nothing},
        // The focus is looked at before the pointer: a still pointer does not keep the timer running.
        {"focus in the panel, pointer still", {true, false, false, false, false}, AutoHideIdle::StopTimer},
        {"focus in the panel, pointer moved", {true, true, false, false, false}, AutoHideIdle::StopTimer},
        {"the shown node is active", {false, true, true, false, false}, AutoHideIdle::StopTimer},
        {"pointer on the node's strip button", {false, true, false, true, false}, AutoHideIdle::StopTimer},
        {"pointer over the panel", {false, true, false, false, true}, AutoHideIdle::StopTimer},
        // The rest is only looked at when the pointer moved.
        {"pointer still over the panel", {false, false, false, false, true}, AutoHideIdle::Nothing},
        {"pointer still, node active", {false, false, true, true, false}, AutoHideIdle::Nothing},
        {"everything keeps it open", {true, true, true, true, true}, AutoHideIdle::StopTimer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(docking::autoHideIdleDecision(c.state), c.want) << c.what;
}
