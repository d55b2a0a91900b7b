#include "gui/buttons/kelm_gui_wx_auitoolbar.h"

#include "gui/paint/kelm_gui_selfpaint.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dc.h>

#include <memory>

namespace kelm::gui::wx {

static_assert(ToolStateHover == wxAUI_BUTTON_STATE_HOVER && ToolStatePressed == wxAUI_BUTTON_STATE_PRESSED &&
              ToolStateDisabled == wxAUI_BUTTON_STATE_DISABLED && ToolStateChecked == wxAUI_BUTTON_STATE_CHECKED);

namespace {

// The label's text measures when the art shows labels; (0, 0) otherwise.
struct TextMeasures
{
    int width = 0;
    int height = 0;
};

TextMeasures measureText(wxDC& dc, const wxFont& font, unsigned flags, const wxAuiToolBarItem& item)
{
    TextMeasures m;
    if ((flags & wxAUI_TB_TEXT) == 0)
        return m;
    dc.SetFont(font);
    int unused = 0;
    dc.GetTextExtent(wxS("ABCDHgj"), &unused, &m.height);
    dc.GetTextExtent(item.GetLabel(), &m.width, &unused);
    return m;
}

void drawLabel(wxDC& dc, unsigned flags, const wxAuiToolBarItem& item, const wxPoint& at)
{
    dc.SetTextForeground(systemColour((item.GetState() & wxAUI_BUTTON_STATE_DISABLED) != 0 ? 17 : 18));
    if ((flags & wxAUI_TB_TEXT) != 0 && !item.GetLabel().empty())
        dc.DrawText(item.GetLabel(), at);
}

int dip(wxWindow* window, int value) { return dpiScale(window, value); }

} // namespace

const Icon& dropDownArrowIcon()
{
    static const Icon icon = findIconTinted("m 5,7 3,3 3,-3 z");
    return icon;
}

AuiToolbarArt::AuiToolbarArt() { updateColours(); }

void AuiToolbarArt::updateColours()
{
    m_checkedColour = systemColourBlend(13, 0.6);
    m_highlightColour = systemColourBlend(18, 0.2);
    // The generic art shades bars and separators from the platform's colours, which do not
    // follow our theme: shade them from our face colour instead.
    m_baseColour = systemColour(15);
}

wxAuiToolBarArt* AuiToolbarArt::Clone()
{
    // The tool bar takes ownership, as wxWidgets' interface has it.
    return std::make_unique<AuiToolbarArt>(*this).release();
}

void AuiToolbarArt::UpdateColoursFromSystem()
{
    wxAuiGenericToolBarArt::UpdateColoursFromSystem();
    updateColours();
    m_dpiPercent = 0;
}

void AuiToolbarArt::DrawPlainBackground(wxDC& dc, wxWindow* /*window*/, const wxRect& rect)
{
    dc.SetBrush(wxBrush(systemColour(15)));
    dc.DrawRectangle(rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2);
}

wxColour AuiToolbarArt::stateColour(const wxAuiToolBarItem& item) const
{
    return toolStateColour(item.GetState(), item.IsSticky(), m_highlightColour, m_checkedColour, systemColour(15));
}

void AuiToolbarArt::DrawButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect)
{
    const wxColour saved = m_highlightColour;
    m_highlightColour = stateColour(item);
    drawToolButton(dc, window, item, rect);
    m_highlightColour = saved;
}

void AuiToolbarArt::DrawDropDownButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect)
{
    updateArrows(window);
    const wxColour saved = m_highlightColour;
    m_highlightColour = stateColour(item);
    drawDropDownTool(dc, window, item, rect);
    m_highlightColour = saved;
}

void AuiToolbarArt::updateArrows(wxWindow* window)
{
    const int percent = static_cast<int>(scalePercent(window));
    if (percent == m_dpiPercent)
        return;
    m_dpiPercent = percent;
    const IconSourcePtr& source = dropDownArrowIcon().source();
    m_buttonDropDownBmp = wxBitmapBundle(colourizedBitmap(source, systemColour(18), percent));
    m_disabledButtonDropDownBmp = wxBitmapBundle(colourizedBitmap(source, systemColour(17), percent));
    ++m_arrowBuilds;
}

