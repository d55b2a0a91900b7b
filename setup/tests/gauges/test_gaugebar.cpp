// The bar gauges: the bar snapping to whole segments unless smooth, its direction under the
// flips, the centre fill, the single-line marker, the separators, the chamfered outline, the
// kind rows, and stored ranges the setters never make drawing within the gauge.
#include "gauges/setup_gaugebar.h"

#include "gauges/test_gaugekindsupport.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeKindFixture;
using gaugetest::pixelOf;

// Three opaque colours that differ from each other and from black, so comparing a pixel exactly
// tells outline, background and fill apart.
constexpr GaugeColour Line{200, 200, 200, 0xFF};
constexpr GaugeColour Background{0, 0, 180, 0xFF};
constexpr GaugeColour Fill{0, 200, 0, 0xFF};

// The tests look at a bar in two ways: geometryOf gives the computed rectangle, outline points and
// separators without drawing, while drawn and rowsOf give the pixels. Unless a test changes them,
// the bars run from 0 to 10 in segments of 1, so a bar 100 pixels long has 10 pixels to a segment.
class BarGaugeTest : public GaugeKindFixture
{
protected:
    std::shared_ptr<BarGauge> newBar(std::uint16_t code, GaugeSize size)
    {
        const auto gauge = added<BarGauge>(code, {{0, 0}, size});
        // A gauge that could not be made is returned as null, and the caller's ASSERT_NE reports
        // it.
        if (gauge) {
            gauge->setLineColour(Line);
            gauge->setBackgroundColour(Background);
            gauge->setFillColour(Fill);
        }
        return gauge;
    }
    static BarGeometry geometryOf(const BarGauge& gauge, double value, wxPoint at = {0, 0})
    {
        // The result is in the coordinates of at, which is the gauge's top left corner. The bar's
        // x1 and y1 are one past its last pixel.
        return BarGeometry::build(gauge, at, value);
    }
    // The rows of one column that hold the colour.
    static std::vector<int> rowsOf(const PixelBuffer& buffer, int x, GaugeColour colour)
    {
        std::vector<int> rows;
        for (int y = 0; y < buffer.height(); ++y) {
            // Only an exact match counts, so a row covered by the outline is in neither the fill's
            // list nor the background's.
            if (buffer.at(x, y) == pixelOf(colour))
                rows.push_back(y);
        }
        return rows;
    }
    static std::vector<int> range(int from, int to)
    {
        // Holds from but not to, like the bar's own edges: range(60, 100) is rows 60 to 99.
        std::vector<int> all;
        for (int i = from; i < to; ++i)
            all.push_back(i);
        return all;
    }
};

TEST_F(BarGaugeTest, AVerticalBarFillsWholeSegmentsFromTheBottomAndFromTheTopWhenFlipped)
{
    const std::shared_ptr<BarGauge> gauge = newBar(VSBarGauge::TypeCode, {40, 100});
    ASSERT_NE(gauge, nullptr);
    // Square mode leaves the start end's corner uncut, and without separators no lines cross the
    // bar, so column 20 shows background and fill only.
    gauge->setSquareMode(true);
    gauge->setSeparators(false);
    gauge->setPreviewValue(4.5);
    // The buffer is 10 pixels larger than the gauge each way, which leaves room for the outline's
    // far edge on row 100.
    const PixelBuffer stepped = drawn(*gauge, 50, 110);
    gaugetest::saveForViewing(stepped, "bargauge-vertical-4.5");
    EXPECT_EQ(rowsOf(stepped, 20, Fill), range(60, 100)) << "exactly 4 segments of 10 pixels";
    // Row 0 belongs to the top outline, so the background starts at row 1.
    EXPECT_EQ(rowsOf(stepped, 20, Background), range(1, 60));

    gauge->setSmooth(true);
    // Smooth, 4.5 is not cut down to 4: 45 pixels are filled and the bar starts at 100 - 45 = 55.
    EXPECT_EQ(rowsOf(drawn(*gauge, 50, 110), 20, Fill), range(55, 100)) << "4.5 segments";

    gauge->setSmooth(false);
    gauge->setFlipY(true);
    const PixelBuffer flipped = drawn(*gauge, 50, 110);
    gaugetest::saveForViewing(flipped, "bargauge-vertical-flipy-4.5");
    EXPECT_EQ(rowsOf(flipped, 20, Fill), range(1, 40)) << "below the top outline";
    // The geometry starts at 0 although the first filled row is 1, because the outline is drawn
    // over the bar's edge and is not taken off its rectangle.
    EXPECT_EQ(geometryOf(*gauge, 4.5).bar.y0, 0);
    EXPECT_EQ(geometryOf(*gauge, 4.5).bar.y1, 40);
}

