// Cell renderers that put a picture before the cell text: a bitmap or icon, a colour swatch
// or a gradient swatch. The rectangle arithmetic is kept in plain functions so it is tested without a
// device context.
#pragma once

#include "gui/theme/kelm_gui_wx_gradient.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/icons/kelm_gui_wx_icon.h"

#include <wx/bitmap.h>

#include <wx/gdicmn.h>

#include <cstdint>
#include <functional>
#include <utility>

namespace kelm::gui::wx {

// Where a bitmap of the given size (0 × 0 for none) goes in the content rectangle and what is
// left for the text: centred vertically; left of the text, or with rightAligned starting one
// pixel before the end of the narrowed text area.
struct BitmapCellLayout
{
    wxPoint bitmapAt;
    wxRect text;
};
BitmapCellLayout bitmapCellLayout(const wxRect& content, const wxSize& bitmap, int padding, bool rightAligned);

struct BitmapGridCellRenderPolicy : BasicGridCellRenderPolicy
{
    void setMinRowHeight(int height) { minRowHeight = height; }
    void setBitmapWidth(int width) { bitmapWidth = width; }

    wxBitmap bitmap;
    bool rightAligned = false;
    int minRowHeight = 0;
    int bitmapWidth = 0;   // reserved before the content rectangle
    int marginLeft = 0;
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
};

class AbstractBitmapGridCellRenderer : public TemplateGridCellRenderer<BitmapGridCellRenderPolicy>
{
public:
    void draw(GridCellRenderInfo& info) override;
    int preferredHeight(wxWindow* window) override;
    int preferredWidth(GridCellRenderInfo& info) override;
    wxRect contentRect(GridCellRenderInfo& info) override;
    wxSize preferredSize(GridCellRenderInfo& info) override;
    void drawParts(GridCellRenderInfo& info, int parts) override;

    void drawWithBitmap(GridCellRenderInfo& info, const wxBitmap& bitmap);
    // The icon at the grid window's scale; nothing for the empty icon.
    void drawWithIcon(GridCellRenderInfo& info, const Icon& icon);

protected:
    // Background, then the bitmap of the policy; the text area moves past it.
    void layoutBitmapCell(GridCellRenderInfo& info);
};

// The grid model's picture of the cell: role 11 when the row is expanded and has one, else
// role 10; an icon at the grid window's scale, a bitmap as it is, anything else empty.
void modelCellBitmap(GridCellRenderInfo& info, wxBitmap& out);

class BitmapGridCellRenderer : public AbstractBitmapGridCellRenderer
{
public:
    using Provider = std::function<void(GridCellRenderInfo&, wxBitmap&)>;

    BitmapGridCellRenderer() : m_provider(modelCellBitmap) {}
    explicit BitmapGridCellRenderer(Provider provider) : m_provider(std::move(provider)) {}

    void draw(GridCellRenderInfo& info) override;
    int preferredWidth(GridCellRenderInfo& info) override;
    // Measures the provider's bitmap of this cell, not the one of the cell drawn last.
    wxSize preferredSize(GridCellRenderInfo& info) override;

private:
    Provider m_provider;
};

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
