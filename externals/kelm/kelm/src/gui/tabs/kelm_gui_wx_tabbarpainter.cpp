/*
 * Each painter derives a small colour table in its constructor; draw() then picks a face colour
 * from it by the entry's hover, alternate and current state, fills the rectangle and passes a text
 * colour to drawContent(). The font is taken from the DC as it stands, so the caller must set it
 * beforehand. Shadows are separate calls, made before the tab they belong to, and their bitmaps
 * are cached by height.
 */
#include "gui/tabs/kelm_gui_wx_tabbarpainter.h"

#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/rawbmp.h>

#include <algorithm>

namespace kelm::gui::wx {

namespace {

const wxColour MenuHighlight(51, 94, 168);
constexpr unsigned char MenuHighlightAlpha = 127;
constexpr double DarkBlend = 0.2;

// The label and icon inside one entry, as both looks place them.
void drawContent(wxDC& dc, const TabPaint& paint, const wxWindow* window, const wxColour& text, bool flat)
{
    const TabEntry& entry = *paint.entry;
    wxRect content = paint.rect;
    // At a scale of 1, an entry at x 0 and 100 wide with a 16-pixel icon on the left gets its icon
    // at x 2 and its label from x 24, 72 wide. With the icon on the right, the icon sits at x 79
    // and the label starts at x 4.
    content.Deflate(dpiScale(window, 4), dpiScale(window, 2));
    if (paint.icon.IsOk()) {
        const int iconWidth = paint.icon.GetWidth();
        content.width -= iconWidth + 4;
        const bool right = entry.item.iconOnRight != 0;
        if (!right)
            content.x += iconWidth + 4;
        // The room for the icon is already taken off above, so hiding the icon doesn't shift the
        // label.
        if (entry.showIcon) {
            const int x = right ? paint.rect.x + paint.rect.width - 5 - iconWidth : paint.rect.x + 2;
            const int y = paint.rect.y + (paint.rect.height - paint.icon.GetHeight()) / 2;
            dc.DrawBitmap(paint.icon, x, y, true);
        }
    }
    if (content.width <= 0 || paint.label.empty())
        return;
    dc.SetTextForeground(entry.labelEnabled ? text : systemColour(17));
    // A label that is too long is cut at the content edge, without an ellipsis, and never leaves
    // the bounds.
    const wxDCClipper clip(dc, content.Intersect(paint.bounds));
    if (flat) {
        // The flat look sets the label against the bottom: content from y 2 to 21 and a text
        // height of 15 put it at y 5.
        const int textHeight = dc.GetTextExtent(paint.label).y;
        dc.DrawText(paint.label, content.x, content.GetBottom() - 1 - textHeight);
    } else {
        dc.DrawText(paint.label, content.x, content.y);
    }
}

} // namespace

wxColour contrastingColour(const wxColour& colour)
{
    // The cast truncates. Pure green gives 149, and 255 - 149 = 106, so black; pure red gives 76,
    // and 179 means white.
    const int luminance = static_cast<int>(0.299 * colour.Red() + 0.587 * colour.Green() + 0.114 * colour.Blue());
    return 255 - luminance < 128 ? *wxBLACK : *wxWHITE;
}

wxBitmap menuIconBitmap(const wxBitmap& icon, bool current)
{
    // The 4 extra pixels are a margin of 2 on each side, which is why the icon is copied to x + 2,
    // y + 2.
    const int w = (icon.IsOk() ? icon.GetWidth() : 0) + 4;
    const int h = (icon.IsOk() ? icon.GetHeight() : 0) + 4;
    wxImage image(w, h);
    image.InitAlpha();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            if (current)
                image.SetRGB(x, y, MenuHighlight.Red(), MenuHighlight.Green(), MenuHighlight.Blue());
            else
                image.SetRGB(x, y, 0, 0, 0);
            image.SetAlpha(x, y, current ? (frame ? 255 : MenuHighlightAlpha) : 0);
        }
    if (icon.IsOk()) {
        wxImage source = icon.ConvertToImage();
        const bool alpha = source.HasAlpha();
        for (int y = 0; y < source.GetHeight(); ++y)
            for (int x = 0; x < source.GetWidth(); ++x) {
                const int tx = x + 2;
                const int ty = y + 2;
                // An icon without an alpha channel counts as fully opaque.
                const double sa = alpha ? source.GetAlpha(x, y) / 255.0 : 1.0;
                const double da = image.GetAlpha(tx, ty) / 255.0;
                // Source-over blending with colours that are not premultiplied. An icon pixel of
                // alpha 51 over the highlight's 127 gives 51 + 127 * 0.8 = 152.6, stored as 153.
                const double oa = sa + da * (1.0 - sa);
                auto mix = [&](unsigned char s, unsigned char d) {
                    // Where both pixels are fully transparent oa is 0, and the test avoids
                    // dividing by it.
                    return oa <= 0.0 ? 0 : static_cast<unsigned char>((s * sa + d * da * (1.0 - sa)) / oa + 0.5);
                };
                image.SetRGB(tx, ty, mix(source.GetRed(x, y), image.GetRed(tx, ty)),
                             mix(source.GetGreen(x, y), image.GetGreen(tx, ty)),
                             mix(source.GetBlue(x, y), image.GetBlue(tx, ty)));
                image.SetAlpha(tx, ty, static_cast<unsigned char>(oa * 255.0 + 0.5));
            }
    }
    return wxBitmap(image, 32);
}

