/*
 * Mirrors the native scroll bars' values into a separate state that exists only for windows made
 * under the dark theme. Both overridden setters first let wxHtmlWindow update the bar, then
 * syncState reads the values back from the window, so the state holds what the window really took.
 * Without the state, the setters and the capture handler fall back to the base behaviour.
 */
#include "html/mainframe_htmlwindow.h"

#include "gui/app/kelm_gui_wx_app.h"

HtmlWindow::HtmlWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                       const wxString& name)
    : wxHtmlWindow(parent, id, position, size, style, name)
{
    if (kelm::gui::wx::isDarkTheme()) {
        m_state = std::make_unique<ScrollBarState>();
        // Calls made by the base constructor cannot reach the overrides, so the starting values
        // are read here.
        syncState(wxVERTICAL);
        syncState(wxHORIZONTAL);
    }
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &HtmlWindow::onMouseCaptureLost, this);
}

HtmlWindow::~HtmlWindow()
{
    m_state.reset();
}

void HtmlWindow::SetScrollPos(int orientation, int position, bool refresh)
{
    if (!m_state) {
        wxHtmlWindow::SetScrollPos(orientation, position, refresh);
        return;
    }
    wxHtmlWindow::SetScrollPos(orientation, position, false);
    syncState(orientation);
}

void HtmlWindow::SetScrollbar(int orientation, int position, int thumbSize, int range, bool refresh)
{
    if (!m_state) {
        wxHtmlWindow::SetScrollbar(orientation, position, thumbSize, range, refresh);
        return;
    }
    wxHtmlWindow::SetScrollbar(orientation, position, thumbSize, range, false);
    syncState(orientation);
}

void HtmlWindow::syncState(int orientation)
{
    kelm::gui::wx::ScrollBarSkin& skin = m_state->of(orientation).skin;
    const int range = GetScrollRange(orientation);
    const int thumb = GetScrollThumb(orientation);
    skin.minimum = 0;
    // The maximum is the last valid unit: range 100 with thumb 20 gives 0 to 99, page 20 and a bar
    // present; range 0 gives 0 and no bar.
    skin.maximum = range > 0 ? range - 1 : 0;
    skin.page = thumb;
    skin.position = GetScrollPos(orientation);
    skin.present = range > thumb;
}

void HtmlWindow::onMouseCaptureLost(wxMouseCaptureLostEvent& event)
{
    if (!m_state) {
        event.Skip();
        return;
    }
    if (HasCapture())
        ReleaseMouse();
    for (const int orientation : {wxVERTICAL, wxHORIZONTAL}) {
        kelm::gui::wx::ScrollBarImpl& bar = m_state->of(orientation);
        bar.repeatTimer.reset();
        // The press is remembered before it is cleared, so handlers of the release event already
        // find the bar idle.
        const bool wasPressed = bar.pressed;
        bar.pressed = false;
        bar.draggingThumb = false;
        bar.skin.thumbDragged = false;
        if (wasPressed) {
            wxScrollWinEvent done(wxEVT_SCROLLWIN_THUMBRELEASE, GetScrollPos(orientation), orientation);
            done.SetEventObject(this);
            GetEventHandler()->ProcessEvent(done);
        }
    }
}
