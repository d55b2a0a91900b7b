// The paint context of zoomed pictures on an off-screen bitmap: the device-context path read
// back pixel by pixel, the graphics-context path by the transform it set.
#include "gui/layout/kelm_gui_wx_screenpaintcontext.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <string>

using namespace kelm::gui::wx;

namespace {

const wxColour Ground(200, 0, 0);
const wxColour Highlight(0, 90, 200);

std::string rgb(const wxImage& image, int x, int y)
{
    return std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) + "," +
           std::to_string(image.GetBlue(x, y));
}

std::string rgb(const wxColour& colour)
{
    return std::to_string(colour.Red()) + "," + std::to_string(colour.Green()) + "," + std::to_string(colour.Blue());
}

// An 8 x 8 picture of four 4 x 4 quarters: blue, green on top, white, black below. Pixels are
// read in the middle of a quarter, where smoothing cannot reach.
wxBitmap quarters()
{
    wxImage image(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool right = x >= 4;
            const bool bottom = y >= 4;
            const unsigned char r = bottom && !right ? 255 : 0;
            const unsigned char g = bottom ? (right ? 0 : 255) : (right ? 255 : 0);
            const unsigned char b = bottom ? (right ? 0 : 255) : (right ? 0 : 255);
            image.SetRGB(x, y, r, g, b);
        }
    }
    return wxBitmap(image, 24);
}

// Draws on a 60 x 60 picture cleared in the ground colour and answers the picture.
template <class Draw>
wxImage paint(ScreenPaintContext::Graphics graphics, Draw draw)
{
    wxBitmap target(60, 60, 24);
    {
        wxMemoryDC dc(target);
        ScreenPaintContext context(dc, graphics);
        context.clear(Ground);
        draw(dc, context);
    }
    return target.ConvertToImage();
}

void expectMatrix(wxGraphicsContext& graphics, double scale, double x, double y)
{
    wxDouble a = 0, b = 0, c = 0, d = 0, tx = 0, ty = 0;
    graphics.GetTransform().Get(&a, &b, &c, &d, &tx, &ty);
    EXPECT_DOUBLE_EQ(a, scale);
    EXPECT_DOUBLE_EQ(d, scale);
    EXPECT_DOUBLE_EQ(b, 0);
    EXPECT_DOUBLE_EQ(c, 0);
    EXPECT_DOUBLE_EQ(tx, x);
    EXPECT_DOUBLE_EQ(ty, y);
}

} // namespace

TEST(ScreenPaintContext, BothPathsScaleAndPlaceThePicture)
{
    for (const auto graphics : {ScreenPaintContext::Graphics::None, ScreenPaintContext::Graphics::Offered}) {
        const std::string mode = graphics == ScreenPaintContext::Graphics::None ? "device" : "graphics";
        const wxImage image = paint(graphics, [&mode](wxDC&, ScreenPaintContext& context) {
            context.applyTransform(ViewTransform{2.0, 10.7, 20.2});
            EXPECT_EQ(context.mapRect(wxRect(1, 1, 1, 1)), wxRect(12, 22, 2, 2)) << mode;
            context.drawBitmap(quarters());
            context.resetTransform();
            EXPECT_EQ(context.transform(), ViewTransform{}) << mode;
            // After the reset the picture lands at the origin at its own size.
            context.drawBitmap(quarters());
        });
        // Scaled to 16 x 16 at (10, 20) on the device path (its offsets truncated), at (10.7,
        // 20.2) on the graphics path: these pixels lie inside the same quarter on both.
        EXPECT_EQ(rgb(image, 13, 23), "0,0,255") << mode;
        EXPECT_EQ(rgb(image, 22, 23), "0,255,0") << mode;
        EXPECT_EQ(rgb(image, 13, 32), "255,255,255") << mode;
        EXPECT_EQ(rgb(image, 22, 32), "0,0,0") << mode;
        EXPECT_EQ(rgb(image, 30, 23), rgb(Ground)) << mode;
        EXPECT_EQ(rgb(image, 8, 23), rgb(Ground)) << mode;
        EXPECT_EQ(rgb(image, 13, 38), rgb(Ground)) << mode;
        // The second picture.
        EXPECT_EQ(rgb(image, 1, 1), "0,0,255") << mode;
        EXPECT_EQ(rgb(image, 6, 6), "0,0,0") << mode;
        EXPECT_EQ(rgb(image, 9, 1), rgb(Ground)) << mode;
    }
}

TEST(ScreenPaintContext, TheTransformGoesOnTopOfTheScrollPosition)
{
    // A scrolled window moves the device origin before painting: the picture scrolls with it.
    const wxImage image = paint(ScreenPaintContext::Graphics::None, [](wxDC& dc, ScreenPaintContext&) {
        dc.SetDeviceOrigin(-5, 3);
        ScreenPaintContext scrolled(dc, ScreenPaintContext::Graphics::None);
        scrolled.applyTransform(ViewTransform{1.0, 10, 10});
        scrolled.drawBitmap(quarters());
        scrolled.resetTransform();
        EXPECT_EQ(dc.GetDeviceOrigin(), wxPoint(-5, 3));
    });
    EXPECT_EQ(rgb(image, 6, 14), "0,0,255");
    EXPECT_EQ(rgb(image, 11, 19), "0,0,0");
    EXPECT_EQ(rgb(image, 14, 14), rgb(Ground));
    EXPECT_EQ(rgb(image, 11, 11), rgb(Ground));
}

