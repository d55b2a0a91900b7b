/*
 * Draws a marker where two preview values stand within their X and Y ranges. load and add both
 * begin with the defaults from updateFromPage; load then reads the stored values over them, while
 * add writes them to the new item. markerCentre turns the previews into a pixel position inside
 * the gauge, and drawMarker builds the chosen shape around that point from bars, lines and
 * ellipses. The previews are plain members that neither load nor add touches.
 */
#include "gauges/setup_gaugecrosshair.h"

#include "channels/setup_channel.h"
#include "channels/setup_inputchannelpolicy.h"
#include "document/setup_checkmodel.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_valuepolicies.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The cast is unchecked, so the argument must be a CrossHairGauge. The accessors in
// defineProperties meet this because they are built with this gauge.
CrossHairGauge& crossOf(Gauge& g)
{
    return static_cast<CrossHairGauge&>(g);
}

const CrossHairGauge& crossOf(const Gauge& g)
{
    return static_cast<const CrossHairGauge&>(g);
}

// The share of the range a value stands at, within [0, 1]; an empty range gives 0.
double axisShare(double value, double minimum, double maximum)
{
    // Reversed limits work too, as the signs cancel: 25 in a range from 100 to 0 gives -75 / -100
    // = 0.75.
    const double range = maximum - minimum;
    double f = range != 0.0 ? (value - minimum) / range : 0.0;
    // NaN has to be caught before the clamp, whose comparisons would let it through to the
    // conversion to int in markerCentre, where it has no defined result.
    if (std::isnan(f))
        f = 0.0;
    return std::clamp(f, 0.0, 1.0);
}

// The line colour the creation defaults give a new cross hair.
constexpr GaugeColour CreationLine{0x33, 0x33, 0x33, 0xFF};

} // namespace

CrossHairGauge::CrossHairGauge(GaugeModel* model, const ItemPtr& item)
    : Gauge(model, item, TypeCode), m_background(*this, GaugeColour{0, 0, 0, 0xFF})
{
}

CrossHairGauge::~CrossHairGauge() = default;

kelm::String CrossHairGauge::classId() const
{
    return kelm::String(L"gaugeClass/CrossHair");
}

kelm::String CrossHairGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-cross-hair") + suffix + kelm::String(L".png");
}

kelm::String CrossHairGauge::svgIcon() const
{
    return kelm::String(L"gauge-cross-hair.svg");
}

GaugeSize CrossHairGauge::defaultSize() const
{
    return {40, 40};
}

kelm::String CrossHairGauge::description() const
{
    // With both inputs the text reads like "Speed vs Load", with one it is that channel's name
    // alone, and with none it is empty.
    const kelm::GuardedPtr<Channel> x = inputX();
    const kelm::GuardedPtr<Channel> y = inputY();
    const Channel* liveX = x.get();
    const Channel* liveY = y.get();
    if (liveX != nullptr && liveY != nullptr)
        return kelm::translate(L"%0 vs %1").arg(liveX->displayName()).arg(liveY->displayName());
    if (liveX != nullptr)
        return liveX->displayName();
    if (liveY != nullptr)
        return liveY->displayName();
    return {};
}

void CrossHairGauge::setInputX(const kelm::GuardedPtr<Channel>& channel)
{
    setReferenceAt(InputXReference, channel);
    // Runs after the reference has changed, so that the update sees the new input.
    updateName();
}

void CrossHairGauge::setInputY(const kelm::GuardedPtr<Channel>& channel)
{
    setReferenceAt(InputYReference, channel);
    updateName();
}

void CrossHairGauge::setPreviewX(double value)
{
    // An unchanged value sends no notification. NaN never equals itself, so setting it notifies
    // each time.
    if (m_previewX == value)
        return;
    m_previewX = value;
    notifyChanged();
}

void CrossHairGauge::setPreviewY(double value)
{
    if (m_previewY == value)
        return;
    m_previewY = value;
    notifyChanged();
}

GaugePoint CrossHairGauge::markerCentre() const
{
    // In a 40 by 40 gauge with both ranges 0 to 100, previews of 25 and 100 give the centre (10,
    // 40). A share of 1 lands on the full width or height, and minimumY corresponds to y = 0. The
    // marker is centred on this point, so part of it can reach past the gauge's edges.
    const GaugeSize s = size();
    const double fx = axisShare(m_previewX, minimumX.value, maximumX.value);
    const double fy = axisShare(m_previewY, minimumY.value, maximumY.value);
    return {static_cast<int>(std::trunc(fx * s.width)), static_cast<int>(std::trunc(fy * s.height))};
}

