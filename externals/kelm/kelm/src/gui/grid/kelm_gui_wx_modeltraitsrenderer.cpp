/*
 * Draws grid cells from a model's own pictures and custom drawings, and gives the models their way
 * to create such a renderer. A draw asks the model's source for a picture, offers the cell to the
 * column's custom drawing and falls back to drawDefault when that declines. Measuring fetches the
 * picture afresh too, because one renderer serves many cells and policy.bitmap still holds the
 * picture of the last one. Access to the source goes through liveSource, which yields null once
 * the guarded model has died.
 */
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"

#include "base/kelm_exception.h"
#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/icons/kelm_gui_wx_iconsources.h"

#include <wx/image.h>

#include <algorithm>

namespace kelm::gui::wx {

namespace {

ModelCellRendererPtr makeTraitsRenderer(ModelRendererSource& source)
{
    return makeRC<ModelTraitsRenderer>(source);
}

wxBitmap iconBitmap(const Variant& value, const wxWindow* window, const wxSize& size)
{
    const Icon icon = iconFromVariant(value);
    if (icon.isEmpty())
        return wxBitmap();
    // The default size means no box was asked for, so the icon picks the scale that suits the
    // window. A box with a zero or negative side gives no bitmap.
    if (size == wxDefaultSize)
        return icon.bitmapForWindow(window);
    if (size.x <= 0 || size.y <= 0)
        return wxBitmap();
    IconSource& source = *icon.source();
    try {
        return source.scaledInside(size);
    } catch (const Exception&) {
        // Some kinds of source draw only at their scales: their largest native picture, fitted
        // in at one pixel per pixel, rather than a paint that fails.
        const wxBitmap native = source.bitmap(source.baseScale());
        // Going through wxImage drops the bitmap's scale factor, so the fitting works on real
        // pixels.
        return native.IsOk() ? fitBitmapInside(wxBitmap(native.ConvertToImage()), size) : wxBitmap();
    }
}

} // namespace

ModelTraitsRenderer::ModelTraitsRenderer(ModelRendererSource& source)
    : m_model(&source.rendererModel()), m_source(&source)
{
}

ModelIndex ModelTraitsRenderer::modelIndex(const GridCellRenderInfo& info) const
{
    Model* const mine = m_model.get();
    Model* const shown = info.grid != nullptr ? info.grid->model() : nullptr;
    if (mine == nullptr || shown == nullptr)
        return ModelIndex::invalid();
    // The grid may show a proxy over this model, where a row number names a different item, so the
    // index is mapped down and not rebuilt from info.row.
    return shown->mapToModel(info.grid->indexOf(info.row, info.column), mine);
}

wxBitmap ModelTraitsRenderer::cellPicture(const GridCellRenderInfo& info) const
{
    const ModelRendererSource* const source = liveSource();
    if (source == nullptr)
        return wxBitmap();
    // The side follows the grid's DPI: 16 becomes 24 pixels at 150 %.
    const int side = dpiScale(info.grid, ModelCellImageDip);
    return source->cellPicture(modelIndex(info), (info.state & CellState::Selected) != 0, info.grid,
                               wxSize(side, side));
}

void ModelTraitsRenderer::drawPlain(GridCellRenderInfo& info)
{
    // Without this the picture of the cell handled before would appear beside the plain text.
    policy.bitmap = wxBitmap();
    AbstractBitmapGridCellRenderer::draw(info);
}

void ModelTraitsRenderer::draw(GridCellRenderInfo& info)
{
    ModelRendererSource* const source = liveSource();
    if (source == nullptr) {
        drawPlain(info);
        return;
    }
    // A custom drawing may draw parts of the default one itself: they show this cell's picture,
    // not the one of the cell drawn or measured before.
    policy.bitmap = cellPicture(info);
    // The params point at info and at this renderer, so a custom drawing may use them only during
    // the call.
    const FieldTraitsDrawParams params{m_model.get(), modelIndex(info), &info, this};
    if (source->drawCustomCell(params.index, params))
        return;
    drawDefault(info);
}

void ModelTraitsRenderer::drawDefault(GridCellRenderInfo& info)
{
    // A custom drawing that declined may have ended the model.
    if (liveSource() == nullptr) {
        drawPlain(info);
        return;
    }
    prepare(info);
    drawWithBitmap(info, cellPicture(info));
}

int ModelTraitsRenderer::preferredWidth(GridCellRenderInfo& info)
{
    const int text = gridCellTextWidth(policy, info) + 2 * policy.paddingX;
    const wxBitmap picture = cellPicture(info);
    // With a text of 40, a padding of 4 and a picture 16 wide, the picture needs 20 and the cell
    // 40 + 8 + 20 = 68. An extra width of 30 would win over the 20 and make it 78.
    const int pictureRoom = picture.IsOk() ? picture.GetWidth() + policy.paddingX : 0;
    return text + std::max(m_extraWidth, pictureRoom);
}

wxSize ModelTraitsRenderer::preferredSize(GridCellRenderInfo& info)
{
    policy.bitmap = cellPicture(info);
    return AbstractBitmapGridCellRenderer::preferredSize(info);
}

GridCellRendererPtr gridRendererOf(const ModelCellRendererPtr& renderer)
{
    return renderer ? GridCellRendererPtr(&renderer->gridRenderer()) : GridCellRendererPtr();
}

void installModelToolkit()
{
    setModelToolkit(ModelToolkit{&makeTraitsRenderer, &iconBitmap});
}

} // namespace kelm::gui::wx
