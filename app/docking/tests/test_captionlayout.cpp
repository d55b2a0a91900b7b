/*
 * Checks the arithmetic that lays out a docking caption: its height, the gap between buttons, the
 * button rectangles and the room left for the title. The functions take plain sizes and a dpi
 * value, so no window is created. The tests are tables of inputs and expected pixels, and many
 * rows pin how integer division rounds.
 */
#include "layout/docking_captionlayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace docking;

TEST(CaptionLayout, HeightIsTheScaledSixteenOrTheTextWithTwoPixelsEachSide)
{
    // The height is the larger of 16 scaled by dpi and the text height plus 4. At 144 dpi the
    // scaled part is 24, so text 13 (17 with margins) leaves 24, while text 22 gives 26.
    struct Case
    {
        int dpi;
        int textHeight;
        int height;
    } cases[] = {
        {96, 13, 17},  {96, 10, 16},  {96, 12, 16},  // the text decides only above 12
        {144, 13, 24}, {144, 22, 26}, {120, 10, 20}, // 125 % and 150 % scale the 16
        {192, 13, 32}, {72, 5, 12},   {100, 0, 16},  // 104 %: 16.64 truncates to 16
    };
    for (const Case& c : cases)
        EXPECT_EQ(captionHeight(c.dpi, c.textHeight), c.height) << c.dpi << " dpi, text " << c.textHeight;
}

TEST(CaptionLayout, ButtonGapIsTwoPixelsScaledDown)
{
    struct Case
    {
        int dpi;
        int gap;
    } cases[] = {{96, 2}, {120, 2}, {144, 3}, {192, 4}, {288, 6}, {48, 1}, {47, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(captionButtonGap(c.dpi), c.gap) << c.dpi << " dpi";
}

TEST(CaptionLayout, ButtonsRunRightToLeftFromTheLastColumnWithTheGapBeforeEach)
{
    // The first x is client width - 1 - gap - button width: 200 - 1 - 2 - 16 = 181. The next is a
    // gap and a button further left, 163.
    struct Case
    {
        const char* what;
        int dpi;
        wxSize client;
        wxSize button;
        std::size_t count;
        std::vector<wxRect> rects;
    } cases[] = {
        {"three at 96 dpi", 96, {200, 20}, {16, 16}, 3, {{181, 2, 16, 16}, {163, 2, 16, 16}, {145, 2, 16, 16}}},
        {"two at 144 dpi, gap 3", 144, {200, 30}, {24, 24}, 2, {{172, 3, 24, 24}, {145, 3, 24, 24}}},
        {"one pixel too low: centred at 0, not -1", 96, {100, 15}, {16, 16}, 1, {{81, 0, 16, 16}}},
        {"four pixels too low", 96, {100, 12}, {16, 16}, 1, {{81, -2, 16, 16}}},
        {"odd spare height rounds down", 96, {100, 19}, {16, 16}, 1, {{81, 1, 16, 16}}},
        {"a narrow caption pushes buttons past the left edge", 96, {20, 20}, {16, 16}, 2,
         {{1, 2, 16, 16}, {-17, 2, 16, 16}}},
        {"none", 96, {200, 20}, {16, 16}, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(captionButtonRects(c.dpi, c.client, c.button, c.count), c.rects) << c.what;
}

TEST(CaptionLayout, TitleStartsAfterTheIconAndEndsAtTheLeftmostButton)
{
    // An iconWidth of -1 means no icon; otherwise x is 2 + icon + 2, so 16 gives 20. The room is
    // leftmostButtonX - x and may go negative: 5 - 20 = -15.
    struct Case
    {
        const char* what;
        wxSize client;
        int textHeight;
        int iconWidth;
        int leftmostButtonX;
        int x;
        int y;
        int room;
    } cases[] = {
        {"no icon", {200, 20}, 13, -1, 145, 2, 3, 143},
        {"16-pixel icon", {200, 20}, 13, 16, 145, 20, 3, 125},
        {"an icon of width 0 still moves the text", {200, 20}, 13, 0, 145, 4, 3, 141},
        {"144 dpi: 24-pixel icon and buttons", {200, 26}, 19, 24, 145, 28, 3, 117},
        {"no buttons: up to the client width", {200, 20}, 13, -1, 200, 2, 3, 198},
        {"text taller than the caption rounds toward zero", {200, 10}, 13, -1, 145, 2, -1, 143},
        {"exactly no room", {60, 20}, 13, 16, 20, 20, 3, 0},
        {"buttons over the icon", {30, 20}, 13, 16, 5, 20, 3, -15},
    };
    for (const Case& c : cases) {
        const CaptionTextPlace place = captionTextPlace(c.client, c.textHeight, c.iconWidth, c.leftmostButtonX);
        EXPECT_EQ(place.x, c.x) << c.what;
        EXPECT_EQ(place.y, c.y) << c.what;
        EXPECT_EQ(place.room, c.room) << c.what;
    }
}
