// ChannelEditor: the panel in which the channel selected in a channel list is edited: its
// name, primary input, units and units mode, the filter chain of its input, whether its
// conversion is shared with other channels, its sensor type, and below them the page of that
// type. It keeps no setting of its own: each control shows a value of the bound channel, and
// each edit is one Channel operation with its own undo step.
//
// A conversion that other channels share is locked until the user presses "Edit Shared"
// (refused while a predefined channel shares it). Pages are made the first time their type is
// shown and kept; a type without a page hides the page shown before and unbinds it. GUI
// thread only.
#pragma once

#include "editor/channeleditors_sensortypeselector.h"
#include "rules/channeleditors_editorrules.h"

#include "channels/setup_channel.h"
#include "channels/setup_sensorclipboard.h"
#include "document/setup_nodeevent.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "model/kelm_modelselection.h"

#include <wx/weakref.h>

#include <map>
#include <memory>

class ChannelEditorPage;
class ChannelFilterListPicker;
class ChannelFilterModel;
class ChannelPicker;
class ChannelSelectionDialog;
class Setup;
class wxContextMenuEvent;

namespace kelm::units {
class UnitID;
}

namespace kelm::gui::wx {
class Button;
template <class T>
class DataBoundComboBox;
class IconLabel;
class ImageWidget;
class Label;
class LabelDivider;
class MenuPopup;
class PageContainer;
class RichTextEdit;
class TextEdit;
class ToggleButton;
} // namespace kelm::gui::wx

namespace vlx {
class UnitSelector;
}

class ChannelEditor : public kelm::gui::wx::Panel, public SetupUpdateListener
{
public:
    // mode 0 in the Channels tab, 1 (scaling mode) when embedded for a CAN signal's scaling.
    ChannelEditor(wxWindow* parent, int mode);
    ~ChannelEditor() override;

    // The channel list's model, whose rows the selections name. Unbinds every page first; the
    // editor then follows the model's setup's updates.
    void setModel(const kelm::RefCountedGuardedPtr<ChannelFilterModel>& model);
    void setChannelFilterModel(const kelm::RefCountedGuardedPtr<ChannelFilterModel>& model) { setModel(model); }
    void setSetup(std::shared_ptr<Setup> setup);
    // Binds the channel of a one-row selection; none for zero or several rows.
    void setSelection(const kelm::ModelSelection& selection);
    // The channel's row of the model, selected; nothing when the model does not hold it.
    void selectChannel(const kelm::GuardedPtr<Channel>& channel);
    void refresh();
    // The clipboard's sensor onto the bound channel, or the refusal's message.
    void pasteSensor();
    // Whether the read sensor may be pasted onto the bound channel.
    bool canPasteSensor(const SensorPasteData& data) const;
    ChannelEditorPage* currentPage() const;
    // Hiding releases "Edit Shared" and refreshes.
    bool Show(bool show = true) override;
    // Unbinds every page and leaves the model's setup's listeners; nothing without a model.
    void detachPages();
    // The context menu's two entries, enabled for the bound channel.
    std::unique_ptr<kelm::gui::wx::MenuPopup> makeContextMenu();

    // SetupUpdateListener
    void onSetupUpdateBegin() override {}
    void onSetupUpdateEnd(bool changed) override;

    const kelm::GuardedPtr<Channel>& channel() const noexcept { return m_channel; }
    const ChannelEditorState& state() const noexcept { return m_state; }
    const ChannelEditorControlPlan& plan() const noexcept { return m_plan; }
    bool updating() const noexcept { return m_updating; }
    int mode() const noexcept { return m_mode; }
    bool isConversionEditable() const;
    bool isLockedBySharing() const;
    // The page made for the type so far; null before its first showing.
    ChannelEditorPage* pageOf(ChannelSensorType type) const;
    void showPage(ChannelSensorType type);

