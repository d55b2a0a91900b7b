#include "gauges/setup_gaugecrosshair.h"

#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_checkmodel.h"
#include "model/setup_setupmodel.h"

#include "gauges/test_gaugekindsupport.h"
#include "support/test_channelcompanionfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::pixelOf;
using gaugetest::saveForViewing;
using rendertest::Pixels;

constexpr GaugeColour White{0xFF, 0xFF, 0xFF, 0xFF};
constexpr PixelBgr Ink{0xFF, 0xFF, 0xFF};

class CrossHairGaugeTest : public gaugetest::GaugeKindFixture
{
protected:
    std::shared_ptr<CrossHairGauge> crossHair(GaugeSize s = {40, 40})
    {
        addItem(CrossHairGauge::TypeCode, "Cross", {{0, 0}, s});
        const std::shared_ptr<CrossHairGauge> g = reloaded<CrossHairGauge>();
        if (g)
            g->setLineColour(White);
        return g;
    }
    void TearDown() override
    {
        GaugeKindFixture::TearDown();
        m_setup.reset();
    }
    kelm::GuardedPtr<Channel> numericChannel(const char* name)
    {
        m_setup->addChannel(6, kelm::String::fromUtf8(name));
        m_setup->unifiedChannelModel()->applyPendingChanges();
        return m_setup->findChannelByName(kelm::String::fromUtf8(name), ChannelFilterFlag::NumericOutput);
    }
    Pixels marker(CrossHairGauge& g, kelm::CrossHairType shape, std::uint16_t size, std::uint8_t thickness,
                  const std::string& name)
    {
        g.setValue(g.cursorShape, shape);
        g.setValue(g.cursorSize, size);
        g.setValue(g.cursorThickness, thickness);
        const PixelBuffer buffer = drawn(g, 40, 40);
        saveForViewing(buffer, "crosshair-" + name);
        return rendertest::pixelsWhere(buffer, [](PixelBgr p) { return p == Ink; });
    }
    kelm::RCPtr<kelm::Property> property(CrossHairGauge& g, const char* id)
    {
        kelm::FlatPropertyModel& list = g.properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row) {
            if (list.rowAt(row)->property->name().toUtf8() == id)
                return list.rowAt(row)->property;
        }
        return {};
    }

    // Before the setup is made, so that its channel list is this one.
    ScopedChannelCompanion m_companion;
};

TEST_F(CrossHairGaugeTest, ThePreviewPlacesTheMarkerBetweenTheEdges)
{
    const std::shared_ptr<CrossHairGauge> g = crossHair({40, 20});
    ASSERT_NE(g, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double x;
        double y;
        double minimum;
        double maximum;
        GaugePoint centre;
    } cases[] = {
        {50.0, 50.0, 0.0, 100.0, {20, 10}},
        {0.0, 0.0, 0.0, 100.0, {0, 0}},
        {100.0, 100.0, 0.0, 100.0, {40, 20}},
        {250.0, -5.0, 0.0, 100.0, {40, 0}},
        {33.0, 33.0, 0.0, 100.0, {13, 6}},
        // An empty range puts the marker on the minimum edge.
        {70.0, 70.0, 5.0, 5.0, {0, 0}},
        // A falling range runs from the maximum back to the minimum.
        {25.0, 75.0, 100.0, 0.0, {30, 5}},
        {nan, nan, 0.0, 100.0, {0, 0}},
        {50.0, 50.0, 0.0, nan, {0, 0}},
    };
    for (const Case& c : cases) {
        g->setValue(g->minimumX, c.minimum);
        g->setValue(g->maximumX, c.maximum);
        g->setValue(g->minimumY, c.minimum);
        g->setValue(g->maximumY, c.maximum);
        g->setPreviewX(c.x);
        g->setPreviewY(c.y);
        EXPECT_EQ(g->markerCentre(), c.centre) << c.x << " " << c.y << " in " << c.minimum << ".." << c.maximum;
    }
}

