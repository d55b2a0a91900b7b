/*
 * Measures and paints device rows. Both rowHeight and draw pass through updateForWindow first,
 * which prepares the two fonts and has layoutDeviceRow turn icon size and text heights into
 * offsets from the row's corner. Painting then adds those offsets to the cell's position, so the
 * height given to the grid and the drawing rest on the same numbers.
 */
#include "devicelist/displaytasks_devicerowpainter.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>
#include <memory>

namespace displaytasks {

namespace {

// Black on light colours, white on dark ones.
wxColour contrastingTextColour(const wxColour& colour)
{
    // The weights add up to 1000, so the result stays within 0 to 255. Pure green gives 149 and
    // black text, pure red 76 and white text.
    const int luminance = (colour.Red() * 299 + colour.Green() * 587 + colour.Blue() * 114) / 1000;
    return luminance >= 128 ? *wxBLACK : *wxWHITE;
}

wxBitmap iconBitmap(const Display::DriverFactory& factory, const wxWindow* window)
{
    // A display without an icon name yields an invalid bitmap; callers test IsOk before using it.
    const kelm::String name = factory.iconName();
    if (name.empty())
        return wxBitmap();
    return kelm::gui::wx::findIcon(name.toUtf8()).bitmapForWindow(window);
}

} // namespace

DeviceRowLayout layoutDeviceRow(unsigned scalePercent, wxSize icon, int boldHeight, int normalHeight)
{
    DeviceRowLayout layout;
    layout.scalePercent = scalePercent;
    layout.iconSize = icon;
    const int gap = normalHeight / 5;
    const int text = normalHeight + gap + boldHeight;
    // The taller of icon and text decides, each with some air around it. A 48-pixel icon with text
    // heights 20 (bold) and 15 has gap 3 and text 38, so the row is max(57, 53) = 57.
    layout.rowHeight = std::max(static_cast<int>(icon.GetHeight() * 1.2), static_cast<int>(text * 1.4));
    const int height = layout.rowHeight;
    layout.iconPosition = wxPoint((height - icon.GetWidth()) / 2, (height - icon.GetHeight()) / 2);
    // Continuing with 57: top is 9, the text starts at x = 66, the name at y = 9 and the
    // description at 9 + 20 + 3 = 32.
    const int top = (height - text) / 2;
    layout.textX = height + top;
    layout.nameY = top;
    layout.descriptionY = top + boldHeight + gap;
    return layout;
}

int DeviceRowPainter::rowHeight(const wxWindow& window, const Display::DriverFactory& measured)
{
    updateForWindow(window, measured);
    return m_layout.rowHeight;
}

void DeviceRowPainter::updateForWindow(const wxWindow& window, const Display::DriverFactory& measured)
{
    const unsigned percent = kelm::gui::wx::scalePercent(&window);
    // The font test catches the first call, before anything is measured. The measured display
    // counts only when the layout is made anew; until the scale changes, rows with other icon
    // sizes share that layout.
    if (percent == m_layout.scalePercent && m_normalFont.IsOk())
        return;
    const wxBitmap icon = iconBitmap(measured, &window);
    m_normalFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_boldFont = m_normalFont;
    m_boldFont.SetWeight(wxFONTWEIGHT_BOLD);
    m_boldFont.SetPointSize(static_cast<int>(m_normalFont.GetPointSize() * 1.2));
    // Text extents need a device context with a bitmap selected, but nothing is drawn, so one
    // pixel is enough.
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    dc.SetFont(m_boldFont);
    const int bold = dc.GetTextExtent(L"Ag").GetHeight();
    dc.SetFont(m_normalFont);
    const int normal = dc.GetTextExtent(L"Ag").GetHeight();
    m_layout = layoutDeviceRow(percent, icon.IsOk() ? icon.GetSize() : wxSize(0, 0), bold, normal);
}

bool DeviceRowPainter::draw(const Display::DriverFactory& factory, const kelm::FieldTraitsDrawParams& params)
{
    if (params.info == nullptr || params.info->grid == nullptr || params.info->dc == nullptr)
        return false;
    kelm::gui::wx::GridCellRenderInfo& info = *params.info;
    wxDC& dc = *info.dc;
    const wxWindow& window = *info.grid;
    updateForWindow(window, factory);

    const wxColour base = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    // Mixed from the window colour and its contrast, so the column stands out slightly in light
    // and dark themes alike.
    const wxColour iconColumn = kelm::gui::wx::BlendColour(base, contrastingTextColour(base), 0.03);
    wxColour textArea = base;
    wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    if (!factory.isConnected())
        text = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    // Comes after the grey for unconnected displays and overrides it, so selected text contrasts
    // with the highlight. The icon column keeps its own colour.
    if ((info.state & kelm::gui::CellState::Selected) != 0) {
        textArea = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        text = contrastingTextColour(textArea);
    }

    const wxRect row = info.cellRect;
    const int height = m_layout.rowHeight;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(iconColumn));
    // The two rectangles share the cell without overlap. In a cell 40 wide with a layout height of
    // 57, the column takes all 40 and the text area gets width 0, not -17.
    dc.DrawRectangle(row.x, row.y, std::min(height, row.width), row.height);
    dc.SetBrush(wxBrush(textArea));
    dc.DrawRectangle(row.x + height, row.y, std::max(0, row.width - height), row.height);

    // What the display reports is text only, kept inside its row.
    const wxDCClipper clip(dc, row);
    dc.SetTextForeground(text);
    dc.SetFont(m_boldFont);
    dc.DrawText(factory.name(), row.x + m_layout.textX, row.y + m_layout.nameY);
    dc.SetFont(m_normalFont);
    dc.DrawText(factory.description(), row.x + m_layout.textX, row.y + m_layout.descriptionY);
    // Looked up for the display being drawn, not the one measured; without a valid icon the row
    // still shows its text.
    const wxBitmap icon = iconBitmap(factory, &window);
    if (icon.IsOk())
        dc.DrawBitmap(icon, row.x + m_layout.iconPosition.x, row.y + m_layout.iconPosition.y, true);
    return true;
}

void installDeviceRowPainter()
{
    // The factory captures nothing, and each call makes a separate painter with its own fonts and
    // layout.
    Display::setDeviceRowPainterFactory([] { return std::make_unique<DeviceRowPainter>(); });
}

} // namespace displaytasks
