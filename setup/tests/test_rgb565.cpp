/*
 * Exercises the conversion between wxWidgets images and 16-bit 5-6-5 pixels, and the rotation of
 * bitmaps. Small images with known levels go through the dithering, and the results are compared
 * as pixel values or, after rgb565Bytes, as little-endian bytes. The way back is tested on its own
 * from fixed bytes, since it expands levels differently and dithering followed by reading is no
 * exact round trip. Rotated bitmaps are compared with thresholds where resampling may blend
 * neighbours, and exactly where the colour is uniform.
 */
#include "setup_rgb565.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

namespace {

// An image of the rows given as red levels (green and blue 0).
wxImage redImage(const std::vector<std::vector<unsigned char>>& rows)
{
    // The width comes from the first row, so there must be at least one row, and the others must
    // not be longer.
    wxImage image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), true);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            image.SetRGB(static_cast<int>(x), static_cast<int>(y), rows[y][x], 0, 0);
    return image;
}

wxImage uniformImage(int width, int height, unsigned char red, unsigned char green, unsigned char blue)
{
    // The pixels start uninitialised, which is fine because the rectangle set next covers the
    // whole image.
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), red, green, blue);
    return image;
}

std::array<unsigned, 4> rgbaAt(const wxImage& image, int x, int y)
{
    // An image without an alpha channel has no alpha to ask for, so it counts as opaque.
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
            image.HasAlpha() ? image.GetAlpha(x, y) : 255u};
}

} // namespace

// The level 7 falls to 0 and leaves an error of 7. The right neighbour gets 7 * 7 / 16 = 3 and
// becomes 10, which is level 1 or 0x0800; the pixel below gets 5 * 7 / 16 = 2 and becomes 9, also
// level 1.
TEST(Rgb565Dither, DiffusesTheErrorAsFloydSteinbergInIntegers)
{
    // Expected values worked out by hand from the diffusion rule.
    struct Case
    {
        // A level is measured against its expanded form: 82 gives 10, which expands to 82 again
        // and leaves no error, while 248 gives 31, which expands to 255 and leaves -7.
        const char* what;
        std::vector<std::vector<unsigned char>> red;
        // Row by row from the top. Red fills the upper five bits, so one level of red is 0x0800.
        std::vector<std::uint16_t> want;
    } cases[] = {
        {"black", {{0}}, {0x0000}},
        {"a level that quantises exactly", {{82}}, {0x5000}},
        {"the carry to the right lifts the second pixel", {{7, 7}}, {0x0000, 0x0800}},
        {"the row below gets the error", {{7}, {7}}, {0x0000, 0x0800}},
        {"below left, below and carry add up", {{7, 7}, {7, 7}}, {0x0000, 0x0800, 0x0800, 0x0800}},
        // -49 / 16 is -3, not -4: with rounding down the third pixel would fall to 30.
        {"the division truncates toward zero", {{248, 248, 248}}, {0xF800, 0xF000, 0xF800}},
        // The error of the middle pixel is -3, taken from the unclamped -3, not from 0.
        {"the error comes from the unclamped value", {{248, 0, 8}}, {0xF800, 0x0000, 0x0000}},
    };
    // In the 2 x 2 case the last pixel collects 7 sixteenths from the first, 10 from the second
    // and 7 from the third. The shares from the row above make 17 sixteenths, which adds 1 and
    // lifts 7 to 8. Divided one by one they would all be 0, and the pixel would stay black.
    for (const Case& c : cases)
        EXPECT_EQ(toRgb565Dithered(redImage(c.red)), c.want) << c.what;

    // White expands back to 255 in all three channels and so leaves no error. An invalid image
    // gives an empty result instead of a failure.
    EXPECT_EQ(toRgb565Dithered(uniformImage(1, 1, 255, 255, 255)), std::vector<std::uint16_t>{0xFFFF});
    EXPECT_TRUE(toRgb565Dithered(wxImage()).empty());
}

