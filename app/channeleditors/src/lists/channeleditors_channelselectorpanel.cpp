/*
 * Shows the two channel lists of a selector interface in two grids, each through its own sort
 * proxy, and turns button clicks and row activations into add or remove calls on that interface.
 * The panel changes no list itself: it maps the selected grid rows back to the interface's rows
 * and leaves the move to the interface. The constructor connects grids and proxies once, and
 * setInterface only exchanges what lies behind the proxies.
 */
#include "lists/channeleditors_channelselectorpanel.h"

#include "helpids_tables.h"

#include "channels/setup_channelselectorinterface.h"

#include "base/kelm_stringarg.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/layout/kelm_gui_wx_layout.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_modelselection.h"

namespace gui = kelm::gui::wx;

namespace {

// The parent window owns the grid, so the returned pointer must not be deleted by the caller.
gui::ModelGridAuto* makeGrid(wxWindow* parent)
{
    auto* grid = new gui::ModelGridAuto(parent, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    grid->setSelectionMode(kelm::gui::SelectionMode::Extended);
    return grid;
}

} // namespace

ChannelSelectorPanel::ChannelSelectorPanel(wxWindow* parent) : Panel(parent)
{
    m_availableLabel = new gui::Label(this, kelm::translate(L"Available"));
    m_selectedLabel = new gui::Label(this, kelm::translate(L"Selected"));
    m_availableGrid = makeGrid(this);
    m_selectedGrid = makeGrid(this);
    m_toSelected = new gui::Button(this, gui::findIcon("chevron-right.png"), kelm::String());
    m_toAvailable = new gui::Button(this, gui::findIcon("chevron-left.png"), kelm::String());

    const auto& ids = app::helpIds().ChannelSelectorPanel;
    gui::AssignHelpId(*ids.availableLabel, m_availableLabel);
    gui::AssignHelpId(*ids.selectedLabel, m_selectedLabel);
    gui::AssignHelpId(*ids.availableGrid, m_availableGrid);
    gui::AssignHelpId(*ids.selectedGrid, m_selectedGrid);
    gui::AssignHelpId(*ids.moveToSelectedButton, m_toSelected);
    gui::AssignHelpId(*ids.moveToAvailableButton, m_toAvailable);

    const int s = gui::standardPadding();
    // Both list columns have proportion 1 and share the extra width equally, while the button
    // column has 0 and keeps its own. The stretches above and below the arrows keep them in the
    // middle of the height.
    gui::Layout::setOnWindow(
        this, s,
        gui::LayoutBox(wxHORIZONTAL, s)
            .add(gui::LayoutBox(wxVERTICAL, s)
                     .addUncentred(m_availableLabel)
                     .addUncentred(m_availableGrid, 1, wxEXPAND),
                 1, wxEXPAND)
            .add(gui::LayoutBox(wxVERTICAL, s).stretch().addUncentred(m_toSelected).addUncentred(m_toAvailable).stretch(),
                 0, wxEXPAND)
            .add(gui::LayoutBox(wxVERTICAL, s)
                     .addUncentred(m_selectedLabel)
                     .addUncentred(m_selectedGrid, 1, wxEXPAND),
                 1, wxEXPAND));

    m_toSelected->clicked.connect(this, [this] { moveToSelected(); });
    m_toAvailable->clicked.connect(this, [this] { moveToAvailable(); });
    // The activated index is ignored: the whole selection moves, not just the row that was
    // activated.
    m_availableGrid->activated.connect(this, [this](const kelm::ModelIndex&) { moveToSelected(); });
    m_selectedGrid->activated.connect(this, [this](const kelm::ModelIndex&) { moveToAvailable(); });

    for (kelm::ModelProxySort* sorted : {&m_availableSort, &m_selectedSort})
        sorted->setSort(0, kelm::ModelSortMode::Ascending);
    // The proxies have no source yet, so both grids stay empty until setInterface is called.
    m_availableGrid->setModel(&m_availableSort);
    m_selectedGrid->setModel(&m_selectedSort);
}

ChannelSelectorPanel::~ChannelSelectorPanel()
{
    // The grids are child windows and outlive the proxies, which are members.
    m_availableGrid->setModel(nullptr);
    m_selectedGrid->setModel(nullptr);
}

// Each channel model serves its proxy twice, as the source of the rows and as the policy that
// orders them. The proxies keep pointing at these models, which is why the interface must be
// replaced before it goes away. With null both roles are cleared.
void ChannelSelectorPanel::setInterface(ChannelSelectorInterface* selector)
{
    m_interface = selector;
    ChannelModel* available = selector != nullptr ? &selector->availableChannels() : nullptr;
    ChannelModel* selected = selector != nullptr ? &selector->selectedChannels() : nullptr;
    // The lists sort themselves by their channel names.
    m_availableSort.setSortPolicy(available);
    m_selectedSort.setSortPolicy(selected);
    m_availableSort.setSourceModel(available);
    m_selectedSort.setSourceModel(selected);
}

// Sorting makes grid rows differ from the interface's rows. If the available channels are C, A, B
// in rows 0, 1, 2, the grid shows A, B, C, and selecting its first row hands over row 1.
void ChannelSelectorPanel::moveToSelected()
{
    if (m_interface == nullptr)
        return;
    const kelm::ModelSelection rows = m_availableSort.mapSelectionToSource(m_availableGrid->selection());
    // The rows were mapped before this call, because adding channels may change the list the
    // mapping depends on.
    m_interface->addChannels(rows);
}

void ChannelSelectorPanel::moveToAvailable()
{
    if (m_interface == nullptr)
        return;
    // Mapped through the selected list's own proxy; the two proxies order different models, so
    // their rows cannot be exchanged.
    const kelm::ModelSelection rows = m_selectedSort.mapSelectionToSource(m_selectedGrid->selection());
    m_interface->removeChannels(rows);
}
