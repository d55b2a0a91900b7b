// The source of a dock drag: what a docked window, a tab strip or code docking a node carries
// to the main dock panel's drag handling.
#pragma once

#include "core/kelm_rcobject.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "layout/docking_types.h"

#include <wx/gdicmn.h>

#include <vector>

namespace docking {

class DockComponent;
class DragFrame;

// What a press can turn into a dock drag: docked windows by their caption, tab strips by a tab.
class IDraggable
{
public:
    virtual ~IDraggable() = default;
    // button: the pressed mouse button (1 left, 2 middle, 3 right); point in screen coordinates.
    virtual void startDrag(int button, const wxPoint& screenPoint) = 0;
};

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
