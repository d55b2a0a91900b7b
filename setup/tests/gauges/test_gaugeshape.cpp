// The shape gauge: the creation rectangle, the marker's outline, rotation and gradients drawn
// through the path engine, and the shape choice switching the gradient off in its own step.
#include "gauges/setup_gaugeshape.h"

#include "gauges/test_gaugekindsupport.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <agg_path_storage.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeKindFixture;
using gaugetest::pixelOf;

std::vector<agg::point_d> verticesOf(agg::path_storage& path)
{
    std::vector<agg::point_d> points;
    path.rewind(0);
    double x = 0;
    double y = 0;
    unsigned command = 0;
    while (!agg::is_stop(command = path.vertex(&x, &y))) {
        if (agg::is_vertex(command))
            points.emplace_back(x, y);
    }
    return points;
}

struct Extent
{
    double left = 1e9;
    double top = 1e9;
    double right = -1e9;
    double bottom = -1e9;
};

Extent extentOf(const std::vector<agg::point_d>& points)
{
    Extent e;
    for (const agg::point_d& p : points) {
        e.left = std::min(e.left, p.x);
        e.top = std::min(e.top, p.y);
        e.right = std::max(e.right, p.x);
        e.bottom = std::max(e.bottom, p.y);
    }
    return e;
}

class ShapeGaugeTest : public GaugeKindFixture
{
protected:
    std::shared_ptr<ShapeGauge> newShape(GaugeRect r = {{0, 0}, {80, 80}})
    {
        return added<ShapeGauge>(ShapeGauge::TypeCode, r);
    }
};

TEST_F(ShapeGaugeTest, ANewShapeIsAThickRectangleInThePagesColours)
{
    const std::shared_ptr<ShapeGauge> gauge = newShape();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->size(), (GaugeSize{80, 80}));
    EXPECT_EQ(gauge->shape.value, ShapeGauge::Rectangle);
    EXPECT_EQ(gauge->thickness.value, kelm::ShapeGaugeThickness::Thick);
    EXPECT_FALSE(gauge->gradientOn.value);
    EXPECT_EQ(gauge->lineColour.value, m_page->defaults().line);
    EXPECT_EQ(gauge->fillColour.value, m_page->defaults().fill);
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_SHAPE), ShapeGauge::Rectangle);
}

TEST_F(ShapeGaugeTest, CreationDefaultsTakeTheRectangleAndSurviveAReload)
{
    const auto gauge = added<ShapeGauge>(ShapeGauge::TypeCode, {{0, 0}, {100, 50}}, true);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->rectangle(), (GaugeRect{{0, 0}, {100, 50}}));
    EXPECT_EQ(gauge->lineColour.value, (GaugeColour{51, 51, 51, 0xFF}));
    EXPECT_EQ(gauge->fillColour.value, (GaugeColour{51, 255, 51, 0xFF}));
    const auto again = reloaded<ShapeGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->rectangle(), (GaugeRect{{0, 0}, {100, 50}}));
    EXPECT_EQ(again->fillColour.value, (GaugeColour{51, 255, 51, 0xFF}));
}

TEST_F(ShapeGaugeTest, TheMarkerPointsUpWithAHeadOfItsWidthTimesTheAspect)
{
    const std::shared_ptr<ShapeGauge> gauge = newShape();
    ASSERT_NE(gauge, nullptr);
    definition().hasShapeMarkers = true;
    gauge->setShapeType(ShapeGauge::Marker);
    agg::path_storage path;
    gauge->buildShapePath(path, 40, 100);
    const std::vector<agg::point_d> points = verticesOf(path);
    ASSERT_EQ(points.size(), 5U);
    EXPECT_DOUBLE_EQ(points[1].x, 0.0);
    EXPECT_DOUBLE_EQ(points[1].y, -50.0);
    EXPECT_DOUBLE_EQ(points[0].y, -35.0) << "the head is 15 pixels tall";
    EXPECT_DOUBLE_EQ(points[0].x, -15.0);
    EXPECT_DOUBLE_EQ(points[3].y, 50.0);

    // Rounded corners stay within the same outline.
    gauge->setValue(gauge->cornerRadius, std::uint16_t{4});
    gauge->buildShapePath(path, 40, 100);
    const Extent rounded = extentOf(verticesOf(path));
    EXPECT_GE(rounded.top, -50.0);
    EXPECT_LE(rounded.bottom, 50.0);
    EXPECT_GE(rounded.left, -15.0);
}

