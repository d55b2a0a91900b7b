/*
 * Turns a bar gauge's settings and preview value into pixel geometry and paints it. Each draw
 * builds a new BarGeometry: the settings are copied first, then the outline polygon and the
 * rectangle covered by the bar are derived from them, in absolute coordinates with y growing
 * downwards. Painting fills the same shape in two colours, background outside the bar's rectangle
 * and fill colour inside it, by changing the clip; outline, separators and the single-line marker
 * follow on top.
 */
#include "gauges/setup_gaugebar.h"

#include "catalogue/setup_displaydefinition.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"

#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <memory>

namespace {

BarBaseGauge& barOf(Gauge& g)
{
    return static_cast<BarBaseGauge&>(g);
}
const BarBaseGauge& barOf(const Gauge& g)
{
    return static_cast<const BarBaseGauge&>(g);
}

// A computed coordinate as the 16-bit geometry holds it, truncated; a NaN lands on fallback
// and anything beyond the 16-bit range on its edge, so no conversion overflows.
int coord(double v, int fallback = 0)
{
    // Tested before the clamp, which passes a NaN through. Otherwise 40000.7 gives 32767 and -2.9
    // gives -2.
    if (std::isnan(v))
        return fallback;
    return static_cast<int>(std::trunc(std::clamp(v, -32768.0, 32767.0)));
}

// Puts the renderer's origin and clip back on every exit of a paint.
class RendererState
{
public:
    explicit RendererState(GaugeRenderer& renderer)
        : m_renderer(renderer), m_origin(renderer.origin()), m_clip(renderer.clip())
    {
    }
    ~RendererState()
    {
        m_renderer.setOrigin(m_origin);
        m_renderer.setClip(bounds());
    }
    RendererState(const RendererState&) = delete;
    RendererState& operator=(const RendererState&) = delete;

    // The clip in force on entry; no clip stands for the whole target.
    wxRect bounds() const
    {
        // A clip without width or height counts as none. With no target either, the result is
        // empty and clipped draws nothing.
        if (m_clip.width > 0 && m_clip.height > 0)
            return m_clip;
        const PixelBuffer* target = m_renderer.target();
        return target != nullptr ? wxRect(0, 0, target->width(), target->height()) : wxRect();
    }

    // Runs draw clipped to region within the entry clip; an empty region draws nothing.
    template <class Draw>
    void clipped(const wxRect& region, Draw draw)
    {
        if (region.width <= 0 || region.height <= 0)
            return;
        const wxRect inside = region.Intersect(bounds());
        if (inside.width <= 0 || inside.height <= 0)
            return;
        m_renderer.setClip(inside);
        draw();
        m_renderer.setClip(bounds());
    }

private:
    GaugeRenderer& m_renderer;
    wxPoint m_origin;
    wxRect m_clip;
};

} // namespace

// ---- the geometry ----

BarGeometry BarGeometry::build(const BarBaseGauge& gauge, wxPoint position, double value)
{
    BarGeometry g;
    g.value = value;
    g.start = gauge.startValue();
    g.end = gauge.endValue();
    g.segment = gauge.graticuleSize();
    const double range = g.end - g.start;
    // A zero range becomes 1 so that divisions by it stay defined; a negative one is kept and
    // makes scaled false.
    g.range = range == 0.0 ? 1.0 : range;
    // Where this is false, the bar stays empty outside single-line mode, the outline gets no cut
    // and separatorLines returns nothing. The > 0 comparisons also reject NaN.
    g.scaled = g.segment > 0.0 && std::isfinite(g.segment) && g.range > 0.0 && std::isfinite(g.range);
    const GaugeSize s = gauge.size();
    g.x = position.x;
    g.y = position.y;
    g.w = s.width;
    g.h = s.height;
    g.X0 = g.x;
    g.Y0 = g.y;
    g.X1 = g.x + g.w;
    g.Y1 = g.y + g.h;
    g.vertical = gauge.typeCode() == 1 || gauge.typeCode() == 3;
    g.triangular = gauge.typeCode() == 1 || gauge.typeCode() == 2;
    g.squareMode = gauge.squareMode();
    g.fillFromCentre = gauge.fillFromCentre();
    g.singleLine = gauge.singleLineMode();
    g.flipX = gauge.flipX();
    g.flipY = gauge.flipY();
    g.smooth = gauge.isSmooth();
    g.separators = gauge.separators();
    g.line = gauge.lineColour();
    g.background = gauge.backgroundColour();
    g.fill = gauge.fillColour();
    g.radius = gauge.cornerRadius.value;
    // Unflipped vertical bars grow from the bottom, against the y axis, so they count as reversed;
    // horizontal ones do so when flipped.
    g.reverse = g.vertical ? !g.flipY : g.flipX;
    g.rounded = !g.triangular && g.radius != 0 && g.squareMode && !g.fillFromCentre && !g.singleLine;
    g.buildOutline();
    g.buildBar();
    return g;
}

