/*
 * Runs the CAN transmit page, where the messages of the chosen port, a picture of the current
 * message's frame and that message's signals all show what the setup tree holds. Node events from
 * the setup's root item only raise flags; refresh(), called on UI updates and by the commands,
 * does the work the flags ask for. The data runs one way: the port panel and the unified channels
 * give the message rows, the current row gives the signal group, and the same message is rebuilt
 * as a DBC message for the picture. The deleting, clearing and signal-adding commands change the
 * setup inside one undo scope, let it end, flush the node events and then refresh. Selection
 * changes can re-enter this chain, so showSignals() holds a busy flag.
 */
#include "transmit/can_transmittab.h"

#include "dbc/can_exportcandialog.h"
#include "layout/can_messageview.h"
#include "ports/can_portpanel.h"
#include "transmit/can_gpspresets.h"

#include "frame/mainframe_appmainframe.h"
#include "helpids_tables.h"
#include "settings_usersettings.h"

#include "can/setup_candbcexport.h"
#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channel.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "sdb_database.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/app/kelm_gui_wx_windowupdatelock.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/layout/kelm_gui_wx_splitterlayout.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_setupundoscope.h"
#include "text/kelm_texthelpers.h"

#include <wx/sizer.h>

#include <algorithm>
#include <optional>

namespace gui = kelm::gui::wx;
using kelm::String;

namespace {

constexpr int Stacked = 0;
constexpr int SideBySide = 1;
// Starting sash positions before DPI scaling; the constructor loads the stored splitter states
// after applying them.
constexpr int OuterSash = 1200;
constexpr int MessageSash = 580;
constexpr int MinimumColumnWidth = 48;
// The two values written to the frame format attribute of the built message; isCanFd() decides
// which.
constexpr std::int64_t ClassicFrameFormat = 1;
constexpr std::int64_t CanFdFrameFormat = 15;
constexpr unsigned PredefinedNumericFilter = 0x500;

// Clamps instead of wrapping, so 65536 gives 65535 and not 0.
std::uint16_t saturated16(std::uint32_t value)
{
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(value, 0xFFFF));
}

// Null both for a null channel and for a channel that has no primary, so a caller can pass on an
// empty handle even when it started from a real channel.
kelm::GuardedPtr<Channel> primaryOf(const kelm::GuardedPtr<Channel>& channel)
{
    if (!channel)
        return {};
    const kelm::GuardedPtr<SetupChannel> primary = channel->primaryChannel();
    return primary ? kelm::GuardedPtr<Channel>(primary.get()) : kelm::GuardedPtr<Channel>();
}

// The rows of a selection in the order it lists them, each once.
std::vector<int> rowsInOrder(const kelm::ModelSelection& selection)
{
    std::vector<int> rows;
    // Cells are reduced to rows with the first occurrence kept: cells in rows 2, 2, 0 give 2, 0.
    // Invalid indexes are dropped.
    for (const kelm::ModelIndex& index : selection)
        if (index.isValid() && std::find(rows.begin(), rows.end(), index.row()) == rows.end())
            rows.push_back(index.row());
    return rows;
}

} // namespace

// The result belongs to the database and lives until the next call with a valid message, or until
// the database goes. An empty message returns null before anything is touched, so the previously
// built message then still exists.
const sdb::dbc::Message* buildCanTransmitLayoutMessage(sdb::dbc::Database& database, const CanTransmitMsg& message)
{
    if (!message)
        return nullptr;
    const std::string frameFormat = sdb::dbc::AttributeNames.frameFormat;
    // The database is reused from call to call, so the definition is added once and found again
    // afterwards.
    sdb::dbc::AttributeDef* definition = database.findAttributeDef(frameFormat);
    if (definition == nullptr)
        definition = database.addAttributeDef(std::make_unique<sdb::dbc::AttributeDef>(
            sdb::dbc::ObjectType::Message, frameFormat, sdb::dbc::AttributeType::Int));
    if (database.networkCount() == 0)
        database.addNetwork();
    sdb::dbc::Network& network = database.networkAt(0);
    // Messages go from the last to the first, so each index stays valid while the count shrinks.
    // Pointers to a message built earlier, or to its signals, are dead from here on.
    while (network.messageCount() > 0)
        network.removeMessage(network.messageAt(network.messageCount() - 1));
    sdb::dbc::Message& built = network.addMessage();
    built.setId(dbcMessageId(message.canId()));
    // Only the low eight bits are kept: 64 stays 64, 256 would become 0.
    built.setDlc(static_cast<std::uint16_t>(message.dlc() & 0xFF));
    sdb::dbc::Database::attributeValue(
        built.attributes(), *definition,
        sdb::dbc::AttributeValue::fromInt(message.isCanFd() ? CanFdFrameFormat : ClassicFrameFormat));
    // Signals are added in the message's own order and none is skipped, because onSignalSelected()
    // uses the row of the signal grid as the index into this message.
    for (int n = 0; n < message.signalCount(); ++n) {
        const CanTransmitSignal signal = message.signalAt(n);
        sdb::dbc::SignalInfo info;
        info.name = canTransmitSignalName(signal).toUtf8();
        info.bigEndian = isCanTransmitSignalBigEndian(signal);
        // Data type sizes are in bytes and DBC lengths in bits: a 2-byte type gives 16.
        info.length = saturated16(8u * canTransmitDataTypeSize(canTransmitSignalType(signal)));
        info.valueType = canTransmitDbcValueType(signal);
        const std::uint32_t first = 8u * canTransmitSignalPosition(signal);
        // DBC names the most significant bit as the start of a big-endian signal and the least
        // significant one for little-endian. A signal at byte 2 has first = 16, so it starts at
        // bit 23 when big-endian and at bit 16 otherwise.
        info.startBit = saturated16(info.bigEndian ? first + 7 : first);
        built.addSignal().setInfo(info);
    }
    return &built;
}

