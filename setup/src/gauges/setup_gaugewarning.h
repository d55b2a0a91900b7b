// The warning indicator: a rectangle, optionally rounded, filled with the fill colour while its
// input is non-zero and with the background colour otherwise, framed in the line colour unless
// borderless. With "Color from input value" the input's value is the colour (through the
// input's colour map, or packed 0xRRGGBB without one) and no frame is drawn.
#pragma once

#include "gauges/setup_gauge.h"
#include "graphics/setup_gaugecolourmap.h"

#include <cstdint>

class WarningGauge final : public Gauge
{
public:
    static constexpr std::uint16_t TypeCode = 12;

    WarningGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode = TypeCode);
    ~WarningGauge() override;

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    kelm::String description() const override;
    bool supportsDirectColour() const override;
    void checkSetup(SetupCheckModel& checks) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void updateFromPage() override;

    GaugeColour lineColour() const { return m_line.value; }
    GaugeColour backgroundColour() const { return m_background.value; }
    GaugeColour fillColour() const { return m_fill.value; }
    bool directColour() const { return m_direct.value; }
    bool borderless() const { return m_borderless.value; }
    std::uint16_t cornerRadius() const { return cornerRadiusSetting.value; }
    double previewValue() const { return m_preview; }

    void setLineColour(GaugeColour colour);
    void setBackgroundColour(GaugeColour colour);
    void setFillColour(GaugeColour colour);
    void setBorderless(bool borderless);
    // Switching off (also when already off) resets the input's colour map to the plain one.
    void setDirectColour(bool direct);
    void setPreviewValue(double value);
    ColourMap colourMap() { return m_colourMap.value(); }
    void setColourMap(const ColourMap& map);

    VidProperty<VID_RADIUS, std::uint16_t> cornerRadiusSetting{0};
    VidProperty<VID_FLASH_ALL, bool, std::uint8_t> flash{false};

private:
    VidProperty<VID_LINE_RGB, GaugeColour, std::uint32_t> m_line{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_BK_RGB, GaugeColour, std::uint32_t> m_background{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_FILL_RGB, GaugeColour, std::uint32_t> m_fill{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_BOOL, bool, std::uint8_t> m_direct{false};
    VidProperty<VID_BORDERLESS, bool, std::uint8_t> m_borderless{false};
    double m_preview = 0.0;
    GaugeColourMap m_colourMap;
    kelm::SignalConnection m_mapChanged;
};
