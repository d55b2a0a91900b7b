/*
 * Builds the receive page of the CAN settings: port controls, message layout, two signal lists and
 * a properties form, laid out in three nested splitters. The lists are models behind filtering
 * proxies, filled by rebuildLists from the channels of the current port. A selection in the
 * signals grid leads to updateCurrentSignal, which feeds the message view and the multiplexor
 * selector, and to updatePropertiesForm, which merges the properties of the selected rows. Setup
 * events and channel list changes mostly set flags, and refresh does the work on a later UI
 * update. Models, checks and listeners point into the setup, so setSetup and the destructor detach
 * them in a fixed order.
 */
#include "receive/can_receivetab.h"

#include "import/can_importdbcdialog.h"
#include "import/can_importobdiidialog.h"
#include "layout/can_messageview.h"
#include "ports/can_portpanel.h"
#include "receive/can_receiveproperties.h"
#include "receive/can_receivetabrules.h"

#include "frame/mainframe_appmainframe.h"
#include "helpids_tables.h"
#include "settings_usersettings.h"

#include "can/setup_canportsettings.h"
#include "can/setup_vivurm800.h"
#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channel.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_narrowcast.h"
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
#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/layout/kelm_gui_wx_splitterlayout.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/properties/kelm_gui_wx_propertyform.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "model/kelm_propertymerger.h"
#include "model/kelm_setupundoscope.h"

#include <wx/dialog.h>
#include <wx/sizer.h>

#include <optional>

namespace gui = kelm::gui::wx;
using kelm::String;

namespace {

// Orientation argument of SplitterLayout::split: the form sits beside the rest of the page, while
// the lists sit below the port settings and message layout.
constexpr int SideBySide = 1;
constexpr int Stacked = 0;
// Unscaled width; setUpListEditor passes it through dpiScale before the grid gets it.
constexpr int MinimumColumnWidth = 48;
// These keys name entries in the user settings. Renaming one makes the page ignore the layout a
// user has already stored under the old name.
constexpr const wchar_t* OuterKey = L"CanReceiveTab/splitter/outer";
constexpr const wchar_t* MainKey = L"CanReceiveTab/splitter/main";
constexpr const wchar_t* TopKey = L"CanReceiveTab/splitter/top";
constexpr const wchar_t* HexKey = L"CanReceiveTab/hex";
// The signals list gets add and remove buttons; the OBDII list below has neither, so code that
// asks an editor for a button must cope with null.
constexpr int SignalsEditorOptions = gui::EditorAddButton | gui::EditorRemoveButton | gui::EditorHeader |
                                     gui::EditorSortProxy | gui::EditorResizableColumns | gui::EditorNoMoves;
constexpr int ObdiiEditorOptions = gui::EditorHeader | gui::EditorSortProxy | gui::EditorResizableColumns;

void storeState(const wchar_t* key, const String& state)
{
    UserSettings::instance().setValue(key, kelm::Variant(state));
}

// Gives an empty string when nothing is stored under the key, because that is the default handed
// to value().
String storedState(const wchar_t* key)
{
    return UserSettings::instance().value(key, kelm::Variant(String())).toString();
}

} // namespace

