// CanReceiveTab: the first page of the CAN tab. For the port chosen in its port panel it shows
// the port's receive settings, the list of its receive signals (or of its OBDII signals while
// the port is in OBDII mode), the bit layout of the current signal's message with its
// multiplexor selector, and a place for the properties of the selected signals. It follows
// the setup through a node listener that only sets flags; the lists, the models and the
// controls are brought up to date at the next idle pass, so a burst of changes costs one
// rebuild. Every write goes through the setup's objects under a named undo scope.
#pragma once

#include "receive/can_signalsmodel.h"

#include "panel/mainframe_apppanel.h"

#include "can/setup_cansetupsignal.h"
#include "can/setup_cansignalchecks.h"
#include "channels/setup_channelfiltermodel.h"
#include "document/setup_nodeevent.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "model/kelm_modelproxyhide.h"
#include "model/kelm_propertymodel.h"
#include "units/kelm_unitsystem.h"
#include "xml/kelm_settingsproperty.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CanMessageView;
class CanPortPanel;
class ImportDbcDialog;
class ImportObdiiDialog;
class VivurM800;
class wxUpdateUIEvent;

namespace kelm::gui::wx {
class AbstractModelGrid;
class Button;
class CanIdEdit;
class CheckBox;
class Label;
class LabelDivider;
class PageContainer;
class PropertyForm;
class Panel;
class RadioButton;
class SplitterLayout;
class UIntEdit;
template <class T>
class DataBoundComboBox;
} // namespace kelm::gui::wx

class CanReceiveTab : public AppPanel, public SetupNodeListener
{
public:
    static constexpr const wchar_t* PanelName = L"CanReceiveTab";
    static constexpr const wchar_t* SignalsStateKey = L"CanReceiveTab/signals";
    static constexpr const wchar_t* ObdiiSignalsStateKey = L"CanReceiveTab/obdii_signals";

    explicit CanReceiveTab(wxWindow* parent);
    // Leaves the setup's root node first, then saves the layout.
    ~CanReceiveTab() override;

    void setSetup(std::shared_ptr<Setup> setup) override;
    void onSettingsChanged(kelm::gui::wx::SettingsChangedEvent& event) override;

    void onSetupNodeEvent(const SetupNodeEvent& event) override;
    // The deferred work of the last setup changes; the update-UI handler runs it.
    void refresh();
    void onUpdateUI(wxUpdateUIEvent& event);
    void onPortChanged();

    // The signal of the signal list's current row; empty when there is none.
    CanSetupSignal currentSignal() const;
    // The OBDII list's grid while its page is shown, else the signal list's.
    kelm::gui::wx::AbstractModelGrid* activeGrid() const;

    // ---- the port's receive settings
    void updatePortControls();
    // The port item holds VID_OBDII_PID; false without a port item.
    bool isObdiiMode() const;
    // "Unset OBDII mode on %0": the mark and every receive channel of the port go. False
    // without a port item.
    bool unsetObdiiMode();
    // Asks before the OBDII channels are removed; true for "Yes", false without a port item.
    bool confirmRemoveObdii();

    // The control handlers; tests call them directly.
    void onStatusTxIdChanged(kelm::CanId identifier);
    void onMonitorAnyToggled(bool on);
    void onMonitorAllUsedToggled(bool on);
    void onTimeoutEdited(const kelm::String& text);
    void onTimeoutReset();
    void onMaskEnabledToggled(bool on);
    void writeAddressMask();
    void loadAddressMask();
    void updateMaskControls();
    bool confirmM800Removal();
    void loadM800();
    // radio: 0 "Off", 1 "Set 1", 2 "Set 3".
    void onM800RadioChosen(int radio);
    void onM800IdChanged(kelm::CanId identifier);
    void onShowPredefinedToggled();
    void onHexToggled(bool on);
    void onMultiplexorChosen();
    void onMessageSignalClicked(int index);
    // The current-signal update.
    void updateCurrentSignal();

    // ---- the properties form of the selected signals
    // The category "Signal Properties" with the signal's thirteen properties.
    void defineProperties(const CanSetupSignal& signal, kelm::PropertyModel& model);
    // Empty in OBDII mode, without a selection or with a protected signal selected; else the
    // selected signals' properties merged, a shared row per key.
    void updatePropertiesForm();
    kelm::PropertyModel& propertyModel() noexcept { return m_properties; }
    kelm::gui::wx::PropertyForm* propertiesForm() const noexcept { return m_form; }

