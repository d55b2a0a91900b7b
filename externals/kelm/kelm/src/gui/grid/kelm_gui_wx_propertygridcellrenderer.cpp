/*
 * Lets a property paint its own value in the value column of a property grid. valueProperty finds
 * the property behind a cell, and draw uses the basic drawing when there is none.
 */
#include "gui/grid/kelm_gui_wx_propertygridcellrenderer.h"

#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "model/kelm_model.h"
#include "model/kelm_propertymodel.h"

#include <wx/dc.h>

namespace kelm {

namespace {
constexpr int ValueColumn = 1;
}

Property* PropertyGridCellRenderer::valueProperty(gui::wx::GridCellRenderInfo& info)
{
    if (info.column != ValueColumn || info.grid == nullptr)
        return nullptr;
    Model* const view = info.grid->model();
    if (view == nullptr)
        return nullptr;
    // The grid may show a proxy, so both the type test and the index lookup below use the root
    // model.
    auto* const properties = dynamic_cast<PropertyModel*>(view->rootModel());
    if (properties == nullptr)
        return nullptr;
    return properties->propertyAt(info.grid->rootIndexOf(info.row, info.column));
}

void PropertyGridCellRenderer::draw(gui::wx::GridCellRenderInfo& info)
{
    Property* const property = valueProperty(info);
    if (property == nullptr) {
        BasicGridCellRenderer::draw(info);
        return;
    }
    prepare(info);
    // Only padding and background come from the base; the property draws the content over them.
    drawParts(info, gui::wx::DrawPart::Padding | gui::wx::DrawPart::Background);
    wxDC& dc = *info.dc;
    const wxFont previous = dc.GetFont();
    if (!property->isDefault()) {
        wxFont bold = previous.IsOk() ? previous : info.grid->GetFont();
        bold.SetNumericWeight(wxFONTWEIGHT_BOLD);
        dc.SetFont(bold);
    }
    property->drawValue(dc, info.contentRect);
    // The DC outlives this cell, so a bold font left in it would leak into later drawing.
    dc.SetFont(previous);
}

} // namespace kelm
