// How a knob's scale spaces and formats its labels: how many major intervals lie between two
// labels so that none runs into the next, and how many decimals the label texts carry. Plain
// functions over the scale's numbers; where a label lies and how big it is are asked of the
// caller, so they run without a window or a font.
#pragma once

#include <functional>
#include <span>

namespace kelm::gui::wx {

// Pixels of free space a label keeps before the next one.
inline constexpr double KnobLabelGap = 5;

struct KnobLabelTicks
{
    int tickCount = 0;
    int firstLabelTick = 0;   // the first tick that may carry a label
    int ticksPerMajor = 0;    // 0: every tick is major
    bool verticalLabels = false;   // labels measured along the scale by height, not width
};

// Where a tick lies along the scale and the size of its label, in pixels.
struct KnobTickLabel
{
    double position = 0;
    double width = 0;
    double height = 0;
};
using KnobTickLabelMeasure = std::function<KnobTickLabel(int tick)>;

// The smallest number of major intervals from one label to the next at which every label
// starts at least KnobLabelGap pixels after the end of the one before; 1 when the scale has
// no labelled tick. measure is asked only for ticks of the scale.
int knobLabelStep(const KnobLabelTicks& ticks, const KnobTickLabelMeasure& measure);

enum class KnobDecimalsRule
{
    FromStep,     // the decimals the step (or the logarithmic decade offset) needs
    FromLabels,   // the decimals the labelled values need
};

struct KnobLabelValues
{
    KnobDecimalsRule rule = KnobDecimalsRule::FromStep;
    double step = 1;              // a linear scale's value step per tick
    bool logarithmic = false;
    double decadeOffset = 0;      // a logarithmic scale's power of ten at its first tick
    std::span<const double> labels;   // the labelled ticks' values, in scale order
};

// Label digits of a value: 0 when it lies within this of a whole number, else how often its
// fraction is multiplied by ten until it does, at most KnobMaxLabelDigits times.
inline constexpr double KnobWholeTolerance = 1e-7;
inline constexpr int KnobMaxLabelDigits = 15;

// FromStep: for a step (linear) or 10 to the decade offset rounded to a whole power
// (logarithmic) whose fraction f is not 0 and below 1 in size, -floor(log10 |f|), else 0.
// FromLabels: over the labels other than 0, walked with the fewest digits seen, a second
// count and how often the fewest were met: the second when it is set and the fewest were met
// more than twice, the fewest + 1 when it is set otherwise, else the fewest; -1 without a
// label that counts.
int knobLabelDecimals(const KnobLabelValues& values);

} // namespace kelm::gui::wx
