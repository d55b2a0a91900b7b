/*
 * Draws grid cells with a colour or gradient swatch to the left of the text. In both renderers
 * draw prepares the cell and hands over to drawParts, whose steps share info.contentRect: padding
 * shrinks it, the swatch step moves its left edge past the swatch, and the text is drawn last in
 * what remains. The provider is asked both when drawing and when measuring, so its answers must
 * agree for the preferred width to fit the drawn cell.
 */
#include "gui/kelm_gui_wx_bitmapcellrenderer.h"

#include "gui/kelm_gui_wx_dpi.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include <utility>

namespace kelm::gui::wx {

// With content at x 10 and width 100, a swatch of 20 and padding of 3, the text starts at 33 and
// is 77 wide, keeping the right edge at 110.
SwatchCellLayout swatchCellLayout(const wxRect& content, int swatchWidth, int padding)
{
    SwatchCellLayout out;
    out.swatch = wxRect(content.x, content.y, swatchWidth, content.height);
    out.text = content;
    out.text.x += swatchWidth + padding;
    out.text.width -= swatchWidth + padding;
    return out;
}

int colourSwatchWidth(unsigned percent)
{
    // Multiplied before dividing, so that 150 percent gives 30; dividing first would round down to
    // 20. Fractions are dropped: 112 percent gives 22.
    return static_cast<int>(percent * 20u / 100u);
}

wxColour colourFromRgba(std::uint32_t rgba)
{
    return wxColour(static_cast<unsigned char>(rgba & 0xFFu), static_cast<unsigned char>((rgba >> 8) & 0xFFu),
                    static_cast<unsigned char>((rgba >> 16) & 0xFFu), static_cast<unsigned char>((rgba >> 24) & 0xFFu));
}

ColourGridCellRenderer::ColourGridCellRenderer(ColourGridCellRenderPolicy::Provider provider)
{
    policy.provider = std::move(provider);
}

void ColourGridCellRenderer::draw(GridCellRenderInfo& info)
{
    prepare(info);
    drawParts(info, DrawPart::Padding | DrawPart::Background | DrawPart::Text);
}

void ColourGridCellRenderer::drawParts(GridCellRenderInfo& info, int parts)
{
    if (parts & DrawPart::Padding)
        info.contentRect.Deflate(policy.paddingX, policy.paddingY);
    if (parts & DrawPart::Background)
        drawColourSwatch(info);
    if (parts & DrawPart::Text)
        gridCellDrawText(policy, info);
}

void ColourGridCellRenderer::drawColourSwatch(GridCellRenderInfo& info)
{
    // Painted before the swatch, which it could otherwise cover.
    gridCellDrawBackground(policy, info);
    std::uint32_t colour = policy.defaultColour;
    bool show = true;
    if (policy.provider)
        policy.provider(info, colour, &show);
    // contentRect is still unchanged here, so a cell without a swatch starts its text at the left
    // edge.
    if (!show)
        return;
    const SwatchCellLayout layout =
        swatchCellLayout(info.contentRect, colourSwatchWidth(scalePercentOf(*info.dc)), policy.paddingX);
    info.contentRect = layout.text;
    wxDC& dc = *info.dc;
    dc.SetBrush(wxBrush(colourFromRgba(colour), wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(layout.swatch);
}

wxSize ColourGridCellRenderer::preferredSize(GridCellRenderInfo& info)
{
    wxSize size = rendererPreferredSize(policy, info);
    std::uint32_t colour = policy.defaultColour;
    bool show = true;
    if (policy.provider)
        policy.provider(info, colour, &show);
    // Must add the same padding and scaled width that drawColourSwatch takes away, or the text
    // would be short of room. At 100 percent with padding 3 that is 23 pixels.
    if (show)
        size.x += policy.paddingX + colourSwatchWidth(scalePercentOf(*info.dc));
    return size;
}

GradientGridCellRenderer::GradientGridCellRenderer(GradientGridCellRenderPolicy::Provider provider)
{
    policy.provider = std::move(provider);
}

void GradientGridCellRenderer::draw(GridCellRenderInfo& info)
{
    prepare(info);
    drawParts(info, DrawPart::Padding | DrawPart::Background | DrawPart::Text);
}

void GradientGridCellRenderer::drawParts(GridCellRenderInfo& info, int parts)
{
    if (parts & DrawPart::Padding)
        info.contentRect.Deflate(policy.paddingX, policy.paddingY);
    if (parts & DrawPart::Background)
        drawGradientSwatch(info);
    if (parts & DrawPart::Text)
        gridCellDrawText(policy, info);
}

void GradientGridCellRenderer::drawGradientSwatch(GridCellRenderInfo& info)
{
    Gradient gradient;
    // Starts false, so a swatch appears only when a provider reports a gradient; the colour
    // renderer starts from true and shows its default colour even without a provider.
    bool hasGradient = false;
    if (policy.provider)
        policy.provider(info, gradient, &hasGradient);
    gridCellDrawBackground(policy, info);
    if (!hasGradient)
        return;
    const SwatchCellLayout layout = swatchCellLayout(info.contentRect, GradientSwatchWidth, policy.paddingX);
    info.contentRect = layout.text;
    drawGradientFramed(*info.dc, layout.swatch, gradient, *wxBLACK);
}

wxSize GradientGridCellRenderer::preferredSize(GridCellRenderInfo& info)
{
    wxSize size = rendererPreferredSize(policy, info);
    if (!policy.provider)
        return size;
    Gradient gradient;
    bool hasGradient = false;
    policy.provider(info, gradient, &hasGradient);
    // Uses the unscaled width, matching drawGradientSwatch; scaling must change in both places or
    // neither.
    if (hasGradient)
        size.x += policy.paddingX + GradientSwatchWidth;
    return size;
}

} // namespace kelm::gui::wx