void BarGeometry::buildOutline()
{
    const auto set = [this](std::initializer_list<wxPoint> list) {
        pointCount = 0;
        for (const wxPoint& p : list)
            points[pointCount++] = p;
    };
    if (triangular) {
        if (vertical)
            set({{X0, Y1}, {X0, Y0}, {X1, Y0}});
        else
            set({{X0, Y1}, {X1, Y1}, {X1, Y0}});
    } else if (rounded) {
        pointCount = 0;
    } else if (squareMode || fillFromCentre) {
        if (vertical)
            set({{X0, Y1}, {X0, Y0}, {X1, Y0}, {X1, Y1}});
        else
            set({{X0, Y1}, {X1, Y1}, {X1, Y0}, {X0, Y0}});
    } else {
        // The cut is half a segment along the edge; a scale the setters never make cuts nothing,
        // and a segment larger than the range cuts no further than the gauge.
        const double cut = scaled ? std::min(segment / range, 2.0) : 0.0;
        // With h = 100, segment 10 and range 100 the cut is 0.1: the right edge ends 5 pixels
        // above the bottom and slants to the middle of the bottom edge.
        if (vertical)
            set({{X0, Y1}, {X0, Y0}, {X1, Y0}, {X1, coord(Y1 - h * 0.5 * cut, Y1)}, {X0 + w / 2, Y1}, {X0, Y1}});
        else
            set({{X0, Y1}, {X1, Y1}, {X1, Y0}, {coord(X0 + w * 0.5 * cut, X0), Y0}, {X0, Y0 + h / 2}, {X0, Y1}});
    }
    // The shapes above are written unflipped; mirroring about the centre covers the flips, as x =
    // 10 becomes 50 between X0 = 10 and X1 = 50.
    for (std::size_t i = 0; i < pointCount; ++i) {
        if (flipX)
            points[i].x = X0 + X1 - points[i].x;
        if (flipY)
            points[i].y = Y0 + Y1 - points[i].y;
    }
}

void BarGeometry::buildBar()
{
    const double d = value - start;
    if (singleLine) {
        // The marker follows no flip: it is measured from the bottom or the left edge.
        if (!std::isfinite(d) || !(range > 0.0 && std::isfinite(range))) {
            bar = {X0, Y1, X0, Y1};
            return;
        }
        if (vertical) {
            // With h = 100, d = 25 and range 100, t is 25 and the marker runs from 27 to 23 pixels
            // above the bottom, 3 pixels wider than the gauge on each side. A value below start is
            // placed by its absolute distance.
            const int t = std::abs(coord(h * d / range));
            bar = {x - 3, y + h - t - 2, x + w + 3, y + h - t + 2};
        } else {
            const int t = std::abs(coord(w * d / range));
            bar = {x + t - 2, y - 3, x + t + 2, y + h + 3};
        }
        return;
    }
    const int length = vertical ? h : w;
    int origin = vertical ? y : x;
    if (reverse)
        origin += length;
    int from = origin;
    int to = origin;
    if (scaled && std::isfinite(d)) {
        double s = d / segment;
        // Steps to whole segments: d = 27 with segment 10 gives 2. Rounded bars keep the fraction
        // even when not smooth.
        if (!smooth && !rounded)
            s = std::trunc(s);
        double step = length * segment / range;
        if (reverse)
            step = -step;
        if (!fillFromCentre) {
            // Not limited to the gauge: with a value past the end, to lies outside, and the fill
            // still stops at the outline because paint fills just that shape. With a value below
            // start the rectangle turns inside out and no fill is drawn.
            to = coord(step * s + origin, origin);
        } else {
            // The centre in whole segments: range 100 with segment 10 gives 5, range 90 with
            // segment 20 gives 2.
            const double c = std::trunc(((range * 0.5 + start) - start) * (1.0 / segment));
            // Cancels the increment below, so a value at start fills from segment 0 rather than 1.
            if (start >= value && !smooth)
                s -= 1.0;
            if (c > s) {
                // Below the centre a stepped bar starts one segment above the truncated value:
                // with c = 5 and segment 10, d = 25 gives s = 3 and fills from 3 to 5. At d = 45,
                // s reaches c and the second test leaves the bar empty.
                if (!smooth)
                    s += 1.0;
                if (c > s) {
                    from = coord(step * s + origin, origin);
                    to = coord(std::ceil((c - s) * step) + from, from);
                }
            } else {
                from = coord(step * c + origin, origin);
                to = coord(std::ceil((s - c) * step) + from, from);
            }
        }
    }
    // A reversed bar runs towards smaller coordinates, so its ends are swapped: from = 70 and to =
    // 50 give a rectangle from 50 to 70.
    const int low = reverse ? to : from;
    const int high = reverse ? from : to;
    bar = {X0, Y0, X1, Y1};
    if (vertical) {
        bar.y0 = low;
        bar.y1 = high;
    } else {
        bar.x0 = low;
        bar.x1 = high;
    }
}

