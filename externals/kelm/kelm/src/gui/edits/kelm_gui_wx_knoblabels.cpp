/*
 * Works out how far apart a scale's labels must stand and how many decimals they show.
 * knobLabelStep tries growing strides until the walk in clashes finds no two neighbours too close.
 * knobLabelDecimals derives the count either from the step or from the labelled values. The
 * functions keep no state between calls.
 */
#include "gui/edits/kelm_gui_wx_knoblabels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelm::gui::wx {

namespace {

// The walk's "not met yet" mark; a digit count never reaches it.
constexpr int NoDigits = 9999;

double extentAlong(const KnobTickLabel& label, bool vertical) { return vertical ? label.height : label.width; }

bool clashes(const KnobLabelTicks& ticks, const KnobTickLabelMeasure& measure, std::int64_t stride)
{
    // Each label is checked against the one before it only: one at position 0 with extent 20 needs
    // the next at 25 or later. The tick is 64 bits wide so that adding a large stride cannot
    // overflow.
    KnobTickLabel previous = measure(ticks.firstLabelTick);
    for (std::int64_t tick = ticks.firstLabelTick + stride; tick < ticks.tickCount; tick += stride) {
        const KnobTickLabel next = measure(static_cast<int>(tick));
        if (next.position < previous.position + extentAlong(previous, ticks.verticalLabels) + KnobLabelGap)
            return true;
        previous = next;
    }
    return false;
}

bool nearWhole(double value) { return std::fabs(value - std::round(value)) <= KnobWholeTolerance; }

int labelDigits(double value)
{
    if (nearWhole(value))
        return 0;
    double fraction = value - std::trunc(value);
    int digits = 0;
    // For 2.25 the fraction runs 0.25, 2.5, 25 and gives 2. The limit ends the loop for fractions
    // such as one third that never come near a whole number.
    while (digits < KnobMaxLabelDigits && !nearWhole(fraction)) {
        fraction *= 10;
        ++digits;
    }
    return digits;
}

int decimalsFromStep(const KnobLabelValues& values)
{
    const double fraction = values.logarithmic ? std::pow(10.0, std::round(values.decadeOffset))
                                               : values.step - std::trunc(values.step);
    const double size = std::fabs(fraction);
    // The negated comparison also catches NaN, which must not reach the cast to int. A step of
    // 0.05 has a logarithm of about -1.3 and gives 2.
    if (fraction == 0 || !(size < 1))
        return 0;
    return static_cast<int>(-std::floor(std::log10(size)));
}

int decimalsFromLabels(std::span<const double> labels)
{
    int fewest = NoDigits;
    int second = NoDigits;
    int fewestCount = 0;
    for (const double value : labels) {
        // A zero label would count as needing no digits and pull the fewest down.
        if (value == 0)
            continue;
        const int digits = labelDigits(value);
        if (digits < fewest) {
            // second keeps its old content here, so the order of the labels matters. Labels 0.5,
            // 1, 1.5, 2 need 1, 0, 1, 0 digits and end with fewest 0, met twice, and second 0: the
            // result is 1. Labels 1, 2, 3 meet 0 three times and give 0.
            fewest = digits;
            fewestCount = 1;
        } else if (digits == fewest) {
            second = digits;
            ++fewestCount;
        } else if (digits < second) {
            second = digits;
        }
    }
    if (second != NoDigits)
        return fewestCount > 2 ? second : fewest + 1;
    return fewest == NoDigits ? -1 : fewest;
}

} // namespace

int knobLabelStep(const KnobLabelTicks& ticks, const KnobTickLabelMeasure& measure)
{
    if (ticks.firstLabelTick < 0 || ticks.firstLabelTick >= ticks.tickCount)
        return 1;
    const std::int64_t perMajor = std::max(ticks.ticksPerMajor, 1);
    // Ends at the latest when one stride passes the last tick: a single label never clashes.
    int step = 1;
    // With a tick every 10 pixels, one tick per major and labels 20 wide, steps 1 and 2 clash and
    // step 3 leaves 30 pixels, enough for the 25 needed.
    while (clashes(ticks, measure, step * perMajor))
        ++step;
    return step;
}

int knobLabelDecimals(const KnobLabelValues& values)
{
    return values.rule == KnobDecimalsRule::FromStep ? decimalsFromStep(values) : decimalsFromLabels(values.labels);
}

} // namespace kelm::gui::wx