void CrossHairGauge::updateLayout()
{
    // While loading, the size comes from the stored values and must not be written back.
    if (!isLoading())
        saveSizeIfChanged();
}

void CrossHairGauge::checkSetup(SetupCheckModel& checks)
{
    // The base checks run first; after them each missing input adds a warning of its own, so a
    // gauge with neither input gets two.
    Gauge::checkSetup(checks);
    if (inputX().get() == nullptr)
        addCheckWarning(checks, kelm::translate(L"Missing Input X"));
    if (inputY().get() == nullptr)
        addCheckWarning(checks, kelm::translate(L"Missing Input Y"));
}

void CrossHairGauge::updateFromPage()
{
    Gauge::updateFromPage();
    m_line.value = m_line.defaultValue = pageDefaults().line;
    // Value and default are set together and the adjustment is cleared, so nothing from an earlier
    // load stays behind.
    const auto reset = [](auto& setting, auto value) {
        setting.value = setting.defaultValue = value;
        setting.adjust = {};
    };
    reset(cursorSize, std::uint16_t{5});
    // This is the shape before stored values are read; a newly created gauge is given Plus by
    // initDefaults instead.
    reset(cursorShape, kelm::CrossHairType::SquareBlock);
    reset(minimumX, 0.0);
    reset(minimumY, 0.0);
    reset(maximumX, 100.0);
    reset(maximumY, 100.0);
    reset(cursorThickness, std::uint8_t{2});
}

void CrossHairGauge::load()
{
    loadBase();
    // The defaults must be in place before the loadValue calls. Run after them, this would
    // overwrite what was just read.
    updateFromPage();
    loadValue(m_line);
    loadValue(cursorSize);
    loadValue(minimumX);
    loadValue(minimumY);
    loadValue(maximumX);
    loadValue(maximumY);
    loadValue(cursorShape);
    loadValue(cursorThickness);
    m_background.load();
}

void CrossHairGauge::add(const GaugeRect& rectangle)
{
    // Comes first because the calls below store each setting's current value, which is then its
    // default.
    updateFromPage();
    addBase();
    place(rectangle);
    applyPosition();
    applySize();
    // Held until the function returns, so that the writes below fall within one undo scope.
    const kelm::SetupUndoScope scope = propertyUndoScope();
    // The colour the creation defaults set next is stored in its place now, not twice.
    storeValue(m_line, model() != nullptr && model()->creationDefaultsFollow() ? CreationLine : m_line.value);
    storeValue(cursorSize, cursorSize.value);
    storeValue(minimumX, minimumX.value);
    storeValue(minimumY, minimumY.value);
    storeValue(maximumX, maximumX.value);
    storeValue(maximumY, maximumY.value);
    storeValue(cursorShape, cursorShape.value);
    storeValue(cursorThickness, cursorThickness.value);
    m_background.save();
}

void CrossHairGauge::initDefaults(const GaugeRect& rectangle)
{
    Gauge::setRectangle(rectangle);
    setLineColour(CreationLine);
    // Written, since the gauge was added before its defaults came: it reloads with "Plus".
    setValue(cursorShape, kelm::CrossHairType::Plus);
}

void CrossHairGauge::draw(GaugeRenderer& renderer)
{
    // The background goes first, since the marker has to lie on top of it.
    m_background.draw(renderer);
    drawMarker(renderer, markerCentre());
}

