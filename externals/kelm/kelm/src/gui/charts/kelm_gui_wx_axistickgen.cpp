/*
 * Chooses the ticks of a chart axis from its range and pixel length, and formats and thins out
 * their labels. setup stores the inputs and recompute derives everything else in a fixed order:
 * layout, decimals, then label skip, each step reading the results of the one before. Ticks are
 * known by index: tickValue, tickPosition and labelText work from the index and the stored steps,
 * and next hands the ticks out one by one. Indices run from 0 to m_tickCount inclusive, and some
 * may lie outside the axis.
 */
#include "gui/charts/kelm_gui_wx_axistickgen.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/charts/kelm_gui_wx_chartrenderer.h"
#include "text/kelm_numbertext.h"
#include "text/kelm_valuetext.h"

#include <wx/dcscreen.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelm::gui::wx {

namespace {

// Positions far off the axis still have to fit an int.
constexpr double PixelLimit = 1.0e9;
// A tick value this close to 0, relative to the minor step, is 0 (no "-0.0", no 1e-17).
constexpr double ZeroSnap = 1.0e-9;
// The value 0 needs no decimals at all: it takes no part in choosing them.
constexpr int NoDecimals = 9999;
constexpr int MaxLabelDecimals = 15;
constexpr double FixedNotationLimit = 1.0e18;
constexpr double TimeNotationLimit = 1.0e15;
// A logarithmic axis over more decades than this gets none.
constexpr int MaxDecades = 700;
// The values 1 to 9 times a power of ten; ten times it is the first tick of the next decade.
constexpr int TicksPerDecade = 9;

int toPixel(double value)
{
    // std::clamp would hand NaN through, and converting NaN to int is undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -PixelLimit, PixelLimit));
}

// |step| (1 for 0) scaled by a power of ten into 1..10 as repeated multiplying or dividing
// by ten would, but exactly: a power of ten from 10 up stays 10. Gives the exponent taken.
double scaleIntoDecade(double step, int& exponent)
{
    double a = std::fabs(step);
    if (a == 0.0)
        a = 1.0;
    exponent = static_cast<int>(std::floor(std::log10(a)));
    // Works with positive powers on both sides, because 100 is exact as a double and 0.01 is not.
    // So 250 gives 2.5 with exponent 2, and 0.03 gives 3 with exponent -2.
    const auto scaled = [&] { return exponent >= 0 ? a / std::pow(10.0, exponent) : a * std::pow(10.0, -exponent); };
    double value = scaled();
    // log10 may round across a whole number near a power of ten; one step up or down puts the
    // value back in range.
    if (value < 1.0) {
        --exponent;
        value = scaled();
    } else if (value >= 10.0) {
        ++exponent;
        value = scaled();
    }
    // 100 arrives here as 1 with exponent 2 and leaves as 10 with exponent 1, so the step
    // functions give it ten minors; 1 itself stays 1.
    if (value == 1.0 && exponent >= 1) {
        --exponent;
        value = 10.0;
    }
    return value;
}

// Undoes scaleIntoDecade, again dividing by a positive power where the exponent is negative.
double unscale(double nice, int exponent)
{
    return exponent >= 0 ? nice * std::pow(10.0, exponent) : nice / std::pow(10.0, -exponent);
}

// Without trailing zeros of the fraction and a bare point.
String trimmedFraction(String fixedText)
{
    // Without this test the zeros of a whole number would go too, and 100 would become 1.
    if (fixedText.find(L'.') == String::npos)
        return fixedText;
    while (!fixedText.empty() && fixedText.Last() == L'0')
        fixedText.RemoveLast();
    if (!fixedText.empty() && fixedText.Last() == L'.')
        fixedText.RemoveLast();
    return fixedText;
}

int decimalsOf(const String& fixedText)
{
    const auto point = fixedText.find(L'.');
    return point == String::npos ? 0 : static_cast<int>(fixedText.length() - point - 1);
}

} // namespace

