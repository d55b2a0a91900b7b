// CanTransmitTab: the "CAN Transmit" page. For the port chosen in its port panel: the grid of
// the port's transmit messages, the grid of the current message's signals, the message's byte
// layout, and the commands that add, remove and clear messages and signals, add the GPS
// module messages and export the port's transmit definitions as DBC. Setup changes only mark
// work; the page does it at the next update-UI pass, so a burst of changes costs one rebuild.
#pragma once

#include "transmit/can_addtransmitsignaldialog.h"
#include "transmit/can_transmitmodels.h"

#include "panel/mainframe_apppanel.h"

#include "can/setup_cantransmit.h"
#include "document/setup_nodeevent.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/weakref.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CanMessageView;
class CanPortPanel;
class SetupModel;
class wxUpdateUIEvent;

namespace sdb::dbc {
class Database;
class Message;
} // namespace sdb::dbc

namespace kelm::gui::wx {
class Button;
class CheckBox;
class LabelDivider;
class SplitterLayout;
} // namespace kelm::gui::wx

// The message of the layout view, built into the database's first network in place of the one
// there: identifier, length, frame format (15 CAN FD, else 1) and one signal per transmit
// signal in group order. Null, and the database left as it was, without a message.
const sdb::dbc::Message* buildCanTransmitLayoutMessage(sdb::dbc::Database& database, const CanTransmitMsg& message);

class CanTransmitTab : public AppPanel, public SetupNodeListener
{
public:
    static constexpr const wchar_t* PanelName = L"CanTransmitTab";
    static constexpr const wchar_t* OuterSplitterKey = L"CanTransmitTab/splitter/outer";
    static constexpr const wchar_t* MessageSplitterKey = L"CanTransmitTab/splitter/message";
    static constexpr const wchar_t* SignalsSplitterKey = L"CanTransmitTab/splitter/signals";
    static constexpr const wchar_t* ItemsKey = L"CanTransmitTab/items";
    static constexpr const wchar_t* SignalsKey = L"CanTransmitTab/signals";
    // Add and Remove below the grid, a sorting header, type to edit, resizable columns.
    static constexpr int EditorOptions = 0x1C63;

    explicit CanTransmitTab(wxWindow* parent);
    ~CanTransmitTab() override;

    void setSetup(std::shared_ptr<Setup> setup) override;
    bool showSetupItem(const kelm::RCPtr<SetupItem>& item) override;
    void onSetupNodeEvent(const SetupNodeEvent& event) override;
    void onSettingsChanged(kelm::gui::wx::SettingsChangedEvent& event) override;

    // The deferred update.
    void refresh();
    void rebuildMessages();
    void showSignals();
    void updateColumns();
    void updateMessageLayout();
    const sdb::dbc::Message* buildLayoutMessage();

    CanTransmitMsg currentMessage() const;
    std::vector<CanTransmitMsg> selectedMessages() const;
    std::vector<kelm::RCPtr<SetupItem>> selectedSignals() const;
    bool messageNameExists(const std::string& name) const;
    bool selectMessage(const CanTransmitMsg& message);

    // Commands; each does nothing without a setup.
    void addMessage();
    void deleteMessages();
    void clearPort();
    void addSignal();
    void deleteSignals();
    void exportDbc();
    void addGpsPreset();
    CanTransmitMsg addPresetMessage(const std::string& name, std::uint32_t identifier);

    void updateHexIds();
    void onHexToggled(bool on);
    void onPortChanged(int port);
    void onMessageSelected();
    void onSignalSelected();
    void onUpdateUI(wxUpdateUIEvent& event);

    CanPortPanel* portPanel() const noexcept { return m_portPanel; }
    kelm::gui::wx::CheckBox* hexCheckBox() const noexcept { return m_hex; }
    kelm::gui::wx::AbstractModelGrid* messageGrid() const;
    kelm::gui::wx::AbstractModelGrid* signalGrid() const;
    kelm::gui::wx::GenericModelEditor& messageEditor();
    kelm::gui::wx::GenericModelEditor& signalEditor();
    kelm::gui::wx::Button* clearButton() const noexcept { return m_clear; }
    kelm::gui::wx::Button* addGpsButton() const noexcept { return m_addGps; }
    kelm::gui::wx::Button* exportButton() const noexcept { return m_export; }
    CanMessageView* messageView() const noexcept { return m_view; }
    CanTransmitModel& messageModel() noexcept { return m_messages; }
    CanTransmitSignalsModel& signalModel() noexcept { return m_signals; }
    kelm::gui::wx::SplitterLayout* outerSplitter() const noexcept { return m_outer; }
    kelm::gui::wx::SplitterLayout* messageSplitter() const noexcept { return m_messageSplit; }
    kelm::gui::wx::SplitterLayout* signalsSplitter() const noexcept { return m_signalsSplit; }
    const sdb::dbc::Message* layoutMessage() const noexcept { return m_layoutMessage; }
    // The add-signal dialog while it is open.
    AddCanTransmitSignalDialog* openDialog() const { return m_dialog.get(); }
    bool updatePending() const noexcept { return m_updatePending; }
    bool rebuildPending() const noexcept { return m_rebuildPending; }

private:
    class ListEditor;

    std::shared_ptr<SetupModel> setupModel() const;
    void setupGrid(kelm::gui::wx::AbstractModelGrid& grid);
    void applyMessageColumnWidths();
    // Makes the root row current in column and scrolls it into view; -1 clears the selection.
    static void makeCurrent(kelm::gui::wx::AbstractModelGrid& grid, kelm::Model& model, int row, int column);
    static kelm::ModelIndex currentRootIndex(kelm::gui::wx::AbstractModelGrid* grid);
    void restoreMessageCell(const kelm::ModelIndex& cell);

    std::shared_ptr<Setup> m_setup;
    kelm::RCPtr<SetupItem> m_listened;
    CanTransmitModel m_messages;
    CanTransmitSignalsModel m_signals;
    std::unique_ptr<sdb::dbc::Database> m_layoutDatabase;
    const sdb::dbc::Message* m_layoutMessage = nullptr;

    kelm::gui::wx::SplitterLayout* m_outer = nullptr;
    kelm::gui::wx::SplitterLayout* m_messageSplit = nullptr;
    kelm::gui::wx::SplitterLayout* m_signalsSplit = nullptr;
    CanPortPanel* m_portPanel = nullptr;
    kelm::gui::wx::CheckBox* m_hex = nullptr;
    std::unique_ptr<ListEditor> m_messageEditor;
    std::unique_ptr<ListEditor> m_signalEditor;
    kelm::gui::wx::Button* m_clear = nullptr;
    kelm::gui::wx::Button* m_addGps = nullptr;
    kelm::gui::wx::Button* m_export = nullptr;
    kelm::gui::wx::LabelDivider* m_layoutDivider = nullptr;
    kelm::gui::wx::LabelDivider* m_signalsDivider = nullptr;
    CanMessageView* m_view = nullptr;
    kelm::SettingsProperties m_settings;
    wxWeakRef<AddCanTransmitSignalDialog> m_dialog;

    bool m_updatePending = false;
    bool m_rebuildPending = false;
    bool m_busy = false;
    bool m_modelEditing = false;
    bool m_gridEditing = false;
};
