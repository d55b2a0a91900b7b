// vlx::UnitSelectorDialog: the dialog behind the unit selector's "..." button. Without a
// quantity filter it lists the quantities beside the units of the chosen one; with a filter
// the units of that quantity alone. Activating a unit ends it with OK; the info button opens
// the HTML overview of every unit ("Unit Info - <application>"). Its placement is kept under
// "UnitSelectorDialog/geometry" in the application's settings.
#pragma once

#include "base/kelm_string.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "units/kelm_units.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/weakref.h>

namespace kelm::gui::wx {
class Button;
class HtmlPrintFrame;
class ModelGridAuto;
class Splitter;
} // namespace kelm::gui::wx

namespace vlx {

class UnitSelectorDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr const wchar_t* WindowName = L"UnitSelectorDialog";
    static constexpr const wchar_t* GeometryKey = L"UnitSelectorDialog/geometry";
    // In pixels at 96 DPI: the initial and the smallest size, with and without the quantities.
    static constexpr int ListsWidth = 450;
    static constexpr int UnitsOnlyWidth = 300;
    static constexpr int Height = 350;

    // Built, not shown, over a copy of the units. kelm::InternalException "App pointer
    // invalid" when there is no application object to keep the placement in.
    UnitSelectorDialog(wxWindow* parent, const kelm::String& title, const kelm::units::UnitsModel& units,
                       const kelm::String& quantityFilter);
    ~UnitSelectorDialog() override;

    // Shows the unit as the selection: the unit's quantity (the filter's when the unit is of
    // another), then that quantity's first unit of the unit's id. An unknown quantity selects
    // the first rows.
    void selectUnit(const kelm::units::UnitID& unit);
    // What OK takes: the selected unit, or just its quantity before a unit is selected.
    const kelm::units::UnitID& currentUnit() const noexcept { return m_currentUnit; }
    // The row of the shown quantity; -1 before one is shown.
    int currentQuantity() const noexcept { return m_currentQuantity; }

    // The info button: the overview window, shown. The window is the dialog's child.
    kelm::gui::wx::HtmlPrintFrame* showUnitInfo();

    // Null with a quantity filter.
    kelm::gui::wx::ModelGridAuto* quantityList() const noexcept { return m_quantities; }
    kelm::gui::wx::Splitter* splitter() const noexcept { return m_splitter; }
    kelm::gui::wx::ModelGridAuto* unitList() const noexcept { return m_unitList; }
    kelm::gui::wx::Button* infoButton() const noexcept { return m_info; }
    kelm::gui::wx::Button* okButton() const noexcept { return m_ok; }
    kelm::gui::wx::Button* cancelButton() const noexcept { return m_cancel; }
    const kelm::units::UnitsModel& units() const noexcept { return m_units; }
    const kelm::String& quantityFilter() const noexcept { return m_quantityFilter; }

protected:
    void onClose(wxCloseEvent& event) override;

private:
    void onQuantitySelected(int row);
    void onUnitSelected(int row);
    // The quantity's units in the unit list, its first row selected.
    void showQuantity(int row);
    void selectRow(kelm::gui::wx::ModelGridAuto& grid, int row);
    void saveGeometry();

    kelm::units::UnitsModel m_units;
    kelm::String m_quantityFilter;
    kelm::units::UnitID m_currentUnit;
    int m_currentQuantity = -1;
    kelm::gui::wx::Splitter* m_splitter = nullptr;
    kelm::gui::wx::ModelGridAuto* m_quantities = nullptr;
    kelm::gui::wx::ModelGridAuto* m_unitList = nullptr;
    kelm::gui::wx::Button* m_info = nullptr;
    kelm::gui::wx::Button* m_ok = nullptr;
    kelm::gui::wx::Button* m_cancel = nullptr;
    kelm::SettingsProperties m_settings;
};

} // namespace vlx
