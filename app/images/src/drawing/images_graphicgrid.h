// The thumbnail grid of a graphic source model: the cell renderer that draws each source as
// its thumbnail (with its name under it when names are shown, and the multi-graphic badge on
// graphic selectors), and the grid whose rows keep a 4:3 shape at its width.
#pragma once

#include "graphics/setup_graphicmodels.h"

#include "core/kelm_guardedobject.h"
#include "gui/grid/kelm_gui_wx_bitmapcellrenderer.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/icons/kelm_gui_wx_icon.h"

namespace images {

class GraphicModelRenderer : public kelm::gui::wx::AbstractBitmapGridCellRenderer
{
public:
    // Names are off until setShowNames.
    explicit GraphicModelRenderer(GraphicSourceModel& model);

    void setShowNames(bool show) { m_showNames = show; }
    bool showNames() const { return m_showNames; }

    // The grid's index mapped to the model's through the grid's proxies; the base's colours
    // and background; the picture box inset by 5 scaled pixels; the wrapped name under it;
    // the thumbnail centred with its mask; the badge at the box's top-left on selector rows.
    void draw(kelm::gui::wx::GridCellRenderInfo& info) override;

private:
    kelm::GuardedPtr<GraphicSourceModel> m_model;
    bool m_showNames = false;
    kelm::gui::wx::Icon m_badge;
};

class GraphicGrid : public kelm::gui::wx::ModelGridAuto
{
public:
    explicit GraphicGrid(wxWindow* parent);

    // Binds the model, then draws it with a new renderer over the same model (names off); a
    // model that is no graphic source model keeps the grid's renderer.
    void setModel(kelm::Model* model) override;
    // After the grid's own size handling the rows follow the width (graphicGridRows).
    void onSize(wxSizeEvent& event) override;

private:
    void followWidth();
};

} // namespace images
