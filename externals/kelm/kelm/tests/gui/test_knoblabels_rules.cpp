#include "gui/edits/kelm_gui_wx_knoblabels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using kelm::gui::wx::KnobDecimalsRule;
using kelm::gui::wx::KnobLabelTicks;
using kelm::gui::wx::KnobLabelValues;
using kelm::gui::wx::KnobTickLabel;
using kelm::gui::wx::knobLabelDecimals;
using kelm::gui::wx::knobLabelStep;

namespace {

// Labels at the given positions, each as wide and as high as given; every tick asked for is
// recorded, and a tick outside the scale is a failure.
struct LabelStrip
{
    std::vector<double> positions;
    double width = 0;
    double height = 0;
    std::set<int> asked;

    int step(int firstLabelTick, int ticksPerMajor, bool vertical = false)
    {
        const KnobLabelTicks ticks{static_cast<int>(positions.size()), firstLabelTick, ticksPerMajor, vertical};
        return knobLabelStep(ticks, [this](int tick) {
            EXPECT_GE(tick, 0);
            EXPECT_LT(tick, static_cast<int>(positions.size()));
            asked.insert(tick);
            const double at = tick >= 0 && tick < static_cast<int>(positions.size()) ? positions[tick] : 0;
            return KnobTickLabel{at, width, height};
        });
    }
};

std::vector<double> evenly(int count, double spacing)
{
    std::vector<double> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(i * spacing);
    return positions;
}

int fromStep(double step) { return knobLabelDecimals({KnobDecimalsRule::FromStep, step, false, 0, {}}); }
int fromDecade(double offset) { return knobLabelDecimals({KnobDecimalsRule::FromStep, 1, true, offset, {}}); }
// The step 0.05 alone would give 2 decimals, so an answer taken by the wrong rule shows.
int fromLabels(const std::vector<double>& labels)
{
    return knobLabelDecimals({KnobDecimalsRule::FromLabels, 0.05, false, 0, labels});
}

} // namespace

TEST(KnobLabelStepRules, GrowsUntilEveryLabelStartsFivePixelsAfterThePrevious)
{
    struct Case
    {
        double spacing;     // pixels between ticks
        double width;
        int ticksPerMajor;  // 0: every tick is major
        int want;
    } cases[] = {
        {10, 5, 1, 1},      // exactly five free pixels is enough
        {10, 5.01, 1, 2},   // a hundredth less is not
        {10, 5, 0, 1},      // no major ticks: the step counts single ticks
        {10, 15, 0, 2},
        {10, 15.01, 0, 3},
        {3, 7, 4, 1},       // four ticks per interval: labels 12 pixels apart
        {3, 7.01, 4, 2},
        {3, 19, 4, 2},
        {3, 19.01, 4, 3},
        {0, 0, 1, 21},      // labels on one spot: only a single label is left
    };
    for (const Case& c : cases) {
        LabelStrip strip{evenly(21, c.spacing), c.width, 0, {}};
        EXPECT_EQ(strip.step(0, c.ticksPerMajor), c.want) << c.spacing << " " << c.width << " " << c.ticksPerMajor;
    }
}

TEST(KnobLabelStepRules, MeasuresAlongTheScaleByTheOrientation)
{
    // Wide, low labels: side by side they clash, stacked they do not.
    LabelStrip strip{evenly(11, 10), 30, 4, {}};
    EXPECT_EQ(strip.step(0, 1, false), 4);
    EXPECT_EQ(strip.step(0, 1, true), 1);
    strip.height = 6;
    EXPECT_EQ(strip.step(0, 1, true), 2);
}

