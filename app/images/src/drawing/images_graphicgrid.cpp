/*
 * Paints each source of a graphic model as a thumbnail cell and ties the row height to the width
 * of the grid. setModel gives the grid a renderer bound to the new model, and that renderer turns
 * each cell back into a model row before it asks for a thumbnail. setModel and onSize both finish
 * in followWidth, because a new renderer and a new width each make the old row height stale.
 */
#include "drawing/images_graphicgrid.h"

#include "rules/images_layoutrules.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/paint/kelm_gui_wx_ellipsis.h"

#include <wx/dc.h>

namespace images {

namespace gui = kelm::gui::wx;

GraphicModelRenderer::GraphicModelRenderer(GraphicSourceModel& model)
    : m_model(&model), m_badge(gui::findIcon("graphic-multi.png"))
{
}

void GraphicModelRenderer::draw(gui::GridCellRenderInfo& info)
{
    prepare(info);
    policy.bitmap = wxBitmap();
    drawParts(info, gui::DrawPart::Background);
    GraphicSourceModel* const model = m_model.get();
    if (model == nullptr || info.grid == nullptr)
        return;
    // The cell's place in the grid is not the model's row when proxies sort or filter between
    // them. A cell that maps to no row, or to one past the model's count, keeps just its
    // background.
    const kelm::ModelIndex index = info.grid->mapToRoot(info.grid->indexOf(info.row, info.column));
    if (!index.isValid() || index.row() >= model->rowCount())
        return;
    const int row = index.row();
    wxDC& dc = *info.dc;

    const int inset = gui::dpiScale(info.grid, 5);
    kelm::String name;
    wxSize textSize(0, 0);
    if (m_showNames) {
        wxRect box = info.cellRect;
        box.Deflate(inset, inset);
        name = gui::wrapText(info.text, box.width, dc);
        textSize = dc.GetMultiLineTextExtent(name);
    }
    const ThumbnailCellLayout layout = thumbnailCellLayout(info.cellRect, inset, m_showNames, textSize);
    if (m_showNames && !name.empty()) {
        dc.SetTextForeground(info.textColour);
        dc.DrawLabel(name, wxRect(layout.textAt, textSize), wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
    }
    const wxRect& picture = layout.picture;
    if (picture.width > 0 && picture.height > 0) {
        const wxBitmap thumbnail = model->thumbnailAt(row, picture.GetSize());
        // Half the spare space goes on each side: a thumbnail 40 wide in a box 50 wide starts 5
        // pixels in.
        if (thumbnail.IsOk())
            dc.DrawBitmap(thumbnail, picture.x + (picture.width - thumbnail.GetWidth()) / 2,
                          picture.y + (picture.height - thumbnail.GetHeight()) / 2, true);
    }
    // Drawn last so that the badge lies over the thumbnail.
    if (model->isInputRow(row) && !m_badge.isEmpty())
        dc.DrawBitmap(m_badge.bitmapForWindow(info.grid), picture.GetTopLeft(), true);
}

GraphicGrid::GraphicGrid(wxWindow* parent) : gui::ModelGridAuto(parent, wxVSCROLL | wxHSCROLL | wxBORDER_THEME)
{
    themedBorder = true;
    setGridLineWidth(1);
    setMinColWidth(static_cast<float>(gui::dpiScale(this, 48)));
}

void GraphicGrid::setModel(kelm::Model* model)
{
    // The guard turns null if the base call ends up destroying the grid, and no member may be
    // touched then.
    const kelm::GuardedPtr<GraphicGrid> self(this);
    gui::ModelGridAuto::setModel(model);
    if (!self)
        return;
    if (auto* const sources = dynamic_cast<GraphicSourceModel*>(model)) {
        setCellRenderer(gui::GridCellRendererPtr(new GraphicModelRenderer(*sources)));
        // A new renderer brings its own row height: the width decides it again.
        followWidth();
    }
}

void GraphicGrid::onSize(wxSizeEvent& event)
{
    const kelm::GuardedPtr<GraphicGrid> self(this);
    gui::ModelGridAuto::onSize(event);
    if (self)
        followWidth();
}

void GraphicGrid::followWidth()
{
    const GraphicGridRows rows = graphicGridRows(GetClientSize().GetWidth());
    setRowHeight(static_cast<float>(rows.rowHeight));
    SetScrollRate(1, rows.verticalStep);
}

} // namespace images

