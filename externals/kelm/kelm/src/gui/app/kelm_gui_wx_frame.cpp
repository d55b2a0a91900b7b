/*
 * Gives every frame the theme's button colours and title bar: each constructor lets wxFrame create
 * the window, then calls initialise.
 */
#include "gui/app/kelm_gui_wx_frame.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

namespace kelm::gui::wx {

// The header spells the style as a plain number; this stops the build if the toolkit's flags no
// longer add up to it.
static_assert(Frame::PopupStyle == (wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxBORDER_NONE));

Frame::Frame(wxWindow* parent, const String& title, const wxPoint& position, const wxSize& size, const String& name)
    : wxFrame(parent, wxID_ANY, title, position, size, PopupStyle, name)
{
    initialise();
}

Frame::Frame(wxWindow* parent, const String& title, const wxSize& size, long style, const String& name)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, size, style, name)
{
    initialise();
}

Frame::Frame(wxWindow* parent, const String& title, long style)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style, wxFrameNameStr)
{
    initialise();
}

Frame::~Frame() = default;

void Frame::initialise()
{
    // The qualified calls go straight to wxFrame, past any override.
    wxFrame::SetBackgroundColour(systemColour(wxSYS_COLOUR_BTNFACE));
    wxFrame::SetForegroundColour(systemColour(wxSYS_COLOUR_BTNTEXT));
    applyTitleBarTheme(this);
}

} // namespace kelm::gui::wx
