// What both pages of the logic editor do with their grids.
#pragma once

#include <vector>

namespace kelm::gui::wx {
class AbstractGrid;
class GenericModelEditor;
} // namespace kelm::gui::wx

namespace logic {

// The row's first cell made the grid's current cell and scrolled into view; a row outside
// the grid (an empty one) changes nothing.
void makeRowCurrent(kelm::gui::wx::AbstractGrid& grid, int row);
// The same with the grid's last row.
void makeLastRowCurrent(kelm::gui::wx::AbstractGrid& grid);
// The first columns' widths as fractions of the grid's width, each at least its minimum in
// pixels, set once the grid is first given a width (before that there is nothing to take a
// fraction of). Widths restored from the user's settings (restored true) are kept.
void applyColumnFractionsWhenSized(kelm::gui::wx::AbstractGrid& grid, std::vector<float> fractions,
                                   std::vector<int> minimums, bool restored);
// Remove is enabled exactly while the editor's grid has a selected row.
void updateRemoveButton(kelm::gui::wx::GenericModelEditor& editor);

} // namespace logic
