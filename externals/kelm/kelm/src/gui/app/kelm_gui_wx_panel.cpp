#include "gui/app/kelm_gui_wx_panel.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_editframe.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace kelm::gui::wx {

bool focusChangeRedraws(bool themedBorder, bool focusShown, bool hasFocus)
{
    return themedBorder && focusShown != hasFocus;
}

Panel::Panel(wxWindow* parent, long style)
    : Panel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, wxPanelNameStr)
{
}

Panel::Panel(wxWindow* parent, const String& name, long style)
    : Panel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, name)
{
}

Panel::Panel(wxWindow* parent, wxWindowID /*id*/, const wxPoint& /*position*/, const wxSize& /*size*/, long style,
             const String& name)
    : m_background(wxSYS_COLOUR_BTNFACE), m_foreground(wxSYS_COLOUR_BTNTEXT)
{
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, darkModeThemedBorderStyle(style), name);
    initialise();
}

void Panel::initialise()
{
    // wxWidgets' own setters: the members keep following their sources, so a theme change
    // reaches the panel.
    applyColours();
    m_background.addObserver(this);
    m_foreground.addObserver(this);
    Bind(wxEVT_ERASE_BACKGROUND, &Panel::onEraseBackground, this);
    Bind(wxEVT_PAINT, &Panel::onPaint, this);
    if (App* const app = App::instance())
        m_focusConnection = app->focusChanged.connect(this, &Panel::onFocusChanged);
}

Panel::~Panel()
{
    m_focusConnection.disconnect();
    m_background.removeObserver(this);
    m_foreground.removeObserver(this);
}

void Panel::applyColours()
{
    wxPanel::SetBackgroundColour(rgbaToColour(m_background.value()));
    wxPanel::SetForegroundColour(rgbaToColour(m_foreground.value()));
}

wxColour Panel::backgroundColour() const
{
    if (m_inheritColours) {
        if (const wxWindow* const parent = GetParent())
            return parent->GetBackgroundColour();
    }
    return rgbaToColour(m_background.value());
}

void Panel::setBackgroundColour(const SmartColour& colour)
{
    m_background.assign(colour);
    wxPanel::SetBackgroundColour(rgbaToColour(m_background.value()));
    Refresh(true);
}

void Panel::setForegroundColour(const SmartColour& colour)
{
    m_foreground.assign(colour);
    wxPanel::SetForegroundColour(rgbaToColour(m_foreground.value()));
    Refresh(true);
}

bool Panel::SetBackgroundColour(const wxColour& colour)
{
    // wxWidgets' answer first: the member's change notice applies the colour as well.
    const bool changed = wxPanel::SetBackgroundColour(colour);
    m_background.setFixedColour(colourToRgba(colour));
    Refresh(true);
    return changed;
}

bool Panel::SetForegroundColour(const wxColour& colour)
{
    // wxWidgets' answer first: the member's change notice applies the colour as well.
    const bool changed = wxPanel::SetForegroundColour(colour);
    m_foreground.setFixedColour(colourToRgba(colour));
    Refresh(true);
    return changed;
}

void Panel::colourChanged(IColourSource* /*source*/)
{
    applyColours();
    Refresh(true);
}

void Panel::setPaintHandler(void* context, PaintFunction function)
{
    m_paintContext = context;
    m_paintFunction = function;
    Refresh(true);
}

bool Panel::HasFocus() const
{
    if (!m_focusWithin)
        return wxNavigationEnabled<wxPanel>::HasFocus();
    const App* const app = App::instance();
    for (const wxWindow* window = app != nullptr ? app->focusedWindow() : FindFocus(); window != nullptr;
         window = window->GetParent()) {
        if (window == this)
            return true;
    }
    return false;
}

bool Panel::AcceptsFocus() const
{
    if (m_focusOverride == -1)
        return wxNavigationEnabled<wxPanel>::AcceptsFocus();
    return m_focusOverride == 0;
}

bool Panel::AcceptsFocusFromKeyboard() const
{
    if (m_focusOverride == -1)
        return wxNavigationEnabled<wxPanel>::AcceptsFocusFromKeyboard();
    return m_focusOverride == 0;
}

void Panel::onFocusChanged(wxWindow* /*lost*/, wxWindow* /*gained*/)
{
    if (!m_themedBorder)
        return;
    const bool hasFocus = HasFocus();
    if (!focusChangeRedraws(m_themedBorder, m_focusShown, hasFocus))
        return;
    m_focusShown = hasFocus;
    refreshFrame();
}

void Panel::refreshFrame()
{
    // GTK draws no frame outside the client area: the border lives in the panel's own paint.
    Refresh(true);
}

void Panel::onEraseBackground(wxEraseEvent& event)
{
    if (GetBackgroundStyle() == wxBG_STYLE_PAINT)
        return;
    if (wxDC* const dc = event.GetDC()) {
        dc->SetBackground(wxBrush(backgroundColour()));
        dc->Clear();
    }
}

void Panel::onPaint(wxPaintEvent& event)
{
    if (m_paintFunction == nullptr && !m_themedBorder) {
        event.Skip();
        return;
    }
    wxPaintDC dc(this);
    if (m_themedBorder)
        paintEditFrame(this, dc, wxRect(GetClientSize()));
    dc.SetBackground(wxBrush(backgroundColour()));
    if (m_paintFunction != nullptr)
        m_paintFunction(m_paintContext, dc);
}

void Panel::DoEnable(bool enable)
{
    wxNavigationEnabled<wxPanel>::DoEnable(enable);
    Refresh(true);
}

} // namespace kelm::gui::wx
