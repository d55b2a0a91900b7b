// The source of a dock drag: what a docked window, a tab strip or code docking a node carries
// to the main dock panel's drag handling.
#pragma once

#include "core/kelm_rcobject.h"
#include "gui/kelm_gui_wx_dragdrop.h"
#include "layout/docking_types.h"

#include <vector>

namespace docking {

class DockComponent;
class DragFrame;

class IDragDockSource : public kelm::gui::wx::IDragSource
{
public:
    using IDragSource::dragFinished;

    // The nodes the drag carries; refused: only list what would be carried, make nothing new.
    virtual void createComponents(bool refused, std::vector<kelm::RefCountedGuardedPtr<DockComponent>>& out) = 0;
    // The frame that follows the pointer; null for none.
    virtual DragFrame* createDragFrame() = 0;
    virtual DockSizeInfo dragSizeInfo() = 0;
};

} // namespace docking
