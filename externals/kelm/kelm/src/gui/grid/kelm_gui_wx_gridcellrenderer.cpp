#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"

#include "base/kelm_exception.h"
#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/paint/kelm_gui_wx_ellipsis.h"

#include <wx/dc.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <list>
#include <memory>
#include <utility>

namespace kelm::gui::wx {

namespace {

// Where a check box sits relative to its cell's left edge, and the gap after it, in DIP.
constexpr int CheckBoxPaddingDip = 5;
constexpr std::size_t BoldFontCacheEntries = 8;
constexpr int BoldWeight = 700;

std::list<std::pair<wxFont, wxFont>>& boldFonts()
{
    static std::list<std::pair<wxFont, wxFont>> fonts;
    return fonts;
}

// Selects a font into a DC for a scope, putting the old one back.
class ScopedDCFont
{
public:
    ScopedDCFont(wxDC& dc, bool bold) : m_dc(dc), m_old(dc.GetFont()), m_active(bold)
    {
        if (m_active)
            m_dc.SetFont(boldFontOf(m_old));
    }
    ~ScopedDCFont()
    {
        if (m_active)
            m_dc.SetFont(m_old);
    }
    ScopedDCFont(const ScopedDCFont&) = delete;
    ScopedDCFont& operator=(const ScopedDCFont&) = delete;

private:
    wxDC& m_dc;
    wxFont m_old;
    bool m_active;
};

// A graphics DC makes a new text font for every text colour it is given: only when it changes.
void setTextColour(wxDC& dc, const wxColour& colour)
{
    if (dc.GetTextForeground() != colour)
        dc.SetTextForeground(colour);
}

// A DC over a graphics context measures every text it draws, only to grow its bounding box,
// which no grid reads; and the Cairo context makes a new Pango context and layout for every text
// it draws or measures, on top of shaping the text. One layout serves every line
// here: created on the first Cairo context, brought up to date with each context it is used on
// (transformation and font options, as a new layout would take them), its font set when the
// DC's font changes.
class SharedTextLayout
{
public:
    static SharedTextLayout& instance()
    {
        static SharedTextLayout layout;
        return layout;
    }

    SharedTextLayout(const SharedTextLayout&) = delete;
    SharedTextLayout& operator=(const SharedTextLayout&) = delete;

    // The Cairo context of dc with the layout holding text in dc's font, or null when the DC's
    // own text calls must be used.
    cairo_t* prepare(wxDC& dc, const String& text)
    {
        wxGraphicsContext* const context = dc.GetGraphicsContext();
        if (context == nullptr || context->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer())
            return nullptr;
        auto* const cairo = static_cast<cairo_t*>(context->GetNativeContext());
        const wxFont& font = dc.GetFont();
        if (cairo == nullptr || !font.IsOk() || font.GetUnderlined() || font.GetStrikethrough() ||
            !unscaledFonts())
            return nullptr;
        const wxScopedCharBuffer utf8 = text.utf8_str();
        if (!utf8)
            return nullptr;
        if (m_layout == nullptr)
            m_layout.reset(pango_cairo_create_layout(cairo));
        else
            pango_cairo_update_layout(cairo, m_layout.get());
        if (!m_font.IsOk() || !m_font.IsSameAs(font)) {
            pango_layout_set_font_description(m_layout.get(), font.GetNativeFontInfo()->description);
            m_font = font;
        }
        pango_layout_set_text(m_layout.get(), utf8.data(), static_cast<int>(utf8.length()));
        return cairo;
    }

    PangoLayout* layout() const noexcept { return m_layout.get(); }

private:
    SharedTextLayout() = default;

    // The Cairo context scales every font by the screen's font resolution over 96 before it
    // uses it; the layout carries the font as it is, so it stands in only where that is 1.
    static bool unscaledFonts()
    {
        GdkScreen* const screen = gdk_screen_get_default();
        return screen == nullptr || gdk_screen_get_resolution(screen) == 96.0;
    }

