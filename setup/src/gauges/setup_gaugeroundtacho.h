// The round tacho: a square gauge showing a circular dial with a 270-degree scale of ticks and
// labels and a needle at the input value. It draws through RoundTachoDial, read from the stored
// item, so the editor shows the dial the export pre-draws for a rotated tacho.
#pragma once

#include "gauges/setup_formattext.h"
#include "gauges/setup_gauge.h"

#include "data/kelm_gaugefont.h"

#include <wx/bitmap.h>

#include <cstdint>

class RoundTachoGauge final : public Gauge
{
public:
    static constexpr std::uint16_t TypeCode = 11;
    static constexpr const wchar_t* PlainFormat = L"#";

    struct PreviewRange
    {
        double minimum;
        double maximum;
        double step;
    };

    RoundTachoGauge(GaugeModel* model, const ItemPtr& item);
    ~RoundTachoGauge() override;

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
    void setHeight(int h) override;
    // The side length follows a width edit too.
    void setWidth(int w) override;
    bool assignFormat(const kelm::String& text) override;
    kelm::String formatText() const override;

    GaugeColour lineColour() const { return m_line.value; }
    GaugeColour backgroundColour() const { return m_background.value; }
    GaugeColour fillColour() const { return m_fill.value; }
    double start() const { return m_start.value; }
    double end() const { return m_end.value; }
    double segmentSize() const { return m_segmentSize.value; }
    // Read straight from the item: false when absent.
    bool smoothPosition() const;
    GaugeColour labelColour() const { return m_labelColour.value; }
    std::uint16_t labelFrequency() const { return m_labelFrequency.value; }
    std::uint32_t labelDivisor() const { return m_labelDivisor.value; }
    double rotationDegrees() const { return rotation.value; }
    const kelm::GaugeFont& labelFont() const { return m_labelFont; }
    const FormatText& format() const { return m_format; }
    double previewValue() const { return m_preview; }
    // The rotated dial of the last draw with a rotation; null before.
    const wxBitmap& dialImage() const { return m_dialImage; }

    void setLineColour(GaugeColour colour);
    void setBackgroundColour(GaugeColour colour);
    void setFillColour(GaugeColour colour);
    void setStart(double value);
    void setEnd(double value);
    void setSegmentSize(double value);
    void setSmoothPosition(bool smooth);
    void setLabelColour(GaugeColour colour);
    void setLabelFrequency(std::uint16_t frequency);
    void setLabelDivisor(std::uint32_t divisor);
    void setLabelFont(const kelm::GaugeFont& font);
    // A text that does not parse throws kelm::PropertyError and changes nothing.
    void setFormatText(const kelm::String& text);
    void setPreviewValue(double value);

    // The slider of "Input Value": from the smaller to the larger end of the range, in steps
    // of 10 ^ (round(log10 of the span) - 3); a span of 0 (or one that is not finite) has the step 0.
    PreviewRange previewRange() const;

    VidProperty<VID_ANGLE_DEGREES, double> rotation{0.0};

private:
    VidProperty<VID_LINE_RGB, GaugeColour, std::uint32_t> m_line{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_BK_RGB, GaugeColour, std::uint32_t> m_background{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_FILL_RGB, GaugeColour, std::uint32_t> m_fill{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_MIN, double> m_start{0.0};
    VidProperty<VID_MAX, double> m_end{10.0};
    VidProperty<VID_GRATICULE_SIZE, double> m_segmentSize{1.0};
    VidProperty<VID_TEXT_RGB, GaugeColour, std::uint32_t> m_labelColour{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_GRTCL_LABEL_FREQ, std::uint16_t> m_labelFrequency{1};
    VidProperty<VID_DIVISOR, std::uint32_t> m_labelDivisor{1};
    kelm::GaugeFont m_labelFont;
    FormatText m_format;
    wxBitmap m_dialImage;
    double m_preview = 0.0;
};