    // ---- what the commands of the page and the tests reach
    CanPortPanel* portPanel() const noexcept { return m_portPanel; }
    CanMessageView* messageView() const noexcept { return m_messageView; }
    CanSignalsModel& signalsModel() noexcept { return m_signals; }
    ObdiiSignalsModel& obdiiModel() noexcept { return m_obdii; }
    kelm::ModelProxyHide& signalsProxy() noexcept { return m_signalsProxy; }
    kelm::ModelProxyHide& obdiiProxy() noexcept { return m_obdiiProxy; }
    kelm::gui::wx::GenericModelEditor& signalsEditor() noexcept { return m_signalsEditor; }
    kelm::gui::wx::GenericModelEditor& obdiiEditor() noexcept { return m_obdiiEditor; }
    kelm::gui::wx::PageContainer* listPages() const noexcept { return m_listPages; }
    wxWindow* signalsPage() const noexcept { return m_signalsPage; }
    wxWindow* obdiiPage() const noexcept { return m_obdiiPage; }
    const CanSetupSignal& storedCurrentSignal() const noexcept { return m_currentSignal; }
    const std::vector<CanSetupSignal>& messageSignals() const noexcept { return m_messageSignals; }
    CanSignalChecks* checks() const noexcept { return m_checks.get(); }
    VivurM800* m800() const noexcept { return m_m800.get(); }
    const kelm::RefCountedGuardedPtr<ChannelFilterModel>& channelList() const noexcept { return m_channelList; }
    int rebuildCount() const noexcept { return m_rebuilds; }
    bool isRefreshPending() const noexcept { return m_refreshPending; }
    bool areListsStale() const noexcept { return m_listsStale; }

    kelm::gui::wx::Label* portModeLabel() const noexcept { return m_portModeLabel; }
    kelm::gui::wx::Label* statusTxIdLabel() const noexcept { return m_statusLabel; }
    kelm::gui::wx::CanIdEdit* statusTxIdEdit() const noexcept { return m_statusEdit; }
    kelm::gui::wx::CheckBox* monitorAny() const noexcept { return m_monitorAny; }
    kelm::gui::wx::CheckBox* monitorAllUsed() const noexcept { return m_monitorAll; }
    kelm::gui::wx::Label* timeoutLabel() const noexcept { return m_timeoutLabel; }
    kelm::gui::wx::UIntEdit* timeoutEdit() const noexcept { return m_timeoutEdit; }
    kelm::gui::wx::Button* timeoutReset() const noexcept { return m_timeoutReset; }
    kelm::gui::wx::LabelDivider* m800Heading() const noexcept { return m_m800Heading; }
    kelm::gui::wx::RadioButton* m800Radio(int radio) const noexcept { return m_m800Radios[radio]; }
    kelm::gui::wx::Label* m800IdLabel() const noexcept { return m_m800IdLabel; }
    kelm::gui::wx::CanIdEdit* m800IdEdit() const noexcept { return m_m800IdEdit; }
    kelm::gui::wx::LabelDivider* maskHeading() const noexcept { return m_maskHeading; }
    kelm::gui::wx::CheckBox* maskEnabled() const noexcept { return m_maskEnabled; }
    kelm::gui::wx::Label* maskLabel() const noexcept { return m_maskLabel; }
    kelm::gui::wx::CanIdEdit* maskEdit() const noexcept { return m_maskEdit; }
    kelm::gui::wx::CheckBox* hexIds() const noexcept { return m_hex; }
    kelm::gui::wx::Button* importButton() const noexcept { return m_importButton; }
    kelm::gui::wx::Button* clearButton() const noexcept { return m_clearButton; }
    kelm::gui::wx::CheckBox* showPredefined() const noexcept { return m_showPredefined; }
    kelm::gui::wx::Label* multiplexorLabel() const noexcept { return m_multiplexorLabel; }
    kelm::gui::wx::DataBoundComboBox<std::uint32_t>* multiplexorSelector() const noexcept { return m_multiplexor; }
    kelm::gui::wx::SplitterLayout* outerSplitter() const noexcept { return m_outerSplitter; }
    kelm::gui::wx::SplitterLayout* mainSplitter() const noexcept { return m_mainSplitter; }
    kelm::gui::wx::SplitterLayout* topSplitter() const noexcept { return m_topSplitter; }

