// Type-to-find for a grid: typed characters build a prefix, and the next row whose text in the
// searched column starts with it is selected. Keys that do not find go on to the grid.
#pragma once

#include "core/kelm_guardedobject.h"
#include "gui/grid/kelm_gui_kbdfind.h"

#include <wx/event.h>

#include <cstdint>

namespace kelm::gui::wx {

class AbstractGrid;

class GridKbdFindController : public wxEvtHandler
{
public:
    GridKbdFindController() = default;
    ~GridKbdFindController() override;
    GridKbdFindController(const GridKbdFindController&) = delete;
    GridKbdFindController& operator=(const GridKbdFindController&) = delete;

    // Leaves the previous grid's window and listens to the keys of grid (null: none).
    void attach(AbstractGrid* grid);
    AbstractGrid* grid() const { return m_grid.get(); }

    void setColumn(int column) noexcept { m_column = column; }
    int column() const noexcept { return m_column; }
    void setResetTimeout(std::int32_t ms) noexcept { m_state.setResetTimeout(ms); }
    const String& prefix() const noexcept { return m_state.prefix(); }
    std::int32_t lastMatchTime() const noexcept { return m_state.lastMatchTime(); }

    // Selects the next row starting with prefix, wrapping to the top; false when none does or
    // the grid is gone.
    bool find(const String& prefix);

    void onKeyDown(wxKeyEvent& event);

private:
    void detach();

    GuardedPtr<AbstractGrid> m_grid;
    KbdFindPrefix m_state;
    int m_column = 0;
};

} // namespace kelm::gui::wx
