// The bar tacho: the segment layout widening to the right and halved down to 100 segments,
// the fill with its limit areas, the three flash modes on the injected clock, the flash-rate
// and flash-start rules, the ticks and labels, and stored values the setters never make.
#include "gauges/setup_gaugebartacho.h"

#include "gauges/test_bartachosupport.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "system/kelm_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace {

using gaugetest::TextKindFixture;
using gaugetest::KindScope;
using gaugetest::pixelOf;

// Draws bar tachos into pixel buffers and compares single pixels and whole rows with the positions
// the gauge itself computes. computeLayout gives a Layout, boundaryX turns a boundary number of it
// into a column, and the colours on both sides of that column show where the fill stops. Other
// tests read values back from the gauge's SetupItem, or write to it directly and load again.
// Flashing depends on m_clock and on what earlier draws left in the gauge, so the draws of one
// test must keep their order.
class BarTachoGaugeTest : public gaugetest::BarTachoFixture
{
protected:
    // Only the exact colour counts, so a blended pixel is passed over. A fill that runs up to a
    // boundary gives that boundary minus 1, and a row without the colour gives -1, which fits an
    // empty bar ending at boundary 0.
    static int lastColumnOf(const PixelBuffer& buffer, int y, GaugeColour colour)
    {
        int last = -1;
        for (int x = 0; x < buffer.width(); ++x) {
            if (buffer.at(x, y) == pixelOf(colour))
                last = x;
        }
        return last;
    }

};

TEST_F(BarTachoGaugeTest, SegmentsWidenLinearlyAndTheLastEndsAtTheRightEdge)
{
    const std::shared_ptr<BarTachoGauge> gauge = newTacho({100, 80});
    ASSERT_NE(gauge, nullptr);
    gauge->setEndValue(8000.0);
    gauge->setGraticuleSize(500.0);
    const BarTachoGauge::Layout layout = gauge->computeLayout();
    ASSERT_TRUE(layout.valid);
    EXPECT_EQ(layout.segments, 16.0);
    EXPECT_EQ(layout.whole, 16);
    // With n segments the first is n - 1 units of d wide and the last twice that, so the widths
    // add up to 3n(n - 1) / 2 units. For n = 16 that is 360 units over 100 pixels, hence 200 /
    // 720.
    EXPECT_DOUBLE_EQ(layout.d, 200.0 / 720.0);
    EXPECT_NEAR(layout.d * 15, 4.17, 0.01) << "the first segment";
    EXPECT_NEAR(layout.d * 30, 8.33, 0.01) << "the last segment";
    EXPECT_EQ(gauge->boundaryX(layout, 0), 0);
    EXPECT_EQ(gauge->boundaryX(layout, 16), 100);
    // The outer edge runs from the bottom up to 0.4 H, the inner one from 0.76 H up to the top.
    EXPECT_EQ(layout.points.front().first, wxPoint(0, 80));
    EXPECT_EQ(layout.points.back().first, wxPoint(100, 32));
    // The y axis runs down. At the left the band is 19 pixels thick (0.24 of 80 is 19.2), which
    // puts its inner edge at 61; at the right it is 32 thick above an outer edge at 32, so it just
    // reaches 0.
    EXPECT_EQ(layout.points.front().second.y, 80 - 19);
    EXPECT_EQ(layout.points.back().second.y, 0);
    // Boundaries are whole pixels while the exact width grows by only 0.28 a segment, so
    // neighbours can come out equal, as the first two do at 4 pixels each. The + 2 allows for that
    // rounding and still fails when a segment is two or more pixels narrower than the one before.
    for (int i = 1; i < 16; ++i)
        EXPECT_LT(gauge->boundaryX(layout, i) - gauge->boundaryX(layout, i - 1),
                  gauge->boundaryX(layout, i + 1) - gauge->boundaryX(layout, i) + 2) << i;

    // 400 segments by size are drawn as 100.
    gauge->setEndValue(10000.0);
    gauge->setGraticuleSize(25.0);
    // 10000 / 25 is 400 segments. Halving twice brings them to 100 and doubles the segment value
    // twice, from 25 through 50 to 100. There is one more pair of points than segments because
    // both ends have one.
    const BarTachoGauge::Layout halved = gauge->computeLayout();
    EXPECT_EQ(halved.whole, 100);
    EXPECT_EQ(halved.points.size(), 101U);
    EXPECT_EQ(halved.segmentValue, 100.0);
    EXPECT_EQ(gauge->boundaryX(halved, 100), 100);
    gaugetest::saveForViewing(drawn(*gauge, 100, 80), "bartacho-100-segments");
}

