/*
 * Draws a shape gauge in the editor and keeps its settings in step with the setup item behind it.
 * A new gauge goes through add(), which writes the fields to the item, and a stored one through
 * load(), which reads them back; in both, the page's colours are set before any stored or creation
 * colour. The property rows edit the same fields, and setShapeType() and setGradientFill() guard
 * the two settings that depend on each other. draw() uses the renderer's display primitives where
 * they can show the shape and otherwise hands over to drawPath(), which builds an outline around
 * (0, 0), rotates it, moves it into place and renders it with AGG.
 */
#include "gauges/setup_gaugeshape.h"

#include "catalogue/setup_displaydefinition.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_roundedpolygon.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"
#include "xml/kelm_helpid.h"

#include <agg_color_rgba.h>
#include <agg_ellipse.h>
#include <agg_gamma_functions.h>
#include <agg_renderer_scanline.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <array>
#include <memory>
#include <numbers>
#include <utility>

namespace {

// The cast is unchecked. It holds because the accessors that use it are created in
// defineProperties() with this gauge as their object.
ShapeGauge& shapeOf(Gauge& g)
{
    return static_cast<ShapeGauge&>(g);
}
const ShapeGauge& shapeOf(const Gauge& g)
{
    return static_cast<const ShapeGauge&>(g);
}

std::shared_ptr<PropInfo> shapeDescriptor()
{
    // Built on the first call and then shared by every shape gauge, so the help entry is looked up
    // once.
    static const std::shared_ptr<PropInfo> info =
        makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/Shape/shape"), 0);
    return info;
}
std::shared_ptr<PropInfo> thicknessDescriptor()
{
    static const std::shared_ptr<PropInfo> info =
        makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/Shape/borderThickness"), 0);
    return info;
}

// 256 colours from one end to the other, as the span generator reads them.
struct GradientColours
{
    std::array<agg::rgba8, 256> colours;

    GradientColours(GaugeColour from, GaugeColour to)
    {
        for (unsigned i = 0; i < 256; ++i) {
            // Weighted mean of the two ends. Adding 127 before the division by 255 rounds to
            // nearest instead of down: from 0 to 255 at i = 128 gives (32640 + 127) / 255 = 128.
            // At i = 0 the result is exactly a, at i = 255 exactly b.
            const auto mix = [i](std::uint8_t a, std::uint8_t b) {
                return static_cast<agg::int8u>((a * (255U - i) + b * i + 127U) / 255U);
            };
            // Alpha is fixed at 255, so a gradient is opaque whatever alpha its end colours carry.
            colours[i] = agg::rgba8(mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue), 255);
        }
    }
    static unsigned size() { return 256; }
    const agg::rgba8& operator[](unsigned i) const { return colours[i]; }
};

bool sameColour(GaugeColour a, GaugeColour b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// The colours the creation defaults give a new shape.
constexpr GaugeColour CreationLine{51, 51, 51, 0xFF};
constexpr GaugeColour CreationFill{51, 255, 51, 0xFF};

} // namespace

ShapeGauge::ShapeGauge(GaugeModel* model, const ItemPtr& item) : Gauge(model, item, TypeCode)
{
}

kelm::String ShapeGauge::classId() const
{
    return kelm::String(L"gaugeClass/Shape");
}

kelm::String ShapeGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-shape") + suffix + kelm::String(L".png");
}

kelm::String ShapeGauge::svgIcon() const
{
    return kelm::String(L"gauge-shape.svg");
}

