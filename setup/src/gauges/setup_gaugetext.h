// The text kinds: one line of text in one font, justified against an anchor point and laid out
// in one of nine directions, the gauge sized to its text. TextBaseGauge holds what they share,
// including the colour mode the display draws the text in (an alarm colour while an input
// passes a limit or a logic input is true, or a colour taken from an input's value); only the
// direct colour changes what the editor draws. The kinds build their property tables from the
// base's property builders in their own order.
#pragma once

#include "gauges/setup_gauge.h"
#include "gauges/setup_textcolourmodes.h"
#include "graphics/setup_gaugecolourmap.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "data/kelm_gaugefont.h"
#include "model/kelm_enumnames.h"
#include "model/kelm_setupundoscope.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

class TextBaseGauge : public Gauge
{
public:
    // The channel reference of the colour-mode input.
    static constexpr std::uint16_t ColourModeInputReference = 2;

    ~TextBaseGauge() override;

    // The base's properties only; the kinds compose theirs from the builders below.
    void defineProperties(kelm::Properties& properties) override;
    void draw(GaugeRenderer& renderer) override;
    // 0 when left-anchored; otherwise Centre gives -(width / 2), Right -width, anything else 0.
    int justifyOffset(int width) const override;
    // Sizes the gauge to its text; a left-anchored gauge moves x so that its anchor stays.
    void updateLayout() override;
    bool supportsDirectColour() const override;
    // The base check, then a limit and a colour-mode input together lose the limit.
    void checkSetup(SetupCheckModel& checks) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void updateFromPage() override;

    // ---- the text base's own slots ----
    virtual bool alarmFlash() const;
    virtual kelm::GuardedPtr<Channel> colourModeInput() const;
    virtual void setAlarmFlash(bool flash);
    virtual void setColourModeInput(const kelm::GuardedPtr<Channel>& channel);
    // The first numeric output of the setup's channel list; nothing without one.
    virtual void assignDefaultColourModeInput();

    const kelm::GaugeFont& font() const { return m_font; }
    const kelm::String& text() const { return m_text; }
    GaugeColour textColour() const { return m_textColour.value; }
    GaugeColour backgroundColour() const { return m_background.value; }
    kelm::GaugeJustify justify() const { return m_justify.value; }
    kelm::GaugeDirection direction() const { return m_direction.value; }
    bool leftAnchored() const { return m_leftAnchored; }
    double colourPreview() const { return m_colourPreview; }

    void setTextColour(GaugeColour colour);
    void setBackgroundColour(GaugeColour colour);
    // Nothing for a font without face or size or an equal one; a changed offset of the same
    // face moves the gauge so that the text stays. The layout follows in every case.
    void setFont(const kelm::GaugeFont& font);
    // The drawn box stays where it is (not while a setup is imported from XML).
    void setJustify(kelm::GaugeJustify justify);
    void setDirection(kelm::GaugeDirection direction);
    // VID_WARNING_RGB, #00FF00 when absent.
    GaugeColour alarmColour() const;
    void setAlarmColour(GaugeColour colour);
    // VID_LIMITER_START, 0.0 when absent; setting one removes the colour-mode input.
    double alarmLimit() const;
    void setAlarmLimit(double limit);
    ColourMap colourMap();
    void setColourMap(const ColourMap& map);
    // Memory only; NaN draws black in the direct mode.
    void setColourPreview(double value);

    // Derived from the item on every call.
    TextColourMode textColourMode() const;
    ValueColourMode valueColourMode() const;
    // One undo step; the property set of the new mode follows.
    void setTextColourMode(TextColourMode mode);
    void setValueColourMode(ValueColourMode mode);
    // kelm::PropertyError "Direct colour mode not supported by the display" before any write.
    void enableDirectColour();

    // The colour the editor draws the text in: the direct colour in the direct mode, else the
    // text colour.
    GaugeColour drawColour();
    // The colour map's colour at the preview; without a map the preview's bits as 0xRRGGBB.
    GaugeColour directColour();
    // The text's extent in the page's font metrics for the direction.
    GaugeSize textExtent() const;

