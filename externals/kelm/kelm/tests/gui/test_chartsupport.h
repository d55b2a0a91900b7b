// A chart renderer that records what it is asked to draw and measures every text at 7 pixels a
// character and 13 pixels high, so chart layout tests never depend on fonts.
#pragma once

#include "gui/charts/kelm_gui_wx_axistickgen.h"
#include "gui/charts/kelm_gui_wx_chartrenderer.h"

#include <string>
#include <vector>

namespace testgui {

// Keeps the draw calls a chart makes as a plain list that a test can search afterwards, and gives
// label measuring exact sizes where a test wants them. Pen, brush, font and text colour are state:
// a setter stores the value and a later draw call copies what it needs into its ChartCall, so an
// entry keeps the colour in force at that moment, whatever is set afterwards. The list grows in
// drawing order and the search by name keeps that order. FixedMetrics is independent of the
// renderer and is handed to the tick generator directly.
struct ChartCall
{
    std::string op;
    std::vector<double> values;
    std::string text;
    wxColour colour;
    std::vector<wxPoint2DDouble> points;
};

class RecordingRenderer : public kelm::gui::wx::ChartRenderer
{
public:
    static constexpr int CharWidth = 7;
    static constexpr int TextHeight = 13;

    std::vector<ChartCall> calls;

    // The inner call names the base class, so it goes past the override below: a begin with a clip
    // leaves one begin entry and no clip entry.
    void begin(wxBitmap&, const wxRect& clip) override { record("begin", {}); ChartRenderer::clip(clip); }
    void begin(wxBitmap&) override { record("begin", {}); }
    void end() override { record("end", {}); }
    wxSize targetSize() const override { return {0, 0}; }
    void setPen(const wxColour& colour, double width) override { m_pen = colour; m_width = width; }
    void setBrush(const wxColour& colour) override { m_brush = colour; }
    void setFont(const wxFont& font, const wxColour& colour) override { m_font = font; m_text = colour; }
    const wxFont& font() const override { return m_font; }
    void fillTarget() override { record("fillTarget", {}, m_brush); }
    void fillRectangle(double x, double y, double w, double h) override { record("fillRectangle", {x, y, w, h}, m_brush); }
    void strokeRectangle(double x, double y, double w, double h) override { record("strokeRectangle", {x, y, w, h}, m_pen); }
    void fillPolygon(const wxPoint2DDouble* p, std::size_t n) override { recordPoints("fillPolygon", p, n); }
    void strokePolygon(const wxPoint2DDouble* p, std::size_t n) override { recordPoints("strokePolygon", p, n); }
    void polyline(const wxPoint2DDouble* p, std::size_t n) override { recordPoints("polyline", p, n); }
    void polygon(const wxPoint2DDouble* p, std::size_t n) override { recordPoints("polygon", p, n); }
    void line(double x1, double y1, double x2, double y2) override { record("line", {x1, y1, x2, y2}, m_pen); }
    void drawBitmap(const wxBitmap&, double x, double y) override { record("drawBitmap", {x, y}); }
    void drawText(const kelm::String& text, double x, double y) override
    {
        record("drawText", {x, y}, m_text, text.ToStdString());
    }
    void drawRotatedText(const kelm::String& text, double x, double y, double angle) override
    {
        record("drawRotatedText", {x, y, angle}, m_text, text.ToStdString());
    }
    wxSize textExtent(const kelm::String& text) override
    {
        // The text "12" measures 14 by 13. The font plays no part, so setFont() can't change a
        // layout measured here.
        return {CharWidth * static_cast<int>(text.length()), TextHeight};
    }
    int textHeight() override { return TextHeight; }
    // Calls aimed at the device context have op names of their own, so a test can tell a dcLine
    // from a line. Their whole pixels become doubles to fit the shared values list.
    void dcLine(const wxPoint& a, const wxPoint& b) override
    {
        record("dcLine", {double(a.x), double(a.y), double(b.x), double(b.y)}, m_pen);
    }
    void dcStrokeRectangle(int x, int y, int w, int h) override
    {
        record("dcStrokeRectangle", {double(x), double(y), double(w), double(h)}, m_pen);
    }
    void dcFillRectangle(int x, int y, int w, int h) override
    {
        record("dcFillRectangle", {double(x), double(y), double(w), double(h)}, m_brush);
    }
    void clip(const wxRect& r) override
    {
        ChartRenderer::clip(r);
        record("clip", {double(r.x), double(r.y), double(r.width), double(r.height)});
    }

    // The pointers lead into calls, and a further draw call can move that vector's storage, so use
    // the result before the renderer draws again.
    std::vector<const ChartCall*> named(const std::string& op) const
    {
        std::vector<const ChartCall*> found;
        for (const ChartCall& call : calls)
            if (call.op == op)
                found.push_back(&call);
        return found;
    }

private:
    // Operations without a colour of their own get a default wxColour, for which IsOk() is false,
    // rather than a leftover from an earlier call.
    void record(const std::string& op, std::vector<double> values, const wxColour& colour = wxColour(),
                const std::string& text = std::string())
    {
        calls.push_back({op, std::move(values), text, colour, {}});
    }
    void recordPoints(const std::string& op, const wxPoint2DDouble* p, std::size_t n)
    {
        // values holds just the pen width here. The corners are copied into points, since the
        // caller's array need not outlive the call.
        calls.push_back({op, {m_width}, {}, m_pen, std::vector<wxPoint2DDouble>(p, p + n)});
    }

    wxColour m_pen;
    wxColour m_brush;
    wxColour m_text;
    double m_width = 1.0;
    wxFont m_font;
};

// Label extents of a fixed size, with begin and end counted.
class FixedMetrics : public kelm::gui::wx::AxisTickGenMetrics
{
public:
    FixedMetrics(int width, int height) : m_size(width, height) {}
    void begin() override { ++begun; }
    void end() override { ++ended; }
    wxSize textExtent(const kelm::String&) override { return m_size; }
    // Equal counts after a setup show that each measuring pass that was opened was closed again.
    int begun = 0;
    int ended = 0;

private:
    wxSize m_size;
};

} // namespace testgui
