// The shape gauge (code 14): a static rectangle, ellipse, rounded rectangle or marker (an
// arrow pointing up) filling its rectangle, outlined thin or thick, filled solid or with a
// linear gradient, optionally rotated. It has no input.
#pragma once

#include "gauges/setup_gauge.h"

#include "model/kelm_enumnames.h"

#include <agg_path_storage.h>

#include <cstdint>

class ShapeGauge final : public Gauge
{
public:
    static constexpr std::uint16_t TypeCode = 14;

    static constexpr std::uint8_t Rectangle = 1;
    static constexpr std::uint8_t Ellipse = 2;
    static constexpr std::uint8_t RoundedRectangle = 3;
    static constexpr std::uint8_t Marker = 4;

    ShapeGauge(GaugeModel* model, const ItemPtr& item);

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    kelm::String description() const override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void updateFromPage() override;

    // Any shape but a rectangle switches the gradient off in the same step.
    void setShapeType(std::uint8_t shape);
    void setGradientFill(bool on);

    // The outline centred on (0, 0) for a w x h gauge.
    void buildShapePath(agg::path_storage& path, double w, double h) const;
    void buildMarkerPath(agg::path_storage& path, double w, double h) const;
    // Rotates by the angle about (0, 0), then moves to the centre.
    void placePath(agg::path_storage& path, double centreX, double centreY) const;

    VidProperty<VID_LINE_RGB, GaugeColour, std::uint32_t> lineColour;
    VidProperty<VID_FILL_RGB, GaugeColour, std::uint32_t> fillColour;
    VidProperty<VID_SHAPE, std::uint8_t> shape{Rectangle};
    VidProperty<VID_THICKNESS, kelm::ShapeGaugeThickness, std::uint8_t> thickness{kelm::ShapeGaugeThickness::Thick};
    VidProperty<VID_ASPECT_RATIO, double> arrowAspectRatio{1.0};
    VidProperty<VID_ANGLE_DEGREES, double> angleDegrees{0.0};
    VidProperty<VID_SIZEXPCNT, double> shapeWidthPercent{30.0};
    VidProperty<VID_RADIUS, std::uint16_t> cornerRadius{0};
    VidProperty<VID_GRADIENT_FILL_ACTIVE, bool, std::uint8_t> gradientOn{false};
    VidProperty<VID_DIRECTION, kelm::Direction, std::uint8_t> gradientDirection{kelm::Direction::Right};
    VidProperty<VID_GRADIENT_START_COLOUR_RGB, GaugeColour, std::uint32_t> gradientStart{GaugeColour{255, 255, 255, 0xFF}};
    VidProperty<VID_GRADIENT_END_COLOUR_RGB, GaugeColour, std::uint32_t> gradientEnd{GaugeColour{0, 0, 0, 0xFF}};

private:
    int penWidth() const;
    void drawPath(GaugeRenderer& renderer);
};