// The list editor whose Add and Remove run the page's commands.
class CanTransmitTab::ListEditor final : public gui::GenericModelEditor
{
public:
    ListEditor(std::function<void()> add, std::function<void()> remove)
        : m_add(std::move(add)), m_remove(std::move(remove))
    {
    }

    void onAdd() override
    {
        // An open cell editor is committed before the command runs, so that a value still being
        // typed is written while its row exists and the current row is settled.
        closeEditor(kelm::CloseEditorAction::Commit);
        m_add();
    }
    void onRemove() override
    {
        // Committed first for the same reason as in onAdd(): the command may remove the row being
        // edited.
        closeEditor(kelm::CloseEditorAction::Commit);
        m_remove();
    }

private:
    std::function<void()> m_add;
    std::function<void()> m_remove;
};

// Builds the controls first, then the sizers, then attaches the models, and connects the signals
// last, so that no handler runs on a half-built page. The list editors capture this, so they must
// not outlive the page.
CanTransmitTab::CanTransmitTab(wxWindow* parent)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, gui::Panel::DefaultStyle, PanelName),
      m_layoutDatabase(std::make_unique<sdb::dbc::Database>()),
      m_messageEditor(std::make_unique<ListEditor>([this] { addMessage(); }, [this] { deleteMessages(); })),
      m_signalEditor(std::make_unique<ListEditor>([this] { addSignal(); }, [this] { deleteSignals(); }))
{
    // Gives the database a network and a placeholder message; the first build for a real message
    // removes the placeholder.
    m_layoutDatabase->addNetwork().addMessage();
    m_outer = new gui::SplitterLayout(this);
    m_messageSplit = new gui::SplitterLayout(this);
    m_signalsSplit = new gui::SplitterLayout(this);

    m_portPanel = new CanPortPanel(this);
    m_hex = new gui::CheckBox(this, kelm::translate(L"Show CAN IDs in Hexadecimal"));
    // createGrid() has to come before the first use of messageGrid(), which reads the grid from
    // the editor. The same holds for the signal editor below.
    wxBoxSizer* const messages = m_messageEditor->createGrid(this, EditorOptions);
    setupGrid(*messageGrid());
    m_clear = new gui::Button(this, gui::findIcon("cross.png"), kelm::translate(L"Clear Port"));
    m_addGps = new gui::Button(this, gui::findIcon("navigate.png"), kelm::translate(L"Add GPSi"));
    // Stays hidden and disabled until setSetup() meets a display with the GPS receiver.
    m_addGps->Hide();
    m_addGps->Enable(false);
    m_layoutDivider = new gui::LabelDivider(this, kelm::translate(L"Message Layout"));
    m_view = new CanMessageView(this);
    m_signalsDivider = new gui::LabelDivider(this, kelm::translate(L"Signals"));
    wxBoxSizer* const signalList = m_signalEditor->createGrid(this, EditorOptions);
    setupGrid(*signalGrid());

    const int s = gui::standardPadding();
    auto* const messageColumn = new wxBoxSizer(wxVERTICAL);
    messageColumn->Add(m_portPanel, 0, wxEXPAND);
    messageColumn->Add(messages, 1, wxEXPAND);
    auto* const hexRow = new wxBoxSizer(wxHORIZONTAL);
    hexRow->AddSpacer(s);
    hexRow->Add(m_hex, 0, wxALIGN_CENTRE_VERTICAL);
    hexRow->AddStretchSpacer();
    messageColumn->Add(hexRow, 0, wxEXPAND | wxTOP, s);

    auto* const layoutColumn = new wxBoxSizer(wxVERTICAL);
    layoutColumn->Add(m_layoutDivider, 0, wxEXPAND);
    layoutColumn->Add(m_view, 1, wxEXPAND);
    auto* const signalColumn = new wxBoxSizer(wxVERTICAL);
    signalColumn->Add(m_signalsDivider, 0, wxEXPAND);
    signalColumn->Add(signalList, 1, wxEXPAND);
    // The splitters nest: the frame picture sits above the signals, that pair stands beside the
    // message column, and the whole stands beside an empty pane.
    m_signalsSplit->split(layoutColumn, signalColumn, Stacked);
    m_messageSplit->split(messageColumn, m_signalsSplit, SideBySide);
    // A pane with nothing but stretch, so that the outer sash can limit how wide the real content
    // grows.
    auto* const empty = new wxBoxSizer(wxVERTICAL);
    empty->AddStretchSpacer();
    m_outer->split(m_messageSplit, empty, SideBySide);

    if (wxSizer* const buttons = m_messageEditor->buttonSizer()) {
        // Positions 0 to 2 put Clear Port, a gap and the GPS button ahead of the buttons the
        // editor already placed in this sizer.
        buttons->Insert(0, m_clear, 0, wxEXPAND);
        buttons->Insert(1, s, s);
        buttons->Insert(2, m_addGps, 0, wxEXPAND);
    }
    m_export = new gui::Button(this, gui::findIcon("saveas.png"), kelm::translate(L"Export DBC..."));
    hexRow->Add(m_export, 0, wxALIGN_CENTRE_VERTICAL);

    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_outer, 1, wxEXPAND | wxALL, s);
    SetSizer(sizer);
    m_outer->setSashPositions(gui::dpiScale(this, OuterSash), -1);
    m_messageSplit->setSashPositions(gui::dpiScale(this, MessageSash), -1);

    const auto& ids = app::helpIds().CanTransmitTab;
    gui::AssignHelpId(*ids.hexadecimalIds, m_hex);
    gui::AssignHelpId(*ids.messagesGrid, messageGrid());
    gui::AssignHelpId(*ids.clearButton, m_clear);
    gui::AssignHelpId(*ids.addGPSiButton, m_addGps);
    gui::AssignHelpId(*ids.frameDiv, m_layoutDivider);
    gui::AssignHelpId(*ids.frameView, m_view);
    gui::AssignHelpId(*ids.signalsDiv, m_signalsDivider);
    gui::AssignHelpId(*ids.signalsGrid, signalGrid());
    if (gui::Button* const remove = m_messageEditor->button(gui::RemoveSlot))
        gui::AssignHelpId(*ids.deleteSignalButton, remove);
    if (gui::Button* const add = m_messageEditor->button(gui::AddSlot))
        gui::AssignHelpId(*ids.insertSignalButton, add);
    gui::AssignHelpId(*ids.exportDBCButton, m_export);

    // Lets code that is handed the model tell which page it belongs to.
    m_messages.traits().owner = this;
    // Each model serves its editor three times, as the data, as the editor factory and as the
    // source of the cell renderer. The destructor takes back the first two.
    m_messageEditor->setModel(&m_messages);
    m_messageEditor->setEditorFactory(&m_messages);
    m_messageEditor->setCellRenderer(gui::gridRendererOf(m_messages.createRenderer()));
    m_signalEditor->setModel(&m_signals);
    m_signalEditor->setEditorFactory(&m_signals);
    m_signalEditor->setCellRenderer(gui::gridRendererOf(m_signals.createRenderer()));

    // Connections are made with this as the receiver, which is the key the destructor uses to drop
    // the port panel's connection.
    m_portPanel->portChanged.connect(this, [this](int port) { onPortChanged(port); });
    m_clear->clicked.connect(this, [this] { clearPort(); });
    m_export->clicked.connect(this, [this] { exportDbc(); });
    m_addGps->clicked.connect(this, [this] { addGpsPreset(); });
    messageGrid()->rootSelectionChanged.connect(this, [this](const kelm::ModelSelection&) { onMessageSelected(); });
    signalGrid()->rootSelectionChanged.connect(this, [this](const kelm::ModelSelection&) { onSignalSelected(); });
    m_hex->toggled.connect(this, [this](bool on) { onHexToggled(on); });

    applyMessageColumnWidths();
    m_signals.traits().widths().apply(*signalGrid());
    // All states are registered first and then restored by one load. It comes after the sash
    // positions and column widths above, so stored values replace those defaults.
    m_settings.add(m_outer->stateSetting(OuterSplitterKey));
    m_settings.add(m_messageSplit->stateSetting(MessageSplitterKey));
    m_settings.add(m_signalsSplit->stateSetting(SignalsSplitterKey));
    m_settings.add(m_messageEditor->stateSetting(ItemsKey));
    m_settings.add(m_signalEditor->stateSetting(SignalsKey));
    m_settings.loadFromApp();
    updateHexIds();
    Bind(wxEVT_UPDATE_UI, &CanTransmitTab::onUpdateUI, this);
    // When wxWidgets is set to send UI update events only to windows that ask for them, this style
    // is the request. Without it onUpdateUI() might not run and node events would stay pending.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
}