// The order matters: the build functions create the controls and grids, then the models are
// attached to those grids, then the signals are connected, and only then is the stored layout
// loaded. The page starts without a setup, and setSetup fills it later.
CanReceiveTab::CanReceiveTab(wxWindow* parent)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, gui::Panel::DefaultStyle, PanelName),
      m_unitSystem(kelm::units::makeUnitSystem())
{
    // Runs for each page that is created; repeated calls are harmless because the installation
    // happens once.
    installCanPropertyEditors();
    m_outerSplitter = new gui::SplitterLayout(this);
    m_mainSplitter = new gui::SplitterLayout(this);
    m_topSplitter = new gui::SplitterLayout(this);

    wxWindow* const settings = buildPortSettings(this);
    wxWindow* const layout = buildMessageLayout(this);
    wxWindow* const lists = buildLists(this);
    auto* const form = new gui::PropertyForm(this);
    m_form = form;
    gui::AssignHelpId(*app::helpIds().CanReceiveTab.propertiesForm, form);

    m_topSplitter->split(settings, layout);
    m_topSplitter->setSashPositions(gui::dpiScale(this, 200), -1);
    m_mainSplitter->split(m_topSplitter, lists, Stacked);
    m_mainSplitter->setSashPositions(gui::dpiScale(this, 400), -1);
    m_outerSplitter->split(m_mainSplitter, form, SideBySide);
    m_outerSplitter->setSashPositions(gui::dpiScale(this, 1200), -1);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_outerSplitter, 1, wxEXPAND | wxALL, gui::standardPadding());
    SetSizer(sizer);

    // The models with their hiding proxies: a predefined row is hidden while hiding is on.
    m_signals.traits().checks = nullptr;
    // The filter answers true for a row to hide, and onShowPredefinedToggled switches the whole
    // proxy on or off. The row check comes first because rowAt must not be asked for a row the
    // source model no longer has.
    m_signalsProxy.setFilter([this](kelm::Model*, int row) {
        return m_signals.isValidRow(row) && m_signals.rowAt(row).isPredefined();
    });
    m_obdiiProxy.setFilter([this](kelm::Model*, int row) {
        return m_obdii.isValidRow(row) && m_obdii.rowAt(row).isPredefined();
    });
    m_signals.setPortKind(CanSignalsModel::ClassicPort);
    m_signalsProxy.setSourceModel(&m_signals);
    m_obdiiProxy.setSourceModel(&m_obdii);
    m_signalsEditor.setModel(&m_signalsProxy);
    // The renderer and the editor factory refer to the model members of this page, not to copies.
    // That is why the destructor takes the factories and models off the editors before the members
    // go.
    m_signalsEditor.setCellRenderer(gui::GridCellRendererPtr(new gui::ModelTraitsRenderer(m_signals)));
    m_signalsEditor.setEditorFactory(&m_signals);
    m_obdiiEditor.setModel(&m_obdiiProxy);
    m_obdiiEditor.setCellRenderer(gui::GridCellRendererPtr(new gui::ModelTraitsRenderer(m_obdii)));
    m_obdiiEditor.setEditorFactory(&m_obdii);
    // Default widths go on first; the editor states loaded further down come later and so have the
    // last word.
    m_signals.traits().applyColumnWidths(*m_signalsEditor.grid());
    m_obdii.traits().applyColumnWidths(*m_obdiiEditor.grid());

    // Connections.
    m_portPanel->portChanged.connect(this, [this](int) { onPortChanged(); });
    m_messageView->signalClicked.connect(this, [this](int index) { onMessageSignalClicked(index); });
    // The current signal is updated before the form, so the message view and selector already
    // match the new selection when the properties are rebuilt. The destructor disconnects this
    // handler by receiver before it takes the models away.
    m_signalsEditor.grid()->selectionChanged.connect(this, [this](const kelm::ModelSelection&) {
        updateCurrentSignal();
        updatePropertiesForm();
    });
    m_showPredefined->toggled.connect(this, [this](bool) { onShowPredefinedToggled(); });
    m_hex->toggled.connect(this, [this](bool on) { onHexToggled(on); });
    m_multiplexor->valueChanged.connect(this, [this](std::uint32_t) { onMultiplexorChosen(); });
    m_statusEdit->canIdChanged.connect(this, [this](kelm::CanId id) { onStatusTxIdChanged(id); });
    m_monitorAny->toggled.connect(this, [this](bool on) { onMonitorAnyToggled(on); });
    m_monitorAll->toggled.connect(this, [this](bool on) { onMonitorAllUsedToggled(on); });
    m_timeoutEdit->editingFinished.connect(this, [this](const String& text) { onTimeoutEdited(text); });
    m_timeoutReset->clicked.connect(this, [this] { onTimeoutReset(); });
    // The loop index is captured by value, so each button reports its own number: 0 for Off, 1 for
    // Set 1 and 2 for Set 3.
    for (int radio = 0; radio < 3; ++radio)
        m_m800Radios[radio]->clicked.connect(this, [this, radio] { onM800RadioChosen(radio); });
    m_m800IdEdit->canIdChanged.connect(this, [this](kelm::CanId id) { onM800IdChanged(id); });
    m_maskEnabled->toggled.connect(this, [this](bool on) { onMaskEnabledToggled(on); });
    m_maskEdit->canIdChanged.connect(this, [this](kelm::CanId) { writeAddressMask(); });

    // The persisted layout.
    m_layout.add(m_outerSplitter->stateSetting(OuterKey));
    m_layout.add(m_mainSplitter->stateSetting(MainKey));
    m_layout.add(m_topSplitter->stateSetting(TopKey));
    m_layout.add(std::make_shared<gui::SettingsPropertyCheckBox>(m_hex, HexKey));
    m_layout.add(m_signalsEditor.stateSetting(SignalsStateKey));
    m_layout.add(m_obdiiEditor.stateSetting(ObdiiSignalsStateKey));
    m_layout.load(UserSettings::instance());

    // Follows the layout load on purpose: whatever the load put into the check box, it ends up
    // showing the main frame's hexadecimal setting, and the model's identifier flags are brought
    // in line with it.
    updateHexDisplay();
    // UI update events are the clock of the deferred refresh. The extra style below keeps them,
    // and idle events, coming to this window even when the application limits them to windows that
    // ask for them; without them pending changes would stay unshown.
    Bind(wxEVT_UPDATE_UI, &CanReceiveTab::onUpdateUI, this);
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE | wxWS_EX_PROCESS_UI_UPDATES);
    // Called by hand once so that the proxies match the check box's initial state without waiting
    // for a click.
    onShowPredefinedToggled();
    // No setup yet: the rows that need one stay hidden.
    m_statusLabel->Hide();
    m_statusEdit->Hide();
    updatePortVisibility();
}

// Takes things apart from the outside in. The listener goes first so no setup event arrives
// halfway, and the layout is saved while the grids still have their models and columns.
// Connections are cut before the models are removed, since removing them may change the selection
// and would otherwise run the handlers on a half-dismantled page.
CanReceiveTab::~CanReceiveTab()
{
    if (m_listened)
        m_listened->removeListener(this);
    m_listened = nullptr;
    m_layout.save(UserSettings::instance());
    for (kelm::SignalConnection& connection : m_channelConnections)
        connection.disconnect();
    m_channelConnections.clear();
    m_signalsEditor.grid()->selectionChanged.disconnectReceiver(this);
    // The form holds a pointer to m_properties, so it lets go before the properties are cleared.
    m_form->setModel(nullptr);
    m_properties.clear();
    m_signalsEditor.setEditorFactory(nullptr);
    m_obdiiEditor.setEditorFactory(nullptr);
    m_signalsEditor.setModel(nullptr);
    m_obdiiEditor.setModel(nullptr);
    m_signalsProxy.setSourceModel(nullptr);
    m_obdiiProxy.setSourceModel(nullptr);
    // The traits keep a raw pointer to the object m_checks owns, so it is nulled before the reset.
    m_signals.traits().checks = nullptr;
    m_checks.reset();
    m_m800.reset();
    m_channelList = nullptr;
    m_portPanel->setSetup(nullptr);
}