TEST_F(ShapeGaugeTest, AMarkerInOneColourIsFilledWithoutAStroke)
{
    const std::shared_ptr<ShapeGauge> gauge = newShape({{0, 0}, {20, 40}});
    ASSERT_NE(gauge, nullptr);
    gauge->setShapeType(ShapeGauge::Marker);
    gauge->setValue(gauge->shapeWidthPercent, 50.0);
    const GaugeColour colour{200, 0, 0, 0xFF};
    gauge->setValue(gauge->lineColour, colour);
    gauge->setValue(gauge->fillColour, colour);
    const PixelBuffer same = drawn(*gauge, 30, 50);
    gauge->setValue(gauge->lineColour, GaugeColour{201, 0, 0, 0xFF});
    const PixelBuffer stroked = drawn(*gauge, 30, 50);
    gaugetest::saveForViewing(stroked, "shapegauge-marker");
    // The stroke widens the shape by half the pen on every side.
    EXPECT_LT(rendertest::inked(same).size(), rendertest::inked(stroked).size());
    EXPECT_EQ(same.at(10, 30), pixelOf(colour));
}

TEST_F(ShapeGaugeTest, ARightAngleTurnsABarUpright)
{
    const std::shared_ptr<ShapeGauge> gauge = newShape({{0, 0}, {100, 20}});
    ASSERT_NE(gauge, nullptr);
    gauge->setValue(gauge->thickness, kelm::ShapeGaugeThickness::Thin);
    gauge->setValue(gauge->angleDegrees, 90.0);
    const PixelBuffer buffer = drawn(*gauge, 100, 110, {0, 45});
    gaugetest::saveForViewing(buffer, "shapegauge-rotated");
    int left = INT_MAX;
    int right = INT_MIN;
    int top = INT_MAX;
    int bottom = INT_MIN;
    for (const auto& [x, y] : rendertest::inked(buffer)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // About 20 wide and 100 tall around the centre (50, 55).
    EXPECT_NEAR((left + right) / 2.0, 50.0, 1.0);
    EXPECT_NEAR(right - left, 20.0, 2.0);
    EXPECT_LE(top, 6);
    EXPECT_GE(bottom, 103);
}

TEST_F(ShapeGaugeTest, GradientsRunFromTheStartColourInTheirDirection)
{
    const std::shared_ptr<ShapeGauge> gauge = newShape({{0, 0}, {40, 40}});
    ASSERT_NE(gauge, nullptr);
    gauge->setValue(gauge->gradientStart, GaugeColour{255, 0, 0, 0xFF});
    gauge->setValue(gauge->gradientEnd, GaugeColour{0, 0, 255, 0xFF});
    gauge->setGradientFill(true);
    EXPECT_EQ(lastStep(), "Enable Gradient Fill");
    struct Case
    {
        std::uint8_t shape;
        double angle;
    };
    // The renderer's gradient rectangle and the path engine's gradient agree on direction 2.
    for (const Case c : {Case{ShapeGauge::Rectangle, 0.0}, Case{ShapeGauge::Ellipse, 0.0}, Case{ShapeGauge::Rectangle, 360.0}}) {
        if (gauge->shape.value != c.shape)
            gauge->setShapeType(c.shape);
        gauge->setGradientFill(true);
        gauge->setValue(gauge->angleDegrees, c.angle);
        gauge->setValue(gauge->gradientDirection, kelm::Direction::Up);
        const PixelBuffer buffer = drawn(*gauge, 40, 40);
        const PixelBgr bottom = buffer.at(20, 35);
        const PixelBgr top = buffer.at(20, 4);
        EXPECT_GT(bottom.red, bottom.blue) << int(c.shape) << ' ' << c.angle;
        EXPECT_GT(top.blue, top.red) << int(c.shape) << ' ' << c.angle;
        if (c.shape == ShapeGauge::Ellipse)
            gaugetest::saveForViewing(buffer, "shapegauge-ellipse-gradient-up");
    }
    // Equal colours give one flat colour.
    gauge->setValue(gauge->gradientEnd, GaugeColour{255, 0, 0, 0xFF});
    const PixelBuffer flat = drawn(*gauge, 40, 40);
    EXPECT_EQ(flat.at(20, 8), flat.at(20, 32));
}

TEST_F(ShapeGaugeTest, ChoosingEllipseSwitchesTheGradientOffInTheSameStep)
{
    const std::shared_ptr<ShapeGauge> gauge = newShape();
    ASSERT_NE(gauge, nullptr);
    gauge->setGradientFill(true);
    const std::int32_t steps = m_history.undoPosition();
    gauge->setShapeType(ShapeGauge::Ellipse);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Set Shape Type");
    EXPECT_FALSE(gauge->gradientOn.value);
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_GRADIENT_FILL_ACTIVE), 0);
    EXPECT_EQ(gauge->description().toUtf8(), "Ellipse");
    m_history.undo();
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_GRADIENT_FILL_ACTIVE), 1);
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_SHAPE), ShapeGauge::Rectangle);
}

