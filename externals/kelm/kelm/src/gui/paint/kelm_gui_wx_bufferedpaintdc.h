// Flicker-free painting of owner-painted windows. A paint handler creates a BufferedPaintDC on
// the stack over a bitmap the window keeps from one paint to the next, draws into it like into
// any DC, and the finished picture reaches the window in one copy when the DC goes at the end
// of the handler. The bitmap only grows: it is made again when the window outgrows it, when it
// is not valid, or when the window's scale factor changes.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>

class wxWindow;

namespace kelm::gui::wx {

// What a paint does with the cache bitmap.
struct PaintBufferPlan
{
    bool keep = false;
    // The bitmap's size when kept; otherwise the size to make it at, in device-independent
    // pixels, with the window's scale factor.
    wxSize size;

    friend bool operator==(const PaintBufferPlan&, const PaintBufferPlan&) = default;
};

// The needed size is the larger of the bitmap's size in pixels (0 by 0 when it is not valid)
// and the client size, and at least MinimumPaintBufferSide each way; the bitmap is kept when
// it is valid, has that size and the window's scale factor.
inline constexpr int MinimumPaintBufferSide = 16;
PaintBufferPlan planPaintBuffer(bool bitmapValid, const wxSize& bitmapSize, double bitmapScale,
                                const wxSize& clientSize, double windowScale);

class BufferedPaintDC : public wxMemoryDC
{
public:
    // In window's paint handler only: it makes the window's paint DC. cache is the window's
    // own bitmap, made again here when the plan says so.
    BufferedPaintDC(wxBitmap& cache, wxWindow* window);
    // Copies the paint DC's area from the bitmap's pixel (0, 0) to the window (wxCOPY, no
    // mask), whatever origin or scale the drawing set; the bitmap stays with the window.
    ~BufferedPaintDC() override;
    BufferedPaintDC(const BufferedPaintDC&) = delete;
    BufferedPaintDC& operator=(const BufferedPaintDC&) = delete;

private:
    static wxBitmap& prepared(wxBitmap& cache, wxWindow* window);

    wxPaintDC m_paintDC;
};

} // namespace kelm::gui::wx