TEST_F(CrossHairGaugeTest, EachShapeDrawsItsMarker)
{
    const std::shared_ptr<CrossHairGauge> g = crossHair();
    ASSERT_NE(g, nullptr);
    // Centre (20, 20).
    using S = kelm::CrossHairType;
    EXPECT_EQ(marker(*g, S::SquareBlock, 5, 2, "square-block"), rendertest::box(18, 18, 22, 22));
    EXPECT_EQ(marker(*g, S::Plus, 5, 2, "plus"), [] {
        Pixels p = rendertest::box(19, 18, 20, 23);
        const Pixels across = rendertest::box(18, 19, 23, 20);
        p.insert(across.begin(), across.end());
        return p;
    }());
    const Pixels open = marker(*g, S::OpenPlus, 5, 2, "open-plus");
    Pixels arms = rendertest::box(19, 18, 20, 19);
    for (const Pixels& part : {rendertest::box(19, 22, 20, 23), rendertest::box(18, 19, 19, 20),
                               rendertest::box(22, 19, 23, 20)})
        arms.insert(part.begin(), part.end());
    EXPECT_EQ(open, arms);
    EXPECT_FALSE(open.contains({21, 21}));

    const Pixels times = marker(*g, S::Times, 5, 1, "times-1");
    for (int d = 0; d <= 5; ++d) {
        EXPECT_TRUE(times.contains({18 + d, 18 + d})) << d;
        EXPECT_TRUE(times.contains({18 + d, 23 - d})) << d;
    }
    EXPECT_LE(times.size(), 12U);
    const Pixels thick = marker(*g, S::Times, 5, 4, "times-4");
    EXPECT_GT(thick.size(), times.size());
    EXPECT_TRUE(thick.contains({19, 18}));
    EXPECT_TRUE(thick.contains({18, 19}));

    const Pixels square = marker(*g, S::Square, 6, 2, "square");
    EXPECT_TRUE(square.contains({17, 16}));
    EXPECT_FALSE(square.contains({20, 20}));
    const Pixels circle = marker(*g, S::Circle, 9, 1, "circle");
    EXPECT_FALSE(circle.empty());
    EXPECT_FALSE(circle.contains({20, 20}));
    EXPECT_TRUE(marker(*g, S::RoundBlock, 9, 1, "round-block").contains({20, 20}));
    // The target is the circle of its size with a small ring of the thickness inside it.
    const Pixels ring = marker(*g, S::Circle, 16, 2, "circle-16");
    const Pixels target = marker(*g, S::Target, 16, 2, "target");
    EXPECT_TRUE(std::includes(target.begin(), target.end(), ring.begin(), ring.end()));
    EXPECT_GT(target.size(), ring.size());
    EXPECT_FALSE(target.contains({20, 15}));
    EXPECT_TRUE(marker(*g, S::Diamond, 8, 1, "diamond").contains({20, 16}));
    // Brackets of arm 15 div 3 + 1 = 6 leave the middle of each side open.
    const Pixels corners = marker(*g, S::Corners, 15, 2, "corners");
    EXPECT_TRUE(corners.contains({13, 12}));
    EXPECT_TRUE(corners.contains({18, 12}));
    EXPECT_FALSE(corners.contains({20, 12}));
    EXPECT_FALSE(corners.contains({12, 20}));
    EXPECT_FALSE(corners.contains({20, 20}));
}

TEST_F(CrossHairGaugeTest, UnknownShapesAndMarkersAtTheEdgeStayInBounds)
{
    const std::shared_ptr<CrossHairGauge> g = crossHair();
    EXPECT_TRUE(marker(*g, static_cast<kelm::CrossHairType>(10), 5, 2, "unknown").empty());
    EXPECT_TRUE(marker(*g, static_cast<kelm::CrossHairType>(255), 5, 2, "unknown-255").empty());
    // A marker in the bottom left corner is cut at the buffer's edges.
    g->setPreviewX(0.0);
    g->setPreviewY(100.0);
    EXPECT_EQ(marker(*g, kelm::CrossHairType::SquareBlock, 30, 2, "corner"), rendertest::box(0, 25, 14, 39));
    // The largest sizes and thicknesses draw without fault, inside the buffer.
    for (const kelm::CrossHairType shape : {kelm::CrossHairType::SquareBlock, kelm::CrossHairType::Times,
                                            kelm::CrossHairType::Corners, kelm::CrossHairType::Diamond,
                                            kelm::CrossHairType::Target})
        marker(*g, shape, 65535, 255, "huge");
}

