// The drawing interface of charts, and its implementation with a graphics context on a memory
// device context. Charts and their tick generators draw and measure only through it.
#pragma once

#include "base/kelm_string.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/geometry.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include <cstddef>
#include <memory>

namespace kelm::gui::wx {

class ChartRenderer
{
public:
    virtual ~ChartRenderer() = default;

    virtual void begin(wxBitmap& bitmap, const wxRect& clip) = 0;
    virtual void begin(wxBitmap& bitmap) = 0;
    virtual void end() = 0;
    virtual wxSize targetSize() const = 0;

    virtual void setPen(const wxColour& colour, double width) = 0;
    virtual void setBrush(const wxColour& colour) = 0;
    virtual void setFont(const wxFont& font, const wxColour& colour) = 0;
    virtual const wxFont& font() const = 0;

    virtual void fillTarget() = 0;
    virtual void fillRectangle(double x, double y, double width, double height) = 0;
    virtual void strokeRectangle(double x, double y, double width, double height) = 0;
    virtual void fillPolygon(const wxPoint2DDouble* points, std::size_t count) = 0;
    virtual void strokePolygon(const wxPoint2DDouble* points, std::size_t count) = 0;
    virtual void polyline(const wxPoint2DDouble* points, std::size_t count) = 0;
    virtual void polygon(const wxPoint2DDouble* points, std::size_t count) = 0;
    virtual void line(double x1, double y1, double x2, double y2) = 0;
    virtual void drawBitmap(const wxBitmap& bitmap, double x, double y) = 0;
    // Top-left corner at (x, y).
    virtual void drawText(const String& text, double x, double y) = 0;
    // Angle in radians, counter-clockwise.
    virtual void drawRotatedText(const String& text, double x, double y, double angle) = 0;
    virtual wxSize textExtent(const String& text) = 0;
    virtual int textHeight() = 0;

    // Pixel-exact drawing over everything drawn before.
    virtual void dcLine(const wxPoint& from, const wxPoint& to) = 0;
    virtual void dcStrokeRectangle(int x, int y, int width, int height) = 0;
    virtual void dcFillRectangle(int x, int y, int width, int height) = 0;

    // The base stores the rectangle.
    virtual void clip(const wxRect& rect) { m_clip = rect; }
    // The base does nothing.
    virtual void translate(double dx, double dy)
    {
        (void)dx;
        (void)dy;
    }

    const wxRect& clipRect() const noexcept { return m_clip; }

private:
    wxRect m_clip;
};

// Draws through a wxGraphicsContext made on the bitmap at each begin; pens have projecting
// caps and miter joins, polygons fill by the odd-even rule.
class ChartRendererGC : public ChartRenderer
{
public:
    ChartRendererGC();
    ~ChartRendererGC() override;
    ChartRendererGC(const ChartRendererGC&) = delete;
    ChartRendererGC& operator=(const ChartRendererGC&) = delete;

    void begin(wxBitmap& bitmap, const wxRect& clip) override;
    void begin(wxBitmap& bitmap) override;
    void end() override;
    wxSize targetSize() const override;

    void setPen(const wxColour& colour, double width) override;
    void setBrush(const wxColour& colour) override;
    void setFont(const wxFont& font, const wxColour& colour) override;
    const wxFont& font() const override { return m_font; }

    void fillTarget() override;
    void fillRectangle(double x, double y, double width, double height) override;
    void strokeRectangle(double x, double y, double width, double height) override;
    void fillPolygon(const wxPoint2DDouble* points, std::size_t count) override;
    void strokePolygon(const wxPoint2DDouble* points, std::size_t count) override;
    void polyline(const wxPoint2DDouble* points, std::size_t count) override;
    void polygon(const wxPoint2DDouble* points, std::size_t count) override;
    void line(double x1, double y1, double x2, double y2) override;
    void drawBitmap(const wxBitmap& bitmap, double x, double y) override;
    void drawText(const String& text, double x, double y) override;
    void drawRotatedText(const String& text, double x, double y, double angle) override;
    wxSize textExtent(const String& text) override;
    int textHeight() override;

    void dcLine(const wxPoint& from, const wxPoint& to) override;
    void dcStrokeRectangle(int x, int y, int width, int height) override;
    void dcFillRectangle(int x, int y, int width, int height) override;

    void clip(const wxRect& rect) override;
    void translate(double dx, double dy) override;

private:
    // The context of the current target, or one that only measures outside begin and end.
    wxGraphicsContext& context();
    void applyPen();
    void applyBrush();
    // Gives the device context the current pen unless it has it: setting a pen there costs as
    // much as a short line.
    void applyDcPen();

    wxMemoryDC m_dc;
    std::unique_ptr<wxGraphicsContext> m_gc;
    std::unique_ptr<wxGraphicsContext> m_measuring;
    wxFont m_font;
    wxColour m_textColour{0, 0, 0};
    wxColour m_penColour{0, 0, 0};
    double m_penWidth = 1.0;
    wxPen m_pen;
    wxBrush m_brush;
    bool m_hasBrush = false;
    bool m_dcHasPen = false;
};

} // namespace kelm::gui::wx