TEST(KnobLabelStepRules, AClashLateOnTheScaleRestartsTheWalkFromTheFirstLabel)
{
    struct Case
    {
        std::vector<double> positions;   // labels 10 wide: each needs 15 pixels to the next
        int want;
    } cases[] = {
        {{0, 30, 50, 62, 70}, 2},            // 50 and 62 clash; 0, 50, 70 fit
        {{0, 30, 60, 90, 120, 125}, 2},      // only the last pair clashes
        {{0, 30, 60, 90, 120, 125, 130}, 3}, // with 2 the end clashes again (120, 130)
        {{0, 100}, 1},
        {{0}, 1},
    };
    for (const Case& c : cases) {
        LabelStrip strip{c.positions, 10, 0, {}};
        EXPECT_EQ(strip.step(0, 1), c.want) << c.positions.size();
    }
}

TEST(KnobLabelStepRules, TheWalkStartsAtTheFirstLabelledTick)
{
    // The ticks before the first labelled one are packed tight and must not count.
    LabelStrip strip{{0, 1, 2, 10, 20, 30, 40}, 5, 0, {}};
    EXPECT_EQ(strip.step(3, 1), 1);
    EXPECT_GE(*strip.asked.begin(), 3);
    // From tick 0 the same ticks need every third: 0, 10, 40.
    EXPECT_EQ(strip.step(0, 1), 3);

    // Three ticks per interval from tick 1: labels at 1, 4 and 7, 12 pixels apart.
    LabelStrip major{evenly(8, 4), 6, 0, {}};
    EXPECT_EQ(major.step(1, 3), 1);
    major.width = 7.5;
    EXPECT_EQ(major.step(1, 3), 2);
}

TEST(KnobLabelDecimalsRules, FromTheStep)
{
    struct Case
    {
        double step;
        int want;
    } cases[] = {
        {0.25, 1}, {0.05, 2}, {2.0, 0}, {0.5, 1}, {0.1, 1}, {0.01, 2}, {0.001, 3}, {0.3, 1},
        // Only the fraction counts, whatever the sign.
        {1.25, 1}, {2.05, 2}, {10.0, 0}, {-0.25, 1}, {-1.5, 1}, {0.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromStep(c.step), c.want) << c.step;
}

TEST(KnobLabelDecimalsRules, FromTheDecadeOffsetOfALogarithmicScale)
{
    struct Case
    {
        double offset;
        int want;
    } cases[] = {
        {-2, 2}, {-1, 1}, {0, 0}, {2, 0},
        // A half decade is rounded away from zero, never truncated towards it.
        {-1.5, 2}, {-2.5, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromDecade(c.offset), c.want) << c.offset;
}

TEST(KnobLabelDecimalsRules, FromTheLabelledValues)
{
    const double third = 1.0 / 3;
    struct Case
    {
        std::vector<double> labels;
        int want;
    } cases[] = {
        {{0.5, 1.5, 2.5}, 1},
        {{1, 2, 3}, 0},
        {{}, -1},
        {{0}, -1},          // 0 is no label that counts
        {{0, 0, 2.5}, 1},
        {{-0.5}, 1},
        {{0.1, 0.2, 0.3}, 1},
        // The fewest met twice only: one more than the fewest.
        {{0.5, 1.5}, 2},
        {{2.5, 2.5, 2.5}, 1},
        // A value with fewer digits takes over as the fewest and leaves the second alone.
        {{0.5, 1}, 0},
        {{1, 0.5}, 1},
        {{1, 2, 0.5}, 1},
        {{1, 2, 3, 0.5}, 0},
        {{0.25, 0.5, 0.75}, 2},
        {{0.5, 0.25}, 2},
        // Within 1e-7 of a whole number is whole; just outside it the digits count on.
        {{1.00000005}, 0},
        {{1.00000009}, 0},
        {{1.0000002}, 7},
        {{1.00000011}, 8},
        // A fraction that never comes out whole stops at 15 digits.
        {{third}, 15},
        {{2 * third, 1 + third}, 16},
        {{std::sqrt(2.0)}, 15},
    };
    for (const Case& c : cases) {
        std::string row;
        for (const double v : c.labels)
            row += std::to_string(v) + " ";
        EXPECT_EQ(fromLabels(c.labels), c.want) << row;
    }
}
