// The scaling arithmetic: the calculator's two points and formula, the linear chart's ranges
// and samples, and the function-table chart's three mappings with and without interpolation.
#include "rules/channeleditors_scalingrules.h"

#include "sensors/setup_functiontable.h"

#include "data/kelm_numbervalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace channeleditors;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Keeps the pairs in the order given, which the falling and mixed tables below rely on. The
// entries and the interpolate flag are both set before rebuild() runs.
FunctionTable tableOf(std::vector<std::pair<double, double>> pairs, bool interpolate)
{
    FunctionTable table;
    for (const auto& [raw, real] : pairs)
        table.entries.push_back({kelm::NumberValue::fromDouble(raw), kelm::NumberValue::fromDouble(real)});
    table.interpolate = interpolate;
    table.rebuild();
    return table;
}

} // namespace

TEST(ScalingRules, TwoPointsGiveTheGainAndOffsetOfBothForms)
{
    struct Case
    {
        const char* what;
        double x1, y1, x2, y2;
        bool reciprocal;
        double gain, offset;
    };
    // The linear gain is the rise over the run: (5 - 3) / (2 - 1) = 2, and the offset 3 - 2 * 1 =
    // 1. The reciprocal form divides by the difference of 1/X instead: (11 - 6) / (1/1 - 1/2) =
    // 10, with offset 11 - 10 / 1 = 1.
    const Case cases[] = {
        {"linear through the origin", 0, 0, 10, 5, false, 0.5, 0},
        {"linear with an offset", 1, 3, 2, 5, false, 2, 1},
        {"reciprocal", 1, 11, 2, 6, true, 10, 1},
        {"equal X keeps the offset", 3, 1, 3, 2, false, 0, 7},
        {"equal Y keeps the offset", 1, 4, 2, 4, true, 0, 7},
    };
    for (const Case& c : cases) {
        // The last argument is the offset to fall back on. Points that share an X or a Y come back
        // as gain 0 with this 7.
        const GainOffset result = scalingThroughPoints(c.x1, c.y1, c.x2, c.y2, c.reciprocal, 7);
        EXPECT_DOUBLE_EQ(result.gain, c.gain) << c.what;
        EXPECT_DOUBLE_EQ(result.offset, c.offset) << c.what;
    }
    // A NaN difference is no zero difference: the result is NaN, not the refusal.
    EXPECT_TRUE(std::isnan(scalingThroughPoints(NaN, 1, 2, 3, false, 7).gain));
}

TEST(ScalingRules, TheFormulaNamesItsFormOrIsEmptyForAZeroGain)
{
    EXPECT_EQ(scalingFormulaText(0.5, 0, false).toUtf8(), "Y = (0.5 * X) + 0");
    EXPECT_EQ(scalingFormulaText(10, 1, true).toUtf8(), "Y = (10 / X) + 1");
    // A negative offset follows the plus sign as it is; the two signs are not merged.
    EXPECT_EQ(scalingFormulaText(-2.25, -1e-7, false).toUtf8(), "Y = (-2.25 * X) + -1e-07");
    EXPECT_TRUE(scalingFormulaText(0, 3, false).empty());
    // Negative zero compares equal to zero, so it gives the empty text too. NaN compares unequal
    // to zero and still gets a formula.
    EXPECT_TRUE(scalingFormulaText(-0.0, 3, true).empty());
    EXPECT_FALSE(scalingFormulaText(NaN, 3, false).empty());
}