std::array<wxBitmap, 3> shadowStrips(int height)
{
    // At least one row, so the image is valid for a zero or negative height.
    const int h = std::max(1, height);
    constexpr int Width = 3 * ShadedTabPainter::ShadowWidth;
    constexpr int Margin = ShadedTabPainter::ShadowBlur;
    wxImage image(Width, h + 2 * Margin);
    image.InitAlpha();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < Width; ++x) {
            image.SetRGB(x, y, 0, 0, 0);
            // The image is 18 wide with columns 6 to 11 opaque. The clear margin gives the blur
            // room to spread, so columns 0 to 5 and 12 to 17 become the fading edges.
            const bool inside = x >= Margin && x < Width - Margin && y >= Margin && y < h + Margin;
            image.SetAlpha(x, y, inside ? 255 : 0);
        }
    const wxImage blurred = image.Blur(ShadedTabPainter::ShadowBlur);
    std::array<wxBitmap, 3> strips;
    for (int i = 0; i < 3; ++i)
        strips[i] = wxBitmap(blurred.GetSubImage(wxRect(i * ShadedTabPainter::ShadowWidth, Margin,
                                                        ShadedTabPainter::ShadowWidth, h)), 32);
    return strips;
}

ShadedTabPainter::ShadedTabPainter(const wxWindow* window, bool dark) : m_window(window)
{
    for (std::size_t i = 0; i < Greys.size(); ++i) {
        const wxColour grey(Greys[i], Greys[i], Greys[i]);
        m_set[i] = dark ? BlendColour(grey, *wxBLACK, DarkBlend) : grey;
    }
}

void ShadedTabPainter::draw(wxDC& dc, const TabPaint& paint) const
{
    const TabEntry& entry = *paint.entry;
    const wxRect& r = paint.rect;
    if (r.width <= 0 || r.height <= 0)
        return;
    const double h = entry.hoverFade;
    // The table's greys are mixed in pairs by hoverFade. Without dark, that is 204 with 221 at the
    // bottom and 221 with 238 at the top; alternate colours use the pairs one index higher. The
    // current tab ignores hover and gets one flat colour.
    wxColour bottom = BlendColour(m_set[0], m_set[2], h);
    wxColour top = BlendColour(m_set[1], m_set[3], h);
    if (paint.current) {
        bottom = top = entry.alternateColours ? m_set[3] : m_set[4];
    } else if (entry.alternateColours) {
        bottom = BlendColour(m_set[1], m_set[3], h);
        top = BlendColour(m_set[2], m_set[4], h);
    }
    const wxDCClipper clip(dc, paint.bounds);
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Fills all but the first and last column: x 10 with width 80 covers 11 to 89 exclusive of 89,
    // and columns 10 and 89 follow below.
    if (r.width > 2)
        dc.GradientFillLinear(wxRect(r.x + 1, r.y, r.width - 2, r.height), bottom, top, wxUP);
    // The outer columns start a pixel lower: the top corners stay unpainted.
    if (r.height > 1) {
        dc.GradientFillLinear(wxRect(r.x, r.y + 1, 1, r.height - 1), bottom, top, wxUP);
        dc.GradientFillLinear(wxRect(r.GetRight(), r.y + 1, 1, r.height - 1), bottom, top, wxUP);
    }
    drawContent(dc, paint, m_window, contrastingColour(BlendColour(bottom, top, 0.5)), false);
}

void ShadedTabPainter::drawShadow(wxDC& dc, const wxRect& rect, int clientHeight)
{
    if (clientHeight <= 0 || rect.width <= 0)
        return;
    // m_stripHeight starts at -1, so the first call builds the strips; later ones reuse them until
    // the height changes.
    if (m_stripHeight != clientHeight) {
        m_strips = shadowStrips(clientHeight);
        m_stripHeight = clientHeight;
    }
    // Each strip overlaps the tab by one column. For a tab from 50 to 149 the left strip covers 45
    // to 50 and the right one 149 to 154, so the tab has to be painted afterwards.
    dc.DrawBitmap(m_strips[0], rect.x - 5, 0, true);
    dc.DrawBitmap(m_strips[2], rect.GetRight(), 0, true);
}

FlatTabPainter::FlatTabPainter(const wxWindow* window, const wxColour& background, bool dark)
    : m_window(window), m_dark(dark)
{
    m_c[0] = background;
    m_c[2] = systemColour(13);
    // Needs entries 0 and 2 already set, just as the darkened entries 5 to 7 need 0 to 2.
    m_c[1] = BlendColour(m_c[0], m_c[2], 0.5);
    m_c[3] = systemColour(14);
    m_c[4] = m_c[0];
    m_c[5] = BlendColour(m_c[0], *wxBLACK, DarkBlend);
    m_c[6] = BlendColour(m_c[1], *wxBLACK, DarkBlend);
    m_c[7] = BlendColour(m_c[2], *wxBLACK, DarkBlend);
}

void FlatTabPainter::draw(wxDC& dc, const TabPaint& paint) const
{
    const TabEntry& entry = *paint.entry;
    if (paint.rect.width <= 0 || paint.rect.height <= 0)
        return;
    const bool dark = m_dark || entry.alternateColours;
    wxColour face = dark ? BlendColour(m_c[5], m_c[6], entry.hoverFade) : BlendColour(m_c[0], m_c[1], entry.hoverFade);
    if (paint.current)
        face = dark ? m_c[7] : m_c[2];
    // Comes after the choice for the current tab, so a disabled current tab is faded towards the
    // background too.
    if (!entry.labelEnabled)
        face = BlendColour(face, m_c[0], 0.5);
    // Computed from the final face, after any fading, so the contrast fits what is painted.
    // drawContent() still replaces it for a disabled label.
    wxColour text = contrastingColour(face);
    if (paint.current && !dark)
        text = m_c[3];
    const wxDCClipper clip(dc, paint.bounds);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(face));
    dc.DrawRectangle(paint.rect);
    drawContent(dc, paint, m_window, text, true);
}

} // namespace kelm::gui::wx