// Creates the left-hand column. The controls are children of the panel, so the window tree owns
// them and the members are plain pointers. They start with neutral values; which of them are
// visible is decided later by setSetup and updatePortVisibility.
wxWindow* CanReceiveTab::buildPortSettings(wxWindow* parent)
{
    const auto& ids = app::helpIds().CanReceiveTab;
    const int padding = gui::standardPadding();
    auto* const panel = new gui::Panel(parent);
    m_portPanel = new CanPortPanel(panel);
    m_portModeHeading = new gui::LabelDivider(panel, kelm::translate(L"Port Mode"));
    m_portModeLabel = new gui::Label(panel, kelm::translate(L"Normal Mode"));
    m_statusLabel = new gui::Label(panel, kelm::translate(L"Status Tx ID"));
    m_statusEdit = new gui::CanIdEdit(panel, kelm::CanId::none(), gui::CanIdEdit::defaultDisplayFlags());
    m_statusEdit->setClearable();
    m_monitorAny = new gui::CheckBox(panel, kelm::translate(L"Monitor Any CAN Message"));
    m_monitorAll = new gui::CheckBox(panel, kelm::translate(L"Monitor All Defined CAN Messages"));
    m_timeoutLabel = new gui::Label(panel, kelm::translate(L"No CAN Rx Timeout [ms]"));
    m_timeoutEdit = new gui::UIntEdit(panel, 0);
    // Empty must be allowed before the empty text is set, so that the field can start blank
    // instead of showing the 0 it was built with.
    m_timeoutEdit->allowEmpty(true);
    m_timeoutEdit->setValue(String());
    m_timeoutReset = new gui::Button(panel, gui::findIcon("delete.png"), String());
    m_m800Heading = new gui::LabelDivider(panel, kelm::translate(L"ViVuR M800 Support"));
    // wxRB_GROUP starts a new group, and the two buttons created after it join that group.
    // Creating another radio button in between would make it part of the same choice.
    m_m800Radios[0] = new gui::RadioButton(panel, kelm::translate(L"Off"), wxRB_GROUP);
    m_m800Radios[1] = new gui::RadioButton(panel, kelm::translate(L"Set 1"));
    m_m800Radios[2] = new gui::RadioButton(panel, kelm::translate(L"Set 3"));
    m_m800IdLabel = new gui::Label(panel, kelm::translate(L"ID"));
    m_m800IdEdit = new gui::CanIdEdit(panel, kelm::CanId(VivurM800::NoCanId), gui::CanIdEdit::defaultDisplayFlags());
    m_m800IdEdit->setStandardOnly();
    m_maskHeading = new gui::LabelDivider(panel, kelm::translate(L"Address Mask"));
    m_maskEnabled = new gui::CheckBox(panel, kelm::translate(L"Enabled"));
    m_maskLabel = new gui::Label(panel, kelm::translate(L"Mask"));
    m_maskEdit = new gui::CanIdEdit(panel, kelm::CanId(0x3FFFFFFFu), gui::CanIdEdit::defaultDisplayFlags());
    m_displayHeading = new gui::LabelDivider(panel, kelm::translate(L"Display Options"));
    m_hex = new gui::CheckBox(panel, kelm::translate(L"Show CAN IDs in Hexadecimal"));
    m_hex->SetValue(true);
    m_importButton = new gui::Button(panel, gui::findIcon("folder-open-drop.png"), kelm::translate(L"File..."));
    m_clearButton = new gui::Button(panel, gui::findIcon("cross.png"), kelm::translate(L"Clear"));
    // Their commands come with the page's command set, which enables them.
    m_importButton->Disable();
    m_clearButton->Disable();
    m_showPredefined = new gui::CheckBox(panel, kelm::translate(L"Show Predefined"));
    m_showPredefined->SetValue(true);

    gui::AssignHelpId(*ids.portModeBox, m_portModeHeading);
    gui::AssignHelpId(*ids.portModeLabel, m_portModeLabel);
    gui::AssignHelpId(*ids.txStatusIdLabel, m_statusLabel);
    gui::AssignHelpId(*ids.txStatusId, m_statusEdit);
    gui::AssignHelpId(*ids.monitorAnyCAN, m_monitorAny);
    gui::AssignHelpId(*ids.monitorAllDefinedCAN, m_monitorAll);
    gui::AssignHelpId(*ids.noCanRxTimeout, m_timeoutLabel);
    gui::AssignHelpId(*ids.noCanRxTimeoutEdit, m_timeoutEdit);
    gui::AssignHelpId(*ids.noCanRxTimeoutReset, m_timeoutReset);
    gui::AssignHelpId(*ids.vivurM800.box, m_m800Heading);
    gui::AssignHelpId(*ids.vivurM800.optionOff, m_m800Radios[0]);
    gui::AssignHelpId(*ids.vivurM800.optionSet1, m_m800Radios[1]);
    gui::AssignHelpId(*ids.vivurM800.optionSet3, m_m800Radios[2]);
    gui::AssignHelpId(*ids.vivurM800.idLabel, m_m800IdLabel);
    gui::AssignHelpId(*ids.vivurM800.idEdit, m_m800IdEdit);
    gui::AssignHelpId(*ids.addressMask.box, m_maskHeading);
    gui::AssignHelpId(*ids.addressMask.enabled, m_maskEnabled);
    gui::AssignHelpId(*ids.addressMask.label, m_maskLabel);
    gui::AssignHelpId(*ids.addressMask.edit, m_maskEdit);
    gui::AssignHelpId(*ids.displayOptions, m_displayHeading);
    gui::AssignHelpId(*ids.ShowAsHexEnabled, m_hex);
    gui::AssignHelpId(*ids.importDropButton, m_importButton);
    gui::AssignHelpId(*ids.clearButton, m_clearButton);
    gui::AssignHelpId(*ids.showPredefined, m_showPredefined);

    // Lays windows out in one line, centred vertically. The first gets no left gap and each later
    // one gets the padding, so three windows have two gaps and the line starts flush with its
    // neighbours.
    const auto row = [&](std::initializer_list<wxWindow*> windows) {
        auto* const line = new wxBoxSizer(wxHORIZONTAL);
        bool first = true;
        for (wxWindow* const window : windows) {
            line->Add(window, 0, wxALIGN_CENTRE_VERTICAL | (first ? 0 : wxLEFT), padding);
            first = false;
        }
        return line;
    };
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_portPanel, 0, wxEXPAND);
    sizer->Add(m_portModeHeading, 0, wxEXPAND | wxTOP, padding);
    sizer->Add(m_portModeLabel, 0, wxALL, padding);
    sizer->Add(row({m_statusLabel, m_statusEdit}), 0, wxALL, padding);
    sizer->Add(m_monitorAny, 0, wxLEFT | wxRIGHT | wxBOTTOM, padding);
    sizer->Add(m_monitorAll, 0, wxLEFT | wxRIGHT | wxBOTTOM, padding);
    sizer->Add(row({m_timeoutLabel, m_timeoutEdit, m_timeoutReset}), 0, wxLEFT | wxRIGHT | wxBOTTOM, padding);
    sizer->Add(m_m800Heading, 0, wxEXPAND | wxTOP, padding);
    sizer->Add(row({m_m800Radios[0], m_m800Radios[1], m_m800Radios[2], m_m800IdLabel, m_m800IdEdit}), 0, wxALL,
               padding);
    sizer->Add(m_maskHeading, 0, wxEXPAND | wxTOP, padding);
    sizer->Add(row({m_maskEnabled, m_maskLabel, m_maskEdit}), 0, wxALL, padding);
    sizer->Add(m_displayHeading, 0, wxEXPAND | wxTOP, padding);
    sizer->Add(m_hex, 0, wxALL, padding);
    sizer->Add(row({m_importButton, m_clearButton}), 0, wxALL, padding);
    sizer->Add(m_showPredefined, 0, wxALL, padding);
    panel->SetSizer(sizer);
    return panel;
}