// The list depends on the display and on the current shape. It has to be rebuilt when the shape
// changes, which is why setShapeType() calls refreshProperties().
void ShapeGauge::defineProperties(kelm::Properties& properties)
{
    Gauge::defineProperties(properties);
    defineSizeProperties(properties);
    defineVisibilityProperties(properties);
    addVidPropertyColour(properties, lineColour, gaugeLineColourDescriptor());
    addVidPropertyColour(properties, fillColour, gaugeFillColourDescriptor());
    // The Marker choice is offered only where the display has shape markers, so the entries are
    // put together here on each call.
    kelm::ChoicePolicy<std::uint8_t> shapes;
    shapes.entries = {{kelm::translate(L"Rectangle"), Rectangle},
                      {kelm::translate(L"Ellipse"), Ellipse},
                      {kelm::translate(L"Rounded Rectangle"), RoundedRectangle}};
    if (displayDefinition().hasShapeMarkers)
        shapes.entries.emplace_back(kelm::translate(L"Marker"), Marker);
    shapes.defaultValue = Rectangle;
    // Goes through setShapeType() rather than straight to the field, so the gradient, the name and
    // the row list follow the new shape.
    properties.addProperty(GaugeFunctionAccessor<std::uint8_t>(
                               this, [](const Gauge& g) { return shapeOf(g).shape.value; },
                               [](Gauge& g, const std::uint8_t& v) { shapeOf(g).setShapeType(v); }),
                           std::move(shapes), shapeDescriptor());
    defineAntiAliasProperty(properties);
    kelm::BoundedIntPolicy<std::uint16_t> radius;
    radius.minimum = 0;
    radius.maximum = 65535;
    addVidProperty(properties, cornerRadius, radius, gaugeCornerRadiusDescriptor());
    // Tests the gauge's shape, not the display: a gauge already stored as a marker keeps these two
    // rows even where Marker is no longer among the choices.
    if (shape.value == Marker) {
        addVidProperty(properties, arrowAspectRatio, kelm::RealPropertyPolicy{}, gaugeArrowAspectRatioDescriptor());
        addVidProperty(properties, shapeWidthPercent, kelm::RealPropertyPolicy{}, gaugeShapeWidthPercentDescriptor());
    }
    if (displayDefinition().hasRotatedShapes)
        addVidProperty(properties, angleDegrees, kelm::RealPropertyPolicy{}, gaugeAngleDegreesDescriptor());
    addVidProperty(properties, thickness, kelm::EnumPolicy<kelm::ShapeGaugeThickness>{}, thicknessDescriptor());
    // setGradientFill() names its own undo step, so this row takes the plain boolean policy.
    properties.addProperty(GaugeFunctionAccessor<bool>(
                               this, [](const Gauge& g) { return shapeOf(g).gradientOn.value; },
                               [](Gauge& g, const bool& v) { shapeOf(g).setGradientFill(v); }),
                           kelm::BoolPropertyPolicy{}, gaugeGradientFillEnableDescriptor());
    addVidProperty(properties, gradientDirection, kelm::EnumPolicy<kelm::Direction>{}, gaugeGradientDirectionDescriptor());
    addVidPropertyColour(properties, gradientStart, gaugeGradientStartColourDescriptor());
    addVidPropertyColour(properties, gradientEnd, gaugeGradientEndColourDescriptor());
}

// Sets just the rectangle and the two creation colours. The remaining settings keep what the
// members were initialised with and add() wrote.
void ShapeGauge::initDefaults(const GaugeRect& rectangle)
{
    Gauge::setRectangle(rectangle);
    setValue(lineColour, CreationLine);
    setValue(fillColour, CreationFill);
}

GaugeSize ShapeGauge::defaultSize() const
{
    return {80, 80};
}

kelm::String ShapeGauge::description() const
{
    switch (shape.value) {
    case Marker:
        return kelm::translate(L"Marker");
    case RoundedRectangle:
        return kelm::translate(L"Rounded Rectangle");
    case Ellipse:
        return kelm::translate(L"Ellipse");
    // Any stored value outside the known shapes is named a rectangle, matching buildShapePath(),
    // which draws it as one.
    default:
        return kelm::translate(L"Rectangle");
    }
}

// Overwrites the current colours as well as their defaults, so it must run before stored colours
// are read. Called after loadValue() it would replace them with the page's.
void ShapeGauge::updateFromPage()
{
    const GaugePageDefaults& defaults = pageDefaults();
    lineColour.defaultValue = defaults.line;
    lineColour.value = lineColour.adjusted(defaults.line);
    fillColour.defaultValue = defaults.fill;
    fillColour.value = fillColour.adjusted(defaults.fill);
}

