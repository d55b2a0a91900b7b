// The cell renderer of the traits models: each cell is drawn from the model's own answers (a
// column's custom drawing, else its picture and text) while the model lives, and as the grid's
// plain text once it is gone. Also the toolkit's half of the models' renderer seam.
#pragma once

#include "core/kelm_guardedobject.h"
#include "gui/grid/kelm_gui_wx_bitmapcellrenderer.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"
#include "model/kelm_modelrenderer.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

namespace kelm::gui::wx {
class ModelTraitsRenderer;
}

namespace kelm {

// What a column's custom drawing gets.
struct FieldTraitsDrawParams
{
    Model* model = nullptr;                          // the renderer's model
    ModelIndex index;                                // the cell, in the model's own terms
    gui::wx::GridCellRenderInfo* info = nullptr;     // the grid's drawing of the cell
    gui::wx::ModelTraitsRenderer* renderer = nullptr;
};

} // namespace kelm

namespace kelm::gui::wx {

// Pictures of models that draw them at a fixed size are this big, scaled to the grid's DPI.
inline constexpr int ModelCellImageDip = 16;

class ModelTraitsRenderer : public AbstractBitmapGridCellRenderer, public ModelCellRenderer
{
public:
    explicit ModelTraitsRenderer(ModelRendererSource& source);

    // One count, shared with the grid renderer's.
    void addRef() noexcept override { AbstractBitmapGridCellRenderer::addRef(); }
    void release() noexcept override { AbstractBitmapGridCellRenderer::release(); }
    IGridCellRenderer& gridRenderer() noexcept override { return *this; }

    // Null once the model is gone.
    Model* model() const noexcept { return m_model.get(); }

    // Added to every measured width, and the least room a picture is given.
    int extraWidth() const noexcept { return m_extraWidth; }
    void setExtraWidth(int width) noexcept { m_extraWidth = width; }

    // A column's custom drawing ends the cell; otherwise drawDefault.
    void draw(GridCellRenderInfo& info) override;
    // The cell's text and colours from the grid, then its picture and text.
    void drawDefault(GridCellRenderInfo& info) override;
    // The text with the cell's padding, plus the larger of the extra width and the room the
    // cell's picture takes.
    int preferredWidth(GridCellRenderInfo& info) override;
    // The bitmap renderer's size with this cell's picture, not the one drawn last.
    wxSize preferredSize(GridCellRenderInfo& info) override;

    // The cell of info in the model's terms; the invalid index when the grid shows no model
    // or the cell has no counterpart in this one.
    ModelIndex modelIndex(const GridCellRenderInfo& info) const;
    // The picture of the cell of info; invalid for none and once the model is gone.
    wxBitmap cellPicture(const GridCellRenderInfo& info) const;

private:
    // The base renderer's drawing of the grid's text, without a picture.
    void drawPlain(GridCellRenderInfo& info);
    ModelRendererSource* liveSource() const noexcept { return m_model ? m_source : nullptr; }

    GuardedPtr<Model> m_model;
    ModelRendererSource* m_source;   // the same object as the model; used only while it lives
    int m_extraWidth = 0;
};

using ModelTraitsRendererPtr = RCPtr<ModelTraitsRenderer>;

// The grid renderer a model handed out; null for null.
GridCellRendererPtr gridRendererOf(const ModelCellRendererPtr& renderer);

// Installs the toolkit's half of the models' renderer seam: traits renderers and icon
// bitmaps. The application does it when it starts; again, it changes nothing.
void installModelToolkit();

} // namespace kelm::gui::wx