    // The import dialogs the page's commands open; gone counts as none.
    kelm::GuardedPtr<ImportDbcDialog> dbcImportDialog;
    kelm::GuardedPtr<ImportObdiiDialog> obdiiImportDialog;

private:
    wxWindow* buildPortSettings(wxWindow* parent);
    wxWindow* buildMessageLayout(wxWindow* parent);
    wxWindow* buildLists(wxWindow* parent);
    void setUpListEditor(kelm::gui::wx::GenericModelEditor& editor, kelm::gui::wx::AbstractModelGrid& grid);
    void rebuildLists();
    void updateColumnsAndPage();
    void updatePortVisibility();
    void updateMultiplexorSelector();
    void updateHexDisplay();
    void clearSelections();
    kelm::RCPtr<SetupItem> portItem() const;
    kelm::String portName() const;
    int currentPort() const;
    std::int32_t currentM800Set() const;
    std::optional<std::uint32_t> chosenMultiplexValue() const;
    int signalRowOf(const CanSetupSignal& signal) const;

    std::shared_ptr<Setup> m_setup;
    kelm::RCPtr<SetupItemImpl> m_listened;
    kelm::RefCountedGuardedPtr<ChannelFilterModel> m_channelList;
    std::vector<kelm::SignalConnection> m_channelConnections;
    CanSignalsModel m_signals;
    ObdiiSignalsModel m_obdii;
    kelm::ModelProxyHide m_signalsProxy;
    kelm::ModelProxyHide m_obdiiProxy;
    kelm::gui::wx::GenericModelEditor m_signalsEditor;
    kelm::gui::wx::GenericModelEditor m_obdiiEditor;
    CanSetupSignal m_currentSignal;
    std::vector<CanSetupSignal> m_messageSignals;
    std::unique_ptr<CanSignalChecks> m_checks;
    std::unique_ptr<VivurM800> m_m800;
    kelm::SettingsProperties m_layout;
    kelm::PropertyModel m_properties;
    std::shared_ptr<kelm::units::UnitSystem> m_unitSystem;

    bool m_refreshPending = false;
    bool m_listsStale = false;
    bool m_updating = false;
    bool m_editInProgress = false;
    bool m_inCurrentUpdate = false;
    int m_rebuilds = 0;

    kelm::gui::wx::SplitterLayout* m_outerSplitter = nullptr;
    kelm::gui::wx::SplitterLayout* m_mainSplitter = nullptr;
    kelm::gui::wx::SplitterLayout* m_topSplitter = nullptr;
    CanPortPanel* m_portPanel = nullptr;
    kelm::gui::wx::LabelDivider* m_portModeHeading = nullptr;
    kelm::gui::wx::Label* m_portModeLabel = nullptr;
    kelm::gui::wx::Label* m_statusLabel = nullptr;
    kelm::gui::wx::CanIdEdit* m_statusEdit = nullptr;
    kelm::gui::wx::CheckBox* m_monitorAny = nullptr;
    kelm::gui::wx::CheckBox* m_monitorAll = nullptr;
    kelm::gui::wx::Label* m_timeoutLabel = nullptr;
    kelm::gui::wx::UIntEdit* m_timeoutEdit = nullptr;
    kelm::gui::wx::Button* m_timeoutReset = nullptr;
    kelm::gui::wx::LabelDivider* m_m800Heading = nullptr;
    kelm::gui::wx::RadioButton* m_m800Radios[3] = {nullptr, nullptr, nullptr};
    kelm::gui::wx::Label* m_m800IdLabel = nullptr;
    kelm::gui::wx::CanIdEdit* m_m800IdEdit = nullptr;
    kelm::gui::wx::LabelDivider* m_maskHeading = nullptr;
    kelm::gui::wx::CheckBox* m_maskEnabled = nullptr;
    kelm::gui::wx::Label* m_maskLabel = nullptr;
    kelm::gui::wx::CanIdEdit* m_maskEdit = nullptr;
    kelm::gui::wx::LabelDivider* m_displayHeading = nullptr;
    kelm::gui::wx::CheckBox* m_hex = nullptr;
    kelm::gui::wx::Button* m_importButton = nullptr;
    kelm::gui::wx::Button* m_clearButton = nullptr;
    kelm::gui::wx::CheckBox* m_showPredefined = nullptr;
    kelm::gui::wx::LabelDivider* m_messageHeading = nullptr;
    CanMessageView* m_messageView = nullptr;
    kelm::gui::wx::Label* m_multiplexorLabel = nullptr;
    kelm::gui::wx::DataBoundComboBox<std::uint32_t>* m_multiplexor = nullptr;
    kelm::gui::wx::PageContainer* m_listPages = nullptr;
    wxWindow* m_signalsPage = nullptr;
    wxWindow* m_obdiiPage = nullptr;
    kelm::gui::wx::PropertyForm* m_form = nullptr;
};
