// What both pages of the logic editor do with their grids.
#pragma once

namespace kelm::gui::wx {
class AbstractGrid;
}

namespace logic {

// The row's first cell made the grid's current cell and scrolled into view; a row outside
// the grid (an empty one) changes nothing.
void makeRowCurrent(kelm::gui::wx::AbstractGrid& grid, int row);
// The same with the grid's last row.
void makeLastRowCurrent(kelm::gui::wx::AbstractGrid& grid);

} // namespace logic