// Serves as a check of the renderer; textExtent repeats it, so measuring without a renderer throws
// as well.
void ChartAxisTickGenMetrics::begin()
{
    if (!m_renderer)
        throw InternalException(translate(L"ChartAxisTickGenMetrics: Invalid renderer pointer"));
}

wxSize ChartAxisTickGenMetrics::textExtent(const String& text)
{
    begin();
    return m_renderer->textExtent(text);
}

AxisTickGenMetricsWxFont::AxisTickGenMetricsWxFont(const wxFont& font) : m_font(font) {}

AxisTickGenMetricsWxFont::~AxisTickGenMetricsWxFont() = default;

// Keeps one screen DC for a whole run of measurements, until end releases it.
void AxisTickGenMetricsWxFont::begin()
{
    m_dc = std::make_unique<wxScreenDC>();
    if (m_font.IsOk())
        m_dc->SetFont(m_font);
}

void AxisTickGenMetricsWxFont::end()
{
    m_dc.reset();
}

wxSize AxisTickGenMetricsWxFont::textExtent(const String& text)
{
    if (m_dc)
        return m_dc->GetTextExtent(text);
    // Outside begin and end each call makes a DC of its own: the same result, but slower.
    wxScreenDC dc;
    if (m_font.IsOk())
        dc.SetFont(m_font);
    return dc.GetTextExtent(text);
}

AxisTickGen::AxisTickGen()
{
    recompute();
}

void AxisTickGen::setup(double min, double max, unsigned pixelLength, std::shared_ptr<AxisTickGenMetrics> metrics,
                        bool timeFormat, bool horizontal, bool logarithmic)
{
    m_min = min;
    m_max = max;
    // Positions are ints: longer axes than this cannot be shown anyway.
    m_pixelLength = std::min(pixelLength, static_cast<unsigned>(PixelLimit));
    m_metrics = std::move(metrics);
    m_timeFormat = timeFormat;
    m_horizontal = horizontal;
    m_logarithmic = logarithmic;
    if (pixelLength != 0)
        recompute();
}

// The steps and counts that serve as divisors are reset to 1, not 0, so the index arithmetic stays
// defined without ticks.
void AxisTickGen::clearTicks()
{
    m_hasTicks = false;
    m_tickCount = 0;
    m_firstMajorIndex = 0;
    m_firstTick = m_min;
    m_majorStep = 0.0;
    m_minorStep = 1.0;
    m_minorsPerMajor = 1;
    m_decimals = 0;
    m_labelSkip = 1;
}

void AxisTickGen::recompute()
{
    m_span = m_max - m_min;
    restart();
    clearTicks();
    // A range that is empty, reversed or not finite has no ticks: an infinite step could
    // never be scaled into a decade.
    if (!(m_span > 0.0) || !std::isfinite(m_span) || !std::isfinite(m_min) || !std::isfinite(m_max))
        return;
    if (m_logarithmic) {
        m_hasTicks = logarithmicLayout();
    } else {
        m_hasTicks = linearLayout();
        if (!m_hasTicks) {
            // linearLayout may give up after writing steps and counts. logarithmicLayout makes its
            // checks before it writes any of those, so it needs no second reset.
            clearTicks();
            return;
        }
        if (m_autoDecimals && !m_timeFormat) {
            std::vector<double> majors;
            // Needs m_hasTicks to be set already: tickPosition gives 0 without it, and every tick
            // would then seem to lie on the axis.
            for (int i = m_firstMajorIndex, last = lastTickOnAxis(); i <= last; i += m_minorsPerMajor)
                majors.push_back(tickValue(i));
            m_decimals = autoDecimals(majors);
        } else {
            m_decimals = fixedDecimals();
        }
    }
    // Comes last because it measures finished label texts, which depend on m_decimals.
    if (m_hasTicks)
        measureLabelSkip();
}

