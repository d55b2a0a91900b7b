// Where a dock drop would put the carried node: the rectangle the drop hint previews. A side
// drop is laid out by the splitter's own rules on stand-ins, so the preview is exactly what
// the drop gives. Headless: no window is made.
#pragma once

#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "layout/docking_types.h"

namespace docking {

class DockComponent;

// The record the carried node would get dropped at position of target: carried with the
// positions and sizes of the area it would take, in the layout coordinates of target's
// record. The area never reaches outside target's rectangle (a negative extent counting as
// 0) and never has a negative extent. Inside: the whole target; insert: the rectangle target
// offers relative to itself, else the whole target; a side: what a splitter over the target's
// rectangle gives the carried node beside the target. Throws std::out_of_range for a position
// outside DockTop ... DockInsert.
DockSizeInfo computeDropHint(const kelm::gui::wx::DragInfo& drag, const DockSizeInfo& carried, DockComponent& target,
                             DockPosition position);

} // namespace docking
