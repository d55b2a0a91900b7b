/*
 * Checks how resize settings turn a picture into a bitmap of the target size, and how they are
 * stored in and read from a setup item. The render tests paint simple pictures, render them and
 * compare single pixels, keeping clear of edges that the scaling filter blends. The storage tests
 * write to an item in a fresh storage session and read the values back into another settings
 * object.
 */
#include "setup_graphic_resize.h"

#include "test_setup_fixture.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"
#include "storage_valueinterface.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <array>
#include <cstdint>
#include <memory>

namespace {

using Pixel = std::array<int, 4>;

// An image without an alpha channel reads as opaque, so the same expected pixels fit both kinds of
// image.
Pixel pixelAt(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y), image.HasAlpha() ? image.GetAlpha(x, y) : 255};
}

// An opaque picture: red on the left half, green on the right.
wxBitmap halvesPicture(int width, int height)
{
    // The pixels start uninitialised, so the two rectangles must cover everything. The right one
    // takes the remainder of an odd width: 7 gives 3 and 4.
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width / 2, height), 255, 0, 0);
    image.SetRGB(wxRect(width / 2, 0, width - width / 2, height), 0, 255, 0);
    return wxBitmap(image, 24);
}

wxBitmap uniformPicture(int width, int height)
{
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), 0, 0, 255);
    return wxBitmap(image, 24);
}

constexpr Pixel Red = {255, 0, 0, 255};
constexpr Pixel Green = {0, 255, 0, 255};
constexpr Pixel Blue = {0, 0, 255, 255};

// Leaves autoFit at its default, which the tests rely on to be on; those that need a fixed scale
// switch it off. The background differs from all picture colours, so an uncovered pixel can be
// told from a painted one.
GraphicResizeSettings fitInto(int width, int height, bool keepAspect)
{
    GraphicResizeSettings settings;
    settings.width = width;
    settings.height = height;
    settings.maintainAspectRatio = keepAspect;
    settings.background = {10, 20, 30, 255};
    settings.transparent = false;
    return settings;
}

} // namespace

