// The X-Y cross-hair (code 15): a marker that moves across the gauge as its X input changes and
// down it as its Y input changes, over an optional background image. Each axis maps its
// minimum and maximum onto the gauge's edges; the marker has one of ten shapes.
#pragma once

#include "gauges/setup_backgroundgraphic.h"
#include "gauges/setup_gauge.h"

#include "model/kelm_enumnames.h"

#include <cstdint>

class CrossHairGauge final : public Gauge
{
public:
    static constexpr std::uint16_t TypeCode = 15;
    static constexpr std::uint16_t InputXReference = 75;
    static constexpr std::uint16_t InputYReference = 76;

    CrossHairGauge(GaugeModel* model, const ItemPtr& item);
    ~CrossHairGauge() override;

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    kelm::String description() const override;
    void updateLayout() override;
    void checkSetup(SetupCheckModel& checks) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void updateFromPage() override;

    kelm::GuardedPtr<Channel> inputX() const { return referenceAt(InputXReference); }
    kelm::GuardedPtr<Channel> inputY() const { return referenceAt(InputYReference); }
    void setInputX(const kelm::GuardedPtr<Channel>& channel);
    void setInputY(const kelm::GuardedPtr<Channel>& channel);
    GaugeColour lineColour() const { return m_line.value; }
    void setLineColour(GaugeColour colour) { setValue(m_line, colour); }
    double previewX() const { return m_previewX; }
    double previewY() const { return m_previewY; }
    void setPreviewX(double value);
    void setPreviewY(double value);
    // The marker's centre relative to the gauge origin: each axis's share of its range,
    // limited to the edges; an empty range gives the minimum edge.
    GaugePoint markerCentre() const;
    BackgroundGraphic& background() { return m_background; }

    VidProperty<VID_SIZE, std::uint16_t> cursorSize{5};
    VidProperty<VID_X_AXIS_START, double> minimumX{0.0};
    VidProperty<VID_Y_AXIS_START, double> minimumY{0.0};
    VidProperty<VID_X_AXIS_OFFSET, double> maximumX{100.0};
    VidProperty<VID_Y_AXIS_OFFSET, double> maximumY{100.0};
    VidProperty<VID_XHAIR_TYPE, kelm::CrossHairType, std::uint8_t> cursorShape{kelm::CrossHairType::SquareBlock};
    VidProperty<VID_LINE_WIDTH, std::uint8_t> cursorThickness{2};

private:
    void drawMarker(GaugeRenderer& renderer, GaugePoint centre) const;

    VidProperty<VID_LINE_RGB, GaugeColour, std::uint32_t> m_line{GaugeColour{0, 0, 0, 0xFF}};
    double m_previewX = 50.0;
    double m_previewY = 50.0;
    BackgroundGraphic m_background;
};
