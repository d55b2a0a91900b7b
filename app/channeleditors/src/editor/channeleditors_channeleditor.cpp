/*
 * Binds a form of name, units, sharing and conversion controls to the one channel selected in a
 * filter model. Changes of the selection or the setup lead to refresh, which reads the channel
 * into m_state, derives m_plan from that and then applies the plan group by group, so updateState
 * has to come first. The control handlers write to the channel, and m_updating keeps values set by
 * a refresh from being taken for edits. The channel is held through a guarded pointer that can
 * become empty, so several handlers test it again after a write. Conversion pages are made on
 * demand, one per sensor type, and kept for reuse.
 */
#include "editor/channeleditors_channeleditor.h"

#include "controls/channeleditors_filterlistpicker.h"
#include "controls/channeleditors_unitselector.h"
#include "editor/channeleditors_sensorclipboard.h"
#include "lists/channeleditors_channelpicker.h"
#include "lists/channeleditors_channelselectiondialog.h"
#include "pages/channeleditors_channeleditorpage.h"
#include "pages/channeleditors_pageregistry.h"

#include "frame/mainframe_appmainframe.h"
#include "helpids_tables.h"
#include "registry/actions_registry.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_channelsensortype.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "sensors/setup_channelkinds.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/layout/kelm_gui_wx_layout.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "model/kelm_setupundoscope.h"
#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

#include <wx/richtext/richtextctrl.h>

#include <algorithm>
#include <cstdint>

namespace gui = kelm::gui::wx;

