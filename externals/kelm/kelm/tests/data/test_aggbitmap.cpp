#include "data/kelm_aggbitmap.h"

#include <gtest/gtest.h>

#include <agg_ellipse.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rounded_rect.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using Canvas = kelm::AggBitmap<agg::pixfmt_bgr24>;

// Pixel rows of 24-bit pixels, each row padded to 4 bytes, with guard bytes around them that
// no drawing may touch.
class Rows
{
public:
    static constexpr std::size_t Guard = 64;
    static constexpr std::uint8_t GuardByte = 0xA5;

    Rows(unsigned width, unsigned height)
        : m_width(width), m_height(height), m_stride((width * 3 + 3) / 4 * 4),
          m_bytes(Guard * 2 + std::size_t{m_stride} * height, 0)
    {
        std::fill(m_bytes.begin(), m_bytes.begin() + Guard, GuardByte);
        std::fill(m_bytes.end() - Guard, m_bytes.end(), GuardByte);
    }

    std::uint8_t* first() { return m_bytes.data() + Guard; }
    std::uint8_t* last() { return first() + std::size_t{m_stride} * (m_height - 1); }
    int stride() const { return static_cast<int>(m_stride); }
    unsigned width() const { return m_width; }
    unsigned height() const { return m_height; }

    // Blue, green, red of the pixel in memory row y.
    const std::uint8_t* at(unsigned x, unsigned y) const { return m_bytes.data() + Guard + std::size_t{y} * m_stride + x * 3; }
    bool guardsIntact() const
    {
        for (std::size_t i = 0; i < Guard; ++i) {
            if (m_bytes[i] != GuardByte || m_bytes[m_bytes.size() - 1 - i] != GuardByte)
                return false;
        }
        return true;
    }
    std::size_t inkedPixels() const
    {
        std::size_t count = 0;
        for (unsigned y = 0; y < m_height; ++y) {
            for (unsigned x = 0; x < m_width; ++x) {
                const std::uint8_t* p = at(x, y);
                count += (p[0] | p[1] | p[2]) != 0 ? 1 : 0;
            }
        }
        return count;
    }

private:
    unsigned m_width;
    unsigned m_height;
    unsigned m_stride;
    std::vector<std::uint8_t> m_bytes;
};

TEST(AggBitmap, StartsDetachedWithStrokeDefaultsAndAntiAliasingOn)
{
    Canvas canvas;
    EXPECT_FALSE(canvas.attached());
    EXPECT_TRUE(canvas.antiAlias());
    EXPECT_EQ(canvas.strokeWidth(), 1.0);
    EXPECT_EQ(canvas.colour(), (kelm::ColourRgba<unsigned char>{0, 0, 0, 255}));
    EXPECT_EQ(Canvas::StrokeCap, agg::butt_cap);
    EXPECT_EQ(Canvas::StrokeJoin, agg::miter_join);
    EXPECT_EQ(Canvas::StrokeMiterLimit, 4.0);

    // Rendering without a buffer writes nowhere.
    agg::ellipse shape(5, 5, 4, 4);
    canvas.fill(shape);
}

TEST(AggBitmap, FillsInBlueGreenRedOrderAndDetachingEmptiesTheBuffer)
{
    Rows rows(7, 5);
    Canvas canvas;
    canvas.attach(rows.first(), rows.width(), rows.height(), rows.stride());
    ASSERT_TRUE(canvas.attached());
    canvas.setColour({10, 20, 30, 255});
    agg::rounded_rect all(0, 0, 7, 5, 0);
    canvas.fill(all);
    for (unsigned y = 0; y < rows.height(); ++y) {
        for (unsigned x = 0; x < rows.width(); ++x) {
            const std::uint8_t* p = rows.at(x, y);
            ASSERT_EQ(p[0], 30);
            ASSERT_EQ(p[1], 20);
            ASSERT_EQ(p[2], 10);
        }
    }
    EXPECT_TRUE(rows.guardsIntact());

    canvas.detach();
    EXPECT_FALSE(canvas.attached());
    EXPECT_EQ(canvas.buffer().buf(), nullptr);
    EXPECT_EQ(canvas.buffer().width(), 0u);
    EXPECT_EQ(canvas.buffer().height(), 0u);
}

TEST(AggBitmap, NegativeStrideMakesTheLastMemoryRowTheTop)
{
    Rows rows(4, 4);
    Canvas canvas;
    canvas.attach(rows.last(), rows.width(), rows.height(), -rows.stride());
    canvas.setColour({255, 255, 255, 255});
    agg::rounded_rect topRow(0, 0, 4, 1, 0);
    canvas.fill(topRow);
    EXPECT_EQ(rows.at(0, 3)[0], 255);
    EXPECT_EQ(rows.at(0, 0)[0], 0);
    EXPECT_TRUE(rows.guardsIntact());
}