    struct Unref
    {
        void operator()(PangoLayout* layout) const { g_object_unref(layout); }
    };
    std::unique_ptr<PangoLayout, Unref> m_layout;
    wxFont m_font;
};

} // namespace

void gridCellDrawTextLine(wxDC& dc, const String& text, const wxPoint& at)
{
    if (text.empty())
        return;
    // A filled text background and raster operations other than a plain copy are the DC's.
    if (dc.GetBackgroundMode() != wxBRUSHSTYLE_TRANSPARENT || dc.GetLogicalFunction() != wxCOPY) {
        dc.DrawText(text, at);
        return;
    }
    SharedTextLayout& shared = SharedTextLayout::instance();
    cairo_t* const cairo = shared.prepare(dc, text);
    if (cairo == nullptr) {
        if (wxGraphicsContext* const context = dc.GetGraphicsContext(); context != nullptr && dc.GetFont().IsOk())
            context->DrawText(text, at.x, at.y);
        else
            dc.DrawText(text, at);
        return;
    }
    // The text colour as the context's font carries it.
    const wxColour& colour = dc.GetTextForeground();
    cairo_set_source_rgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                          colour.Alpha() / 255.0);
    cairo_move_to(cairo, at.x, at.y);
    pango_cairo_show_layout(cairo, shared.layout());
}

int gridCellTextLineWidth(wxDC& dc, const String& text)
{
    if (text.empty())
        return dc.GetTextExtent(text).x;
    SharedTextLayout& shared = SharedTextLayout::instance();
    if (shared.prepare(dc, text) == nullptr)
        return dc.GetTextExtent(text).x;
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(shared.layout(), &width, &height);
    return width;
}

namespace {

// The grid's measurer: the shared layout's widths.
TextMeasurer gridTextMeasurer(wxDC& dc)
{
    return [&dc](const String& text) { return gridCellTextLineWidth(dc, text); };
}

} // namespace

GridCellRenderInfo::GridCellRenderInfo(AbstractGrid& grid_, wxDC& dc_, const wxRect& rect, int row_,
                                       int column_, int state_)
    : grid(&grid_), dc(&dc_), cellRect(rect), contentRect(rect), row(row_), column(column_), state(state_)
{
}

wxRect IGridCellRenderer::checkBoxRect(wxRect rect, const GridColumnStyle& style)
{
    return wx::checkBoxRect(rect, style);
}

void IGridCellRenderer::prepare(GridCellRenderInfo& info)
{
    info.text = info.grid->cellText(info.row, info.column);
    info.grid->cellColours(info, &info.backgroundColour, &info.textColour);
    setTextColour(*info.dc, info.textColour);
}

void IGridCellRenderer::drawDefault(GridCellRenderInfo& /*info*/)
{
    throw Exception(String(L"IGridCellRenderer::drawDefault not overridden"));
}

void gridCellFetchText(GridCellRenderInfo& info)
{
    info.text = info.grid->cellText(info.row, info.column);
}

int gridCellTextWidth(const BasicGridCellRenderPolicy& /*policy*/, GridCellRenderInfo& info)
{
    const ScopedDCFont font(*info.dc, info.bold);
    return textWidth(*info.dc, info.text);
}

void gridCellDrawBackground(BasicGridCellRenderPolicy& policy, GridCellRenderInfo& info)
{
    // Most cells of a paint share their background: a graphics DC makes a new brush and pen
    // object for every one it is given, so only a change is passed on.
    const wxBrush& current = info.dc->GetBrush();
    if (!current.IsOk() || current.GetStyle() != wxBRUSHSTYLE_SOLID ||
        current.GetColour() != info.backgroundColour) {
        policy.brush.SetColour(info.backgroundColour);
        policy.brush.SetStyle(wxBRUSHSTYLE_SOLID);
        info.dc->SetBrush(policy.brush);
    }
    if (!info.dc->GetPen().IsTransparent())
        info.dc->SetPen(*wxTRANSPARENT_PEN);
    info.dc->DrawRectangle(info.cellRect);
    if (!(info.state & CellState::CheckBox))
        return;
    const int padding = dpiScale(info.grid, CheckBoxPaddingDip);
    info.contentRect =
        contentRectAfterCheckBox(info.contentRect, padding, themedCheckBoxSize(info.grid));
    info.cellRect = checkBoxRect(info.cellRect, {info.grid->columnAlignment(info.column), info.grid});
    drawCellCheckBox(checkBoxKind(info.state), info);
}

void gridCellDrawText(const BasicGridCellRenderPolicy& policy, GridCellRenderInfo& info)
{
    drawCellLabel(policy, info, info.grid->columnAlignment(info.column), info.grid->verticalAlignment());
}