namespace {

// SectionGap and WidthAllowance are pixels before dpiScale; the two character counts are
// multiplied by the width of an "A" in the editor's font.
constexpr int SectionGap = 10;
constexpr int NameWidthChars = 33;
constexpr int UnitWidthChars = 21;
constexpr int WidthAllowance = 8;

// Restores the updating flag on every way out.
class UpdatingScope
{
public:
    // The earlier value is kept because scopes nest: refresh sets the flag and updateName sets it
    // again. When the inner scope ends the flag returns to true, not false, so the rest of the
    // refresh stays guarded.
    explicit UpdatingScope(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~UpdatingScope() { m_flag = m_was; }
    UpdatingScope(const UpdatingScope&) = delete;
    UpdatingScope& operator=(const UpdatingScope&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

void apply(wxWindow* window, const ControlState& state)
{
    window->Show(state.shown);
    window->Enable(state.enabled);
}

// A grid cell stretches its item past the item's maximum size; a box inside the cell keeps to it.
kelm::gui::wx::LayoutBox widthLimited(wxWindow* window)
{
    return kelm::gui::wx::LayoutBox(wxHORIZONTAL, 0).add(window, 1, wxALIGN_CENTRE_VERTICAL);
}

// Tells a missing value from one that could not be read, since editorState receives the two as
// different cases. A stored byte of 0 gives Zero; 1 or 255 gives NonZero.
HiddenValue hiddenValueOf(const kelm::RCPtr<SetupItem>& sensor)
{
    if (!sensor || !sensor->isAttached() || !sensor->hasValue(VID_HIDDEN))
        return HiddenValue::Absent;
    std::uint8_t value = 0;
    if (!sensor->getValue(VID_HIDDEN, &value, sizeof value))
        return HiddenValue::Unreadable;
    return value == 0 ? HiddenValue::Zero : HiddenValue::NonZero;
}

} // namespace

// The order is fixed: connectControls and refresh both use the controls that build makes. The
// refresh brings them into the state for no channel.
ChannelEditor::ChannelEditor(wxWindow* parent, int mode) : Panel(parent), m_mode(mode)
{
    build();
    connectControls();
    refresh();
}

ChannelEditor::~ChannelEditor()
{
    // Has to run while m_model is set, because detachPages returns at once without a model and the
    // setup would keep this editor as a listener.
    detachPages();
    if (m_channel)
        m_channel->removed.disconnectReceiver(this);
    // The page windows belong to the container.
    m_pageMap.clear();
    m_channel = nullptr;
    m_selection = kelm::ModelSelection();
    m_model = nullptr;
    m_setup.reset();
}

// Makes the controls, limits their widths, lays them out and assigns their help ids. The name,
// sharing and primary input controls are children of m_top with a layout of their own; the others
// are children of the editor itself.
void ChannelEditor::build()
{
    m_top = new gui::Panel(this);
    m_nameLabel = new gui::Label(m_top, kelm::translate(L"Channel Name"), wxALIGN_RIGHT);
    m_name = new gui::TextEdit(m_top, kelm::String());
    m_sharingHeading = new gui::LabelDivider(m_top, kelm::translate(L"Conversion Sharing"));
    m_editShared = new gui::ToggleButton(m_top, gui::findIcon("pencil.png"), kelm::translate(L"Edit Shared"));
    m_unshare = new gui::Button(m_top, gui::findIcon("link-break.png"), kelm::translate(L"Un-share"));
    m_shareFrom = new gui::Button(m_top, gui::findIcon("link-add.png"), kelm::translate(L"Share From..."));
    m_primaryInputLabel = new gui::Label(m_top, kelm::translate(L"Primary Input"), wxALIGN_RIGHT);
    m_primaryInput = new ChannelPicker(m_top, 0, wxBORDER_THEME);

    m_displayUnitsLabel = new gui::Label(this, kelm::translate(L"Display Units"), wxALIGN_RIGHT);
    m_displayUnits = new vlx::UnitSelector(this);
    m_unitsWarning = new gui::ImageWidget(this, gui::findIcon("warning.png"));
    m_unitsMode = new gui::DataBoundComboBox<int>(this);
    // The values are the channel's own units modes: updateUnits selects an entry by unitsMode()
    // and onUnitsModeChanged passes the value on unchanged. Choosing "Match Output", for example,
    // calls setUnitsMode(3).
    m_unitsMode->appendValue(kelm::translate(L"Override"), 1);
    m_unitsMode->appendValue(kelm::translate(L"Match Preferences"), 2);
    m_unitsMode->appendValue(kelm::translate(L"Match Output"), 3);
    m_preferences = new gui::Button(this, gui::findIcon("units.png"), kelm::String());
    m_outputUnitsLabel = new gui::Label(this, kelm::translate(L"Output Units"), wxALIGN_RIGHT);
    m_outputUnits = new vlx::UnitSelector(this);
    m_inputUnitsLabel = new gui::Label(this, kelm::translate(L"Input Units"), wxALIGN_RIGHT);
    m_inputUnits = new vlx::UnitSelector(this);
    m_clone = new gui::Button(this, gui::findIcon("copy.png"), kelm::String());
    m_filterLabel = new gui::Label(this, kelm::translate(L"Filter"), wxALIGN_RIGHT);
    m_filterPicker = new ChannelFilterListPicker(this, wxBORDER_THEME);
    m_typeSelector = new ChannelSensorTypeSelector(this, m_mode);
    m_sharedWith = new gui::RichTextEdit(this, kelm::String(), wxRE_MULTILINE | wxRE_READONLY | wxBORDER_NONE);
    // With the editor's colours and no border, the read-only text box looks like a plain label.
    m_sharedWith->SetBackgroundColour(GetBackgroundColour());
    m_sharedWith->SetForegroundColour(GetForegroundColour());
    m_info = new gui::IconLabel(
        this, gui::findIcon("info.png"),
        kelm::translate(L"This channel shares its conversion with other channels. Use the 'Conversion Sharing' "
                        L"buttons to enable editing."));
    wxFont bold = m_info->GetFont();
    bold.SetNumericWeight(700);
    m_info->SetFont(bold);
    m_info->label()->setAutoWrap(true);
    // Wrapped to the column's width: its one-line width must not widen the editor.
    m_info->SetMinSize(wxSize(gui::dpiScale(this, 120), -1));
    // Starts without pages; showPage adds each one when its sensor type is first needed.
    m_pages = new gui::PageContainer(this);

    // Size limits: the widths of so many "A"s in the editor's font, and a little more.
    const int allowance = gui::dpiScale(this, WidthAllowance);
    // If an "A" is 7 pixels wide and the allowance 8, the name box grows to at most 33 * 7 + 8 =
    // 239 pixels. The -1 leaves the height free.
    m_name->SetMaxSize(wxSize(GetTextExtent(wxString(NameWidthChars, 'A')).x + allowance, -1));
    const int unitWidth = GetTextExtent(wxString(UnitWidthChars, 'A')).x + allowance;
    for (vlx::UnitSelector* selector : {m_displayUnits, m_outputUnits, m_inputUnits})
        selector->SetMaxSize(wxSize(unitWidth, -1));
    // The mode box fits its longest text beside the arrow.
    const wxSize modeBest = m_unitsMode->GetBestSize();
    // The box's height stands in for the width of its arrow. With a text of 100 pixels, a best
    // size of 120 by 23 and an allowance of 8, the minimum becomes 100 + 23 + 32 = 155 instead of
    // 120.
    const int modeText = GetTextExtent(kelm::translate(L"Match Preferences")).x;
    m_unitsMode->SetMinSize(wxSize(std::max(modeBest.x, modeText + modeBest.y + 4 * allowance), -1));
    // Gives the button at least the height of the mode box beside it.
    m_preferences->SetMinSize(wxSize(-1, modeBest.y));

    const int s = gui::standardPadding();
    const int labelFlags = wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL;
    // The label column keeps its natural width and the second column, index 1, takes the spare
    // width. The name box still stops at its maximum size, while the primary input picker fills
    // its cell.
    gui::Layout::setOnWindow(m_top, gui::LayoutBox(wxVERTICAL, s)
                                        .add(gui::LayoutGrid(2, 2, s, s)
                                                 .add(m_nameLabel, 0, labelFlags)
                                                 .add(widthLimited(m_name), 1, wxEXPAND)
                                                 .add(m_primaryInputLabel, 0, labelFlags)
                                                 .add(m_primaryInput, 1, wxEXPAND)
                                                 .growableColumn(1, 1),
                                             0, wxEXPAND)
                                        .addUncentred(m_sharingHeading, 0, wxEXPAND)
                                        .add(gui::LayoutBox(wxHORIZONTAL, s)
                                                 .add(m_shareFrom, 0, wxALIGN_CENTRE_VERTICAL)
                                                 .add(m_unshare, 0, wxALIGN_CENTRE_VERTICAL)
                                                 .add(m_editShared, 0, wxALIGN_CENTRE_VERTICAL),
                                             0, 0)
                                        .stretch(1));

    // Cells are filled row by row: label, selector, then the controls beside it. The space(0)
    // calls fill the third cell of the output and filter rows; without them the next label would
    // move up into that cell and shift everything after it.
    gui::LayoutGrid units(4, 3, s, s);
    units.add(m_displayUnitsLabel, 0, labelFlags)
        .add(widthLimited(m_displayUnits), 1, wxEXPAND)
        .add(gui::LayoutBox(wxHORIZONTAL, s)
                 .add(m_unitsWarning, 0, wxALIGN_CENTRE_VERTICAL)
                 .add(m_unitsMode, 0, wxALIGN_CENTRE_VERTICAL)
                 .add(m_preferences, 0, wxALIGN_CENTRE_VERTICAL),
             0, wxALIGN_CENTRE_VERTICAL | wxALIGN_LEFT)
        .add(m_outputUnitsLabel, 0, labelFlags)
        .add(widthLimited(m_outputUnits), 1, wxEXPAND)
        .space(0)
        .add(m_inputUnitsLabel, 0, labelFlags)
        .add(widthLimited(m_inputUnits), 1, wxEXPAND)
        .add(m_clone, 0, wxALIGN_CENTRE_VERTICAL)
        .add(m_filterLabel, 0, labelFlags)
        .add(m_filterPicker, 1, wxEXPAND)
        .space(0)
        // The spare width goes past the controls of the third column, which stay beside the
        // selectors; the selectors keep to their widths.
        .growableColumn(2, 1);

    // The sharing text keeps its space while hidden, so the left column does not change when the
    // text comes and goes. The info label gives its space to the pages, which is why
    // updateSharingStatus lays out again when it changes.
    gui::Layout::pageRootLayout(
        this, gui::LayoutBox(wxVERTICAL, 0)
                  .addUncentred(m_top, 0, wxEXPAND)
                  .spaceDown(gui::dpiScale(this, SectionGap))
                  .add(units, 0, wxEXPAND)
                  .spaceDown(s)
                  .addUncentred(gui::LayoutBox(wxHORIZONTAL, 0)
                                    .addUncentred(gui::LayoutBox(wxVERTICAL, s)
                                                      .addUncentred(m_typeSelector, 0, wxEXPAND)
                                                      .addUncentred(m_sharedWith, 1,
                                                                    wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN),
                                                  0, wxEXPAND)
                                    .spaceAcross(gui::dpiScale(this, SectionGap))
                                    .addUncentred(gui::LayoutBox(wxVERTICAL, s)
                                                      .addUncentred(m_info, 0, wxEXPAND)
                                                      .addUncentred(m_pages, 1, wxEXPAND),
                                                  1, wxEXPAND),
                                1, wxEXPAND));

    // Some help ids are named differently from the controls: units belongs to the display units,
    // baseUnits to the output units and infoText to the list of sharing channels.
    const auto& ids = app::helpIds().ChannelEditor;
    gui::AssignHelpId(*ids.channelNameLabel, m_nameLabel);
    gui::AssignHelpId(*ids.channelName, m_name);
    gui::AssignHelpId(*ids.sharedConversionDivider, m_sharingHeading);
    gui::AssignHelpId(*ids.editShared, m_editShared);
    gui::AssignHelpId(*ids.unshare, m_unshare);
    gui::AssignHelpId(*ids.shareFrom, m_shareFrom);
    gui::AssignHelpId(*ids.displayUnitsLabel, m_displayUnitsLabel);
    gui::AssignHelpId(*ids.units, m_displayUnits);
    gui::AssignHelpId(*ids.unitsWarning, m_unitsWarning);
    gui::AssignHelpId(*ids.unitsMode, m_unitsMode);
    gui::AssignHelpId(*ids.unitPreferencesButton, m_preferences);
    gui::AssignHelpId(*ids.baseUnitsLabel, m_outputUnitsLabel);
    gui::AssignHelpId(*ids.baseUnits, m_outputUnits);
    gui::AssignHelpId(*ids.inputUnitsLabel, m_inputUnitsLabel);
    gui::AssignHelpId(*ids.inputUnits, m_inputUnits);
    gui::AssignHelpId(*ids.cloneInputUnitsButton, m_clone);
    gui::AssignHelpId(*ids.filterLabel, m_filterLabel);
    gui::AssignHelpId(*ids.filterPicker, m_filterPicker);
    gui::AssignHelpId(*ids.primaryInputLabel, m_primaryInputLabel);
    gui::AssignHelpId(*ids.primaryInput, m_primaryInput);
    gui::AssignHelpId(*ids.channelType, m_typeSelector);
    gui::AssignHelpId(*ids.infoText, m_sharedWith);
    gui::AssignHelpId(*ids.sharedConversionStatus, m_info);
}

void ChannelEditor::connectControls()
{
    m_name->valueChanged.connect(this, &ChannelEditor::onNameEdited);
    // The signal's channel is dropped because onPrimaryInputPicked asks the picker for its picked
    // channel itself.
    m_primaryInput->channelChanged.connect(this, [this](const kelm::GuardedPtr<Channel>&) { onPrimaryInputPicked(); });
    m_primaryInput->setDisableWhenUnlisted();
    // Choosing a type goes straight to showPage. It changes the page on view but not m_state, so
    // the next refresh goes back to the page of the channel's own sensor type.
    m_typeSelector->typeChosen.connect(this, &ChannelEditor::showPage);
    m_displayUnits->unitChanged.connect(this, &ChannelEditor::onDisplayUnitsChanged);
    m_outputUnits->unitChanged.connect(this, &ChannelEditor::onOutputUnitsChanged);
    m_inputUnits->unitChanged.connect(this, &ChannelEditor::onInputUnitsChanged);
    m_clone->clicked.connect(this, &ChannelEditor::onCloneClicked);
    m_preferences->clicked.connect(this, &ChannelEditor::onPreferencesClicked);
    m_shareFrom->clicked.connect(this, &ChannelEditor::onShareFrom);
    m_unshare->clicked.connect(this, &ChannelEditor::onUnshare);
    m_editShared->toggled.connect(this, &ChannelEditor::onEditSharedToggled);
    m_unitsMode->valueChanged.connect(this, &ChannelEditor::onUnitsModeChanged);
    Bind(wxEVT_CONTEXT_MENU, &ChannelEditor::onContextMenu, this);
}

// ---- binding ----

void ChannelEditor::setModel(const kelm::RefCountedGuardedPtr<ChannelFilterModel>& model)
{
    // Comes before the members change, since detachPages needs the old model and the old setup to
    // stop listening and to unbind the pages.
    detachPages();
    // The selection is left alone and nothing is refreshed here; a following setSelection looks up
    // its rows in the new model.
    m_model = model;
    // Cleared first, so that without a usable new model no earlier setup remains recorded as
    // listened to.
    m_listened.reset();
    if (ChannelFilterModel* const current = m_model.get(); current != nullptr && current->unifiedModel() != nullptr) {
        Setup& setup = current->unifiedModel()->setupModel();
        setup.addUpdateListener(this);
        // Held weakly, so that listening does not keep the setup alive; detachPages skips the
        // removal when the setup has already gone.
        m_listened = setup.weak_from_this();
        if (const std::shared_ptr<kelm::units::UnitSystem> system = setup.unitSystem()) {
            const kelm::units::UnitSystemImmutable view(*system);
            for (vlx::UnitSelector* selector : {m_displayUnits, m_outputUnits, m_inputUnits})
                selector->setUnitSystem(view);
        }
        m_typeSelector->setSetup(setup.weak_from_this());
    } else {
        m_typeSelector->setSetup({});
    }
}

// This setup serves only to supply the primary input's list. The one whose updates are listened to
// comes from the model in setModel.
void ChannelEditor::setSetup(std::shared_ptr<Setup> setup)
{
    m_setup = std::move(setup);
    updatePrimaryInputModel();
}

// Binds a channel only when exactly one row is selected. Row {4} binds the channel at row 4; rows
// {4, 5} bind none but stay in m_selection, so that updateState can report two rows. A single row
// without a channel becomes an empty selection.
void ChannelEditor::setSelection(const kelm::ModelSelection& selection)
{
    m_selection = selection;
    const kelm::GuardedPtr<Channel> previous = m_channel;
    // Disconnected even when the same channel is selected again, as the connect below would
    // otherwise add a second connection.
    if (previous)
        previous->removed.disconnectReceiver(this);

    kelm::GuardedPtr<Channel> next;
    const std::vector<int> rows = m_selection.rows();
    if (rows.size() == 1 && m_model) {
        next = kelm::GuardedPtr<Channel>(m_model->channelAt(rows.front()).get());
        if (next) {
            next->removed.connect(this, &ChannelEditor::onChannelRemoved);
        } else {
            m_selection = kelm::ModelSelection();
        }
    }
    m_channel = next;
    // Once: each change refilters the picker's whole list.
    m_primaryInput->setExcludedChannel(m_channel);

    // The filter chain hangs on the primary channel's item; without one the picker gets an empty
    // chain. Whether the picker is finally enabled is decided by the plan, which the refresh at
    // the end applies.
    const kelm::GuardedPtr<SetupChannel> primary = m_channel ? m_channel->primaryChannel() : nullptr;
    if (primary) {
        m_filterPicker->setChain(InputModifierChain(primary->item(), 1));
        m_filterPicker->Enable();
    } else {
        m_filterPicker->setChain(InputModifierChain(nullptr, 1));
        m_filterPicker->Disable();
    }
    // Permission to edit a shared conversion holds for one channel: it ends when another is bound
    // but survives selecting the same one again. It is released before the refresh, because
    // updateState reads the button.
    if (m_channel.get() != previous.get())
        m_editShared->SetValue(false);
    refresh();
}

// A channel that has no row in the model, for instance because the filter leaves it out, does not
// disturb the current selection.
void ChannelEditor::selectChannel(const kelm::GuardedPtr<Channel>& channel)
{
    if (!channel || !m_model)
        return;
    const kelm::ModelIndex row = m_model->indexOf(channel);
    if (!row.isValid())
        return;
    setSelection(kelm::ModelSelection(kelm::ModelIndex(row.row(), kelm::ModelIndex::AllColumns)));
}

// Only the bound channel's removal counts. Emptying the selection unbinds it and refreshes the
// controls.
void ChannelEditor::onChannelRemoved(Channel& channel)
{
    if (&channel == m_channel.get())
        setSelection(kelm::ModelSelection());
}

void ChannelEditor::detachPages()
{
    if (!m_model)
        return;
    if (const std::shared_ptr<Setup> setup = m_listened.lock())
        setup->removeUpdateListener(this);
    // Covers all pages made so far and not just the visible one, because showPage does not unbind
    // a page when it switches to another.
    for (const auto& [type, page] : m_pageMap)
        page->setChannel({});
}

// This is how edits come back to the controls. Handlers such as onOutputUnitsChanged and onUnshare
// only write to the channel and leave the refresh to the end of the setup's update.
void ChannelEditor::onSetupUpdateEnd(bool changed)
{
    if (changed)
        refresh();
}

// Hiding the editor releases "Edit Shared", so a shared conversion has to be unlocked again after
// the editor returns. The refresh then brings the plan in line with the released button.
bool ChannelEditor::Show(bool show)
{
    const bool result = Panel::Show(show);
    if (!show) {
        m_editShared->SetValue(false);
        refresh();
    }
    return result;
}

// ---- refresh ----

void ChannelEditor::refresh()
{
    // Spans all steps, so that no control set between two of the update methods can pass for a
    // user's edit.
    const UpdatingScope updating(m_updating);
    // Kept in a local so that each Freeze gets exactly one Thaw, even if the window's state
    // changes during the refresh.
    const bool freeze = !IsBeingDeleted();
    if (freeze)
        Freeze();
    try {
        // First, because the steps below apply the m_state and m_plan computed here; in another
        // order they would show the previous channel's plan.
        updateState();
        updateName();
        updatePrimaryInput();
        updateUnits();
        updateSharing();
        updateSharingStatus();
    } catch (...) {
        // wxWidgets counts Freeze calls, so leaving without this Thaw would keep the editor from
        // repainting.
        if (freeze)
            Thaw();
        throw;
    }
    if (freeze)
        Thaw();
}

// Only collects values and sets no control; the decisions are made by editorState and controlPlan.
// m_state depends on the channel alone, while m_plan also depends on the number of selected rows,
// the units mode and the "Edit Shared" button. After a change to one of these the plan is stale
// until this runs again.
void ChannelEditor::updateState()
{
    const UpdatingScope updating(m_updating);
    ChannelEditorInputs inputs;
    const Channel* const channel = m_channel.get();
    inputs.bound = channel != nullptr;
    if (channel != nullptr) {
        inputs.kindFlags = channel->kindFlags().word();
        inputs.sensorType = channelSensorType(*channel);
        inputs.shared = channel->isSensorShared();
        inputs.fromLibrary = channel->isFromLibrary();
        if (const kelm::GuardedPtr<Channel> source = channelFirstSource(*channel)) {
            inputs.firstSourceValid = true;
            inputs.firstSourceKindFlags = source->kindFlags().word();
        }
        inputs.hidden = hiddenValueOf(channel->sensorItem());
    }
    m_state = editorState(inputs);

    ChannelEditorSituation situation;
    situation.bound = inputs.bound;
    situation.selectedRows = static_cast<int>(m_selection.rows().size());
    // 0 stands for no channel and matches none of the mode box's values 1 to 3.
    situation.unitsMode = channel != nullptr ? channel->unitsMode() : 0;
    situation.editSharedPressed = m_editShared->GetValue();
    situation.autoApply = channel != nullptr && channel->setup() != nullptr && channel->setup()->unitPreferencesPending();
    m_plan = controlPlan(m_state, situation);
}

// Reads the button as it is now, not as it was when the plan was made. The :: is needed because
// the member's name hides the free function.
bool ChannelEditor::isConversionEditable() const
{
    return ::isConversionEditable(m_state, m_editShared->GetValue());
}

bool ChannelEditor::isLockedBySharing() const
{
    return ::isLockedBySharing(m_state);
}

void ChannelEditor::updateName()
{
    const UpdatingScope updating(m_updating);
    switch (m_plan.nameText) {
    case ChannelEditorControlPlan::NameText::ChannelName:
        m_name->setValue(m_channel ? m_channel->name() : kelm::String());
        break;
    case ChannelEditorControlPlan::NameText::Multiple:
        // A placeholder, never a name to be stored: several selected rows leave m_channel empty,
        // and onNameEdited returns without a channel.
        m_name->setValue(kelm::String(L"{Multiple}"));
        break;
    case ChannelEditorControlPlan::NameText::Empty:
        m_name->setValue(kelm::String());
        break;
    }
    m_name->Enable(m_plan.nameEnabled);
}

void ChannelEditor::onNameEdited(const kelm::String& text)
{
    if (m_updating || !m_channel)
        return;
    // Text equal to the current name causes no write to the setup.
    if (text != m_channel->name())
        m_channel->setName(text);
    // Shows the name the channel now has, whatever was typed. The channel is tested again because
    // the write may have emptied the guarded pointer.
    if (m_channel)
        updateName();
}

void ChannelEditor::updatePrimaryInput()
{
    const UpdatingScope updating(m_updating);
    // Source 1 is the channel's primary input, the same one onCloneClicked takes its units from.
    // With neither a clearing nor a channel the picker keeps what it shows.
    if (m_plan.primaryInputCleared)
        m_primaryInput->clearChannel();
    else if (m_channel)
        m_primaryInput->setChannel(m_channel->source(1));
    apply(m_primaryInput, m_plan.primaryInput);
    m_primaryInputLabel->Show(m_plan.primaryInputLabel.shown);
}

void ChannelEditor::onPrimaryInputPicked()
{
    if (m_updating || !m_channel || !m_model)
        return;
    // Only a UnifiedChannel can be given a primary source. For another kind nothing is written,
    // and the update below sets the picker back to the channel's real input.
    auto* const unified = dynamic_cast<UnifiedChannel*>(m_channel.get());
    if (unified != nullptr)
        m_model->setPrimarySource(kelm::GuardedPtr<UnifiedChannel>(unified), m_primaryInput->pickedChannel());
    updatePrimaryInput();
}

// The list depends on the setup and on the page on view, since each page supplies its own filter.
// It is therefore renewed by setSetup and by every showPage; if either part is missing the list is
// empty.
void ChannelEditor::updatePrimaryInputModel()
{
    ChannelEditorPage* const page = currentPage();
    if (m_setup && page != nullptr)
        m_primaryInput->setModel(m_setup->channelFilterModel(page->primaryInputFilter()));
    else
        m_primaryInput->setModel({});
}

// ---- units ----

void ChannelEditor::updateUnits()
{
    const UpdatingScope updating(m_updating);
    if (m_channel) {
        m_inputUnits->setUnit(m_channel->inputUnits());
        m_outputUnits->setUnit(m_channel->units());
        // Display units must measure the same quantity as the output units, so the filter is set
        // before the unit. For an output in metres, only units of length are offered.
        m_displayUnits->setQuantityFilter(m_channel->units().quantity);
        m_displayUnits->setUnit(m_channel->effectiveUnits());
        m_unitsMode->selectValue(m_channel->unitsMode());
    }
    // From here on the plan applies with or without a channel; the selectors keep their last
    // values when none is bound.
    m_preferences->Show(m_plan.preferencesButtonShown);
    m_unitsWarning->Show(m_plan.unitsWarningShown);
    m_unitsWarning->SetToolTip(m_plan.unitsWarningShown
                                   ? wxString(kelm::translate(L"Unit Preferences 'Auto Apply' mode is not set"))
                                   : wxString());
    apply(m_displayUnits, m_plan.displayUnits);
    apply(m_displayUnitsLabel, m_plan.displayUnitsLabel);
    apply(m_unitsMode, m_plan.unitsMode);
    apply(m_outputUnits, m_plan.outputUnits);
    apply(m_outputUnitsLabel, m_plan.outputUnitsLabel);
    apply(m_inputUnits, m_plan.inputUnits);
    apply(m_inputUnitsLabel, m_plan.inputUnitsLabel);
    apply(m_clone, m_plan.cloneButton);
    apply(m_filterPicker, m_plan.filterPicker);
    m_filterLabel->Show(m_plan.filterLabel.shown);
}

void ChannelEditor::onDisplayUnitsChanged(const kelm::units::UnitID& units)
{
    // In wxWidgets IsEnabled is also false while a parent is disabled, so a change arriving then
    // is dropped as well.
    if (m_updating || !m_displayUnits->IsEnabled() || !m_channel)
        return;
    m_channel->setUnitsIfAllowed(units);
    // Setting the display units can change the units mode, so the box is read back from the
    // channel. The scope keeps this from reaching onUnitsModeChanged as a choice.
    if (m_channel) {
        const UpdatingScope updating(m_updating);
        m_unitsMode->selectValue(m_channel->unitsMode());
    }
}

void ChannelEditor::onOutputUnitsChanged(const kelm::units::UnitID& units)
{
    if (m_updating || !m_outputUnits->IsEnabled() || !m_channel)
        return;
    // The display selector's quantity filter follows the new output units when updateUnits next
    // runs.
    m_channel->setUnits(units);
}

void ChannelEditor::onInputUnitsChanged(const kelm::units::UnitID& units)
{
    if (m_updating || !m_inputUnits->IsEnabled() || !m_channel)
        return;
    m_channel->setInputUnits(units);
}

void ChannelEditor::onUnitsModeChanged(int mode)
{
    if (m_updating || !m_channel)
        return;
    m_channel->setUnitsMode(mode);
    if (m_channel) {
        // The plan has to be made again before updateUnits, because which units controls are shown
        // and enabled depends on the mode.
        updateState();
        updateUnits();
    }
}

void ChannelEditor::onPreferencesClicked()
{
    if (AppMainFrame* const frame = AppMainFrame::instance())
        frame->showUnitPreferences();
}

// Copies the units the primary input is displayed in, not its output units: an input that outputs
// m/s but is shown in km/h gives km/h. The change becomes one undo step named after this channel.
void ChannelEditor::onCloneClicked()
{
    if (!m_channel)
        return;
    const kelm::GuardedPtr<Channel> source = m_channel->source(1);
    if (!source || m_channel->setup() == nullptr)
        return;
    const kelm::SetupUndoScope scope(*m_channel->setup(),
                                     kelm::String(kelm::translate(L"Clone input units on \"%0\"").arg(m_channel->name())));
    m_channel->setInputUnits(source->effectiveUnits());
}

// ---- type, page and sharing ----

ChannelEditorPage* ChannelEditor::currentPage() const
{
    // Null while no page is shown, as after showPage met a type without a page.
    return dynamic_cast<ChannelEditorPage*>(m_pages->currentPage());
}

ChannelEditorPage* ChannelEditor::pageOf(ChannelSensorType type) const
{
    const auto found = m_pageMap.find(type);
    return found != m_pageMap.end() ? found->second : nullptr;
}

// Shows the page for a type, making it on first use and reusing it later. A type for which no page
// can be made is not recorded, so the page is asked for again next time.
void ChannelEditor::showPage(ChannelSensorType type)
{
    ChannelEditorPage* page = pageOf(type);
    if (page == nullptr) {
        page = createChannelEditorPage(type, m_pages);
        if (page != nullptr) {
            m_pageMap.emplace(type, page);
            m_pages->addPage(page);
        }
    }
    if (page == nullptr) {
        // No page for this type: the page shown before must not stay bound to a channel it
        // no longer stands for.
        if (ChannelEditorPage* const shown = currentPage()) {
            // The page leaves the view before it loses its channel, and the primary input's list
            // is then emptied because no page supplies a filter.
            m_pages->setCurrentPage(nullptr);
            shown->setChannel({});
        }
        updatePrimaryInputModel();
        return;
    }
    // The order matters: updatePrimaryInputModel takes its filter from the current page, so the
    // page must be current first. The channel is bound last, when the primary input's list already
    // suits the page.
    m_pages->setCurrentPage(page);
    updatePrimaryInputModel();
    page->setChannel(m_channel);
}

void ChannelEditor::updateSharing()
{
    const UpdatingScope updating(m_updating);
    // Released before the conversion's editability is worked out below, which reads the button
    // directly.
    if (m_plan.releaseEditShared)
        m_editShared->SetValue(false);
    apply(m_unshare, m_plan.unshare);
    apply(m_editShared, m_plan.editShared);
    apply(m_sharingHeading, m_plan.sharingHeading);
    apply(m_shareFrom, m_plan.shareFrom);
    m_typeSelector->setState(m_state);
    // Follows the channel's stored sensor type, so a page opened through the type selector lasts
    // only until the next refresh unless the channel has taken that type.
    showPage(m_state.sensorType);
    apply(m_typeSelector, m_plan.typeSelector);
    // "Edit Shared" may have been released above: the page follows the button as it is now.
    m_pages->Show(m_plan.pageContainer.shown);
    m_pages->Enable(m_state.has(EditorFlag::PageEditable) && isConversionEditable());
    Layout();
}

// Finds the channels that use the same conversion: it takes the main channel's sensor, collects
// the items that depend on it and maps each one's parent to a channel. The result may contain the
// main channel itself, which updateSharingStatus leaves out. Without a channel, a setup or an
// attached sensor it is empty.
std::vector<kelm::GuardedPtr<Channel>> ChannelEditor::sharers() const
{
    std::vector<kelm::GuardedPtr<Channel>> found;
    if (!m_channel || m_channel->setup() == nullptr)
        return found;
    const kelm::GuardedPtr<SetupChannel> main = m_channel->mainChannel();
    if (!main)
        return found;
    const kelm::RCPtr<SetupItem> sensor = main->sensorItem();
    if (!sensor || !sensor->isAttached())
        return found;
    Setup& setup = *m_channel->setup();
    for (const kelm::RCPtr<SetupItem>& record : sensor->collectDependents()) {
        const kelm::RCPtr<SetupItem> parent = record ? record->parentItem() : nullptr;
        const kelm::GuardedPtr<SetupChannel> owner = parent ? setup.channelOf(parent) : nullptr;
        // One channel can own several dependent items. Owners A, B, A give A, B, in the order
        // first met.
        if (owner && std::none_of(found.begin(), found.end(),
                                  [&owner](const kelm::GuardedPtr<Channel>& seen) { return seen.get() == owner.get(); }))
            found.emplace_back(owner.get());
    }
    return found;
}

void ChannelEditor::updateSharingStatus()
{
    const UpdatingScope updating(m_updating);
    kelm::String text;
    // An empty text hides the box, so channels that share nothing and predefined ones show no
    // list. For main channel A shared with B and C, the text is the heading followed by B and C on
    // lines of their own.
    if (m_state.has(EditorFlag::Shared) && m_channel && !hasPredefinedFlag(*m_channel)) {
        const kelm::GuardedPtr<SetupChannel> main = m_channel->mainChannel();
        if (main) {
            text = kelm::translate(L"Conversion shared with:");
            for (const kelm::GuardedPtr<Channel>& sharer : sharers())
                if (sharer && sharer.get() != main.get())
                    text += L"\n" + sharer->displayName();
        }
    }
    m_sharedWith->setValue(text);
    m_sharedWith->Show(!text.empty());
    const bool infoShown = m_plan.infoLabelShown;
    // The layout is renewed only when the label appears or goes, since only then does the space
    // for the pages change.
    if (m_info->IsShown() != infoShown) {
        m_info->Show(infoShown);
        Layout();
    }
}

void ChannelEditor::onEditSharedToggled(bool pressed)
{
    // Pressing is refused if even one sharer is predefined, because an edit would change that
    // channel's conversion too. The button is released before the message, and the loop stops at
    // the first such sharer so that only one message appears.
    if (pressed && m_state.has(EditorFlag::Shared) && m_channel && m_channel->mainChannel()) {
        for (const kelm::GuardedPtr<Channel>& sharer : sharers()) {
            if (sharer && hasPredefinedFlag(*sharer)) {
                m_editShared->SetValue(false);
                report(kelm::translate(L"Cannot edit conversion that is shared with a predefined channel."));
                break;
            }
        }
    }
    // Needed after a press, a refusal and a release alike, since the plan depends on the button.
    refresh();
}

void ChannelEditor::onUnshare()
{
    if (!m_channel)
        return;
    // Acts on the main channel, whose sensor is also the one sharers() examines. The controls
    // follow through the setup's update.
    if (const kelm::GuardedPtr<SetupChannel> main = m_channel->mainChannel())
        main->ownSensorItem();
}

void ChannelEditor::onShareFrom()
{
    if (!m_channel || !m_model)
        return;
    // The modal loop runs other events, in which the dialog could be destroyed, for example with
    // its parent. The weak reference is then null, hence the tests below.
    wxWeakRef<ChannelSelectionDialog> dialog(new ChannelSelectionDialog(this, m_model, 0));
    // Keeps the channel from being offered as a source for itself.
    dialog->setExcludedChannel(m_channel);
    const int answer = gui::presentModal(*dialog);
    // The channel is tested again as well, because it may have been removed while the dialog was
    // open.
    if (dialog && answer == wxID_OK && m_channel) {
        const kelm::GuardedPtr<Channel> chosen = dialog->selectedChannel();
        if (chosen)
            m_channel->setSharedSensor(chosen);
    }
    refresh();
    if (dialog)
        dialog->Destroy();
}

// ---- context menu and paste ----

std::unique_ptr<gui::MenuPopup> ChannelEditor::makeContextMenu()
{
    // Without a registry the menu stays empty, and onContextMenu then shows nothing. An action
    // that is not registered is left out.
    auto menu = std::make_unique<gui::MenuPopup>();
    actions::ActionRegistry* const registry = actions::ActionRegistry::current();
    if (registry == nullptr)
        return menu;
    if (gui::Action* const copy = registry->find(L"actions/context/copySensor")) {
        if (gui::MenuItem* const item = gui::appendActionToMenu(*copy, *menu))
            item->Enable(static_cast<bool>(m_channel));
    }
    if (gui::Action* const paste = registry->find(L"actions/context/pasteSensor")) {
        if (gui::MenuItem* const item = gui::appendActionToMenu(*paste, *menu)) {
            // The clipboard is read each time the menu is made, so the item matches its present
            // content. If the page is not editable it is not read, and the data stays as
            // constructed.
            SensorPasteData data;
            if (m_state.has(EditorFlag::PageEditable))
                readSensorClipboard(data);
            item->Enable(canPasteSensor(data));
        }
    }
    return menu;
}

void ChannelEditor::onContextMenu(wxContextMenuEvent& /*event*/)
{
    // PopupMenu returns only after the menu has closed, so the menu may be destroyed at the end of
    // this method.
    const std::unique_ptr<gui::MenuPopup> menu = makeContextMenu();
    if (menu->GetMenuItemCount() > 0)
        PopupMenu(menu.get());
}

// Collects plain values for the free function that decides. A type id of 0 stands for a missing
// item on either side, and the clipboard item's id is asked for only when the item is attached.
bool ChannelEditor::canPasteSensor(const SensorPasteData& data) const
{
    SensorPasteCheck check;
    check.stateFlags = m_state.flags;
    check.clipboardItemAttached = data.isItemAttached();
    check.clipboardTid = check.clipboardItemAttached ? OB5_getTid(data.item(), nullptr) : 0;
    const kelm::RCPtr<SetupItem> sensor = m_channel ? m_channel->sensorItem() : nullptr;
    check.channelHasSensor = sensor != nullptr;
    check.channelSensorTid = sensor ? sensor->typeId() : 0;
    return ::canPasteSensor(check);
}

void ChannelEditor::pasteSensor()
{
    // Read again and not taken from the menu, as the clipboard may have changed since the menu was
    // made.
    SensorPasteData data;
    if (m_state.has(EditorFlag::PageEditable))
        readSensorClipboard(data);
    if (m_channel && canPasteSensor(data)) {
        m_channel->pasteSensor(data.item());
        return;
    }
    // A reason given by the clipboard data goes before the general message, so the user learns why
    // reading failed when that is known.
    report(data.errorText().empty() ? kelm::String(kelm::translate(L"Can't paste sensor of this type."))
                                    : data.errorText());
}

void ChannelEditor::report(const kelm::String& message)
{
    gui::msgbox::showWarningBox(message, wxOK, this);
}