CanTransmitTab::~CanTransmitTab()
{
    // An add-signal dialog still open (the page released under it) ends and goes on its own,
    // no longer a child of this page, so that nothing of it calls back into the page.
    if (AddCanTransmitSignalDialog* const dialog = m_dialog.get()) {
        // Ending the modal loop makes presentModal() return inside addSignal(), which then finds
        // its guarded page pointer empty and leaves.
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        dialog->Reparent(nullptr);
        dialog->Destroy();
    }
    // Stops node events before the teardown, so that none reaches a page whose models are already
    // detached.
    if (m_listened)
        m_listened->removeListener(this);
    m_listened = nullptr;
    // Saved while the grids still have their models and columns, since the column state is read
    // from them.
    m_settings.saveToApp();
    // The grids are child windows, which wxWidgets destroys in the base class destructor, after
    // the members of this class. They must therefore let go of the models here, or they would
    // point to destroyed objects.
    for (ListEditor* const editor : {m_messageEditor.get(), m_signalEditor.get()}) {
        editor->closeEditor(kelm::CloseEditorAction::Cancel);
        editor->setModel(nullptr);
        editor->setEditorFactory(nullptr);
    }
    m_portPanel->portChanged.disconnectReceiver(this);
    // The view holds a pointer into the layout database, so it is cleared before the database is
    // released.
    if (m_view != nullptr)
        m_view->setMessage(nullptr);
    m_layoutMessage = nullptr;
    m_layoutDatabase.reset();
    // The models drop their group, channels and rows before the page's hold on the setup ends.
    m_signals.setGroup(nullptr);
    m_signals.setSetup(nullptr);
    m_messages.rows().clear();
    m_setup.reset();
}

