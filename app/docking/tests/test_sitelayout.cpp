#include "layout/docking_sitelayout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <ostream>

// Readable failures: the toolkit's geometry as numbers.
static void PrintTo(const wxPoint& p, std::ostream* out)
{
    *out << "(" << p.x << ", " << p.y << ")";
}

namespace {

// The images at 96 dpi: left and right arrows are wider than high, top and bottom the other way.
const wxSize SideImage{24, 20};
const wxSize EndImage{20, 24};
const wxSize InsideImage{20, 20};
constexpr int Margin = 5;

const char* const OuterNames[] = {"left", "right", "top", "bottom"};
const char* const TargetNames[] = {"top", "left", "right", "bottom", "inside", "insert"};

} // namespace

TEST(SiteLayout, OuterSitesSitOnEachEdgeCentredByTheInsideImage)
{
    struct Case
    {
        const char* what;
        wxRect area;
        std::array<wxSize, 4> own;   // left, right, top, bottom
        wxSize inside;
        int margin;
        std::array<wxPoint, 4> want;   // left, right, top, bottom
    };
    const Case cases[] = {
        // Centre (600, 350); across each edge the sites are offset by half the inside image
        // (10), along it by the margin; the far sites also by their own extent (24).
        {"a 1000 x 600 area at (100, 50)",
         {100, 50, 1000, 600},
         {SideImage, SideImage, EndImage, EndImage},
         InsideImage,
         Margin,
         {{{105, 340}, {1071, 340}, {590, 55}, {590, 621}}}},
        // Centre (400, 200) by integer halves of 801 and 401; the inside image halves to
        // (10, 7), not rounded up; the far sites step back by their own width 30 and height 28.
        {"odd sizes halve downwards; own images differ from the inside one",
         {0, 0, 801, 401},
         {wxSize{24, 20}, wxSize{30, 18}, wxSize{16, 26}, wxSize{22, 28}},
         wxSize{21, 15},
         8,
         {{{8, 193}, {763, 193}, {390, 8}, {390, 365}}}},
        // A monitor left of and above the main one: centre (-960, 440).
        {"an area at negative screen coordinates",
         {-1920, -100, 1920, 1080},
         {SideImage, SideImage, EndImage, EndImage},
         InsideImage,
         Margin,
         {{{-1915, 430}, {-29, 430}, {-970, -95}, {-970, 951}}}},
        // At 192 dpi the images double and the margin is 10: centre (600, 350) as before.
        {"images and margin scaled for 192 dpi",
         {100, 50, 1000, 600},
         {wxSize{48, 40}, wxSize{48, 40}, wxSize{40, 48}, wxSize{40, 48}},
         wxSize{40, 40},
         10,
         {{{110, 330}, {1042, 330}, {580, 60}, {580, 592}}}},
        {"no margin puts the sites on the edges",
         {0, 0, 200, 100},
         {SideImage, SideImage, EndImage, EndImage},
         InsideImage,
         0,
         {{{0, 40}, {176, 40}, {90, 0}, {90, 76}}}},
        // Sites are only moved, never squeezed: in an area smaller than they are, the far
        // sites end up before the near ones (right at 130 - 24 - 5 = 101 < 105).
        {"an area smaller than the sites keeps the same rules",
         {100, 50, 30, 20},
         {SideImage, SideImage, EndImage, EndImage},
         InsideImage,
         Margin,
         {{{105, 50}, {101, 50}, {105, 55}, {105, 41}}}},
        {"an empty area at the origin",
         {0, 0, 0, 0},
         {SideImage, SideImage, EndImage, EndImage},
         InsideImage,
         Margin,
         {{{5, -10}, {-29, -10}, {-10, 5}, {-10, -29}}}},
        // No inside image (0 x 0): the sites' own corners sit on the centre lines.
        {"a missing inside image centres nothing",
         {0, 0, 200, 100},
         {SideImage, SideImage, EndImage, EndImage},
         wxSize{0, 0},
         Margin,
         {{{5, 50}, {171, 50}, {100, 5}, {100, 71}}}},
    };
    for (const Case& c : cases) {
        const std::array<wxPoint, 4> got =
            docking::outerSitePositions(c.area, c.own, c.inside, c.margin);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.want[i]) << c.what << ", " << OuterNames[i] << " site";
    }
}

TEST(SiteLayout, TargetSitesFormACrossAroundTheInsideSite)
{
    struct Case
    {
        const char* what;
        wxRect target;
        std::array<wxSize, 6> own;   // top, left, right, bottom, inside, insert
        wxSize inside;
        int margin;
        std::array<wxPoint, 6> want;   // top, left, right, bottom, inside, insert (with a bottom site)
    };
    const Case cases[] = {
        // Centre (400, 250), inside site at (390, 240); the left and top sites step back by
        // their own extent (24) and the margin, the right and bottom ones past the inside
        // image (20) and the margin; the insert site goes below the right one.
        {"a node at (200, 100), 400 x 300",
         {200, 100, 400, 300},
         {EndImage, SideImage, SideImage, EndImage, InsideImage, InsideImage},
         InsideImage,
         Margin,
         {{{390, 211}, {361, 240}, {415, 240}, {390, 265}, {390, 240}, {415, 265}}}},
        // Centre (-50 + 150, 10 + 49) = (100, 59) by integer halves; inside image 32 x 28
        // halves to (16, 14): inside at (84, 45). Left steps back its own width 26 and the
        // margin 7; top its own height 22; right and bottom go past the inside image, never
        // by their own sizes; the insert site's own size plays no part.
        {"every image a different size, odd node size, negative x",
         {-50, 10, 301, 99},
         {wxSize{18, 22}, wxSize{26, 14}, wxSize{30, 12}, wxSize{16, 26}, wxSize{32, 28},
          wxSize{10, 10}},
         wxSize{32, 28},
         7,
         {{{84, 16}, {51, 45}, {123, 45}, {84, 80}, {84, 45}, {123, 80}}}},
        // An odd inside image halves downwards: 21 x 21 gives (10, 10) around centre (50, 50).
        {"odd inside image",
         {0, 0, 100, 100},
         {EndImage, SideImage, SideImage, EndImage, wxSize{21, 21}, wxSize{21, 21}},
         wxSize{21, 21},
         Margin,
         {{{40, 11}, {11, 40}, {66, 40}, {40, 66}, {40, 40}, {66, 66}}}},
        // A node with no size still gets its cross around its corner.
        {"an empty node",
         {300, 200, 0, 0},
         {EndImage, SideImage, SideImage, EndImage, InsideImage, InsideImage},
         InsideImage,
         Margin,
         {{{290, 161}, {261, 190}, {315, 190}, {290, 215}, {290, 190}, {315, 215}}}},
    };
    for (const Case& c : cases) {
        const std::array<wxPoint, 6> got =
            docking::targetSitePositions(c.target, c.own, c.inside, c.margin, true);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.want[i]) << c.what << ", " << TargetNames[i] << " site";

        // Without a bottom site the insert site takes the bottom site's place; the others stay.
        const std::array<wxPoint, 6> alone =
            docking::targetSitePositions(c.target, c.own, c.inside, c.margin, false);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(alone[i], c.want[i]) << c.what << ", " << TargetNames[i] << " site, no bottom";
        EXPECT_EQ(alone[5], c.want[3]) << c.what << ", insert site, no bottom";
    }
}
