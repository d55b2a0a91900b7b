#include "graphics/setup_rgb565.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

// An image of the rows given as red levels (green and blue 0).
wxImage redImage(const std::vector<std::vector<unsigned char>>& rows)
{
    wxImage image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), true);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            image.SetRGB(static_cast<int>(x), static_cast<int>(y), rows[y][x], 0, 0);
    return image;
}

wxImage uniformImage(int width, int height, unsigned char red, unsigned char green, unsigned char blue)
{
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), red, green, blue);
    return image;
}

std::array<unsigned, 4> rgbaAt(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
            image.HasAlpha() ? image.GetAlpha(x, y) : 255u};
}

// The diffusion rule written out on one error plane per channel of the image's whole size
// (one row more, one column more on either side), each pixel adding its error to the cells
// that follow it. Whatever two-row scheme the converter uses must give the same pixels.
std::vector<std::uint16_t> referenceDither(const wxImage& image)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const int levels[3] = {31, 63, 31};
    const int shifts[3] = {3, 2, 3};
    const int positions[3] = {11, 5, 0};
    std::vector<std::uint16_t> out(static_cast<std::size_t>(width * height), 0);
    for (int c = 0; c < 3; ++c) {
        // below[y][x + 1] is what rows above gave pixel (x, y).
        std::vector<std::vector<int>> below(static_cast<std::size_t>(height + 1), std::vector<int>(static_cast<std::size_t>(width + 2), 0));
        for (int y = 0; y < height; ++y) {
            int right = 0;
            for (int x = 0; x < width; ++x) {
                const unsigned char* pixel = image.GetData() + (y * width + x) * 3;
                const int total = right + below[static_cast<std::size_t>(y)][static_cast<std::size_t>(x + 1)];
                // C++ integer division already truncates toward zero; spell it out anyway.
                const int share = total < 0 ? -(-total / 16) : total / 16;
                const int value = pixel[c] + share;
                const int level = std::min(std::max(value, 0), 255) >> shifts[c];
                const int error = value - level * 255 / levels[c];
                right = 7 * error;
                auto& next = below[static_cast<std::size_t>(y + 1)];
                next[static_cast<std::size_t>(x)] += 3 * error;
                next[static_cast<std::size_t>(x + 1)] += 5 * error;
                next[static_cast<std::size_t>(x + 2)] += error;
                out[static_cast<std::size_t>(y * width + x)] |= static_cast<std::uint16_t>(level << positions[c]);
            }
        }
    }
    // Raw pixels of 16 bytes or more never begin with the PNG signature.
    const std::vector<std::uint8_t> bytes = rgb565Bytes(out);
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= 16 && std::equal(std::begin(signature), std::end(signature), bytes.begin()))
        out[0] = static_cast<std::uint16_t>(out[0] + 1);
    return out;
}

wxImage noiseImage(int width, int height, unsigned seed, int low, int high)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(low, high);
    wxImage image(width, height, false);
    unsigned char* data = image.GetData();
    for (int i = 0; i < width * height * 3; ++i)
        data[i] = static_cast<unsigned char>(level(random));
    return image;
}

// Every RGB565 value once, row by row: 256 x 256 pixels, little-endian.
std::vector<std::uint8_t> everyPixelValue()
{
    std::vector<std::uint8_t> bytes;
    for (unsigned value = 0; value < 0x10000; ++value) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return bytes;
}

} // namespace

TEST(Rgb565Dither, EachChannelQuantisesToItsOwnPrecision)
{
    // Worked by hand. Red and blue have 5 bits (a step of 255 / 31 = 8), green 6 (a step of
    // 255 / 63 = 4), so the same small level carries over differently.
    struct Case
    {
        const char* what;
        std::array<unsigned char, 3> rgb;
        int width;
        std::vector<std::uint16_t> want;
    } cases[] = {
        // Green 3: error 3, carry 21, the next pixel gets 21 / 16 = 1, 4 is one green step.
        {"green 3 3 3", {0, 3, 0}, 3, {0x0000, 0x0020, 0x0000}},
        // Red 3: the second pixel reaches 4 and the third 4 again, both under a red step.
        {"red 3 3 3", {3, 0, 0}, 3, {0x0000, 0x0000, 0x0000}},
        // Blue 7: carry 49, 49 / 16 = 3, 10 is one blue step.
        {"blue 7 7", {0, 0, 7}, 2, {0x0000, 0x0001}},
        // 255 in every channel has no error: white stays white along the row.
        {"white", {255, 255, 255}, 3, {0xFFFF, 0xFFFF, 0xFFFF}},
        // 250 gives red 31 with error -5, so the next red is 250 - 35 / 16 = 248, not 247 as
        // rounding down would give; green 62 has no error (62 * 255 / 63 = 250).
        {"250", {250, 250, 250}, 2, {0xFFDF, 0xFFDF}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toRgb565Dithered(uniformImage(c.width, 1, c.rgb[0], c.rgb[1], c.rgb[2])), c.want) << c.what;
        EXPECT_EQ(referenceDither(uniformImage(c.width, 1, c.rgb[0], c.rgb[1], c.rgb[2])), c.want) << c.what;
    }
}