TEST_F(BarGaugeTest, AHorizontalBarGrowsRightwardsAndLeftwardsWhenFlipped)
{
    const std::shared_ptr<BarGauge> gauge = newBar(HSBarGauge::TypeCode, {100, 40});
    ASSERT_NE(gauge, nullptr);
    // 2.7 snaps down to 2 segments, 20 pixels from the left. Flipped, the same 20 pixels are
    // measured from the right edge, from 80 to 100.
    const BarGeometry plain = geometryOf(*gauge, 2.7);
    EXPECT_EQ(plain.bar.x0, 0);
    EXPECT_EQ(plain.bar.x1, 20);
    gauge->setFlipX(true);
    const BarGeometry flipped = geometryOf(*gauge, 2.7);
    EXPECT_EQ(flipped.bar.x0, 80);
    EXPECT_EQ(flipped.bar.x1, 100);
}

TEST_F(BarGaugeTest, FillFromCentreDrawsBetweenTheMiddleSegmentAndTheValue)
{
    const std::shared_ptr<BarGauge> gauge = newBar(HSBarGauge::TypeCode, {100, 40});
    ASSERT_NE(gauge, nullptr);
    gauge->setFillFromCentre(true);
    struct Case
    {
        bool smooth;
        double value;
        int x0;
        int x1;
    };
    // Segment k starts at 10 k; an empty bar has no width.
    for (const Case c : {Case{false, 4.5, 0, 0}, Case{false, 5.0, 50, 50}, Case{false, 5.5, 50, 50}, Case{false, 6.0, 50, 60},
                         Case{false, 3.0, 40, 50}, Case{false, 0.0, 0, 50}, Case{true, 3.0, 30, 50},
                         Case{true, 7.5, 50, 75}}) {
        // Set in every round, since the gauge is shared and would keep the mode of the case
        // before.
        gauge->setSmooth(c.smooth);
        const BarGeometry g = geometryOf(*gauge, c.value);
        EXPECT_EQ(g.bar.x0, c.x0) << c.smooth << ' ' << c.value;
        EXPECT_EQ(g.bar.x1, c.x1) << c.smooth << ' ' << c.value;
    }
    // A centred vertical bar from -50 to 50: 30 steps above the start fills steps 31 to 50.
    const std::shared_ptr<BarGauge> vertical = newBar(VSBarGauge::TypeCode, {40, 100});
    ASSERT_NE(vertical, nullptr);
    vertical->setFillFromCentre(true);
    vertical->setStartValue(-50.0);
    vertical->setEndValue(50.0);
    // The range of 100 in steps of 1 puts one step on each pixel. Rows count downwards, so a step
    // n above the start lies at 100 - n: -20 is step 30, and the bar runs from row 50 to row 69.
    const BarGeometry below = geometryOf(*vertical, -20.0);
    EXPECT_EQ(below.bar.y0, 100 - 50);
    EXPECT_EQ(below.bar.y1, 100 - 31);
    // 20 is 70 steps above the start, so the bar covers 50 to 70, which is rows 30 to 49.
    const BarGeometry above = geometryOf(*vertical, 20.0);
    EXPECT_EQ(above.bar.y0, 100 - 70);
    EXPECT_EQ(above.bar.y1, 100 - 50);
}

TEST_F(BarGaugeTest, TheSingleLineMarkerIsFourPixelsHighAndSticksOutThreeOnEachSide)
{
    const std::shared_ptr<BarGauge> gauge = newBar(VSBarGauge::TypeCode, {40, 100});
    ASSERT_NE(gauge, nullptr);
    // Moved away from the corner so that the three pixels to the left of the gauge still fall
    // inside the buffer.
    gauge->setLeft(10);
    gauge->setTop(10);
    gauge->setSingleLineMode(true);
    gauge->setPreviewValue(5.0);
    const PixelBuffer buffer = drawn(*gauge, 60, 120, {10, 10});
    gaugetest::saveForViewing(buffer, "bargauge-single-line");
    // From y 10 + 100 - 50 - 2 = 58 to 61, from x 7 to 52.
    EXPECT_EQ(rowsOf(buffer, 7, Fill), range(58, 62));
    EXPECT_EQ(rowsOf(buffer, 52, Fill), range(58, 62));
    EXPECT_TRUE(rowsOf(buffer, 6, Fill).empty());
    EXPECT_TRUE(rowsOf(buffer, 53, Fill).empty());
    // The flips do not move it.
    gauge->setFlipY(true);
    const BarGeometry flipped = geometryOf(*gauge, 5.0, {10, 10});
    EXPECT_EQ(flipped.bar.y0, 58);
    EXPECT_EQ(flipped.bar.y1, 62);
    EXPECT_EQ(flipped.bar.x0, 7);
    EXPECT_EQ(flipped.bar.x1, 53);
}