int AxisTickGen::labelSpacing() const
{
    // 0 means that no spacing was set and it is measured. With "00" 14 pixels wide, numbers ask
    // for 56 pixels and times for 84, unless the minimum is larger.
    const int override = m_timeFormat ? m_timeSpacing : m_numericSpacing;
    if (override != 0)
        return std::max(override, MinimumLabelSpacing);
    wxScreenDC dc;
    if (m_font.IsOk())
        dc.SetFont(m_font);
    const int width = dc.GetTextExtent(L"00").GetWidth();
    return std::max(width * (m_timeFormat ? 6 : 4), MinimumLabelSpacing);
}

// Rounds the step up to 1, 2, 5 or 10 times a power of ten, with as many minors as make the minor
// step that power. A step of 23 scales to 2.3, becomes 5 and gives 50 with 5 minors of 10 each.
double AxisTickGen::niceDecimalStep(double step, int& minors)
{
    int exponent = 0;
    const double a = scaleIntoDecade(step, exponent);
    double nice = 1.0;
    minors = 1;
    if (a > 5.0) {
        nice = 10.0;
        minors = 10;
    } else if (a > 2.0) {
        nice = 5.0;
        minors = 5;
    } else if (a > 1.0) {
        nice = 2.0;
        minors = 2;
    }
    // The scaling worked on the absolute value, so the sign is put back here.
    return std::copysign(unscale(nice, exponent), step);
}

// Rounds up like niceDecimalStep, but to 1.5, 3, 6, 9 or 10, which in hundreds of seconds are
// mostly whole minutes. A step of 250 s becomes 300 s, five minutes, with 3 minors of 100 s.
double AxisTickGen::niceTimeStep(double step, int& minors)
{
    int exponent = 0;
    const double a = scaleIntoDecade(step, exponent);
    double nice = 1.5;
    minors = 1;
    if (a > 9.0) {
        nice = 10.0;
        minors = 10;
    } else if (a > 6.0) {
        nice = 9.0;
        minors = 3;
    } else if (a > 3.0) {
        nice = 6.0;
        minors = 6;
    } else if (a > 1.5) {
        nice = 3.0;
        minors = 3;
    }
    return std::copysign(unscale(nice, exponent), step);
}

// Takes the range 3.4 to 47.4 on 400 pixels with a spacing of 80: n is 5, the raw step 8.8, the
// major step 10 and the minor step 1. The first major is 10, t is floor(6.6) = 6, and the first
// tick is 10 - 6 = 4, the first minor step inside the range.
bool AxisTickGen::linearLayout()
{
    const int spacing = labelSpacing();
    const int n = std::clamp(static_cast<int>(m_pixelLength / static_cast<unsigned>(spacing)), 1, MaxTicksPerAxis);
    const double raw = m_span / n;
    int minors = 0;
    // Minutes matter once the span or the start reaches ten minutes: 0 to 300 s gets decimal
    // steps, 1000 to 1020 s gets time steps.
    if (m_timeFormat && std::max(m_span, m_min) >= 600.0)
        m_majorStep = niceTimeStep(raw, minors);
    else
        m_majorStep = niceDecimalStep(raw, minors);
    m_minorsPerMajor = std::max(minors, 1);
    m_minorStep = m_majorStep / m_minorsPerMajor;
    // A span near the smallest doubles scales the step to 0 or beyond the double range.
    if (!(m_minorStep > 0.0) || !std::isfinite(m_majorStep))
        return false;
    // The major step is rounded up from span / n and has at most 10 minors, which bounds the count
    // at about 10 n + 1. The test also keeps the conversion to int defined.
    const double count = std::ceil(m_span / m_minorStep) + 1.0;
    if (!std::isfinite(count) || count > MaxTicksPerAxis * 10.0 + 1.0)
        return false;
    m_tickCount = static_cast<int>(count);

    const double firstMajor = std::ceil(m_min / m_majorStep) * m_majorStep;
    const double t = std::floor((firstMajor - m_min) / m_minorStep);
    if (!std::isfinite(t) || t < 0.0 || t > count)
        return false;
    m_firstMajorIndex = static_cast<int>(t);
    m_firstTick = firstMajor - t * m_minorStep;
    return true;
}

