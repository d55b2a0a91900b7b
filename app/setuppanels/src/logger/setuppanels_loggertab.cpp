/*
 * Shows the loggable channels with their rates, the logging triggers and the log setup commands,
 * and writes the user's changes into the setup. A change runs in an undo step on the setup; the
 * setup's events then come back through onSetupNodeEvent, which only marks work in m_idle, and the
 * next idle pass rebuilds the rows or refreshes the controls. m_updating is up while the page
 * fills its own controls, and m_estimating while it computes the data rate, so that neither counts
 * as a change by the user or the document.
 */
#include "logger/setuppanels_loggertab.h"

#include "dialogs/mainframe_newsetupitems.h"

#include "lists/channeleditors_channelpicker.h"
#include "helpids_tables.h"
#include "settings_usersettings.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"
#include "model/setup_setupmodel.h"

#include "storage_session.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "core/kelm_scopedflag.h"
#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_windowupdatelock.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_setupundoscope.h"

#include <wx/filename.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <utility>

namespace gui = kelm::gui::wx;
using kelm::String;

namespace {

// Header, sorting, resizable columns, typing finds a row.
constexpr int EditorOptions = gui::EditorHeader | gui::EditorSortProxy | gui::EditorTypeToFind | gui::EditorResizableColumns;
constexpr int MinimumColumnWidthDip = 120;
constexpr int PickerExtraWidth = 8;
// Sets the least width of the three pickers, measured in the page's font.
constexpr const wchar_t* PickerWidthSample = L"XXXXXXXXXXXXXXXXXXXXXXXXXXXX";
constexpr const wchar_t* LastFolderName = L"logsetup";
// Starts with a bar because it is appended to FileFilter. Only opening adds it; saving offers
// FileFilter alone.
constexpr const wchar_t* AllFilesFilter = L"|All Files (*.*)|*.*";

// One presenter shared by all logger tabs, empty until one is installed. It is created on first
// use, so it does not depend on the order of static initialisation.
LoggerTab::MenuPresenter& installedPresenter()
{
    static LoggerTab::MenuPresenter presenter;
    return presenter;
}

// An installed presenter replaces the native popup entirely. The caller's menu is a local object,
// so the presenter must not keep a reference to it.
void present(wxWindow& window, gui::MenuPopup& menu, const wxPoint& at)
{
    if (const LoggerTab::MenuPresenter& presenter = installedPresenter())
        presenter(window, menu, at);
    else
        window.PopupMenu(&menu, at);
}

// Null for a null setup and for one that is not a SetupModel.
std::shared_ptr<SetupModel> modelOf(const std::shared_ptr<Setup>& setup)
{
    return std::dynamic_pointer_cast<SetupModel>(setup);
}

} // namespace

// Returns the presenter that was installed before, so that the caller can put it back.
LoggerTab::MenuPresenter LoggerTab::setMenuPresenter(MenuPresenter presenter)
{
    return std::exchange(installedPresenter(), std::move(presenter));
}

// The controls have to exist before their state settings are registered, and the settings are
// loaded last so that saved positions replace the defaults set by build.
LoggerTab::LoggerTab(wxWindow* parent)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, gui::Panel::DefaultStyle, L"LoggerTab")
{
    build();
    m_settings.add(m_splitter->stateSetting(SplitterKey));
    m_settings.add(m_editor.stateSetting(ChannelsKey));
    m_settings.loadFromApp();
    // With wxWidgets' idle mode set to specified windows only, a window without this style gets no
    // idle events, and the pending work would never run.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_IDLE, &LoggerTab::onIdle, this);
}

LoggerTab::~LoggerTab()
{
    // The listener goes first, so that no setup event reaches the page while it is being taken
    // apart.
    if (m_listened)
        m_listened->removeListener(this);
    // Saved while the splitter and the grid still exist; the base class destroys the child windows
    // after this body.
    m_settings.saveToApp();
    m_editor.closeEditor(kelm::CloseEditorAction::Cancel);
    // m_rows is a member and dies before the child windows do, so the grid has to let go of it
    // here.
    m_editor.setModel(nullptr);
}