TEST(Rgb565Dither, AgreesWithTheDiffusionRuleOnNoise)
{
    // Narrow and wide, one row and one column, the whole range and the ends of it (where the
    // clamping and negative errors come in).
    struct Case
    {
        int width;
        int height;
        int low;
        int high;
    } cases[] = {
        {1, 1, 0, 255}, {1, 9, 0, 255}, {9, 1, 0, 255}, {7, 5, 0, 255}, {33, 17, 0, 255},
        {16, 16, 0, 12}, {16, 16, 243, 255}, {64, 3, 120, 136},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        const wxImage image = noiseImage(c.width, c.height, seed++, c.low, c.high);
        EXPECT_EQ(toRgb565Dithered(image), referenceDither(image)) << c.width << "x" << c.height << " " << c.low << ".." << c.high;
    }
}

TEST(Rgb565Dither, IgnoresAlpha)
{
    const wxImage opaque = noiseImage(6, 4, 99, 0, 255);
    wxImage clear = opaque.Copy();
    clear.InitAlpha();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            clear.SetAlpha(x, y, static_cast<unsigned char>(x * 40));
    EXPECT_EQ(toRgb565Dithered(clear), toRgb565Dithered(opaque));
}

TEST(Rgb565RoundTrip, EveryPixelValueReadsBackAndPacksToItself)
{
    const std::vector<std::uint8_t> bytes = everyPixelValue();
    const wxImage image = imageFromRgb565(bytes, wxSize(256, 256));
    ASSERT_TRUE(image.IsOk());
    ASSERT_FALSE(image.HasAlpha());
    const unsigned char* rgb = image.GetData();
    for (unsigned value = 0; value < 0x10000; ++value) {
        // The fields of the pixel, each moved to the top of its byte.
        const unsigned red = ((value >> 11) & 31) * 8;
        const unsigned green = ((value >> 5) & 63) * 4;
        const unsigned blue = (value & 31) * 8;
        ASSERT_EQ(rgb[value * 3], red) << value;
        ASSERT_EQ(rgb[value * 3 + 1], green) << value;
        ASSERT_EQ(rgb[value * 3 + 2], blue) << value;
        ASSERT_EQ(packRgb565(red, green, blue), value);
        ASSERT_EQ(redOfRgb565(static_cast<std::uint16_t>(value)), red);
        ASSERT_EQ(greenOfRgb565(static_cast<std::uint16_t>(value)), green);
        ASSERT_EQ(blueOfRgb565(static_cast<std::uint16_t>(value)), blue);
    }
    // Stored bytes make the same pixels again.
    std::vector<std::uint16_t> pixels(0x10000);
    for (unsigned value = 0; value < 0x10000; ++value)
        pixels[value] = static_cast<std::uint16_t>(value);
    EXPECT_EQ(rgb565Bytes(pixels), bytes);
}

TEST(Rgb565RoundTrip, AFirstPixelDithersBackToItsOwnValue)
{
    // The first pixel of an image receives no error, so each value read back as a 1 x 1 image
    // dithers to itself.
    const std::vector<std::uint8_t> bytes = everyPixelValue();
    for (unsigned value = 0; value < 0x10000; ++value) {
        const wxImage image = imageFromRgb565(std::span(bytes).subspan(value * 2, 2), wxSize(1, 1));
        ASSERT_TRUE(image.IsOk());
        ASSERT_EQ(toRgb565Dithered(image), std::vector<std::uint16_t>{static_cast<std::uint16_t>(value)}) << value;
    }
    // The whole table converted at once follows the diffusion rule.
    const wxImage all = imageFromRgb565(bytes, wxSize(256, 256));
    EXPECT_EQ(toRgb565Dithered(all), referenceDither(all));
}

