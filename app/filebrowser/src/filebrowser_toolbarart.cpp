/*
 * Paints the tool bar's background, labels and control labels over wxWidgets' generic art. The two
 * placement functions are plain arithmetic on a rectangle and measured text sizes, so they need no
 * device context. The drawing methods select the font first, measure with it, and then draw where
 * the placement says.
 */
#include "filebrowser_toolbarart.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dc.h>

#include <memory>

namespace kelm::gui::wx {

namespace {

// The line height of tool bar texts is that of capitals and descenders together.
constexpr const wchar_t* LineHeightSample = L"ABCDHgj";

// Measures with the font currently selected in dc, so callers set it first. The fixed sample keeps
// labels with and without descenders on one line.
int textHeight(wxDC& dc)
{
    int width = 0;
    int height = 0;
    dc.GetTextExtent(LineHeightSample, &width, &height);
    return height;
}

} // namespace

ToolLabelPlacement fileBrowserLabelPlacement(const wxRect& rect, int lineHeight)
{
    // For x 10, y 0, width 50, height 24 and line height 13, the clip is 49 wide and the text
    // starts at (11, 5).
    return {wxRect(rect.x, rect.y, rect.width - 1, rect.height),
            wxPoint(rect.x + 1, rect.y + (rect.height - lineHeight) / 2)};
}

std::optional<wxPoint> fileBrowserControlLabelPosition(const wxRect& rect, int labelWidth, int textHeight)
{
    if (rect.width < labelWidth)
        return std::nullopt;
    // Each width is halved on its own: 40 and 31 give 20 - 15 = 5, where halving the difference
    // would give 4.
    return wxPoint(rect.x + rect.width / 2 - labelWidth / 2 + 1, rect.y + rect.height - textHeight - 1);
}

FileBrowserToolBarArt::FileBrowserToolBarArt()
{
    m_baseColour = systemColour(15);
    m_highlightColour = systemColour(13);
}

wxAuiToolBarArt* FileBrowserToolBarArt::Clone()
{
    // The tool bar takes ownership, as wxWidgets' interface has it.
    return std::make_unique<FileBrowserToolBarArt>(*this).release();
}

void FileBrowserToolBarArt::DrawPlainBackground(wxDC& dc, wxWindow* /*window*/, const wxRect& rect)
{
    dc.SetBrush(wxBrush(systemColour(15)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
}

void FileBrowserToolBarArt::DrawLabel(wxDC& dc, wxWindow* /*window*/, const wxAuiToolBarItem& item, const wxRect& rect)
{
    // The art's font, as its measures of the label's size use it.
    dc.SetFont(m_font);
    dc.SetTextForeground(systemColour(18));
    const ToolLabelPlacement placement = fileBrowserLabelPlacement(rect, textHeight(dc));
    dc.SetClippingRegion(placement.clip);
    dc.DrawText(item.GetLabel(), placement.at);
    // Without this, later drawing on the same dc would stay clipped to this label.
    dc.DestroyClippingRegion();
}

void FileBrowserToolBarArt::DrawControlLabel(wxDC& dc, wxWindow* /*window*/, const wxAuiToolBarItem& item,
                                             const wxRect& rect)
{
    if ((m_flags & wxAUI_TB_TEXT) == 0 || m_textOrientation != wxAUI_TBTOOL_TEXT_BOTTOM)
        return;
    dc.SetFont(m_font);
    int labelWidth = 0;
    int unused = 0;
    dc.GetTextExtent(item.GetLabel(), &labelWidth, &unused);
    // The height comes from the sample, not from this label, so control labels share a baseline in
    // rectangles with the same bottom.
    const std::optional<wxPoint> at = fileBrowserControlLabelPosition(rect, labelWidth, textHeight(dc));
    if (!at)
        return;
    dc.SetTextForeground(systemColour(18));
    if (!item.GetLabel().empty())
        dc.DrawText(item.GetLabel(), *at);
}

} // namespace kelm::gui::wx