void LoggerTab::build()
{
    m_splitter = new gui::Splitter(this);
    wxWindow* const channels = buildChannelPanel(m_splitter);
    auto* const empty = new gui::Panel(m_splitter);
    m_splitter->split(channels, empty, 1);
    // The channel panel starts as wide as its controls want; the saved state may move it.
    m_splitter->setSashPositions(channels->GetBestSize().GetWidth(), -1);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_splitter, 1, wxEXPAND);
    SetSizer(sizer);
}

// Creates the controls, lays them out from top to bottom and connects the handlers last, so
// nothing done to a control during construction runs a command.
wxWindow* LoggerTab::buildChannelPanel(wxWindow* parent)
{
    const auto& ids = app::helpIds().LoggerTab;
    const int padding = gui::dpiScale(this, 5);
    auto* const panel = new gui::Panel(parent);

    wxBoxSizer* const gridSizer = m_editor.createGrid(panel, EditorOptions);
    gui::AbstractModelGrid* const grid = m_editor.grid();
    grid->setMinColWidth(static_cast<float>(gui::dpiScale(this, MinimumColumnWidthDip)));
    grid->setGridLineWidth(1);
    grid->setAlternateRowColour(gui::parseSmartColour(L"Preferences/AltRowColour"));
    grid->setSelectionMode(kelm::gui::SelectionMode::Extended);
    m_editor.setModel(&m_rows);
    m_editor.setCellRenderer(gui::gridRendererOf(m_rows.createRenderer()));
    gui::AssignHelpId(*ids.channelsGrid, grid);
    sizeColumns();

    auto* const triggers = new gui::LabelDivider(panel, kelm::translate(L"Triggering"));
    gui::AssignHelpId(*ids.triggerBox, triggers);
    m_logAlways = new gui::CheckBox(panel, kelm::translate(L"Log Always"));
    m_loopLogging = new gui::CheckBox(panel, kelm::translate(L"Loop Logging"));
    gui::AssignHelpId(*ids.triggerLogAlways, m_logAlways);
    gui::AssignHelpId(*ids.loopLogging, m_loopLogging);
    const int pickerWidth = GetTextExtent(PickerWidthSample).GetWidth() + PickerExtraWidth;
    const auto picker = [&](const kelm::HelpIdData& id) {
        auto* const made = new ChannelPicker(panel);
        made->SetMinSize(wxSize(pickerWidth, -1));
        gui::AssignHelpId(id, made);
        return made;
    };
    const auto label = [&](const wchar_t* text, const kelm::HelpIdData& id) {
        auto* const made = new gui::Label(panel, kelm::translate(text));
        gui::AssignHelpId(id, made);
        return made;
    };
    m_single = picker(*ids.triggerSingleChannel);
    m_start = picker(*ids.triggerChannelStart);
    m_stop = picker(*ids.triggerChannelStop);
    auto* const bag = new wxGridBagSizer(padding, padding);
    bag->Add(m_logAlways, wxGBPosition(0, 0));
    bag->Add(m_loopLogging, wxGBPosition(0, 1));
    // Rows 1 and 3 hold only spacers, which set the check boxes, the single trigger and the start
    // and stop pair apart.
    bag->Add(0, padding, wxGBPosition(1, 0));
    bag->Add(label(L"On/Off Trigger", *ids.triggerSingleLabel), wxGBPosition(2, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    bag->Add(m_single, wxGBPosition(2, 1), wxDefaultSpan, wxEXPAND);
    bag->Add(0, padding, wxGBPosition(3, 0));
    bag->Add(label(L"Start Trigger", *ids.triggerLabelStart), wxGBPosition(4, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    bag->Add(m_start, wxGBPosition(4, 1), wxDefaultSpan, wxEXPAND);
    bag->Add(label(L"Stop Trigger", *ids.triggerLabelStop), wxGBPosition(5, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    bag->Add(m_stop, wxGBPosition(5, 1), wxDefaultSpan, wxEXPAND);
    // The picker column takes the spare width; the labels keep theirs.
    bag->AddGrowableCol(1);

    auto* const files = new gui::LabelDivider(panel, kelm::translate(L"Log Setup"));
    gui::AssignHelpId(*ids.logSetupBox, files);
    const auto button = [&](const char* icon, const wchar_t* text, const kelm::HelpIdData& id) {
        auto* const made = new gui::Button(panel, gui::findIcon(icon), kelm::translate(text));
        gui::AssignHelpId(id, made);
        return made;
    };
    gui::Button* const save = button("save.png", L"Save", *ids.logSetupSave);
    gui::Button* const load = button("folder-open.png", L"Load", *ids.logSetupLoad);
    gui::Button* const merge = button("plus.png", L"Merge", *ids.logSetupMerge);
    gui::Button* const clear = button("delete.png", L"Clear", *ids.logSetupClear);
    auto* const buttons = new wxBoxSizer(wxHORIZONTAL);
    for (gui::Button* const each : {save, load, merge, clear})
        buttons->Add(each, 0, wxRIGHT, padding);

    auto* const runTimePanel = new gui::Panel(panel);
    m_runTime = new gui::Label(runTimePanel, kelm::translate(L"Run Time"));
    gui::AssignHelpId(*ids.runTimeLabel, m_runTime);
    auto* const runTimeSizer = new wxBoxSizer(wxHORIZONTAL);
    runTimeSizer->Add(m_runTime, 1, wxALIGN_CENTER_VERTICAL | wxALL, padding);
    runTimePanel->SetSizer(runTimeSizer);

    m_warning = new gui::IconLabel(panel, gui::findIcon("warning.png"),
                                   kelm::translate(L"The attached display does not support logging"));
    // Stays hidden until setLoggingSupported is called with false.
    m_warning->Hide();

    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    // The grid alone has a proportion, so it takes all the extra height.
    sizer->Add(gridSizer, 1, wxEXPAND | wxALL, padding);
    sizer->Add(triggers, 0, wxEXPAND | wxLEFT | wxRIGHT, padding);
    sizer->Add(bag, 0, wxEXPAND | wxALL, padding);
    sizer->Add(files, 0, wxEXPAND | wxLEFT | wxRIGHT, padding);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, padding);
    sizer->Add(runTimePanel, 0, wxEXPAND);
    sizer->Add(m_warning, 0, wxEXPAND | wxALL, padding);
    panel->SetSizer(sizer);

    m_logAlways->toggled.connect(this, [this](bool on) { setLogAlways(on); });
    m_loopLogging->toggled.connect(this, [this](bool on) { setLoopLogging(on); });
    // The signal's channel is not used: the trigger is stored as a setup item, which the picker
    // supplies.
    m_single->channelChanged.connect(this, [this](const kelm::GuardedPtr<Channel>&) {
        setTrigger(LoggerSetup::SingleTrigger, m_single->channelItem());
    });
    m_start->channelChanged.connect(this, [this](const kelm::GuardedPtr<Channel>&) {
        setTrigger(LoggerSetup::StartTrigger, m_start->channelItem());
    });
    m_stop->channelChanged.connect(this, [this](const kelm::GuardedPtr<Channel>&) {
        setTrigger(LoggerSetup::StopTrigger, m_stop->channelItem());
    });
    save->clicked.connect(this, [this] { saveLogSetup(); });
    load->clicked.connect(this, [this] { loadLogSetup(); });
    merge->clicked.connect(this, [this] { mergeLogSetup(); });
    clear->clicked.connect(this, [this] { clearRates(); });
    grid->cellClicked.connect(this, [this](const kelm::ModelIndex& index) { onItemClicked(index); });
    grid->contextMenuAt.connect(this, [this, grid](const kelm::ModelIndex&, wxPoint at) {
        // From the keyboard the event has no place: the mouse's then.
        const wxPoint screen = at == wxDefaultPosition ? wxGetMousePosition() : at;
        // showRateMenu expects client coordinates of the viewport, as the click and key paths
        // supply them.
        showRateMenu(grid->viewport()->ScreenToClient(screen));
    });
    // The two handlers belong together: the key press only sets m_enterPressed, and the release
    // opens the menu.
    grid->viewport()->Bind(wxEVT_KEY_DOWN, &LoggerTab::onGridKeyDown, this);
    grid->viewport()->Bind(wxEVT_KEY_UP, &LoggerTab::onGridKeyUp, this);
    return panel;
}

// Each column gets the width of its sample text in the grid's own font, so the widths follow the
// font and not the channels of the current setup.
void LoggerTab::sizeColumns()
{
    gui::AbstractModelGrid* const grid = m_editor.grid();
    for (int column = 0; column < LoggerChannelModelTraits::RateColumn + 1; ++column) {
        const int width = gui::sampledColumnWidth(
            {LoggerChannelModelTraits::widthSample(column), LoggerChannelModelTraits::defaultWidth(column)},
            [grid](const String& text) { return grid->GetTextExtent(text).GetWidth(); });
        grid->setColWidth(column, static_cast<float>(width));
    }
}

void LoggerTab::setLoggingSupported(bool supported)
{
    m_loggingSupported = supported;
    m_warning->Show(!supported);
    // Showing or hiding the warning changes the space its panel needs, so each parent is laid out
    // in turn, up to and including the top-level window.
    for (wxWindow* window = m_warning->GetParent(); window != nullptr; window = window->GetParent()) {
        window->Layout();
        if (window->IsTopLevel())
            break;
    }
}

// Takes the page off the old setup completely before the new one is attached: editor, listener,
// rows, pickers and pending marks. A null setup leaves the page empty.
void LoggerTab::setSetup(std::shared_ptr<Setup> setup)
{
    AppPanel::setSetup(setup);
    // Closed before the rows are cleared, because the editor belongs to one of them.
    m_editor.closeEditor(kelm::CloseEditorAction::Cancel);
    if (m_listened) {
        m_listened->removeListener(this);
        m_listened = nullptr;
    }
    m_rows.rows().clear();
    m_rows.emitReset();
    for (ChannelPicker* const picker : {m_single, m_start, m_stop}) {
        // Emptying a picker may report a changed channel, which must not be written to a setup as
        // a removed trigger.
        const kelm::ScopedFlag updating(m_updating);
        picker->setModel({});
        picker->clearChannel();
    }
    // Marks left by the old setup's events would otherwise cause a pass over the new one.
    m_idle = {};
    // A setup of kind 2 is treated as none here, although the base class has already received it.
    if (setup && setup->setupKind() == 2)
        setup = nullptr;
    m_setup = setup;
    m_logger.reset(modelOf(setup));
    if (m_setup && m_setup->displayDefinition().hasLogging) {
        // The item itself is kept, so that the listener is later removed from the same item it was
        // added to. Without logging the page does not listen at all.
        m_listened = m_setup->rootItem();
        if (m_listened)
            m_listened->addListener(this);
        const auto triggers = m_setup->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::NumericOutput));
        for (ChannelPicker* const picker : {m_single, m_start, m_stop})
            picker->setModel(triggers);
    }
    // Done at once instead of waiting for an idle pass. The rows come first, so that the refresh
    // works beside the new list.
    rebuildRows();
    refresh();
}

// Replaces all rows and finds the current one again by its channel, since its number may change: a
// channel on row 4 is selected on row 5 after one was inserted above it. A selection of several
// rows shrinks to that single cell.
void LoggerTab::rebuildRows()
{
    ++m_rebuilds;
    gui::AbstractModelGrid* const grid = m_editor.grid();
    // Held to the end of the function, so the grid does not show the moment without rows or
    // selection. A grid that is already frozen is left to whoever froze it.
    std::optional<gui::WindowUpdateLock> frozen;
    if (!grid->IsFrozen())
        frozen.emplace(grid);
    kelm::GuardedPtr<Channel> currentChannel;
    int currentColumn = -1;
    // The root selection counts rows in m_rows, independent of how the grid is sorted, so its row
    // can index the model directly.
    const kelm::ModelIndex currentIndex = m_editor.rootSelection().current();
    // setSetup may have emptied the rows already, so the index is checked against the present
    // count.
    if (currentIndex.isValid() && currentIndex.row() < m_rows.rowCount()) {
        currentChannel = m_rows.rowAt(currentIndex.row()).channel();
        currentColumn = currentIndex.column();
    }
    // The edit is dropped, since its row is about to be replaced.
    m_editor.closeEditor(kelm::CloseEditorAction::Cancel);

    std::vector<LoggerChannel> rows = m_setup ? setuppanels::collectLoggerRows(*m_setup) : std::vector<LoggerChannel>{};
    m_rows.rows() = std::move(rows);
    m_rows.emitReset();

    int found = -1;
    // Without a remembered channel the loop does not run, and the selection is cleared just as for
    // a channel that has gone.
    for (int row = 0; currentChannel && row < m_rows.rowCount(); ++row) {
        if (m_rows.rowAt(row).channel().get() == currentChannel.get()) {
            found = row;
            break;
        }
    }
    if (found < 0) {
        grid->clearSelection();
        return;
    }
    const kelm::ModelIndex sourceIndex(found, std::max(currentColumn, 0));
    kelm::ModelSelection selection(sourceIndex);
    // The index is in terms of m_rows, so the grid is given the model with it and finds the sorted
    // row itself.
    grid->setSelectionFromModel(selection, &m_rows);
}

void LoggerTab::refresh()
{
    ++m_refreshes;
    {
        // Covers only the filling of the controls; it is down again before the run time is
        // computed.
        const kelm::ScopedFlag updating(m_updating);
        // Without a setup, or for a display without logging, both boxes are cleared and all
        // pickers emptied.
        const bool active = m_setup && m_setup->displayDefinition().hasLogging;
        m_logAlways->SetValue(active && m_logger.logAlways());
        m_loopLogging->SetValue(active && m_logger.loopLogging());
        const std::pair<ChannelPicker*, std::uint16_t> pickers[] = {
            {m_single, LoggerSetup::SingleTrigger}, {m_start, LoggerSetup::StartTrigger}, {m_stop, LoggerSetup::StopTrigger}};
        for (const auto& [picker, id] : pickers) {
            const kelm::RCPtr<SetupItem> item = active ? m_logger.trigger(id) : nullptr;
            if (item)
                picker->setChannelFromItem(item);
            else
                picker->clearChannel();
        }
    }
    updateRunTime();
}

// Gives 0 without a setup or without logging, which the run-time line shows as zeros. The inner
// block lowers m_estimating as soon as the estimate's events have been delivered.
std::int64_t LoggerTab::dataRate()
{
    if (!m_setup || !m_setup->displayDefinition().hasLogging)
        return 0;
    std::int64_t rate = 0;
    {
        const kelm::ScopedFlag estimating(m_estimating);
        rate = setuppanels::estimateDataRate(*m_setup);
        // Delivered while the flag still stands, so the page ignores its own estimate.
        m_setup->flushNodeEvents();
    }
    return rate;
}

void LoggerTab::updateRunTime()
{
    m_runTime->SetLabel(setuppanels::runTimeText(dataRate()));
}

// Rows of m_rows, whatever the grid's sorting. Numbers outside the model are dropped, so callers
// can pass each one to rowAt.
std::vector<int> LoggerTab::selectedRows() const
{
    std::vector<int> rows;
    for (const int row : m_editor.rootSelection().sortedRows()) {
        if (row >= 0 && row < m_rows.rowCount())
            rows.push_back(row);
    }
    return rows;
}

// The point is in client coordinates of the viewport. The menu lives only in this call, so the
// popup has to be finished when present returns.
void LoggerTab::showRateMenu(const wxPoint& at)
{
    gui::MenuPopup menu;
    for (const LogRateEntry& entry : setuppanels::rateMenuEntries()) {
        // Each entry's function captures its own code by value, since the loop variable is gone
        // when the user chooses.
        const auto code = static_cast<LogRate>(entry.code);
        menu.append(entry.text, [this, code] { setSelectedRates(code); });
    }
    present(*m_editor.grid()->viewport(), menu, at);
}

void LoggerTab::onItemClicked(const kelm::ModelIndex& index)
{
    // Only the rate column opens the menu; a click on a channel name just selects.
    if (!index.isValid() || index.column() != LoggerChannelModelTraits::RateColumn)
        return;
    gui::AbstractModelGrid* const grid = m_editor.grid();
    const wxPoint at = setuppanels::clickMenuPoint(grid->cellRectInView(index.row(), index.column()));
    // The menu opens from a posted message, after the grid's click handler has returned. The page
    // may be destroyed in between, so the message holds a guarded pointer and checks it.
    const kelm::GuardedPtr<LoggerTab> self(this);
    kelm::MessageDelegateServer::instance().post(kelm::makeMessageDelegate([self, at] {
        if (self)
            self->showRateMenu(at);
    }));
}

// ignoringControls has to be true without a setup, because m_setup is dereferenced right after it;
// the other commands that use it rely on the same.
void LoggerTab::setSelectedRates(LogRate code)
{
    if (ignoringControls())
        return;
    const std::vector<int> selected = selectedRows();
    // One step around the loop, so that a single undo takes back the rates of all selected rows.
    const kelm::SetupUndoScope scope(*m_setup, kelm::translate(L"Set channel log rates"));
    for (const int row : selected)
        m_rows.rowAt(row).setRate(code);
}

void LoggerTab::setLogAlways(bool on)
{
    if (ignoringControls())
        return;
    const kelm::SetupUndoScope scope(*m_setup, kelm::translate(L"Set Log Always"));
    m_logger.setLogAlways(on);
}

void LoggerTab::setLoopLogging(bool on)
{
    if (ignoringControls())
        return;
    const kelm::SetupUndoScope scope(*m_setup, kelm::translate(L"Set Loop Logging"));
    m_logger.setLoopLogging(on);
}

// names is indexed with referenceId - 1, so the ids must run from 1 to 3 in the order single,
// start, stop; id 2 takes the start text. Other ids are turned away before the lookup and before a
// step is opened.
void LoggerTab::setTrigger(std::uint16_t referenceId, const kelm::RCPtr<SetupItem>& item)
{
    if (ignoringControls())
        return;
    const wchar_t* const names[] = {L"Set single log trigger channel", L"Set start log trigger channel",
                                    L"Set stop log trigger channel"};
    if (referenceId < LoggerSetup::SingleTrigger || referenceId > LoggerSetup::StopTrigger)
        return;
    const kelm::SetupUndoScope scope(*m_setup, kelm::translate(names[referenceId - 1]));
    m_logger.setTrigger(referenceId, item);
}

void LoggerTab::clearRates()
{
    if (ignoringControls())
        return;
    // Clears every row, selected or not, and leaves the triggers and check boxes as they are.
    const kelm::SetupUndoScope scope(*m_setup, kelm::translate(L"Clear log setup"));
    for (const LoggerChannel& row : m_rows.rows())
        row.setRate(NotLogged);
}

bool LoggerTab::anyRowLogged() const
{
    return setuppanels::anyRowLogged(m_rows.rows());
}

void LoggerTab::checkLogSetupFile(OB5_Item root)
{
    setuppanels::checkLogSetupFile(root);
}

// On cancel it returns false and leaves both path and the remembered folder unchanged. Saving,
// loading and merging share one folder entry.
bool LoggerTab::chooseFile(String& path, const String& title, const String& wildcard, long style)
{
    UserSettings& settings = UserSettings::instance();
    gui::FileDialogOptions options;
    options.title = title;
    options.wildcard = wildcard;
    options.style = style;
    options.directory = settings.getLastFolder(LastFolderName);
    if (!gui::runFileDialog(options, this) || options.path.empty())
        return false;
    path = options.path;
    settings.setLastFolder(LastFolderName, wxFileName(options.path).GetPath());
    return true;
}

// Catches only exceptions derived from std::exception, and runs the command before it returns, so
// commands may capture local variables by reference.
void LoggerTab::reportingErrors(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& error) {
        gui::msgbox::showErrorBox(String::fromUtf8(error.what()), this);
    }
}

void LoggerTab::saveLogSetup()
{
    if (!m_setup)
        return;
    // Tested before a file is chosen, because a file without outputs would be refused by
    // checkLogSetupFile when loaded.
    if (!anyRowLogged()) {
        const String text = kelm::translate(L"Current log setup does not log any outputs.");
        // With message boxes suppressed the text is recorded and nothing waits for an answer.
        if (gui::msgbox::messageBoxSuppression() > 0)
            gui::msgbox::setLastErrorText(text);
        else
            gui::msgbox::AppMessageBox(text, wxOK | wxICON_WARNING, this);
        return;
    }
    reportingErrors([this] {
        String path;
        if (!chooseFile(path, kelm::translate(L"Save Log Setup"), FileFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT))
            return;
        // A new session has no logger item, as writeLogSetup needs. The chosen file comes into
        // play only at saveToFile, so an error while the items are written does not touch it.
        Obsidia5::Session session;
        setuppanels::writeLogSetup(OB5_getRoot(session.handle()), m_rows.rows());
        if (session.saveToFile(path.ToStdWstring()) != OB5_OK)
            throw kelm::Exception(String::fromUtf8(session.lastErrorString()));
    });
}

// Loading clears every rate first. If channels A and B are logged and the file names only B, A
// ends up unlogged.
void LoggerTab::loadLogSetup()
{
    applyLogSetupFile(kelm::translate(L"Load Log Setup"), kelm::translate(L"Load log setup"), true);
}

// Merging clears nothing: with the same file, A keeps its rate and B takes the one from the file.
void LoggerTab::mergeLogSetup()
{
    applyLogSetupFile(kelm::translate(L"Merge Log Setup"), kelm::translate(L"Merge log setup"), false);
}

void LoggerTab::applyLogSetupFile(const String& title, const String& undoText, bool clearFirst)
{
    if (!m_setup)
        return;
    reportingErrors([&] {
        String path;
        if (!chooseFile(path, title, String(FileFilter) + AllFilesFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST))
            return;
        Obsidia5::Session session;
        // location holds a bare pointer into this string, so the string needs a name of its own
        // and must outlive the call to open.
        const std::wstring file = path.ToStdWstring();
        Obsidia5::StorageLocation location{};
        location.kind = OB5_LOCATION_FILE;
        location.pointer = file.c_str();
        if (session.open(location) != OB5_OK)
            throw kelm::Exception(String::fromUtf8(session.lastErrorString()));
        const OB5_Item root = OB5_getRoot(session.handle());
        // The file is checked and read completely before the undo step opens, so a file that is
        // refused leaves the setup alone.
        checkLogSetupFile(root);
        const std::vector<setuppanels::LogSetupEntry> entries = setuppanels::readLogSetup(root);
        kelm::SetupUndoScope scope(*m_setup, undoText);
        try {
            if (clearFirst) {
                for (const LoggerChannel& row : m_rows.rows())
                    row.setRate(NotLogged);
            }
            setuppanels::applyLogSetup(m_rows.rows(), entries);
        } catch (...) {
            // Never half-loaded: what the step wrote so far is taken back.
            scope.cancel();
            // Passed on to reportingErrors, which shows the message.
            throw;
        }
    });
}

// Nothing is rebuilt here, because events may come in bursts or in the middle of a change; many
// events end in one idle pass. updating() tells whether the row model itself was busy at that
// moment.
void LoggerTab::onSetupNodeEvent(const SetupNodeEvent& event)
{
    m_idle.onEvent(event.flags(), m_estimating, m_rows.traits().updating());
}

void LoggerTab::onIdle(wxIdleEvent& event)
{
    // Lets other handlers see the idle event too.
    event.Skip();
    processPending();
}

// Rebuilds before it refreshes, and does nothing when no marks are set, so it can run on every
// idle event.
void LoggerTab::processPending()
{
    if (m_idle.rebuildPending) {
        // Cleared before the rebuild, so that an event arriving meanwhile can ask for another.
        m_idle.rebuildPending = false;
        rebuildRows();
    }
    if (!m_idle.refreshPending)
        return;
    gui::AbstractModelGrid* const grid = m_editor.grid();
    bool reopen = false;
    // An editor open while the model was busy stays open and is not committed. After a rebuild
    // there is usually none left, as rebuildRows cancels it.
    if (!m_idle.modelBusyAtEvent && grid->editor() != nullptr) {
        reopen = true;
        // Committed and not cancelled, so that what the user has typed so far is kept.
        m_editor.closeEditor(kelm::CloseEditorAction::Commit);
    }
    m_rows.emitReset();
    refresh();
    // Cleared after the refresh, so a mark set by the commit above, which the refresh has already
    // taken in, starts no second pass.
    m_idle.refreshPending = false;
    if (reopen)
        grid->editCurrent(0);
}

void LoggerTab::onGridKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Enter is not skipped, so the grid does not act on it as well. The menu waits for the
    // release.
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        m_enterPressed = true;
        return;
    }
    // Escape shrinks the selection to its first row and keeps the current column: with rows 3, 5
    // and 8 selected and column 1 current, cell (3, 1) remains. Without a selection the key is
    // passed on.
    if (key == WXK_ESCAPE) {
        gui::AbstractModelGrid* const grid = m_editor.grid();
        const kelm::ModelSelection& selection = grid->selection();
        const std::vector<int> rows = selection.sortedRows();
        if (!rows.empty()) {
            grid->setSelection(kelm::ModelSelection(kelm::ModelIndex(rows.front(), std::max(selection.current().column(), 0))));
            return;
        }
    }
    event.Skip();
}

void LoggerTab::onGridKeyUp(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // A release counts only after a press seen here. Enter pressed in another window and released
    // over the grid opens nothing.
    if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || !m_enterPressed) {
        event.Skip();
        return;
    }
    // Reset before the menu opens, since the menu handles keys of its own while it is up.
    m_enterPressed = false;
    gui::AbstractModelGrid* const grid = m_editor.grid();
    // These are the grid's own row numbers in sorted order, which cellRectInView needs, unlike the
    // model rows of selectedRows.
    const std::vector<int> rows = grid->selection().sortedRows();
    const std::optional<wxPoint> at =
        setuppanels::keyMenuPoint(!rows.empty(), rows.empty() ? wxRect() : grid->cellRectInView(rows.front(), LoggerChannelModelTraits::RateColumn),
                                  wxRect(grid->viewport()->GetClientSize()));
    // Nothing was selected, so there is no cell to open the menu at.
    if (!at) {
        event.Skip();
        return;
    }
    showRateMenu(*at);
}