void ShapeGauge::add(const GaugeRect& rectangle)
{
    updateFromPage();
    addBase();
    setPosition(rectangle.position);
    setSizeQuietly(rectangle.size.width, rectangle.size.height);
    const ItemPtr& target = item();
    // Without an item the gauge lives in its fields alone: position, size and page colours are
    // set, and nothing is written.
    if (!target)
        return;
    target->insertValueT(VID_POSX, static_cast<std::int16_t>(storedPosition().x));
    target->insertValueT(VID_POSY, static_cast<std::int16_t>(storedPosition().y));
    // Colours the creation defaults set next are stored in their place now, not twice.
    if (model() != nullptr && model()->creationDefaultsFollow()) {
        lineColour.value = lineColour.adjusted(CreationLine);
        fillColour.value = fillColour.adjusted(CreationFill);
    }
    // Every setting is written out, including those still at their default, so the new item holds
    // a complete description of the shape.
    lineColour.writeTo(*target, lineColour.value);
    fillColour.writeTo(*target, fillColour.value);
    shape.writeTo(*target, shape.value);
    thickness.writeTo(*target, thickness.value);
    cornerRadius.writeTo(*target, cornerRadius.value);
    arrowAspectRatio.writeTo(*target, arrowAspectRatio.value);
    angleDegrees.writeTo(*target, angleDegrees.value);
    shapeWidthPercent.writeTo(*target, shapeWidthPercent.value);
    gradientOn.writeTo(*target, gradientOn.value);
    gradientDirection.writeTo(*target, gradientDirection.value);
    gradientStart.writeTo(*target, gradientStart.value);
    gradientEnd.writeTo(*target, gradientEnd.value);
}

// Reads in layers: page colours first, then the base's values, then whatever the item stores for
// the shape itself.
void ShapeGauge::load()
{
    updateFromPage();
    loadBase();
    loadValue(lineColour);
    loadValue(fillColour);
    loadValue(shape);
    loadValue(thickness);
    loadValue(arrowAspectRatio);
    loadValue(angleDegrees);
    loadValue(shapeWidthPercent);
    loadValue(cornerRadius);
    loadValue(gradientOn);
    loadValue(gradientDirection);
    loadValue(gradientStart);
    loadValue(gradientEnd);
}

// With an item, the shape, the gradient it may switch off and the automatic name change inside one
// undo scope. The inner braces close that scope before the rows are refreshed and the change is
// reported, so both see the finished state.
void ShapeGauge::setShapeType(std::uint8_t type)
{
    {
        kelm::SetupUndoScope scope(setup(), kelm::translate(L"Set Shape Type"));
        if (item()) {
            storeValue(shape, type);
            if (type != Rectangle && gradientOn.value)
                storeValue(gradientOn, false);
        } else {
            shape.value = type;
        }
        updateName();
    }
    refreshProperties();
    notifyChanged();
}

void ShapeGauge::setGradientFill(bool on)
{
    // Returning here keeps an unchanged value from leaving an empty step in the undo list.
    if (on == gradientOn.value)
        return;
    {
        kelm::SetupUndoScope scope(setup(), on ? kelm::translate(L"Enable Gradient Fill")
                                               : kelm::translate(L"Disable Gradient Fill"));
        storeValue(gradientOn, on);
    }
    notifyChanged();
}

// Outline width in pixels. Anything other than Thin counts as thick.
int ShapeGauge::penWidth() const
{
    return thickness.value == kelm::ShapeGaugeThickness::Thin ? 1 : 3;
}

