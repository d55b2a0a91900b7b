// The record the grids hand to their cell-level mouse operations.
#pragma once

#include <wx/gdicmn.h>

class wxMouseEvent;

namespace kelm::gui::wx {

// A mouse event resolved to a cell, clamped into the grid.
struct GridCellEvent
{
    int column = -1;
    int row = -1;
    wxPoint position;                 // content coordinates
    wxMouseEvent* event = nullptr;
};

} // namespace kelm::gui::wx
