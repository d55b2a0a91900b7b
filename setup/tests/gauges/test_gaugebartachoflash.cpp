// The bar tacho's positions (boundaries, value positions, segment tops and thicknesses), its
// flash modes on an injected clock (the lower flash, Flash All over the limit areas, a timer
// that wraps), the ticks of the label frequency, its edits under undo and reopening, and
// limit values the setters never make.
#include "gauges/setup_gaugebartacho.h"

#include "gauges/test_bartachosupport.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "system/kelm_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using gaugetest::KindScope;
using gaugetest::pixelOf;
using gaugetest::TextKindFixture;

// Checks the bar tacho by numbers worked out beforehand: positions are asked of a Layout directly,
// while flashing is read from the colours of row 40 in a drawn buffer. plainTacho supplies a gauge
// whose rows are easy to read, and at sets m_clock and then draws, so each call is one moment of
// the flash period. The gauge remembers when that period began, which makes the order of the at
// calls part of each test. The later tests turn to the undo history, to values written past the
// setters and to the order of the property rows.
class BarTachoCheckTest : public gaugetest::BarTachoFixture
{
protected:
    // A rectangular band without labels or separators: every column of a row is one colour.
    std::shared_ptr<BarTachoGauge> plainTacho()
    {
        const std::shared_ptr<BarTachoGauge> gauge = newTacho();
        // A failed newTacho is handed on as null, so the test's own ASSERT_NE reports it instead
        // of this helper crashing.
        if (gauge) {
            gauge->setValue(gauge->labelFrequency, std::uint16_t{0});
            gauge->setSquareMode(true);
            gauge->setSeparators(false);
        }
        return gauge;
    }
    PixelBuffer at(BarTachoGauge& gauge, std::uint32_t time)
    {
        // The clock has to be set before the draw, because the draw decides by it which half of
        // the flash period to show.
        m_clock.now = time;
        return drawn(gauge, 110, 90);
    }

};

TEST_F(BarTachoCheckTest, PositionsOfBoundariesValuesTopsAndThicknesses)
{
    const std::shared_ptr<BarTachoGauge> gauge = newTacho({100, 80});
    ASSERT_NE(gauge, nullptr);
    gauge->setEndValue(8000.0);
    gauge->setGraticuleSize(500.0);
    const BarTachoGauge::Layout layout = gauge->computeLayout();
    ASSERT_TRUE(layout.valid);
    struct Boundary
    {
        int i;
        int x;
        int top;
        int thickness;
    };
    // k = 0.4: the top rises from 0 to 3H / 5; the band thickens from 6H / 25 to 10H / 25.
    for (const Boundary b : {Boundary{0, 0, 0, 19}, Boundary{1, 4, 6, 20}, Boundary{2, 8, 11, 21}, Boundary{8, 41, 36, 26},
                             Boundary{16, 100, 48, 32}}) {
        // A boundary is cut down to whole pixels: with d = 200 / 720, boundary 2 lies at 31 units,
        // which is 8.61 and becomes 8. The top counts upwards from the bottom of the gauge, so at
        // boundary 16 the top of 48 and the thickness of 32 add up to the height of 80.
        EXPECT_EQ(gauge->boundaryX(layout, b.i), b.x) << b.i;
        EXPECT_EQ(gauge->segmentTop(layout, b.i), b.top) << b.i;
        EXPECT_EQ(gauge->segmentThickness(layout, b.i), b.thickness) << b.i;
    }
    struct Value
    {
        double v;
        int x;
    };
    // Between boundaries the position moves in proportion; below Start 0, at or above End W.
    for (const Value v : {Value{0, 0}, Value{1250, 10}, Value{1000, 8}, Value{8000, 100}, Value{9000, 100},
                          Value{-600, 0}, Value{-1e300, 0}, Value{1e300, 100}}) {
        // 1250 is two and a half segments of 500, halfway between the boundaries at 8 and 13,
        // which gives 10. The values of 1e300 either way must be held to the range before they
        // become a pixel, as no int could take them.
        EXPECT_EQ(gauge->valueToX(layout, v.v), v.x) << v.v;
    }
    // Rectangular: the band is the height less the labels' room, or all of it without labels.
    gauge->setSquareMode(true);
    // The argument is the room for the label text. Five pixels for the ticks are added to it, so
    // the band starts 17 above the bottom and keeps 63 of the 80.
    const BarTachoGauge::Layout withLabels = gauge->computeLayout(12);
    EXPECT_EQ(gauge->segmentTop(withLabels, 5), 17);
    EXPECT_EQ(gauge->segmentThickness(withLabels, 5), 63);
    // With frequency 0 the same argument of 12 has no effect, because neither labels nor ticks
    // need room.
    gauge->setValue(gauge->labelFrequency, std::uint16_t{0});
    const BarTachoGauge::Layout bare = gauge->computeLayout(12);
    EXPECT_EQ(gauge->segmentTop(bare, 5), 0);
    EXPECT_EQ(gauge->segmentThickness(bare, 5), 80);
}