// Creates the message view with the multiplexor selector below it. The selector starts disabled
// and empty; updateMultiplexorSelector enables it while the current signal is multiplexed. Only
// the view has a stretch factor, so it takes all the spare height.
wxWindow* CanReceiveTab::buildMessageLayout(wxWindow* parent)
{
    const auto& ids = app::helpIds().CanReceiveTab.messageLayout;
    const int padding = gui::standardPadding();
    auto* const panel = new gui::Panel(parent);
    m_messageHeading = new gui::LabelDivider(panel, kelm::translate(L"CAN Message Layout"));
    m_messageView = new CanMessageView(panel);
    m_multiplexorLabel = new gui::Label(panel, kelm::translate(L"Multiplexor"));
    m_multiplexor = new gui::DataBoundComboBox<std::uint32_t>(panel);
    gui::AssignHelpId(*ids.box, m_messageHeading);
    gui::AssignHelpId(*ids.view, m_messageView);
    gui::AssignHelpId(*ids.multiplexorLabel, m_multiplexorLabel);
    gui::AssignHelpId(*ids.multiplexorSelector, m_multiplexor);
    m_multiplexorLabel->Disable();
    m_multiplexor->Disable();
    auto* const selector = new wxBoxSizer(wxHORIZONTAL);
    selector->Add(m_multiplexorLabel, 0, wxALIGN_CENTRE_VERTICAL);
    selector->Add(m_multiplexor, 0, wxLEFT, padding);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_messageHeading, 0, wxEXPAND);
    sizer->Add(m_messageView, 1, wxEXPAND | wxALL, padding);
    sizer->Add(selector, 0, wxALL, padding);
    panel->SetSizer(sizer);
    return panel;
}

// Gives both lists the same look and selection behaviour. Selection is by cell and can be
// extended, so updatePropertiesForm works from the rows of the selection to gather its signals.
void CanReceiveTab::setUpListEditor(gui::GenericModelEditor&, gui::AbstractModelGrid& grid)
{
    grid.setGridLineWidth(1);
    grid.setMinColWidth(static_cast<float>(gui::dpiScale(this, MinimumColumnWidth)));
    grid.setAlternateRowColour(gui::parseSmartColour(L"Preferences/AltRowColour"));
    grid.setSelectionUnit(kelm::gui::SelectionUnit::Cells);
    grid.setSelectionMode(kelm::gui::SelectionMode::Extended);
}

// Creates one page per list in a container that shows one of them at a time. The grids come
// without models, which the constructor attaches afterwards. The signals page is shown first, and
// updateColumnsAndPage switches to the OBDII page when the port is in that mode.
wxWindow* CanReceiveTab::buildLists(wxWindow* parent)
{
    const auto& ids = app::helpIds().CanReceiveTab;
    m_listPages = new gui::PageContainer(parent);

    auto* const signalsPage = new gui::Panel(m_listPages);
    signalsPage->SetSizer(m_signalsEditor.createGrid(signalsPage, SignalsEditorOptions));
    setUpListEditor(m_signalsEditor, *m_signalsEditor.grid());
    gui::AssignHelpId(*ids.signalsGrid, m_signalsEditor.grid());
    if (gui::Button* const add = m_signalsEditor.button(gui::AddSlot))
        gui::AssignHelpId(*ids.insertSignalButton, add);
    if (gui::Button* const remove = m_signalsEditor.button(gui::RemoveSlot))
        gui::AssignHelpId(*ids.deleteSignalButton, remove);
    // Insert and delete come with the page's command set.
    m_signalsEditor.setAddEnabled(false);
    m_signalsEditor.setRemoveEnabled(false);

    auto* const obdiiPage = new gui::Panel(m_listPages);
    obdiiPage->SetSizer(m_obdiiEditor.createGrid(obdiiPage, ObdiiEditorOptions));
    setUpListEditor(m_obdiiEditor, *m_obdiiEditor.grid());
    gui::AssignHelpId(*ids.obdiiSignalsGrid, m_obdiiEditor.grid());

    m_signalsPage = signalsPage;
    m_obdiiPage = obdiiPage;
    m_listPages->addPage(signalsPage);
    m_listPages->addPage(obdiiPage);
    m_listPages->setCurrentPage(signalsPage);
    return m_listPages;
}

