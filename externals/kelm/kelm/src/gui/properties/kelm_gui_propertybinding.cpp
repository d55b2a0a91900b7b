#include "gui/properties/kelm_gui_propertybinding.h"

namespace kelm::gui::wx {

void showComboMultiple(ComboBox& combo)
{
    combo.SetText(wxString());
    combo.setHint(multipleValuesVariant());
}

void showCheckMultiple(CheckBox& box)
{
    box.Set3StateValue(wxCHK_UNDETERMINED);
}

void showColourMultiple(ColourPicker& picker)
{
    // Showing the mixed state is no choice of black.
    const SignalBlocker quiet(picker.colourChanged);
    picker.setColour(SmartColour());
    picker.textEdit()->SetHint(multipleValuesVariant());
}

} // namespace kelm::gui::wx