// The last boundary is the right edge for every whole count, however the sum rounds.
TEST_F(BarTachoCheckTest, TheLastBoundaryIsTheRightEdge)
{
    const std::shared_ptr<BarTachoGauge> gauge = newTacho({100, 80});
    ASSERT_NE(gauge, nullptr);
    // At width 1 all the boundaries have to share two positions, 0 and 1, and the last one must
    // still be 1.
    for (const int width : {100, 57, 320, 1}) {
        gauge->setWidth(width);
        // With a segment of 1 the end is also the number of segments. 100 is the largest count
        // drawn without halving, so the whole count can be compared with the end directly.
        for (const double end : {2.0, 3.0, 7.0, 10.0, 16.0, 33.0, 100.0}) {
            gauge->setEndValue(end);
            gauge->setGraticuleSize(1.0);
            const BarTachoGauge::Layout layout = gauge->computeLayout();
            ASSERT_EQ(layout.whole, static_cast<int>(end));
            // Since boundaries are cut down to whole pixels, a sum of widths that comes out a hair
            // below the width would put the last one a column short. It therefore has to be the
            // width itself and not the rounded sum.
            EXPECT_EQ(gauge->boundaryX(layout, layout.whole), gauge->rectangle().size.width) << width << ' ' << end;
            EXPECT_EQ(layout.points.back().first.x, gauge->rectangle().size.width) << width << ' ' << end;
        }
    }
}

TEST_F(BarTachoCheckTest, TheLowerFlashEmptiesTheBarEveryOtherFlashRate)
{
    const std::shared_ptr<BarTachoGauge> gauge = plainTacho();
    ASSERT_NE(gauge, nullptr);
    gauge->setFlashRate(100.0);
    // The lower limit itself stays disabled: the flash needs only its end value and its own
    // switch, and the bar keeps the Fill colour that the phases look for.
    gauge->setValue(gauge->lowerEnd, 5.0);
    gauge->setValue(gauge->lowerFlash, true);
    gauge->setPreviewValue(3.0);
    struct Phase
    {
        std::uint32_t time;
        bool filled;
    };
    // The first draw begins a period; more than the rate later the bar is empty, more than
    // twice the rate later a new period begins.
    for (const Phase p : {Phase{5000, true}, Phase{5100, true}, Phase{5101, false}, Phase{5200, false}, Phase{5201, true},
                          Phase{5301, true}, Phase{5302, false}}) {
        // Both limits are strict: 100 ms after 5000 the bar is still filled and at 101 it is
        // empty. The new period begins at the draw that notices it, 5201 and not 5200, which is
        // why 5301 is filled and 5302 empty.
        const PixelBuffer buffer = at(*gauge, p.time);
        EXPECT_EQ(columnsOf(buffer, 40, Fill) > 0, p.filled) << p.time;
        EXPECT_TRUE(gauge->isFlashing()) << p.time;
    }
    // Above the lower end it stops.
    gauge->setPreviewValue(6.0);
    // 5350 is 149 ms into the period begun at 5201, a time at which a flashing bar would be empty.
    // A filled bar thus shows that flashing has stopped and not merely that the phase was a lucky
    // one.
    EXPECT_GT(columnsOf(at(*gauge, 5350), 40, Fill), 0);
    EXPECT_FALSE(gauge->isFlashing());
}

