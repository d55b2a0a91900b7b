// A horizontal row of equal square or round lights, 3 pixels apart. As a Limiter (code 8) the
// lights come on one after another as the input passes a ladder of thresholds; as an On-Screen
// LED (code 45) LED rules drive them as they drive the display's hardware LEDs. One class serves
// both, since they share the row's geometry, and "Gauge Type" switches an item between them.
#pragma once

#include "gauges/setup_gauge.h"

#include "model/kelm_propertypolicy.h"

#include <cstdint>
#include <functional>
#include <optional>

// The LED rules group of an On-Screen LED: its text is the group's name; it has no text or
// variant form to set from, as its own editor changes the rules inside the group.
struct LEDRuleGroupsPropertyPolicy : kelm::PropertyPolicy
{
    using Value = kelm::RCPtr<SetupItem>;

    kelm::String textOf(const Value& group) const;
    std::optional<Value> parseText(const kelm::String& /*text*/) const { return std::nullopt; }
    kelm::Variant variantOf(const Value& group) const { return kelm::Variant(textOf(group)); }
    std::optional<Value> parseVariant(const kelm::Variant& /*variant*/) const { return std::nullopt; }
};

class LimiterGauge final : public Gauge
{
public:
    static constexpr std::uint16_t LimiterCode = 8;
    static constexpr std::uint16_t LedCode = 45;
    static constexpr std::uint16_t TypeCode = LimiterCode;
    // The gap between two lights.
    static constexpr int Gap = 3;
    static constexpr std::uint8_t MaxLedSegments = 32;

    // kelm::Exception "LimiterGauge: Invalid gauge type %1" for any other code.
    LimiterGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode);
    ~LimiterGauge() override;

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
    void setRectangle(const GaugeRect& rectangle) override;
    void setHeight(int h) override;
    void setWidth(int w) override;

    bool isLed() const { return typeCode() == LedCode; }
    // Never below 1.
    std::uint8_t activeLightCount() const;
    void setLightCount(std::uint8_t count);
    // The largest side of count lights across the display, and how many of a side fit.
    std::uint16_t maxLightSize(int count) const;
    int lightsThatFit(int side) const;

    double start() const { return m_start.value; }
    double increment() const { return m_increment.value; }
    double endValue() const;
    void setStart(double value);
    void setIncrement(double value);
    void setEndValue(double end);
    double previewValue() const { return m_preview; }
    void setPreviewValue(double value);
    // NaN when unset.
    double hideAboveValue() const;
    double hideBelowValue() const;
    // NaN deletes the value.
    void setHideAboveValue(double value);
    void setHideBelowValue(double value);
    kelm::String breakpointsText() const;
    void setGaugeType(std::uint16_t code);

    GaugeColour lineColour() const { return m_line.value; }
    GaugeColour backgroundColour() const { return m_background.value; }
    GaugeColour fillColour() const { return m_fill.value; }
    bool circularLights() const { return m_circular.value; }
    bool mirrorHwLeds() const { return m_mirror.value; }
    void setLineColour(GaugeColour c) { setValue(m_line, c); }
    void setBackgroundColour(GaugeColour c) { setValue(m_background, c); }
    void setFillColour(GaugeColour c) { setValue(m_fill, c); }
    void setCircularLights(bool on) { setValue(m_circular, on); }
    void setMirrorHwLeds(bool on) { setValue(m_mirror, on); }
    GaugeColour lightColour(int index) const;
    // The LED rules group under the item, or null.
    ItemPtr ledRulesGroup() const;

    VidProperty<VID_MILLISECS, std::uint16_t> priorityGroupCycleTime{5000};

private:
    // Rewrites the item for the current kind; construction writes go through the repair rule.
    void applyGaugeType(bool construction);
    void setHideValue(std::uint16_t vid, double value);
    double hideValue(std::uint16_t vid) const;
    // Brings loaded counts and sides back within what can be drawn and divided by.
    void boundLoadedGeometry();

    VidProperty<VID_LINE_RGB, GaugeColour, std::uint32_t> m_line{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_BK_RGB, GaugeColour, std::uint32_t> m_background{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_FILL_RGB, GaugeColour, std::uint32_t> m_fill{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_BOOL, bool, std::uint8_t> m_circular{false};
    VidProperty<VID_COUNT, std::uint16_t> m_lightCount{5};
    VidProperty<VID_SEGMENT, std::uint8_t> m_segmentCount{10};
    VidProperty<VID_LIMITER_START, double> m_start{0.0};
    VidProperty<VID_LIMITER_OFFSET, double> m_increment{5.0};
    VidProperty<VID_MIRROR_HW_LEDS, bool, std::uint8_t> m_mirror{false};
    double m_preview = 0.0;
};
