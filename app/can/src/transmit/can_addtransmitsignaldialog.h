// AddCanTransmitSignalDialog: the channel selection dialog with one more choice on top, a
// special transmit data type (time, date, identity or setup information) instead of a channel.
// The caller reads which was chosen, the type code and the channel once the dialog ends with OK.
#pragma once

#include "lists/channeleditors_channelselectiondialog.h"

#include <cstdint>

namespace kelm::gui::wx {
class RadioButton;
template <class T>
class DataBoundComboBox;
} // namespace kelm::gui::wx

class AddCanTransmitSignalDialog : public ChannelSelectionDialog
{
public:
    AddCanTransmitSignalDialog(wxWindow* parent, const kelm::RefCountedGuardedPtr<ChannelFilterModel>& model);
    ~AddCanTransmitSignalDialog() override;

    bool isSpecialTypeChosen() const;
    // The chosen entry's code; 0 without one.
    std::uint16_t specialType() const;

    // The handlers of the controls; tests call them directly.
    void onSpecialTypeSelected(std::uint16_t code);
    void onSpecialRadio();
    void onChannelRadio();
    void onGridSelectionChanged();

    kelm::gui::wx::RadioButton* specialTypeRadio() const noexcept { return m_specialRadio; }
    kelm::gui::wx::RadioButton* channelRadio() const noexcept { return m_channelRadio; }
    kelm::gui::wx::DataBoundComboBox<std::uint16_t>* specialTypeList() const noexcept { return m_specialList; }

private:
    void choose(bool special);
    // OK needs a special type entry while "Special Type" is chosen, else a channel row.
    void updateOk();

    kelm::gui::wx::RadioButton* m_specialRadio = nullptr;
    kelm::gui::wx::DataBoundComboBox<std::uint16_t>* m_specialList = nullptr;
    kelm::gui::wx::RadioButton* m_channelRadio = nullptr;
};
