// Ticks and labels of one chart axis: a rounded major step with its minor ticks, the first
// tick, the label decimals and how many major ticks to skip so that labels do not collide.
// Label sizes come through AxisTickGenMetrics, so the same generator measures with a chart
// renderer or with a plain font.
#pragma once

#include "base/kelm_string.h"

#include <wx/font.h>
#include <wx/gdicmn.h>

#include <memory>
#include <vector>

class wxScreenDC;

namespace kelm::gui::wx {

class ChartRenderer;

class AxisTickGenMetrics
{
public:
    virtual ~AxisTickGenMetrics() = default;
    // Prepares for measuring; end releases what begin took.
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual wxSize textExtent(const String& text) = 0;
};

// Measures through the renderer a chart sets for the length of each layout or paint call.
class ChartAxisTickGenMetrics : public AxisTickGenMetrics
{
public:
    // Throws kelm::InternalException while no renderer is set.
    void begin() override;
    void end() override {}
    wxSize textExtent(const String& text) override;

    void setRenderer(ChartRenderer* renderer) noexcept { m_renderer = renderer; }
    ChartRenderer* renderer() const noexcept { return m_renderer; }

private:
    ChartRenderer* m_renderer = nullptr;
};

// Measures with a font on a screen device context that lives between begin and end.
class AxisTickGenMetricsWxFont : public AxisTickGenMetrics
{
public:
    explicit AxisTickGenMetricsWxFont(const wxFont& font);
    ~AxisTickGenMetricsWxFont() override;

    void begin() override;
    void end() override;
    // Outside begin and end a device context is made for the one call.
    wxSize textExtent(const String& text) override;

private:
    wxFont m_font;
    std::unique_ptr<wxScreenDC> m_dc;
};

class AxisTickGen
{
public:
    // The minimum label spacing, whatever the font measures.
    static constexpr int MinimumLabelSpacing = 40;
    // Between the end of one label and the start of the next.
    static constexpr int LabelClearance = 5;
    static constexpr int MaxTicksPerAxis = 100;

    AxisTickGen();

    // Stores the inputs; the layout is recomputed only for a non-zero pixel length.
    void setup(double min, double max, unsigned pixelLength, std::shared_ptr<AxisTickGenMetrics> metrics,
               bool timeFormat, bool horizontal, bool logarithmic);

    void setRotatedLabels(bool rotated) noexcept { m_rotatedLabels = rotated; }
    void setAutoDecimals(bool automatic) noexcept { m_autoDecimals = automatic; }
    // The font that measures "00" for the label spacing; none: the screen's default font.
    void setFont(const wxFont& font) { m_font = font; }
    // Label spacing in pixels for numeric and time labels; 0 measures.
    void setLabelSpacing(int numeric, int time) noexcept
    {
        m_numericSpacing = numeric;
        m_timeSpacing = time;
    }

    bool hasTicks() const noexcept { return m_hasTicks; }
    double span() const noexcept { return m_span; }
    double majorStep() const noexcept { return m_majorStep; }
    double minorStep() const noexcept { return m_minorStep; }
    int minorsPerMajor() const noexcept { return m_minorsPerMajor; }
    double firstTick() const noexcept { return m_firstTick; }
    int tickCount() const noexcept { return m_tickCount; }
    int firstMajorIndex() const noexcept { return m_firstMajorIndex; }
    int decimals() const noexcept { return m_decimals; }
    int labelSkip() const noexcept { return m_labelSkip; }
    unsigned pixelLength() const noexcept { return m_pixelLength; }

    double tickValue(int i) const;
    // Pixels from the axis start.
    int tickPosition(int i) const;
    bool isMajor(int i) const;
    bool isLabelled(int i) const;
    String labelText(int i) const;
    // The label of any value with the current format and decimals.
    String labelFor(double value) const;

    // Ticks 0 up to and including the tick count; the caller skips those beyond the axis.
    void restart() noexcept;
    bool next(bool& minor, bool& labelled, int& position);

    // -1 on a logarithmic axis, 0 for a pixel length of 0.
    int zeroPosition() const;
    // The label with the most characters among the major ticks on the axis.
    String longestLabel() const;

    // Automatic label decimals from the major tick values: -1 without any.
    static int autoDecimals(const std::vector<double>& majorValues);
    // The decimal and the time rules: the rounded step and its minor ticks.
    static double niceDecimalStep(double step, int& minors);
    static double niceTimeStep(double step, int& minors);

private:
    void recompute();
    void clearTicks();
    bool linearLayout();
    bool logarithmicLayout();
    int labelSpacing() const;
    int fixedDecimals() const;
    void measureLabelSkip();
    // Ticks from 0 up to this index lie on the axis.
    int lastTickOnAxis() const;

    double m_min = 0.0;
    double m_max = 1.0;
    unsigned m_pixelLength = 1;
    bool m_timeFormat = false;
    bool m_horizontal = false;
    bool m_rotatedLabels = false;
    bool m_autoDecimals = false;
    bool m_logarithmic = false;
    std::shared_ptr<AxisTickGenMetrics> m_metrics;
    wxFont m_font;
    int m_numericSpacing = 0;
    int m_timeSpacing = 0;

    bool m_hasTicks = false;
    double m_span = 0.0;
    double m_majorStep = 0.0;
    double m_minorStep = 1.0;
    int m_minorsPerMajor = 1;
    double m_firstTick = 0.0;
    int m_tickCount = 0;
    int m_firstMajorIndex = 0;
    int m_decimals = 0;
    int m_labelSkip = 1;

    int m_nextTick = 0;
    int m_lastPosition = 0;

    double m_logLow = 1.0;
    double m_logHigh = 10.0;
    double m_log10Low = 0.0;
    double m_log10High = 1.0;
    int m_logFirstPower = 0;
};

} // namespace kelm::gui::wx
