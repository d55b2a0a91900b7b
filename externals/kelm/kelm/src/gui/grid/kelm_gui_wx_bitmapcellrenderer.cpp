/*
 * Draws and measures grid cells that show a bitmap, colour swatch or gradient swatch beside their
 * text. Drawing runs prepare, padding, background with picture, then text, and the steps pass
 * info.contentRect along: padding shrinks it, the picture step cuts its own share off, and the
 * text fills what is left, so the order matters. The preferredSize methods add the picture's width
 * plus one paddingX to the text size, matching what drawing takes away. Providers are asked anew
 * for measuring and for drawing, so they need to give the same answer for a cell both times.
 */
#include "gui/grid/kelm_gui_wx_bitmapcellrenderer.h"

#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include <algorithm>
#include <utility>

namespace kelm::gui::wx {

namespace {

constexpr int IconRole = 10;
constexpr int ExpandedIconRole = 11;

wxSize bitmapSizeOf(const wxBitmap& bitmap)
{
    // An invalid bitmap becomes 0 × 0, which bitmapCellLayout takes as no picture.
    return bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
}

} // namespace

// With content x 10, width 100, height 20, a 16 × 16 bitmap and padding 4, the bitmap's y offset
// is 2 and the text width 80. Left-aligned, the bitmap sits at x 10 and the text at 30;
// right-aligned, the bitmap sits at 10 + 80 - 1 = 89 and the text stays at 10.
BitmapCellLayout bitmapCellLayout(const wxRect& content, const wxSize& bitmap, int padding, bool rightAligned)
{
    // Without a bitmap the text keeps the whole content, with no padding taken off for a gap.
    BitmapCellLayout out{wxPoint(content.x, content.y), content};
    if (bitmap.x <= 0 || bitmap.y <= 0)
        return out;
    out.bitmapAt.y = content.y + (content.height - bitmap.y) / 2;
    out.text.width = content.width - (bitmap.x + padding);
    if (rightAligned) {
        out.bitmapAt.x = content.x + out.text.width - 1;
    } else {
        out.text.x = content.x + padding + bitmap.x;
    }
    return out;
}

void AbstractBitmapGridCellRenderer::draw(GridCellRenderInfo& info)
{
    prepare(info);
    drawParts(info, DrawPart::Padding | DrawPart::Background | DrawPart::Text);
}

void AbstractBitmapGridCellRenderer::drawParts(GridCellRenderInfo& info, int parts)
{
    // Deflate changes info itself, so asking for Padding twice on the same info shrinks the
    // rectangle twice.
    if (parts & DrawPart::Padding)
        info.contentRect.Deflate(policy.paddingX, policy.paddingY);
    if (parts & DrawPart::Background)
        layoutBitmapCell(info);
    if (parts & DrawPart::Text)
        gridCellDrawText(policy, info);
}

void AbstractBitmapGridCellRenderer::layoutBitmapCell(GridCellRenderInfo& info)
{
    const BitmapCellLayout layout =
        bitmapCellLayout(info.contentRect, bitmapSizeOf(policy.bitmap), policy.paddingX, policy.rightAligned);
    // The text area is stored before the background is drawn, because that call may move
    // contentRect.x further. The difference from the saved x is the check box's share, and a left
    // bitmap shifts by the same amount; a right-aligned one stays put.
    info.contentRect = layout.text;
    const int before = info.contentRect.x;
    gridCellDrawBackground(policy, info);
    wxPoint at = layout.bitmapAt;
    if (!policy.rightAligned)
        at.x += info.contentRect.x - before;   // past a check box drawn with the background
    if (policy.bitmap.IsOk())
        info.dc->DrawBitmap(policy.bitmap, at, true);
}

int AbstractBitmapGridCellRenderer::preferredHeight(wxWindow* window)
{
    const int text = (window ? window->GetCharHeight() : 0) + 2 * policy.paddingY;
    return std::max(text, policy.minRowHeight);
}

int AbstractBitmapGridCellRenderer::preferredWidth(GridCellRenderInfo& info)
{
    // Counts the reserved bitmapWidth, not the width of the bitmap now in the policy.
    return gridCellTextWidth(policy, info) + policy.bitmapWidth;
}

// Also stores the result in info. A cell 100 wide with bitmapWidth 20, left margin 2 and right
// margin 3 gives content 22 further right and 75 wide.
wxRect AbstractBitmapGridCellRenderer::contentRect(GridCellRenderInfo& info)
{
    wxRect r = info.cellRect;
    r.x += policy.bitmapWidth + policy.marginLeft;
    r.width -= policy.bitmapWidth + policy.marginLeft + policy.marginRight;
    r.y += policy.marginTop;
    r.height -= policy.marginTop + policy.marginBottom;
    info.contentRect = r;
    return r;
}

wxSize AbstractBitmapGridCellRenderer::preferredSize(GridCellRenderInfo& info)
{
    wxSize size = rendererPreferredSize(policy, info);
    if (policy.bitmap.IsOk()) {
        size.x += policy.bitmap.GetWidth() + policy.paddingX;
        size.y = std::max(size.y, policy.bitmap.GetHeight());
    }
    return size;
}

// Expects prepare to have run already. The steps are called directly, so an override of drawParts
// has no effect on this path.
void AbstractBitmapGridCellRenderer::drawWithBitmap(GridCellRenderInfo& info, const wxBitmap& bitmap)
{
    // layoutBitmapCell reads the bitmap from the policy. Storing an invalid one matters too: it
    // keeps the previous cell's picture from showing here.
    policy.bitmap = bitmap;
    info.contentRect.Deflate(policy.paddingX, policy.paddingY);
    layoutBitmapCell(info);
    gridCellDrawText(policy, info);
}

void AbstractBitmapGridCellRenderer::drawWithIcon(GridCellRenderInfo& info, const Icon& icon)
{
    drawWithBitmap(info, icon.isEmpty() ? wxBitmap() : icon.bitmapForWindow(info.grid));
}

void modelCellBitmap(GridCellRenderInfo& info, wxBitmap& out)
{
    // Cleared first, so the early returns below leave no picture behind.
    out = wxBitmap();
    Model* model = info.grid ? info.grid->model() : nullptr;
    if (!model)
        return;
    const ModelIndex index = info.grid->indexOf(info.row, info.column);
    if (!index.isValid())
        return;
    Variant value;
    if (model->isExpanded(index))
        value = model->data(index, ExpandedIconRole);
    // Reached with an empty value both for a collapsed row and for an expanded one without its own
    // picture. A non-empty value of another kind does not fall back and ends with no bitmap.
    if (value.kind() == VariantKind::Empty)
        value = model->data(index, IconRole);
    if (value.kind() == VariantKind::Icon) {
        const Icon icon = iconFromVariant(value);
        if (!icon.isEmpty())
            out = icon.bitmapForWindow(info.grid);
        return;
    }
    wxBitmap bitmap;
    if (value.kind() == VariantKind::Bitmap && value.toBitmap(bitmap))
        out = bitmap;
}

void BitmapGridCellRenderer::draw(GridCellRenderInfo& info)
{
    prepare(info);
    wxBitmap bitmap;
    // Calling an empty std::function throws, hence the test; without a provider the cell shows
    // text only.
    if (m_provider)
        m_provider(info, bitmap);
    drawWithBitmap(info, bitmap);
}

int BitmapGridCellRenderer::preferredWidth(GridCellRenderInfo& info)
{
    wxBitmap bitmap;
    if (m_provider)
        m_provider(info, bitmap);
    const int width = bitmap.IsOk() ? bitmap.GetWidth() : 0;
    // The larger width wins: a 16 pixel bitmap with 24 reserved counts as 24.
    return gridCellTextWidth(policy, info) + std::max(width, policy.bitmapWidth);
}

wxSize BitmapGridCellRenderer::preferredSize(GridCellRenderInfo& info)
{
    wxBitmap bitmap;
    if (m_provider)
        m_provider(info, bitmap);
    // The base method measures policy.bitmap, which keeps this cell's bitmap afterwards.
    policy.bitmap = bitmap;
    return AbstractBitmapGridCellRenderer::preferredSize(info);
}

// Content at x 10, 100 wide, with a swatch of 20 and padding 4 puts the text at x 34, 76 wide.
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
    // Multiplying first keeps the fraction: 150 percent gives 3000 / 100 = 30, where 150 / 100
    // first would give 20. The remainder is dropped, so 133 gives 26.
    return static_cast<int>(percent * 20u / 100u);
}

// 0xFF0000FF is opaque red.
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
    // Drawn before the layout, so that the swatch starts past any check box that moved
    // contentRect.
    gridCellDrawBackground(policy, info);
    // These defaults hold when there is no provider or it leaves them untouched: the swatch shows
    // in the default colour.
    std::uint32_t colour = policy.defaultColour;
    bool show = true;
    if (policy.provider)
        policy.provider(info, colour, &show);
    // contentRect is still uncut here, so the text gets the swatch's room as well.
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
    // Same width and scale source as in drawColourSwatch, so the swatch does not eat into the
    // measured text width.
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
    // Starts false, unlike the colour swatch's flag: a provider must set it to get a swatch.
    bool hasGradient = false;
    if (policy.provider)
        policy.provider(info, gradient, &hasGradient);
    // Comes after the provider, which therefore sees contentRect before the background can move
    // it.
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
    // The fixed width used for drawing, with no scaling by the device context.
    if (hasGradient)
        size.x += policy.paddingX + GradientSwatchWidth;
    return size;
}

} // namespace kelm::gui::wx