// ---- setup and port

void CanReceiveTab::setSetup(std::shared_ptr<Setup> setup)
{
    // Compared before m_setup is overwritten. When the same setup is set again, the dialogs stay
    // open and the layout is neither saved nor reloaded, but everything below is still detached
    // and built anew.
    const bool differs = setup != m_setup;
    if (differs) {
        m_layout.save(UserSettings::instance());
        // A request the dialogs may refuse.
        if (ImportDbcDialog* const open = dbcImportDialog.get())
            open->Close();
        if (ImportObdiiDialog* const open = obdiiImportDialog.get())
            open->Close();
    }
    if (m_checks)
        m_checks->invalidate();
    AppPanel::setSetup(setup);
    // Done while the rows are still those of the old setup, because clearing a selection runs
    // handlers that look up rows in the model.
    clearSelections();

    // Everything that points into the old setup goes before the new one comes in.
    for (kelm::SignalConnection& connection : m_channelConnections)
        connection.disconnect();
    m_channelConnections.clear();
    m_form->setModel(nullptr);
    m_properties.clear();
    m_portPanel->setSetup(nullptr);
    m_m800.reset();
    if (m_listened)
        m_listened->removeListener(this);
    // Nulled even when the new setup has no root item, so that the destructor and the next call do
    // not remove a listener that was never added.
    m_listened = nullptr;
    m_messageView->clear();
    m_messageSignals.clear();
    m_currentSignal = CanSetupSignal();
    m_signals.rows().clear();
    m_signals.emitReset();
    m_obdii.rows().clear();
    m_obdii.emitReset();
    m_signals.traits().checks = nullptr;
    m_checks.reset();
    m_channelList = nullptr;
    m_setup = setup;

    if (m_setup) {
        const DisplayDefinition& definition = m_setup->displayDefinition();
        m_listened = m_setup->rootItem();
        if (m_listened)
            m_listened->addListener(this);
        // The checks get the rows through a callback and not as a list taken now, because the
        // signals model is still empty here and is filled only by onPortChanged further down.
        m_checks = std::make_unique<CanSignalChecks>(definition, [this] { return m_signals.rows(); });
        m_signals.traits().checks = m_checks.get();
        m_channelList = m_setup->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::CanSource));
        if (ChannelFilterModel* const list = m_channelList.get()) {
            // The handlers only mark the lists stale; refresh rebuilds them at a later UI update.
            // Ten inserted channels thus cost one rebuild, and no rebuild runs while the channel
            // list is in the middle of reporting a change.
            const auto stale = [this] { m_listsStale = true; };
            m_channelConnections.push_back(list->structureChanged.connect(this, stale));
            m_channelConnections.push_back(
                list->rowsInserted.connect(this, [this](const kelm::ModelIndex&, int, int) { m_listsStale = true; }));
            m_channelConnections.push_back(
                list->rowsRemoved.connect(this, [this](const kelm::ModelIndex&, int, int) { m_listsStale = true; }));
        }
        for (wxWindow* const window : std::initializer_list<wxWindow*>{m_m800Heading, m_m800Radios[0], m_m800Radios[1],
                                                                        m_m800Radios[2], m_m800IdLabel, m_m800IdEdit})
            window->Show(definition.hasVivurCAN);
        for (wxWindow* const window :
             std::initializer_list<wxWindow*>{m_maskHeading, m_maskEnabled, m_maskLabel, m_maskEdit})
            window->Show(definition.hasCANAddressMask);
        // Exists only when the display definition has this support, so a null m_m800 means the
        // feature is absent, and other code tests the pointer. Index 0 is a starting value that
        // onPortChanged replaces with the port chosen in the panel.
        if (definition.hasVivurCAN)
            m_m800 = std::make_unique<VivurM800>(*m_setup, std::uint8_t{0});
        m_portPanel->setSetup(m_setup);
        m_statusLabel->Show(definition.hasCanStatusTxId);
        m_statusEdit->Show(definition.hasCanStatusTxId);
    } else {
        m_statusLabel->Hide();
        m_statusEdit->Hide();
    }
    m_m800Heading->Enable(m_m800 != nullptr);
    // With a setup this fills the lists and controls; without one it leaves the emptied lists
    // alone, because rebuildLists returns when there is no channel list.
    onPortChanged();
    // Reloaded only for a different setup, and only after the lists and columns of its port are in
    // place.
    if (differs)
        m_layout.load(UserSettings::instance());
    Layout();
}

// Brings the page in line with the port chosen in the panel; setSetup uses it too. The port is
// checked before the cast because currentPort gives -1 for none, which as an unsigned byte would
// become port 255.
void CanReceiveTab::onPortChanged()
{
    rebuildLists();
    if (m_m800 && currentPort() >= 0)
        m_m800->setPortIndex(static_cast<std::uint8_t>(currentPort()));
    updatePortControls();
    updatePortVisibility();
}