// Covers whole decades: 20 to 3000 starts at power 1 and takes 3 decades, so 27 ticks from 10 up.
// Those below 20 get negative positions, those above 3000 positions past the end.
bool AxisTickGen::logarithmicLayout()
{
    if (!(m_min > 0.0))
        return false;
    m_logLow = m_min;
    m_logHigh = m_max;
    m_log10Low = std::log10(m_logLow);
    m_log10High = std::log10(m_logHigh);
    // Two neighbouring doubles can have the same logarithm, and tickPosition would then divide by
    // 0.
    if (!(m_log10High > m_log10Low))
        return false;
    m_logFirstPower = static_cast<int>(std::floor(m_log10Low));
    const int decades = static_cast<int>(std::ceil(m_log10High)) - m_logFirstPower;
    if (decades < 1 || decades > MaxDecades)
        return false;
    m_tickCount = decades * TicksPerDecade;
    m_minorsPerMajor = TicksPerDecade;
    m_firstMajorIndex = 0;
    m_firstTick = std::pow(10.0, m_logFirstPower);
    m_majorStep = 10.0;
    m_minorStep = 1.0;
    // The smallest power decides: from 0.001 on, every label has 3 decimals.
    m_decimals = std::clamp(-m_logFirstPower, 0, MaxLabelDecimals);
    return true;
}

// Takes the fewest decimals any value needs, plus one when no more than two values get by with so
// few. Needs of 1, 0, 1 and 0 give 1; a third 0 would give 0, and labelFor then leaves the values
// needing 1 without text. An empty list gives -1, which sends labelFor to the general notation.
int AxisTickGen::autoDecimals(const std::vector<double>& majorValues)
{
    if (majorValues.empty())
        return -1;
    std::vector<int> needed;
    needed.reserve(majorValues.size());
    for (const double value : majorValues)
        needed.push_back(value == 0.0 ? NoDecimals : decimalPlaces(value));
    std::sort(needed.begin(), needed.end());
    const int d1 = needed.front();
    const auto c = std::count(needed.begin(), needed.end(), d1);
    int decimals = d1;
    if (needed.size() >= 2 && c <= 2)
        decimals = d1 + 1;
    // Only the value 0: nothing asks for decimals.
    if (d1 == NoDecimals)
        return 0;
    return std::min(decimals, MaxLabelDecimals + 1);
}

// Finds the place of the first nonzero digit in the step's fraction: 0.05 gives 2, 0.5 gives 1.
int AxisTickGen::fixedDecimals() const
{
    const double fraction = m_majorStep - std::trunc(m_majorStep);
    if (fraction == 0.0)
        return 0;
    return std::clamp(static_cast<int>(-std::floor(std::log10(std::fabs(fraction)))), 0, MaxLabelDecimals);
}

// Computed from the index rather than by adding up steps, so rounding errors do not pile up. On a
// logarithmic axis starting at 10, index 10 is digit 2 of the second decade, 200.
double AxisTickGen::tickValue(int i) const
{
    if (m_logarithmic)
        return (1 + i % TicksPerDecade) * std::pow(10.0, m_logFirstPower + i / TicksPerDecade);
    const double value = m_firstTick + i * m_minorStep;
    return std::fabs(value) < m_minorStep * ZeroSnap ? 0.0 : value;
}

int AxisTickGen::tickPosition(int i) const
{
    if (!m_hasTicks)
        return 0;
    if (m_logarithmic)
        return toPixel((std::log10(tickValue(i)) - m_log10Low) / (m_log10High - m_log10Low) * m_pixelLength);
    // Adds the distance from the start instead of subtracting m_min from the full tick value,
    // which would lose digits when m_min is large against the span.
    return toPixel(std::trunc((i * m_minorStep + (m_firstTick - m_min)) / m_span * m_pixelLength));
}

