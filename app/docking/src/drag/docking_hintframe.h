// The translucent rectangle in the highlight colour that shows, during a dock drag, the area
// the carried window would take if dropped now. The drop tracker owns one for the drag and
// moves, sizes, shows and hides it.
#pragma once

#include <wx/frame.h>

class wxIdleEvent;

namespace docking {

class DockHintFrame : public wxFrame
{
public:
    // At parent's screen position, 200 × 200, hidden.
    explicit DockHintFrame(wxWindow* parent);

private:
    void onIdle(wxIdleEvent& event);
};

} // namespace docking
