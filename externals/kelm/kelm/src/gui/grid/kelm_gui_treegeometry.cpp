/*
 * Splits a tree cell into indented area, expander and content by moving right depth times the
 * indent, and tests presses against the same split.
 */
#include "gui/grid/kelm_gui_treegeometry.h"

#include <algorithm>

namespace kelm::gui {

TreeCellGeometry treeCellGeometry(const wxRect& cell, int depth, const TreeCellMetrics& metrics)
{
    TreeCellGeometry g;
    const int shift = depth * metrics.indent;
    g.indented = wxRect(cell.x + shift, cell.y, cell.width - shift, cell.height);
    const int top = (cell.height - metrics.glyph.y) / 2;
    g.expander = wxRect(g.indented.x + metrics.expanderGap, cell.y + std::max(0, top), metrics.glyph.x,
                        metrics.glyph.y);
    // With the default metrics, depth 2 and cell.x 0 this is 20 + 3 + 10 + 3 - 1 = 35.
    const int left = g.indented.x + metrics.expanderGap + metrics.glyph.x + metrics.contentGap - 1;
    const int right = cell.x + cell.width;
    g.content = wxRect(left, cell.y, std::max(0, right - left), cell.height);
    return g;
}

bool hitsExpander(const wxRect& cell, int depth, const TreeCellMetrics& metrics, const wxPoint& point)
{
    const TreeCellGeometry g = treeCellGeometry(cell, depth, metrics);
    if (g.indented.width <= 0)
        return false;
    return g.expander.Inflate(ExpanderHitTolerance, ExpanderHitTolerance).Contains(point);
}

} // namespace kelm::gui