TEST_F(BarGaugeTest, SeparatorsLieBetweenSegmentsAndNarrowDownATriangularBar)
{
    const std::shared_ptr<BarGauge> square = newBar(VSBarGauge::TypeCode, {40, 100});
    const std::shared_ptr<BarGauge> wedge = newBar(VTBarGauge::TypeCode, {40, 100});
    ASSERT_NE(square, nullptr);
    ASSERT_NE(wedge, nullptr);
    std::vector<int> rows;
    // Each line runs from the right edge to the left, at 100 - 10 k for the boundary k. The value
    // passed has no part in it.
    for (const auto& [from, to] : geometryOf(*square, 0.0).separatorLines()) {
        EXPECT_EQ(from.y, to.y);
        EXPECT_EQ(from.x, 40);
        EXPECT_EQ(to.x, 0);
        rows.push_back(from.y);
    }
    EXPECT_EQ(rows, (std::vector<int>{90, 80, 70, 60, 50, 40, 30, 20, 10})) << "at 1 to 9, none at 0 or 10";

    // The wedge's straight side is at x 0 and its slope runs to the full width of 40 at the top.
    // At row 90 the slope is 4 wide and at row 10 it is 36; the lines start one pixel inside, at 3
    // and 35.
    const auto lines = geometryOf(*wedge, 0.0).separatorLines();
    ASSERT_EQ(lines.size(), 9U);
    EXPECT_EQ(lines.front().first, wxPoint(3, 90)) << "the wedge is narrow near the bottom";
    EXPECT_EQ(lines.back().first, wxPoint(35, 10));
    // Mirrored, x becomes 40 - x: the start 3 turns into 37 and the straight side moves from 0 to
    // 40.
    wedge->setFlipX(true);
    const auto mirrored = geometryOf(*wedge, 0.0).separatorLines();
    EXPECT_EQ(mirrored.front().first, wxPoint(37, 90));
    EXPECT_EQ(mirrored.front().second, wxPoint(40, 90));

    // A segment as long as the range has none.
    square->setGraticuleSize(10.0);
    EXPECT_TRUE(geometryOf(*square, 0.0).separatorLines().empty());
}

TEST_F(BarGaugeTest, TheSquareBarsStartEndCornerIsCutAndMirroredWithTheFlips)
{
    const std::shared_ptr<BarGauge> gauge = newBar(VSBarGauge::TypeCode, {40, 100});
    ASSERT_NE(gauge, nullptr);
    BarGeometry g = geometryOf(*gauge, 0.0);
    // The cut replaces one corner by two points, which makes six with the first point repeated or
    // not counted as the geometry stores them; square mode below has four.
    ASSERT_EQ(g.pointCount, 6U);
    EXPECT_EQ(g.points[3], wxPoint(40, 95)) << "half a segment up the right edge";
    EXPECT_EQ(g.points[4], wxPoint(20, 100)) << "half the width along the bottom";
    gauge->setFlipY(true);
    g = geometryOf(*gauge, 0.0);
    // The flip turns y into 100 - y, so 95 becomes 5 and 100 becomes 0, while x stays.
    EXPECT_EQ(g.points[3], wxPoint(40, 5));
    EXPECT_EQ(g.points[4], wxPoint(20, 0));
    gauge->setSquareMode(true);
    EXPECT_EQ(geometryOf(*gauge, 0.0).pointCount, 4U);
    // Rounded only with a radius in square mode, and then smooth.
    gauge->setValue(gauge->cornerRadius, std::uint16_t{6});
    g = geometryOf(*gauge, 4.5);
    EXPECT_TRUE(g.rounded);
    EXPECT_EQ(g.pointCount, 0U);
    // Smooth was never switched on here, and a stepped bar would be 40 long. The length is
    // compared, not the edges, because the bar is still flipped.
    EXPECT_EQ(g.bar.y1 - g.bar.y0, 45) << "a rounded bar moves smoothly";
    gaugetest::saveForViewing(drawn(*gauge, 50, 110), "bargauge-rounded");
}

