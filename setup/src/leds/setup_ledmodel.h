// The per-LED setup as a list model: one row for each LED the display's grid shows, with the
// LED's drive channel, flash channel, colour and shift-light limit, read and written under
// undo on the setup's LED gauge item; beside them the LED gauge's brightness range and flash
// rate, and the shift-light calculation that spreads limits from a start and an increment
// and gives uncoloured shift lights their default colours. The model keeps nothing of the
// setup's values: every answer is read from the store when asked. GUI thread only.
#pragma once

#include "catalogue/setup_displayleds.h"
#include "channels/setup_channel.h"
#include "leds/setup_ledcolourmodel.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <cstdint>
#include <map>
#include <memory>

class LEDModel;
class LEDSetup;
class Setup;
class SetupItem;

namespace kelm {
class Property;
class PropertyModel;
} // namespace kelm

// The columns of the LED grid. Each column's attribute is its id; which of them a model has,
// and in which order, depends on the display's LED set.
class LEDModelTraits : public kelm::ModelTraits<DisplayLED>
{
public:
    enum ColumnId : int
    {
        ColumnLed = 0,
        ColumnChannel = 1,
        ColumnColour = 2,
        ColumnLimit = 3,
        ColumnFlashChannel = 4,
    };

    // The model the column functions read; set by the model before it adds its columns.
    void attach(const LEDModel* model) noexcept { m_model = model; }

    // Each fills in one column: title, id, texts and cell flags. The in-place editors and the
    // swatch drawing are the grid's.
    void columnLed(Column& column) const;
    void columnChannel(Column& column) const;
    void columnColour(Column& column) const;
    void columnLimit(Column& column) const;
    void columnFlashChannel(Column& column) const;

    // The id of the column at the position; -1 outside the columns.
    int columnId(int column) const;
    kelm::String getDisplayText(const DisplayLED& row, int column) const override;

private:
    const LEDModel* m_model = nullptr;
};

class LEDModel final : public kelm::VectorModel<DisplayLED, LEDModelTraits>
{
public:
    // Cell flags of an editable cell, and of a shaded one that cannot be edited.
    static constexpr int EditableCell = 0x07;
    static constexpr int ShadedCell = 0x41;

    // Without a setup the model has no columns and no rows. A setup without its LED companion
    // raises the setup's "LED setup not created yet."; a grid index beyond the LED list the
    // vector's std::out_of_range.
    explicit LEDModel(std::shared_ptr<Setup> setup);
    ~LEDModel() override;
    LEDModel(const LEDModel&) = delete;
    LEDModel& operator=(const LEDModel&) = delete;

    const std::shared_ptr<Setup>& setup() const noexcept { return m_setup; }
    // The LED set of the setup's LED companion; an empty set without a setup.
    const DisplayLEDs& leds() const;
    // The LED gauge item, taken again whenever the one held is no longer part of the setup;
    // null without a setup or without the gauge.
    kelm::RCPtr<SetupItem> ledGaugeItem() const;

    // Brightness: 7 and 1 without the LED gauge item, else the stored value (0 when absent)
    // truncated, a value beyond a byte taken as the nearest end of it.
    std::uint8_t maxBrightness() const;
    std::uint8_t minBrightness() const;
    // "Adjust Max LED brightness" / "Adjust Min LED brightness"; nothing without the item.
    void setMaxBrightness(std::uint8_t value);
    void setMinBrightness(std::uint8_t value);

    bool hasFlashRate() const;
    // 0 without the item or a flash rate.
    std::uint16_t flashRate() const;
    // "Set LED gauge flash rate", written in the width the value id declares.
    void setFlashRate(std::uint16_t value);

    bool hasShiftLights() const;
    bool canSetUpShiftLights() const;

    // The channel the LED's reference names, as its unified channel; null when none.
    kelm::GuardedPtr<Channel> channel(const DisplayLED& led) const;
    kelm::GuardedPtr<Channel> flashChannel(const DisplayLED& led) const;
    // "Set LED %0 channel" / "Set LED %0 flash channel"; a null channel removes the reference.
    // Refused, with no undo step, when the set fixes the channels, and for flash channels
    // when it has none.
    void setChannel(const DisplayLED& led, const kelm::GuardedPtr<Channel>& channel);
    void setFlashChannel(const DisplayLED& led, const kelm::GuardedPtr<Channel>& channel);

    // The colour value in the LED's TID_GROUP child of the LED gauge item; 0 when missing.
    std::uint16_t colour(const DisplayLED& led) const;
    // Its name in the colour list; empty when the list has no such value.
    kelm::String colourName(const DisplayLED& led) const;
    // "Set LED %0 colour". Refused for a fixed colour or a set whose colours are fixed;
    // nothing without the TID_GROUP child.
    void setColour(const DisplayLED& led, std::uint16_t value);

    // The limit of the LED of that index in the LED list; NaN when it has none.
    double shiftLightLimit(std::uint16_t index) const;
    // "Set shift light limit", bound to the source found at that moment.
    void setShiftLightLimit(std::uint16_t index, double limit);
    // The limit of LED 1 minus that of LED 0; NaN unless both are numbers.
    double shiftLightIncrement() const;

    const kelm::RCPtr<SetupItem>& shiftLightSource() const noexcept { return m_source; }
    // "Set shift light source": every shift light with a limit takes the new source.
    void setShiftLightSource(const kelm::GuardedPtr<Channel>& channel);
    // The source the shift lights have, else the first of "EngineSpeed" and "Engine Speed".
    void refreshShiftLightSource();

    // "Calculate shift lights": the shift lights in shift order take start, start + increment
    // ... bound to the source held now; then each one coloured off or with the channel colour
    // takes red, orange, green or cyan by its place in the row.
    void calculateShiftLights(double start, double increment);

    // The property of the row's cell in the column (a position); null outside the model.
    kelm::RCPtr<kelm::Property> createProperty(int row, int column);
    // The row's properties under "LED Properties", made once and kept; null outside the rows.
    kelm::PropertyModel* propertiesFor(int row);

    const std::shared_ptr<LEDColourModel>& colourModel() const noexcept { return m_colours; }

private:
    SetupItemImpl* gaugeImpl() const;
    // The LED's TID_GROUP child of the LED gauge item; null when missing.
    kelm::RCPtr<SetupItem> colourItem(const DisplayLED& led) const;
    kelm::GuardedPtr<Channel> channelAt(std::uint16_t referenceId) const;
    void setChannelAt(std::uint16_t referenceId, const kelm::GuardedPtr<Channel>& channel, const kelm::String& undoName);
    void setBrightness(std::uint16_t vid, std::uint8_t value, const wchar_t* undoName);
    std::uint8_t brightness(std::uint16_t vid, std::uint8_t fallback) const;

    std::shared_ptr<Setup> m_setup;
    LEDSetup* m_ledSetup = nullptr;
    mutable kelm::RCPtr<SetupItem> m_ledGauge;
    std::shared_ptr<LEDColourModel> m_colours = std::make_shared<LEDColourModel>();
    kelm::RCPtr<SetupItem> m_source;
    std::uint16_t m_colourVid = DisplayLEDs::FillColourVid;
    std::map<int, kelm::RCPtr<kelm::PropertyModel>> m_properties;
};
