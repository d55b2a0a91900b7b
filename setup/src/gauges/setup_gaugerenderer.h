// GaugeRenderer: the drawing context every gauge draws through. It draws into one target
// pixel buffer, either through the aliased surface (RasterDc) or through an AGG canvas that
// writes the same pixels anti-aliased, and holds the pen, brush, colours, font, origin and
// clip rectangle, so that a gauge draws in its own coordinates.
//
// AGG scopes nest; the surface draws only outside them (the target is withdrawn from it while
// AGG writes the pixels), so a gauge must not mix the two inside a scope.
#pragma once

#include "fonts/setup_fontmanager.h"
#include "fonts/setup_freetypetextengine.h"
#include "graphics/setup_pixelbuffer.h"
#include "graphics/setup_rasterdc.h"

#include "base/kelm_string.h"
#include "data/kelm_aggbitmap.h"
#include "data/kelm_colourrgba.h"
#include "data/kelm_gaugefont.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <agg_pixfmt_rgb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

class GaugeRenderer
{
public:
    using Colour = kelm::ColourRgba<unsigned char>;
    using Canvas = kelm::AggBitmap<agg::pixfmt_bgr24>;

    // The font the surface measures and draws with before any setFont: the toolkit's GUI face
    // at the height of a memory device context's stock font.
    static constexpr const wchar_t* SurfaceFontFace = L"sans-serif";
    static constexpr std::uint16_t SurfaceFontSize = 16;
    // AGG strokes wider than this are drawn this wide: wider covers any page, and the outline
    // arithmetic stays finite.
    static constexpr double MaxStrokeWidth = 1.0e7;
    // Text transforms beyond these are not drawn (the glyph rasterizer's integers).
    static constexpr double MaxTextScale = 64.0;

    explicit GaugeRenderer(FontManagerWx& fonts);
    virtual ~GaugeRenderer();
    GaugeRenderer(const GaugeRenderer&) = delete;
    GaugeRenderer& operator=(const GaugeRenderer&) = delete;

    // Target. The buffer is not owned and must outlive its selection.
    // Selects the buffer with the surface clipped to clip; the clip rectangle stays as it was.
    void selectTarget(PixelBuffer& target, const wxRect& clip);
    // Selects the buffer with the surface unclipped.
    void selectTargetBitmap(PixelBuffer& target);
    void releaseTarget();
    PixelBuffer* target() const { return m_target; }

    // Clips the surface and remembers the rectangle (page coordinates) for the AGG scopes.
    void setClip(const wxRect& clip);
    const wxRect& clip() const { return m_clip; }
    void setOrigin(const wxPoint& origin) { m_origin = origin; }
    const wxPoint& origin() const { return m_origin; }
    // Fills the surface's clip with the fill colour; nothing with the transparent brush.
    void clear();

    bool hideOverlay() const { return m_hideOverlay; }
    void setHideOverlay(bool hide) { m_hideOverlay = hide; }
    bool antiAlias() const { return m_antiAlias; }
    void setAntiAlias(bool on) { m_antiAlias = on; }
    bool aaSupported() const { return m_aaSupported; }
    bool pageAntiAlias() const { return m_pageAntiAlias; }
    void setPageAntiAlias(bool on) { m_pageAntiAlias = on; }
    bool textAntiAliasDefault() const { return m_textAntiAliasDefault; }

    // State.
    // Width exactly 0.0: the transparent pen; otherwise a solid pen of the width truncated
    // (below 1 it draws one pixel wide). AGG strokes use the width itself.
    void setLineColour(Colour colour, double width);
    // Alpha 0: the transparent brush.
    void setFillColour(Colour colour);
    // Throws std::domain_error "FontManagerWx unexpected cache fail" from the font manager.
    void setFont(const kelm::GaugeFont& font, Colour colour);
    double lineWidth() const { return m_lineWidth; }
    Colour lineColour() const { return m_lineColour; }
    Colour fillColour() const { return m_fillColour; }
    const RasterPen& linePen() const { return m_linePen; }
    const RasterBrush& fillBrush() const { return m_fillBrush; }
    const kelm::GaugeFont& font() const { return m_font; }

    // Measurement: the font's metrics; before setFont the surface font's.
    wxSize textExtent(const kelm::String& text);
    int textHeight();

    // Drawing, in gauge coordinates (the origin is added). Rectangles are x, y, width, height.
    void drawRectangle(const wxRect& rect);
    void strokeRectangle(const wxRect& rect);
    void drawFramedRectangle(const wxRect& rect);
    void fillRoundedRectangle(const wxRect& rect, std::uint16_t radius);
    void strokeRoundedRectangle(const wxRect& rect, std::uint16_t radius);
    void drawFramedRoundedRectangle(const wxRect& rect, std::uint16_t radius);
    void fillEllipse(const wxRect& rect);
    void drawFramedEllipse(const wxRect& rect);
    void drawLine(const wxPoint& from, const wxPoint& to);
    void strokePath(const wxPoint* points, std::size_t count);
    void drawPath(const wxPoint* points, std::size_t count);
    // Angles in radians: 0 straight down, growing clockwise on the screen.
    void drawArcBandAntiAliased(const wxPoint& centre, int inner, int outer, double start, double end);
    void drawArcBand(const wxPoint& centre, int inner, int outer, float start, float end);
    void fillGradientRectangle(const wxRect& rect, Colour from, Colour to, std::uint8_t direction);

