/*
 * Keeps a grid selection and the command history's position in step, in both directions. A move of
 * the history selects the matching row; a selected row moves the history. One static pointer,
 * handed to placeSinglePanel and cleared by the destructor, lets the panel be found without
 * creating it.
 */
#include "history/mainframe_undohistorypanel.h"

#include "panel/mainframe_singlepanel.h"


#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/app/kelm_gui_wx_windowupdatelock.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_modelselection.h"

#include <wx/app.h>
#include <wx/sizer.h>

#include <cstdint>

namespace {

constexpr float DefaultColumnWidth = 20.0F;

UndoHistoryPanel* g_instance = nullptr;

// The registration runs during static initialisation, as the side effect of setting this constant.
const bool g_registered = registerSinglePanelForLayouts<UndoHistoryPanel>();

} // namespace

UndoHistoryPanel* UndoHistoryPanel::instance(wxWindow* parent)
{
    return placeSinglePanel(g_instance, parent);
}

UndoHistoryPanel* UndoHistoryPanel::existing() noexcept
{
    return g_instance;
}

UndoHistoryPanel::UndoHistoryPanel(wxWindow* parent)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kelm::gui::wx::Panel::DefaultStyle, ClassName)
    , m_grid(new kelm::gui::wx::ModelGridAuto(this, wxVSCROLL | wxHSCROLL))   // the panel's child
{
    kelm::CommandHistory& history = kelm::CommandHistory::instance();
    m_grid->setDefaultColWidth(DefaultColumnWidth);
    // A history is read by its rows: whole rows are selected, and the one column fills them.
    m_grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_grid->setStretchLastColumn(true);
    m_grid->Refresh();
    m_grid->setModel(&history);

    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);

    m_positionConnection = history.positionChanged.connect(
        this, [this](const kelm::ModelSelection& position) { m_grid->setSelection(position); });
    m_selectionConnection = m_grid->selectionChanged.connect(
        this, [this](const kelm::ModelSelection& selection) { onSelectionChanged(selection); });
    // No position signal has come yet, so the current row is selected by hand; the model must
    // already be set.
    m_grid->setSelection(kelm::ModelSelection(history.currentIndex()));
}

UndoHistoryPanel::~UndoHistoryPanel()
{
    // Both slots capture this, and the history outlives the panel, so they are cut before the
    // panel goes.
    m_positionConnection.disconnect();
    m_selectionConnection.disconnect();
    if (g_instance == this)
        g_instance = nullptr;
}

void UndoHistoryPanel::onSelectionChanged(const kelm::ModelSelection& selection)
{
    if (selection.isEmpty())
        return;
    {
        // Many steps may run: the grid repaints once, after the last.
        kelm::gui::wx::WindowUpdateLock frozen(m_grid);
        kelm::CommandHistory::instance().setUndoPositionFromSelection(selection);
    }
    // Asks the grid again instead of using the parameter, as the move can have changed the
    // selection through positionChanged.
    m_grid->ensureSelectionVisible(m_grid->selection());
}
