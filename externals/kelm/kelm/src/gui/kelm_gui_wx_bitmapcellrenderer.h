// Cell renderers that put a picture before the cell text: a colour swatch or a gradient
// swatch. The rectangle arithmetic is kept in plain functions so it is tested without a
// device context.
#pragma once

#include "gui/kelm_gui_wx_gradient.h"
#include "gui/kelm_gui_wx_gridcellrenderer.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <functional>

namespace kelm::gui::wx {

// A swatch at the content's left edge, as tall as the content; the text area starts padding
// past it.
struct SwatchCellLayout
{
    wxRect swatch;
    wxRect text;
};
SwatchCellLayout swatchCellLayout(const wxRect& content, int swatchWidth, int padding);

// 20 pixels at 96 DPI, scaled by the percent (integers).
int colourSwatchWidth(unsigned percent);
inline constexpr int GradientSwatchWidth = 20;   // never scaled

// Bytes red, green, blue, alpha from the lowest up.
wxColour colourFromRgba(std::uint32_t rgba);

struct ColourGridCellRenderPolicy : BasicGridCellRenderPolicy
{
    // May change the colour and hide the swatch (show false).
    using Provider = std::function<void(GridCellRenderInfo&, std::uint32_t& rgba, bool* show)>;
    Provider provider;
    std::uint32_t defaultColour = 0xFF000000u;   // opaque black
};

class ColourGridCellRenderer : public TemplateGridCellRenderer<ColourGridCellRenderPolicy>
{
public:
    ColourGridCellRenderer() = default;
    explicit ColourGridCellRenderer(ColourGridCellRenderPolicy::Provider provider);

    void draw(GridCellRenderInfo& info) override;
    wxSize preferredSize(GridCellRenderInfo& info) override;
    void drawParts(GridCellRenderInfo& info, int parts) override;

    // Background, then the swatch the provider allows; the text area moves past it.
    void drawColourSwatch(GridCellRenderInfo& info);
};

struct GradientGridCellRenderPolicy : BasicGridCellRenderPolicy
{
    using Provider = std::function<void(GridCellRenderInfo&, Gradient&, bool* hasGradient)>;
    Provider provider;
};

// Without a provider a cell measures and draws as a plain text cell.
class GradientGridCellRenderer : public TemplateGridCellRenderer<GradientGridCellRenderPolicy>
{
public:
    GradientGridCellRenderer() = default;
    explicit GradientGridCellRenderer(GradientGridCellRenderPolicy::Provider provider);

    void draw(GridCellRenderInfo& info) override;
    wxSize preferredSize(GridCellRenderInfo& info) override;
    void drawParts(GridCellRenderInfo& info, int parts) override;

    void drawGradientSwatch(GridCellRenderInfo& info);
};

} // namespace kelm::gui::wx
