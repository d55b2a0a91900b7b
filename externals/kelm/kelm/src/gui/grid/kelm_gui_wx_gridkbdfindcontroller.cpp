/*
 * Turns key presses in a grid into a search by row prefix. attach binds onKeyDown to the window
 * that gets the grid's keys; onKeyDown feeds m_state, and find passes the collected prefix to
 * kbdFindRows with callbacks that read the current row and select a match.
 */
#include "gui/grid/kelm_gui_wx_gridkbdfindcontroller.h"

#include "gui/grid/kelm_gui_wx_abstractgrid.h"

namespace kelm::gui::wx {

namespace {

// The window that receives the grid's keys: its viewport, which holds the focus.
wxWindow* keyWindow(AbstractGrid& grid)
{
    return grid.viewport() != nullptr ? static_cast<wxWindow*>(grid.viewport()) : &grid;
}

} // namespace

GridKbdFindController::~GridKbdFindController()
{
    detach();
}

void GridKbdFindController::detach()
{
    // A grid that is already gone leaves m_grid null, so there is nothing to unbind.
    if (AbstractGrid* old = m_grid.get())
        keyWindow(*old)->Unbind(wxEVT_KEY_DOWN, &GridKbdFindController::onKeyDown, this);
    m_grid = nullptr;
}

void GridKbdFindController::attach(AbstractGrid* grid)
{
    detach();
    m_grid = grid;
    if (grid != nullptr)
        keyWindow(*grid)->Bind(wxEVT_KEY_DOWN, &GridKbdFindController::onKeyDown, this);
}

bool GridKbdFindController::find(const String& prefix)
{
    if (m_grid.get() == nullptr)
        return false;
    // Both callbacks fetch the grid anew, since selecting a row can run slots that destroy it.
    // Without a valid current row the answer is -1.
    const auto currentRow = [this]() {
        AbstractGrid* grid = m_grid.get();
        if (grid == nullptr)
            return -1;
        const ModelIndex& current = grid->selection().current();
        return current.isValid() ? current.row() : -1;
    };
    const auto selectFrom = [this](const String& text, int start) {
        AbstractGrid* grid = m_grid.get();
        return grid != nullptr && grid->selectRowByPrefix(text, m_column, start);
    };
    return kbdFindRows(prefix, currentRow, selectFrom);
}

void GridKbdFindController::onKeyDown(wxKeyEvent& event)
{
    const auto time = static_cast<std::int32_t>(event.GetTimestamp());
    // A letter held with Ctrl or Alt is a shortcut (Ctrl+C copies), not typed text.
    if (event.ControlDown() || event.AltDown() || event.MetaDown() || !m_state.addKey(event.GetKeyCode(), time)) {
        event.Skip();
        return;
    }
    // Only a successful find records the match time.
    if (find(m_state.prefix()))
        m_state.matched(time);
}

} // namespace kelm::gui::wx