    // ---- property builders ----
    void addTextColourProperty(kelm::Properties& properties);
    void addBackgroundColourProperty(kelm::Properties& properties);
    void addFontProperty(kelm::Properties& properties);
    void addJustifyProperty(kelm::Properties& properties);
    void addDirectionProperty(kelm::Properties& properties);
    void addColourModeInputProperty(kelm::Properties& properties);
    void addAlarmColourProperties(kelm::Properties& properties);
    void addDirectColourProperties(kelm::Properties& properties);
    // "Mode", then the rows of the current mode.
    void addTextColourModeProperties(kelm::Properties& properties);
    void addValueColourModeProperties(kelm::Properties& properties);

protected:
    TextBaseGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode);

    void setTextValue(const kelm::String& text) { m_text = text; }
    void setLeftAnchored(bool anchored) { m_leftAnchored = anchored; }
    // The font in memory only.
    void setFontValue(const kelm::GaugeFont& font) { m_font = font; }
    // Reference 2 exists in the item (a chain, with or without a source at its end).
    bool hasColourModeReference() const;
    void removeColourModeReference();
    void ensureColourModeInput();
    void resetColourMap();
    // Writes the page's warning colour where the mode uses the alarm colour and the item lacks
    // one; as a repair outside the history while the gauge is made.
    void validateAlarmColour(bool repair);
    void loadTextSettings();
    // A new gauge with its box's top-left at corner (the stored x is the justification's
    // anchor), kept on the display and saved: the size follows the text.
    void placeBoxAt(GaugePoint corner);
    // "Input": the gauge input, a text channel.
    void addTextInputProperty(kelm::Properties& properties);
    // The property undo scope of an edit that changes something, so that what follows from it
    // (a moved anchor, a new automatic name) joins its step; none for an edit that changes
    // nothing.
    std::optional<kelm::SetupUndoScope> editScope(bool changes) const;

    VidProperty<VID_TEXT_RGB, GaugeColour, std::uint32_t> m_textColour{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_BK_RGB, GaugeColour, std::uint32_t> m_background{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_JUSTIFY, kelm::GaugeJustify, std::uint8_t> m_justify{kelm::GaugeJustify::Left};
    VidProperty<VID_DIRECTION, kelm::GaugeDirection, std::uint8_t> m_direction{kelm::GaugeDirection::Right};

private:
    bool directFlag() const;
    void finishColourModeChange();
    void writeColourMap(const ColourMap& map);

    kelm::GaugeFont m_font;
    kelm::String m_text;
    GaugeColourMap m_colourMap;
    kelm::SignalConnection m_mapChanged;
    bool m_leftAnchored = false;
    double m_colourPreview = std::numeric_limits<double>::quiet_NaN();
};

// A fixed caption (code 7): the stored x is its left edge whatever the justification; its
// automatic name follows the caption.
class TextGauge final : public TextBaseGauge
{
public:
    static constexpr std::uint16_t TypeCode = 7;

    TextGauge(GaugeModel* model, const ItemPtr& item);

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    kelm::String description() const override;
    void add(const GaugeRect& rectangle) override;
    void load() override;

    void setCaption(const kelm::String& caption);

private:
    VidPropertyString<VID_VARSTR> m_caption;
};

// The text its input carries (code 13); the editor shows the setup's sample text of the
// input's source. The stored x is the justification's anchor.
class TextInputGauge final : public TextBaseGauge
{
public:
    static constexpr std::uint16_t TypeCode = 13;

    TextInputGauge(GaugeModel* model, const ItemPtr& item);

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    kelm::String description() const override;
    void checkSetup(SetupCheckModel& checks) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void setInput(const kelm::GuardedPtr<Channel>& channel) override;

    // "No input", "No sensor" or the sample text of the source.
    void refreshText();
};

// The text messages the display receives (code 25), in a framed box: two sample lines in the
// normal and the bold font. Unlike the other text kinds its size is its own and is stored.
class TextMsgGauge final : public TextBaseGauge
{
public:
    static constexpr std::uint16_t TypeCode = 25;
    static constexpr int SlotCount = 2;

    // One font of the list: a TID_GROUP child of the gauge item.
    struct FontSlot
    {
        kelm::GaugeFont font;
        GaugeColour colour{0, 0, 0, 0xFF};
        bool antiAliased = false;
    };

    TextMsgGauge(GaugeModel* model, const ItemPtr& item);

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    kelm::String description() const override;
    // The text base's rule on the gauge's own width.
    int justifyOffset(int width) const override;
    void updateLayout() override;
    void checkSetup(SetupCheckModel& checks) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void updateFromPage() override;
    void setInput(const kelm::GuardedPtr<Channel>& channel) override;

    // index 0 or 1; others are ignored.
    const FontSlot& slot(int index) const { return m_slots.at(static_cast<std::size_t>(index)); }
    void setSlotFont(int index, const kelm::GaugeFont& font);
    void setSlotColour(int index, GaugeColour colour);
    GaugeColour borderColour() const { return borderColourSetting.value; }
    bool urgentOnly() const { return urgentOnlySetting.value; }
    bool newestOnTop() const { return newestOnTopSetting.value; }
    bool newestInBold() const { return newestInBoldSetting.value; }
    bool sampleMode() const { return m_sampleMode; }

    VidProperty<VID_LINE_RGB, GaugeColour, std::uint32_t> borderColourSetting{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_BOOL, bool, std::uint8_t> urgentOnlySetting{false};
    VidProperty<VID_NEWEST_ON_TOP, bool, std::uint8_t> newestOnTopSetting{false};
    VidProperty<VID_NEWEST_IN_BOLD, bool, std::uint8_t> newestInBoldSetting{false};

private:
    std::array<FontSlot, SlotCount> m_slots;
    bool m_sampleMode = false;
};

// The latest text values of its input (code 20), one per line, each line showing the sample
// text of the input's source.
class TextHistoryGauge final : public TextBaseGauge
{
public:
    static constexpr std::uint16_t TypeCode = 20;

    TextHistoryGauge(GaugeModel* model, const ItemPtr& item);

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
    void setInput(const kelm::GuardedPtr<Channel>& channel) override;

    std::uint16_t lineCount() const { return m_lineCount.value; }
    void setLineCount(std::uint16_t count);
    void refreshText();

private:
    VidProperty<VID_COUNT, std::uint16_t> m_lineCount{2};
};