void CanTransmitTab::setupGrid(gui::AbstractModelGrid& grid)
{
    grid.setGridLineWidth(1);
    grid.setMinColWidth(static_cast<float>(gui::dpiScale(this, MinimumColumnWidth)));
    grid.setAlternateRowColour(gui::parseSmartColour(L"Preferences/AltRowColour"));
    // Several rows can be selected, which is why the delete commands work on lists of rows.
    grid.setSelectionMode(kelm::gui::SelectionMode::Extended);
}

gui::AbstractModelGrid* CanTransmitTab::messageGrid() const
{
    return m_messageEditor->grid();
}

gui::AbstractModelGrid* CanTransmitTab::signalGrid() const
{
    return m_signalEditor->grid();
}

gui::GenericModelEditor& CanTransmitTab::messageEditor()
{
    return *m_messageEditor;
}

gui::GenericModelEditor& CanTransmitTab::signalEditor()
{
    return *m_signalEditor;
}

// Null without a setup, and also for a setup that is not a SetupModel. Commands that change the
// setup test this and do nothing.
std::shared_ptr<SetupModel> CanTransmitTab::setupModel() const
{
    return std::dynamic_pointer_cast<SetupModel>(m_setup);
}

void CanTransmitTab::applyMessageColumnWidths()
{
    m_messages.traits().widths().apply(*messageGrid());
}

kelm::ModelIndex CanTransmitTab::currentRootIndex(gui::AbstractModelGrid* grid)
{
    return grid != nullptr ? grid->rootSelection().current() : kelm::ModelIndex();
}

// A row outside the model clears the selection, which rebuildMessages() uses by passing -1 for a
// message that is gone. A negative column becomes 0, so a row can be selected when no cell was
// current before.
void CanTransmitTab::makeCurrent(gui::AbstractModelGrid& grid, kelm::Model& model, int row, int column)
{
    if (row < 0 || row >= model.rowCount()) {
        grid.clearSelection();
        return;
    }
    grid.setSelectionFromModel(kelm::ModelSelection(kelm::ModelIndex(row, std::max(column, 0))), &model);
    grid.ensureCurrentVisible();
}

void CanTransmitTab::restoreMessageCell(const kelm::ModelIndex& cell)
{
    // Unlike makeCurrent(), this leaves the selection alone when the row no longer exists. If the
    // last of three rows was deleted, cell row 2 fails against a count of 2 and the selection made
    // by the rebuild stays.
    if (cell.isValid() && cell.row() >= 0 && cell.row() < m_messages.rowCount())
        makeCurrent(*messageGrid(), m_messages, cell.row(), cell.column());
}

// ---- setup and events ----

void CanTransmitTab::setSetup(std::shared_ptr<Setup> setup)
{
    // The base class gets its copy first, because the pointer is moved into m_setup further down.
    AppPanel::setSetup(setup);
    // Cancelled and not committed: a half-typed value must not be written while the page is
    // changing setups.
    m_messageEditor->closeEditor(kelm::CloseEditorAction::Cancel);
    m_portPanel->setSetup(nullptr);
    // The page lets go of the old setup piece by piece, signals, channels, listener and rows,
    // before m_setup is replaced and may release it.
    m_signals.setGroup(nullptr);
    m_signals.emitReset();
    m_signals.setSetup(nullptr);
    if (m_listened) {
        m_listened->removeListener(this);
        m_listened = nullptr;
    }
    m_messages.clear();
    m_setup = std::move(setup);
    const bool gps = m_setup && m_setup->displayDefinition().hasUbloxGPS;
    if (m_setup) {
        m_portPanel->setSetup(m_setup);
        m_signals.setSetup(m_setup);
        // The root item itself is kept, so that the listener is later removed from the very item
        // it was added to.
        m_listened = kelm::RCPtr<SetupItem>(m_setup->rootItem().get());
        if (m_listened)
            m_listened->addListener(this);
    }
    m_addGps->Show(gps);
    m_addGps->Enable(gps);
    // Showing or hiding the GPS button changes the button row, which has to be laid out again.
    Layout();
    // Without a setup this returns at once and the list stays as cleared above; the next two calls
    // then empty the signals and the picture.
    rebuildMessages();
    showSignals();
    updateMessageLayout();
}

