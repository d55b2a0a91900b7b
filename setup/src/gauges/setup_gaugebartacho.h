// The bar tacho (code 5): segments sweeping up along a curved (or rectangular) band that widens
// to the right like a rev counter, filled up to the value, with lower and upper limit areas in
// their own colours, three ways of flashing, and optional ticks and value labels under the band.
#pragma once

#include "gauges/setup_formattext.h"
#include "gauges/setup_gaugebarbase.h"

#include "data/kelm_gaugefont.h"
#include "system/kelm_clock.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <utility>
#include <vector>

class BarTachoGauge final : public BarBaseGauge
{
public:
    static constexpr std::uint16_t TypeCode = 5;
    // More drawn segments than this are halved until they fit.
    static constexpr double MaxDrawnSegments = 100.0;

    // What one draw lays out from the current settings and size.
    struct Layout
    {
        // False for a stored range or segment size the setters never make: nothing is drawn.
        bool valid = false;
        // N, the real segment count after halving, and n, its whole part.
        double segments = 0.0;
        int whole = 0;
        // The value one drawn segment covers: the segment size, doubled for every halving.
        double segmentValue = 0.0;
        // The width growth step and the curve factor.
        double d = 0.0;
        double k = 0.0;
        int lowerIndex = 0;
        int upperIndex = 0;
        int textHeight = 0;
        // Outer and inner point of each boundary 0..n, in gauge coordinates.
        std::vector<std::pair<wxPoint, wxPoint>> points;
    };

    // The clock is not owned and outlives the gauge; tests pass their own.
    BarTachoGauge(GaugeModel* model, const ItemPtr& item, kelm::ClockSource& clock = kelm::systemClockSource());

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    void checkSetup(SetupCheckModel& checks) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void updateFromPage() override;
    void fitGraticuleSize() override;
    bool assignFormat(const kelm::String& text) override;
    kelm::String formatText() const override;

    // The layout for the gauge's size, the boundary points built for the text height given.
    Layout computeLayout(int textHeight = 0) const;
    int boundaryX(const Layout& layout, double i) const;
    int segmentTop(const Layout& layout, double i) const;
    int segmentThickness(const Layout& layout, double i) const;
    int valueToX(const Layout& layout, double v) const;
    // The label at boundary i.
    kelm::String labelText(const Layout& layout, int i) const;

    GaugeColour labelColour() const { return m_labelColour.value; }
    void setLabelColour(GaugeColour colour);
    const kelm::GaugeFont& labelFont() const { return m_font; }
    void setLabelFont(const kelm::GaugeFont& font);
    const FormatText& format() const { return m_format; }
    bool rectangular() const { return squareMode(); }
    bool smoothEdges() const { return smoothEdgesSetting.value; }
    double upperLimitStart() const { return upperStart.value; }
    void setUpperLimitStart(double value);
    // A value below Upper Limit Start is raised to it.
    void setFlashAllStart(double value);
    // kelm::PropertyError "Flash rate must be between 100 and 500 milliseconds." outside 100..500.
    void setFlashRate(double milliseconds);
    bool isFlashing() const { return m_flashing; }

    VidProperty<VID_GRTCL_LABEL_FREQ, std::uint16_t> labelFrequency{0};
    VidProperty<VID_DIVISOR, std::uint32_t> labelDivisor{1};
    VidProperty<VID_LOWER_LIMIT_ACTIVE, bool, std::uint8_t> lowerEnabled{false};
    VidProperty<VID_LOWER_LIMIT_END, double> lowerEnd{0.0};
    VidProperty<VID_SCREEN_RGB, GaugeColour, std::uint32_t> lowerColour{GaugeColour{0, 128, 0, 0xFF}};
    VidProperty<VID_FLASH_BELOW_LOWER, bool, std::uint8_t> lowerFlash{false};
    VidProperty<VID_BOOL, bool, std::uint8_t> upperEnabled{false};
    VidProperty<VID_LIMITER_START, double> upperStart{1000.0};
    VidProperty<VID_WARNING_RGB, GaugeColour, std::uint32_t> upperColour{GaugeColour{255, 0, 0, 0xFF}};
    VidProperty<VID_FLASH_ABOVE_UPPER, bool, std::uint8_t> upperFlash{false};
    VidProperty<VID_FLASH_ALL, bool, std::uint8_t> flashAll{false};
    VidProperty<VID_FLASH_ALL_START, double> flashAllStart{1000.0};
    VidProperty<VID_DURATION, double> flashRate{500.0};
    VidProperty<VID_SMOOTH, bool, std::uint8_t> smoothEdgesSetting{false};

private:
    void drawFill(GaugeRenderer& renderer, const Layout& layout);
    void drawSegments(GaugeRenderer& renderer, const Layout& layout) const;
    void drawOutline(GaugeRenderer& renderer, const Layout& layout) const;
    void drawLabels(GaugeRenderer& renderer, const Layout& layout) const;
    // The boundary x of the whole segment a value falls in, within 0..n.
    int steppedX(const Layout& layout, double v) const;

    kelm::ClockSource* m_clock;
    VidProperty<VID_TEXT_RGB, GaugeColour, std::uint32_t> m_labelColour{GaugeColour{0, 0, 0, 0xFF}};
    kelm::GaugeFont m_font;
    FormatText m_format;
    bool m_flashing = false;
    std::uint32_t m_periodStart = 0;
};