TEST_F(BarTachoCheckTest, TheFlashPeriodSurvivesTheTimerWrappingAround)
{
    const std::shared_ptr<BarTachoGauge> gauge = plainTacho();
    ASSERT_NE(gauge, nullptr);
    gauge->setValue(gauge->upperEnabled, true);
    gauge->setUpperLimitStart(4.0);
    gauge->setValue(gauge->upperFlash, true);
    gauge->setPreviewValue(8.0);
    const BarTachoGauge::Layout layout = gauge->computeLayout();
    const int full = gauge->boundaryX(layout, 8);
    const int limit = gauge->boundaryX(layout, 4);
    // The last filled column, Fill or Upper.
    const auto filled = [&](const PixelBuffer& b) {
        int last = -1;
        for (int x = 0; x < b.width(); ++x) {
            if (b.at(x, 40) == pixelOf(Fill) || b.at(x, 40) == pixelOf(Upper))
                last = x;
        }
        // One past the last filled column, so the result compares directly with a boundary, and an
        // empty bar gives 0.
        return last + 1;
    };
    struct Phase
    {
        std::uint32_t time;
        int filled;
    };
    // 0xFFFFFF00 begins the period; 0x100 is 512 ms later, 0x2F0 1008 ms later.
    for (const Phase p : {Phase{0xFFFFFF00U, full}, Phase{0x00000000U, full}, Phase{0x00000100U, limit},
                          Phase{0x000001F0U, limit}, Phase{0x000002F0U, full}}) {
        // The elapsed time is right across the wrap only as an unsigned 32-bit difference: 0x100 -
        // 0xFFFFFF00 is 0x200, or 512, which is past the rate of 500. A signed or wider
        // subtraction would give a negative time and the bar would stay as it was.
        EXPECT_EQ(filled(at(*gauge, p.time)), p.filled) << std::hex << p.time;
    }
}

TEST_F(BarTachoCheckTest, FlashAllPaintsBothLimitAreasInTheUpperColourThenEmpties)
{
    const std::shared_ptr<BarTachoGauge> gauge = plainTacho();
    ASSERT_NE(gauge, nullptr);
    gauge->setValue(gauge->lowerEnabled, true);
    gauge->setValue(gauge->lowerEnd, 2.0);
    gauge->setValue(gauge->upperEnabled, true);
    // This has to come before setFlashAllStart, which raises its argument to the upper start. With
    // the default of 1000 still in place the 6 would become 1000, and the value 8 would not flash.
    gauge->setUpperLimitStart(4.0);
    gauge->setValue(gauge->flashAll, true);
    gauge->setFlashAllStart(6.0);
    gauge->setFlashRate(200.0);
    gauge->setPreviewValue(8.0);
    const BarTachoGauge::Layout layout = gauge->computeLayout();
    const int lowerEnd = gauge->boundaryX(layout, 2);
    const int upperStart = gauge->boundaryX(layout, 4);
    const int valueEnd = gauge->boundaryX(layout, 8);

    const PixelBuffer on = at(*gauge, 1000);
    gaugetest::saveForViewing(on, "bartacho-flash-all-on");
    EXPECT_EQ(on.at(lowerEnd / 2, 40), pixelOf(Upper)) << "the lower area takes the upper colour";
    // Only the two limit areas change colour. The stretch between 2 and 4 keeps Fill even while
    // Flash All is on.
    EXPECT_EQ(on.at((lowerEnd + upperStart) / 2, 40), pixelOf(Fill));
    EXPECT_EQ(on.at((upperStart + valueEnd) / 2, 40), pixelOf(Upper));
    EXPECT_EQ(columnsOf(on, 40, Lower), 0);

    // 250 ms after the period began at 1000, past the rate of 200 set above and so in the empty
    // half.
    const PixelBuffer off = at(*gauge, 1250);
    EXPECT_EQ(columnsOf(off, 40, Fill) + columnsOf(off, 40, Upper) + columnsOf(off, 40, Lower), 0) << "drawn at Start";
    EXPECT_GT(columnsOf(off, 40, Background), 90);

    // Below Flash All Start the limits keep their own colours.
    gauge->setPreviewValue(5.0);
    // At 1300 the period begun at 1000 would still be in its empty half, so seeing the lower
    // colour here means that the value 5 has ended the flashing. The upper limit is passed, but
    // its own flash is off.
    const PixelBuffer calm = at(*gauge, 1300);
    EXPECT_EQ(calm.at(lowerEnd / 2, 40), pixelOf(Lower));
    EXPECT_FALSE(gauge->isFlashing());
}

