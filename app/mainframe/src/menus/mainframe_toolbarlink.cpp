#include "menus/mainframe_toolbarlink.h"

#include "gui/app/kelm_gui_wx_app.h"

#include <wx/aui/auibar.h>
#include <wx/dcclient.h>


namespace mainframe {

namespace {

const wxColour DarkText(255, 255, 255);
const wxColour LightText(44, 59, 62);
const wxColour HoverText(181, 131, 14);

} // namespace

ToolBarLink::ToolBarLink(wxAuiToolBar* toolBar, const kelm::String& label, const kelm::String& url)
    : Hyperlink(toolBar, label), m_toolBar(toolBar)
{
    SetWindowStyleFlag(wxHL_DEFAULT_STYLE);
    SetURL(url);
    const wxColour& text = kelm::gui::wx::isDarkTheme() ? DarkText : LightText;
    SetNormalColour(text);
    SetVisitedColour(text);
    SetHoverColour(HoverText);

    wxFont font = GetFont();
    font.SetPointSize(PointSize);
    font.SetNumericWeight(wxFONTWEIGHT_BOLD);
    font.SetUnderlined(false);
    SetFont(font);
    const wxSize size(GetTextExtent(label).GetWidth() + ExtraWidth, GetBestSize().GetHeight());
    SetMinSize(size);
    SetSize(size);

    // GTK sends the erase event only to windows of this style.
    SetBackgroundStyle(wxBG_STYLE_ERASE);
    Bind(wxEVT_ERASE_BACKGROUND, &ToolBarLink::onEraseBackground, this);
}

void ToolBarLink::drawBackground(wxDC& dc)
{
    if (m_toolBar->HasFlag(wxAUI_TB_PLAIN_BACKGROUND)) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(m_toolBar->GetBackgroundColour()));
        dc.DrawRectangle(wxRect(GetClientSize()));
        return;
    }
    wxAuiToolBarArt* const art = m_toolBar->GetArtProvider();
    if (art == nullptr)
        return;
    wxRect whole(m_toolBar->GetClientSize());
    whole.Offset(-GetPosition());
    art->DrawBackground(dc, m_toolBar, whole);
}

void ToolBarLink::onEraseBackground(wxEraseEvent& event)
{
    if (wxDC* const dc = event.GetDC()) {
        drawBackground(*dc);
        return;
    }
    wxClientDC dc(this);
    drawBackground(dc);
}

} // namespace mainframe