// Does no work on the models, as an event may arrive in the middle of an edit or of a command that
// changes many items. Several events before the next refresh() cost one update.
void CanTransmitTab::onSetupNodeEvent(const SetupNodeEvent& event)
{
    m_updatePending = true;
    // Events that pass this test only need the rows redrawn. Others may have added, removed or
    // moved items, so the row list has to be built again.
    if (!event.has(NODE_ITEM | NODE_VALUE_CHANGED))
        m_rebuildPending = true;
    // Both states are recorded now because refresh() runs later, when the edit may be over and the
    // editor closed.
    m_modelEditing = m_messages.traits().applyingEdit();
    m_gridEditing = messageGrid()->editor() != nullptr;
}

void CanTransmitTab::onUpdateUI(wxUpdateUIEvent& event)
{
    // Skipped so that other handlers still see the event; refresh() returns quickly when no flag
    // is set.
    event.Skip();
    refresh();
}

void CanTransmitTab::onSettingsChanged(gui::SettingsChangedEvent& event)
{
    AppPanel::onSettingsChanged(event);
    updateHexIds();
}

void CanTransmitTab::refresh()
{
    if (m_rebuildPending) {
        // The flag is lowered before the work, so a node event raised during the rebuild asks for
        // another one and is not lost.
        m_rebuildPending = false;
        rebuildMessages();
    }
    if (!m_updatePending)
        return;
    gui::AbstractModelGrid* const grid = messageGrid();
    // Counts an editor that is open now as well as one that was open when the event came in, since
    // the rebuild above may have closed it.
    const bool editorWasOpen = grid->editor() != nullptr || m_gridEditing;
    // An edit made through the model is already being applied, so its editor is left alone. For a
    // change from elsewhere the typed value is committed before the reset.
    if (!m_modelEditing)
        m_messageEditor->closeEditor(kelm::CloseEditorAction::Commit);
    // Lowered after the commit, whose own change may raise the flag again; the reset below shows
    // that change too.
    m_updatePending = false;
    m_messages.emitReset();
    showSignals();
    updateMessageLayout();
    // The user was editing when the change arrived, so the editor opens again on the current cell.
    if (editorWasOpen && grid->editor() == nullptr)
        grid->editCurrent(0);
}

// Collects the current port's messages and replaces the rows only if they differ, keeping the
// current message, its column and the scroll position. The current message is found again by its
// item, as its row number may change.
void CanTransmitTab::rebuildMessages()
{
    const std::shared_ptr<SetupModel> setup = setupModel();
    if (!setup)
        return;
    gui::AbstractModelGrid* const grid = messageGrid();
    const gui::WindowUpdateLock frozen(grid);
    int scrollX = 0;
    int scrollY = 0;
    grid->scrollOffset(&scrollX, &scrollY);
    // Read before the rows are cleared, since clearing them takes the selection's row away.
    const CanTransmitMsg remembered = currentMessage();
    const int column = currentRootIndex(grid).column();
    m_messageEditor->closeEditor(kelm::CloseEditorAction::Cancel);

    std::vector<CanTransmitMsg> rows;
    const int port = m_portPanel->currentPort();
    // Every unified channel is tried as a message of this port, and those that give an empty
    // handle are left out. The rows therefore follow the order of the channel model.
    if (UnifiedChannelModel* const channels = setup->unifiedChannelModel())
        for (const auto& channel : channels->rows())
            if (channel)
                if (CanTransmitMsg message(kelm::GuardedPtr<Channel>(channel.get()), port); message)
                    rows.push_back(std::move(message));

    // The sizes are compared first because this form of std::equal reads as many elements from the
    // second list as the first one has. With the same items in the same order, the grid gets no
    // remove or insert notice.
    const bool same = rows.size() == m_messages.rows().size() &&
                      std::equal(rows.begin(), rows.end(), m_messages.rows().begin(),
                                 [](const CanTransmitMsg& a, const CanTransmitMsg& b) { return a.item() == b.item(); });
    if (!same) {
        m_messages.clear();
        m_messages.rows() = std::move(rows);
        // Views are told the exact range, 0 to 2 for three rows. An empty list is not announced,
        // because its range would end at -1.
        if (const int count = m_messages.rowCount(); count > 0)
            m_messages.rowsInserted.emit(kelm::ModelIndex::invalid(), 0, count - 1);
        m_messages.emitReset();
    }
    int found = -1;
    for (int row = 0; remembered && row < m_messages.rowCount(); ++row)
        if (m_messages.rowAt(row).item() == remembered.item())
            found = row;
    makeCurrent(*grid, m_messages, found, column);
    // Comes last, because makeCurrent() may scroll the grid to bring the current cell into view.
    grid->scrollToPoint(wxPoint(scrollX, scrollY));
}

void CanTransmitTab::showSignals()
{
    // Changing the columns or the group can move a selection, and the message grid's selection
    // handler calls this method again. The flag ends that loop at the first level.
    if (m_busy)
        return;
    const kelm::ScopedFlag busy(m_busy);
    updateColumns();
    const CanTransmitMsg message = currentMessage();
    kelm::RCPtr<SetupGroup> group;
    // With no current message the group stays null, which empties the signal list.
    if (message && message.item())
        group = message.item()->childGroup(TID_GROUP, true);
    m_signals.setGroup(group);
    m_signals.emitReset();
}

