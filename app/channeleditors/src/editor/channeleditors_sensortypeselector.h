// The column of radio buttons from which the channel editor's user picks a sensor type. Every
// button starts hidden; a setup shows those its display offers. The user's click announces the
// type; setState follows the bound channel without announcing anything.
#pragma once

#include "rules/channeleditors_editorrules.h"

#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <memory>
#include <utility>
#include <vector>

class ChannelEditor;
class Setup;

namespace kelm::gui::wx {
class LabelDivider;
class RadioButton;
} // namespace kelm::gui::wx

class ChannelSensorTypeSelector : public kelm::gui::wx::Panel
{
public:
    using Entry = std::pair<ChannelSensorType, kelm::gui::wx::RadioButton*>;

    // mode 1: scaling mode, with only the types a CAN signal's scaling may take.
    ChannelSensorTypeSelector(ChannelEditor* editor, int mode);
    ~ChannelSensorTypeSelector() override;

    // After each click on a button, with selectedType.
    kelm::Signal<ChannelSensorType> typeChosen;

    // Shows exactly the buttons of the available types (an expired pointer changes none) and
    // lays the windows out up to the top-level window when a button's visibility changed.
    void setSetup(std::weak_ptr<Setup> setup);
    // Selects the state's type (none for a type without a button) and enables "ECU Text" by
    // its flag.
    void setState(const ChannelEditorState& state);
    // The first selected button's type; Linear when none is selected.
    ChannelSensorType selectedType() const;
    bool isTypeAvailable(ChannelSensorType type) const;
    // Sets the heading's text.
    void SetLabel(const wxString& label) override;

    const std::vector<Entry>& entries() const noexcept { return m_entries; }
    kelm::gui::wx::RadioButton* button(ChannelSensorType type) const;
    kelm::gui::wx::LabelDivider* heading() const noexcept { return m_heading; }
    int mode() const noexcept { return m_mode; }

private:
    void addButton(ChannelSensorType type);

    int m_mode;
    bool m_firstButton = true;
    std::weak_ptr<Setup> m_setup;
    kelm::gui::wx::LabelDivider* m_heading = nullptr;
    std::vector<Entry> m_entries;
};