TEST(AggBitmap, AliasedRenderingSetsOnlyFullColoursWhileAntiAliasingBlends)
{
    for (const bool antiAlias : {true, false}) {
        Rows rows(20, 20);
        Canvas canvas;
        canvas.attach(rows.first(), rows.width(), rows.height(), rows.stride());
        canvas.setAntiAlias(antiAlias);
        canvas.setColour({200, 0, 0, 255});
        agg::ellipse circle(10, 10, 7.3, 7.3);
        canvas.fill(circle);
        bool partial = false;
        for (unsigned y = 0; y < rows.height(); ++y) {
            for (unsigned x = 0; x < rows.width(); ++x) {
                const std::uint8_t red = rows.at(x, y)[2];
                partial = partial || (red != 0 && red != 200);
            }
        }
        EXPECT_EQ(partial, antiAlias);
    }
}

TEST(AggBitmap, StrokesWithTheWidthAndClipsToTheClipBoxAndTheBuffer)
{
    Rows rows(30, 30);
    Canvas canvas;
    canvas.attach(rows.first(), rows.width(), rows.height(), rows.stride());
    canvas.setColour({0, 255, 0, 255});
    canvas.setAntiAlias(false);

    // A stroke 4 wide around a square: two pixels either side of the outline.
    canvas.setStrokeWidth(4.0);
    agg::rounded_rect square(10, 10, 20, 20, 0);
    canvas.stroke(square);
    EXPECT_EQ(rows.at(8, 15)[1], 255);
    EXPECT_EQ(rows.at(11, 15)[1], 255);
    EXPECT_EQ(rows.at(12, 15)[1], 0);
    EXPECT_EQ(rows.at(7, 15)[1], 0);

    // The clip box keeps a huge shape to its part; beyond the buffer nothing is written.
    Rows clipped(30, 30);
    canvas.attach(clipped.first(), clipped.width(), clipped.height(), clipped.stride());
    canvas.setClipBox(5, 5, 10, 10);
    const double huge = std::numeric_limits<double>::max() / 4;
    agg::rounded_rect everything(-huge, -huge, huge, huge, 0);
    canvas.fill(everything);
    EXPECT_EQ(clipped.inkedPixels(), 25u);
    canvas.resetClipping();
    canvas.setClipBox(-100, -100, 1000, 1000);
    canvas.fill(everything);
    EXPECT_EQ(clipped.inkedPixels(), 900u);
    EXPECT_TRUE(clipped.guardsIntact());
}

// Butt caps end an open stroke at its end points; miter joins square a right angle and cut a
// sharp one at four half-widths from its vertex.
TEST(AggBitmap, StrokesHaveButtCapsAndMiterJoinsLimitedToFour)
{
    const auto inkedIn = [](const Rows& rows, unsigned x1, unsigned y1, unsigned x2, unsigned y2) {
        std::size_t count = 0;
        for (unsigned y = y1; y <= y2; ++y) {
            for (unsigned x = x1; x <= x2; ++x)
                count += rows.at(x, y)[1] != 0 ? 1 : 0;
        }
        return count;
    };
    Canvas canvas;
    canvas.setColour({0, 255, 0, 255});
    canvas.setAntiAlias(false);
    canvas.setStrokeWidth(4.0);

    // An L: (10, 30) up to (10, 10), then right to (30, 10).
    Rows corner(40, 40);
    canvas.attach(corner.first(), corner.width(), corner.height(), corner.stride());
    canvas.path().remove_all();
    canvas.path().move_to(10, 30);
    canvas.path().line_to(10, 10);
    canvas.path().line_to(30, 10);
    canvas.stroke(canvas.path());
    EXPECT_EQ(corner.at(8, 8)[1], 255);             // the mitred corner is square
    EXPECT_EQ(corner.at(31, 9)[1], 0);              // no cap beyond the right end
    EXPECT_EQ(corner.at(29, 9)[1], 255);
    EXPECT_EQ(corner.at(9, 31)[1], 0);              // nor below the lower end
    EXPECT_EQ(corner.at(9, 29)[1], 255);
    EXPECT_EQ(inkedIn(corner, 0, 0, 39, 6), 0u);    // nothing above the corner's miter
    EXPECT_EQ(inkedIn(corner, 0, 0, 6, 39), 0u);

    // A spike of about 11 degrees at (30, 20): its miter would reach 20 px beyond the vertex;
    // the limit cuts it at 4 half-widths, 8 px.
    Rows spike(60, 40);
    canvas.attach(spike.first(), spike.width(), spike.height(), spike.stride());
    canvas.path().remove_all();
    canvas.path().move_to(0, 17);
    canvas.path().line_to(30, 20);
    canvas.path().line_to(0, 23);
    canvas.stroke(canvas.path());
    EXPECT_GT(inkedIn(spike, 31, 15, 37, 25), 0u);
    EXPECT_EQ(inkedIn(spike, 39, 0, 59, 39), 0u);
    EXPECT_TRUE(spike.guardsIntact());
    EXPECT_TRUE(corner.guardsIntact());
}

} // namespace
