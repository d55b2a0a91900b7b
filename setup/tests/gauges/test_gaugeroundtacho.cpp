// The round tacho gauge: what a new one looks like, its square size, the label settings and
// their writes, the preview slider's range, the snapped needle, the rotated dial, and items
// holding ranges the editor never writes.
#include "gauges/setup_gaugeroundtacho.h"

#include "document/setup_checkmodel.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_numberformat.h"
#include "gauges/setup_roundtachodial.h"
#include "graphics/setup_pixelbuffer.h"

#include "fonts/test_fontconfigscope.h"
#include "gauges/test_gaugekindsupport.h"
#include "gauges/test_renderersupport.h"

#include "data/kelm_gaugefont.h"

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
constexpr GaugeColour TickColour{0x33, 0x33, 0x33, 0xFF};
constexpr GaugeColour FaceColour{0x33, 0xDD, 0x33, 0xFF};
constexpr GaugeColour Black{0x00, 0x00, 0x00, 0xFF};
constexpr GaugeColour White{0xFF, 0xFF, 0xFF, 0xFF};
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

class RoundTachoGaugeTest : public gaugetest::GaugeKindFixture
{
protected:
    std::shared_ptr<RoundTachoGauge> newTacho(int side = 200)
    {
        auto gauge = added<RoundTachoGauge>(RoundTachoGauge::TypeCode, {{0, 0}, {side, side}}, true);
        EXPECT_NE(gauge, nullptr);
        if (gauge) {
            gauge->setLabelFont(kelm::GaugeFont(L"DejaVu Sans", 10));
            gauge->setLabelColour(White);
        }
        return gauge;
    }
    // Pixels of the colour in column x between rows y1 and y2.
    static int runInColumn(const PixelBuffer& buffer, int x, int y1, int y2, PixelBgr colour)
    {
        int count = 0;
        for (int y = y1; y <= y2; ++y)
            count += buffer.at(x, y) == colour ? 1 : 0;
        return count;
    }
    static bool hasPixel(const PixelBuffer& buffer, PixelBgr colour)
    {
        return !rendertest::pixelsWhere(buffer, [colour](PixelBgr p) { return p == colour; }).empty();
    }

    // Before the fonts that draw the labels, so that they find the DejaVu faces.
    FontConfigScope m_fontConfig{{DejaVuFolder}};
    FontManagerWx m_labelFonts{nullptr, FontManagerWx::Mode::Screen};

    PixelBuffer painted(Gauge& gauge, int width, int height, wxPoint origin = {0, 0})
    {
        PixelBuffer buffer(width, height);
        GaugeRenderer renderer(m_labelFonts);
        renderer.setAntiAlias(false);
        renderer.selectTargetBitmap(buffer);
        renderer.setClip(wxRect(0, 0, width, height));
        renderer.setOrigin(origin);
        gauge.draw(renderer);
        renderer.releaseTarget();
        return buffer;
    }
    // The page read again; the gauge of the old model is let go first.
    std::shared_ptr<RoundTachoGauge> reread(std::shared_ptr<RoundTachoGauge>& gauge)
    {
        gauge.reset();
        return reloaded<RoundTachoGauge>();
    }
};

TEST_F(RoundTachoGaugeTest, NewGaugeHasElevenThinTicksOnAGreenFaceAndABlackNeedle)
{
    auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->defaultSize(), (GaugeSize{200, 200}));
    EXPECT_EQ(gauge->size(), (GaugeSize{200, 200}));
    EXPECT_EQ(gauge->labelFrequency(), 0);
    EXPECT_EQ(gauge->start(), 0.0);
    EXPECT_EQ(gauge->end(), 10.0);
    EXPECT_EQ(gauge->segmentSize(), 1.0);
    EXPECT_EQ(gauge->lineColour(), TickColour);
    EXPECT_EQ(gauge->backgroundColour(), FaceColour);
    EXPECT_EQ(gauge->fillColour(), Black);
    EXPECT_EQ(gauge->format().text().toUtf8(), "#");

    // What was stored draws the same after the page is read again.
    const auto loaded = reread(gauge);
    ASSERT_NE(loaded, nullptr);
    const RoundTachoDial dial(*loaded->item());
    EXPECT_EQ(dial.segmentCount() + 1, 11);
    EXPECT_EQ(dial.labelFrequency(), 0);
    EXPECT_EQ(dial.fillColour(), Black);

    // The needle rests at 0.
    const PixelBuffer buffer = painted(*loaded, 200, 200);
    saveForViewing(buffer, "roundtacho-new");
    // Tick 5 of 10 points left of the centre, one pixel thick; no labels are drawn.
    EXPECT_EQ(runInColumn(buffer, 5, 90, 110, pixelOf(TickColour)), 1);
    EXPECT_EQ(buffer.at(160, 100), pixelOf(FaceColour));
    EXPECT_EQ(buffer.at(100, 100), pixelOf(Black));
    EXPECT_FALSE(hasPixel(buffer, pixelOf(White)));
}