TEST(ScalingRules, TheLinearChartsRangesAndSteps)
{
    struct Case
    {
        const char* what;
        double gain, offset;
        bool reciprocal;
        double minimum, maximum;
        int width;
        double step, low, high;
    };
    // The reciprocal step is the span over the width: (5 - 1) / 200 = 0.02. Widths of 1 and 0 both
    // give the whole span, 4. The linear rows expect a step of 1 at width 300. For 10 / X over 1
    // to 5 the curve runs from 10 down to 2, but the low end is the offset, 0; with offset 20 the
    // range is 20 to 30.
    const Case cases[] = {
        {"gain 2 offset 1 over 0 to 5", 2, 1, false, 0, 5, 300, 1, 1, 11},
        {"a range typed backwards", 2, 1, false, 5, 0, 300, 1, 1, 11},
        {"a falling line", -1, 0, false, 0, 5, 300, 1, -5, 0},
        {"reciprocal above 0: from the offset", 10, 0, true, 1, 5, 200, 0.02, 0, 10},
        {"reciprocal reaching 0: the values at -1 and 1", 10, 0, true, -5, 5, 100, 0.1, -10, 10},
        {"reciprocal on a window too narrow", 10, 0, true, 1, 5, 1, 4, 0, 10},
        {"reciprocal offset above the curve", 10, 20, true, 1, 5, 0, 4, 20, 30},
    };
    for (const Case& c : cases) {
        const auto toValue = [&](double x) {
            if (!c.reciprocal)
                return c.gain * x + c.offset;
            // The reciprocal has no value at 0, so 0 stands in for the infinity that the division
            // would give.
            return x == 0 ? 0.0 : c.gain / x + c.offset;
        };
        // The limits go in as typed, possibly backwards; the plan has to return them in rising
        // order.
        const LinearChartPlan plan = linearChartPlan(toValue, c.minimum, c.maximum, c.reciprocal, c.offset, c.width);
        EXPECT_DOUBLE_EQ(plan.minimum, std::min(c.minimum, c.maximum)) << c.what;
        EXPECT_DOUBLE_EQ(plan.maximum, std::max(c.minimum, c.maximum)) << c.what;
        EXPECT_DOUBLE_EQ(plan.step, c.step) << c.what;
        EXPECT_DOUBLE_EQ(plan.low, c.low) << c.what;
        EXPECT_DOUBLE_EQ(plan.high, c.high) << c.what;
    }
    EXPECT_EQ(samplePositions(0, 5, 1), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    // Both ends are sampled, so a span of 4 in steps of 0.5 gives 8 + 1 positions.
    EXPECT_EQ(samplePositions(-1, 3, 0.5).size(), 9u);
    EXPECT_EQ(samplePositions(-1, 3, 0.5).back(), 3.0);
    // A step of 0 would never reach the end, and a NaN limit cannot be compared with, so both give
    // no samples.
    EXPECT_TRUE(samplePositions(0, 5, 0).empty());
    EXPECT_TRUE(samplePositions(0, NaN, 1).empty());
    // This span would need about 1e15 samples; the last argument caps the list at 1000.
    EXPECT_EQ(samplePositions(0, 1e12, 1e-3, 1000).size(), 1000u);
}

TEST(ScalingRules, TheFunctionTableChartMapsPositionsToInputsAndOutputs)
{
    const FunctionTable steps = tableOf({{0, 5}, {10, 7}, {20, 6}}, false);
    const FunctionTableChartMap map(steps);
    // The inputs span 0 to 20 and the margin of 2 is a tenth of that. It widens the horizontal
    // range on both sides, while the vertical range stays at the outputs' own 5 to 7.
    EXPECT_DOUBLE_EQ(map.margin(), 2);
    EXPECT_DOUBLE_EQ(map.horizontalMinimum(), -2);
    EXPECT_DOUBLE_EQ(map.horizontalMaximum(), 22);
    EXPECT_DOUBLE_EQ(map.verticalMinimum(), 5);
    EXPECT_DOUBLE_EQ(map.verticalMaximum(), 7);
    EXPECT_DOUBLE_EQ(map.lastPosition(), 3);

    struct Case
    {
        double position, input, output;
    };
    // Positions 0, 1 and 2 are the entries, and -1 and 3 the outer ends of the margins. Between
    // entries the input is linear: 1.4 gives 10 + 0.4 * 10 = 14. In a margin one position covers
    // only 2 input units, so 2.5 gives 21. The output jumps halfway between entries: 1.4 still has
    // the 7 of entry 1, 1.5 the 6 of entry 2.
    const Case cases[] = {
        {-1, -2, 5}, {-0.5, -1, 5}, {0, 0, 5},  {0.5, 5, 7},  {1, 10, 7},
        {1.4, 14, 7}, {1.5, 15, 6}, {2, 20, 6}, {2.5, 21, 6}, {3, 22, 6},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(map.positionToInput(c.position), c.input) << c.position;
        EXPECT_DOUBLE_EQ(map.inputToPosition(c.input), c.position) << c.position;
        EXPECT_DOUBLE_EQ(map.positionToOutput(c.position), c.output) << c.position;
    }

    // Interpolated, the output follows the table's own look-up of the mapped input.
    const FunctionTable lines = tableOf({{0, 5}, {10, 7}, {20, 6}}, true);
    const FunctionTableChartMap interpolated(lines);
    // Position 0.5 is input 5, midway between outputs 5 and 7. Position 3 is input 22, past the
    // last entry, and keeps that entry's 6.
    EXPECT_DOUBLE_EQ(interpolated.positionToOutput(0.5), 6);
    EXPECT_DOUBLE_EQ(interpolated.positionToOutput(1.5), 6.5);
    EXPECT_DOUBLE_EQ(interpolated.positionToOutput(3), 6);

    const FunctionTable empty;
    const FunctionTableChartMap none(empty);
    EXPECT_FALSE(none.hasLine());
    // A table without entries still has a last position of 1, not 0.
    EXPECT_DOUBLE_EQ(none.lastPosition(), 1);
}

// The input's position is the first segment that holds it, for entries given rising (with
// repeated inputs), falling or both ways: checked against a plain walk over the segments.
TEST(ScalingRules, AnInputsPositionIsTheFirstSegmentHoldingIt)
{
    const std::vector<std::vector<double>> tables = {
        {0, 10, 20, 30},           // rising
        {0, 10, 10, 10, 20, 40},   // rising, with inputs repeated
        {40, 30, 20, 0},           // falling
        {0, 30, 10, 40, 20},       // both ways
        {5},                       // one entry
    };
    for (const std::vector<double>& raws : tables) {
        std::vector<std::pair<double, double>> pairs;
        // Only the inputs matter here, so each entry gets the same output.
        for (const double raw : raws)
            pairs.emplace_back(raw, 1.0);
        const FunctionTable table = tableOf(pairs, false);
        const FunctionTableChartMap map(table);
        const int count = static_cast<int>(raws.size());
        // The walk over the entries in the table's own order.
        const auto at = [&table](int i) { return table.rawAt(static_cast<std::uint16_t>(i)).toDouble(); };
        const auto walk = [&](double input) {
            for (int i = 0; i + 1 < count; ++i) {
                // For repeated inputs the divisor is 0 and t becomes NaN or infinite, which fails
                // the test below and skips the segment. In 0, 10, 10, 10, 20, 40 the input 10
                // gives t = 1 in the first segment, NaN in the next two and 0 in the fourth, so
                // its position is 3.
                const double t = (input - at(i)) / (at(i + 1) - at(i));
                if (t >= 0.0 && t < 1.0)
                    return i + t;
            }
            // Segments leave out their end, so an input equal to the last entry of a rising table
            // is in none of them and lands here. A single entry has no segment and gives 0.
            return static_cast<double>(count - 1);
        };
        for (double input = map.lowInput(); input <= map.highInput(); input += 2.5)
            EXPECT_DOUBLE_EQ(map.inputToPosition(input), walk(input)) << input << " of " << raws.size() << " entries";
        EXPECT_DOUBLE_EQ(map.inputToPosition(map.highInput()), walk(map.highInput()));
    }
}