TEST_F(BarGaugeTest, AnEmptyRangeDrawsAsARangeOfOne)
{
    const std::shared_ptr<BarGauge> gauge = newBar(HSBarGauge::TypeCode, {100, 40});
    ASSERT_NE(gauge, nullptr);
    // Start and end are written to the item and read back by load, which gets an empty range into
    // the gauge without its setters.
    gauge->item()->insertValueT(VID_MIN, 5.0);
    gauge->item()->insertValueT(VID_MAX, 5.0);
    gauge->item()->insertValueT(VID_GRATICULE_SIZE, 0.25);
    gauge->load();
    // With the range taken as 1, 5.5 lies half way, at 50 of 100 pixels. That is two whole
    // segments of 0.25, so snapping does not move it.
    const BarGeometry g = geometryOf(*gauge, 5.5);
    EXPECT_EQ(g.range, 1.0);
    EXPECT_EQ(g.bar.x1, 50);
    // Segments of 0.25 would have three boundaries in a range of 1, yet an empty stored range gets
    // no separators.
    EXPECT_TRUE(g.separatorLines().empty());
}

TEST_F(BarGaugeTest, KindRowsFollowTheShapeAndTheDisplaysCapabilities)
{
    const std::shared_ptr<BarGauge> wedge = newBar(HTBarGauge::TypeCode, {100, 40});
    const std::shared_ptr<BarGauge> square = newBar(VSBarGauge::TypeCode, {40, 100});
    ASSERT_NE(wedge, nullptr);
    ASSERT_NE(square, nullptr);
    // Asks the gauge for its list on each call, so a change to the display definition shows in the
    // next set of names without making a new gauge.
    const auto names = [](BarGauge& gauge) {
        std::set<std::string> found;
        kelm::FlatPropertyModel& list = gauge.properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            found.insert(list.rowAt(row)->property->name().toUtf8());
        return found;
    };
    const std::set<std::string> common{"gauge/startValue",      "gauge/endValue",   "gauge/segmentSize",
                                       "gauge/lineColour",      "gauge/fillColour", "gauge/backgroundColour",
                                       "gauge/inputPreviewValue", "gauge/separatorsBetweenBars"};
    const std::set<std::string> squareOnly{"gauge/cornerRadius", "gauge/fillBarFromCenterVertical",
                                           "gauge/singleLineMode", "gauge/squareMode"};
    // These loops test for single names and leave further rows open; the rows a shape must not
    // have are tested by name as well.
    for (const std::string& row : common) {
        EXPECT_TRUE(names(*wedge).contains(row)) << row;
        EXPECT_TRUE(names(*square).contains(row)) << row;
    }
    for (const std::string& row : squareOnly) {
        EXPECT_FALSE(names(*wedge).contains(row)) << row;
        EXPECT_TRUE(names(*square).contains(row)) << row;
    }
    EXPECT_FALSE(names(*square).contains("gauge/smoothPosition"));
    EXPECT_FALSE(names(*square).contains("gauge/flipX"));
    // Both gauges exist already when the capabilities change, and their rows have to follow. Wedge
    // and square bars gain the same three.
    definition().hasSmoothBarPosition = true;
    definition().hasBarFlip = true;
    for (const char* row : {"gauge/smoothPosition", "gauge/flipX", "gauge/flipY"}) {
        EXPECT_TRUE(names(*wedge).contains(row)) << row;
        EXPECT_TRUE(names(*square).contains(row)) << row;
    }
}

TEST_F(BarGaugeTest, NewBarsTakeTheDrawnRectangle)
{
    // Added directly and not through newBar, which would replace the creation colours; the fill
    // colour below is therefore the default one.
    const auto horizontal = added<BarGauge>(HSBarGauge::TypeCode, {{0, 0}, {100, 40}}, true);
    ASSERT_NE(horizontal, nullptr);
    EXPECT_EQ(horizontal->rectangle(), (GaugeRect{{0, 0}, {100, 40}}));
    EXPECT_EQ(horizontal->fillColour(), (GaugeColour{51, 221, 51, 0xFF}));
    // A vertical bar narrow for its height keeps its width.
    const auto vertical = added<BarGauge>(VTBarGauge::TypeCode, {{0, 0}, {40, 100}}, true);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->rectangle(), (GaugeRect{{0, 0}, {40, 100}}));
    EXPECT_EQ(vertical->classId().toUtf8(), "gaugeClass/VTBar");
    // The icon's name is built from the direction and shape, with the size suffix passed in put
    // before the extension.
    EXPECT_EQ(vertical->icon(kelm::String(L"-16")).toUtf8(), "gauge-bar-vt-16.png");
    EXPECT_EQ(horizontal->svgIcon().toUtf8(), "gauge-bar-hs.svg");
    EXPECT_EQ(vertical->defaultSize(), (GaugeSize{40, 100}));
    EXPECT_EQ(horizontal->defaultSize(), (GaugeSize{100, 40}));
}