TEST(GraphicResizeRender, AutoFitKeepingTheAspectScalesByTheSmallerFactorAndLeavesABand)
{
    // The factors are 100/200 = 0.5 across and 100/100 = 1 down. The smaller one applies to both,
    // so the picture becomes 100 x 50.
    const wxImage out = fitInto(100, 100, true).render(halvesPicture(200, 100)).ConvertToImage();
    ASSERT_EQ(out.GetSize(), wxSize(100, 100));
    ASSERT_TRUE(out.HasAlpha());
    // The picture fills the top 100 x 50 at half size; the filter only touches its border.
    EXPECT_EQ(pixelAt(out, 10, 10), Red);
    EXPECT_EQ(pixelAt(out, 90, 40), Green);
    EXPECT_EQ(pixelAt(out, 40, 25), Red);
    EXPECT_EQ(pixelAt(out, 60, 25), Green);
    // The picture ends at row 50; starting at 53 leaves out the rows that the filter may blend.
    for (int y = 53; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(pixelAt(out, x, y), (Pixel{10, 20, 30, 255})) << x << "," << y;
}

TEST(GraphicResizeRender, AutoFitWithoutTheAspectFillsTheTarget)
{
    const wxImage out = fitInto(100, 100, false).render(halvesPicture(200, 100)).ConvertToImage();
    // Each direction has its own factor here, 0.5 across and 1 down, so even row 95 shows the
    // picture. The colours meet at column 50, far from the two sampled columns.
    for (const int y : {5, 50, 95}) {
        EXPECT_EQ(pixelAt(out, 20, y), Red) << y;
        EXPECT_EQ(pixelAt(out, 80, y), Green) << y;
    }
}

TEST(GraphicResizeRender, TransparentClearsTheAlphaOfTheBackgroundOnly)
{
    // The transparent switch overrides the alpha of the background, whatever it was; without it
    // the given alpha is kept, even a partial one such as 128.
    struct Case
    {
        bool transparent;
        Pixel background;
        int wantAlpha;
    } cases[] = {
        {true, {200, 100, 50, 255}, 0},
        {true, {200, 100, 50, 128}, 0},
        {false, {200, 100, 50, 255}, 255},
        {false, {200, 100, 50, 128}, 128},
    };
    for (const Case& c : cases) {
        GraphicResizeSettings settings = fitInto(40, 40, true);
        settings.background = {static_cast<unsigned char>(c.background[0]), static_cast<unsigned char>(c.background[1]),
                               static_cast<unsigned char>(c.background[2]), static_cast<unsigned char>(c.background[3])};
        settings.transparent = c.transparent;
        // A 40 x 20 picture in a 40 x 40 target has factor 1 and fills the top 20 rows. The three
        // points sampled below lie at row 25 or lower, in the background.
        const wxImage out = settings.render(uniformPicture(40, 20)).ConvertToImage();
        EXPECT_EQ(pixelAt(out, 20, 10), Blue) << c.transparent << " " << c.background[3];
        for (const auto& [x, y] : {std::pair{0, 39}, {20, 30}, {39, 25}}) {
            const Pixel pixel = pixelAt(out, x, y);
            EXPECT_EQ(pixel[3], c.wantAlpha) << c.transparent << " " << c.background[3];
            // Once a pixel is fully transparent its colour can't be seen, so it is not compared.
            if (c.wantAlpha != 0) {
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(pixel[i], c.background[i], 1) << c.background[3];
            }
        }
    }
}

TEST(GraphicResizeRender, OffsetMovesThePictureAfterScaling)
{
    GraphicResizeSettings settings = fitInto(60, 20, true);
    // With automatic fitting off, scaleX and the offsets decide where the picture goes.
    settings.autoFit = false;
    settings.scaleX = 1.0;
    settings.offsetX = 10;
    const wxImage out = settings.render(uniformPicture(20, 20)).ConvertToImage();
    // The picture covers columns 10 to 29; stopping at 8 stays clear of its blended edge.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixelAt(out, x, y), (Pixel{10, 20, 30, 255})) << x << "," << y;
    // Away from the picture's border, which the filter blends with the background.
    for (int y = 2; y < 18; ++y)
        for (int x = 12; x < 28; ++x)
            ASSERT_EQ(pixelAt(out, x, y), Blue) << x << "," << y;

    // Scaling first: twice the size at offset 10 covers 10 to 50.
    settings.scaleX = 2.0;
    settings.scaleY = 0.5;   // not read while the aspect ratio is kept
    // The 20 x 10 picture doubles to 40 x 20. Were the offset scaled too, it would start at 20 and
    // column 55 would be blue; were scaleY used, it would be 5 rows high and row 15 would be
    // background.
    const wxImage scaled = settings.render(uniformPicture(20, 10)).ConvertToImage();
    EXPECT_EQ(pixelAt(scaled, 45, 15), Blue);
    EXPECT_EQ(pixelAt(scaled, 55, 15), (Pixel{10, 20, 30, 255}));
}

// A scale of 0 has no inverse and a null bitmap has no pixels, yet both still give a full-size
// picture of plain background. An impossible target size gives an invalid bitmap instead.
TEST(GraphicResizeRender, UninvertibleScalesGiveTheBackgroundAndEmptySizesNothing)
{
    const Pixel background = {10, 20, 30, 255};
    GraphicResizeSettings zeroScale = fitInto(16, 8, true);
    zeroScale.autoFit = false;
    zeroScale.scaleX = 0.0;
    const GraphicResizeSettings noSource = fitInto(16, 8, true);
    for (const auto& [what, out] : {std::pair{"scale 0", zeroScale.render(uniformPicture(4, 4))},
                                    {"no source", noSource.render(wxNullBitmap)}}) {
        ASSERT_TRUE(out.IsOk()) << what;
        const wxImage image = out.ConvertToImage();
        ASSERT_EQ(image.GetSize(), wxSize(16, 8)) << what;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(pixelAt(image, x, y), background) << what << " " << x << "," << y;
    }

    // A zero in either direction or a negative width is enough to get no bitmap.
    for (const auto& [width, height] : {std::pair{0, 8}, {8, 0}, {-1, 8}})
        EXPECT_FALSE(fitInto(width, height, true).render(uniformPicture(4, 4)).IsOk()) << width << "x" << height;
}

class GraphicResizeStorage : public ::testing::Test
{
protected:
    // The item is created inside the storage session, so m_storage has to stay declared before
    // m_item.
    GraphicResizeStorage() : m_item(setuptest::addChild(OB5_getRoot(m_storage.session().handle()), TID_TEMPLATE_FILE))
    {
    }

    ObsidiaUndoProxy m_storage;
    StorageItemValues m_item;
};

TEST_F(GraphicResizeStorage, WrittenSettingsReadBackEqual)
{
    // The values are picked to show losses: a negative offset, fractions, four different colour
    // bytes and a width that needs all 16 bits.
    GraphicResizeSettings written;
    written.autoFit = false;
    written.maintainAspectRatio = false;
    written.scaleX = 0.25;
    written.scaleY = 3.5;
    written.offsetX = -7.5;
    written.offsetY = 12.0;
    written.background = {1, 2, 3, 4};
    written.transparent = false;
    written.width = 65535;
    written.height = 16;
    ASSERT_TRUE(written.writeToItem(m_item));

    std::uint32_t packed = 0;
    // Red 1, green 2, blue 3 and alpha 4 pack to 0x04030201, so a swapped byte order would show at
    // once.
    ASSERT_TRUE(m_item.getValueTP(VID_BK_RGB, packed));
    EXPECT_EQ(packed, 0x04030201u) << "red in the low byte, alpha in the high one";
    // The width takes two bytes, and 65535 is the largest number that fits them unsigned.
    EXPECT_EQ(m_item.storedSize(VID_SIZEX), 2u);

    GraphicResizeSettings read;
    read.readFromItem(m_item);
    EXPECT_EQ(read, written);
}

TEST_F(GraphicResizeStorage, MissingValuesReadAsDefaultsWithATransparentBlackBackground)
{
    GraphicResizeSettings read;
    // Filled with other values first, to prove that reading from an empty item resets fields
    // instead of leaving them alone.
    read.width = 99;
    read.scaleX = 7;
    read.readFromItem(m_item);

    GraphicResizeSettings want;
    // The one difference from a default object: a missing background reads as alpha 0, while a
    // newly made settings object has alpha 255.
    want.background = {0, 0, 0, 0};
    EXPECT_EQ(read, want);
    EXPECT_EQ(GraphicResizeSettings{}.background, (kelm::ColourRgba<unsigned char>{0, 0, 0, 255}));
}
