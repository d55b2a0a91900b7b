#include "gui/app/kelm_gui_wx_editframe.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/window.h>

namespace kelm::gui::wx {

EditFrame chooseEditFrame(bool enabled, bool focused, long borderStyle, bool dark)
{
    const long border = borderStyle & wxBORDER_MASK;
    if (dark) {
        if (border == wxBORDER_SIMPLE || border == wxBORDER_THEME)
            return {EditFrameKind::DarkLine, 1, focused ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNSHADOW};
        return {};
    }
    if (border != wxBORDER_THEME)
        return {};
    return {EditFrameKind::Native, focused ? 3 : (enabled ? 1 : 4), 0};
}

void drawThemedEditFrame(wxWindow* window, wxDC& dc, const wxRect& rect)
{
    if (window == nullptr)
        return;
    const EditFrame frame = chooseEditFrame(window->IsEnabled(), window->HasFocus(), window->GetWindowStyleFlag(),
                                            isDarkTheme());
    switch (frame.kind) {
    case EditFrameKind::None:
        return;
    case EditFrameKind::Native: {
        const int flags = frame.state == 3 ? int{wxCONTROL_FOCUSED} : (frame.state == 4 ? int{wxCONTROL_DISABLED} : 0);
        wxRendererNative::Get().DrawTextCtrl(window, dc, rect, flags);
        return;
    }
    case EditFrameKind::DarkLine:
        dc.SetPen(wxPen(systemColour(frame.colour), 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(rect);
        return;
    }
}

} // namespace kelm::gui::wx
