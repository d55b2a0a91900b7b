/*
 * Offers the conversion types as one column of radio buttons and reports the user's choice through
 * typeChosen. Types are narrowed in two steps: the mode decides at construction which buttons
 * exist, and setSetup decides which of those are shown. The editor's state comes in through
 * setState, which checks the matching button. All these steps walk the same list of type and
 * button pairs, whose order is that of the column.
 */
#include "editor/channeleditors_sensortypeselector.h"

#include "editor/channeleditors_channeleditor.h"

#include "helpids_tables.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelsensortype.h"
#include "document/setup_setup.h"
#include "sensors/setup_channelkinds.h"
#include "sensors/setup_sensorlibrary.h"

#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/layout/kelm_gui_wx_layout.h"

#include <wx/toplevel.h>

namespace gui = kelm::gui::wx;

namespace {

// The order of the buttons down the column.
constexpr ChannelSensorType FullOrder[] = {
    ChannelKind::Function,          ChannelKind::Linear,       ChannelKind::SensorLibrary,
    ChannelKind::Text,              ChannelKind::Filter,       ChannelKind::Maths,
    ChannelKind::Bitmask,           ChannelKind::Differentiator, ChannelKind::Integrator,
    ChannelKind::CalibrationFactor, ChannelKind::DistanceCountdown, ChannelKind::DistanceTrip,
    ChannelKind::Eta,               ChannelKind::EcuText,      ChannelKind::Freeze,
    ChannelKind::Fuel,              ChannelKind::Toggle,       ChannelKind::OnChange,
    ChannelKind::Case,              ChannelKind::If,           ChannelKind::AudioControl,
};

} // namespace

ChannelSensorTypeSelector::ChannelSensorTypeSelector(ChannelEditor* editor, int mode)
    : Panel(editor), m_mode(mode)
{
    m_heading = new gui::LabelDivider(this, kelm::translate(L"Conversion Type"));
    // In mode 1 a type that is not a scaling type gets no button at all, so button() returns null
    // for it, whereas a type the setup does not offer has a hidden button.
    for (const ChannelSensorType type : FullOrder)
        if (m_mode != 1 || isScalingSensorType(type))
            addButton(type);
    auto* const closing = new gui::LabelDivider(this, kelm::String());

    gui::LayoutBox column(wxVERTICAL, gui::standardPadding());
    column.addUncentred(m_heading, 0, wxEXPAND);
    for (const Entry& entry : m_entries)
        column.addUncentred(entry.second, 0, wxEXPAND);
    column.addUncentred(closing, 0, wxEXPAND);
    gui::Layout::setOnWindow(this, column);

    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& event) {
        // Lets the event go on to other handlers as well.
        event.Skip();
        typeChosen.emit(selectedType());
    });
}

ChannelSensorTypeSelector::~ChannelSensorTypeSelector()
{
    typeChosen.disconnectAll();
    // The entries only point at the buttons; the panel, as their parent window, destroys them.
    m_entries.clear();
    m_setup.reset();
}

void ChannelSensorTypeSelector::addButton(ChannelSensorType type)
{
    // wxRB_GROUP starts a group that the following buttons join, so just the first one made may
    // carry it. A flag tracks this because the mode may leave out the first type of FullOrder.
    auto* const button =
        new gui::RadioButton(this, channelKindDisplayName(type), m_firstButton ? wxRB_GROUP : 0);
    m_firstButton = false;
    // Stays hidden until setSetup finds the type available.
    button->Hide();
    if (const ChannelSensorTypeInfo* info = channelSensorTypeInfo(type); info != nullptr && info->helpId != nullptr)
        gui::AssignHelpId(info->helpId, button);
    m_entries.emplace_back(type, button);
}

gui::RadioButton* ChannelSensorTypeSelector::button(ChannelSensorType type) const
{
    for (const Entry& entry : m_entries)
        if (entry.first == type)
            return entry.second;
    return nullptr;
}

void ChannelSensorTypeSelector::setSetup(std::weak_ptr<Setup> setup)
{
    m_setup = std::move(setup);
    // With no live setup the buttons keep the visibility they had.
    if (m_setup.expired())
        return;
    bool changed = false;
    for (const Entry& entry : m_entries) {
        const bool show = isTypeAvailable(entry.first);
        if (entry.second->IsShown() != show) {
            entry.second->Show(show);
            changed = true;
        }
    }
    if (!changed)
        return;
    // The column's minimum size was taken with every button hidden.
    if (wxSizer* const sizer = GetSizer())
        sizer->SetSizeHints(this);
    // A changed column height affects the windows around it too, so each parent is laid out again,
    // up to and including the top-level window.
    for (wxWindow* window = this; window != nullptr; window = window->GetParent()) {
        window->Layout();
        if (window->IsTopLevel())
            break;
    }
}

bool ChannelSensorTypeSelector::isTypeAvailable(ChannelSensorType type) const
{
    // The lock is held until the return, because the offer points into the setup's display
    // definition.
    const std::shared_ptr<Setup> setup = m_setup.lock();
    SensorTypeOffer offer;
    offer.setupAlive = setup != nullptr;
    offer.mode = m_mode;
    if (setup) {
        offer.supportedTypeIds = &setup->displayDefinition().supportedTypeIds;
        offer.sensorLibraryLoaded = sensorLibrary().isLoaded();
    }
    // The leading :: picks the free function, which this method's name would otherwise hide.
    return ::isTypeAvailable(type, offer);
}

void ChannelSensorTypeSelector::setState(const ChannelEditorState& state)
{
    for (const Entry& entry : m_entries) {
        // Checking one button clears the others of its group, so nothing is unchecked here. A type
        // without a button leaves the checked one as it was.
        if (entry.first == state.sensorType && !entry.second->GetValue())
            entry.second->SetValue(true);
        if (entry.first == ChannelKind::EcuText)
            entry.second->Enable(state.has(EditorFlag::EcuTextEnabled));
    }
}

ChannelSensorType ChannelSensorTypeSelector::selectedType() const
{
    for (const Entry& entry : m_entries)
        if (entry.second->GetValue())
            return entry.first;
    // Reached when no button is checked, so callers get a valid type in any case.
    return ChannelKind::Linear;
}

void ChannelSensorTypeSelector::SetLabel(const wxString& label)
{
    // Renames the column's heading rather than the panel itself.
    m_heading->SetLabel(label);
}