TEST_F(RoundTachoGaugeTest, WidthEditChangesTheSideAndStoresOneSize)
{
    auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    gauge->setWidth(150);
    EXPECT_EQ(gauge->size(), (GaugeSize{150, 150}));
    const kelm::RCPtr<SetupItem> item = gauge->item();
    std::int16_t side = 0;
    ASSERT_TRUE(item->getValueTP(VID_SIZE, side));
    EXPECT_EQ(side, 150);
    EXPECT_FALSE(item->hasValue(VID_SIZEX));
    EXPECT_FALSE(item->hasValue(VID_SIZEY));
    const auto loaded = reread(gauge);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->size(), (GaugeSize{150, 150}));
}

TEST_F(RoundTachoGaugeTest, LabelFrequencyWidensAndLabelsItsTicks)
{
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    gauge->setLabelFrequency(5);
    const PixelBuffer buffer = painted(*gauge, 200, 200);
    saveForViewing(buffer, "roundtacho-frequency-5");
    EXPECT_EQ(runInColumn(buffer, 5, 90, 110, pixelOf(TickColour)), 3);
    EXPECT_TRUE(hasPixel(buffer, pixelOf(White)));
    const RoundTachoDial dial(*gauge->item());
    EXPECT_EQ(dial.labelFrequency(), 5);
}

TEST_F(RoundTachoGaugeTest, DivisorScalesTheLabels)
{
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    gauge->setEnd(8000.0);
    gauge->setSegmentSize(1000.0);
    gauge->setLabelFrequency(1);
    gauge->setLabelDivisor(1000);
    const RoundTachoDial dial(*gauge->item());
    ASSERT_EQ(dial.segmentCount(), 8);
    for (int i = 0; i <= 8; ++i)
        EXPECT_EQ(dial.labelText(i).toUtf8(), std::to_string(i));
    saveForViewing(painted(*gauge, 200, 200), "roundtacho-divisor");
}

TEST_F(RoundTachoGaugeTest, NeedleSnapsToTheNearestSegmentUnlessSmooth)
{
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    const auto at = [&](double value) {
        gauge->setPreviewValue(value);
        return painted(*gauge, 200, 200);
    };
    const PixelBuffer three = at(3.0);
    EXPECT_EQ(at(3.4), three);
    EXPECT_NE(at(3.6), three);
    gauge->setSmoothPosition(true);
    EXPECT_TRUE(gauge->smoothPosition());
    EXPECT_NE(at(3.4), three);
}

TEST_F(RoundTachoGaugeTest, SettingTheCurrentLabelValuesWritesNothing)
{
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    gauge->setLabelFrequency(4);
    gauge->setLabelDivisor(10);
    const auto steps = m_history.undoPosition();
    gauge->setLabelFrequency(4);
    gauge->setLabelDivisor(10);
    EXPECT_EQ(m_history.undoPosition(), steps);
    gauge->setLabelDivisor(100);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Gauge Property Change");
}

TEST_F(RoundTachoGaugeTest, SettingsSurviveReloading)
{
    auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    gauge->setLabelFrequency(2);
    gauge->setLabelDivisor(100);
    gauge->setValue(gauge->rotation, 45.0);
    gauge->setFormatText(kelm::String(L"#.#"));
    const auto loaded = reread(gauge);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->labelFrequency(), 2);
    EXPECT_EQ(loaded->labelDivisor(), 100u);
    EXPECT_EQ(loaded->rotationDegrees(), 45.0);
    EXPECT_EQ(loaded->labelColour(), White);
    EXPECT_EQ(loaded->format().text().toUtf8(), "#.#");
    EXPECT_EQ(loaded->labelFont().name.toUtf8(), "DejaVu Sans");
    EXPECT_EQ(loaded->previewValue(), 0.0);
}

TEST_F(RoundTachoGaugeTest, PreviewSliderSpansTheRangeInThousandths)
{
    struct Case
    {
        double start, end;
        double minimum, maximum, step;
    } cases[] = {
        {0, 10, 0, 10, 0.01},
        {0, 8000, 0, 8000, 10},
        {10, 0, 0, 10, 0.01},
        {5, 5, 5, 5, 0},
        // log10 of 8000 and of 3162.3 rounds to 4, of 3162.2 to 3.
        {0, 3162.3, 0, 3162.3, 10},
        {0, 3162.2, 0, 3162.2, 1},
    };
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    for (const Case& c : cases) {
        gauge->setStart(c.start);
        gauge->setEnd(c.end);
        const RoundTachoGauge::PreviewRange r = gauge->previewRange();
        EXPECT_EQ(r.minimum, c.minimum) << c.start << ".." << c.end;
        EXPECT_EQ(r.maximum, c.maximum) << c.start << ".." << c.end;
        EXPECT_NEAR(r.step, c.step, c.step * 1e-9) << c.start << ".." << c.end;
    }
}