// The outline is centred on the origin because placePath() rotates about that point. The path is
// emptied first, so one path object can be reused for another shape.
void ShapeGauge::buildShapePath(agg::path_storage& path, double w, double h) const
{
    path.remove_all();
    const double hw = w / 2.0;
    const double hh = h / 2.0;
    switch (shape.value) {
    case Ellipse: {
        agg::ellipse outline(0.0, 0.0, hw, hh);
        path.concat_path(outline);
        break;
    }
    case RoundedRectangle: {
        agg::rounded_rect outline(-hw, -hh, hw, hh, cornerRadius.value);
        // Shrinks a radius too large for the box, since the stored value may go up to 65535. In an
        // 80 x 80 gauge a radius of 100 would need 200 along an 80 side, so it is scaled by 0.4 to
        // 40.
        outline.normalize_radius();
        path.concat_path(outline);
        break;
    }
    case Marker:
        buildMarkerPath(path, w, h);
        break;
    default:
        path.move_to(-hw, -hh);
        path.line_to(hw, -hh);
        path.line_to(hw, hh);
        path.line_to(-hw, hh);
        path.close_polygon();
        break;
    }
}

// Five corners, starting at the left shoulder and passing over the tip. The head is as high as
// half the width times the aspect ratio. With the defaults in an 80 x 80 gauge the length is 80,
// the width 24 and ys = 12 - 40 = -28, so the head runs from y = -40 to -28 and the shaft down to
// 40.
void ShapeGauge::buildMarkerPath(agg::path_storage& path, double w, double h) const
{
    // The longer side sets the length whichever way the gauge lies; the direction comes from the
    // angle alone.
    const double length = std::max(w, h);
    const double width = shapeWidthPercent.value * 0.01 * length;
    const double ys = (width / 2.0) * arrowAspectRatio.value - length / 2.0;
    const std::array<agg::point_d, 5> corners{agg::point_d(-width / 2.0, ys), agg::point_d(0.0, -length / 2.0),
                                              agg::point_d(width / 2.0, ys), agg::point_d(width / 2.0, length / 2.0),
                                              agg::point_d(-width / 2.0, length / 2.0)};
    if (cornerRadius.value == 0) {
        path.remove_all();
        path.move_to(corners[0].x, corners[0].y);
        for (std::size_t i = 1; i < corners.size(); ++i)
            path.line_to(corners[i].x, corners[i].y);
        path.close_polygon();
        return;
    }
    kelm::addRoundedPolygon(corners.data(), corners.size(), cornerRadius.value, path);
}

void ShapeGauge::placePath(agg::path_storage& path, double centreX, double centreY) const
{
    // An infinite or NaN angle counts as no rotation. With y running downwards a positive angle
    // turns clockwise: at 90 degrees the marker's tip (0, -40) moves to (40, 0) and points right.
    const double a = angleDegrees.value * std::numbers::pi / 180.0;
    agg::trans_affine transform = agg::trans_affine_rotation(std::isfinite(a) ? a : 0.0);
    // The move must come after the rotation. The other way round the shape would swing about the
    // drawing's origin instead of its own centre.
    transform *= agg::trans_affine_translation(centreX, centreY);
    path.transform(transform);
}

void ShapeGauge::draw(GaugeRenderer& renderer)
{
    const GaugeSize s = size();
    renderer.setLineColour(lineColour.value, penWidth());
    // An exact test: 360 degrees looks the same but takes the drawPath() route.
    const bool unrotated = angleDegrees.value == 0.0;
    // The shapes the display draws, as it draws them: corners inclusive, so one pixel more
    // than the size each way, a one-pixel outline whatever the thickness, and an ellipse as
    // its outline alone.
    const wxPoint corner(0, 0);
    const wxPoint far(s.width, s.height);
    if (shape.value == Rectangle && gradientOn.value && unrotated) {
        renderer.displayRectangle(corner, far, lineColour.value, fillColour.value);
        // The display's lines of the gradient cover the inside but its last column and row.
        const wxRect inside(1, 1, s.width - 2, s.height - 2);
        renderer.fillGradientRectangle(inside, gradientStart.value, gradientEnd.value,
                                       static_cast<std::uint8_t>(gradientDirection.value));
        return;
    }
    // What falls through to drawPath() is a marker, a rotated shape, or a gradient on something
    // other than a rectangle.
    if (!gradientOn.value && unrotated && shape.value != Marker) {
        if (shape.value == Ellipse)
            renderer.displayEllipse({s.width / 2, s.height / 2}, s.width / 2, s.height / 2, lineColour.value);
        else if (shape.value == RoundedRectangle)
            renderer.displayRoundedRectangle(corner, far, cornerRadius.value, lineColour.value, fillColour.value);
        else
            renderer.displayRectangle(corner, far, lineColour.value, fillColour.value);
        return;
    }
    drawPath(renderer);
}

