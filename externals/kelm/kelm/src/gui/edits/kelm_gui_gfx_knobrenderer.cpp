/*
 * Paints a knob into a pixel buffer and copies the result into the window's bitmap.
 * SimpleKnobRenderer registers a draw callback with the canvas, and each call reads the position
 * and background from the knob and passes them to drawKnob. That function lays down the
 * background, the track, the value arc and the pointer in this order, so later strokes cover
 * earlier ones. The helper functions turn size and position into geometry and angles and keep no
 * state.
 */
#include "gui/edits/kelm_gui_gfx_knobrenderer.h"

#include "gui/paint/kelm_gui_wx_canvas.h"
#include "gui/edits/kelm_gui_wx_knob.h"

#include <agg_path_storage.h>

#include <algorithm>
#include <cmath>

namespace kelm::gui::gfx {

namespace {

// Two degrees per segment: smooth at any knob size a dashboard uses.
constexpr double ArcSegmentAngle = KnobPi / 90;

// Approximates the arc by chords; the 300 degree track takes about 150 of them. At least one
// segment is used, so equal angles cause no division by zero. With first false the arc continues
// the current path, which keeps two joined arcs one stroke.
void addArc(agg::path_storage& path, double cx, double cy, double radius, double from, double to, bool first)
{
    const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(to - from) / ArcSegmentAngle)));
    for (int i = 0; i <= segments; ++i) {
        const KnobPoint p = knobPointAt(cx, cy, radius, from + (to - from) * i / segments);
        if (i == 0 && first)
            path.move_to(p.x, p.y);
        else
            path.line_to(p.x, p.y);
    }
}

AggBitmap<wx::PixelCanvas::Format>::Colour aggColour(const wxColour& colour)
{
    return {colour.Red(), colour.Green(), colour.Blue(), 255};
}

} // namespace

// A 100 x 60 canvas gives centre (50, 30) and radius 29, which leaves one pixel free at the nearer
// edges.
KnobGeometry knobGeometry(int width, int height)
{
    KnobGeometry geometry;
    geometry.cx = width / 2.0;
    geometry.cy = height / 2.0;
    geometry.drawn = geometry.cx > 1 && geometry.cy > 1;
    geometry.radius = geometry.drawn ? std::min(geometry.cx - 1, geometry.cy - 1) : 0.0;
    return geometry;
}

double knobAngle(double position)
{
    // NaN is caught first because clamp would pass it through. Position 0.5 gives 30 + 150 = 180
    // degrees, the top.
    const double p = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
    return KnobStartAngle + KnobSweepAngle * p;
}

KnobPoint knobPointAt(double cx, double cy, double radius, double angle)
{
    return {cx - radius * std::sin(angle), cy + radius * std::cos(angle)};
}

bool knobHasValueArc(double position) { return position > 0 && position <= 1; }

int knobValueArcPieces(double position)
{
    // NaN fails both comparisons and so gets no arc either. Position 0.25 lies at 105 degrees and
    // takes one piece, 0.75 at 255 degrees takes two.
    if (!knobHasValueArc(position))
        return 0;
    return knobAngle(position) > KnobPi ? 2 : 1;
}

void drawKnob(wx::PixelCanvas& canvas, double position, const KnobColours& colours)
{
    canvas.clear(colours.background);
    const KnobGeometry g = knobGeometry(canvas.width(), canvas.height());
    if (!g.drawn)
        return;
    AggBitmap<wx::PixelCanvas::Format>& agg = canvas.agg();
    agg.setAntiAlias(true);
    const double trackRadius = KnobTrackRadius * g.radius;

    agg::path_storage track;
    addArc(track, g.cx, g.cy, trackRadius, KnobStartAngle, KnobStartAngle + KnobSweepAngle, true);
    // Centred on 0.75 R, a stroke of R / 2 fills the ring from 0.5 R to R.
    agg.setStrokeWidth(g.radius / 2);
    agg.setColour(aggColour(colours.track));
    agg.stroke(track);

    const double angle = knobAngle(position);
    if (const int pieces = knobValueArcPieces(position); pieces > 0) {
        agg::path_storage value;
        if (pieces == 2) {
            addArc(value, g.cx, g.cy, trackRadius, KnobStartAngle, KnobPi, true);
            addArc(value, g.cx, g.cy, trackRadius, KnobPi, angle, false);
        } else {
            addArc(value, g.cx, g.cy, trackRadius, KnobStartAngle, angle, true);
        }
        // One pixel wider than the track, so no grey rim shows beside the value arc.
        agg.setStrokeWidth(g.radius / 2 + 1);
        agg.setColour(aggColour(colours.value));
        agg.stroke(value);
    }

    agg::path_storage pointer;
    const KnobPoint tip = knobPointAt(g.cx, g.cy, g.radius, angle);
    pointer.move_to(g.cx, g.cy);
    pointer.line_to(tip.x, tip.y);
    agg.setStrokeWidth(KnobPointerWidth);
    agg.setColour(aggColour(colours.pointer));
    agg.stroke(pointer);
}

void SimpleKnobRenderer::attach(wx::Canvas& canvas, wx::Knob* knob)
{
    m_knob = knob;
    // The callback captures a plain this, so the renderer must outlive the canvas's use of it.
    canvas.attach(
        knob, [this](wxBitmap& bitmap, const wxSize& size) { draw(bitmap, size); }, {});
    reset(knob);
}

void SimpleKnobRenderer::reset(wx::Knob* knob)
{
    // Without a knob the background stays as it was; the other colours are fixed and are restored
    // regardless.
    if (knob != nullptr)
        m_colours.background = knob->GetBackgroundColour();
    m_colours.pointer = wxColour(0, 0, 0);
    m_colours.track = wxColour(77, 77, 77);
    m_colours.value = wxColour(255, 51, 51);
}

void SimpleKnobRenderer::draw(wxBitmap& bitmap, const wxSize& size)
{
    if (m_knob == nullptr)
        return;
    // GTK has no themed parent background to fill with: the window's own colour it is.
    m_colours.background = m_knob->GetBackgroundColour();
    wx::PixelCanvas canvas(size.x, size.y);
    drawKnob(canvas, m_knob->position(), m_colours);
    canvas.copyInto(bitmap);
}

} // namespace kelm::gui::gfx