void CanTransmitTab::updateColumns()
{
    if (!m_setup)
        return;
    const std::uint16_t kind = m_portPanel->portKind();
    // An OBDII port has no column set of its own, so the columns last built stay. The same kind
    // needs no work either.
    if (kind == CanPortPanel::ObdiiPort || kind == m_messages.portKind())
        return;
    kelm::SettingsProperties state;
    state.add(m_messageEditor->stateSetting(ItemsKey));
    // Before the first column set there is nothing to keep, and saving would drop what the
    // settings hold from the last session.
    if (m_messages.portKind() != 0)
        state.saveToApp();
    // The user's widths are saved under the old columns and loaded again once the new set has its
    // default widths, so they survive a change between port kinds.
    m_messages.setPortKind(kind);
    applyMessageColumnWidths();
    state.loadFromApp();
}

void CanTransmitTab::updateMessageLayout()
{
    // The view must forget the old message first, because building the new one deletes it from the
    // database.
    m_view->setMessage(nullptr);
    m_layoutMessage = buildLayoutMessage();
    m_view->setMessage(m_layoutMessage);
    // The selected signal pointed into the old message too, so it is looked up again in the new
    // one.
    onSignalSelected();
}

const sdb::dbc::Message* CanTransmitTab::buildLayoutMessage()
{
    const CanTransmitMsg message = currentMessage();
    if (message && message.item())
        message.item()->childGroup(TID_GROUP, true);
    return buildCanTransmitLayoutMessage(*m_layoutDatabase, message);
}

void CanTransmitTab::onSignalSelected()
{
    const int row = currentRootIndex(signalGrid()).row();
    const sdb::dbc::Message* const message = m_layoutMessage;
    const sdb::dbc::Signal* signal = nullptr;
    // The signal list and the built message are refreshed one after the other, so a row can
    // briefly have no signal here; the view then shows none as selected.
    if (message != nullptr && row >= 0 && static_cast<std::size_t>(row) < message->signalCount())
        signal = &message->signalAt(static_cast<std::size_t>(row));
    m_view->setSelectedSignal(signal);
}

void CanTransmitTab::onMessageSelected()
{
    // The order matters: the layout update ends by reading the signal grid's current row, so the
    // signals must be in place first.
    showSignals();
    updateMessageLayout();
}

void CanTransmitTab::onPortChanged(int /*port*/)
{
    rebuildMessages();
    showSignals();
    updateMessageLayout();
}

// ---- reading ----

CanTransmitMsg CanTransmitTab::currentMessage() const
{
    // No current row gives an empty handle, which callers test before use.
    const int row = currentRootIndex(messageGrid()).row();
    return m_messages.isValidRow(row) ? m_messages.rowAt(row) : CanTransmitMsg();
}

// Returns handles and not row numbers, so that removing one message does not shift the ones still
// to be removed.
std::vector<CanTransmitMsg> CanTransmitTab::selectedMessages() const
{
    std::vector<CanTransmitMsg> messages;
    for (const int row : rowsInOrder(messageGrid()->rootSelection()))
        if (m_messages.isValidRow(row))
            messages.push_back(m_messages.rowAt(row));
    return messages;
}

// The items are held by counted pointers, so the list stays usable while deleteSignals() takes the
// signals out of their group.
std::vector<kelm::RCPtr<SetupItem>> CanTransmitTab::selectedSignals() const
{
    std::vector<kelm::RCPtr<SetupItem>> signals;
    for (const int row : rowsInOrder(signalGrid()->rootSelection()))
        if (kelm::RCPtr<SetupItem> item = m_signals.itemAtRow(row))
            signals.push_back(std::move(item));
    return signals;
}

// Looks only at the rows of the port on show and compares exactly, so "Speed" and "speed" are
// different names.
bool CanTransmitTab::messageNameExists(const std::string& name) const
{
    return std::any_of(m_messages.rows().begin(), m_messages.rows().end(), [&name](const CanTransmitMsg& row) {
        return row.item() && row.item()->getString(VID_NAME).toUtf8() == name;
    });
}

bool CanTransmitTab::selectMessage(const CanTransmitMsg& message)
{
    if (!message)
        return false;
    if (message.port() != m_portPanel->currentPort())
        m_portPanel->selectPort(message.port());
    // Asked again because the panel may not have taken the port. The rows would then belong to
    // another port and the search could not succeed.
    if (message.port() != m_portPanel->currentPort())
        return false;
    for (int row = 0; row < m_messages.rowCount(); ++row) {
        if (m_messages.rowAt(row).item() == message.item()) {
            makeCurrent(*messageGrid(), m_messages, row, 0);
            return true;
        }
    }
    return false;
}

