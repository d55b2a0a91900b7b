// The round tacho: a square gauge showing a circular dial with a 270-degree scale of ticks and
// labels and a needle at the input value. The bar base gives it the input, the range and its
// segments, the colours, the smooth flag and the preview value; it draws through RoundTachoDial,
// read from the stored item, so the editor shows the dial the export pre-draws for a rotated tacho.
#pragma once

#include "gauges/setup_formattext.h"
#include "gauges/setup_gaugebarbase.h"

#include "data/kelm_gaugefont.h"

#include <wx/bitmap.h>

#include <cstdint>

class RoundTachoGauge final : public BarBaseGauge
{
public:
    static constexpr std::uint16_t TypeCode = 11;
    static constexpr const wchar_t* PlainFormat = L"#";

    RoundTachoGauge(GaugeModel* model, const ItemPtr& item);
    ~RoundTachoGauge() override;

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    // The bar base's defaults in the largest square the rectangle holds, then labels off over
    // 0..10 in steps of 1 and a black needle.
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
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

    GaugeColour labelColour() const { return m_labelColour.value; }
    std::uint16_t labelFrequency() const { return m_labelFrequency.value; }
    std::uint32_t labelDivisor() const { return m_labelDivisor.value; }
    double rotationDegrees() const { return rotation.value; }
    const kelm::GaugeFont& labelFont() const { return m_labelFont; }
    const FormatText& format() const { return m_format; }
    // The rotated dial of the last draw with a rotation; null before.
    const wxBitmap& dialImage() const { return m_dialImage; }

    void setLabelColour(GaugeColour colour);
    void setLabelFrequency(std::uint16_t frequency);
    void setLabelDivisor(std::uint32_t divisor);
    void setLabelFont(const kelm::GaugeFont& font);
    // A text that does not parse throws kelm::PropertyError and changes nothing.
    void setFormatText(const kelm::String& text);

    VidProperty<VID_ANGLE_DEGREES, double> rotation{0.0};

private:
    VidProperty<VID_TEXT_RGB, GaugeColour, std::uint32_t> m_labelColour{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_GRTCL_LABEL_FREQ, std::uint16_t> m_labelFrequency{1};
    VidProperty<VID_DIVISOR, std::uint32_t> m_labelDivisor{1};
    kelm::GaugeFont m_labelFont;
    FormatText m_format;
    wxBitmap m_dialImage;
};
