/*
 * Runs a window's paint through a cached bitmap: the constructor settles the bitmap and selects it
 * before opening the paint DC, the handler draws into it, and the destructor copies it out.
 */
#include "gui/paint/kelm_gui_wx_bufferedpaintdc.h"

#include "gui/app/kelm_gui_wx_dpi.h"

#include <wx/window.h>

#include <algorithm>

namespace kelm::gui::wx {

namespace {

constexpr int BufferDepth = 32;

} // namespace

PaintBufferPlan planPaintBuffer(bool bitmapValid, const wxSize& bitmapSize, double bitmapScale,
                                const wxSize& clientSize, double windowScale)
{
    const wxSize have = bitmapValid ? bitmapSize : wxSize(0, 0);
    // Each side is compared by itself and never shrinks: a 300 by 200 bitmap with a 200 by 250
    // client gives 300 by 250, so it is made again, while a 200 by 150 client keeps it.
    const wxSize needed(std::max({have.x, clientSize.x, MinimumPaintBufferSide}),
                        std::max({have.y, clientSize.y, MinimumPaintBufferSide}));
    const bool keep = bitmapValid && have == needed && bitmapScale == windowScale;
    return PaintBufferPlan{keep, needed};
}

wxBitmap& BufferedPaintDC::prepared(wxBitmap& cache, wxWindow* window)
{
    const bool valid = cache.IsOk();
    const double scale = bitmapScaleFactor(window);
    const PaintBufferPlan plan = planPaintBuffer(valid, valid ? cache.GetSize() : wxSize(0, 0),
                                                 valid ? cache.GetScaleFactor() : 0.0, window->GetClientSize(), scale);
    if (!plan.keep)
        cache.CreateWithDIPSize(plan.size, scale, BufferDepth);
    return cache;
}

// The base class is built first, so the bitmap must be ready before any member exists; hence
// prepared is static.
BufferedPaintDC::BufferedPaintDC(wxBitmap& cache, wxWindow* window)
    : wxMemoryDC(prepared(cache, window)), m_paintDC(window)
{
}

BufferedPaintDC::~BufferedPaintDC()
{
    // A handler may have moved the origin (a scrolled window's PrepareDC): the copy takes the
    // bitmap's own pixels from its corner, not the drawing's logical (0, 0).
    SetDeviceOrigin(0, 0);
    SetLogicalOrigin(0, 0);
    SetUserScale(1.0, 1.0);
    const wxSize size = m_paintDC.GetSize();
    m_paintDC.Blit(0, 0, size.x, size.y, this, 0, 0, wxCOPY, false);
}

} // namespace kelm::gui::wx
