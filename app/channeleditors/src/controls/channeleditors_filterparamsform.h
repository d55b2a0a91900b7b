// ChannelFilter::ParamsForm: the embedded editor of one filter channel. It lists the filter
// kinds the channel's display offers (a grid, or a "Type" combo box) and, below or beside
// them, the chosen kind's parameters in a property form. Choosing a kind or changing a
// parameter configures the channel at once, one undo step each; loading a channel re-applies
// its kind with the values just read. The form follows its setup: after every update that
// changed something the parameters are read again.
#pragma once

#include "channels/setup_channelfilterkinds.h"
#include "document/setup_nodeevent.h"

#include "core/kelm_rcobject.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <memory>

class Setup;
class SetupItem;

namespace kelm {
class Properties;
}

namespace kelm::gui::wx {
class Label;
class ModelComboBox;
class ModelGridAuto;
class PropertyForm;
} // namespace kelm::gui::wx

namespace ChannelFilter {

// The text whose width in the window's font is the kind grid's narrowest width.
inline constexpr const wchar_t* KindGridWidthText = L"MAXIMUM SINCE RESET XXXX";

class ParamsForm : public kelm::gui::wx::Panel, public SetupUpdateListener
{
public:
    static constexpr int GridLayout = 0;    // the kinds in a grid beside the parameters
    static constexpr int ComboLayout = 1;   // "Type" and a combo box above the parameters

    ParamsForm(wxWindow* parent, int layout);
    ~ParamsForm() override;

    // The channel item the form edits; an empty item clears the form. A value stored in a
    // size its reader does not take reads as the field's default.
    void setItem(const kelm::RCPtr<SetupItem>& item);
    const kelm::RCPtr<SetupItem>& item() const noexcept { return m_params.channelItem; }

    // The row of the chosen kind; -1 for none.
    int selectedRow() const;
    const Type* selectedType() const;
    // As the user's choice: the row is selected and the kind applied with the parameters.
    void selectRow(int row);

    // SetupUpdateListener
    void onSetupUpdateBegin() override {}
    void onSetupUpdateEnd(bool changed) override;

    // Enabling or disabling also redraws the kinds and the parameters.
    bool Enable(bool enable = true) override;

    int layout() const noexcept { return m_layout; }
    const TypeModel& kinds() const noexcept { return m_kinds; }
    const Params& params() const noexcept { return m_params; }
    // Null before an item was set.
    kelm::Properties* properties() const noexcept { return m_properties.get(); }
    // One of the two, by the layout.
    kelm::gui::wx::ModelGridAuto* grid() const noexcept { return m_grid; }
    kelm::gui::wx::ModelComboBox* combo() const noexcept { return m_combo; }
    kelm::gui::wx::Label* typeLabel() const noexcept { return m_typeLabel; }
    kelm::gui::wx::PropertyForm* propertyForm() const noexcept { return m_form; }

private:
    void newProperties();
    void selectionStep();
    void applyStep();
    void reportFailure();
    void stopListening();
    void showRow(int row);

    int m_layout;
    TypeModel m_kinds;
    // Before the properties, which are bound to it and go first.
    Params m_params;
    std::unique_ptr<kelm::Properties> m_properties;
    std::weak_ptr<Setup> m_setup;
    kelm::gui::wx::ModelGridAuto* m_grid = nullptr;
    kelm::gui::wx::ModelComboBox* m_combo = nullptr;
    kelm::gui::wx::Label* m_typeLabel = nullptr;
    kelm::gui::wx::PropertyForm* m_form = nullptr;
    // Set while the form writes or reads the channel: parameter changes write nothing then.
    bool m_busy = false;
    // Set while the form selects a row itself: the selection handlers do nothing then.
    bool m_selecting = false;
};

} // namespace ChannelFilter