TEST_F(BarTachoGaugeTest, TheFillReachesTheValueAndLimitColoursShowOnlyInsideIt)
{
    const std::shared_ptr<BarTachoGauge> gauge = newTacho({100, 80});
    ASSERT_NE(gauge, nullptr);
    // Without labels the rectangular band fills the whole height, so row 40 crosses it in every
    // column, and without separators no line colour interrupts the fill. A new tacho starts at 0
    // with one unit a segment, which is why preview value 5 falls on boundary 5.
    gauge->setValue(gauge->labelFrequency, std::uint16_t{0});
    gauge->setSquareMode(true);
    gauge->setSeparators(false);
    gauge->setPreviewValue(5.0);
    const BarTachoGauge::Layout layout = gauge->computeLayout();
    const int half = gauge->boundaryX(layout, 5);
    const PixelBuffer plain = drawn(*gauge, 110, 90);
    gaugetest::saveForViewing(plain, "bartacho-rectangular-5");
    EXPECT_EQ(lastColumnOf(plain, 40, Fill), half - 1);
    EXPECT_GT(columnsOf(plain, 40, Background), 0);

    gauge->setValue(gauge->upperEnabled, true);
    gauge->setUpperLimitStart(3.0);
    gauge->setValue(gauge->lowerEnabled, true);
    gauge->setValue(gauge->lowerEnd, 1.0);
    const PixelBuffer limits = drawn(*gauge, 110, 90);
    gaugetest::saveForViewing(limits, "bartacho-limits-5");
    const int lowerEnd = gauge->boundaryX(layout, 1);
    const int upperStart = gauge->boundaryX(layout, 3);
    // The limits split the filled part at 1 and 3: lower colour below 1, fill colour between,
    // upper colour from 3 to the value. Each sample is taken midway between two boundaries, where
    // rounding of a boundary cannot change the colour.
    EXPECT_EQ(limits.at(lowerEnd / 2, 40), pixelOf(Lower));
    EXPECT_EQ(limits.at((lowerEnd + upperStart) / 2, 40), pixelOf(Fill));
    EXPECT_EQ(limits.at((upperStart + half) / 2, 40), pixelOf(Upper));
    EXPECT_EQ(lastColumnOf(limits, 40, Upper), half - 1) << "the upper area stops with the fill";

    // Below Start nothing is filled, above End the whole band.
    gauge->setPreviewValue(-3.0);
    const PixelBuffer below = drawn(*gauge, 110, 90);
    EXPECT_EQ(columnsOf(below, 40, Fill) + columnsOf(below, 40, Lower) + columnsOf(below, 40, Upper), 0);
    gauge->setPreviewValue(30.0);
    // The buffer is ten columns wider than the gauge, but those columns do not hold the Background
    // colour, so a count of 0 really means that the band is filled to its end.
    EXPECT_EQ(columnsOf(drawn(*gauge, 110, 90), 40, Background), 0);
}

