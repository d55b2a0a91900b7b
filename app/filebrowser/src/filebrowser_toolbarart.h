// The art of the file browser's tool bar: wxWidgets' generic tool bar art on the button face,
// with labels in the button text colour that keep off their rectangle's last column and
// control labels only under tools wide enough for them.
#pragma once

#include <wx/aui/auibar.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <optional>

namespace kelm::gui::wx {

// Where a label item's text goes: clipped to rect less its last column, written at x + 1
// and centred vertically by integer halves of the difference to the line height.
struct ToolLabelPlacement
{
    wxRect clip;
    wxPoint at;
};
ToolLabelPlacement fileBrowserLabelPlacement(const wxRect& rect, int lineHeight);

// Where a control's label goes under it: centred (plus one) and a pixel above the bottom;
// none when rect is narrower than the label.
std::optional<wxPoint> fileBrowserControlLabelPosition(const wxRect& rect, int labelWidth, int textHeight);

class FileBrowserToolBarArt : public wxAuiGenericToolBarArt
{
public:
    // The base colour is the button face (15), the highlight the selection colour (13).
    FileBrowserToolBarArt();

    wxAuiToolBarArt* Clone() override;
    // A solid fill of the button face without an outline.
    void DrawPlainBackground(wxDC& dc, wxWindow* window, const wxRect& rect) override;
    void DrawLabel(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect) override;
    // Only while the art shows text below the tools.
    void DrawControlLabel(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect) override;

    const wxColour& baseColour() const noexcept { return m_baseColour; }
    const wxColour& highlightColour() const noexcept { return m_highlightColour; }
};

} // namespace kelm::gui::wx