TEST_F(ShapeGaugeTest, MarkerRowsAndTheAngleFollowTheShapeAndTheDisplay)
{
    const std::shared_ptr<ShapeGauge> gauge = newShape();
    ASSERT_NE(gauge, nullptr);
    const auto names = [&] {
        std::set<std::string> found;
        kelm::FlatPropertyModel& list = gauge->properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            found.insert(list.rowAt(row)->property->name().toUtf8());
        return found;
    };
    struct Case
    {
        bool rotated;
        std::uint8_t shape;
        bool markerRows;
    };
    for (const Case c : {Case{false, ShapeGauge::Rectangle, false}, Case{true, ShapeGauge::Rectangle, false},
                         Case{true, ShapeGauge::Marker, true}}) {
        definition().hasRotatedShapes = c.rotated;
        gauge->setShapeType(c.shape);
        const std::set<std::string> found = names();
        EXPECT_EQ(found.count("gauge/angleDegrees"), c.rotated ? 1U : 0U) << c.rotated;
        EXPECT_EQ(found.count("gauge/arrowAspectRatio"), c.markerRows ? 1U : 0U) << int(c.shape);
        EXPECT_EQ(found.count("gauge/shapeWidthPercent"), c.markerRows ? 1U : 0U) << int(c.shape);
        EXPECT_EQ(found.count("gauge/Shape/shape"), 1U);
    }
}

TEST_F(ShapeGaugeTest, SizesOfZeroDrawNothingAndDoNotFail)
{
    const std::shared_ptr<ShapeGauge> gauge = newShape();
    ASSERT_NE(gauge, nullptr);
    gauge->setShapeType(ShapeGauge::Marker);
    gauge->setSizeQuietly(0, 0);
    EXPECT_TRUE(rendertest::inked(drawn(*gauge, 20, 20)).empty());
    agg::path_storage path;
    gauge->buildShapePath(path, 0, 0);
    for (const agg::point_d& p : verticesOf(path))
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST_F(ShapeGaugeTest, TheMarkerIsOfferedOnlyWhereTheDisplayDrawsIt)
{
    for (const bool markers : {false, true}) {
        definition().hasShapeMarkers = markers;
        const std::shared_ptr<ShapeGauge> gauge = newShape();
        ASSERT_NE(gauge, nullptr);
        // Looked up each time: a change of shape rebuilds the rows.
        const auto shapeRowOf = [&] {
            kelm::RCPtr<kelm::Property> found;
            kelm::FlatPropertyModel& list = gauge->properties().flatList();
            for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
                if (list.rowAt(row)->property->name().toUtf8() == "gauge/Shape/shape")
                    found = list.rowAt(row)->property;
            return found;
        };
        kelm::RCPtr<kelm::Property> shapeRow = shapeRowOf();
        ASSERT_NE(shapeRow.get(), nullptr) << markers;
        try {
            shapeRow->setValueText(kelm::String(L"Marker"));
        } catch (const std::exception&) {
            // A text the choice does not offer may be refused loudly; the shape must stay.
        }
        EXPECT_EQ(gauge->shape.value, markers ? ShapeGauge::Marker : ShapeGauge::Rectangle) << markers;
        EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_SHAPE), markers ? ShapeGauge::Marker : ShapeGauge::Rectangle)
            << markers;
        shapeRow = shapeRowOf();
        ASSERT_NE(shapeRow.get(), nullptr) << markers;
        shapeRow->setValueText(kelm::String(L"Ellipse"));
        EXPECT_EQ(gauge->shape.value, ShapeGauge::Ellipse) << markers;
    }
}

} // namespace
