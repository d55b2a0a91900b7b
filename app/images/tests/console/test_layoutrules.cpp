// The preview's two boxes, the thumbnail cell's picture and name, and the thumbnail grid's rows
// over tables of rectangles and scales.
#include "rules/images_layoutrules.h"

#include <gtest/gtest.h>

#include <vector>

using namespace images;

TEST(GraphicInfoLayout, SplitsTheRectangleIntoThumbnailAndTextBoxes)
{
    struct Case
    {
        wxRect rect;
        unsigned percent;
        wxRect thumbnail;
        wxRect text;
    };
    const std::vector<Case> cases = {
        // Wider than three times the height: m = h * 3 / 2 = 75, the text box from x 74.
        {{0, 0, 300, 50}, 100, {5, 5, 65, 40}, {74, 0, 220, 50}},
        // Narrow: m = w / 2 = 40.
        {{0, 0, 80, 60}, 100, {5, 5, 30, 50}, {39, 0, 35, 60}},
        // At 150 % (144 dpi) the boxes lose 7 pixels.
        {{10, 20, 300, 50}, 150, {17, 27, 61, 36}, {84, 20, 218, 50}},
        // Without scale nothing is shrunk; integer divisions throughout.
        {{0, 0, 101, 33}, 0, {0, 0, 49, 33}, {48, 0, 52, 33}},
        // Too small for the inset: empty boxes inside the rectangle.
        {{3, 4, 6, 6}, 100, {4, 7, 0, 0}, {5, 4, 0, 6}},
        {{0, 0, 0, 0}, 100, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // A negative size counts as nothing.
        {{5, 5, -20, 40}, 100, {5, 10, 0, 30}, {5, 5, 0, 40}},
    };
    for (const Case& c : cases) {
        const GraphicInfoLayout layout = graphicInfoLayout(c.rect, c.percent);
        EXPECT_EQ(layout.thumbnail, c.thumbnail) << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x"
                                                  << c.rect.height << " at " << c.percent;
        EXPECT_EQ(layout.text, c.text) << c.rect.width << "x" << c.rect.height << " at " << c.percent;
    }
}

TEST(GraphicInfoLayout, HugeRectanglesAndScalesStayInside)
{
    const int big = 0x7FFFFFF0;
    const GraphicInfoLayout layout = graphicInfoLayout(wxRect(100, 100, big, big), 0xFFFFFFFFu);
    EXPECT_GE(layout.thumbnail.width, 0);
    EXPECT_GE(layout.text.width, 0);
    EXPECT_GE(layout.text.x, 100);
    EXPECT_LE(static_cast<long long>(layout.text.x) + layout.text.width, 0x7FFFFFFFLL);
}

TEST(ThumbnailCellLayout, ThePictureEndsAboveTheName)
{
    struct Case
    {
        wxRect cell;
        bool names;
        wxSize text;
        wxRect picture;
        wxPoint textAt;
    };
    const std::vector<Case> cases = {
        {{0, 0, 120, 120}, false, {40, 26}, {5, 5, 110, 110}, {0, 0}},
        // The name centred at the bottom, its top at y + height - text height - 1.
        {{0, 0, 120, 120}, true, {40, 26}, {5, 5, 110, 84}, {40, 88}},
        {{120, 240, 120, 120}, true, {110, 13}, {125, 245, 110, 97}, {125, 341}},
        // A name taller than the cell leaves no picture.
        {{0, 0, 20, 20}, true, {10, 40}, {5, 5, 10, 0}, {5, -26}},
    };
    for (const Case& c : cases) {
        const ThumbnailCellLayout layout = thumbnailCellLayout(c.cell, 5, c.names, c.text);
        EXPECT_EQ(layout.picture, c.picture) << c.cell.x << "," << c.cell.y << " names " << c.names;
        if (c.names) {
            EXPECT_EQ(layout.textAt, c.textAt);
            if (layout.picture.height > 0)
                EXPECT_LE(layout.picture.GetBottom(), layout.textAt.y) << "the picture ends above the name";
        }
    }
}

TEST(GraphicGridRows, RowsKeepFourToThreeAtTheWidth)
{
    struct Case
    {
        int width;
        int height;
        int step;
    };
    const std::vector<Case> cases = {{400, 300, 37}, {800, 600, 75}, {801, 600, 75}, {7, 5, 0}, {0, 0, 0}, {-5, 0, 0}};
    for (const Case& c : cases) {
        const GraphicGridRows rows = graphicGridRows(c.width);
        EXPECT_EQ(rows.rowHeight, c.height) << c.width;
        EXPECT_EQ(rows.verticalStep, c.step) << c.width;
    }
}