void CrossHairGauge::drawMarker(GaugeRenderer& renderer, GaugePoint centre) const
{
    const int cx = centre.x;
    const int cy = centre.y;
    // With size 5 and thickness 2 at centre (20, 20): h = 2, t = 1, B = 2, x0 = y0 = 18 and right
    // = bottom = 23. The halves round down, so an odd size has the centre in its middle pixel (18
    // to 22), while an even one reaches one pixel further to the left and top.
    const int S = cursorSize.value;
    const int T = cursorThickness.value;
    const int h = S / 2;
    const int t = T / 2;
    const int B = S / 3 + 1;
    const int x0 = cx - h;
    const int y0 = cy - h;
    const int right = x0 + S;
    const int bottom = y0 + S;
    const GaugeColour colour = m_line.value;
    const GaugeColour clear{0, 0, 0, 0};
    // Line and fill share the marker's colour, which makes bars and blocks solid. The ring shapes
    // below replace the fill by a fully transparent one before they draw.
    renderer.setLineColour(colour, 1.0);
    renderer.setFillColour(colour);
    const auto bar = [&renderer](int x, int y, int w, int hgt) { renderer.drawRectangle(wxRect(x, y, w, hgt)); };
    const auto line = [&renderer](int ax, int ay, int bx, int by) { renderer.drawLine(wxPoint(ax, ay), wxPoint(bx, by)); };
    switch (cursorShape.value) {
    case kelm::CrossHairType::SquareBlock:
        bar(x0, y0, S, S);
        break;
    case kelm::CrossHairType::RoundBlock:
        renderer.drawFramedEllipse(wxRect(x0, y0, S, S));
        break;
    // Here the thickness sets the size of the inner ring, which is 2 * T across; the lines of both
    // rings keep the width 1.0.
    case kelm::CrossHairType::Target:
        renderer.setFillColour(clear);
        renderer.drawFramedEllipse(wxRect(cx - T, cy - T, 2 * T, 2 * T));
        renderer.drawFramedEllipse(wxRect(x0, y0, S, S));
        break;
    // The thickness has no effect on this shape: it is a single ring of line width 1.0.
    case kelm::CrossHairType::Circle:
        renderer.setFillColour(clear);
        renderer.drawFramedEllipse(wxRect(x0, y0, S, S));
        break;
    // Four bars of thickness T lie along the edges. With size 5 and thickness 2 at (20, 20), the
    // top bar starts at y = 17 and the bottom one at y = 21, the left at x = 17 and the right at x
    // = 21.
    case kelm::CrossHairType::Square:
        bar(x0, y0 - t, S, T);
        bar(right - t - 1, y0, T, S);
        bar(x0, bottom - t - 1, S, T);
        bar(x0 - t, y0, T, S);
        break;
    case kelm::CrossHairType::Diamond: {
        // The first point is repeated at the end, since the path closes only by returning to its
        // start. The thickness is not used.
        const wxPoint points[] = {{cx, y0}, {right, cy}, {cx, bottom}, {x0, cy}, {cx, y0}};
        renderer.strokePath(points, 5);
        break;
    }
    // The bars are one pixel longer than the size so that they include right and bottom. For an
    // even size this makes them symmetric: size 4 at 20 runs from 18 to 22.
    case kelm::CrossHairType::Plus:
        bar(cx - t, y0, T, S + 1);
        bar(x0, cy - t, S + 1, T);
        break;
    // Four arms of length B leave the middle open. With size 12 at 20, B is 5: the left arm covers
    // 14 to 18 and the right one 22 to 26, which leaves 19 to 21 free between them.
    case kelm::CrossHairType::OpenPlus:
        bar(cx - t, y0, T, B);
        bar(cx - t, bottom - B + 1, T, B);
        bar(x0, cy - t, B, T);
        bar(right - B + 1, cy - t, B, T);
        break;
    case kelm::CrossHairType::Times: {
        const auto diagonal = [&](int dx, int dy) { line(x0 + dx, y0 + dy, right + dx, bottom + dy); };
        const auto anti = [&](int dx, int dy) { line(x0 + dx, bottom + dy, right + dx, y0 + dy); };
        diagonal(0, 0);
        anti(0, 0);
        // Each pass adds one shifted copy on either side of both lines. Thickness 2 makes one pass
        // with shifts (1, 0) and (0, 1); thickness 3 adds (1, -1) and (-1, 1). The even passes
        // fill the pixels between one full diagonal shift and the next, which would otherwise show
        // as gaps. Thickness 0 or 1 makes no pass and leaves the two thin lines.
        for (int i = 0; i <= T - 2; ++i) {
            const int j = i / 2;
            if (i % 2 == 0) {
                diagonal(j + 1, -j);
                diagonal(-j, j + 1);
                anti(j + 1, j);
                anti(-j, -j - 1);
            } else {
                diagonal(j + 1, -(j + 1));
                diagonal(-(j + 1), j + 1);
                anti(j + 1, j + 1);
                anti(-(j + 1), -(j + 1));
            }
        }
        break;
    }
    case kelm::CrossHairType::Corners: {
        // T - 2 * t is 1 for an odd thickness and 0 for an even one, which keeps the right and
        // lower pieces level with the left and upper ones. With size 12 and thickness 3 at 20, the
        // upper pieces cover x 14 to 18 and 22 to 26, at equal distances from the centre.
        const int xr = cx + h + (T - 2 * t) - B;
        const int yb = cy + h + (T - 2 * t) - B;
        const int xe = cx + h - t;
        const int ye = cy + h - t;
        bar(x0, y0 - t, B, T);
        bar(xr, y0 - t, B, T);
        bar(x0, ye, B, T);
        bar(xr, ye, B, T);
        bar(x0 - t, y0, T, B);
        bar(x0 - t, yb, T, B);
        bar(xe, y0, T, B);
        bar(xe, yb, T, B);
        break;
    }
    default:
        // A shape this version does not know draws no marker.
        break;
    }
}

