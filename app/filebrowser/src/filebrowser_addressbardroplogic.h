// The drop-down list window's arithmetic without a window: its height and the row a key
// moves to.
#pragma once

namespace kelm::gui::wx {

inline constexpr int DropListMaxRows = 12;
inline constexpr int DropListFrame = 4;

// rowHeight × the row count clamped to 1 … 12, + 4.
int dropListHeight(int rowHeight, int rows);
// The row a move by delta reaches: from current (-1: none) clamped to the rows; without a
// current row the last for a negative delta, else the first. -1 when there are no rows.
int dropListMove(int current, int delta, int rowCount);

} // namespace kelm::gui::wx
