/*
 * Answers file drags by the state of the frame and posts each drop as a signal, so that the drag
 * can end before the frame opens anything.
 */
#include "frame/mainframe_appdroptarget.h"

#include "frame/mainframe_appmainframe.h"

wxDragResult dropDragResult(bool frameExists, int nestingDepth, wxDragResult suggested)
{
    if (!frameExists)
        return suggested;
    // A message box over the main loop makes the depth 2, which refuses the drag.
    return nestingDepth <= 1 ? wxDragLink : wxDragNone;
}

AppDropTarget::AppDropTarget(AppMainFrame* frame) : m_frame(frame)
{
    if (frame != nullptr)
        dropped.connect(frame, &AppMainFrame::dropFiles);
}

wxDragResult AppDropTarget::OnDragOver(wxCoord /*x*/, wxCoord /*y*/, wxDragResult suggested)
{
    return dropDragResult(m_frame.get() != nullptr, AppMainFrame::nestingDepth(), suggested);
}

wxDragResult AppDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult suggested)
{
    return OnDragOver(x, y, suggested);
}

bool AppDropTarget::OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names)
{
    std::vector<kelm::String> paths;
    paths.reserve(names.size());
    for (const wxString& name : names)
        paths.emplace_back(name);
    // dropFiles() checks the nesting depth again, as a modal loop may have started before the
    // posted call runs.
    dropped.proxy().postEmit(x, y, std::move(paths));
    return true;
}
