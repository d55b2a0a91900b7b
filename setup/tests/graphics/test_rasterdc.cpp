#include "graphics/setup_rasterdc.h"

#include "graphics/setup_pixelbuffer.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr RasterColour Red{255, 0, 0, 255};
constexpr RasterColour Blue{0, 0, 255, 255};
constexpr PixelBgr RedPixel{0, 0, 255};
constexpr PixelBgr BluePixel{255, 0, 0};
constexpr PixelBgr Black{0, 0, 0};

std::set<std::pair<int, int>> pixelsOf(const PixelBuffer& buffer, PixelBgr pixel)
{
    std::set<std::pair<int, int>> found;
    for (int y = 0; y < buffer.height(); ++y) {
        for (int x = 0; x < buffer.width(); ++x) {
            if (buffer.at(x, y) == pixel)
                found.emplace(x, y);
        }
    }
    return found;
}

std::set<std::pair<int, int>> box(int x1, int y1, int x2, int y2)
{
    std::set<std::pair<int, int>> pixels;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x)
            pixels.emplace(x, y);
    }
    return pixels;
}

class RasterDcTest : public ::testing::Test
{
protected:
    RasterDcTest() { m_dc.select(m_buffer); }

    void pen(RasterColour colour, int width) { m_dc.setPen({colour, width, false}); }
    void noPen() { m_dc.setPen({{0, 0, 0, 255}, 0, true}); }
    void brush(RasterColour colour) { m_dc.setBrush({colour, false}); }
    void noBrush() { m_dc.setBrush({{0, 0, 0, 255}, true}); }

    PixelBuffer m_buffer{20, 16};
    RasterDc m_dc;
};

TEST(PixelBuffer, RowsArePaddedBlueGreenRedAndRoundTripThroughImages)
{
    PixelBuffer buffer(5, 3);
    EXPECT_EQ(buffer.stride(), 16);   // 15 bytes padded to 16
    buffer.set(4, 2, {1, 2, 3});
    EXPECT_EQ(buffer.row(2)[12], 1);
    EXPECT_EQ(buffer.row(2)[13], 2);
    EXPECT_EQ(buffer.row(2)[14], 3);

    const wxImage image = buffer.toImage();
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetRed(4, 2), 3);
    EXPECT_EQ(image.GetGreen(4, 2), 2);
    EXPECT_EQ(image.GetBlue(4, 2), 1);
    EXPECT_EQ(PixelBuffer::fromImage(image), buffer);

    for (const auto& [width, height] : {std::pair{0, 3}, {3, -1}, {INT_MAX, INT_MAX}}) {
        EXPECT_TRUE(PixelBuffer(width, height).empty()) << width << "x" << height;
    }
    EXPECT_TRUE(PixelBuffer::fromImage(wxImage()).empty());
    EXPECT_FALSE(PixelBuffer().toImage().IsOk());
}

TEST_F(RasterDcTest, RectanglesPutThePenInsideAndTheBrushWithin)
{
    pen(Red, 2);
    brush(Blue);
    m_dc.drawRectangle(2, 3, 8, 6);
    const auto outline = pixelsOf(m_buffer, RedPixel);
    const auto inside = pixelsOf(m_buffer, BluePixel);
    EXPECT_EQ(inside, box(4, 5, 7, 6));
    auto all = outline;
    all.insert(inside.begin(), inside.end());
    EXPECT_EQ(all, box(2, 3, 9, 8));

    // Transparent pen: only the brush; transparent brush: only the outline.
    PixelBuffer second(20, 16);
    m_dc.select(second);
    noPen();
    brush(Blue);
    m_dc.drawRectangle(0, 0, 3, 3);
    EXPECT_EQ(pixelsOf(second, BluePixel), box(0, 0, 2, 2));
    pen(Red, 0);   // below 1: one pixel wide
    noBrush();
    m_dc.drawRectangle(10, 10, 4, 4);
    EXPECT_EQ(pixelsOf(second, RedPixel).size(), 12u);
    EXPECT_EQ(second.at(11, 11), Black);
}

TEST_F(RasterDcTest, LinesIncludeBothEndPixels)
{
    pen(Red, 1);
    m_dc.drawLine(2, 4, 9, 4);
    EXPECT_EQ(pixelsOf(m_buffer, RedPixel), box(2, 4, 9, 4));

    PixelBuffer diagonal(20, 16);
    m_dc.select(diagonal);
    m_dc.drawLine(9, 9, 1, 1);
    const auto pixels = pixelsOf(diagonal, RedPixel);
    EXPECT_EQ(pixels.size(), 9u);
    EXPECT_TRUE(pixels.contains({1, 1}));
    EXPECT_TRUE(pixels.contains({9, 9}));
}