TEST_F(BarTachoCheckTest, TicksStandAtEveryLabelFrequencysBoundary)
{
    const std::shared_ptr<BarTachoGauge> gauge = newTacho({100, 80});
    ASSERT_NE(gauge, nullptr);
    gauge->setSquareMode(true);
    gauge->setSeparators(false);
    // Yellow keeps the label texts apart from the line colour, so that they add no columns to the
    // rows examined below.
    gauge->setLabelColour(GaugeColour{255, 255, 0, 0xFF});
    gauge->setValue(gauge->labelFrequency, std::uint16_t{5});
    const BarTachoGauge::Layout layout = gauge->computeLayout();
    const std::set<int> ticks{gauge->boundaryX(layout, 0), gauge->boundaryX(layout, 5), gauge->boundaryX(layout, 10)};
    // If two ticks fell on the same column the set would be smaller, and the row comparison below
    // would prove less than it seems to.
    ASSERT_EQ(ticks.size(), 3U);
    const PixelBuffer buffer = drawn(*gauge, 110, 90);
    gaugetest::saveForViewing(buffer, "bartacho-ticks-5");
    // Rows below the band hold line colour only in the tick columns.
    int tickRows = 0;
    for (int y = 0; y < 90; ++y) {
        std::set<int> columns;
        for (int x = 0; x < 110; ++x) {
            if (buffer.at(x, y) == pixelOf(Line))
                columns.insert(x);
        }
        // The sets must match exactly, so a row with a tick missing, a tick too many or a
        // horizontal line running through it is not counted.
        if (columns == ticks)
            ++tickRows;
    }
    EXPECT_GE(tickRows, 5) << "five pixels long";
    EXPECT_LE(tickRows, 6);
    // The labels are there, and the divisor 0 takes them away but keeps the ticks.
    const auto labelled = [](const PixelBuffer& b) {
        return !rendertest::pixelsWhere(b, [](PixelBgr p) { return p.red > 128 && p.green > 128 && p.blue < 100; }).empty();
    };
    EXPECT_TRUE(labelled(buffer));
    gauge->setValue(gauge->labelDivisor, std::uint32_t{0});
    EXPECT_FALSE(labelled(drawn(*gauge, 110, 90)));
}

