// vlx::UnitSelector: the control that picks the unit of a value. The text field shows the
// selected unit ("name [symbol]") and completes typed text from the units of its own unit
// system; "..." opens the "Select Units" dialog of quantities and units. A typed unit the
// system does not know is dropped (the previous unit stays) unless unknown units are
// accepted. unitChanged tells of every change of the selected unit, and of nothing else.
#pragma once

#include "logdata/vlx_unitsautocompletemodel.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "gui/edits/kelm_gui_wx_buttonedit.h"
#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

#include <memory>

class wxKeyEvent;

namespace kelm::gui::wx {
class AutoCompleteHandler;
}

namespace vlx {

class UnitSelector : public kelm::gui::wx::ButtonEdit
{
public:
    // In pixels at 96 DPI; the height is left to the field.
    static constexpr int MinimumWidth = 200;

    // style goes to the text field. The unit is shown canonical and announces nothing.
    UnitSelector(wxWindow* parent, long style = 0, const kelm::units::UnitID& unit = kelm::units::UnitID());
    ~UnitSelector() override;

    // The selected unit, after every change of it.
    kelm::Signal<const kelm::units::UnitID&> unitChanged;

    // Shows the unit, canonical; unitChanged when the unit held changes.
    void setUnit(const kelm::units::UnitID& unit);
    const kelm::units::UnitID& unit() const noexcept { return m_unit; }

    // Copies the given system's units into the selector's own and lists them.
    void setUnitSystem(const kelm::units::UnitSystemImmutable& system);
    const kelm::units::UnitSystem& unitSystem() const noexcept { return m_system; }

    // Only the units of the quantity with this id are offered; empty offers all.
    void setQuantityFilter(const kelm::String& quantityId);
    const kelm::String& quantityFilter() const noexcept { return m_quantityFilter; }
    // The quantity the dialog shows while no unit is selected.
    void setDefaultQuantity(const kelm::String& quantityId) { m_defaultQuantity = quantityId; }
    const kelm::String& defaultQuantity() const noexcept { return m_defaultQuantity; }
    // Whether the completion list starts with the row of no unit (on by default).
    void setAllowNoUnit(bool allow);
    bool allowNoUnit() const noexcept { return m_allowNoUnit; }
    // Whether a typed unit the system does not know is kept as typed (off by default).
    void setAcceptUnknownUnits(bool accept) noexcept { m_acceptUnknownUnits = accept; }
    bool acceptUnknownUnits() const noexcept { return m_acceptUnknownUnits; }
    void setDialogTitle(const kelm::String& title) { m_dialogTitle = title; }
    const kelm::String& dialogTitle() const noexcept { return m_dialogTitle; }

    // The "..." button: the dialog, modal; its unit is taken when it ends with OK. The code it
    // ended with.
    int runDialog();

    kelm::gui::wx::AutoCompleteHandler& completion() noexcept { return *m_completion; }
    const UnitsAutoCompleteModel& completionModel() const noexcept { return m_rows; }

    // The field's handlers; the field's own events call them.
    void onTextCommitted(const kelm::String& text);
    void onTextChanged(const kelm::String& text);
    void onKeyDown(wxKeyEvent& event);
    void onCompletionAccepted(const kelm::ModelIndex& index);

private:
    void showUnit(const kelm::units::UnitID& unit);
    void fillCompletion();
    static bool rowFilter(void* context, const kelm::String& text, const kelm::ModelIndex& index);

    kelm::units::UnitID m_unit;
    kelm::String m_dialogTitle;
    kelm::String m_quantityFilter;
    kelm::String m_defaultQuantity;
    bool m_allowNoUnit = true;
    bool m_acceptUnknownUnits = false;
    kelm::units::UnitSystem m_system;
    UnitsAutoCompleteModel m_rows;
    // After the rows: it goes first.
    std::unique_ptr<kelm::gui::wx::AutoCompleteHandler> m_completion;
};

} // namespace vlx
