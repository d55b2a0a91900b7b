// The main frame's file drop target: it answers drags while the frame can take files, and
// hands each drop to the frame later on the GUI thread, after the drag has finished.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"

#include <wx/dnd.h>

#include <vector>

class AppMainFrame;

// The drag result: "link" while the frame exists and no modal loop runs (nesting depth at
// most 1), none under a modal loop; the suggested result once the frame is gone.
wxDragResult dropDragResult(bool frameExists, int nestingDepth, wxDragResult suggested);

class AppDropTarget : public wxFileDropTarget
{
public:
    explicit AppDropTarget(AppMainFrame* frame);

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
    // Posts (x, y, paths) through the message-delegate server; true at once.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;

    // Emitted on the GUI thread for each drop; its one slot is the frame's dropFiles.
    kelm::Signal<int, int, std::vector<kelm::String>> dropped;

private:
    kelm::GuardedPtr<AppMainFrame> m_frame;
};