// Every edit of the tacho's own settings: one step, undone, redone and shown after reopening.
TEST_F(BarTachoCheckTest, EveryEditUndoesRedoesAndSurvivesReopening)
{
    // Every setting is compared as text, which lets one table hold colours, numbers and switches
    // alike.
    const auto number = [](double v) { return std::to_string(v); };
    // Each edit has to change what a new tacho holds, or there would be nothing to undo. The flash
    // start of 2000 lies above the default upper start of 1000, so it is not raised and reads back
    // as given.
    const gaugetest::EditCase<BarTachoGauge> cases[] = {
        {"label colour", [](BarTachoGauge& g) { g.setLabelColour({9, 9, 9, 0xFF}); },
         [](const BarTachoGauge& g) { return std::to_string(g.labelColour().red); }},
        {"upper start", [](BarTachoGauge& g) { g.setUpperLimitStart(7.0); }, [&](const BarTachoGauge& g) { return number(g.upperLimitStart()); }},
        {"flash all start", [](BarTachoGauge& g) { g.setFlashAllStart(2000.0); },
         [&](const BarTachoGauge& g) { return number(g.flashAllStart.value); }},
        {"flash rate", [](BarTachoGauge& g) { g.setFlashRate(150.0); }, [&](const BarTachoGauge& g) { return number(g.flashRate.value); }},
        {"smooth position", [](BarTachoGauge& g) { g.setSmooth(true); }, [](const BarTachoGauge& g) { return std::to_string(g.isSmooth()); }},
        {"rectangular", [](BarTachoGauge& g) { g.setSquareMode(true); },
         [](const BarTachoGauge& g) { return std::to_string(g.rectangular()); }},
        {"label frequency", [](BarTachoGauge& g) { g.setValue(g.labelFrequency, std::uint16_t{4}); },
         [](const BarTachoGauge& g) { return std::to_string(g.labelFrequency.value); }},
        {"smooth edges", [](BarTachoGauge& g) { g.setValue(g.smoothEdgesSetting, true); },
         [](const BarTachoGauge& g) { return std::to_string(g.smoothEdges()); }},
    };
    expectEditsAreStepsThatSurviveReopening<BarTachoGauge>(cases, [&] { return newTacho(); });
}

TEST_F(BarTachoCheckTest, ARefusedFlashRateIsNoStep)
{
    const std::shared_ptr<BarTachoGauge> gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    // Taken after the tacho has been made, since creating it may itself add to the history.
    const std::int32_t steps = m_history.undoPosition();
    for (const double rate : {99.999, 500.001, 0.0, std::numeric_limits<double>::infinity()}) {
        try {
            gauge->setFlashRate(rate);
            ADD_FAILURE() << rate << " taken";
        } catch (const kelm::Exception& e) {
            EXPECT_EQ(e.message().toUtf8(), "Flash rate must be between 100 and 500 milliseconds.") << rate;
        }
    }
    // The check has to come before anything is written, as a refused rate must leave neither a
    // step nor a changed value.
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(gauge->flashRate.value, 500.0);
    // Raised to Upper Limit Start, in one step with nothing else.
    gauge->setUpperLimitStart(3000.0);
    // Read only now because setUpperLimitStart is an edit of its own. Raising 10 to 3000 must
    // happen inside the one step: a second step would let a single undo stop at a state between
    // the two.
    const std::int32_t before = m_history.undoPosition();
    gauge->setFlashAllStart(10.0);
    EXPECT_EQ(m_history.undoPosition(), before + 1);
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_FLASH_ALL_START), 3000.0);
}

