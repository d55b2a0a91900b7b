// NewSetupDialog: choosing the display type of a new setup, or the target type of a
// conversion, from a sortable grid of the offered display types.
#pragma once

#include "dialogs/mainframe_newsetupitems.h"

#include "base/kelm_string.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "model/kelm_modelproxysort.h"
#include "xml/kelm_settingsproperty.h"

#include <cstdint>
#include <vector>

class wxKeyEvent;
class wxUpdateUIEvent;

namespace kelm::gui::wx {
class Button;
class CheckBox;
class LabelSelectable;
class ModelGrid;
} // namespace kelm::gui::wx

class NewSetupDialog : public kelm::gui::wx::Dialog
{
public:
    // Lists the display types offered for new setups, sorted by name; the size and column
    // widths stored under "NewSetupDialog/..." come back.
    NewSetupDialog(wxWindow* parent, const kelm::String& title);
    // Stores the size and column widths.
    ~NewSetupDialog() override;

    // Selects the first row of the type; nothing when the type is not listed.
    void selectDisplayType(std::uint16_t displayType);
    // The first selected row's type, 0 without a valid selection.
    std::uint16_t selectedDisplayType() const;

    // For a conversion: shows the file-name label and the resize check box.
    void showConversionControls();
    void setFileNameText(const kelm::String& text);
    bool resizeGaugesAndFonts() const;

    // Replaces every row in one step; the selection goes with the old rows.
    void setItems(std::vector<NewSetupItem> items);

    NewSetupRows& rows() noexcept { return m_rows; }
    kelm::ModelProxySort& sortProxy() noexcept { return m_proxy; }
    kelm::gui::wx::ModelGrid* grid() const noexcept { return m_grid; }
    kelm::gui::wx::Button* okButton() const noexcept { return m_ok; }
    kelm::gui::wx::LabelSelectable* fileNameLabel() const noexcept { return m_fileName; }
    kelm::gui::wx::CheckBox* resizeCheckBox() const noexcept { return m_resize; }

    // Only with a selected row.
    void accept() override;

private:
    void build();
    void setColumnWidths();
    void onUpdateUi(wxUpdateUIEvent& event);
    void onGridKeyDown(wxKeyEvent& event);

    NewSetupRows m_rows;
    kelm::ModelProxySort m_proxy;
    kelm::SettingsProperties m_settings;

    kelm::gui::wx::LabelSelectable* m_fileName = nullptr;
    kelm::gui::wx::ModelGrid* m_grid = nullptr;
    kelm::gui::wx::CheckBox* m_resize = nullptr;
    kelm::gui::wx::Button* m_ok = nullptr;
};