void AuiToolbarArt::drawToolButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect)
{
    const TextMeasures text = measureText(dc, m_font, m_flags, item);
    const bool disabled = (item.GetState() & wxAUI_BUTTON_STATE_DISABLED) != 0;
    // Tool bars make no disabled bitmaps of their own: the current bitmap of a disabled item is
    // its disabled one when set, else one greyed from its normal bitmap.
    const wxBitmap bitmap = disabled ? item.GetCurrentBitmapFor(window) : item.GetBitmapFor(window);
    const wxSize b = bitmap.IsOk() ? bitmap.GetLogicalSize() : wxSize(0, 0);

    wxPoint bitmapAt(0, 0);
    wxPoint textAt(0, 0);
    if (m_textOrientation == wxAUI_TBTOOL_TEXT_BOTTOM) {
        bitmapAt = {rect.x + rect.width / 2 - b.x / 2, rect.y + (rect.height - text.height) / 2 - b.y / 2};
        textAt = {rect.x + rect.width / 2 - text.width / 2 + 1, rect.y + rect.height - text.height - 1};
    } else if (m_textOrientation == wxAUI_TBTOOL_TEXT_RIGHT) {
        bitmapAt = {rect.x + dip(window, 3), rect.y + rect.height / 2 - b.y / 2};
        textAt = {bitmapAt.x + dip(window, 3) + b.x, rect.y + rect.height / 2 - text.height / 2};
    }

    dc.SetPen(wxPen(systemColour(15), 1, wxPENSTYLE_SOLID));
    if (!disabled && toolHasBackground(item.GetState(), item.IsSticky())) {
        dc.SetBrush(wxBrush(m_highlightColour));
        dc.DrawRectangle(rect);
    }
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, bitmapAt, true);
    drawLabel(dc, m_flags, item, textAt);
}

void AuiToolbarArt::drawDropDownTool(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect)
{
    const int base = GetElementSize(wxAUI_TBART_DROPDOWN_SIZE);
    const int dw = window != nullptr ? window->FromDIP(base) : base;
    const wxRect button(rect.x, rect.y, rect.width - dw, rect.height);
    const wxRect dropDown(rect.x + rect.width - dw - 1, rect.y, dw + 1, rect.height);

    const TextMeasures text = measureText(dc, m_font, m_flags, item);
    const bool disabled = (item.GetState() & wxAUI_BUTTON_STATE_DISABLED) != 0;
    const wxBitmapBundle& arrowBundle = disabled ? m_disabledButtonDropDownBmp : m_buttonDropDownBmp;
    const wxSize arrowSize = arrowBundle.IsOk() ? arrowBundle.GetPreferredLogicalSizeFor(window) : wxSize(0, 0);
    const wxPoint arrowAt(dropDown.x + (dw + 1) / 2 - arrowSize.x / 2, rect.y + rect.height / 2 - arrowSize.y / 2);

    const wxBitmap bitmap = item.GetCurrentBitmapFor(window);
    const wxSize b = bitmap.IsOk() ? bitmap.GetLogicalSize() : wxSize(0, 0);
    wxPoint bitmapAt(0, 0);
    wxPoint textAt(0, 0);
    if (m_textOrientation == wxAUI_TBTOOL_TEXT_BOTTOM) {
        bitmapAt = {static_cast<int>(rect.x + button.width / 2 - b.x * 0.5),
                    static_cast<int>(rect.y + (rect.height - text.height) / 2 - b.y * 0.5)};
        textAt = {rect.x + rect.width / 2 - text.width / 2 + 1, rect.y + rect.height - text.height - 1};
    } else if (m_textOrientation == wxAUI_TBTOOL_TEXT_RIGHT) {
        bitmapAt = {rect.x + dip(window, 3), static_cast<int>(rect.y + rect.height / 2 - b.y * 0.5)};
        textAt = {rect.x + dip(window, 3) + b.x + dip(window, 3), rect.y + rect.height / 2 - text.height / 2};
    }

    dc.SetPen(wxPen(systemColour(15), 1, wxPENSTYLE_SOLID));
    if (toolHasBackground(item.GetState(), item.IsSticky())) {
        dc.SetBrush(wxBrush(m_highlightColour));
        dc.DrawRectangle(button);
        dc.DrawRectangle(dropDown);
    }
    // A tool without a bitmap still shows its arrow and label.
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, bitmapAt, true);
    if (arrowBundle.IsOk()) {
        const wxBitmap arrow = arrowBundle.GetBitmapFor(window);
        if (arrow.IsOk())
            dc.DrawBitmap(arrow, arrowAt, true);
    }
    drawLabel(dc, m_flags, item, textAt);
}

AuiToolBar::AuiToolBar(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxAuiToolBar(parent, id, position, size, style)
{
    // The tool bar owns its art.
    SetArtProvider(std::make_unique<AuiToolbarArt>().release());
}

} // namespace kelm::gui::wx