    // The controls, for the windows around the editor and their tests.
    kelm::gui::wx::TextEdit* nameEdit() const noexcept { return m_name; }
    ChannelPicker* primaryInput() const noexcept { return m_primaryInput; }
    kelm::gui::wx::Label* primaryInputLabel() const noexcept { return m_primaryInputLabel; }
    kelm::gui::wx::ToggleButton* editSharedButton() const noexcept { return m_editShared; }
    kelm::gui::wx::Button* unshareButton() const noexcept { return m_unshare; }
    kelm::gui::wx::Button* shareFromButton() const noexcept { return m_shareFrom; }
    kelm::gui::wx::LabelDivider* sharingHeading() const noexcept { return m_sharingHeading; }
    vlx::UnitSelector* displayUnits() const noexcept { return m_displayUnits; }
    vlx::UnitSelector* outputUnits() const noexcept { return m_outputUnits; }
    vlx::UnitSelector* inputUnits() const noexcept { return m_inputUnits; }
    kelm::gui::wx::ImageWidget* unitsWarning() const noexcept { return m_unitsWarning; }
    kelm::gui::wx::DataBoundComboBox<int>* unitsModeBox() const noexcept { return m_unitsMode; }
    kelm::gui::wx::Button* preferencesButton() const noexcept { return m_preferences; }
    kelm::gui::wx::Button* cloneButton() const noexcept { return m_clone; }
    ChannelFilterListPicker* filterPicker() const noexcept { return m_filterPicker; }
    ChannelSensorTypeSelector* typeSelector() const noexcept { return m_typeSelector; }
    kelm::gui::wx::RichTextEdit* sharedWithText() const noexcept { return m_sharedWith; }
    kelm::gui::wx::IconLabel* infoLabel() const noexcept { return m_info; }
    kelm::gui::wx::PageContainer* pageContainer() const noexcept { return m_pages; }

    // The handlers, as the controls run them.
    void onNameEdited(const kelm::String& text);
    void onPrimaryInputPicked();
    void onEditSharedToggled(bool pressed);
    void onUnshare();
    void onShareFrom();
    void onDisplayUnitsChanged(const kelm::units::UnitID& units);
    void onOutputUnitsChanged(const kelm::units::UnitID& units);
    void onInputUnitsChanged(const kelm::units::UnitID& units);
    void onUnitsModeChanged(int mode);
    void onPreferencesClicked();
    void onCloneClicked();
    void onChannelRemoved(Channel& channel);

private:
    void build();
    void connectControls();
    void updateState();
    void updateName();
    void updatePrimaryInput();
    void updatePrimaryInputModel();
    void updateUnits();
    void updateSharing();
    void updateSharingStatus();
    void onContextMenu(wxContextMenuEvent& event);
    // The main channel's sharers, each once, in the order their references are stored.
    std::vector<kelm::GuardedPtr<Channel>> sharers() const;
    void report(const kelm::String& message);

    int m_mode;
    std::shared_ptr<Setup> m_setup;
    kelm::RefCountedGuardedPtr<ChannelFilterModel> m_model;
    // The setup whose updates the editor follows, for leaving it again.
    std::weak_ptr<Setup> m_listened;
    kelm::ModelSelection m_selection;
    kelm::GuardedPtr<Channel> m_channel;
    std::map<ChannelSensorType, ChannelEditorPage*> m_pageMap;
    ChannelEditorState m_state;
    ChannelEditorControlPlan m_plan;
    bool m_updating = false;

    kelm::gui::wx::Panel* m_top = nullptr;
    kelm::gui::wx::Label* m_nameLabel = nullptr;
    kelm::gui::wx::TextEdit* m_name = nullptr;
    kelm::gui::wx::LabelDivider* m_sharingHeading = nullptr;
    kelm::gui::wx::ToggleButton* m_editShared = nullptr;
    kelm::gui::wx::Button* m_unshare = nullptr;
    kelm::gui::wx::Button* m_shareFrom = nullptr;
    kelm::gui::wx::Label* m_primaryInputLabel = nullptr;
    ChannelPicker* m_primaryInput = nullptr;
    kelm::gui::wx::Label* m_displayUnitsLabel = nullptr;
    vlx::UnitSelector* m_displayUnits = nullptr;
    kelm::gui::wx::ImageWidget* m_unitsWarning = nullptr;
    kelm::gui::wx::DataBoundComboBox<int>* m_unitsMode = nullptr;
    kelm::gui::wx::Button* m_preferences = nullptr;
    kelm::gui::wx::Label* m_outputUnitsLabel = nullptr;
    vlx::UnitSelector* m_outputUnits = nullptr;
    kelm::gui::wx::Label* m_inputUnitsLabel = nullptr;
    vlx::UnitSelector* m_inputUnits = nullptr;
    kelm::gui::wx::Button* m_clone = nullptr;
    kelm::gui::wx::Label* m_filterLabel = nullptr;
    ChannelFilterListPicker* m_filterPicker = nullptr;
    ChannelSensorTypeSelector* m_typeSelector = nullptr;
    kelm::gui::wx::RichTextEdit* m_sharedWith = nullptr;
    kelm::gui::wx::IconLabel* m_info = nullptr;
    kelm::gui::wx::PageContainer* m_pages = nullptr;
};