TEST(ScreenPaintContext, TheGraphicsContextPathSetsTransformAndInterpolation)
{
    wxBitmap target(60, 60, 24);
    wxMemoryDC dc(target);
    dc.SetDeviceOrigin(-5, 3);
    ScreenPaintContext context(dc);
    wxGraphicsContext* const graphics = context.graphics();
    if (graphics == nullptr)
        GTEST_SKIP() << "this platform offers no graphics context over a memory context";

    struct Case
    {
        double scale;
        wxInterpolationQuality quality;
    } cases[] = {
        {1.0, wxINTERPOLATION_NONE},  {2.0, wxINTERPOLATION_NONE}, {16.0, wxINTERPOLATION_NONE},
        {1.5, wxINTERPOLATION_GOOD},  {0.5, wxINTERPOLATION_GOOD}, {1.999, wxINTERPOLATION_GOOD},
    };
    for (const Case& c : cases) {
        context.applyTransform(ViewTransform{c.scale, 10.5, 20.25});
        EXPECT_EQ(context.interpolation(), c.quality) << c.scale;
        // Translated by the offsets on top of the scroll origin, then scaled.
        expectMatrix(*graphics, c.scale, 5.5, 23.25);
    }
    context.resetTransform();
    expectMatrix(*graphics, 1.0, -5, 3);
    EXPECT_EQ(dc.GetDeviceOrigin(), wxPoint(-5, 3)) << "the device context's own origin is left alone";
}

TEST(ScreenPaintContext, PixelsStaySharpFromTwiceTheirSize)
{
    wxImage pair(2, 1);
    pair.SetRGB(0, 0, 0, 0, 0);
    pair.SetRGB(1, 0, 255, 255, 255);
    const wxBitmap bitmap(pair, 24);
    for (const auto graphics : {ScreenPaintContext::Graphics::None, ScreenPaintContext::Graphics::Offered}) {
        const wxImage image = paint(graphics, [&bitmap](wxDC&, ScreenPaintContext& context) {
            context.applyTransform(ViewTransform{4.0, 0, 0});
            context.drawBitmap(bitmap);
        });
        const std::string mode = graphics == ScreenPaintContext::Graphics::None ? "device" : "graphics";
        EXPECT_EQ(rgb(image, 0, 1), "0,0,0") << mode;
        EXPECT_EQ(rgb(image, 3, 1), "0,0,0") << mode << ": the edge of a pixel is not smoothed";
        EXPECT_EQ(rgb(image, 4, 1), "255,255,255") << mode;
        EXPECT_EQ(rgb(image, 7, 3), "255,255,255") << mode;
        EXPECT_EQ(rgb(image, 8, 1), rgb(Ground)) << mode;
    }
}

TEST(ScreenPaintContext, TheOutlineIsADarkFrameWithTravellingLightDashes)
{
    for (const auto graphics : {ScreenPaintContext::Graphics::None, ScreenPaintContext::Graphics::Offered}) {
        const auto outlined = [graphics](std::int32_t offset) {
            return paint(graphics, [offset](wxDC&, ScreenPaintContext& context) {
                context.outline().setOffset(offset);
                context.drawSelectionOutline(wxRect(10, 10, 30, 12));
            });
        };
        const std::string light = rgb(SelectionOutline::LightColour);
        const std::string dark = rgb(SelectionOutline::DarkColour);
        const wxImage first = outlined(0);
        EXPECT_EQ(rgb(first, 12, 10), light);
        EXPECT_EQ(rgb(first, 16, 10), dark) << "a gap shows the dark frame";
        EXPECT_EQ(rgb(first, 20, 10), light);
        EXPECT_NE(rgb(first, 39, 15), rgb(Ground)) << "the right side";
        EXPECT_EQ(rgb(first, 25, 15), rgb(Ground)) << "the inside is not filled";
        EXPECT_EQ(rgb(first, 25, 23), rgb(Ground)) << "nothing outside the rectangle";
        // Four pixels on, the dashes have moved into the gaps.
        const wxImage moved = outlined(4);
        EXPECT_EQ(rgb(moved, 12, 10), dark);
        EXPECT_EQ(rgb(moved, 16, 10), light);
    }
}

TEST(ScreenPaintContext, HandlesAreHighlightSquaresOnAFrameLine)
{
    ResizeHandles handles;
    handles.update(wxRect(20, 20, 30, 20), 7);
    const wxImage image = paint(ScreenPaintContext::Graphics::Offered, [&handles](wxDC& dc, ScreenPaintContext&) {
        drawResizeHandles(dc, handles, Highlight);
    });
    // The bottom-right handle at (49, 39): a white border around the highlight.
    EXPECT_EQ(rgb(image, 52, 42), rgb(Highlight));
    EXPECT_EQ(rgb(image, 49, 39), "255,255,255");
    // The frame line, grown by 3, between two handles; no fill inside it.
    EXPECT_EQ(rgb(image, 25, 17), rgb(Highlight));
    EXPECT_EQ(rgb(image, 30, 30), rgb(Ground));

    ResizeHandles none;
    const wxImage empty = paint(ScreenPaintContext::Graphics::Offered,
                                [&none](wxDC& dc, ScreenPaintContext&) { drawResizeHandles(dc, none, Highlight); });
    EXPECT_EQ(rgb(empty, 0, 0), rgb(Ground));
    EXPECT_EQ(rgb(empty, 3, 3), rgb(Ground));
}