bool AxisTickGen::isMajor(int i) const
{
    return m_hasTicks && i >= m_firstMajorIndex && (i - m_firstMajorIndex) % m_minorsPerMajor == 0;
}

bool AxisTickGen::isLabelled(int i) const
{
    // Counts majors from the first one: with a skip of 3 the majors 0, 3 and 6 are labelled.
    return isMajor(i) && ((i - m_firstMajorIndex) / m_minorsPerMajor) % m_labelSkip == 0;
}

String AxisTickGen::labelText(int i) const
{
    return labelFor(tickValue(i));
}

String AxisTickGen::labelFor(double value) const
{
    String text;
    // Beyond this hours and seconds no longer split exactly; no clock needs them anyway.
    if (m_timeFormat && !m_logarithmic && std::fabs(value) < TimeNotationLimit) {
        String number;
        // The sign is written first and the rest split as a positive number: floor would make -90
        // s into -2 minutes and 30 s, where -1:30 is meant.
        if (value < 0.0) {
            text += L"-";
            value = -value;
        }
        // Rounded to the shown decimals before splitting, so that 59.96 s carries into the
        // minutes instead of reading ":60.0" (or ":010.0" for 9.96 s).
        const double power = std::pow(10.0, std::clamp(m_decimals, 0, MaxLabelDecimals));
        if (const double rounded = std::round(value * power) / power; std::isfinite(rounded))
            value = rounded;
        bool hours = false;
        if (value > 3600.0) {
            const double whole = std::floor(value / 3600.0);
            formatNumberTo(whole, 'f', 0, number);
            text += number + L"h";
            value -= whole * 3600.0;
            hours = true;
        }
        const double minutes = std::floor(value / 60.0);
        formatNumberTo(minutes, 'f', 0, number);
        // Minutes are padded only after hours: 3725 s reads 1h02:05, while 125 s reads 2:05.
        if (hours && minutes < 10.0)
            text += L"0";
        text += number;
        value -= minutes * 60.0;
        formatNumberTo(value, 'f', std::max(m_decimals, 0), number);
        text += (value < 10.0 ? String(L":0%0") : String(L":%0")).arg(number).toString();
        return text;
    }
    if (m_logarithmic && std::fabs(value) < FixedNotationLimit) {
        formatNumberTo(value, 'f', m_decimals, text);
        return text;
    }
    // Far beyond the 15 digits a double holds, fixed notation writes noise (1e300 would be
    // 301 characters wide): such values take the general notation below.
    if (m_autoDecimals && !m_timeFormat && !m_logarithmic && m_decimals >= 0 && std::fabs(value) < FixedNotationLimit) {
        // Up to 10 decimals, but none past a double's 15 significant digits: a tick at
        // 1e7 + 0.3 is 10000000.3000000007 and must not count as needing 10 decimals.
        const double magnitude = std::fabs(value) >= 1.0 ? std::floor(std::log10(std::fabs(value))) + 1.0 : 1.0;
        const int shown = std::isfinite(magnitude) ? static_cast<int>(std::clamp(15.0 - magnitude, 0.0, 10.0)) : 10;
        formatNumberTo(value, 'f', shown, text);
        // A value that needs more decimals than the axis shows gets no label, rather than a
        // rounded one that is not its true value.
        if (decimalsOf(trimmedFraction(text)) > m_decimals)
            return String();
        formatNumberTo(value, 'f', m_decimals, text);
        return text;
    }
    formatNumberTo(value, 'g', -1, text);
    return text;
}

// Tests positions because the layouts may count ticks past the end. The -1 for no tick makes the
// loops over majors run zero times.
int AxisTickGen::lastTickOnAxis() const
{
    int last = -1;
    for (int i = 0; i <= m_tickCount; ++i)
        if (tickPosition(i) <= static_cast<int>(m_pixelLength))
            last = i;
    return last;
}

