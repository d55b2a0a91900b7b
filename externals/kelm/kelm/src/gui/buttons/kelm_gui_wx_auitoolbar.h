// The look of every AUI tool bar: flat tools without visible borders, backgrounds blended
// from the system colours, and a drop-down arrow drawn from a vector glyph at the window's
// scale in the system text colour. The generic art keeps its sizes, gripper, separators and
// overflow button. AuiToolBar is the toolkit's tool bar that wears it.
#pragma once

#include "gui/icons/kelm_gui_wx_icon.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/colour.h>

namespace kelm::gui::wx {

// The arrow glyph of drop-down tools: "m 5,7 3,3 3,-3 z" in a 16 x 16 box.
const Icon& dropDownArrowIcon();

class AuiToolbarArt : public wxAuiGenericToolBarArt
{
public:
    AuiToolbarArt();

    // The checked colour from highlight (13) by 0.6 and the highlight from button text (18)
    // by 0.2, both out of the button face.
    void updateColours();

    wxAuiToolBarArt* Clone() override;
    // The base's, then our colours; the arrows are made again on the next drop-down drawing.
    void UpdateColoursFromSystem() override;
    void DrawPlainBackground(wxDC& dc, wxWindow* window, const wxRect& rect) override;
    void DrawButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect) override;
    void DrawDropDownButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect) override;

    // The background of item: see toolStateColour.
    wxColour stateColour(const wxAuiToolBarItem& item) const;

    void drawToolButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect);
    void drawDropDownTool(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect);

    // The scale percent the arrows were last made for; 0 before the first.
    int dpiPercent() const noexcept { return m_dpiPercent; }
    const wxColour& checkedColour() const noexcept { return m_checkedColour; }
    const wxColour& highlightColour() const noexcept { return m_highlightColour; }
    const wxBitmapBundle& dropDownBitmap() const noexcept { return m_buttonDropDownBmp; }
    const wxBitmapBundle& disabledDropDownBitmap() const noexcept { return m_disabledButtonDropDownBmp; }
    // How often the arrows were made.
    int arrowBuilds() const noexcept { return m_arrowBuilds; }

private:
    void updateArrows(wxWindow* window);

    int m_dpiPercent = 0;
    wxColour m_checkedColour;
    int m_arrowBuilds = 0;
};

// A wxAuiToolBar drawn by an AuiToolbarArt from its construction on.
class AuiToolBar : public wxAuiToolBar
{
public:
    explicit AuiToolBar(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = wxAUI_TB_DEFAULT_STYLE);
};

} // namespace kelm::gui::wx
