/*
 * Checks the arithmetic of docking::tabRects on plain numbers, without a window or a font. A
 * client rectangle, the entries' widths and the index of the active entry go in; one rectangle per
 * entry comes out, at the entry's own index. The small helpers build the entries, and a table
 * pairs each input with its exact result.
 */
#include "layout/docking_tablayout.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <vector>

using docking::TabEntry;

namespace {

// The largest index value, which no entry can have, stands for "nothing is active".
constexpr std::size_t None = std::numeric_limits<std::size_t>::max();

// An icon width of -1 means no icon.
TabEntry text(int width)
{
    return TabEntry{width, -1, true};
}

TabEntry withIcon(int width, int iconWidth)
{
    return TabEntry{width, iconWidth, true};
}

// The widths are not zero on purpose: if such an entry were counted, the next tab would shift.
TabEntry noTab()
{
    return TabEntry{40, 16, false};
}

} // namespace

TEST(TabLayout, RectanglesPerEntry)
{
    struct Case
    {
        const char* what;
        wxRect client;
        std::vector<TabEntry> entries;
        std::size_t active;
        std::vector<wxRect> want;
    };
    // In a strip 30 high tabs start at row 2; the active one is 28 high and the others 27.
    // Neighbours share a column: text(40) covers columns 0 to 45, so the next tab starts at 45.
    // With a client width of 60 that one is cut to 15, and later ones get column 59 alone.
    const Case cases[] = {
        {"no entries", {0, 0, 200, 30}, {}, None, {}},
        {"text + 3 + 3 without icon, text + 3 + icon + 7 with one; one shared column",
         {0, 0, 200, 30},
         {text(40), withIcon(20, 16)},
         0,
         {{0, 2, 46, 28}, {45, 2, 46, 27}}},
        {"only the active tab reaches the bottom",
         {0, 0, 200, 30},
         {text(40), text(40), text(40)},
         1,
         {{0, 2, 46, 27}, {45, 2, 46, 28}, {90, 2, 46, 27}}},
        {"no active entry: every tab is inactive",
         {0, 0, 200, 30},
         {text(10), text(10)},
         None,
         {{0, 2, 16, 27}, {15, 2, 16, 27}}},
        {"an empty title still gets its margins", {0, 0, 200, 30}, {text(0)}, 0, {{0, 2, 6, 28}}},
        {"a tab wider than the rest is cut, then every further tab sits on the last column",
         {0, 0, 60, 30},
         {text(40), text(40), text(10), withIcon(5, 16)},
         0,
         {{0, 2, 46, 28}, {45, 2, 15, 27}, {59, 2, 1, 27}, {59, 2, 1, 27}}},
        {"a first tab wider than the strip takes all of it",
         {0, 0, 30, 30},
         {text(100), text(100)},
         1,
         {{0, 2, 30, 27}, {29, 2, 1, 28}}},
        {"hidden or dragged entries are empty at their index and take no room",
         {0, 0, 200, 30},
         {noTab(), text(40), noTab(), text(10)},
         1,
         {{}, {0, 2, 46, 28}, {}, {45, 2, 16, 27}}},
        {"an active entry without a tab leaves the others inactive",
         {0, 0, 200, 30},
         {text(10), noTab()},
         1,
         {{0, 2, 16, 27}, {}}},
        {"the client origin moves every tab", {10, 5, 200, 30}, {text(10), text(10)}, 0,
         {{10, 7, 16, 28}, {25, 7, 16, 27}}},
        {"a zero-sized strip: one column at the origin, no height",
         {0, 0, 0, 0},
         {text(40), text(40)},
         0,
         {{0, 2, 1, 0}, {0, 2, 1, 0}}},
        {"a strip as low as its band: the inactive tab gets no negative height",
         {0, 0, 100, 2},
         {text(10), text(10)},
         0,
         {{0, 2, 16, 0}, {15, 2, 16, 0}}},
    };
    for (const Case& c : cases) {
        const std::vector<wxRect> got = docking::tabRects(c.client, c.entries, c.active);
        // Stops here on a wrong count, as the loop below indexes both lists by it.
        ASSERT_EQ(got.size(), c.entries.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.want[i]) << c.what << ", entry " << i;
    }
}