TEST_F(RoundTachoGaugeTest, TurnedDialIsDrawnAsAPictureClippedToItsCircle)
{
    const auto gauge = newTacho(100);
    ASSERT_NE(gauge, nullptr);
    const PixelBuffer upright = painted(*gauge, 100, 100);
    EXPECT_FALSE(gauge->dialImage().IsOk());
    gauge->setValue(gauge->rotation, 30.0);
    const PixelBuffer turned = painted(*gauge, 100, 100);
    saveForViewing(turned, "roundtacho-rotated-30");
    ASSERT_TRUE(gauge->dialImage().IsOk());
    EXPECT_EQ(gauge->dialImage().GetWidth(), 100);
    EXPECT_NE(turned, upright);
    // Outside the circle the page shows through.
    EXPECT_EQ(turned.at(0, 0), rendertest::Black);
    EXPECT_EQ(turned.at(99, 99), rendertest::Black);
    EXPECT_EQ(turned.at(50, 50), pixelOf(Black));
}

// Items written by something other than the editor: nothing thrown, nothing outside the box.
TEST_F(RoundTachoGaugeTest, StoredRangesTheEditorNeverWritesDrawBounded)
{
    auto gauge = newTacho(60);
    ASSERT_NE(gauge, nullptr);
    const kelm::RCPtr<SetupItem> item = gauge->item();
    gauge.reset();
    struct Case
    {
        double start, end, step, rotation;
    } cases[] = {
        {10, 0, 1, 0}, {0, 10, 0, 0}, {0, 10, -1, 30}, {5, 5, 1, 0}, {NaN, NaN, NaN, NaN}, {0, 1e15, 1e-9, 1e300},
    };
    for (const Case& c : cases) {
        item->insertValueT(VID_MIN, c.start);
        item->insertValueT(VID_MAX, c.end);
        item->insertValueT(VID_GRATICULE_SIZE, c.step);
        item->insertValueT(VID_ANGLE_DEGREES, c.rotation);
        const auto loaded = reloaded<RoundTachoGauge>();
        ASSERT_NE(loaded, nullptr);
        loaded->setPreviewValue(7.0);
        PixelBuffer buffer;
        EXPECT_NO_THROW(buffer = painted(*loaded, 100, 100, {20, 20})) << c.start << ".." << c.end;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                if (x < 20 || y < 20 || x >= 80 || y >= 80) {
                    ASSERT_EQ(buffer.at(x, y), rendertest::Black) << x << "," << y << " " << c.start << ".." << c.end;
                }
            }
        }
    }
}

TEST_F(RoundTachoGaugeTest, CheckReportsAMissingInputAndAStoredFormatThatDoesNotParse)
{
    auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    gauge->item()->setString(VID_FORMAT, kelm::String(L"1"));
    const auto loaded = reread(gauge);
    ASSERT_NE(loaded, nullptr);
    PassiveSetupCheckModel checks;
    loaded->checkSetup(checks);
    std::vector<std::string> texts;
    for (const auto& message : checks.messages())
        texts.push_back(message.text.toUtf8());
    const std::string error = "Format Text: " + NumberFormat("1", nullptr).errorText().toUtf8();
    EXPECT_NE(std::find(texts.begin(), texts.end(), error), texts.end());
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("Missing input") != std::string::npos; }));
    // The labels of a format that does not parse still draw.
    loaded->setLabelFrequency(1);
    EXPECT_NO_THROW(painted(*loaded, 200, 200));
}

TEST_F(RoundTachoGaugeTest, PropertyRowsFollowTheRangeAndDependOnTheDisplay)
{
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    struct Case
    {
        bool antiAlias;
        bool smooth;
        std::vector<std::string> tail;
    } cases[] = {
        {false, false, {"gauge/segmentSize", "gauge/angleDegrees", "gauge/labelColour", "gauge/labelFont",
                        "gauge/formatString", "gauge/labelFrequency", "gauge/labelDivisor", "gauge/inputPreviewValue"}},
        {true, true, {"gauge/segmentSize", "gauge/angleDegrees", "gauge/labelColour", "gauge/labelFont",
                      "gauge/enableAA", "gauge/formatString", "gauge/labelFrequency", "gauge/labelDivisor",
                      "gauge/inputPreviewValue", "gauge/smoothPosition"}},
    };
    for (const Case& c : cases) {
        definition().supportsAntiAlias = c.antiAlias;
        definition().hasSmoothPosition = c.smooth;
        kelm::FlatPropertyModel& list = gauge->properties().flatList();
        std::vector<std::string> names;
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            names.push_back(list.rowAt(row)->property->name().toUtf8());
        ASSERT_GE(names.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(c.tail.size()), names.end()), c.tail)
            << c.antiAlias << " " << c.smooth;
    }
}

} // namespace