void drawCellLabel(const BasicGridCellRenderPolicy& policy, GridCellRenderInfo& info, int horizontal,
                   int vertical)
{
    wxDC& dc = *info.dc;
    const ScopedDCFont font(dc, info.bold);
    if (policy.pen.IsOk())
        dc.SetPen(policy.pen);
    dc.SetTextBackground(info.backgroundColour);
    setTextColour(dc, info.textColour);
    // Every measurement is a text layout of its own: the height only when it places the text.
    const CellLabelLayout label =
        layoutCellLabel(info.text, info.contentRect, horizontal, vertical, info.grid->ellipsizeText(),
                        vertical != 0 ? textHeight(dc) : 0, gridTextMeasurer(dc));
    if (label.exact && label.text.Find(L'\n') == wxNOT_FOUND)
        gridCellDrawTextLine(dc, label.text, label.rect.GetTopLeft());
    else
        dc.DrawLabel(label.text, wxNullBitmap, label.rect, label.flags, -1);
    if (policy.pen.IsOk())
        dc.SetPen(*wxTRANSPARENT_PEN);
}

void drawCellCheckBox(int kind, GridCellRenderInfo& info)
{
    info.grid->cellColours(info, &info.backgroundColour, &info.textColour);
    const wxRect box = centredRect(info.cellRect, info.grid);
    wxRendererNative::Get().DrawCheckBox(info.grid, *info.dc, box, checkBoxFlags(kind, info.state));
}

wxSize themedCheckBoxSize(const wxWindow* window)
{
    return wxRendererNative::Get().GetCheckBoxSize(const_cast<wxWindow*>(window));
}

wxRect centredRect(const wxRect& rect, const wxWindow* window)
{
    return gui::centredRect(rect, themedCheckBoxSize(window));
}

wxRect checkBoxRect(const wxRect& rect, const GridColumnStyle& style)
{
    return gui::checkBoxRect(rect, style.alignment, dpiScale(style.window, CheckBoxPaddingDip),
                             themedCheckBoxSize(style.window));
}

wxFont boldFontOf(const wxFont& font)
{
    auto& fonts = boldFonts();
    for (auto it = fonts.begin(); it != fonts.end(); ++it) {
        // Same shared font data: wxFont compares its reference data first.
        if (it->first.IsSameAs(font)) {
            fonts.splice(fonts.begin(), fonts, it);
            return fonts.front().second;
        }
    }
    wxFont bold(font);
    bold.SetNumericWeight(BoldWeight);
    if (fonts.size() >= BoldFontCacheEntries)
        fonts.pop_back();
    fonts.emplace_front(font, bold);
    return bold;
}

std::size_t boldFontCacheSize()
{
    return boldFonts().size();
}

bool boldFontCacheHolds(const wxFont& font)
{
    for (const auto& entry : boldFonts())
        if (entry.first.IsSameAs(font))
            return true;
    return false;
}

int rendererPreferredHeight(const BasicGridCellRenderPolicy& policy, wxWindow* window)
{
    return window->GetCharHeight() + 2 * policy.paddingY;
}

int rendererPreferredWidth(const BasicGridCellRenderPolicy& policy, GridCellRenderInfo& info)
{
    return gridCellTextWidth(policy, info) + 2 * dpiScale(info.grid, CheckBoxPaddingDip) + 2 * policy.paddingX;
}

wxSize rendererPreferredSize(const BasicGridCellRenderPolicy& policy, GridCellRenderInfo& info)
{
    const ScopedDCFont font(*info.dc, info.bold);
    const wxSize extent = info.dc->GetTextExtent(info.text);
    return {extent.x + 2 * policy.paddingX, extent.y + 2 * policy.paddingY};
}

int gridHeaderHeight(const wxWindow* window)
{
    return std::max(dpiScale(window, 20), defaultGuiFontHeight() + 2 * dpiScale(window, 4));
}

int verticalScrollBarWidth()
{
    return wxSystemSettings::GetMetric(wxSYS_VSCROLL_X);
}

int gridCellPadding()
{
    return standardPadding();
}

int gridEditorPadding()
{
    return standardPadding();
}

int gridSmallPadding(const wxWindow* window)
{
    return dpiScale(window, 4);
}

int gridLineHeight()
{
    return defaultGuiFontHeight() + 8;
}

int gridCompactLineHeight()
{
    return defaultGuiFontHeight() + 6;
}

int paddedTextWidth(wxDC& dc, const String& text)
{
    return textWidth(dc, text) + 8;
}

wxFont defaultGuiFont()
{
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

} // namespace kelm::gui::wx
