// The arithmetic behind the scaling pages and the scaling calculator, free of windows: the
// gain and offset through two points, the formula the calculator shows, what the linear
// page's chart samples and over which ranges, and how the function-table page's chart maps
// its sample positions to inputs and outputs.
#pragma once

#include "base/kelm_string.h"

#include <functional>
#include <vector>

class FunctionTable;

namespace channeleditors {

struct GainOffset
{
    double gain = 0.0;
    double offset = 0.0;
};

// Through (x1, y1) and (x2, y2): linear Y = gain × X + offset, or reciprocal Y = gain / X +
// offset. When X or Y do not differ (a NaN difference counts as differing) the gain is 0 and
// the offset stays previousOffset.
GainOffset scalingThroughPoints(double x1, double y1, double x2, double y2, bool reciprocal, double previousOffset);

// "Y = (gain * X) + offset" or "Y = (gain / X) + offset", the numbers in the general format;
// empty when the gain is 0 (a NaN gain is not 0), which the calculator shows as invalid.
kelm::String scalingFormulaText(double gain, double offset, bool reciprocal);

// What the linear page's chart draws.
struct LinearChartPlan
{
    double minimum = 0.0;   // the horizontal range and the sampled parameter range
    double maximum = 0.0;
    double step = 1.0;      // between samples
    double low = 0.0;       // the vertical range
    double high = 0.0;
};

// Over the input range (either order); toValue is the scaling's raw-to-value function. A
// reciprocal scaling is sampled once per pixel of the chart's client width (a width below 2
// counts as 1), and its vertical range is that of the values at -1 and 1 when the range
// reaches 0 or below, else from the offset to the larger of the end values and the offset.
LinearChartPlan linearChartPlan(const std::function<double(double)>& toValue, double minimum, double maximum,
                                bool reciprocal, double offset, int clientWidth);

// The parameters the chart evaluates from..to in steps, both ends included; at most limit.
std::vector<double> samplePositions(double from, double to, double step, std::size_t limit = 1'000'000);

// The function-table chart: samples run over entry positions -1 … N (N the entry count) in
// steps of 0.5; the horizontal axis is linear in the input, with a margin of a tenth of the
// inputs' span on each side.
class FunctionTableChartMap
{
public:
    // Reads the table's bounds and entries; the table must outlive the map's use.
    explicit FunctionTableChartMap(const FunctionTable& table);

    double lowInput() const noexcept { return m_low; }
    double highInput() const noexcept { return m_high; }
    double margin() const noexcept { return m_margin; }
    // (lo − m, hi + m).
    double horizontalMinimum() const noexcept { return m_low - m_margin; }
    double horizontalMaximum() const noexcept { return m_high + m_margin; }
    // The smaller and larger of the table's real bounds.
    double verticalMinimum() const noexcept { return m_lowOutput; }
    double verticalMaximum() const noexcept { return m_highOutput; }
    // -1 … N, or -1 … 1 for a table without entries.
    double firstPosition() const noexcept { return -1.0; }
    double lastPosition() const noexcept;
    static constexpr double PositionStep = 0.5;
    // Whether a line is drawn at all: a table without entries draws none.
    bool hasLine() const noexcept { return m_count > 0; }

    double positionToInput(double position) const;
    double inputToPosition(double input) const;
    double positionToOutput(double position) const;

private:
    double raw(int index) const;
    double real(int index) const;

    const FunctionTable& m_table;
    int m_count = 0;
    // The entries' inputs, read once, and whether they never fall: then the segment holding an
    // input is found by halving instead of by a walk from the first.
    std::vector<double> m_raws;
    bool m_ascending = true;
    double m_low = 0.0;
    double m_high = 0.0;
    double m_margin = 0.0;
    double m_lowOutput = 0.0;
    double m_highOutput = 0.0;
};

} // namespace channeleditors
