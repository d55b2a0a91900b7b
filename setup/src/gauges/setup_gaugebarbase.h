// The base of the bar-like gauges (the four bars, the bar tacho and the round tacho): the input,
// the line, background and fill colours, the range Start..End cut into segments, the stored
// flags the kinds show as properties, and the designer's preview value. It draws nothing.
#pragma once

#include "gauges/setup_gauge.h"

#include "storage_ids.h"

#include <cstdint>

class BarBaseGauge : public Gauge
{
public:
    // More segments than this are refused.
    static constexpr double MaxSegments = 5000.0;

    // The preview slider: from the smaller to the larger bound, moving by step.
    struct PreviewRange
    {
        double minimum = 0.0;
        double maximum = 0.0;
        double step = 0.0;
    };

    BarBaseGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode);

    // Name, input, filter, position, size, visibility, colours, range, anti-aliasing.
    void defineProperties(kelm::Properties& properties) override;
    // Shrinks the rectangle by 5 % of its height on every side; the range follows its height.
    void initDefaults(const GaugeRect& rectangle) override;
    kelm::String description() const override;
    void checkSetup(SetupCheckModel& checks) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void updateFromPage() override;

    // Brings the segment size back to between 2 and 5000 segments of the range.
    virtual void fitGraticuleSize();

    // What a new gauge's name is made from.
    kelm::String baseName() const;

    GaugeColour lineColour() const { return m_line.value; }
    GaugeColour backgroundColour() const { return m_background.value; }
    GaugeColour fillColour() const { return m_fill.value; }
    void setLineColour(GaugeColour colour);
    void setBackgroundColour(GaugeColour colour);
    void setFillColour(GaugeColour colour);

    double startValue() const { return m_start.value; }
    double endValue() const { return m_end.value; }
    double graticuleSize() const { return m_segment.value; }
    // Start at or above End pushes End to Start + 1 (and End at or below Start pushes Start to
    // End - 1) in the same step; the segment size is fitted afterwards.
    void setStartValue(double value);
    void setEndValue(double value);
    // kelm::PropertyError "The graticule size must be greater than zero." for 0, below or NaN;
    // "The graticule size is too small." for more than 5000 segments.
    void setGraticuleSize(double value);

    bool separators() const { return m_separators.value; }
    void setSeparators(bool on);
    bool squareMode() const { return m_square.value; }
    void setSquareMode(bool on);
    bool flipX() const { return (m_flip.value & 1U) != 0; }
    bool flipY() const { return (m_flip.value & 2U) != 0; }
    void setFlipX(bool on);
    void setFlipY(bool on);
    // Read from the item each time, under the smooth value id.
    bool isSmooth() const;
    void setSmooth(bool on);
    std::uint16_t smoothValueId() const { return m_smoothVid; }
    // The two exclude each other: switching one on switches the other off in the same step.
    bool fillFromCentre() const { return m_fillFromCentre.value; }
    void setFillFromCentre(bool on);
    bool singleLineMode() const { return m_singleLine.value; }
    void setSingleLineMode(bool on);

    double previewValue() const { return m_preview; }
    // Memory only; a NaN always counts as a change.
    void setPreviewValue(double value);
    PreviewRange previewRange() const;
    // The "Input Value" row; the kinds add it last.
    void addInputPreviewProperty(kelm::Properties& properties);

    VidProperty<VID_RADIUS, std::uint16_t> cornerRadius{0};

protected:
    void setSmoothValueId(std::uint16_t vid) { m_smoothVid = vid; }
    // The "Separators Between Bars" and "Smooth Position" rows, the latter when shown.
    void addSeparatorsProperty(kelm::Properties& properties);
    void addSmoothProperty(kelm::Properties& properties, bool shown);
    void addFlipProperties(kelm::Properties& properties);

private:
    VidProperty<VID_LINE_RGB, GaugeColour, std::uint32_t> m_line{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_BK_RGB, GaugeColour, std::uint32_t> m_background{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_FILL_RGB, GaugeColour, std::uint32_t> m_fill{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_GRATICULE_SIZE, double> m_segment{1.0};
    VidProperty<VID_MIN, double> m_start{0.0};
    VidProperty<VID_MAX, double> m_end{10.0};
    VidProperty<VID_SEPARATOR, bool, std::uint8_t> m_separators{true};
    VidProperty<VID_SQUARE_TACHO, bool, std::uint8_t> m_square{false};
    VidProperty<VID_INVERT, std::uint8_t> m_flip{0};
    std::uint16_t m_smoothVid = VID_SMOOTH;
    VidProperty<VID_BOOL, bool, std::uint8_t> m_fillFromCentre{false};
    VidProperty<VID_GAUGE_NO_FILL, bool, std::uint8_t> m_singleLine{false};
    double m_preview = 0.0;
};