TEST_F(CrossHairGaugeTest, TheDescriptionNamesBothChannels)
{
    const std::shared_ptr<CrossHairGauge> g = crossHair();
    const kelm::GuardedPtr<Channel> rpm = numericChannel("RPM");
    const kelm::GuardedPtr<Channel> speed = numericChannel("Speed");
    ASSERT_NE(rpm.get(), nullptr);
    ASSERT_NE(speed.get(), nullptr);
    EXPECT_EQ(g->description().toUtf8(), "");
    g->setInputX(rpm);
    EXPECT_EQ(g->description().toUtf8(), "RPM");
    g->setInputY(speed);
    EXPECT_EQ(g->description().toUtf8(), "RPM vs Speed");
    g->setInputX({});
    EXPECT_EQ(g->description().toUtf8(), "Speed");
    EXPECT_EQ(g->item()->getReference(CrossHairGauge::InputYReference).get() != nullptr, true);
}

TEST_F(CrossHairGaugeTest, TheCheckWarnsOfEachMissingAxisInput)
{
    const std::shared_ptr<CrossHairGauge> g = crossHair();
    const auto texts = [&g] {
        PassiveSetupCheckModel checks;
        g->checkSetup(checks);
        std::vector<std::string> out;
        for (const auto& message : checks.messages()) {
            const std::string text = message.text.toUtf8();
            out.push_back(text.substr(text.rfind(": ") == std::string::npos ? 0 : text.rfind(": ") + 2));
        }
        return out;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"Missing Input X", "Missing Input Y"}));
    g->setInputY(numericChannel("Speed"));
    EXPECT_EQ(texts(), (std::vector<std::string>{"Missing Input X"}));
    g->setInputX(numericChannel("RPM"));
    EXPECT_TRUE(texts().empty());
}

TEST_F(CrossHairGaugeTest, AxisLimitsRoundToTenDecimalsAndPreviewsKeepEveryDigit)
{
    const std::shared_ptr<CrossHairGauge> g = crossHair();
    struct Case
    {
        const char* id;
        const char* text;
        double stored;
    } cases[] = {
        {"gauge/minimumValueX", "1.23456789012345", 1.2345678901},
        {"gauge/maximumValueX", "-0.00000000005", -0.0000000001},
        {"gauge/minimumValueY", "2.00000000004999", 2.0},
        {"gauge/maximumValueY", "1e300", 1e300},
    };
    for (const Case& c : cases) {
        const kelm::RCPtr<kelm::Property> p = property(*g, c.id);
        ASSERT_TRUE(p) << c.id;
        p->setValueText(kelm::String::fromUtf8(c.text));
    }
    EXPECT_DOUBLE_EQ(g->minimumX.value, 1.2345678901);
    EXPECT_DOUBLE_EQ(g->maximumX.value, -0.0000000001);
    EXPECT_DOUBLE_EQ(g->minimumY.value, 2.0);
    EXPECT_EQ(g->maximumY.value, 1e300);
    EXPECT_DOUBLE_EQ(g->item()->storedValueTP<double>(VID_X_AXIS_START).value_or(0.0), 1.2345678901);

    property(*g, "gauge/inputPreviewValueX")->setValueText(kelm::String(L"1.23456789012345"));
    EXPECT_EQ(g->previewX(), 1.23456789012345);
    property(*g, "gauge/inputPreviewValueY")->setValueText(kelm::String(L"-7.000000000001"));
    EXPECT_EQ(g->previewY(), -7.000000000001);
}

TEST_F(CrossHairGaugeTest, ANewCrossHairReloadsAsPlus)
{
    const std::shared_ptr<CrossHairGauge> g = added<CrossHairGauge>(CrossHairGauge::TypeCode, {{10, 10}, {40, 40}}, true);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->cursorShape.value, kelm::CrossHairType::Plus);
    const std::shared_ptr<CrossHairGauge> back = reloaded<CrossHairGauge>();
    EXPECT_EQ(back->cursorShape.value, kelm::CrossHairType::Plus);
    EXPECT_EQ(back->lineColour(), (GaugeColour{0x33, 0x33, 0x33, 0xFF}));
    EXPECT_EQ(back->size(), (GaugeSize{40, 40}));
    EXPECT_EQ(back->cursorSize.value, 5);
    EXPECT_EQ(back->cursorThickness.value, 2);
    EXPECT_EQ(back->markerCentre(), (GaugePoint{20, 20}));

    const std::shared_ptr<CrossHairGauge> plain = added<CrossHairGauge>(CrossHairGauge::TypeCode, {{0, 0}, {40, 40}});
    EXPECT_EQ(plain->cursorShape.value, kelm::CrossHairType::SquareBlock);
}

} // namespace