void CrossHairGauge::defineProperties(kelm::Properties& properties)
{
    defineNameProperties(properties);
    using C = kelm::GuardedPtr<Channel>;
    // One policy serves both inputs: it offers channels of this gauge's setup and filters them by
    // numeric output.
    InputChannelPolicy channels;
    channels.setup = &setup();
    channels.filter = ChannelFilterFlag::NumericOutput;
    properties.addProperty(GaugeFunctionAccessor<C>(this, [](const Gauge& g) { return crossOf(g).inputX(); },
                                                    [](Gauge& g, const C& v) { crossOf(g).setInputX(v); }),
                           kelm::UndoPropertyPolicy<InputChannelPolicy>(channels), gaugeInputXDescriptor());
    addInputFilter(InputXReference, gaugeInputFilterXDescriptor(), properties);
    properties.addProperty(GaugeFunctionAccessor<C>(this, [](const Gauge& g) { return crossOf(g).inputY(); },
                                                    [](Gauge& g, const C& v) { crossOf(g).setInputY(v); }),
                           kelm::UndoPropertyPolicy<InputChannelPolicy>(channels), gaugeInputYDescriptor());
    addInputFilter(InputYReference, gaugeInputFilterYDescriptor(), properties);
    // The previews keep every digit typed.
    properties.addProperty(
        GaugeFunctionAccessor<double>(this, [](const Gauge& g) { return crossOf(g).previewX(); },
                                      [](Gauge& g, const double& v) { crossOf(g).setPreviewX(v); }),
        kelm::RealPropertyPolicy(), gaugeInputPreviewValueXDescriptor());
    // The previews take the plain policy without the undo wrapper that the inputs have, as their
    // setters change a member and notify but store nothing in the item.
    properties.addProperty(
        GaugeFunctionAccessor<double>(this, [](const Gauge& g) { return crossOf(g).previewY(); },
                                      [](Gauge& g, const double& v) { crossOf(g).setPreviewY(v); }),
        kelm::RealPropertyPolicy(), gaugeInputPreviewValueYDescriptor());
    definePositionProperties(properties);
    defineSizeProperties(properties);
    defineVisibilityProperties(properties);
    properties.addProperty(
        GaugeFunctionAccessor<GaugeColour>(this, [](const Gauge& g) { return crossOf(g).lineColour(); },
                                           [](Gauge& g, const GaugeColour& v) { crossOf(g).setLineColour(v); }),
        kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), gaugeLineColourDescriptor());
    m_background.defineProperties(properties);
    // The limits here and for the thickness span the whole stored type, so an accepted entry is
    // never cut off when it is assigned.
    kelm::BoundedIntPolicy<std::uint16_t> size;
    size.minimum = 0;
    size.maximum = 65535;
    addVidProperty(properties, cursorSize, size, gaugeCursorPixelSizeDescriptor());
    addVidProperty(properties, cursorShape, kelm::EnumPolicy<kelm::CrossHairType>{}, gaugeCursorShapeDescriptor());
    kelm::BoundedIntPolicy<std::uint8_t> thickness;
    thickness.minimum = 0;
    thickness.maximum = 255;
    addVidProperty(properties, cursorThickness, thickness, gaugeCursorThicknessDescriptor());
    // The four limits share this policy, and none is checked against its partner; axisShare copes
    // with equal and reversed limits.
    kelm::RealPropertyPolicy axis;
    axis.decimals = 10;
    addVidProperty(properties, minimumX, axis, gaugeMinimumValueXDescriptor());
    addVidProperty(properties, maximumX, axis, gaugeMaximumValueXDescriptor());
    addVidProperty(properties, minimumY, axis, gaugeMinimumValueYDescriptor());
    addVidProperty(properties, maximumY, axis, gaugeMaximumValueYDescriptor());
}
