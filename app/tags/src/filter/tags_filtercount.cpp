/*
 * Paints a filter choice's count over the standard cell drawing; the position is worked out apart
 * from the painting, so it needs no device context.
 */
#include "filter/tags_filtercount.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"

#include "base/kelm_string.h"

#include <wx/dc.h>

namespace tags {

wxPoint filterCountPosition(const wxRect& cell, const wxSize& extent, int margin)
{
    // For a cell at x 10, 100 wide and 20 high, a 14 by 12 text and margin 2, x is 10 + 100 - 3 -
    // 14 = 93 and the text starts 4 pixels below the cell's top.
    return {cell.x + cell.width - (margin + 1) - extent.x, cell.y + (cell.height - extent.y) / 2};
}

bool drawTagFilterCell(const TagFilterItem& item, const kelm::FieldTraitsDrawParams& params)
{
    kelm::gui::wx::GridCellRenderInfo& info = *params.info;
    // The standard drawing narrows the rectangles to its parts: the count goes by the whole cell.
    const wxRect cell = info.cellRect;
    params.renderer->drawDefault(info);
    if (item.count == 0)
        return true;
    wxDC& dc = *info.dc;
    // The device context is used again after this cell, so its text colour is put back at the end.
    const wxColour previous = dc.GetTextForeground();
    const kelm::String text = kelm::String::number(item.count);
    dc.SetTextForeground(wxColour(119, 119, 119));
    const int margin = kelm::gui::wx::dpiScale(info.grid, 2);
    dc.DrawText(text, filterCountPosition(cell, dc.GetTextExtent(text), margin));
    dc.SetTextForeground(previous);
    return true;
}

} // namespace tags