// Empty without a setup, which rebuildLists takes as a port with no channels.
kelm::RCPtr<SetupItem> CanReceiveTab::portItem() const
{
    return m_setup ? m_portPanel->portItem() : kelm::RCPtr<SetupItem>();
}

String CanReceiveTab::portName() const
{
    return m_portPanel->portName();
}

// Gives -1 without a setup, so callers have to test the sign before using it as an index.
int CanReceiveTab::currentPort() const
{
    return m_setup ? m_portPanel->currentPort() : -1;
}

// Without a setup the default facts go through the same rules, so both cases share one path. The
// closing Layout is needed because showing or hiding a window does not move its neighbours by
// itself.
void CanReceiveTab::updatePortVisibility()
{
    CanPortControlFacts facts;
    if (m_setup)
        facts = canPortControlFacts(m_setup->displayDefinition(), currentPort());
    const CanPortControlStates states = canPortControlStates(facts);
    m_monitorAll->Show(states.monitorAllUsedShown);
    m_monitorAny->Show(states.monitorAnyShown);
    m_timeoutLabel->Show(states.noRxTimeoutShown);
    m_timeoutEdit->Show(states.noRxTimeoutShown);
    m_timeoutReset->Show(states.noRxTimeoutShown);
    Layout();
}

// ---- node events and the deferred refresh

void CanReceiveTab::onSetupNodeEvent(const SetupNodeEvent& event)
{
    // Nothing is redrawn here, since one user action can send many events; refresh handles them
    // together. The cached checks are the exception: they are invalidated at once, so nobody reads
    // an outdated result in the meantime.
    m_refreshPending = true;
    if (m_checks)
        m_checks->invalidate();
    // An event that is not a plain item or value change may have added or removed nodes. The
    // remembered signal could then be gone, so it is dropped and the lists are compared with the
    // channels again.
    if (!event.has(NODE_ITEM | NODE_VALUE_CHANGED)) {
        m_currentSignal = CanSetupSignal();
        m_listsStale = true;
    }
    // Remembers that the change came from a cell edit in one of this page's own lists. Refresh
    // then leaves the selection alone, so the user keeps their place in the grid while typing.
    m_editInProgress = m_signals.traits().applyingEdit() || m_obdii.traits().applyingEdit();
}

// Skip lets other handlers see the event as well; this one only uses it as a signal that the
// application has time to catch up.
void CanReceiveTab::onUpdateUI(wxUpdateUIEvent& event)
{
    event.Skip();
    refresh();
}

// Applies what the events have noted. While the page is updating or the setup is inserting, it
// returns with the flags untouched, so the work is not lost but retried at the next UI update.
void CanReceiveTab::refresh()
{
    if (m_updating || (m_setup && m_setup->isInserting()))
        return;
    if (m_listsStale) {
        // Cleared before the rebuild, so that a change reported during it marks the lists stale
        // again and is picked up next time.
        m_listsStale = false;
        rebuildLists();
    }
    if (!m_refreshPending)
        return;
    gui::AbstractModelGrid* const grid = activeGrid();
    // Noted before the model resets below, which can close an open cell editor. If it was open and
    // is gone afterwards, it is reopened on the current cell and given the focus, so typing can go
    // on.
    const bool hadEditor = grid->editor() != nullptr;
    if (!m_editInProgress)
        clearSelections();
    m_refreshPending = false;
    m_signals.emitReset();
    m_obdii.emitReset();
    updatePortControls();
    if (hadEditor && grid->editor() == nullptr) {
        grid->editCurrent(1);
        if (wxWindow* const editor = grid->editor())
            editor->SetFocus();
    }
    // Forgetting the signal makes updateCurrentSignal see a selected signal as new and rebuild the
    // message view, even though the selection has not moved but its values may have changed.
    m_currentSignal = CanSetupSignal();
    updateCurrentSignal();
}

void CanReceiveTab::clearSelections()
{
    m_signalsEditor.grid()->clearSelection();
    m_obdiiEditor.grid()->clearSelection();
}

// Finds a signal by the identity of its channel item, so it still matches after the row objects
// were rebuilt. The result is a row of m_signals itself and not of the filtered proxy; -1 stands
// for an empty or absent signal.
int CanReceiveTab::signalRowOf(const CanSetupSignal& signal) const
{
    if (signal.isEmpty())
        return -1;
    const auto& rows = m_signals.rows();
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (rows[row].channelItem() == signal.channelItem())
            return static_cast<int>(row);
    return -1;
}