TEST(Rgb565Dither, DiffusesTheErrorAsFloydSteinbergInIntegers)
{
    // Expected values worked out by hand from the diffusion rule.
    struct Case
    {
        const char* what;
        std::vector<std::vector<unsigned char>> red;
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
    for (const Case& c : cases)
        EXPECT_EQ(toRgb565Dithered(redImage(c.red)), c.want) << c.what;

    EXPECT_EQ(toRgb565Dithered(uniformImage(1, 1, 255, 255, 255)), std::vector<std::uint16_t>{0xFFFF});
    EXPECT_TRUE(toRgb565Dithered(wxImage()).empty());
}

TEST(Rgb565Dither, MidGreyAlternatesNeighbouringLevels)
{
    const std::vector<std::uint16_t> pixels = toRgb565Dithered(uniformImage(8, 8, 128, 128, 128));
    ASSERT_EQ(pixels.size(), 64u);
    const std::set<std::uint16_t> distinct(pixels.begin(), pixels.end());
    EXPECT_GE(distinct.size(), 2u);
    bool neighboursDiffer = false;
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
        wxImage image(4, height, true);
        for (int x = 0; x < 4; ++x)
            image.SetRGB(x, 0, levels[x][0], levels[x][1], levels[x][2]);
        const std::vector<std::uint8_t> bytes = rgb565Bytes(toRgb565Dithered(image));
        std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 8);
        if (height == 1) {
            EXPECT_EQ(head, signature) << "8 bytes are under the guard's minimum of 16";
        } else {
            std::vector<std::uint8_t> want = signature;
            want[0] = 0x8A;
            EXPECT_EQ(head, want);
        }
    }
}

TEST(Rgb565Dither, TheSignatureGuardStartsAtSixteenBytes)
{
    // The first four pixels quantise without error to the signature; black follows.
    const unsigned char levels[4][3] = {{82, 16, 74}, {65, 234, 115}, {8, 64, 106}, {8, 64, 213}};
    struct Case
    {
        int width;
        int lastLevel;   // the blue of the fourth pixel
        std::uint8_t wantFirst;
    } cases[] = {
        {7, 213, 0x89},   // 14 bytes: left alone
        {8, 213, 0x8A},   // 16 bytes: the first byte raised
        {9, 213, 0x8A},
        {8, 205, 0x89},   // the seventh byte is 0x19: no signature
    };
    for (const Case& c : cases) {
        wxImage image(c.width, 1, true);
        for (int x = 0; x < 4; ++x)
            image.SetRGB(x, 0, levels[x][0], levels[x][1], x == 3 ? static_cast<unsigned char>(c.lastLevel) : levels[x][2]);
        const std::vector<std::uint8_t> bytes = rgb565Bytes(toRgb565Dithered(image));
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(c.width) * 2);
        EXPECT_EQ(bytes[0], c.wantFirst) << c.width << " " << c.lastLevel;
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 1, bytes.begin() + 6),
                  (std::vector<std::uint8_t>{'P', 'N', 'G', 0x0D, 0x0A}))
            << "only the first byte changes";
    }
}

TEST(Rgb565Image, ReadsLittleEndianPixelsAndRefusesShortData)
{
    const std::vector<std::uint8_t> bytes = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
    const wxImage image = imageFromRgb565(bytes, wxSize(2, 2));
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), wxSize(2, 2));
    const std::array<unsigned, 4> want[] = {{248, 0, 0, 255}, {0, 252, 0, 255}, {0, 0, 248, 255}, {248, 252, 248, 255}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rgbaAt(image, i % 2, i / 2), want[i]) << i;

    EXPECT_FALSE(imageFromRgb565(std::span(bytes).first(7), wxSize(2, 2)).IsOk());
    EXPECT_FALSE(imageFromRgb565(bytes, wxSize(0, 2)).IsOk());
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
        return wxBitmap(image, 24);
    }
};

TEST_F(RotateBitmap, QuarterTurnPutsTheTopRowIntoTheRightColumn)
{
    const wxBitmap rotated = rotateBitmap(squareWithRedTop(), 90, wxPoint2DDouble(4, 4));
    ASSERT_TRUE(rotated.IsOk());
    EXPECT_EQ(rotated.GetSize(), wxSize(8, 8));
    EXPECT_EQ(rotated.GetDepth(), 32);
    const wxImage image = rotated.ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    for (int y = 0; y < 8; ++y) {
        EXPECT_GT(image.GetRed(7, y), 200) << y;
        EXPECT_LT(image.GetBlue(7, y), 60) << y;
        EXPECT_LT(image.GetRed(0, y), 30) << y;
        EXPECT_GT(image.GetBlue(0, y), 200) << y;
    }
    for (int x = 0; x < 7; ++x)
        EXPECT_LT(image.GetRed(x, 0), 30) << "the top row turned away " << x;
}

