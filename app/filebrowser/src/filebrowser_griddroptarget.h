// The part of a file drop target that the folder tree and the file list share: while files are
// dragged over the grid, the row under the pointer shows the drop indicator. Owned by the window
// it is set on; the drop itself is the grid's own.
#pragma once

#include <wx/dnd.h>

namespace kelm::gui::wx {

template <class Grid>
class GridFileDropTarget : public wxFileDropTarget
{
public:
    explicit GridFileDropTarget(Grid* grid) : m_grid(grid) {}

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult /*def*/) override
    {
        m_grid->setDropTargetIndicator(m_grid->indexAtClientPoint(x, y));
        return wxDragCopy;
    }
    void OnLeave() override { m_grid->clearDropIndicators(); }

protected:
    Grid* m_grid;
};

} // namespace kelm::gui::wx