std::vector<std::pair<wxPoint, wxPoint>> BarGeometry::separatorLines() const
{
    std::vector<std::pair<wxPoint, wxPoint>> lines;
    if (!separators || !scaled || segment == 0.0)
        return lines;
    // Counted rather than summed, so a step lost in the rounding of a large Start cannot loop
    // for ever; more segments than the setters allow would only blacken the bar.
    if ((end - start) / segment > BarBaseGauge::MaxSegments)
        return lines;
    // Starts at 1 and stops before end, so no line falls on either end of the scale: 0 to 100 by
    // 25 gives 25, 50 and 75.
    for (int i = 1; i <= static_cast<int>(BarBaseGauge::MaxSegments); ++i) {
        const double v = start + i * segment;
        if (!(v < end))
            break;
        const double f = (v - start) / range;
        if (vertical) {
            int py = coord((y + h) - h * f);
            // Mirrors pixel rows 0 to h - 1, hence the - 1: with y = 0 and h = 100, row 75 becomes
            // 24.
            if (flipY)
                py = 2 * y - py + h - 1;
            if (triangular) {
                int xa = x;
                // Ends one pixel inside the slanted edge, which at fraction f is w * f from the
                // upright side: x = 0, w = 40 and f = 0.5 give 19, or 21 after the flip.
                int xb = coord(x + w * f - 1.0);
                if (flipX) {
                    xa = x + w;
                    xb = 2 * x - xb + w;
                }
                lines.emplace_back(wxPoint(xb, py), wxPoint(xa, py));
            } else {
                lines.emplace_back(wxPoint(x + w, py), wxPoint(x, py));
            }
        } else {
            int px = coord(x + w * f);
            if (flipX)
                px = 2 * x - px + w - 1;
            if (triangular) {
                int ya = y + h;
                int yb = coord((y + h) - h * f + 1.0);
                if (flipY) {
                    yb = h + 2 * y - yb;
                    ya = y;
                }
                lines.emplace_back(wxPoint(px, ya), wxPoint(px, yb));
            } else {
                lines.emplace_back(wxPoint(px, y + h), wxPoint(px, y));
            }
        }
    }
    return lines;
}

void BarGeometry::fillShape(GaugeRenderer& renderer, GaugeColour colour) const
{
    renderer.setFillColour(colour);
    if (rounded) {
        if (X0 < X1 && Y0 < Y1)
            renderer.fillRoundedRectangle(wxRect(X0, Y0, w, h), radius);
        return;
    }
    if (pointCount > 0)
        renderer.drawPath(points.data(), pointCount);
}

void BarGeometry::strokeShape(GaugeRenderer& renderer) const
{
    renderer.setLineColour(line, 1.0);
    if (rounded) {
        if (X0 < X1 && Y0 < Y1)
            renderer.strokeRoundedRectangle(wxRect(X0, Y0, w, h), radius);
        return;
    }
    if (pointCount > 0)
        renderer.strokePath(points.data(), pointCount);
}

