// The frame that follows the pointer during an in-application drag and shows what is carried:
// the caption of a dragged docked window or tab, or an image for the editors' own drags.
//
// Every frame made here is a top-level window that floats on its parent and is destroyed
// with it. Whoever asked for a frame destroys it with Destroy() when the drag ends (the main
// dock panel does so for dock drags); nothing else holds it.
#pragma once

#include "base/kelm_string.h"
#include "gui/icons/kelm_gui_wx_icon.h"

#include <wx/frame.h>

class wxBoxSizer;

namespace docking {

class DragFrame : public wxFrame
{
public:
    // At parent's screen position (the screen's corner without a parent), default size.
    explicit DragFrame(wxWindow* parent);

    // window becomes the frame's child and fills it; the frame is at least as large as window
    // is now. A previous content is destroyed.
    void setContent(wxWindow* window);
    wxWindow* content() const noexcept { return m_content; }

private:
    wxWindow* m_content = nullptr;   // a child: the frame destroys it
    wxBoxSizer* m_sizer;             // owned by the frame
};

// A frame showing a caption with title and icon, at least 150 × 20 (at 96 dots per inch)
// and as wide as the title needs.
DragFrame* makeCaptionDragFrame(wxWindow* parent, const kelm::String& title, const kelm::gui::wx::Icon& icon);
// A frame showing icon at its bitmap size inside a one-pixel border.
DragFrame* makeImageDragFrame(wxWindow* parent, const kelm::gui::wx::Icon& icon);

} // namespace docking
