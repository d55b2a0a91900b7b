// The dialog in which the engineer picks the effects to add to an action: the effects the
// setup offers in a list, several rows selectable, OK enabled exactly while a row is selected
// and a row's activation ending the dialog with OK. Its placement is kept in the user
// settings.
#pragma once

#include "events/setup_eventeffects.h"

#include "gui/dialogs/kelm_gui_wx_dialog.h"

#include <vector>

class EventEffectBaseModel;

namespace kelm::gui::wx {
class Button;
class ModelGridAuto;
}

class AddEffectDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr const wchar_t* GeometryKey = L"AddEffectDialog/geometry";
    // Resizable, with caption, system menu and close box.
    static constexpr long Style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;
    static constexpr int Width = 300;
    static constexpr int Height = 500;

    AddEffectDialog(wxWindow* parent, EventEffectBaseModel& offered);
    // Saves the placement.
    ~AddEffectDialog() override;

    // Copies of the selected rows in selection order; rows outside the model are skipped.
    std::vector<EffectRow> selectedEffects() const;

    kelm::gui::wx::ModelGridAuto* grid() const { return m_grid; }
    kelm::gui::wx::Button* okButton() const { return m_ok; }
    // OK follows the selection.
    void updateOkButton();

private:
    EventEffectBaseModel& m_offered;
    kelm::gui::wx::ModelGridAuto* m_grid = nullptr;
    kelm::gui::wx::Button* m_ok = nullptr;
    kelm::gui::wx::Button* m_cancel = nullptr;
};
