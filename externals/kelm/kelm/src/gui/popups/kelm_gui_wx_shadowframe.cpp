#include "gui/popups/kelm_gui_wx_shadowframe.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_latemap.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/rawbmp.h>

#include <algorithm>
#include <cmath>

namespace kelm::gui::wx {

wxRect shadowRectangle(const wxRect& owner, int size)
{
    return wxRect(owner.x - size, owner.y - size, owner.width + 2 * size, owner.height + 2 * size);
}

std::array<int, 4> nineSliceDestinationEdges(int position, int extent, int size)
{
    return {position - size, position + size - 1, position + extent - size, position + extent + size - 1};
}

std::array<int, 4> nineSliceSourceEdges(int size)
{
    const int whole = 4 * size;
    return {0, 2 * size - 1, whole - 2 * size + 1, whole};
}

std::vector<NineSliceCell> nineSlicePlan(const wxRect& rect, int size)
{
    std::vector<NineSliceCell> cells;
    if (size <= 0)
        return cells;
    const auto columns = nineSliceDestinationEdges(rect.x, rect.width, size);
    const auto rows = nineSliceDestinationEdges(rect.y, rect.height, size);
    const auto source = nineSliceSourceEdges(size);
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
        {
            const wxRect destination(columns[c], rows[r], columns[c + 1] - columns[c], rows[r + 1] - rows[r]);
            if (destination.width <= 0 || destination.height <= 0)
                continue;
            cells.push_back({wxRect(source[c], source[r], source[c + 1] - source[c], source[r + 1] - source[r]),
                             destination});
        }
    return cells;
}

PixelImage shadowTemplate(int size, double opacity)
{
    const int s = std::max(0, size);
    PixelImage image(4 * s, 4 * s);
    image.clear(0);
    const double scaled = std::isfinite(opacity) ? opacity * 255.0 : 0.0;
    const auto alpha = unsigned(std::clamp(scaled, 0.0, 255.0));
    image.fillRect(s, s, 3 * s, 3 * s, PixelImage::argb(alpha, 0, 0, 0));
    image.blur(s, s);
    return image;
}

// ---- ShadowStyle

void ShadowStyle::buildTemplate()
{
    if (m_size <= 0)
        return;
    const PixelImage pixels = shadowTemplate(m_size, m_opacity);
    wxImage image(pixels.width(), pixels.height());
    image.InitAlpha();
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
        {
            const std::uint32_t p = pixels.pixel(x, y);
            image.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            image.SetAlpha(x, y, PixelImage::alpha(p));
        }
    m_template = wxBitmap(image, 32);
}

void ShadowStyle::draw(wxDC& dc, const wxRect& rect)
{
    if (!m_template.IsOk())
        buildTemplate();
    if (!m_template.IsOk())
        return;
    wxMemoryDC source;
    source.SelectObjectAsSource(m_template);
    for (const NineSliceCell& cell : nineSlicePlan(rect, m_size))
        dc.StretchBlit(cell.destination.x, cell.destination.y, cell.destination.width, cell.destination.height,
                       &source, cell.source.x, cell.source.y, cell.source.width, cell.source.height, wxCOPY, false);
}

// ---- ShadowDecoratorFrame

ShadowDecoratorFrame::ShadowDecoratorFrame(wxWindow* owner, const ShadowStyle& style)
    : m_style(style), m_owner(owner)
{
    // Per-pixel alpha needs the transparent background style before the window exists.
    if (shadowsSupported())
        SetBackgroundStyle(wxBG_STYLE_TRANSPARENT);
    Create(owner, wxID_ANY, L"shadow", wxDefaultPosition, wxDefaultSize,
           wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxFRAME_SHAPED,
           L"frame");
    if (shadowsSupported() && CanSetTransparent())
        SetTransparent(wxByte(m_opacity * 255));
    Bind(wxEVT_PAINT, &ShadowDecoratorFrame::onPaint, this);
    keepHiddenAfterLateMap(*this);
    followOwnerGeometry();
    if (App* app = App::instance())
    {
        app->removeEventHook(this, &ShadowDecoratorFrame::onAnyEvent);
        app->addEventHook(this, &ShadowDecoratorFrame::onAnyEvent);
        m_hookRegistered = true;
    }
}

ShadowDecoratorFrame::~ShadowDecoratorFrame()
{
    if (m_hookRegistered)
        if (App* app = App::instance())
            app->removeEventHook(this, &ShadowDecoratorFrame::onAnyEvent);
    m_bitmap = wxBitmap();
}

int ShadowDecoratorFrame::onAnyEvent(void* context, wxEvent&)
{
    auto* self = static_cast<ShadowDecoratorFrame*>(context);
    if (!self->IsBeingDeleted())
    {
        self->followOwnerVisibility();
        self->followOwnerGeometry();
    }
    return -1;
}

void ShadowDecoratorFrame::followOwnerVisibility()
{
    const bool ownerShown = m_owner->IsShownOnScreen();
    if (ownerShown == m_shown)
        return;
    m_shown = ownerShown;
    // Without per-pixel alpha the shadow would be an opaque block: it stays hidden.
    if (!shadowsSupported())
        return;
    if (ownerShown)
    {
        ShowWithoutActivating();
        makeClickThrough();
    }
    else
        Hide();
}

void ShadowDecoratorFrame::followOwnerGeometry()
{
    const wxRect owner(m_owner->GetScreenPosition(), m_owner->GetSize());
    if (owner == m_ownerScreen)
        return;
    m_ownerScreen = owner;
    m_shadowRect = shadowRectangle(owner, m_style.size());
    SetSize(m_shadowRect);
    if (m_bitmap.IsOk() && m_bitmap.GetSize() != m_shadowRect.GetSize())
        m_bitmap = wxBitmap();
    m_ownerRect = wxRect(owner.x - m_shadowRect.x, owner.y - m_shadowRect.y, owner.width, owner.height);
    applyShape();
    redraw();
}

void ShadowDecoratorFrame::redraw()
{
    const wxSize size = m_shadowRect.GetSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    if (!m_bitmap.IsOk())
    {
        m_bitmap = wxBitmap(size, 32);
        m_bitmap.UseAlpha();
        ++m_bitmapCreations;
    }
    {
        wxAlphaPixelData data(m_bitmap);
        if (data)
        {
            wxAlphaPixelData::Iterator row(data);
            for (int y = 0; y < size.y; ++y)
            {
                wxAlphaPixelData::Iterator p = row;
                for (int x = 0; x < size.x; ++x, ++p)
                {
                    p.Red() = 0;
                    p.Green() = 0;
                    p.Blue() = 0;
                    p.Alpha() = 0;
                }
                row.OffsetY(data, 1);
            }
        }
    }
    {
        wxMemoryDC dc(m_bitmap);
        m_style.draw(dc, m_ownerRect);
    }
    if (IsShown())
        Refresh(false);
}

void ShadowDecoratorFrame::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_bitmap.IsOk() && shadowsSupported())
        dc.DrawBitmap(m_bitmap, 0, 0, true);
}

// ---- ShadowFrame

ShadowFrame::~ShadowFrame()
{
    if (m_decorator != nullptr)
        m_decorator->Destroy();
    m_decorator = nullptr;
}

bool ShadowFrame::create(wxWindow* parent, const wxString& title, const wxString& name)
{
    if (!Create(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, FrameStyle, name))
        return false;
    keepHiddenAfterLateMap(*this);
    // Shown by the owner's visibility, destroyed by our destructor.
    m_decorator = new ShadowDecoratorFrame(this, ShadowStyle(dpiScale(this, 16), 1.0));
    return true;
}

} // namespace kelm::gui::wx