TEST(Rgb565Dither, MidGreyAlternatesNeighbouringLevels)
{
    // Red 128 gives level 16, which expands to 132 and leaves -4. The carry of -28 / 16 = -1 makes
    // the next pixel 127, level 15, so the two levels take turns.
    const std::vector<std::uint16_t> pixels = toRgb565Dithered(uniformImage(8, 8, 128, 128, 128));
    ASSERT_EQ(pixels.size(), 64u);
    const std::set<std::uint16_t> distinct(pixels.begin(), pixels.end());
    EXPECT_GE(distinct.size(), 2u);
    bool neighboursDiffer = false;
    // The last pixel of a row is skipped, as its successor in the vector lies at the start of the
    // next row.
    for (std::size_t i = 0; i + 1 < pixels.size(); ++i)
        neighboursDiffer |= (i % 8 != 7 && pixels[i] != pixels[i + 1]);
    EXPECT_TRUE(neighboursDiffer);
    for (const std::uint16_t pixel : distinct) {
        // Every value is one of the two levels around the grey.
        EXPECT_NEAR(pixel >> 11, 128 >> 3, 1) << pixel;
        EXPECT_NEAR((pixel >> 5) & 63, 128 >> 2, 1) << pixel;
        EXPECT_NEAR(pixel & 31, 128 >> 3, 1) << pixel;
    }
}

TEST(Rgb565Dither, RawPixelsNeverBeginWithThePngSignature)
{
    // Four levels that quantise without error to the pixels 0x5089 0x474E 0x0A0D 0x0A1A, whose
    // little-endian bytes are the PNG signature.
    const unsigned char levels[4][3] = {{82, 16, 74}, {65, 234, 115}, {8, 64, 106}, {8, 64, 213}};
    const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const int height : {1, 2}) {
        // The second row is black, and the first row quantises without error, so nothing spills
        // over between the rows.
        wxImage image(4, height, true);
        for (int x = 0; x < 4; ++x)
            image.SetRGB(x, 0, levels[x][0], levels[x][1], levels[x][2]);
        const std::vector<std::uint8_t> bytes = rgb565Bytes(toRgb565Dithered(image));
        std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 8);
        // One row makes 4 * 2 = 8 bytes and is left alone. Two rows make 16 bytes, which reaches
        // the minimum, so the first pixel changes from 0x5089 to 0x508A: one level more blue.
        if (height == 1) {
            EXPECT_EQ(head, signature) << "8 bytes are under the guard's minimum of 16";
        } else {
            std::vector<std::uint8_t> want = signature;
            want[0] = 0x8A;
            EXPECT_EQ(head, want);
        }
    }
}

TEST(Rgb565Image, ReadsLittleEndianPixelsAndRefusesShortData)
{
    const std::vector<std::uint8_t> bytes = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
    const wxImage image = imageFromRgb565(bytes, wxSize(2, 2));
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), wxSize(2, 2));
    // Levels are expanded by shifting alone here: full red is 31 * 8 = 248 and full green 63 * 4 =
    // 252, not 255.
    const std::array<unsigned, 4> want[] = {{248, 0, 0, 255}, {0, 252, 0, 255}, {0, 0, 248, 255}, {248, 252, 248, 255}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rgbaAt(image, i % 2, i / 2), want[i]) << i;

    // Four pixels need 8 bytes, so 7 are refused as a whole and no partial image is made.
    EXPECT_FALSE(imageFromRgb565(std::span(bytes).first(7), wxSize(2, 2)).IsOk());
    EXPECT_FALSE(imageFromRgb565(bytes, wxSize(0, 2)).IsOk());
    // The product of the two negative sides is 4, for which the data would suffice, so the sides
    // have to be tested one by one.
    EXPECT_FALSE(imageFromRgb565(bytes, wxSize(-2, -2)).IsOk());
    EXPECT_TRUE(imageFromRgb565(bytes, wxSize(1, 3)).IsOk()) << "extra bytes are ignored";
}

TEST(Rgb565Bytes, AreLittleEndian)
{
    EXPECT_EQ(rgb565Bytes(std::vector<std::uint16_t>{0xF800, 0x001F}), (std::vector<std::uint8_t>{0x00, 0xF8, 0x1F, 0x00}));
}

class RotateBitmap : public ::testing::Test
{
protected:
    // An opaque 8 x 8 square: blue with a red top row.
    static wxBitmap squareWithRedTop()
    {
        wxImage image = uniformImage(8, 8, 0, 0, 255);
        image.SetRGB(wxRect(0, 0, 8, 1), 255, 0, 0);
        // A depth of 24 leaves the source without alpha, while the rotated bitmap is expected to
        // have it.
        return wxBitmap(image, 24);
    }
};