TEST_F(BarGaugeTest, StoredRangesTheSettersNeverMakeDrawAnEmptyBarInsideTheGauge)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double start;
        double end;
        double segment;
        double value;
        bool singleLine;
    };
    // The cases cover a reversed range, a segment of zero, below zero or not a number, limits and
    // values that are not numbers, far too many segments, and values far outside the range. Some
    // repeat with the single-line marker.
    const Case cases[] = {
        {10, 0, 1, 5, false},    {0, 10, 0, 5, false},        {0, 10, -1, 5, false},  {nan, 10, 1, 5, false},
        {0, nan, 1, 5, false},   {0, 1e12, 1e-6, 5, false},   {0, 10, 1, nan, false}, {0, 10, 1, 1e30, false},
        {0, 10, 1, -1e30, true}, {0, 10, nan, 5, false},      {10, 0, 1, 5, true},    {0, 10, 1, nan, true},
    };
    for (const std::uint16_t code : {VTBarGauge::TypeCode, HTBarGauge::TypeCode, VSBarGauge::TypeCode, HSBarGauge::TypeCode}) {
        const std::shared_ptr<BarGauge> gauge = newBar(code, {40, 40});
        ASSERT_NE(gauge, nullptr);
        gauge->setLeft(20);
        gauge->setTop(20);
        for (const Case& c : cases) {
            // All four are written in each round, so nothing of the case before remains, and load
            // must follow before they count. The preview value is set on the gauge itself, after
            // the load.
            gauge->item()->insertValueT(VID_MIN, c.start);
            gauge->item()->insertValueT(VID_MAX, c.end);
            gauge->item()->insertValueT(VID_GRATICULE_SIZE, c.segment);
            gauge->item()->insertValueT<std::uint8_t>(VID_GAUGE_NO_FILL, c.singleLine ? 1 : 0);
            gauge->load();
            gauge->setPreviewValue(c.value);
            const BarGeometry g = geometryOf(*gauge, c.value, {20, 20});
            // A segment that is not a number fails the comparison with 0 and so counts as invalid
            // too.
            const bool valid = std::isfinite(c.start) && std::isfinite(c.end) && c.end > c.start && c.segment > 0;
            // Invalid cases stop at the first operand, so nothing is divided by zero. A range of
            // 1e12 in segments of 1e-6 would be 1e18 segments, far above the 5000 up to which
            // separators are drawn.
            const bool scaled = valid && (c.end - c.start) / c.segment <= 5000;
            if (!scaled) {
                EXPECT_TRUE(g.separatorLines().empty()) << code << ' ' << c.start << ' ' << c.end << ' ' << c.segment;
            }
            // Declared outside the macro so that the checks after it can read the drawing. The
            // gauge covers 20 to 60, which leaves a margin where stray pixels would show.
            PixelBuffer buffer(80, 80);
            EXPECT_NO_THROW(buffer = drawn(*gauge, 80, 80, {20, 20})) << code;
            // The outline's far edge and the marker's three pixels are the most a bar reaches.
            for (const auto& [x, y] : rendertest::inked(buffer)) {
                // 20 - 3 = 17 and 60 + 3 = 63.
                EXPECT_TRUE(x >= 17 && x <= 63 && y >= 17 && y <= 63) << code << ' ' << x << ',' << y;
            }
            // Column 30 lies inside the gauge. A bad range or value must leave it without fill,
            // except for the marker, which may still be drawn. A value of 1e30 is finite on a good
            // range, so it may fill the bar.
            if (!std::isfinite(c.value) || !valid) {
                EXPECT_TRUE(rowsOf(buffer, 30, Fill).empty() || c.singleLine) << code << ' ' << c.start;
            }
        }
    }
    // A zero-sized gauge draws within its corner.
    const std::shared_ptr<BarGauge> empty = newBar(VSBarGauge::TypeCode, {40, 40});
    ASSERT_NE(empty, nullptr);
    // Width and height of 0 are stored directly and loaded. Only the absence of an exception is
    // tested, for a size that leaves no pixels to share among the segments.
    empty->item()->insertValueT<std::int16_t>(VID_SIZEX, 0);
    empty->item()->insertValueT<std::int16_t>(VID_SIZEY, 0);
    empty->load();
    EXPECT_NO_THROW(drawn(*empty, 20, 20, {5, 5}));
}

} // namespace