// Makes the list of the current mode match the port's channels and empties the other one. Rows are
// replaced only if the channels differ in number, identity or order, so an unneeded call costs
// neither selection nor scroll position. When they are replaced, the selected signal, its column
// and the scroll position are put back.
void CanReceiveTab::rebuildLists()
{
    if (!m_channelList.get())
        return;
    ++m_rebuilds;
    gui::AbstractModelGrid* const grid = m_signalsEditor.grid();
    std::optional<gui::WindowUpdateLock> frozen;
    // Held until the function returns, to avoid flicker from the removals and insertions. A grid
    // that is already frozen is left to whoever froze it.
    if (!grid->IsFrozen())
        frozen.emplace(grid);
    // Scroll position, signal and column are read before anything changes, because replace clears
    // the selections and the old rows. The signal is remembered as an object and not as a row
    // number, since its row may be different afterwards.
    const wxPoint scroll = grid->GetViewStart();
    const CanSetupSignal remembered = currentSignal();
    const kelm::ModelIndex current = grid->rootSelection().current();
    const int column = current.isValid() ? current.column() : -1;

    // The port record's walk of the CAN channel list: one row per source, in list order.
    const kelm::RCPtr<SetupItem> port = portItem();
    const std::vector<kelm::GuardedPtr<Channel>> channels =
        port ? CanPortSettings(port).channels() : std::vector<kelm::GuardedPtr<Channel>>();

    const bool obdii = isObdiiMode();
    // Returns whether the rows were replaced. With rows A, B and channels A, B it reports false
    // and touches nothing. With channels A, B, C it announces the removal of rows 0 to 1, then the
    // insertion of rows 0 to 2, then a reset. The selections go first, while the rows they point
    // at still exist.
    auto replace = [&](auto& target) {
        auto& rows = target.rows();
        bool same = rows.size() == channels.size();
        for (std::size_t i = 0; same && i < rows.size(); ++i) {
            const CanSetupSignal made(channels[i]);
            same = rows[i].channelItem() == made.channelItem();
        }
        if (same)
            return false;
        clearSelections();
        if (!rows.empty()) {
            const int last = kelm::narrow_cast<int>(rows.size()) - 1;
            rows.clear();
            target.rowsRemoved.emit(kelm::ModelIndex::invalid(), 0, last);
        }
        for (const kelm::GuardedPtr<Channel>& channel : channels)
            rows.emplace_back(channel);
        if (!rows.empty())
            target.rowsInserted.emit(kelm::ModelIndex::invalid(), 0, kelm::narrow_cast<int>(rows.size()) - 1);
        target.emitReset();
        return true;
    };
    bool replaced = false;
    if (obdii) {
        replaced = replace(m_obdii);
        // The signal list holds nothing of a port in OBDII mode.
        if (!m_signals.rows().empty()) {
            m_signals.rows().clear();
            m_signals.emitReset();
        }
    } else {
        replaced = replace(m_signals);
        if (!m_obdii.rows().empty()) {
            m_obdii.rows().clear();
            m_obdii.emitReset();
        }
    }
    if (replaced) {
        m_signalsProxy.refilter();
        m_obdiiProxy.refilter();
        // In OBDII mode the signals model has just been emptied, so this gives -1 and no selection
        // is restored. Otherwise the signal is looked up in the new rows, and a missing column
        // (-1) becomes column 0.
        const int row = signalRowOf(remembered);
        if (row >= 0) {
            const kelm::ModelIndex index = m_signals.index(row, std::max(column, 0), kelm::ModelIndex::invalid());
            grid->setRootSelection(kelm::ModelSelection(index));
        }
        grid->Scroll(scroll);
    }
    // Also runs when nothing was replaced, because the multiplexor choices depend on values that
    // can change while the list of channels stays the same.
    updateCurrentSignal();
}

void CanReceiveTab::updateColumnsAndPage()
{
    const std::uint16_t kind = m_setup ? m_portPanel->portKind() : CanPortPanel::ClassicPort;
    // The columns depend on the port kind, so the grid state is written out before the switch and
    // read back after it, with the default widths applied in between. An OBDII port has its own
    // list and leaves the columns of the signals list as they are.
    if (kind != CanPortPanel::ObdiiPort && kind != m_signals.portKind()) {
        storeState(SignalsStateKey, m_signalsEditor.stateToText());
        m_signals.setPortKind(kind);
        m_signals.traits().applyColumnWidths(*m_signalsEditor.grid());
        m_signalsEditor.stateFromText(storedState(SignalsStateKey));
    }
    wxWindow* const page = isObdiiMode() ? m_obdiiPage : m_signalsPage;
    if (page != m_listPages->currentPage()) {
        // The list of the page about to appear is filled first, so the user does not see the rows
        // of the former mode.
        rebuildLists();
        m_listPages->setCurrentPage(page);
    }
}

// The root selection refers to rows of m_signals and not of the proxy, so its row can be used
// directly even while predefined rows are hidden. No selection, or a row that no longer exists,
// gives an empty signal.
CanSetupSignal CanReceiveTab::currentSignal() const
{
    const kelm::ModelIndex current = m_signalsEditor.grid()->rootSelection().current();
    if (!current.isValid() || !m_signals.isValidRow(current.row()))
        return CanSetupSignal();
    return m_signals.rowAt(current.row());
}

// Falls back to the signals grid unless the OBDII page is both current and shown, so the caller
// gets a grid in either mode.
gui::AbstractModelGrid* CanReceiveTab::activeGrid() const
{
    return m_listPages->currentPage() == m_obdiiPage && m_obdiiPage->IsShown() ? m_obdiiEditor.grid()
                                                                               : m_signalsEditor.grid();
}

// ---- the current signal, its message and the multiplexor selector

std::optional<std::uint32_t> CanReceiveTab::chosenMultiplexValue() const
{
    // An empty selector, as it is for a signal without multiplexing, means no value was chosen;
    // this is kept apart from a chosen value of 0.
    if (m_multiplexor->count() == 0 || m_multiplexor->currentRow() < 0)
        return std::nullopt;
    return m_multiplexor->currentValue();
}

void CanReceiveTab::updateMultiplexorSelector()
{
    // Clearing, filling and selecting can make the combo box report a change. The flag makes
    // onMultiplexorChosen ignore it, which would otherwise start another update from within this
    // one.
    const kelm::ScopedFlag updating(m_inCurrentUpdate);
    if (m_currentSignal.isEmpty() || !m_currentSignal.isMultiplexed()) {
        m_multiplexor->clear();
        m_multiplexor->Disable();
        m_multiplexorLabel->Disable();
        return;
    }
    // Read before the selector is cleared, so that canMultiplexEntryRow can take the entry the
    // user was looking at into account as well as the signal's own value. If it finds no row,
    // nothing is selected.
    const String shownBefore(m_multiplexor->GetValue());
    const std::vector<std::uint32_t> values = m_signals.multiplexValues(m_currentSignal.canId());
    m_multiplexor->clear();
    for (const std::uint32_t value : values)
        m_multiplexor->appendValue(canMultiplexEntryText(value), value);
    const int row = canMultiplexEntryRow(values, m_currentSignal.multiplexValue(), shownBefore);
    if (row >= 0)
        m_multiplexor->selectRow(row);
    m_multiplexor->Enable();
    m_multiplexorLabel->Enable();
}