TEST_F(BarTachoGaugeTest, FlashingAlternatesEveryFlashRateMilliseconds)
{
    const std::shared_ptr<BarTachoGauge> gauge = newTacho({100, 80});
    ASSERT_NE(gauge, nullptr);
    gauge->setValue(gauge->labelFrequency, std::uint16_t{0});
    gauge->setSquareMode(true);
    gauge->setSeparators(false);
    gauge->setValue(gauge->upperEnabled, true);
    gauge->setUpperLimitStart(4.0);
    gauge->setValue(gauge->upperFlash, true);
    gauge->setPreviewValue(8.0);
    const BarTachoGauge::Layout layout = gauge->computeLayout();
    const int atValue = gauge->boundaryX(layout, 8) - 1;
    const int atLimit = gauge->boundaryX(layout, 4) - 1;
    struct Phase
    {
        std::uint32_t clock;
        int lastFilled;
    };
    // The first draw starts the period; then 500 ms at the value, 500 ms at the limit start.
    m_clock.now = 10000;
    // At the default rate of 500 the period begun at 10000 shows the value up to 10500 and the
    // limit start up to 11000. The draw at 11001 begins the next period, so 11300 is 299 ms into
    // it and 11600 is 599 ms. Each phase builds on the draws before it.
    for (const Phase p : {Phase{10000, atValue}, Phase{10400, atValue}, Phase{10600, atLimit}, Phase{10999, atLimit},
                          Phase{11001, atValue}, Phase{11300, atValue}, Phase{11600, atLimit}}) {
        m_clock.now = p.clock;
        const PixelBuffer buffer = drawn(*gauge, 110, 90);
        // In the half that stops at the limit start no upper colour is visible, so the last filled
        // column is a Fill one; in the other half it is an Upper one. The larger of the two serves
        // both.
        const int last = std::max(lastColumnOf(buffer, 40, Fill), lastColumnOf(buffer, 40, Upper));
        EXPECT_EQ(last, p.lastFilled) << p.clock;
        EXPECT_TRUE(gauge->isFlashing());
    }

    // Flash All: the whole filled part in the upper colour, then empty.
    gauge->setValue(gauge->upperFlash, false);
    gauge->setValue(gauge->flashAll, true);
    // The start of 6 is kept because Upper Limit Start is already 4. Against the default of 1000
    // it would be raised to 1000, and the value 8 would never reach it.
    gauge->setFlashAllStart(6.0);
    m_clock.now = 20000;
    const PixelBuffer on = drawn(*gauge, 110, 90);
    EXPECT_EQ(on.at(atLimit / 2, 40), pixelOf(Fill)) << "no lower limit enabled: the fill keeps its colour";
    EXPECT_EQ(on.at((atLimit + atValue) / 2, 40), pixelOf(Upper));
    m_clock.now = 20700;
    const PixelBuffer off = drawn(*gauge, 110, 90);
    EXPECT_EQ(columnsOf(off, 40, Fill) + columnsOf(off, 40, Upper), 0) << "drawn at Start";

    // Below every flash start nothing flashes.
    gauge->setPreviewValue(2.0);
    // The draw comes before the question, so that isFlashing is asked about the value 2 as drawn
    // and not about the last flashing draw.
    drawn(*gauge, 110, 90);
    EXPECT_FALSE(gauge->isFlashing());
}

TEST_F(BarTachoGaugeTest, FlashRateAndFlashAllStartKeepTheirBounds)
{
    const std::shared_ptr<BarTachoGauge> gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    const std::string message = "Flash rate must be between 100 and 500 milliseconds.";
    // NaN needs its own case because every ordered comparison with it is false: a check that only
    // asks whether the rate is too small or too large would let it through.
    for (const double rate : {99.0, 501.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        try {
            gauge->setFlashRate(rate);
            ADD_FAILURE() << rate << " taken";
        } catch (const kelm::Exception& e) {
            EXPECT_EQ(e.message().toUtf8(), message) << rate;
        }
    }
    // Still the default, so none of the refused rates was stored on the way to the exception.
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_DURATION), 500.0);
    // Both bounds are themselves allowed. The 250 comes last because the stored value is compared
    // with it afterwards.
    for (const double rate : {100.0, 500.0, 250.0})
        EXPECT_NO_THROW(gauge->setFlashRate(rate)) << rate;
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_DURATION), 250.0);

    gauge->setUpperLimitStart(6000.0);
    // The raise applies although this test never enables the upper limit. It is done when the
    // flash start is set, and a start above the limit, such as 7000, is stored as given.
    gauge->setFlashAllStart(5000.0);
    EXPECT_EQ(gauge->flashAllStart.value, 6000.0) << "raised to Upper Limit Start";
    gauge->setFlashAllStart(7000.0);
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_FLASH_ALL_START), 7000.0);
}