void ShapeGauge::drawPath(GaugeRenderer& renderer)
{
    const GaugeSize s = size();
    if (s.width <= 0 || s.height <= 0)
        return;
    // The canvas is drawn on directly, so the gauge's origin has to be added to the path here.
    const wxPoint origin = renderer.origin();
    agg::path_storage path;
    buildShapePath(path, s.width, s.height);
    placePath(path, origin.x + s.width / 2.0, origin.y + s.height / 2.0);

    AggScope scope(renderer);
    GaugeRenderer::Canvas& canvas = scope.canvas();
    // The canvas outlives this call, so its setting is remembered and put back at the end. Between
    // the two there must be no early return.
    const bool wasAntiAliased = canvas.antiAlias();
    canvas.setAntiAlias(renderer.antiAlias());
    if (gradientOn.value) {
        const auto direction = static_cast<std::uint8_t>(gradientDirection.value);
        // Directions 1 and 2 run against the axis. Exchanging the two ends puts gradientEnd at the
        // left or top edge, and the same span code serves all directions.
        const bool swapped = direction == 1 || direction == 2;
        GradientColours colours(swapped ? gradientEnd.value : gradientStart.value,
                                      swapped ? gradientStart.value : gradientEnd.value);
        const bool vertical = direction == 2 || direction == 3;
        const double from = vertical ? origin.y : origin.x;
        // Distance between the first and the last pixel, 79 for a width of 80, so the end colour
        // is reached inside the gauge. The minimum of 1 keeps a one-pixel gauge from an empty
        // span.
        const double span = std::max(1, (vertical ? s.height : s.width) - 1);
        agg::trans_affine toGradient =
            vertical ? agg::trans_affine_translation(0.0, from) : agg::trans_affine_translation(from, 0.0);
        // The span generator asks the opposite question, from screen pixel to place in the
        // gradient: with the origin at x = 100, pixel 100 must become 0. The angle is not part of
        // this transform, so a rotated shape keeps its gradient along the screen's axes.
        toGradient.invert();
        using Interpolator = agg::span_interpolator_linear<>;
        Interpolator interpolator(toGradient);
        agg::span_allocator<agg::rgba8> allocator;
        agg::scanline_u8 scanline;
        auto& rasterizer = canvas.rasterizer();
        rasterizer.reset();
        // Turns coverage into all or nothing at one half, which gives hard edges when
        // anti-aliasing is off.
        if (!renderer.antiAlias())
            rasterizer.gamma(agg::gamma_threshold(0.5));
        rasterizer.add_path(path);
        if (vertical) {
            agg::gradient_y function;
            agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_y, GradientColours> spans(
                interpolator, function, colours, 0.0, span);
            agg::render_scanlines_aa(rasterizer, scanline, canvas.base(), allocator, spans);
        } else {
            agg::gradient_x function;
            agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_x, GradientColours> spans(
                interpolator, function, colours, 0.0, span);
            agg::render_scanlines_aa(rasterizer, scanline, canvas.base(), allocator, spans);
        }
        // The rasterizer belongs to the canvas, so the threshold must not stay on it for later
        // drawing.
        rasterizer.gamma(agg::gamma_none());
    } else {
        canvas.setColour(fillColour.value);
        canvas.fill(path);
    }
    // Equal line and fill colours: the outline would only thicken the shape.
    if (gradientOn.value || !sameColour(fillColour.value, lineColour.value)) {
        canvas.setColour(lineColour.value);
        canvas.setStrokeWidth(penWidth());
        canvas.stroke(path);
    }
    canvas.setAntiAlias(wasAntiAliased);
}
