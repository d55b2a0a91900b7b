// The file explorer (code 40): a captioned list on the display with one selected line, moved
// and accepted through button inputs, with a seek input for video playback. The editor draws
// a mock-up with three sample lines. The normal and selected text styles are two items of a
// TID_GROUP child of the gauge's item, each with a font and a text colour.
#pragma once

#include "gauges/setup_gauge.h"

#include "data/kelm_gaugefont.h"

#include <cstdint>
#include <functional>

class FileExplorerGauge final : public Gauge
{
public:
    static constexpr std::uint16_t TypeCode = 40;
    static constexpr std::uint16_t UpInput = 1;
    static constexpr std::uint16_t DownInput = 2;
    static constexpr std::uint16_t OkInput = 3;
    static constexpr std::uint16_t ContextInput = 4;
    static constexpr std::uint16_t SeekInput = 5;
    static constexpr int NormalStyle = 0;
    static constexpr int SelectedStyle = 1;
    static constexpr int TextInset = 10;

    FileExplorerGauge(GaugeModel* model, const ItemPtr& item);
    ~FileExplorerGauge() override;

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

    // Item index of the style group, made with both styles the first time one is asked for:
    // inside the open step of an edit, else as a repair outside the history.
    ItemPtr styleItem(int index);

    kelm::GuardedPtr<Channel> buttonInput(std::uint16_t input) const { return referenceAt(input); }
    void setButtonInput(std::uint16_t input, const kelm::GuardedPtr<Channel>& channel);

    const kelm::GaugeFont& normalFont() const { return m_normalFont; }
    const kelm::GaugeFont& selectedFont() const { return m_selectedFont; }
    GaugeColour normalTextColour() const { return m_normalText; }
    GaugeColour selectedTextColour() const { return m_selectedText; }
    void setNormalFont(const kelm::GaugeFont& font) { setStyleFont(NormalStyle, m_normalFont, font); }
    void setSelectedFont(const kelm::GaugeFont& font) { setStyleFont(SelectedStyle, m_selectedFont, font); }
    void setNormalTextColour(GaugeColour c) { setStyleColour(NormalStyle, m_normalText, c); }
    void setSelectedTextColour(GaugeColour c) { setStyleColour(SelectedStyle, m_selectedText, c); }

    VidPropertyString<VID_VARSTR> caption;
    VidProperty<VID_MILLISECS, std::uint16_t> repeatInterval{500};
    VidProperty<VID_SECONDS_TIME_BASE, std::uint16_t> seekInterval{30};
    VidProperty<VID_BK_RGB, GaugeColour, std::uint32_t> backgroundColour{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_FILL_RGB, GaugeColour, std::uint32_t> selectedFill{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_LINE_RGB, GaugeColour, std::uint32_t> lineColour{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_LINE_HEIGHT, std::uint8_t> lineSpacing{2};
    VidProperty<VID_WARNING_RGB, GaugeColour, std::uint32_t> unsupportedTextColour{GaugeColour{0, 0, 0, 0xFF}};

private:
    void setStyleFont(int index, kelm::GaugeFont& member, const kelm::GaugeFont& font);
    void setStyleColour(int index, GaugeColour& member, GaugeColour colour);
    void loadStyle(int index, kelm::GaugeFont& font, GaugeColour& colour, GaugeColour fallback);

    kelm::GaugeFont m_normalFont;
    kelm::GaugeFont m_selectedFont;
    GaugeColour m_normalText{0, 0, 0, 0xFF};
    GaugeColour m_selectedText{0, 0, 0, 0xFF};
    GaugeColour m_normalTextDefault{0, 0, 0, 0xFF};
    GaugeColour m_selectedTextDefault{0, 0, 0, 0xFF};
};