TEST_F(RotateBitmap, QuarterTurnPutsTheTopRowIntoTheRightColumn)
{
    // The turn is about the centre of the square, so the result covers the same 8 x 8 area. A
    // positive angle turns clockwise as seen on the screen.
    const wxBitmap rotated = rotateBitmap(squareWithRedTop(), 90, wxPoint2DDouble(4, 4));
    ASSERT_TRUE(rotated.IsOk());
    EXPECT_EQ(rotated.GetSize(), wxSize(8, 8));
    EXPECT_EQ(rotated.GetDepth(), 32);
    const wxImage image = rotated.ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    for (int y = 0; y < 8; ++y) {
        // Limits instead of exact values, because resampling may mix a little of the neighbouring
        // colour into the edge.
        EXPECT_GT(image.GetRed(7, y), 200) << y;
        EXPECT_LT(image.GetBlue(7, y), 60) << y;
        EXPECT_LT(image.GetRed(0, y), 30) << y;
        EXPECT_GT(image.GetBlue(0, y), 200) << y;
    }
    // Stops before x = 7, where the corner belongs to the red column.
    for (int x = 0; x < 7; ++x)
        EXPECT_LT(image.GetRed(x, 0), 30) << "the top row turned away " << x;
}

TEST_F(RotateBitmap, ZeroDegreesReproducesTheSourceUpToResampling)
{
    const wxImage image = rotateBitmap(squareWithRedTop(), 0, wxPoint2DDouble(4, 4)).ConvertToImage();
    for (int x = 0; x < 8; ++x) {
        EXPECT_GT(image.GetRed(x, 0), 200) << x;
        // Row 2 and not row 1, since row 1 touches the red row and may take on some of it.
        EXPECT_LT(image.GetRed(x, 2), 30) << x;
        EXPECT_GT(image.GetBlue(x, 4), 200) << x;
        EXPECT_EQ(image.GetAlpha(x, 4), 255) << x;
    }
}

TEST_F(RotateBitmap, UncoveredCornersRepeatTheEdgePixels)
{
    // Opaque edges repeat as opaque corners; a transparent border keeps the corners clear.
    const wxBitmap opaque(uniformImage(16, 16, 0, 200, 0), 24);
    // The alpha channel must exist before single pixels can be made transparent.
    wxImage bordered = imageWithAlpha(uniformImage(16, 16, 0, 200, 0));
    for (int i = 0; i < 16; ++i)
        for (const auto& [x, y] : {std::pair{i, 0}, {i, 15}, {0, i}, {15, i}})
            bordered.SetAlpha(x, y, 0);

    const wxImage fromOpaque = rotateBitmap(opaque, 45, wxPoint2DDouble(8, 8)).ConvertToImage();
    const wxImage fromBordered = rotateBitmap(wxBitmap(bordered, 32), 45, wxPoint2DDouble(8, 8)).ConvertToImage();
    // The corner of the square lies outside the source turned by 45 degrees, so its colour can
    // come only from a repeated edge pixel. As the source is uniform, the value is exact.
    EXPECT_EQ(rgbaAt(fromOpaque, 0, 0), (std::array<unsigned, 4>{0, 200, 0, 255}));
    EXPECT_EQ(fromBordered.GetAlpha(0, 0), 0);
    EXPECT_EQ(fromBordered.GetAlpha(8, 8), 255);
}

TEST_F(RotateBitmap, InvalidInputsGiveTheNullBitmapAndOtherDepthsDrawNothing)
{
    const wxBitmap source = squareWithRedTop();
    EXPECT_FALSE(rotateBitmap(wxNullBitmap, 30, wxPoint2DDouble(0, 0)).IsOk());
    EXPECT_FALSE(rotateBitmap(source, std::numeric_limits<double>::quiet_NaN(), wxPoint2DDouble(4, 4)).IsOk());
    EXPECT_FALSE(rotateBitmap(source, std::numeric_limits<double>::infinity(), wxPoint2DDouble(4, 4)).IsOk());
    // A finite centre can still be too far away to calculate with, and is refused like a NaN
    // angle.
    EXPECT_FALSE(rotateBitmap(source, 30, wxPoint2DDouble(1e300, 4)).IsOk());

    // An unsupported depth is not an error: the result is a valid bitmap of the same size in which
    // every pixel is transparent.
    const wxBitmap monochrome(8, 8, 1);
    ASSERT_EQ(monochrome.GetDepth(), 1);
    const wxBitmap rotated = rotateBitmap(monochrome, 30, wxPoint2DDouble(4, 4));
    ASSERT_TRUE(rotated.IsOk());
    const wxImage image = rotated.ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(image.GetAlpha(x, y), 0);
}
