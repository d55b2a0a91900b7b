/*
 * Does the arithmetic behind the scaling pages and their charts. Gain and offset come from two
 * points and feed the formula text; linearChartPlan sets a chart's ranges, and samplePositions
 * spreads evenly spaced positions over a range. FunctionTableChartMap treats table indices as a
 * continuous axis: its constructor caches the raw values and limits that the conversions between
 * position, input and output then rely on.
 */
#include "rules/channeleditors_scalingrules.h"

#include "sensors/setup_functiontable.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_numbervalue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace channeleditors {

// When the points share an x or a y, the gain is 0 and the previous offset is kept.
GainOffset scalingThroughPoints(double x1, double y1, double x2, double y2, bool reciprocal, double previousOffset)
{
    // != is true for NaN, so a NaN difference counts as differing, as the calculator wants.
    if (!(x2 - x1 != 0.0 && y2 - y1 != 0.0))
        return {0.0, previousOffset};
    GainOffset result;
    if (reciprocal) {
        // Multiplying Y = gain / X + offset by X makes it linear, which isolates the offset.
        // Points (1, 5) and (2, 3) give (5 - 6) / (1 - 2) = 1, then a gain of (5 - 1) * 1 = 4.
        result.offset = (y1 * x1 - y2 * x2) / (x1 - x2);
        result.gain = (y1 - result.offset) * x1;
    } else {
        result.gain = (y2 - y1) / (x2 - x1);
        result.offset = y2 - result.gain * x2;
    }
    return result;
}

kelm::String scalingFormulaText(double gain, double offset, bool reciprocal)
{
    // A gain of 0 is also what scalingThroughPoints returns for unusable points, so no formula is
    // shown for them.
    if (gain == 0.0)
        return kelm::String();
    const wchar_t* const form = reciprocal ? L"Y = (%0 / X) + %1" : L"Y = (%0 * X) + %1";
    return kelm::translate(form).arg(gain).arg(offset);
}

LinearChartPlan linearChartPlan(const std::function<double(double)>& toValue, double minimum, double maximum,
                                bool reciprocal, double offset, int clientWidth)
{
    LinearChartPlan plan;
    plan.minimum = std::min(minimum, maximum);
    plan.maximum = std::max(minimum, maximum);
    // Only the curve needs a step, about one per pixel of width; widths below 2 divide by 1, never
    // by 0.
    if (reciprocal)
        plan.step = (plan.maximum - plan.minimum) / static_cast<double>(clientWidth < 2 ? 1 : clientWidth);
    const double d = toValue(plan.minimum);
    const double e = toValue(plan.maximum);
    plan.low = std::min(d, e);
    plan.high = std::max(d, e);
    if (reciprocal) {
        // The range may touch the pole at 0, where the values have no bound, so the values at -1
        // and 1 set the scale instead: -3 and 5 for 4 / X + 1.
        if (plan.minimum <= 0.0) {
            const double a = toValue(-1.0);
            const double b = toValue(1.0);
            plan.low = std::min(a, b);
            plan.high = std::max(a, b);
        } else {
            // The curve nears the offset as X grows. For 4 / X + 1 over 1 to 4 the ends give 5 and
            // 2, and low becomes 1.
            plan.low = offset;
            plan.high = std::max(plan.high, offset);
        }
    }
    return plan;
}

std::vector<double> samplePositions(double from, double to, double step, std::size_t limit)
{
    std::vector<double> positions;
    // Written as a negation so that a NaN step is refused too.
    if (!(step > 0.0) || !std::isfinite(from) || !std::isfinite(to) || from > to)
        return positions;
    // Counted, not accumulated, so that the last sample lands on to exactly.
    const double count = std::floor((to - from) / step + 1e-9);
    // The limit, which must be at least 1, is applied before the cast, so that a huge quotient
    // never reaches the integer conversion.
    const auto samples = static_cast<std::size_t>(std::min(count, static_cast<double>(limit - 1))) + 1;
    positions.reserve(samples);
    for (std::size_t i = 0; i < samples; ++i)
        positions.push_back(from + step * static_cast<double>(i));
    return positions;
}