TEST_F(BarTachoGaugeTest, ANewTachoStoresItsDefaultsAndLoadsAbsentValuesWithTheirOwn)
{
    const std::shared_ptr<BarTachoGauge> gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->name().toUtf8(), "BarTacho");
    EXPECT_EQ(gauge->defaultSize(), (GaugeSize{100, 80}));
    EXPECT_EQ(gauge->classId().toUtf8(), "gaugeClass/BarTacho");
    SetupItem& item = *gauge->item();
    // A new tacho stores a label frequency of 1, whereas a tacho loaded without that value gets 0,
    // as checked further down. The two defaults must not be merged, or tachos stored without the
    // value would start to show labels.
    EXPECT_EQ(item.storedValueTP<std::uint16_t>(VID_GRTCL_LABEL_FREQ), 1);
    EXPECT_EQ(item.storedValueTP<std::uint32_t>(VID_DIVISOR), 1U);
    EXPECT_EQ(item.storedValueTP<double>(VID_LIMITER_START), 1000.0);
    EXPECT_EQ(item.storedValueTP<double>(VID_DURATION), 500.0);
    EXPECT_EQ(item.storedValueTP<std::uint8_t>(VID_SQUARE_TACHO), 0);
    EXPECT_FALSE(item.hasValue(VID_TEXT_RGB)) << "the label colour follows the page";
    EXPECT_EQ(gauge->labelColour(), m_page->defaults().text);
    EXPECT_EQ(gauge->format().text().toUtf8(), "#");

    gauge->item()->deleteValue(VID_GRTCL_LABEL_FREQ);
    gauge->item()->deleteValue(VID_SCREEN_RGB);
    gauge->item()->deleteValue(VID_DURATION);
    const auto again = reloaded<BarTachoGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->labelFrequency.value, 0);
    EXPECT_EQ(again->lowerColour.value, (GaugeColour{0, 128, 0, 0xFF}));
    EXPECT_EQ(again->flashRate.value, 500.0);
    EXPECT_EQ(again->smoothValueId(), VID_INTERPOLATE);
}

TEST_F(BarTachoGaugeTest, TicksAndLabelsFollowTheFrequencyAndTheDivisor)
{
    const std::shared_ptr<BarTachoGauge> gauge = newTacho({200, 100});
    ASSERT_NE(gauge, nullptr);
    gauge->setEndValue(8000.0);
    gauge->setGraticuleSize(1000.0);
    // Boundary 8 stands for 8 * 1000, and the divisor 1000 turns that into the label 8.
    gauge->setValue(gauge->labelDivisor, std::uint32_t{1000});
    const BarTachoGauge::Layout layout = gauge->computeLayout();
    EXPECT_EQ(gauge->labelText(layout, 0).toUtf8(), "0");
    EXPECT_EQ(gauge->labelText(layout, 8).toUtf8(), "8");
    gauge->setLabelColour(GaugeColour{255, 255, 0, 0xFF});
    gauge->setValue(gauge->labelFrequency, std::uint16_t{2});
    const PixelBuffer labelled = drawn(*gauge, 220, 130);
    gaugetest::saveForViewing(labelled, "bartacho-labels");
    // The thresholds take in anything close to the yellow label colour, so glyph edges blended
    // with the background count too. The check with divisor 0 shows that no other part of the
    // gauge passes them.
    const auto labelPixels = rendertest::pixelsWhere(labelled, [](PixelBgr p) { return p.red > 128 && p.green > 128 && p.blue < 100; });
    EXPECT_FALSE(labelPixels.empty());

    // A divisor of 0 switches the label texts off instead of being divided by; the ticks stay.
    gauge->setValue(gauge->labelDivisor, std::uint32_t{0});
    const PixelBuffer ticksOnly = drawn(*gauge, 220, 130);
    EXPECT_TRUE(rendertest::pixelsWhere(ticksOnly, [](PixelBgr p) { return p.red > 128 && p.green > 128 && p.blue < 100; })
                    .empty());
    // A tick below boundary 0, five pixels long.
    const int top = 100 - gauge->segmentTop(layout, 0);
    // Boundary 0 lies at the bottom edge, so the tick takes rows 100 to 104 and this is its last
    // pixel. The buffer is 130 high to leave room below the gauge.
    EXPECT_EQ(ticksOnly.at(0, top + 4), pixelOf(Line));

    // Without labels the rectangular band takes the whole height.
    gauge->setValue(gauge->labelFrequency, std::uint16_t{0});
    gauge->setSquareMode(true);
    EXPECT_EQ(gauge->segmentThickness(gauge->computeLayout(), 3), 100);
    EXPECT_EQ(gauge->segmentTop(gauge->computeLayout(), 3), 0);
}

