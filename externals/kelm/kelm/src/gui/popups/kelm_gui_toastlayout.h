// The window-free arithmetic of toasts: where a toast goes against its reference rectangle,
// and how its icon, title, close button, message and link are laid out. The fade curve is
// fadeAlpha (kelm_gui_popuplayout.h).
#pragma once

#include <wx/gdicmn.h>

namespace kelm::gui::wx {

// The toast's top-left corner on the screen. placement combines wxLEFT, wxRIGHT, wxTOP and
// wxBOTTOM: both of a pair centre on that axis (integer halves), one alone hugs that edge
// offset inside, neither hugs the opposite edge (right or bottom) offset and one pixel inside.
wxPoint toastPosition(const wxRect& reference, const wxSize& size, const wxPoint& offset, int placement);

// What the toast's content measures; all lengths in pixels, padding already scaled.
struct ToastContent
{
    wxSize messageSize;          // the message's multi-line extent (0 × 0 when empty)
    bool hasTitle = false;
    wxSize titleSize;
    wxSize closeSize;            // the close button's size
    bool hasIcon = false;
    wxSize iconSize;
    bool hasLink = false;
    int linkHeight = 0;
    int padding = 5;
};

struct ToastLayout
{
    wxSize size;                 // the toaster's size
    wxPoint closePosition;       // top-right corner inside the one-pixel border
    wxPoint iconPosition;
    wxPoint titlePosition;       // where the title is drawn (when there is one)
    wxPoint messagePosition;     // where the message is drawn
    wxPoint linkPosition;
    int linkWidth = 0;           // client width − 3 padding − icon width
};

ToastLayout toastLayout(const ToastContent& content);

} // namespace kelm::gui::wx