TEST_F(RotateBitmap, ZeroDegreesReproducesTheSourceUpToResampling)
{
    const wxImage image = rotateBitmap(squareWithRedTop(), 0, wxPoint2DDouble(4, 4)).ConvertToImage();
    for (int x = 0; x < 8; ++x) {
        EXPECT_GT(image.GetRed(x, 0), 200) << x;
        EXPECT_LT(image.GetRed(x, 2), 30) << x;
        EXPECT_GT(image.GetBlue(x, 4), 200) << x;
        EXPECT_EQ(image.GetAlpha(x, 4), 255) << x;
    }
}

TEST_F(RotateBitmap, UncoveredCornersRepeatTheEdgePixels)
{
    // Opaque edges repeat as opaque corners; a transparent border keeps the corners clear.
    const wxBitmap opaque(uniformImage(16, 16, 0, 200, 0), 24);
    wxImage bordered = imageWithAlpha(uniformImage(16, 16, 0, 200, 0));
    for (int i = 0; i < 16; ++i)
        for (const auto& [x, y] : {std::pair{i, 0}, {i, 15}, {0, i}, {15, i}})
            bordered.SetAlpha(x, y, 0);

    const wxImage fromOpaque = rotateBitmap(opaque, 45, wxPoint2DDouble(8, 8)).ConvertToImage();
    const wxImage fromBordered = rotateBitmap(wxBitmap(bordered, 32), 45, wxPoint2DDouble(8, 8)).ConvertToImage();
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
    EXPECT_FALSE(rotateBitmap(source, 30, wxPoint2DDouble(1e300, 4)).IsOk());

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

TEST_F(RotateBitmap, TurnsAboutTheGivenPointInTheGivenSense)
{
    // A 16 x 16 blue picture with a red 2 x 2 block whose centre is (11, 5). Turning by a
    // about c takes a point p to c + R(a)(p - c), R(90) taking (x, y) to (-y, x): about
    // (4, 4) the block's centre goes to (3, 11), about (8, 8) to (11, 11); -90 about (8, 8)
    // to (5, 5); 180 about (8, 8) to (5, 11).
    wxImage picture = uniformImage(16, 16, 0, 0, 255);
    picture.SetRGB(wxRect(10, 4, 2, 2), 255, 0, 0);
    const wxBitmap source(picture, 24);
    struct Case
    {
        double angle;
        wxPoint2DDouble centre;
        wxPoint block;   // the top-left pixel of where the block lands
    } cases[] = {
        {90, {4, 4}, {2, 10}}, {90, {8, 8}, {10, 10}}, {-90, {8, 8}, {4, 4}}, {180, {8, 8}, {4, 10}}, {360, {8, 8}, {10, 4}},
    };
    for (const Case& c : cases) {
        const wxImage image = rotateBitmap(source, c.angle, c.centre).ConvertToImage();
        ASSERT_TRUE(image.IsOk()) << c.angle;
        int redPixels = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                redPixels += image.GetRed(x, y) > 128 ? 1 : 0;
        EXPECT_EQ(redPixels, 4) << c.angle << " about " << c.centre.m_x << "," << c.centre.m_y;
        for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
            EXPECT_GT(image.GetRed(c.block.x + dx, c.block.y + dy), 128)
                << c.angle << " about " << c.centre.m_x << "," << c.centre.m_y << " at +" << dx << "," << dy;
    }
}

TEST_F(RotateBitmap, TheResultIsTheSourceSizeWithAlphaWhateverTheSourceDepth)
{
    // A 24-bit source without alpha and a 32-bit one with a transparent half give 32-bit
    // results of their size; the transparent half stays transparent, the opaque one opaque.
    wxImage halfClear = imageWithAlpha(uniformImage(12, 6, 200, 0, 0));
    for (int y = 0; y < 6; ++y)
        for (int x = 6; x < 12; ++x)
            halfClear.SetAlpha(x, y, 0);
    const wxBitmap opaque(uniformImage(12, 6, 200, 0, 0), 24);
    const wxBitmap withAlpha(halfClear, 32);
    ASSERT_EQ(opaque.GetDepth(), 24);
    ASSERT_EQ(withAlpha.GetDepth(), 32);
    for (const wxBitmap& source : {opaque, withAlpha}) {
        const wxBitmap rotated = rotateBitmap(source, 0, wxPoint2DDouble(6, 3));
        ASSERT_TRUE(rotated.IsOk());
        EXPECT_EQ(rotated.GetSize(), wxSize(12, 6));
        EXPECT_EQ(rotated.GetDepth(), 32);
        EXPECT_TRUE(rotated.HasAlpha());
        const wxImage image = rotated.ConvertToImage();
        EXPECT_EQ(rgbaAt(image, 1, 2), (std::array<unsigned, 4>{200, 0, 0, 255}));
        EXPECT_EQ(image.GetAlpha(10, 2), source.HasAlpha() ? 0 : 255);
    }
}
