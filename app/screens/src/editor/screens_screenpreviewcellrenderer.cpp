#include "editor/screens_screenpreviewcellrenderer.h"

#include "view/screens_previewcard.h"

#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

namespace gui = kelm::gui::wx;

namespace {

constexpr int HighlightColour = 13;

} // namespace

ScreenPreviewCellRenderer::ScreenPreviewCellRenderer(ScreenPreviewModel& model) : m_model(&model) {}

int ScreenPreviewCellRenderer::modelRow(const gui::GridCellRenderInfo& info) const
{
    ScreenPreviewModel* const model = m_model.get();
    kelm::Model* const shown = info.grid != nullptr ? info.grid->model() : nullptr;
    if (model == nullptr || shown == nullptr)
        return -1;
    const kelm::ModelIndex index = shown->mapToModel(info.grid->indexOf(info.row, info.column), model);
    return index.isValid() && model->isValidRow(index.row()) ? index.row() : -1;
}

void ScreenPreviewCellRenderer::draw(gui::GridCellRenderInfo& info)
{
    prepare(info);
    policy.bitmap = wxBitmap();
    drawParts(info, gui::DrawPart::Padding | gui::DrawPart::Background);
    const int row = modelRow(info);
    if (row >= 0)
        paintCell(row, info);
}

bool ScreenPreviewCellRenderer::paintCell(int row, gui::GridCellRenderInfo& info)
{
    ScreenPreviewModel* const model = m_model.get();
    if (model == nullptr || !model->isValidRow(row))
        return true;
    wxDC& dc = *info.dc;
    const wxRect& cell = info.cellRect;
    if ((info.state & kelm::gui::CellState::Selected) != 0) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(gui::systemColour(HighlightColour), 1, wxPENSTYLE_SOLID));
        dc.DrawRectangle(cell);
    }
    const int charHeight = dc.GetCharHeight();
    const PreviewCardLayout layout = previewCardLayout(cell.height, charHeight);
    model->renderPreview(row, layout.pictureHeight);
    const wxBitmap& picture = pictureOf(model->rowAt(row));
    const kelm::String title = model->rowTitle(row);
    const int labelWidth = title.empty() ? 0 : gui::gridCellTextLineWidth(dc, title);
    const PreviewCardPlaces places =
        previewCardPlaces(cell, charHeight, picture.IsOk() ? picture.GetWidth() : 0, labelWidth);
    if (picture.IsOk())
        dc.DrawBitmap(picture, places.picture, false);
    if (!title.empty()) {
        dc.SetTextForeground(info.textColour);
        gui::gridCellDrawTextLine(dc, title, places.label);
    }
    return true;
}

const wxBitmap& ScreenPreviewCellRenderer::pictureOf(const std::shared_ptr<ScreenPreview>& row)
{
    static const wxBitmap none;
    if (!row || !row->preview.IsOk())
        return none;
    CachedPicture& cached = m_pictures[row.get()];
    if (cached.row.lock() != row || !cached.image.IsSameAs(row->preview)) {
        if (cached.row.expired())
            dropGoneRows();
        CachedPicture& fresh = m_pictures[row.get()];
        fresh.row = row;
        fresh.image = row->preview;
        fresh.bitmap = wxBitmap(row->preview);
        return fresh.bitmap;
    }
    return cached.bitmap;
}

void ScreenPreviewCellRenderer::dropGoneRows()
{
    // Only rows that went: a row address taken again by a new row is a new entry anyway.
    std::erase_if(m_pictures, [](const auto& entry) { return entry.second.row.expired(); });
}