TEST_F(RasterDcTest, OddEvenPolygonsAndShapesStayInTheirRectangle)
{
    noPen();
    brush(Blue);
    // A pentagram: its centre is enclosed twice and stays empty under the odd-even rule.
    const wxPoint star[] = {{10, 0}, {16, 15}, {1, 5}, {19, 5}, {4, 15}};
    m_dc.drawPolygon(star, 0, 0);
    EXPECT_EQ(m_buffer.at(10, 8), Black);
    EXPECT_EQ(m_buffer.at(10, 2), BluePixel);

    for (const bool ellipse : {false, true}) {
        PixelBuffer shapes(20, 16);
        m_dc.select(shapes);
        pen(Red, 1);
        brush(Blue);
        if (ellipse)
            m_dc.drawEllipse(3, 2, 10, 8);
        else
            m_dc.drawRoundedRectangle(3, 2, 10, 8, 1);
        auto covered = pixelsOf(shapes, RedPixel);
        const auto filled = pixelsOf(shapes, BluePixel);
        EXPECT_FALSE(filled.empty());
        covered.insert(filled.begin(), filled.end());
        for (const auto& [x, y] : covered) {
            EXPECT_TRUE(x >= 3 && x <= 12 && y >= 2 && y <= 9) << x << "," << y;
        }
        EXPECT_TRUE(covered.contains({7, 2}));
        EXPECT_TRUE(covered.contains({7, 9}));
        // The corner pixel lies outside the ellipse's curve.
        EXPECT_EQ(covered.contains({3, 2}), !ellipse);
    }
}

TEST_F(RasterDcTest, GradientsRunTowardsTheirDirection)
{
    struct Case
    {
        std::uint8_t direction;
        std::pair<int, int> first;   // where the first colour lies
        std::pair<int, int> second;
    } cases[] = {
        {0, {0, 0}, {9, 0}}, {1, {9, 0}, {0, 0}}, {2, {0, 9}, {0, 0}}, {3, {0, 0}, {0, 9}}, {7, {0, 0}, {9, 0}},
    };
    for (const Case& c : cases) {
        PixelBuffer buffer(10, 10);
        m_dc.select(buffer);
        m_dc.gradientFill(0, 0, 10, 10, Red, Blue, c.direction);
        EXPECT_EQ(buffer.at(c.first.first, c.first.second), RedPixel) << int(c.direction);
        EXPECT_EQ(buffer.at(c.second.first, c.second.second), BluePixel) << int(c.direction);
        const PixelBgr middle = buffer.at(5, 5);
        EXPECT_TRUE(middle.red > 0 && middle.blue > 0) << int(c.direction);
    }
}

TEST_F(RasterDcTest, ImagesHonourTheirMaskOrAlphaAndInkBlendsForGrey)
{
    wxImage masked(2, 1);
    masked.SetRGB(0, 0, 255, 0, 0);
    masked.SetRGB(1, 0, 0, 255, 0);
    masked.SetMaskColour(0, 255, 0);
    m_dc.drawImage(masked, 3, 3);
    EXPECT_EQ(m_buffer.at(3, 3), RedPixel);
    EXPECT_EQ(m_buffer.at(4, 3), Black);

    wxImage translucent(1, 1);
    translucent.SetRGB(0, 0, 255, 255, 255);
    translucent.SetAlpha();
    translucent.SetAlpha(0, 0, 128);
    m_dc.drawImage(translucent, 6, 3);
    EXPECT_EQ(m_buffer.at(6, 3), (PixelBgr{128, 128, 128}));

    const std::vector<std::uint8_t> ink = {0, 128, 255};
    m_dc.drawInk(ink, 3, 1, 0, 8, Blue, false);
    EXPECT_EQ(m_buffer.at(0, 8), Black);
    EXPECT_EQ(m_buffer.at(1, 8), (PixelBgr{128, 0, 0}));
    EXPECT_EQ(m_buffer.at(2, 8), BluePixel);
    m_dc.drawInk(ink, 3, 1, 0, 9, Blue, true);
    EXPECT_EQ(m_buffer.at(1, 9), BluePixel);
    // Fewer bytes than the picture's size: nothing.
    m_dc.drawInk(ink, 3, 2, 0, 10, Blue, true);
    EXPECT_EQ(pixelsOf(m_buffer, BluePixel).size(), 3u);
}

TEST_F(RasterDcTest, ClipRectangleBoundsEveryShapeAndAnEmptyOneAllowsNothing)
{
    m_dc.setClip(5, 5, 4, 3);
    pen(Red, 3);
    brush(Red);
    m_dc.drawRectangle(-1000, -1000, 5000, 5000);
    m_dc.drawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    m_dc.drawEllipse(INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX);
    const wxPoint huge[] = {{INT_MIN, 0}, {INT_MAX, 0}, {0, INT_MAX}};
    m_dc.drawPolygon(huge, INT_MAX, INT_MAX);
    m_dc.gradientFill(INT_MIN, INT_MIN, INT_MAX, INT_MAX, Red, Red, 0);
    EXPECT_EQ(pixelsOf(m_buffer, RedPixel), box(5, 5, 8, 7));

    m_dc.setClip(0, 0, 0, 10);
    m_dc.clear(Blue);
    EXPECT_TRUE(pixelsOf(m_buffer, BluePixel).empty());
    m_dc.removeClip();
    m_dc.clear(Blue);
    EXPECT_EQ(pixelsOf(m_buffer, BluePixel).size(), 20u * 16u);

    // Without a buffer nothing is drawn and nothing fails.
    m_dc.release();
    m_dc.drawRectangle(0, 0, 5, 5);
    m_dc.drawImage(wxImage(3, 3), 0, 0);
}

} // namespace
