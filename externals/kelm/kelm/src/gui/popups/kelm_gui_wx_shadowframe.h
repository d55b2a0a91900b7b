// Soft drop shadows. ShadowStyle draws a shadow around a rectangle from a blurred template
// stretched as nine slices. ShadowDecoratorFrame is a click-through window around its owner
// that shows the shadow and follows the owner's geometry and visibility; ShadowFrame is a
// frame that keeps such a decorator for itself.
#pragma once

#include "gui/paint/kelm_gui_wx_pixelimage.h"

#include <wx/bitmap.h>
#include <wx/frame.h>

#include <array>
#include <vector>

class wxDC;

namespace kelm::gui::wx {

// One cell of the nine-slice: a template rectangle stretched onto a destination one.
struct NineSliceCell
{
    wxRect source;
    wxRect destination;
};

// The shadow window's rectangle: the owner grown by size on every side.
wxRect shadowRectangle(const wxRect& owner, int size);
// Destination edges along one axis for a rectangle at position with the given extent.
std::array<int, 4> nineSliceDestinationEdges(int position, int extent, int size);
// Edges along either axis of the 4·size template.
std::array<int, 4> nineSliceSourceEdges(int size);
// The cells with a positive destination, row by row.
std::vector<NineSliceCell> nineSlicePlan(const wxRect& rect, int size);
// The 4s × 4s template: a (s, s)–(3s, 3s) black square of alpha opacity·255, blurred by s.
PixelImage shadowTemplate(int size, double opacity);

class ShadowStyle
{
public:
    ShadowStyle() = default;
    ShadowStyle(int size, double opacity) : m_size(size), m_opacity(opacity) {}

    int size() const noexcept { return m_size; }
    double opacity() const noexcept { return m_opacity; }
    // The cached template; invalid until first drawn (and for size 0).
    const wxBitmap& templateBitmap() const noexcept { return m_template; }

    // Draws the shadow of rect onto dc; nothing for a style without a template.
    void draw(wxDC& dc, const wxRect& rect);

private:
    void buildTemplate();

    int m_size = 0;
    double m_opacity = 0.0;
    wxBitmap m_template;
};

class ShadowDecoratorFrame : public wxFrame
{
public:
    ShadowDecoratorFrame(wxWindow* owner, const ShadowStyle& style);
    ~ShadowDecoratorFrame() override;

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
    bool AcceptsFocusFromKeyboardOrChildren() const { return false; }

    const ShadowStyle& style() const noexcept { return m_style; }
    const wxBitmap& shadowBitmap() const noexcept { return m_bitmap; }
    // The owner's rectangle inside this window: the hole the shadow leaves.
    const wxRect& ownerRect() const noexcept { return m_ownerRect; }
    // The rectangle the window is given (also while it is never shown).
    const wxRect& shadowRect() const noexcept { return m_shadowRect; }
    // Whether the display can show per-pixel alpha (a compositing display); without it the
    // window is never shown.
    static bool shadowsSupported();
    bool followsShown() const noexcept { return m_shown; }
    // Bitmap creations, to tell a re-render from a new bitmap.
    int bitmapCreations() const noexcept { return m_bitmapCreations; }

    void followOwnerVisibility();
    void followOwnerGeometry();

private:
    static int onAnyEvent(void* context, wxEvent& event);
    void redraw();
    void onPaint(wxPaintEvent& event);
    // Platform parts: click-through and the hole over the owner.
    void makeClickThrough();
    void applyShape();

    ShadowStyle m_style;
    wxBitmap m_bitmap;
    bool m_hookRegistered = false;
    wxRect m_ownerScreen;
    wxRect m_ownerRect;
    wxRect m_shadowRect;
    double m_opacity = 0.5;
    bool m_shown = false;
    int m_bitmapCreations = 0;
    wxWindow* m_owner;
};

class ShadowFrame : public wxFrame
{
public:
    static constexpr long FrameStyle = wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT;

    ShadowFrame() = default;
    ~ShadowFrame() override;

    // The position and size are not applied. False when the frame cannot be created.
    bool create(wxWindow* parent, const wxString& title, const wxString& name);
    ShadowDecoratorFrame* decorator() const noexcept { return m_decorator; }

private:
    ShadowDecoratorFrame* m_decorator = nullptr;
};

} // namespace kelm::gui::wx
