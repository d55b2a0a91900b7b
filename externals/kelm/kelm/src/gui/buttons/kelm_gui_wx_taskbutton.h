// The large command button of task dialogs: an icon, a title in the heading font and colour,
// an optional note of several lines below it and an optional detail line, on a flat
// background that shows a soft frame while the mouse is over it or it has the focus. It
// paints only through its canvas; clicks are those of Button.
#pragma once

#include "base/kelm_string.h"
#include "gui/paint/kelm_gui_selfpaint.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/paint/kelm_gui_wx_canvas.h"
#include "gui/icons/kelm_gui_wx_icon.h"

#include <wx/colour.h>
#include <wx/font.h>

#include <vector>

namespace kelm::gui::wx {

class TaskButton : public Button
{
public:
    struct TextStyles
    {
        // The title in the heading font and colour; note and detail in the title font at 9
        // points. In the dark theme (exactly 1) note and detail take the window text colour.
        explicit TextStyles(wxWindow* window);

        wxFont titleFont, noteFont, detailFont;
        wxColour titleColour, noteColour, detailColour;
    };

    struct Info
    {
        Icon icon;
        String title;
        String note;
        String detail;
    };

    // The size from the measured texts, the detail line's included, is both the minimum and
    // the current size.
    TaskButton(wxWindow* parent, wxWindowID id, const Info& info);

    bool hovered = false;

    const TextStyles& textStyles() const noexcept { return m_styles; }
    const String& title() const noexcept { return m_title; }
    const std::vector<String>& noteLines() const noexcept { return m_noteLines; }
    int noteLineHeight() const noexcept { return m_noteLineHeight; }
    const Canvas& canvas() const noexcept { return m_canvas; }

    // Draws the button into bitmap over size (cut to the bitmap): the frame of the state,
    // then icon and texts.
    void paint(wxBitmap& bitmap, const wxSize& size);

private:
    // Marks the canvas dirty and refreshes.
    void redraw();

    void onEraseBackground(wxEraseEvent& event);
    void onFocus(wxFocusEvent& event);
    void onMouse(wxMouseEvent& event);

    TextStyles m_styles;
    Icon m_icon;
    String m_title;
    String m_note;
    String m_detail;
    std::vector<String> m_noteLines;
    int m_noteLineHeight = 0;
    Canvas m_canvas;

    wxDECLARE_EVENT_TABLE();
};

} // namespace kelm::gui::wx
