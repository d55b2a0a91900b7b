// The LED states of one LED rule condition as a table: one row per LED of the set, with the
// colour the LED shows, the channel that drives that colour directly, the flash colour and
// the flash rate. A state is a TID_STATE child of the condition, found by the LED index in
// its VID_IDNUM; an LED without one stays dark. The model makes the editable properties of
// each row, the in-place editors of the table, and reads and writes the states as "led"
// elements of an XML archive. GUI thread only.
#pragma once

#include "catalogue/setup_displayleds.h"
#include "document/setup_nodeevent.h"
#include "leds/setup_ledcolourmodel.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_variant.h"
#include "model/kelm_model.h"
#include "model/kelm_modeleditorfactory.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

class Channel;
class Setup;
class SetupItem;

namespace kelm {
class ArchiveXmlDoc;
class Property;
class PropertyModel;
} // namespace kelm

// What a state reads as where it or one of its values is missing.
struct LEDStateVids
{
    std::uint16_t defaultColour = 0;
    std::uint16_t defaultFlashColour = 0;
    std::uint16_t defaultFlashRate = 0;
};

class LEDStatesModel final : public kelm::Model,
                             public kelm::gui::wx::ModelEditorFactory,
                             public SetupNodeListener,
                             public LEDStateVids
{
public:
    enum Column : int
    {
        ColumnColour = 0,
        ColumnChannel = 1,
        ColumnFlashColour = 2,
        ColumnFlashRate = 3,
        ColumnCount = 4,
    };

    // The LED index of a row that has no LED.
    static constexpr std::uint16_t NoLed = 0xFFFF;
    // The state's reference to the channel that drives its colour directly.
    static constexpr std::uint16_t ChannelReference = 1;

    // The set must outlive the model. The default colour list is loaded from the condition's
    // setup (std::bad_weak_ptr once that is going away); then single-colour LEDs whose stored
    // colours are neither off nor their one colour are given it, in one unnamed undo step.
    LEDStatesModel(kelm::RCPtr<SetupItem> condition, const DisplayLEDs& leds);
    ~LEDStatesModel() override;
    LEDStatesModel(const LEDStatesModel&) = delete;
    LEDStatesModel& operator=(const LEDStatesModel&) = delete;

    const kelm::RCPtr<SetupItem>& condition() const noexcept { return m_condition; }
    const DisplayLEDs& leds() const noexcept { return m_leds; }

    // ---- kelm::Model: one row per LED of the set, four columns ----
    using Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;
    // The LED's name; empty for a row without an LED.
    kelm::String rowHeaderText(int row, const kelm::ModelIndex& parent) const override;
    // Empty for an invalid cell and once the condition is no longer part of its setup.
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    // EditText (the tool tip) of a row with an LED: the LED's description.
    kelm::Variant data(const kelm::ModelIndex& index, int role) const override;

    std::uint16_t ledIndexOfRow(int row) const;
    // The first row of the LED; -1 when none.
    int rowOfLed(std::uint16_t led) const;
    // The TID_STATE child of the LED; null once the condition is no longer part of its setup.
    kelm::RCPtr<SetupItem> stateItem(std::uint16_t led) const;
    // The state, made when missing as the step "Define LED <name>" (or inside the open one);
    // null for NoLed and for a condition no longer part of its setup.
    kelm::RCPtr<SetupItem> findOrCreateStateItem(std::uint16_t led);

    // The default list, or for an LED of one hardware colour its list of "OFF" and "ON".
    std::shared_ptr<LEDColourModel> colourModelForRow(int row) const;
    // The row's four properties, made once and kept; null outside the rows.
    kelm::PropertyModel* propertyModelForRow(int row);
    // Colour (VID_FILL_COLOUR) and flash colour (VID_FLASH_COLOUR); null for another vid.
    kelm::RCPtr<kelm::Property> createColourPropertyForRow(int row, std::uint16_t vid);
    kelm::RCPtr<kelm::Property> createChannelPropertyForRow(int row, std::uint16_t referenceId);
    kelm::RCPtr<kelm::Property> createFlashRatePropertyForRow(int row, std::uint16_t vid);

    // The editor of the cell's property; the property is kept while the editor is open.
    wxWindow* createEditor(wxWindow* parent, kelm::Model& model, const kelm::ModelIndex& index,
                           const kelm::gui::wx::ModelEditorStyle& style, kelm::ModelEditorHost* host) override;

    // The swatch of a colour cell: (true, colour) for the two colour columns, opaque black
    // where the LED has no state; (false, opaque black) for any other cell.
    std::pair<bool, std::uint32_t> cellColour(const kelm::ModelIndex& cell) const;

    // Inside the caller's open element. Saving: one "led" element with the attribute "id"
    // per LED that has a state, holding the row's properties. Loading: per "led" element the
    // state of its id, made when missing, and for an LED of the set its properties read
    // through their setters. An id outside 0 .. 65535 is passed over.
    void serialize(kelm::ArchiveXmlDoc& archive);

    // ---- SetupNodeListener: the properties are read again, then the model resets ----
    void onSetupNodeEvent(const SetupNodeEvent& event) override;

private:
    bool isLive() const;
    Setup& setup() const;
    std::uint16_t storedValue(std::uint16_t led, std::uint16_t vid, std::uint16_t fallback) const;
    void setColourValue(int row, std::uint16_t vid, std::uint16_t value);
    void setFlashRateValue(int row, std::uint16_t vid, std::uint16_t value);
    void setChannelValue(int row, std::uint16_t referenceId, const kelm::GuardedPtr<Channel>& channel);
    kelm::GuardedPtr<Channel> channelValue(int row, std::uint16_t referenceId) const;
    kelm::String colourText(int row, std::uint16_t value) const;
    void normaliseSingleColours();

    kelm::RCPtr<SetupItem> m_condition;
    const DisplayLEDs& m_leds;
    std::shared_ptr<LEDColourModel> m_colours;
    // By hardware colour R + 256 G + 65536 B.
    mutable std::unordered_map<std::uint32_t, std::shared_ptr<LEDColourModel>> m_singleColours;
    kelm::RCPtr<kelm::Property> m_editedProperty;
    std::unordered_map<int, kelm::RCPtr<kelm::PropertyModel>> m_properties;
};