TEST_F(BarTachoGaugeTest, StoredValuesTheSettersNeverMakeDrawNothingOutsideTheGauge)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double start;
        double end;
        double segment;
        double value;
    };
    // Among these are an end below or equal to the start, a segment of zero, below zero or NaN,
    // and a range of just one segment. 1e300 / 1e-300 is too large for a double and becomes
    // infinity, so the segment count cannot simply be converted to an integer.
    const Case cases[] = {{10, 0, 1, 5},   {0, 10, 0, 5},     {0, 10, -1, 5},  {nan, 10, 1, 5}, {0, 1e300, 1e-300, 5},
                          {0, 10, 10, 5},  {0, 10, 1, nan},   {0, 10, 1, 1e30}, {5, 5, 1, 5},   {0, 10, nan, 5}};
    const std::shared_ptr<BarTachoGauge> gauge = newTacho({60, 40});
    ASSERT_NE(gauge, nullptr);
    gauge->setLeft(20);
    gauge->setTop(20);
    gauge->setValue(gauge->upperEnabled, true);
    gauge->setValue(gauge->lowerEnabled, true);
    // Labels sit under the band by design; the bounds are checked without them.
    for (const std::uint16_t frequency : {0, 1}) {
    for (const Case& c : cases) {
        gauge->setValue(gauge->labelFrequency, frequency);
        // Writing to the item goes past the setters and their checks; load then takes the values
        // over into the gauge, as it would from a stored page.
        gauge->item()->insertValueT(VID_MIN, c.start);
        gauge->item()->insertValueT(VID_MAX, c.end);
        gauge->item()->insertValueT(VID_GRATICULE_SIZE, c.segment);
        gauge->load();
        gauge->setPreviewValue(c.value);
        PixelBuffer buffer(100, 100);
        EXPECT_NO_THROW(buffer = drawn(*gauge, 100, 100, {20, 20})) << c.start << ' ' << c.end << ' ' << c.segment;
        for (const auto& [x, y] : rendertest::inked(buffer)) {
            if (frequency == 0) {
                // The gauge covers 20 to 80 across and 20 to 60 down, and one more pixel is
                // allowed at the right and bottom edges.
                EXPECT_TRUE(x >= 20 && x <= 81 && y >= 20 && y <= 61) << c.start << ' ' << c.end << ' ' << x << ',' << y;
            }
        }
        EXPECT_LE(gauge->computeLayout().whole, 100);
    }
    }
    // A zero-sized tacho.
    gauge->item()->insertValueT<std::int16_t>(VID_SIZEX, 0);
    gauge->item()->insertValueT<std::int16_t>(VID_SIZEY, 0);
    gauge->load();
    EXPECT_NO_THROW(drawn(*gauge, 30, 30, {5, 5}));
}

} // namespace
