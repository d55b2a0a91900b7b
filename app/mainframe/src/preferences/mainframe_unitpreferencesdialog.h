// UnitPreferencesDialog: the unit of each quantity of the open setup, whether the setup applies
// them to its channels by itself, and the SI and US presets. It holds the setup's preferences
// while open; preferences whose setup closed meanwhile go inert and the dialog shows nothing.
#pragma once

#include "core/kelm_signal.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "xml/kelm_settingsproperty.h"

#include <cstddef>
#include <functional>
#include <memory>

class UnitPreferences;
class wxCommandEvent;
class wxMenu;
namespace kelm::gui::wx {
class Button;
class CheckBox;
class ModelGridAuto;
}

// The grid renderer of the preferences' rows, made on the first request for these
// preferences and answered again to every later dialog on them while they live; entries of
// preferences that are gone are dropped at the next request.
kelm::gui::wx::GridCellRendererPtr unitPreferencesRenderer(const std::shared_ptr<UnitPreferences>& preferences);
// The entries held now, after dropping those of preferences that are gone.
std::size_t unitPreferencesRendererCount();

// The question before auto-apply is switched on; its answers are Apply (5100) and Cancel (5101).
kelm::gui::wx::TaskDialog::Config autoApplyQuestion();
// Asks autoApplyQuestion over parent through the modal presenter: true unless the answer is
// Cancel.
bool confirmAutoApply(wxWindow* parent);

// Shows the presets menu over owner and answers the chosen item's id, or wxID_NONE when none
// was chosen. The default pops it up at the pointer; tests put in one that picks an item.
using PresetMenuPresenter = std::function<int(wxWindow& owner, wxMenu& menu)>;
// An empty one puts back the default. Returns the presenter installed before.
PresetMenuPresenter setPresetMenuPresenter(PresetMenuPresenter presenter);

class UnitPreferencesDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr int Width = 400;
    static constexpr int Height = 350;
    static constexpr int MinimumColumnWidth = 48;
    static constexpr const wchar_t* GeometryKey = L"UnitPreferencesDialog/geometry";
    static constexpr const wchar_t* ColumnsKey = L"UnitPreferencesDialog/grid/columns";

    UnitPreferencesDialog(wxWindow* parent, std::shared_ptr<UnitPreferences> preferences);
    // Stores the geometry and the grid's columns.
    ~UnitPreferencesDialog() override;

    const std::shared_ptr<UnitPreferences>& preferences() const noexcept { return m_preferences; }
    kelm::gui::wx::ModelGridAuto* grid() const noexcept { return m_grid; }
    kelm::gui::wx::CheckBox* autoApplyBox() const noexcept { return m_autoApply; }
    kelm::gui::wx::Button* presetsButton() const noexcept { return m_presets; }

    // The check box follows the preferences' auto-apply; the grid is drawn again.
    void refresh();
    // Switching on asks first (a refusal clears the box and changes nothing); switching off
    // never asks.
    void onAutoApplyChanged(bool on);
    // The menu "SI Units", "US Units" at the pointer.
    void choosePreset();

private:
    std::shared_ptr<UnitPreferences> m_preferences;
    kelm::gui::wx::CheckBox* m_autoApply = nullptr;     // child windows
    kelm::gui::wx::ModelGridAuto* m_grid = nullptr;
    kelm::gui::wx::Button* m_presets = nullptr;
    kelm::SettingsProperties m_settings;
    kelm::SignalConnection m_changedConnection;
    kelm::SignalConnection m_historyConnection;
};
