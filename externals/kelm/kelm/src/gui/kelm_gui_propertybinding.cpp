/*
 * Shows mixed values: a combo is emptied so its hint appears, a check box undetermined.
 */
#include "gui/kelm_gui_propertybinding.h"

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

} // namespace kelm::gui::wx
