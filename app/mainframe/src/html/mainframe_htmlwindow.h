// HtmlWindow: the designer's HTML view. Made while the dark theme is in use, it keeps the
// toolkit's scroll-bar state for both bars (values, press, repeat timer) in step with the
// window's scrolling; made in the light theme it is a plain wxHtmlWindow. The choice is made
// once, at construction: a later theme change leaves a window as it is.
//
// GTK draws a window's own scroll bars natively and has no window procedure to hook, so the
// bars stay the toolkit's native ones in both themes; what the state changes is what the
// window remembers of them.
#pragma once

#include "gui/layout/kelm_gui_wx_scrollbar.h"

#include <wx/html/htmlwin.h>

#include <memory>

class HtmlWindow : public wxHtmlWindow
{
public:
    // The state of the vertical and the horizontal bar.
    struct ScrollBarState
    {
        kelm::gui::wx::ScrollBarImpl vertical{wxVERTICAL};
        kelm::gui::wx::ScrollBarImpl horizontal{wxHORIZONTAL};

        kelm::gui::wx::ScrollBarImpl& of(int orientation) { return orientation == wxHORIZONTAL ? horizontal : vertical; }
    };

    HtmlWindow(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxHW_DEFAULT_STYLE,
               const wxString& name = L"htmlWindow");
    // The state and its timers go before the window.
    ~HtmlWindow() override;

    // Null for a window made in the light theme.
    ScrollBarState* scrollBarState() const noexcept { return m_state.get(); }

    // With the state: the native bar is set without a repaint, then the state takes the values.
    void SetScrollPos(int orientation, int position, bool refresh = true) override;
    void SetScrollbar(int orientation, int position, int thumbSize, int range, bool refresh = true) override;

    // A press on a bar ends: the repeat stops, the capture goes, and a bar that was pressed
    // gets its final scroll event (thumb released) at its position.
    void onMouseCaptureLost(wxMouseCaptureLostEvent& event);

private:
    void syncState(int orientation);

    std::unique_ptr<ScrollBarState> m_state;
};
