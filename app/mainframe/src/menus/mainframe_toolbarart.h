// The art of the main window's tool bar: the toolkit's tool bar art with colours of its own
// behind checked tools, so a toggled tool stands out from a hovered one.
#pragma once

#include "gui/buttons/kelm_gui_wx_auitoolbar.h"

#include <wx/colour.h>

// The colour behind a tool of state (the wxAUI_BUTTON_STATE_* bits) drawn by an art whose
// highlight is highlight: a pressed or disabled tool keeps highlight; a hovered (or sticky)
// checked one gets highlight moved 0.7 toward checked, then 0.2 toward white; a checked one
// alone gets checked; any other keeps highlight.
wxColour customToolHighlight(int state, bool sticky, const wxColour& highlight, const wxColour& checked);

class CustomToolBarArt : public kelm::gui::wx::AuiToolbarArt
{
public:
    // Checked tools on the highlight colour (13); the highlight is the button face (15) moved
    // 0.05 toward the button text (18). Computed once: a later system colour change brings
    // back the toolkit art's own highlight, as UpdateColoursFromSystem is the toolkit's.
    CustomToolBarArt();
    ~CustomToolBarArt() override;

    // A new art with this one's whole state; the tool bar takes ownership.
    wxAuiToolBarArt* Clone() override;
    // The tool on the colour of customToolHighlight; the art's highlight is as before after.
    void DrawButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect) override;

    // This art's own, not the toolkit art's (which its drop-down tools still use).
    const wxColour& checkedColour() const noexcept { return m_checkedColour; }
    // What DrawButton draws item on.
    wxColour buttonHighlight(const wxAuiToolBarItem& item) const;

private:
    wxColour m_checkedColour;
};