// Takes over the grid's current signal. If it is the one already held, the selector is refreshed
// and the view repainted, but the message's signals are not collected again. Callers that need the
// full pass, such as refresh and onMultiplexorChosen, first set m_currentSignal to an empty
// signal.
void CanReceiveTab::updateCurrentSignal()
{
    if (m_inCurrentUpdate)
        return;
    const CanSetupSignal signal = currentSignal();
    if (signal.channelItem() == m_currentSignal.channelItem() && signal.isEmpty() == m_currentSignal.isEmpty()) {
        updateMultiplexorSelector();
        if (signal.isEmpty()) {
            m_messageSignals.clear();
            m_messageView->setSignals(m_messageSignals);
        }
        m_messageView->Refresh();
        return;
    }
    m_currentSignal = signal;
    // Must come before canMessageSignals, which is given the value chosen in the selector. The
    // method raises the guard flag for itself, so the flag here is set only afterwards.
    updateMultiplexorSelector();
    const kelm::ScopedFlag updating(m_inCurrentUpdate);
    m_messageSignals = canMessageSignals(m_signals.rows(), m_currentSignal, isObdiiMode(), chosenMultiplexValue());
    m_messageView->setSignals(m_messageSignals);
    m_messageView->setSelectedSignal(m_currentSignal);
}

void CanReceiveTab::onMultiplexorChosen()
{
    if (m_inCurrentUpdate)
        return;
    m_currentSignal = CanSetupSignal();
    updateCurrentSignal();
}

// The index counts in m_messageSignals, the same list that was handed to the view, and is
// translated into a row of the signals list. Setting the selection runs the usual selection
// handlers, so the form follows the click. A signal that is no longer listed clears the selection.
void CanReceiveTab::onMessageSignalClicked(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_messageSignals.size())
        return;
    const int row = signalRowOf(m_messageSignals[static_cast<std::size_t>(index)]);
    gui::AbstractModelGrid* const grid = m_signalsEditor.grid();
    if (row < 0) {
        grid->clearSelection();
        return;
    }
    const kelm::ModelIndex cell = m_signals.index(row, 0, kelm::ModelIndex::invalid());
    grid->setRootSelection(kelm::ModelSelection(cell));
    grid->ensureRootIndexVisible(cell);
}

// The check box says show while the proxies are told to hide, hence the negation: checked disables
// both filters and all rows pass. The resets at the end make the grids read their rows again.
void CanReceiveTab::onShowPredefinedToggled()
{
    const bool hide = !m_showPredefined->GetValue();
    m_signalsProxy.setEnabled(hide);
    m_obdiiProxy.setEnabled(hide);
    m_signalsProxy.refilter();
    m_obdiiProxy.refilter();
    m_signalsProxy.emitReset();
    m_obdiiProxy.emitReset();
}

// The main frame's setting is the source; the check box and the model's identifier flags are
// copies of it. The reset makes the grid draw its identifiers again in the new form.
void CanReceiveTab::updateHexDisplay()
{
    m_hex->SetValue(AppMainFrame::mainFrameHexCanIds());
    m_signals.traits().canIdFlags = gui::CanIdEdit::defaultDisplayFlags();
    m_signals.emitReset();
}

// Writes only the shared setting. The list's own flags are read back from it in updateHexDisplay,
// which onSettingsChanged calls.
void CanReceiveTab::onHexToggled(bool on)
{
    AppMainFrame::setMainFrameHexCanIds(on);
}

void CanReceiveTab::onSettingsChanged(gui::SettingsChangedEvent& event)
{
    AppPanel::onSettingsChanged(event);
    updateHexDisplay();
}

// ---- the properties form

void CanReceiveTab::defineProperties(const CanSetupSignal& signal, kelm::PropertyModel& model)
{
    if (m_setup)
        defineCanSignalProperties(signal, model, *m_setup, m_unitSystem);
}

// Rebuilds the form from the selected rows. It stays empty without a setup, in OBDII mode, with
// nothing selected, or as soon as one selected signal is protected, because a merged edit would be
// meant for that signal too.
void CanReceiveTab::updatePropertiesForm()
{
    // The form is detached before its model is cleared, and gets it back only at the end when it
    // is complete. The early returns therefore leave an empty form.
    m_form->setModel(nullptr);
    m_properties.clear();
    if (!m_setup || isObdiiMode())
        return;
    std::vector<CanSetupSignal> selected;
    for (const int row : m_signalsEditor.grid()->rootSelection().rows())
        if (m_signals.isValidRow(row))
            selected.push_back(m_signals.rowAt(row));
    if (selected.empty())
        return;
    for (const CanSetupSignal& signal : selected)
        if (signal.isProtected())
            return;
    // The per-signal models live until the merger has handed their properties on.
    std::vector<std::unique_ptr<kelm::PropertyModel>> models;
    kelm::PropertyMerger merger;
    // Each signal gets a property model of its own, and the merger combines them: three selected
    // signals make three models but one set of properties in m_properties.
    for (const CanSetupSignal& signal : selected) {
        models.push_back(std::make_unique<kelm::PropertyModel>());
        defineProperties(signal, *models.back());
        merger.add(*models.back());
    }
    merger.write(m_properties);
    m_form->setModel(&m_properties);
}