void BarGeometry::paint(GaugeRenderer& renderer) const
{
    RendererState state(renderer);
    // The geometry already contains the origin that draw passed as position; leaving it set would
    // shift the shape twice.
    renderer.setOrigin(wxPoint(0, 0));
    const auto background = [&] { fillShape(renderer, this->background); };
    if (vertical) {
        // Background goes before and after the bar along its direction, the bar colour between.
        // With Y0 = 0, Y1 = 100 and a bar from 75 to 100, the first band covers 0 to 75 and the
        // second is skipped.
        state.clipped(wxRect(X0, Y0, X1 - X0, bar.y0 - Y0), background);
        if (X0 < X1 && bar.y1 < Y1)
            state.clipped(wxRect(X0, bar.y1, X1 - X0, Y1 - bar.y1), background);
    } else {
        state.clipped(wxRect(X0, Y0, bar.x0 - X0, Y1 - Y0), background);
        if (bar.x1 < X1 && Y0 < Y1)
            state.clipped(wxRect(bar.x1, Y0, X1 - bar.x1, Y1 - Y0), background);
    }
    if (!bar.empty())
        state.clipped(wxRect(bar.x0, bar.y0, bar.x1 - bar.x0, bar.y1 - bar.y0), [&] { fillShape(renderer, fill); });
    strokeShape(renderer);
    for (const auto& [from, to] : separatorLines()) {
        renderer.setLineColour(line, 1.0);
        renderer.drawLine(from, to);
    }
    // The marker is wider than the outline, where the clipped fill above stops; drawing the whole
    // rectangle adds the overhang and covers separators beneath it.
    if (singleLine && !bar.empty()) {
        renderer.setFillColour(fill);
        renderer.drawRectangle(wxRect(bar.x0, bar.y0, bar.x1 - bar.x0, bar.y1 - bar.y0));
    }
}

// ---- the kinds ----

BarGauge::BarGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode)
    : BarBaseGauge(model, item, typeCode)
{
}

// Codes other than 1 to 3 yield hs, matching build, which treats them as horizontal and
// rectangular. The result becomes part of the icon file names.
const char* BarGauge::kindName() const
{
    switch (typeCode()) {
    case 1:
        return "vt";
    case 2:
        return "ht";
    case 3:
        return "vs";
    default:
        return "hs";
    }
}

kelm::String BarGauge::classId() const
{
    return kelm::String(L"gaugeClass/") + baseName();
}

kelm::String BarGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-bar-") + kelm::String::fromUtf8(kindName()) + suffix + kelm::String(L".png");
}

kelm::String BarGauge::svgIcon() const
{
    return kelm::String(L"gauge-bar-") + kelm::String::fromUtf8(kindName()) + kelm::String(L".svg");
}

GaugeSize BarGauge::defaultSize() const
{
    return isVertical() ? GaugeSize{40, 100} : GaugeSize{100, 40};
}

void BarGauge::defineProperties(kelm::Properties& properties)
{
    BarBaseGauge::defineProperties(properties);
    const bool square = !isTriangular();
    using Bool = kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>;
    // Corner radius, centre fill, single line and square mode are added for the rectangular kinds
    // alone; buildOutline tests for the triangle first, so square mode could not change its
    // outline.
    if (square) {
        kelm::BoundedIntPolicy<std::uint16_t> radius;
        radius.minimum = 0;
        radius.maximum = 65535;
        addVidProperty(properties, cornerRadius, radius, gaugeCornerRadiusDescriptor());
        properties.addProperty(
            GaugeFunctionAccessor<bool>(this, [](const Gauge& g) { return barOf(g).fillFromCentre(); },
                                        [](Gauge& g, const bool& v) { barOf(g).setFillFromCentre(v); }),
            Bool(), isVertical() ? gaugeFillBarFromCenterVerticalDescriptor() : gaugeFillBarFromCenterHorizontalDescriptor());
        properties.addProperty(
            GaugeFunctionAccessor<bool>(this, [](const Gauge& g) { return barOf(g).singleLineMode(); },
                                        [](Gauge& g, const bool& v) { barOf(g).setSingleLineMode(v); }),
            Bool(), gaugeSingleLineModeDescriptor());
    }
    addSeparatorsProperty(properties);
    if (square) {
        properties.addProperty(
            GaugeFunctionAccessor<bool>(this, [](const Gauge& g) { return barOf(g).squareMode(); },
                                        [](Gauge& g, const bool& v) { barOf(g).setSquareMode(v); }),
            Bool(), gaugeSquareModeDescriptor());
    }
    addSmoothProperty(properties, displayDefinition().hasSmoothBarPosition);
    addFlipProperties(properties);
    addInputPreviewProperty(properties);
}

void BarGauge::draw(GaugeRenderer& renderer)
{
    // Nothing is kept between paints, so a changed setting or value needs no invalidation here.
    const BarGeometry geometry = BarGeometry::build(*this, renderer.origin(), previewValue());
    geometry.paint(renderer);
}