// Limits, flash starts and values no setter makes: no exception, nothing outside the gauge.
TEST_F(BarTachoCheckTest, HostileLimitsAndValuesStayInsideTheGauge)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::shared_ptr<BarTachoGauge> gauge = newTacho({60, 40});
    ASSERT_NE(gauge, nullptr);
    gauge->setLeft(20);
    gauge->setTop(20);
    gauge->setValue(gauge->labelFrequency, std::uint16_t{0});
    gauge->setValue(gauge->lowerEnabled, true);
    gauge->setValue(gauge->upperEnabled, true);
    gauge->setValue(gauge->lowerFlash, true);
    gauge->setValue(gauge->upperFlash, true);
    gauge->setValue(gauge->flashAll, true);
    struct Case
    {
        double lower;
        double upper;
        double flashStart;
        double value;
        double rate;
    };
    // The limits come as NaN, as infinities, in the wrong order and far outside the range of the
    // gauge. The rates of 0, NaN and -1e300 are ones for which no sensible flash period exists, so
    // the drawing must not rely on the setter's bounds.
    const Case cases[] = {
        {nan, nan, nan, 5, 500},      {-1e300, 1e300, 1e300, 5, 500}, {1e300, -1e300, -1e300, 5, 500},
        {inf, -inf, inf, -inf, 500},  {2, 8, 8, nan, 500},            {2, 8, 8, 1e300, 0},
        {2, 8, 8, 9, nan},            {2, 8, 8, 9, -1e300},           {-5, 50, 50, -1e300, 100},
    };
    for (const bool square : {false, true}) {
        gauge->setSquareMode(square);
        for (const Case& c : cases) {
            gauge->item()->insertValueT(VID_LOWER_LIMIT_END, c.lower);
            gauge->item()->insertValueT(VID_LIMITER_START, c.upper);
            gauge->item()->insertValueT(VID_FLASH_ALL_START, c.flashStart);
            gauge->item()->insertValueT(VID_DURATION, c.rate);
            gauge->load();
            gauge->setPreviewValue(c.value);
            // The same gauge goes through all cases, so its flash period carries over from one to
            // the next. At rate 500 a period begun at 0 is in its first half at 300 and in its
            // second at 700; the last time is the largest the timer can hold, and the next case
            // starts again from 0.
            for (const std::uint32_t time : {0U, 300U, 700U, 0xFFFFFFFFU}) {
                m_clock.now = time;
                PixelBuffer buffer(100, 100);
                EXPECT_NO_THROW(buffer = drawn(*gauge, 100, 100, {20, 20})) << c.lower << ' ' << c.upper;
                for (const auto& [x, y] : rendertest::inked(buffer))
                    EXPECT_TRUE(x >= 20 && x <= 81 && y >= 20 && y <= 61) << c.lower << ' ' << c.upper << ' ' << x << ',' << y;
            }
        }
    }
}

TEST_F(BarTachoCheckTest, TheRowsComeInTheirOrderWithThePreviewLast)
{
    const std::shared_ptr<BarTachoGauge> gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    // The list is fetched anew on each call, so the rows read after the definition has changed are
    // the current ones.
    const auto rows = [&] {
        std::vector<std::string> names;
        kelm::FlatPropertyModel& list = gauge->properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            names.push_back(list.rowAt(row)->property->name().toUtf8());
        return names;
    };
    const std::vector<std::string> own{
        "gauge/labelColour",       "gauge/labelFont",         "gauge/barTachoRectangular", "gauge/separatorsBetweenBars",
        "gauge/smoothEdges",       "gauge/smoothPosition",    "gauge/formatString",        "gauge/labelFrequency",
        "gauge/labelDivisor",      "gauge/lowerLimitEnabled", "gauge/lowerLimitEnd",       "gauge/lowerLimitColour",
        "gauge/upperLimitEnabled", "gauge/upperLimitStart",   "gauge/upperLimitColour",    "gauge/lowerLimitFlash",
        "gauge/upperLimitFlash",   "gauge/flashAllEnabled",   "gauge/flashAllStart",       "gauge/flashRate",
        "gauge/inputPreviewValue"};
    // Keeps the order of the list and drops the rows not named in own. The comparison therefore
    // checks the order of the tacho's rows without fixing which rows the base adds.
    const auto ownRows = [&](const std::vector<std::string>& all) {
        std::vector<std::string> kept;
        for (const std::string& name : all) {
            if (std::find(own.begin(), own.end(), name) != own.end())
                kept.push_back(name);
        }
        return kept;
    };
    std::vector<std::string> hidden = own;
    std::erase(hidden, std::string("gauge/smoothPosition"));
    EXPECT_EQ(ownRows(rows()), hidden) << "Smooth Position only where the display offers it";
    definition().hasSmoothPosition = true;
    const std::vector<std::string> all = rows();
    EXPECT_EQ(ownRows(all), own);
    // Asked of the whole list and not of the filtered one, so no row of the base may follow the
    // preview either.
    EXPECT_EQ(all.back(), "gauge/inputPreviewValue");
    // The base's rows come first.
    const auto position = [&](const char* name) { return std::find(all.begin(), all.end(), name) - all.begin(); };
    // A name that is not found gets the size of the list as its position, so a missing segment
    // size row makes this fail. That the label colour row exists has been checked above.
    EXPECT_LT(position("gauge/segmentSize"), position("gauge/labelColour"));
}

} // namespace
