// The needle (code 28) and the arc (code 42): one class over one set of stored values. Both
// map the input range onto an angle range around a centre; the needle draws a triangle (or a
// line) from the centre offset out to its length, the arc fills the ring between the inner
// and the outer radius, which are the same two stored values. "Type" switches between them.
//
// Angles are degrees from straight down, growing clockwise on the screen: the point at radius
// r and angle a is (cx - r sin a, cy + r cos a).
#pragma once

#include "gauges/setup_backgroundgraphic.h"
#include "gauges/setup_gauge.h"

#include <wx/gdicmn.h>
#include <wx/geometry.h>

#include <cstdint>
#include <functional>

// The degree-to-radian factor of the value angle, computed with 22/7 for pi as the display does.
inline constexpr double NeedleDegreeToRadian = 0.01746031746031746;

// What the value-to-angle rule needs, so that it can be checked on its own.
struct NeedleSweep
{
    double startValue = 0.0;
    double endValue = 1000.0;
    // Degrees, the needle's rotation already added.
    double startAngle = 20.0;
    double endAngle = 340.0;
};

// The angle in radians (22/7 scale) the value points at: limited to the range, moved in whole
// degree steps of the value, a reversed range starting at the end angle. Equal values count as
// a range of 1; equal angles as one value unit a degree. A NaN value or range gives the base
// angle; a NaN angle gives a NaN.
double needleValueAngle(const NeedleSweep& sweep, double value);

class NeedleGauge final : public Gauge
{
public:
    static constexpr std::uint16_t NeedleCode = 28;
    static constexpr std::uint16_t ArcCode = 42;
    static constexpr std::uint16_t InputReference = 1;

    NeedleGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode);
    ~NeedleGauge() override;

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    void drawOverlay(GaugeRenderer& renderer) override;
    kelm::String description() const override;
    // The size follows the background image, then is stored when it differs from the item's.
    void updateLayout() override;
    void checkSetup(SetupCheckModel& checks) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void updateFromPage() override;

    // The kind shown now (28 or 42), which typeCode follows.
    std::uint16_t kind() const { return m_kind; }
    bool isArc() const { return m_kind == ArcCode; }
    // Codes other than 28 and 42 are ignored; one step "Change gauge type".
    void setType(std::uint16_t code);

    GaugeColour lineColour() const { return m_line.value; }
    void setLineColour(GaugeColour colour);
    double previewValue() const { return m_preview; }
    void setPreviewValue(double value);
    bool antiAliased() const { return m_antiAliased; }
    void setAntiAliased(bool on) { m_antiAliased = on; }

    // The arc's ring width: length - centre offset, 0 when the offset is not below the length.
    std::uint16_t thickness() const;
    // One step "Set arc gauge thickness": 0 counts as 1; the inner radius follows, the outer
    // radius stays.
    void setThickness(std::uint16_t t);

    struct PreviewRange
    {
        double minimum;
        double maximum;
        double step;
    };
    PreviewRange previewRange() const;

    wxPoint2DDouble pointAt(double radius, double degrees) const;
    // The box of a circle arc of the radius from a0 to a1 degrees around the centre.
    wxRect arcBounds(double radius, int a0, int a1) const;
    wxRect needleBounds() const;
    wxRect centreBounds() const;
    bool isOutsideScreen(const wxRect& rect) const;
    bool isOutOfBounds() const;
    // Centre and radii from the gauge size (the flag "Auto-size").
    void autoSizeGeometry();
    // The value angle of the preview in radians, as drawn.
    double valueAngle() const;

    BackgroundGraphic& background() { return m_background; }

    VidProperty<VID_MIN, double> startValue{0.0};
    VidProperty<VID_MAX, double> endValue{1000.0};
    VidProperty<VID_RT_X_CENTRE, std::int16_t> centreX{20};
    VidProperty<VID_RT_Y_CENTRE, std::int16_t> centreY{20};
    VidProperty<VID_RT_CENTRE_OFFSET, std::int16_t> centreOffset{0};
    VidProperty<VID_SIZE, std::int16_t> length;
    VidProperty<VID_RT_START_ANGLE, std::uint16_t> startAngle;
    VidProperty<VID_RT_END_ANGLE, std::uint16_t> endAngle;
    VidProperty<VID_DRAW_CENTRE, bool, std::uint8_t> drawCentre{true};
    VidProperty<VID_NEEDLE_WIDTH, std::uint16_t> baseWidth;
    VidProperty<VID_CALCULATED, bool, std::uint8_t> autoSize{false};
    VidProperty<VID_ANGLE_DEGREES, double> rotationDegrees{0.0};

private:
    void initialisePreview();
    void drawNeedle(GaugeRenderer& renderer, double angle);
    void drawArc(GaugeRenderer& renderer, double angle);

    std::uint16_t m_kind;
    VidProperty<VID_LINE_RGB, GaugeColour, std::uint32_t> m_line{GaugeColour{0, 0, 0, 0xFF}};
    double m_preview = 0.0;
    bool m_previewInitialised = false;
    bool m_antiAliased = false;
    BackgroundGraphic m_background;
};
