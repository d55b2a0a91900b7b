// Where a tree grid's first-column cell puts its indentation, its expander button and its
// content, for a row at some depth. Window-free: the grid supplies the scaled metrics.
#pragma once

#include <wx/gdicmn.h>

namespace kelm::gui {

// Pixels, already scaled to the window.
struct TreeCellMetrics
{
    int indent = 10;
    int expanderGap = 3;
    int contentGap = 3;
    wxSize glyph{10, 10};
};

struct TreeCellGeometry
{
    wxRect indented;   // the cell moved right by the indentation and narrowed by it
    wxRect expander;
    wxRect content;    // never narrower than 0
};

TreeCellGeometry treeCellGeometry(const wxRect& cell, int depth, const TreeCellMetrics& metrics);

// The render-info state bit of an expanded row's first-column cell.
inline constexpr int TreeExpandedState = 0x01;

// A press this many pixels outside the drawn expander still hits it.
inline constexpr int ExpanderHitTolerance = 3;

// Whether point hits the expander of the cell (with the tolerance); never when the cell is
// no wider than its indentation.
bool hitsExpander(const wxRect& cell, int depth, const TreeCellMetrics& metrics, const wxPoint& point);

} // namespace kelm::gui
