// The bar geometry of a gauge away from the page origin: the outline, the bar rectangle and the
// separators of all four kinds under both flips, the reversed centre fill, when the corners
// round, and the renderer's origin and clip being back as they were after a draw.
#include "gauges/setup_gaugebar.h"

#include "gauges/test_gaugekindsupport.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using gaugetest::GaugeKindFixture;

using Lines = std::vector<std::pair<wxPoint, wxPoint>>;

class BarDrawingTest : public GaugeKindFixture
{
protected:
    // A gauge at (10, 20) over 0..8 in segments of 1, so that every fraction is exact.
    std::shared_ptr<BarGauge> newBar(std::uint16_t code)
    {
        const bool vertical = code == VTBarGauge::TypeCode || code == VSBarGauge::TypeCode;
        const GaugeSize size = vertical ? GaugeSize{40, 80} : GaugeSize{80, 40};
        const auto gauge = added<BarGauge>(code, {{10, 20}, size});
        if (gauge) {
            gauge->setEndValue(8.0);
            gauge->setGraticuleSize(1.0);
        }
        return gauge;
    }
    void setFlips(BarGauge& gauge, bool x, bool y)
    {
        gauge.setFlipX(x);
        gauge.setFlipY(y);
    }
    static BarGeometry at(const BarGauge& gauge, double value) { return BarGeometry::build(gauge, {10, 20}, value); }
    // A line whichever end it is drawn from.
    static std::pair<wxPoint, wxPoint> unordered(std::pair<wxPoint, wxPoint> line)
    {
        const auto before = [](wxPoint a, wxPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
        if (before(line.second, line.first))
            std::swap(line.first, line.second);
        return line;
    }
};

// The first and last of the seven separators (at 1 and 7) of each kind and flip.
TEST_F(BarDrawingTest, SeparatorsOfEveryKindAndFlip)
{
    struct Case
    {
        std::uint16_t code;
        bool flipX;
        bool flipY;
        std::pair<wxPoint, wxPoint> first;
        std::pair<wxPoint, wxPoint> last;
    };
    const Case cases[] = {
        // Vertical: rows 100 - 10 k, or 119 minus that with Flip Y.
        {VSBarGauge::TypeCode, false, false, {{50, 90}, {10, 90}}, {{50, 30}, {10, 30}}},
        {VSBarGauge::TypeCode, false, true, {{50, 29}, {10, 29}}, {{50, 89}, {10, 89}}},
        {VSBarGauge::TypeCode, true, false, {{50, 90}, {10, 90}}, {{50, 30}, {10, 30}}},
        // The wedge's separators end at its sloping edge, 9 + 5 k, mirrored with Flip X.
        {VTBarGauge::TypeCode, false, false, {{14, 90}, {10, 90}}, {{44, 30}, {10, 30}}},
        {VTBarGauge::TypeCode, true, false, {{46, 90}, {50, 90}}, {{16, 30}, {50, 30}}},
        {VTBarGauge::TypeCode, true, true, {{46, 29}, {50, 29}}, {{16, 89}, {50, 89}}},
        // Horizontal: columns 10 + 10 k, or 99 minus that with Flip X.
        {HSBarGauge::TypeCode, false, false, {{20, 20}, {20, 60}}, {{80, 20}, {80, 60}}},
        {HSBarGauge::TypeCode, true, false, {{79, 20}, {79, 60}}, {{19, 20}, {19, 60}}},
        {HSBarGauge::TypeCode, false, true, {{20, 20}, {20, 60}}, {{80, 20}, {80, 60}}},
        // The wedge's run from the bottom edge up to 61 - 5 k, mirrored with Flip Y.
        {HTBarGauge::TypeCode, false, false, {{20, 60}, {20, 56}}, {{80, 60}, {80, 26}}},
        {HTBarGauge::TypeCode, false, true, {{20, 20}, {20, 24}}, {{80, 20}, {80, 54}}},
        {HTBarGauge::TypeCode, true, true, {{79, 20}, {79, 24}}, {{19, 20}, {19, 54}}},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<BarGauge> gauge = newBar(c.code);
        ASSERT_NE(gauge, nullptr);
        setFlips(*gauge, c.flipX, c.flipY);
        const Lines lines = at(*gauge, 0.0).separatorLines();
        const std::string what = std::to_string(c.code) + (c.flipX ? " X" : "") + (c.flipY ? " Y" : "");
        ASSERT_EQ(lines.size(), 7U) << what;
        EXPECT_EQ(unordered(lines.front()), unordered(c.first)) << what;
        EXPECT_EQ(unordered(lines.back()), unordered(c.last)) << what;
        // None without the setting.
        gauge->setSeparators(false);
        EXPECT_TRUE(at(*gauge, 0.0).separatorLines().empty()) << what;
    }
}

TEST_F(BarDrawingTest, OutlinesOfTheShapesAwayFromTheOrigin)
{
    struct Case
    {
        const char* what;
        std::uint16_t code;
        bool flipX;
        bool square;
        std::vector<wxPoint> points;
    };
    const std::vector<Case> cases = {
        {"HT", HTBarGauge::TypeCode, false, false, {{10, 60}, {90, 60}, {90, 20}}},
        {"VT", VTBarGauge::TypeCode, false, false, {{10, 100}, {10, 20}, {50, 20}}},
        {"VT flipped", VTBarGauge::TypeCode, true, false, {{50, 100}, {50, 20}, {10, 20}}},
        // Half a segment (5 px) along the top edge and half the height down the left edge.
        {"HS chamfer", HSBarGauge::TypeCode, false, false, {{10, 60}, {90, 60}, {90, 20}, {15, 20}, {10, 40}, {10, 60}}},
        {"HS chamfer flipped", HSBarGauge::TypeCode, true, false,
         {{90, 60}, {10, 60}, {10, 20}, {85, 20}, {90, 40}, {90, 60}}},
        {"VS chamfer", VSBarGauge::TypeCode, false, false, {{10, 100}, {10, 20}, {50, 20}, {50, 95}, {30, 100}, {10, 100}}},
        {"HS square", HSBarGauge::TypeCode, false, true, {{10, 60}, {90, 60}, {90, 20}, {10, 20}}},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<BarGauge> gauge = newBar(c.code);
        ASSERT_NE(gauge, nullptr);
        gauge->setFlipX(c.flipX);
        gauge->setSquareMode(c.square);
        const BarGeometry g = at(*gauge, 0.0);
        EXPECT_EQ(std::vector<wxPoint>(g.points.begin(), g.points.begin() + static_cast<std::ptrdiff_t>(g.pointCount)), c.points)
            << c.what;
        EXPECT_EQ(g.X0, 10) << c.what;
        EXPECT_EQ(g.Y0, 20) << c.what;
    }
}

TEST_F(BarDrawingTest, TheBarRectangleAwayFromTheOriginInBothDirections)
{
    struct Case
    {
        const char* what;
        std::uint16_t code;
        bool flipX;
        bool flipY;
        bool centre;
        bool smooth;
        double value;
        BarGeometry::Span bar;
    };
    const Case cases[] = {
        // Ten pixels a segment; 2.5 snaps to 2.
        {"right", HSBarGauge::TypeCode, false, false, false, false, 2.5, {10, 20, 30, 60}},
        {"left", HSBarGauge::TypeCode, true, false, false, false, 2.5, {70, 20, 90, 60}},
        {"left, smooth", HSBarGauge::TypeCode, true, false, false, true, 2.5, {65, 20, 90, 60}},
        {"up", VSBarGauge::TypeCode, false, false, false, false, 2.5, {10, 80, 50, 100}},
        {"down", VSBarGauge::TypeCode, false, true, false, false, 2.5, {10, 20, 50, 40}},
        {"wedge up", VTBarGauge::TypeCode, false, false, false, false, 8.0, {10, 20, 50, 100}},
        // The centre is segment 4; a reversed bar still spans from the centre to the value.
        {"centre, right of it", HSBarGauge::TypeCode, false, false, true, false, 6.0, {50, 20, 70, 60}},
        {"centre, flipped", HSBarGauge::TypeCode, true, false, true, false, 6.0, {30, 20, 50, 60}},
        {"centre, up", VSBarGauge::TypeCode, false, false, true, false, 6.0, {10, 40, 50, 60}},
        {"centre, below", VSBarGauge::TypeCode, false, false, true, false, 2.0, {10, 60, 50, 70}},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<BarGauge> gauge = newBar(c.code);
        ASSERT_NE(gauge, nullptr);
        setFlips(*gauge, c.flipX, c.flipY);
        gauge->setFillFromCentre(c.centre);
        gauge->setSmooth(c.smooth);
        const BarGeometry::Span bar = at(*gauge, c.value).bar;
        EXPECT_EQ(bar.x0, c.bar.x0) << c.what;
        EXPECT_EQ(bar.y0, c.bar.y0) << c.what;
        EXPECT_EQ(bar.x1, c.bar.x1) << c.what;
        EXPECT_EQ(bar.y1, c.bar.y1) << c.what;
    }
    // The marker of a horizontal bar: 4 px wide at the value, 3 px beyond the top and bottom.
    const std::shared_ptr<BarGauge> marker = newBar(HSBarGauge::TypeCode);
    ASSERT_NE(marker, nullptr);
    marker->setSingleLineMode(true);
    setFlips(*marker, true, true);
    const BarGeometry::Span bar = at(*marker, 4.0).bar;
    EXPECT_EQ(bar.x0, 48);
    EXPECT_EQ(bar.x1, 52);
    EXPECT_EQ(bar.y0, 17);
    EXPECT_EQ(bar.y1, 63);
}

TEST_F(BarDrawingTest, CornersRoundOnlyOnASquareModeSquareBarWithARadiusAndNeitherFillMode)
{
    struct Case
    {
        std::uint16_t code;
        bool square;
        std::uint16_t radius;
        bool centre;
        bool line;
        bool rounded;
    };
    for (const Case c : {Case{VSBarGauge::TypeCode, true, 4, false, false, true}, Case{HSBarGauge::TypeCode, true, 4, false, false, true},
                         Case{VTBarGauge::TypeCode, true, 4, false, false, false},
                         Case{VSBarGauge::TypeCode, false, 4, false, false, false},
                         Case{VSBarGauge::TypeCode, true, 0, false, false, false},
                         Case{VSBarGauge::TypeCode, true, 4, true, false, false},
                         Case{VSBarGauge::TypeCode, true, 4, false, true, false}}) {
        const std::shared_ptr<BarGauge> gauge = newBar(c.code);
        ASSERT_NE(gauge, nullptr);
        gauge->setSquareMode(c.square);
        gauge->setValue(gauge->cornerRadius, c.radius);
        gauge->setFillFromCentre(c.centre);
        gauge->setSingleLineMode(c.line);
        const BarGeometry g = at(*gauge, 2.5);
        EXPECT_EQ(g.rounded, c.rounded) << c.code << ' ' << c.square << ' ' << c.radius << ' ' << c.centre << ' ' << c.line;
        if (c.rounded) {
            EXPECT_EQ(g.pointCount, 0U);
        } else {
            EXPECT_GT(g.pointCount, 0U);
        }
    }
}

TEST_F(BarDrawingTest, ADrawLeavesTheRenderersOriginAndClipAsItFoundThem)
{
    for (const std::uint16_t code : {VTBarGauge::TypeCode, HTBarGauge::TypeCode, VSBarGauge::TypeCode, HSBarGauge::TypeCode}) {
        const std::shared_ptr<BarGauge> gauge = newBar(code);
        ASSERT_NE(gauge, nullptr);
        for (const bool line : {false, true}) {
            gauge->setSingleLineMode(line);
            gauge->setPreviewValue(3.0);
            PixelBuffer buffer(120, 120);
            GaugeRenderer renderer(m_fonts);
            renderer.setAntiAlias(false);
            renderer.selectTargetBitmap(buffer);
            // Narrower than the gauge: what lies outside stays unpainted.
            renderer.setClip(wxRect(5, 7, 40, 50));
            renderer.setOrigin({10, 20});
            gauge->draw(renderer);
            EXPECT_EQ(renderer.origin(), wxPoint(10, 20)) << code;
            EXPECT_EQ(renderer.clip(), wxRect(5, 7, 40, 50)) << code;
            renderer.releaseTarget();
            // Nothing outside the clip.
            for (const auto& [x, y] : rendertest::inked(buffer))
                EXPECT_TRUE(x >= 5 && x < 45 && y >= 7 && y < 57) << code << ' ' << x << ',' << y;
        }
    }
}

} // namespace