    // The display's own shapes, pixel for pixel as the display sets them (setup_displayraster.h):
    // corners inclusive, so a rectangle from x0 to x1 is x1 - x0 + 1 pixels wide; one-pixel
    // outlines; nothing anti-aliased. In gauge coordinates, within the surface's clip; no fill
    // leaves the inside as it is.
    void displayRectangle(const wxPoint& from, const wxPoint& to, Colour outline, std::optional<Colour> fill);
    void displayRoundedRectangle(const wxPoint& from, const wxPoint& to, int radius, Colour outline,
                                 std::optional<Colour> fill);
    void displayEllipse(const wxPoint& centre, int rx, int ry, Colour outline);
    // Honours the bitmap's mask or alpha; a null bitmap draws nothing.
    void drawBitmap(const wxBitmap& bitmap, const wxPoint& point);
    void drawImage(const wxImage& image, const wxPoint& point);
    void drawText(const kelm::String& text, const wxPoint& point);
    // transform: the affine matrix sx, shy, shx, sy, tx, ty of vector font glyphs.
    void drawTransformedText(const kelm::String& text, const wxPoint& point, const double transform[6]);

    // AGG access for gauges that draw on the canvas themselves. Every scope opened must be
    // closed, also when an exception passes (AggScope does).
    Canvas& beginAggRendering();
    // Throws std::runtime_error "Agg rendering count underflow" below 0 (the count stays so).
    int endAggRendering();
    int aggNesting() const { return m_aggNesting; }
    Canvas& canvas() { return m_canvas; }
    FreeTypeTextEngine& textEngine() { return m_engine; }

private:
    // Rect moved by the origin, kept within the int range.
    struct Moved
    {
        std::int64_t x;
        std::int64_t y;
        std::int64_t width;
        std::int64_t height;
    };
    Moved moved(const wxRect& rect) const;
    wxPoint movedPoint(const wxPoint& point) const;
    void surfaceRectangle(const wxRect& rect, const RasterPen& pen, const RasterBrush& brush);
    void surfaceRoundedRectangle(const wxRect& rect, std::uint16_t radius, const RasterPen& pen,
                                 const RasterBrush& brush);
    void surfaceEllipse(const wxRect& rect, const RasterPen& pen, const RasterBrush& brush);
    void surfacePolygon(const wxPoint* points, std::size_t count, const RasterPen& pen, const RasterBrush& brush);
    // The pixels x0 to x1 of rows y0 to y1 (each pair in either order), in page coordinates.
    void surfaceBox(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, Colour colour);
    // Fill or stroke a shape on the canvas, each in its own scope.
    template <class Shape>
    void aggFill(Shape& shape);
    template <class Shape>
    void aggStroke(Shape& shape);
    // The font the surface draws bitmap text with.
    NativeFont* surfaceFont();
    void drawBitmapText(const kelm::String& text, std::int64_t x, std::int64_t y);
    void drawVectorText(const kelm::String& text, std::int64_t x, std::int64_t y, const double transform[6]);

    // In the order of the renderer's state table.
    RasterDc m_surface;
    PixelBuffer* m_target = nullptr;
    wxPoint m_origin{0, 0};
    wxRect m_clip{0, 0, 0, 0};
    bool m_hideOverlay = false;
    FontManagerWx& m_fonts;
    kelm::GaugeFont m_font;
    // The surface's text colour and font.
    Colour m_textColour{0, 0, 0, 255};
    std::shared_ptr<NativeFont> m_surfaceFont;
    RasterPen m_linePen;
    RasterBrush m_fillBrush;
    const RasterPen m_transparentPen{{0, 0, 0, 255}, 0, true};
    const RasterBrush m_transparentBrush{{0, 0, 0, 255}, true};
    FreeTypeTextEngine m_engine;
    Canvas m_canvas;
    int m_aggNesting = 0;
    std::shared_ptr<FontMetricsImpl> m_metrics;
    bool m_antiAlias;
    bool m_aaSupported;
    bool m_pageAntiAlias = false;
    const bool m_textAntiAliasDefault = true;
    double m_lineWidth = 1.0;
    Colour m_lineColour{0, 0, 0, 255};
    Colour m_fillColour{0, 0, 0, 255};
};

// Opens an AGG scope of the renderer for its lifetime.
class AggScope
{
public:
    explicit AggScope(GaugeRenderer& renderer) : m_renderer(renderer), m_canvas(renderer.beginAggRendering()) {}
    ~AggScope();
    AggScope(const AggScope&) = delete;
    AggScope& operator=(const AggScope&) = delete;

    GaugeRenderer::Canvas& canvas() { return m_canvas; }

private:
    GaugeRenderer& m_renderer;
    GaugeRenderer::Canvas& m_canvas;
};