FunctionTableChartMap::FunctionTableChartMap(const FunctionTable& table)
    : m_table(table), m_count(static_cast<int>(std::min<std::size_t>(table.entries.size(), 65535)))
{
    const double a = table.lowRaw.toDouble();
    const double b = table.highRaw.toDouble();
    m_low = std::min(a, b);
    m_high = std::max(a, b);
    // One position beyond either end of the table stands for a tenth of the raw span.
    m_margin = (m_high - m_low) / 10.0;
    const double c = table.lowReal.toDouble();
    const double d = table.highReal.toDouble();
    m_lowOutput = std::min(c, d);
    m_highOutput = std::max(c, d);
    m_raws.reserve(static_cast<std::size_t>(m_count));
    for (int i = 0; i < m_count; ++i) {
        m_raws.push_back(m_table.rawAt(static_cast<std::uint16_t>(i)).toDouble());
        // Equal neighbours still count as ascending; a NaN does not, since the binary search in
        // inputToPosition needs ordered values.
        if (i > 0 && !(m_raws[i - 1] <= m_raws[i]))
            m_ascending = false;
    }
}

double FunctionTableChartMap::lastPosition() const noexcept
{
    return m_count > 0 ? static_cast<double>(m_count) : 1.0;
}

// The index is not checked and must lie in 0 to m_count - 1.
double FunctionTableChartMap::raw(int index) const
{
    return m_raws[static_cast<std::size_t>(index)];
}

double FunctionTableChartMap::real(int index) const
{
    return m_table.realAt(static_cast<std::uint16_t>(index)).toDouble();
}

// With raws 0, 10, 20 and limits 0 and 20 the margin is 2: position 1.5 gives 15, 2.5 gives 21 and
// -0.5 gives -1. The last index already takes the margin branch, which keeps raw(b + 1) inside the
// table.
double FunctionTableChartMap::positionToInput(double position) const
{
    const double whole = std::floor(position);
    if (whole < 0.0)
        return m_low + m_margin * position;
    if (whole >= static_cast<double>(m_count - 1))
        return m_high + m_margin * (position - static_cast<double>(m_count - 1));
    const int b = static_cast<int>(whole);
    return raw(b) + (raw(b + 1) - raw(b)) * (position - whole);
}

double FunctionTableChartMap::inputToPosition(double input) const
{
    if (input < m_low)
        return (input - m_low) / m_margin;
    if (input > m_high)
        return static_cast<double>(m_count - 1) + (input - m_high) / m_margin;
    if (m_ascending) {
        // The first segment whose start is at most the input and whose end is above it: the
        // one the walk below finds first (segments of equal ends hold no input).
        const auto after = std::upper_bound(m_raws.begin(), m_raws.end(), input);
        const int i = static_cast<int>(after - m_raws.begin()) - 1;
        // upper_bound makes raw(i + 1) greater than the input, so the divisor is above 0 even
        // among duplicates: raws 0, 10, 10, 20 with input 10 give position 2.
        if (i >= 0 && i + 1 < m_count && raw(i) <= input)
            return i + (input - raw(i)) / (raw(i + 1) - raw(i));
        return static_cast<double>(m_count - 1);
    }
    // Handles tables that do not ascend: raws 20, 10, 0 with input 15 give t = 0.5 and position
    // 0.5. Equal neighbours divide by 0, and the infinity or NaN fails the test.
    for (int i = 0; i + 1 < m_count; ++i) {
        const double t = (input - raw(i)) / (raw(i + 1) - raw(i));
        if (t >= 0.0 && t < 1.0)
            return i + t;
    }
    return static_cast<double>(m_count - 1);
}

double FunctionTableChartMap::positionToOutput(double position) const
{
    if (m_table.interpolate)
        return m_table.realFromRaw(kelm::NumberValue::fromDouble(positionToInput(position))).toDouble();
    const double whole = std::floor(position);
    const double fraction = position - whole;
    // Without interpolation the nearest entry counts and a half rounds up: 1.4 takes entry 1 and
    // 1.5 takes entry 2. Positions in the margins are clamped to the end entries.
    double c = whole + (fraction >= 0.5 ? 1.0 : 0.0);
    c = std::clamp(c, 0.0, static_cast<double>(std::max(m_count - 1, 0)));
    return real(static_cast<int>(c));
}

} // namespace channeleditors
