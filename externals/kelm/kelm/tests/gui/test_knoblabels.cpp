// The knob scale's label spacing and label decimals, over made-up tick positions and label
// sizes.
#include "gui/edits/kelm_gui_wx_knoblabels.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kelm::gui::wx;

namespace {

// Ticks spacing pixels apart, each label width x height.
KnobTickLabelMeasure evenTicks(double spacing, double width, double height = 10)
{
    return [=](int tick) { return KnobTickLabel{tick * spacing, width, height}; };
}

} // namespace

TEST(KnobLabelStep, GrowsUntilLabelsKeepFivePixelsApart)
{
    struct Case { int ticks, perMajor; double spacing, width; int want; } cases[] = {
        {11, 0, 10, 5, 1},    // exactly 5 pixels of gap is enough
        {11, 0, 10, 5.5, 2},  // 4.5 is not
        {11, 0, 10, 25, 3},
        {11, 0, 10, 26, 4},
        {11, 5, 2, 5.5, 2},   // steps count major intervals: here 5 ticks each
        {51, 5, 2, 25, 3},
        {11, 0, 10, 1000, 11}, // labels wider than the scale: one label is left
        {1, 0, 10, 1000, 1},
    };
    for (const auto& c : cases) {
        const KnobLabelTicks ticks{c.ticks, 0, c.perMajor, false};
        EXPECT_EQ(knobLabelStep(ticks, evenTicks(c.spacing, c.width)), c.want)
            << c.ticks << " ticks, " << c.perMajor << " per major, width " << c.width;
    }
}

TEST(KnobLabelStep, ExtentAlongTheScaleFollowsTheOrientation)
{
    const KnobTickLabelMeasure wideFlat = evenTicks(10, 30, 4);
    EXPECT_EQ(knobLabelStep({11, 0, 0, false}, wideFlat), 4);
    EXPECT_EQ(knobLabelStep({11, 0, 0, true}, wideFlat), 1);
}

TEST(KnobLabelStep, EveryLabelOfTheWalkIsChecked)
{
    // Only the label at tick 3 is long, and the clash it makes comes after clear pairs: a walk
    // that labels it must leave it room, one that skips it need not.
    const std::vector<double> widths = {4, 4, 4, 24, 4, 4};
    const auto measure = [&](int tick) { return KnobTickLabel{tick * 10.0, widths.at(tick), 0}; };
    EXPECT_EQ(knobLabelStep({6, 0, 0, false}, measure), 2);
    EXPECT_EQ(knobLabelStep({6, 1, 0, false}, measure), 3);   // 1, 3, 5: 5 runs into 3's label
}

TEST(KnobLabelStep, AsksOnlyForTicksOfTheScale)
{
    struct Case { int ticks, first; int want; } cases[] = {
        {0, 0, 1}, {5, 5, 1}, {5, -1, 1}, {5, 4, 1}, {20, 7, 2},
    };
    for (const auto& c : cases) {
        std::vector<int> asked;
        const auto measure = [&](int tick) {
            asked.push_back(tick);
            return KnobTickLabel{tick * 10.0, 6, 0};
        };
        EXPECT_EQ(knobLabelStep({c.ticks, c.first, 0, false}, measure), c.want) << c.ticks << " " << c.first;
        for (const int tick : asked) {
            EXPECT_GE(tick, c.first);
            EXPECT_LT(tick, c.ticks);
        }
    }
}

TEST(KnobLabelDecimals, FromTheStep)
{
    struct Case { double step; bool logarithmic; double offset; int want; } cases[] = {
        {0.25, false, 0, 1}, {0.05, false, 0, 2}, {2.0, false, 0, 0}, {2.5, false, 0, 1},
        {1.05, false, 0, 2},   // the fraction of the step, not the step
        {-0.25, false, 0, 1}, {0.001, false, 0, 3}, {0.0, false, 0, 0},
        // Logarithmic: 10 to the offset rounded to a whole power, halves away from zero.
        {0.25, true, -2, 2}, {0.25, true, -1.6, 2}, {0.25, true, -0.5, 1}, {0.25, true, -0.4, 0},
        {0.25, true, 0, 0}, {0.25, true, 3, 0},
    };
    for (const auto& c : cases) {
        KnobLabelValues values;
        values.rule = KnobDecimalsRule::FromStep;
        values.step = c.step;
        values.logarithmic = c.logarithmic;
        values.decadeOffset = c.offset;
        EXPECT_EQ(knobLabelDecimals(values), c.want) << c.step << " " << c.logarithmic << " " << c.offset;
    }
}

TEST(KnobLabelDecimals, FromTheLabels)
{
    struct Case { std::vector<double> labels; int want; } cases[] = {
        {{0.5, 1.5, 2.5}, 1}, {{1, 2, 3}, 0}, {{}, -1},
        {{0}, -1},                     // 0 does not count
        {{0, 1, 2, 3}, 0},
        {{-0.5, -1.5, -2.5}, 1},
        {{0.25, 0.5}, 1},              // fewer digits replace the fewest
        {{0.5, 0.25}, 2},              // more digits set the second: the fewest met once, + 1
        {{0.5, 1.5}, 2},               // the fewest met twice: + 1 as well
        {{1, 2}, 1},
        {{0.5, 1.5, 2.5, 0.25}, 1},
        {{0.125, 0.5, 1.5, 2.5}, 1},   // 3 digits went before the fewest took over
        {{2.00000005, 3.99999995, 5}, 0},   // within 1e-7 of a whole number
        {{0.1234567, 0.1234567, 0.1234567}, 7},
        {{1.0 / 3, 2.0 / 3, 1.0 / 7}, 15},   // at most 15
    };
    for (const auto& c : cases) {
        KnobLabelValues values;
        values.rule = KnobDecimalsRule::FromLabels;
        values.labels = c.labels;
        EXPECT_EQ(knobLabelDecimals(values), c.want) << ::testing::PrintToString(c.labels);
    }
}