bool CanTransmitTab::showSetupItem(const kelm::RCPtr<SetupItem>& item)
{
    if (!item || !m_setup)
        return false;
    if (item->typeId() == TID_OUTPUT) {
        // A message without a stored port counts as port 0.
        const int port = item->storedValueTP<std::uint8_t>(VID_CAN_PORT).value_or(0);
        return selectMessage(CanTransmitMsg(item, port));
    }
    if (item->typeId() != TID_GROUP || !item->isAttached())
        return false;
    // For a signal, the parent is the message that carries the port, so that message is selected
    // first.
    const kelm::RCPtr<SetupItem> parentItem = item->parentItem();
    if (!parentItem)
        return false;
    const int port = parentItem->storedValueTP<std::uint8_t>(VID_CAN_PORT).value_or(0);
    if (!selectMessage(CanTransmitMsg(parentItem, port)))
        return false;
    // Called directly, because selecting a message that was already current may raise no selection
    // signal, and the row lookup below needs the signals of this message.
    showSignals();
    updateMessageLayout();
    const int row = m_signals.rowOf(item.get());
    if (row < 0)
        return false;
    makeCurrent(*signalGrid(), m_signals, row, 0);
    return true;
}

// ---- commands ----

void CanTransmitTab::addMessage()
{
    const std::shared_ptr<SetupModel> setup = setupModel();
    if (!setup)
        return;
    const CanTransmitMsg made = createCanTransmitMessage(*setup, currentMessage(), m_portPanel->currentPort());
    refresh();
    // The new message is found by its item, because the refresh may have rebuilt the rows. If it
    // is not in the list, the selection stays as it is.
    for (int row = 0; row < m_messages.rowCount(); ++row)
        if (m_messages.rowAt(row).item() == made.item())
            makeCurrent(*messageGrid(), m_messages, row, 0);
}

void CanTransmitTab::deleteMessages()
{
    const std::shared_ptr<SetupModel> setup = setupModel();
    if (!setup)
        return;
    // Noted before the deletion and restored by position: after deleting row 1 of four, the
    // selection lands on the message that was row 2.
    const kelm::ModelIndex cell = currentRootIndex(messageGrid());
    {
        // One scope around the loop makes the whole deletion a single undo step. Its block ends
        // before the flush, so the events are handled once the step is complete.
        const kelm::SetupUndoScope scope(*setup, kelm::translate(L"Delete CAN transmit messages"));
        for (const CanTransmitMsg& message : selectedMessages()) {
            if (isCanTransmitMessagePredefined(message))
                continue;
            // Raised by hand, so that the refresh rebuilds the rows whatever kinds of events the
            // removal sends.
            m_rebuildPending = true;
            removeCanTransmitMessage(message);
        }
    }
    // Delivers waiting node events now, so that onSetupNodeEvent() has set its flags before
    // refresh() reads them.
    setup->flushNodeEvents();
    refresh();
    restoreMessageCell(cell);
}

void CanTransmitTab::clearPort()
{
    const std::shared_ptr<SetupModel> setup = setupModel();
    if (!setup)
        return;
    {
        const kelm::SetupUndoScope scope(
            *setup, kelm::translate(L"Clear CAN transmit items on %0").arg(m_portPanel->portName()));
        // A copy, so that the loop does not depend on the model's rows, which a rebuild may
        // replace while messages are being removed.
        const std::vector<CanTransmitMsg> rows = m_messages.rows();
        for (const CanTransmitMsg& message : rows) {
            if (isCanTransmitMessagePredefined(message))
                continue;
            m_rebuildPending = true;
            removeCanTransmitMessage(message);
        }
    }
    setup->flushNodeEvents();
    refresh();
}