void AxisTickGen::measureLabelSkip()
{
    m_labelSkip = 1;
    if (!m_metrics || m_minorsPerMajor <= 0)
        return;
    const int last = lastTickOnAxis();
    std::vector<int> majors;
    for (int i = m_firstMajorIndex; i <= last; i += m_minorsPerMajor)
        if (tickPosition(i) >= 0)
            majors.push_back(i);
    if (majors.size() < 2)
        return;

    m_metrics->begin();
    // Calls end on every way out, also when measuring throws.
    struct Metricsend
    {
        AxisTickGenMetrics& metrics;
        ~Metricsend() { metrics.end(); }
    } ender{*m_metrics};

    std::vector<int> extents;
    extents.reserve(majors.size());
    for (const int i : majors) {
        const wxSize size = m_metrics->textExtent(labelText(i));
        // Takes the extent along the axis: the width for a horizontal axis with upright labels or
        // a vertical one with rotated labels, else the height.
        extents.push_back(m_horizontal != m_rotatedLabels ? size.GetWidth() : size.GetHeight());
    }
    // Tries every label, then every second, every third and so on, and keeps the first k without a
    // collision. Majors at 0, 50, 100 and 150 with labels 60 long collide at k = 1 but fit at k =
    // 2 if the clearance is at most 40.
    for (std::size_t k = 1; k < majors.size(); ++k) {
        bool collides = false;
        int labelEnd = tickPosition(majors[0]) + extents[0];
        for (std::size_t j = k; j < majors.size(); j += k) {
            const int position = tickPosition(majors[j]);
            if (position < labelEnd + LabelClearance) {
                collides = true;
                break;
            }
            labelEnd = position + extents[j];
        }
        if (!collides) {
            m_labelSkip = static_cast<int>(k);
            return;
        }
    }
    // Only the first label fits.
    m_labelSkip = static_cast<int>(majors.size());
}

void AxisTickGen::restart() noexcept
{
    m_nextTick = 0;
    m_lastPosition = 0;
}

// Gives m_tickCount + 1 ticks in rising order, then false with the outputs untouched. Positions
// are not checked against the axis; recompute starts the walk again.
bool AxisTickGen::next(bool& minor, bool& labelled, int& position)
{
    if (!m_hasTicks || m_nextTick > m_tickCount)
        return false;
    const int i = m_nextTick++;
    minor = !isMajor(i);
    labelled = isLabelled(i);
    position = tickPosition(i);
    m_lastPosition = position;
    return true;
}

int AxisTickGen::zeroPosition() const
{
    if (m_logarithmic)
        return -1;
    if (m_pixelLength == 0)
        return 0;
    if (!(m_span > 0.0) || !std::isfinite(m_span))
        return -1;
    // On the tick of value 0 when there is one: dividing by span / length first rounds
    // differently and put the zero line a pixel beside its grid line (99 for 100).
    if (m_hasTicks) {
        const double index = std::round(-m_firstTick / m_minorStep);
        if (index >= 0.0 && index <= m_tickCount && tickValue(static_cast<int>(index)) == 0.0)
            return tickPosition(static_cast<int>(index));
    }
    // No tick stands for 0, so its place follows from the range: -5 to 15 on 200 pixels gives 50.
    // With 0 outside the range the result is negative or past the end.
    return toPixel(std::trunc(-m_min / m_span * m_pixelLength));
}

// Compares numbers of characters, not pixels, and the first of equally long labels wins. Labels
// that m_labelSkip leaves out count as well.
String AxisTickGen::longestLabel() const
{
    String longest;
    if (!m_hasTicks)
        return longest;
    for (int i = m_firstMajorIndex, last = lastTickOnAxis(); i <= last; i += m_minorsPerMajor) {
        String text = labelText(i);
        if (text.length() > longest.length())
            longest = std::move(text);
    }
    return longest;
}

} // namespace kelm::gui::wx
