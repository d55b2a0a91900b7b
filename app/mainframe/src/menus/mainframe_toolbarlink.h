// The web-site link at the right end of the main tool bar. It sits on the tool bar's own
// background: behind its text it draws the part of the tool bar's background it covers.
#pragma once

#include "base/kelm_string.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"

class wxAuiToolBar;
class wxDC;
class wxEraseEvent;

namespace mainframe {

class ToolBarLink : public kelm::gui::wx::Hyperlink
{
public:
    static constexpr int PointSize = 10;
    // Beside the label's width, so the bold text is not clipped.
    static constexpr int ExtraWidth = 8;

    // A child of toolBar, sized to its label in the link's bold font.
    ToolBarLink(wxAuiToolBar* toolBar, const kelm::String& label, const kelm::String& url);

    // Paints the tool bar's background under the link into dc, in the link's coordinates.
    void drawBackground(wxDC& dc);

private:
    void onEraseBackground(wxEraseEvent& event);

    wxAuiToolBar* m_toolBar;
};

} // namespace mainframe