void CanTransmitTab::addSignal()
{
    const std::shared_ptr<SetupModel> setup = setupModel();
    const CanTransmitMsg message = currentMessage();
    // An open dialog blocks a second one, as m_dialog can track only one.
    if (!setup || !message || m_dialog)
        return;
    auto* const dialog = new AddCanTransmitSignalDialog(this, m_signals.traits().channels);
    m_dialog = dialog;
    if (gui::Button* const add = m_signalEditor->button(gui::AddSlot)) {
        // The dialog opens at the lower right corner of the Add button. The button's position is
        // relative to its parent, so the parent converts it to screen coordinates.
        const wxPoint corner = add->GetPosition() + wxPoint(add->GetSize().GetWidth() - 1, add->GetSize().GetHeight() - 1);
        dialog->SetPosition(add->GetParent()->ClientToScreen(corner));
    }
    const kelm::GuardedPtr<CanTransmitTab> self(this);
    const int result = gui::presentModal(*dialog);
    // The page may have been released while the dialog ran; it took the dialog down then.
    if (!self || !m_dialog)
        return;
    if (result != AddCanTransmitSignalDialog::OkId) {
        m_dialog->Destroy();
        m_dialog = nullptr;
        return;
    }
    // The choices are copied out while the dialog still exists.
    const bool special = dialog->isSpecialTypeChosen();
    const std::uint16_t type = dialog->specialType();
    const kelm::GuardedPtr<Channel> chosen = dialog->selectedChannel();
    // Read before the change, as the refresh can move the selection; without a current row it is
    // negative.
    const int below = currentRootIndex(signalGrid()).row();
    {
        const kelm::SetupUndoScope scope(*setup,
                                         kelm::translate(L"Add CAN transmit signal on %0").arg(m_portPanel->portName()));
        const CanTransmitSignal signal = createCanTransmitSignal(message, below);
        kelm::GuardedPtr<Channel> source;
        if (special) {
            setCanTransmitSignalType(signal, type);
            // A special value needs a channel only to be sent at all; a time source is the natural one.
            const kelm::RefCountedGuardedPtr<ChannelFilterModel> predefined =
                setup->channelFilterModel(ChannelFilterFlags::fromWord(PredefinedNumericFilter));
            if (predefined) {
                // The names are tried in this order and the first one found wins; if none exists,
                // the first channel of the filter is taken. With an empty filter the source stays
                // null and the signal keeps the one it was created with.
                for (const wchar_t* name : {L"Time", L"A0 Raw", L"A00 Raw"}) {
                    if (const kelm::GuardedPtr<UnifiedChannel> found = predefined->findByName(String(name))) {
                        source = kelm::GuardedPtr<Channel>(found.get());
                        break;
                    }
                }
                if (!source && predefined->rowCount() > 0)
                    if (const kelm::GuardedPtr<UnifiedChannel> first = predefined->channelAt(0))
                        source = kelm::GuardedPtr<Channel>(first.get());
            }
        } else {
            source = chosen;
        }
        // Set after the type, and through primaryOf(), so the signal refers to the primary channel
        // and not to the unified one the picker lists.
        if (source)
            setCanTransmitSignalSource(signal, primaryOf(source));
    }
    setup->flushNodeEvents();
    refresh();
    // The new signal sits under the row that was current: row 2 leads to row 3, and no current row
    // leads to row 0.
    makeCurrent(*signalGrid(), m_signals, below < 0 ? 0 : below + 1, 0);
    if (m_dialog)
        m_dialog->Destroy();
    m_dialog = nullptr;
}

void CanTransmitTab::deleteSignals()
{
    const std::shared_ptr<SetupModel> setup = setupModel();
    if (!setup)
        return;
    // This is a cell of the message grid, not of the signal grid: the rebuild can disturb the
    // current message, and the signal list depends on it.
    const kelm::ModelIndex cell = currentRootIndex(messageGrid());
    {
        const kelm::SetupUndoScope scope(*setup, kelm::translate(L"Delete CAN transmit signals"));
        for (const kelm::RCPtr<SetupItem>& item : selectedSignals()) {
            CanTransmitSignal signal(item);
            // Generated signals are read-only, so they are left out even when the selection
            // includes them.
            if (isCanTransmitSignalPredefined(signal))
                continue;
            m_rebuildPending = true;
            removeCanTransmitSignal(signal);
        }
    }
    setup->flushNodeEvents();
    refresh();
    restoreMessageCell(cell);
}

void CanTransmitTab::exportDbc()
{
    const std::shared_ptr<SetupModel> setup = setupModel();
    if (!setup)
        return;
    ExportCANSelection selection;
    // A negative port is raised to 0 before the cast, which would otherwise turn -1 into
    // 4294967295.
    selection.port = static_cast<std::uint32_t>(std::max(m_portPanel->currentPort(), 0));
    selection.direction = ExportCANSelection::Transmit;
    gui::exportCanSignalDatabase(this, *setup, selection);
}

// Gives an empty handle without a setup. It does not refresh the page itself; the node events
// bring the new row in with a later UI update.
CanTransmitMsg CanTransmitTab::addPresetMessage(const std::string& name, std::uint32_t identifier)
{
    const std::shared_ptr<SetupModel> setup = setupModel();
    if (!setup)
        return CanTransmitMsg();
    return addGpsPresetMessage(*setup, m_portPanel->currentPort(), name, identifier);
}

void CanTransmitTab::addGpsPreset()
{
    // Kept for the whole command: a message box may run events that close the setup.
    const std::shared_ptr<SetupModel> setup = setupModel();
    if (!setup || !setup->displayDefinition().hasUbloxGPS)
        return;
    // The presets ask back through the callback whether a name is taken, which is answered from
    // the rows now in the list.
    const GpsPresetResult result = addGpsPresets(*setup, m_portPanel->currentPort(), m_portPanel->portName(),
                                                 [this](const std::string& name) { return messageNameExists(name); });
    // On a name clash the user gets the warning and the command ends without a refresh of its own.
    if (!result.clash.empty()) {
        gui::msgbox::showWarningBox(gpsPresetClashText(result.clash), wxOK, this);
        return;
    }
    setup->flushNodeEvents();
    refresh();
}

// ---- hexadecimal identifiers ----

void CanTransmitTab::updateHexIds()
{
    const bool hex = AppMainFrame::mainFrameHexCanIds();
    m_hex->SetValue(hex);
    // Hexadecimal is the format without flags, and decimal needs its own flag. The reset redraws
    // the identifiers in the new format.
    m_messages.traits().canIdFlags = hex ? 0u : kelm::CanIdDecimal;
    m_messages.emitReset();
}

void CanTransmitTab::onHexToggled(bool on)
{
    AppMainFrame::setMainFrameHexCanIds(on);
    // Without a main frame nothing changed: the box shows the setting again.
    updateHexIds();
}
