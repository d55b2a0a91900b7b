/*
 * Draws a tachometer band cut into segments that widen and climb from left to right, or a plain
 * rectangle, with limit zones, flashing and labels. draw() selects and measures the label font
 * first, since computeLayout() needs the text height, then hands one Layout to the fill, the
 * outline and the labels so that they agree on the boundaries. The fill paints the same segments
 * several times under different clips, which lets a colour change in the middle of a segment.
 * Drawing changes no member but the flash state, which drawFill() advances from the clock.
 */
#include "gauges/setup_gaugebartacho.h"

#include "catalogue/setup_displaydefinition.h"
#include "fonts/setup_fonts.h"
#include "fonts/setup_gaugefontvalues.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugepolicies.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "gauges/setup_numberformat.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_miscexceptions.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// The format a gauge has until another is assigned or loaded; the constructor and updateFromPage()
// both set it.
const wchar_t* const PlainFormat = L"#";

// Unchecked like barOf(): only for accessors made on a BarTachoGauge.
BarTachoGauge& tachoOf(Gauge& g)
{
    return static_cast<BarTachoGauge&>(g);
}
const BarTachoGauge& tachoOf(const Gauge& g)
{
    return static_cast<const BarTachoGauge&>(g);
}

// A real coordinate truncated into the 16-bit geometry; NaN gives 0.
int coord16(double v)
{
    // Has to come before the clamp, which passes NaN through, and converting NaN to int is
    // undefined.
    if (std::isnan(v))
        return 0;
    // Clamped before the conversion, so a huge value cannot overflow the int: 40000 gives 32767.
    // Truncation goes towards zero, so -3.7 gives -3.
    return static_cast<int>(std::trunc(std::clamp(v, -32768.0, 32767.0)));
}

// Puts the clip in force on entry back on every exit.
class ClipState
{
public:
    // Remembers the clip at construction, so it has to be created before the first setClip() of a
    // draw.
    explicit ClipState(GaugeRenderer& renderer) : m_renderer(renderer), m_clip(renderer.clip()) {}
    // Restores through bounds(), so an empty clip on entry comes back as the full target
    // rectangle.
    ~ClipState() { m_renderer.setClip(bounds()); }
    ClipState(const ClipState&) = delete;
    ClipState& operator=(const ClipState&) = delete;

    // An empty entry clip is taken as no clip at all and replaced by the whole target. Without a
    // target the result is empty too, and clipTo() then refuses every region.
    wxRect bounds() const
    {
        if (m_clip.width > 0 && m_clip.height > 0)
            return m_clip;
        const PixelBuffer* target = m_renderer.target();
        return target != nullptr ? wxRect(0, 0, target->width(), target->height()) : wxRect();
    }
    // Clips to region within the entry clip; false (and no clip set) when nothing is left.
    bool clipTo(const wxRect& region)
    {
        if (region.width <= 0 || region.height <= 0)
            return false;
        // Intersecting with the entry clip keeps a region from painting outside what the caller
        // allowed.
        const wxRect inside = region.Intersect(bounds());
        if (inside.width <= 0 || inside.height <= 0)
            return false;
        m_renderer.setClip(inside);
        return true;
    }

private:
    GaugeRenderer& m_renderer;
    wxRect m_clip;
};

} // namespace

// The clock drives the flashing, and only its pointer is kept, so the clock has to outlive the
// gauge.
BarTachoGauge::BarTachoGauge(GaugeModel* model, const ItemPtr& item, kelm::ClockSource& clock)
    : BarBaseGauge(model, item, TypeCode), m_clock(&clock), m_format(&setup())
{
    // From here on isSmooth() and setSmooth() use this id in place of the base's VID_SMOOTH.
    setSmoothValueId(VID_INTERPOLATE);
    m_format.setText(kelm::String(PlainFormat));
}

kelm::String BarTachoGauge::classId() const
{
    return kelm::String(L"gaugeClass/BarTacho");
}

kelm::String BarTachoGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-bar-tacho") + suffix + kelm::String(L".png");
}

kelm::String BarTachoGauge::svgIcon() const
{
    return kelm::String(L"gauge-bar-tacho.svg");
}

GaugeSize BarTachoGauge::defaultSize() const
{
    return {100, 80};
}

void BarTachoGauge::fitGraticuleSize()
{
    BarBaseGauge::fitGraticuleSize();
}

bool BarTachoGauge::assignFormat(const kelm::String& text)
{
    return m_format.setText(text);
}

kelm::String BarTachoGauge::formatText() const
{
    return m_format.text();
}

// The base rows come first and the preview row last. Plain values are bound to their property
// directly, while rows whose value needs a check or a clamp go through a setter.
void BarTachoGauge::defineProperties(kelm::Properties& properties)
{
    BarBaseGauge::defineProperties(properties);
    using Col = GaugeColour;
    using Bool = kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>;
    properties.addProperty(GaugeFunctionAccessor<Col>(this, [](const Gauge& g) { return tachoOf(g).labelColour(); },
                                                      [](Gauge& g, const Col& v) { tachoOf(g).setLabelColour(v); }),
                           kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), gaugeLabelColourDescriptor());
    properties.addProperty(GaugeFunctionAccessor<kelm::GaugeFont>(
                               this, [](const Gauge& g) { return tachoOf(g).labelFont(); },
                               [](Gauge& g, const kelm::GaugeFont& v) { tachoOf(g).setLabelFont(v); }),
                           kelm::UndoPropertyPolicy<GaugeFontPropertyPolicy>(gaugeFontPolicy(setup())), gaugeLabelFontDescriptor());
    properties.addProperty(GaugeFunctionAccessor<bool>(this, [](const Gauge& g) { return tachoOf(g).rectangular(); },
                                                       [](Gauge& g, const bool& v) { tachoOf(g).setSquareMode(v); }),
                           Bool(), gaugeBarTachoRectangularDescriptor());
    addSeparatorsProperty(properties);
    addVidProperty(properties, smoothEdgesSetting, kelm::BoolPropertyPolicy(), gaugeSmoothEdgesDescriptor());
    // Depends on the display: without smooth positions the row is left out, though a stored flag
    // still counts when drawing.
    addSmoothProperty(properties, displayDefinition().hasSmoothPosition);
    using S = kelm::String;
    properties.addProperty(GaugeFunctionAccessor<S>(this, [](const Gauge& g) { return tachoOf(g).format().text(); },
                                                    [](Gauge& g, const S& v) { g.setFormat(v); }),
                           kelm::UndoPropertyPolicy<FormatStringPropertyPolicy>(), gaugeFormatStringDescriptor());
    addVidProperty(properties, labelFrequency, kelm::UnsignedIntPolicy<std::uint16_t>(), gaugeLabelFrequencyDescriptor());
    addVidProperty(properties, labelDivisor, kelm::UnsignedIntPolicy<std::uint32_t>(), gaugeLabelDivisorDescriptor());
    addVidProperty(properties, lowerEnabled, kelm::BoolPropertyPolicy(), gaugeLowerLimitEnabledDescriptor());
    addVidProperty(properties, lowerEnd, kelm::RealPropertyPolicy(), gaugeLowerLimitEndDescriptor());
    addVidPropertyColour(properties, lowerColour, gaugeLowerLimitColourDescriptor());
    addVidProperty(properties, upperEnabled, kelm::BoolPropertyPolicy(), gaugeUpperLimitEnabledDescriptor());
    properties.addProperty(
        GaugeFunctionAccessor<double>(this, [](const Gauge& g) { return tachoOf(g).upperLimitStart(); },
                                      [](Gauge& g, const double& v) { tachoOf(g).setUpperLimitStart(v); }),
        kelm::UndoPropertyPolicy<kelm::RealPropertyPolicy>(), gaugeUpperLimitStartDescriptor());
    addVidPropertyColour(properties, upperColour, gaugeUpperLimitColourDescriptor());
    addVidProperty(properties, lowerFlash, kelm::BoolPropertyPolicy(), gaugeLowerLimitFlashDescriptor());
    addVidProperty(properties, upperFlash, kelm::BoolPropertyPolicy(), gaugeUpperLimitFlashDescriptor());
    addVidProperty(properties, flashAll, kelm::BoolPropertyPolicy(), gaugeFlashAllEnabledDescriptor());
    // Bound to the setter and not to the property, because the setter raises the value to the
    // upper limit's start.
    properties.addProperty(
        GaugeFunctionAccessor<double>(this, [](const Gauge& g) { return tachoOf(g).flashAllStart.value; },
                                      [](Gauge& g, const double& v) { tachoOf(g).setFlashAllStart(v); }),
        kelm::UndoPropertyPolicy<kelm::RealPropertyPolicy>(), gaugeFlashAllStartDescriptor());
    // Bound to the setter so that a rate outside its limits is refused with an error.
    properties.addProperty(
        GaugeFunctionAccessor<double>(this, [](const Gauge& g) { return tachoOf(g).flashRate.value; },
                                      [](Gauge& g, const double& v) { tachoOf(g).setFlashRate(v); }),
        kelm::UndoPropertyPolicy<kelm::RealPropertyPolicy>(), gaugeFlashRateDescriptor());
    addInputPreviewProperty(properties);
}

// The base's add() and load() reach this override through the virtual call, so label colour, font
// and format are reset before the rest of either method runs. A call at another time discards a
// font or format set earlier.
void BarTachoGauge::updateFromPage()
{
    BarBaseGauge::updateFromPage();
    const GaugePageDefaults& defaults = pageDefaults();
    m_labelColour.value = m_labelColour.defaultValue = defaults.text;
    m_font = defaults.font;
    m_format.setText(kelm::String(PlainFormat));
}

// The base stores name, place, colours and range first; what follows adds the tacho's own values
// in a second undo scope. Limits and flash settings are stored with whatever the members hold.
void BarTachoGauge::add(const GaugeRect& rectangle)
{
    BarBaseGauge::add(rectangle);
    // Every segment boundary gets a label. Set before the item test, so it also applies without an
    // item.
    labelFrequency.value = 1;
    if (!item())
        return;
    const kelm::SetupUndoScope scope = propertyUndoScope();
    item()->setStringIfChanged(VID_FORMAT, m_format.text());
    toItem(m_font, *item());
    storeValue(labelFrequency, labelFrequency.value);
    storeValue(labelDivisor, labelDivisor.value);
    // Written straight to the item as 0, so a new gauge is stored as the curved shape.
    item()->insertValueT<std::uint8_t>(VID_SQUARE_TACHO, 0);
    storeValue(lowerEnabled, lowerEnabled.value);
    storeValue(lowerEnd, lowerEnd.value);
    storeValue(lowerColour, lowerColour.value);
    storeValue(lowerFlash, lowerFlash.value);
    storeValue(upperEnabled, upperEnabled.value);
    storeValue(upperStart, upperStart.value);
    storeValue(upperColour, upperColour.value);
    storeValue(upperFlash, upperFlash.value);
    storeValue(flashAll, flashAll.value);
    storeValue(flashAllStart, flashAllStart.value);
    storeValue(flashRate, flashRate.value);
    storeValue(smoothEdgesSetting, smoothEdgesSetting.value);
}

// The base call has already put page font and plain format in place, so each value below replaces
// a default.
void BarTachoGauge::load()
{
    BarBaseGauge::load();
    loadValue(m_labelColour);
    if (item()) {
        // The font reader needs the concrete item class. For another kind of item the cast gives
        // null and the page font stays.
        if (auto* const impl = dynamic_cast<SetupItemImpl*>(item().get()))
            m_font = fromItem(SetupItemAdaptor(kelm::RCPtr<SetupItemImpl>(impl)));
        m_format.load(*item());
    }
    loadValue(labelFrequency);
    loadValue(labelDivisor);
    loadValue(lowerEnabled);
    loadValue(lowerEnd);
    loadValue(lowerColour);
    loadValue(lowerFlash);
    loadValue(upperEnabled);
    loadValue(upperStart);
    loadValue(upperColour);
    loadValue(upperFlash);
    loadValue(flashAll);
    loadValue(flashAllStart);
    loadValue(flashRate);
    loadValue(smoothEdgesSetting);
}

void BarTachoGauge::checkSetup(SetupCheckModel& checks)
{
    BarBaseGauge::checkSetup(checks);
    m_format.check(checks, item());
}

void BarTachoGauge::setLabelColour(GaugeColour colour)
{
    setValue(m_labelColour, colour);
}

// An empty name, a zero size or the font already in use is ignored without an error and without a
// notification.
void BarTachoGauge::setLabelFont(const kelm::GaugeFont& font)
{
    // Unlike a text gauge's font, the labels' offsets do not move the gauge.
    if (font.name.empty() || font.size == 0 || font == m_font)
        return;
    // The item is written inside the scope before the member changes; without an item the font
    // changes in memory only.
    if (item()) {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        toItem(font, *item());
    }
    m_font = font;
    notifyChanged();
}

void BarTachoGauge::setUpperLimitStart(double value)
{
    setValue(upperStart, value);
}

// Values below the upper limit's start are raised to it: with the limit at 7000, 6500 is stored as
// 7000 and 7200 stays 7200.
void BarTachoGauge::setFlashAllStart(double value)
{
    setValue(flashAllStart, value < upperStart.value ? upperStart.value : value);
}

// Both ends are allowed. The test is negated so that NaN, which fails every comparison, is refused
// as well.
void BarTachoGauge::setFlashRate(double milliseconds)
{
    if (!(milliseconds >= 100.0 && milliseconds <= 500.0))
        throw kelm::PropertyError(kelm::translate(L"Flash rate must be between 100 and 500 milliseconds."));
    setValue(flashRate, milliseconds);
}

// ---- layout ----

BarTachoGauge::Layout BarTachoGauge::computeLayout(int textHeight) const
{
    // The result stays invalid until the range has passed the checks below; valueToX(), steppedX()
    // and draw() all test that flag.
    Layout layout;
    layout.textHeight = textHeight;
    const double min = startValue();
    const double s = graticuleSize();
    double n = (endValue() - min) / s;
    // A stored range or size the setters never make (reversed, empty, NaN, zero) lays out
    // nothing; one segment or less would divide by zero below.
    if (!(s > 0.0) || !std::isfinite(n) || !(n > 1.0))
        return layout;
    // Too many segments to draw are merged in pairs: 800 segments of 10 become 400 of 20. Count
    // times value stays equal to the range, so positions along the band still match the values.
    double segmentValue = s;
    while (n > MaxDrawnSegments) {
        n *= 0.5;
        segmentValue *= 2.0;
    }
    layout.valid = true;
    layout.segments = n;
    // The count can be fractional, 5.2 for example; then five whole segments are drawn while the
    // spacing is still worked out from 5.2.
    layout.whole = static_cast<int>(std::trunc(n));
    layout.segmentValue = segmentValue;
    const GaugeSize size = this->size();
    // d scales the widths: segment i is d * (n - 1 + i) wide, so the last is twice as wide as the
    // first and n of them add up to the gauge width. For width 270 and 10 segments d is 2, and the
    // widths run from 18 to 36. k does the same for the climb of the lower edge, which adds up to
    // three fifths of the height.
    layout.d = 2.0 * size.width / (3.0 * n * (n - 1.0));
    layout.k = 6.0 * size.height / (5.0 * n * (n - 1.0));
    // Limits are counted in drawn segments, so they land on the segments the gauge shows.
    if (upperEnabled.value)
        layout.upperIndex = coord16((upperStart.value - min) / segmentValue);
    // Truncated like the upper index, so a limit inside a segment counts from that segment's left
    // boundary. A limit outside the range can give a negative or too large index, which drawFill()
    // clamps.
    if (lowerEnabled.value)
        layout.lowerIndex = coord16((lowerEnd.value - min) / segmentValue);
    // One more entry than segments, since neighbours share a boundary. The first point of a pair
    // lies on the lower edge and the second on the upper one; y grows downwards.
    layout.points.resize(static_cast<std::size_t>(layout.whole) + 1);
    for (int c = 0; c <= layout.whole; ++c) {
        const int x = boundaryX(layout, c);
        const int outer = size.height - segmentTop(layout, c);
        layout.points[static_cast<std::size_t>(c)] = {wxPoint(x, outer), wxPoint(x, outer - segmentThickness(layout, c))};
    }
    return layout;
}

// Accepts fractional counts and gives 0 for 0 and the full width for i = n. For width 100 and 5
// segments the boundaries are 0, 13, 30, 50, 73 and 100.
int BarTachoGauge::boundaryX(const Layout& layout, double i) const
{
    const double n = layout.segments;
    const double d = layout.d;
    // The sum lands on whole pixels for whole segment counts; the last bit of rounding must not
    // take the right edge one pixel in.
    return static_cast<std::int16_t>(coord16((i - 1.0) * (i * d) * 0.5 + (n - 1.0) * (i * d) + 1e-9));
}

// Measured upwards from the bottom of the gauge, so callers subtract it from the height. In the
// rectangle it is the strip kept free for the labels, or 0 without them.
int BarTachoGauge::segmentTop(const Layout& layout, double i) const
{
    const int h = size().height;
    if (rectangular())
        return labelFrequency.value != 0 ? layout.textHeight + 5 : 0;
    // The climb flattens to the right: for height 80 and 5 segments the values are 0, 19, 33, 43,
    // 48 and 48.
    const double n = layout.segments;
    return coord16(static_cast<double>(3 * h / 5) - (n - i - 1.0) * (n - i) * 0.5 * layout.k);
}

// In the rectangle the band fills everything above the label strip, so its upper edge lies at 0.
int BarTachoGauge::segmentThickness(const Layout& layout, double i) const
{
    const int h = size().height;
    if (rectangular())
        return static_cast<std::int16_t>(labelFrequency.value != 0 ? h - layout.textHeight - 5 : h);
    // Grows evenly from 6/25 of the height on the left to 10/25 on the right, 19 to 32 for height
    // 80. With the 48 of the lower edge, the right end just reaches the top.
    return coord16(std::round(i / layout.segments * (static_cast<double>(4 * h) / 25.0) +
                              static_cast<double>(6 * h) / 25.0));
}

// The position for smooth mode. With boundaries 0, 13, 30, 50 and a segment value of 1, a value of
// 2.5 lies halfway between 30 and 50 and gives 40.
int BarTachoGauge::valueToX(const Layout& layout, double v) const
{
    if (!layout.valid)
        return 0;
    const double t = (v - startValue()) / layout.segmentValue;
    // Written as a negation so that NaN ends here with the values below Start.
    if (!(t >= 0.0))
        return 0;
    if (t >= layout.whole)
        return size().width;
    const double i = std::trunc(t);
    const int x = boundaryX(layout, i);
    // On a boundary the position is exact and the next boundary is not needed.
    if (t == i)
        return x;
    return coord16(x + (boundaryX(layout, i + 1.0) - x) * (t - i));
}

// The position for stepped mode: the value falls back to the boundary it has passed, so 2.9 gives
// the same column as 2 and a segment fills only once it is complete. Values beyond the last whole
// segment stop at its right boundary.
int BarTachoGauge::steppedX(const Layout& layout, double v) const
{
    if (!layout.valid)
        return 0;
    const double t = std::trunc((v - startValue()) / layout.segmentValue);
    if (!(t > 0.0))
        return 0;
    return boundaryX(layout, std::min(t, static_cast<double>(layout.whole)));
}

// The divisor must not be 0, which drawLabels() checks before calling. Segment 3 at 1000 per
// segment with a divisor of 1000 gives the value 3.
kelm::String BarTachoGauge::labelText(const Layout& layout, int i) const
{
    const double value = (i * layout.segmentValue + startValue()) / labelDivisor.value;
    // A format that does not format a value would print the same text at every boundary, so the
    // plain number format takes its place.
    return m_format.formatsValue() ? m_format.format(value) : NumberFormat("#", &setup()).format(value);
}

// ---- drawing ----

void BarTachoGauge::draw(GaugeRenderer& renderer)
{
    // Stays 0 without labels.
    int textHeight = 0;
    const bool labels = m_font.isValid() && labelFrequency.value != 0;
    if (labels) {
        // drawLabels() selects no font itself and relies on this one still being set.
        renderer.setFont(m_font, m_labelColour.value);
        textHeight = renderer.textHeight();
    }
    const Layout layout = computeLayout(textHeight);
    if (!layout.valid)
        return;
    // Later steps paint over earlier ones: the outline covers the edges of the fill, and ticks and
    // texts come on top.
    drawFill(renderer, layout);
    drawOutline(renderer, layout);
    drawLabels(renderer, layout);
}

// Works out the flash phase, then the filled width and the limit zones, and paints them as clipped
// copies of the band. It is not const because it keeps the start of the flash period.
void BarTachoGauge::drawFill(GaugeRenderer& renderer, const Layout& layout)
{
    GaugeColour lowerSlot = lowerColour.value;
    GaugeColour upperSlot = upperColour.value;
    const double min = startValue();
    double v = previewValue();
    // The flash flags act on their own and do not ask whether the limit's zone is enabled. The
    // upper limit needs a value above it, while the other two also flash on an exact hit.
    const bool flashing = (lowerFlash.value && lowerEnd.value >= v) || (upperFlash.value && v > upperStart.value) ||
                          (flashAll.value && v >= flashAllStart.value);
    if (flashing) {
        const std::uint32_t now = m_clock->timerMilliseconds();
        // Unsigned subtraction stays right when the millisecond counter wraps round to 0.
        const std::uint32_t elapsed = now - m_periodStart;
        const double rate = flashRate.value;
        // One period is two rates long. At a rate of 200 the value shows up to 200 ms, is held
        // back up to 400 ms, and after that a new period starts with the value showing again.
        if (elapsed > rate) {
            if (elapsed > 2.0 * rate) {
                m_periodStart = now;
            } else if ((flashAll.value && v >= flashAllStart.value) || (lowerFlash.value && lowerEnd.value >= v)) {
                // The whole bar blinks: from Start no column is filled.
                v = min;
            } else if (upperFlash.value) {
                // Only the part above the limit blinks, as the bar falls back to the limit.
                v = upperStart.value;
            }
        }
        m_flashing = true;
        // Tests v after the phase has possibly lowered it, so the shared warning colour appears in
        // the half where the bar is shown.
        if (flashAll.value && v >= flashAllStart.value)
            lowerSlot = upperSlot = upperColour.value;
    } else {
        m_flashing = false;
    }

    const bool smooth = isSmooth();
    // Caps the value at End, so the fill never runs past the range.
    const double c = std::min(endValue(), v);
    const int g = smooth ? valueToX(layout, c) : steppedX(layout, c);
    // A limit takes the same kind of position as the fill, so in stepped mode zones end on segment
    // boundaries. 0 gives an empty region, which is not painted.
    const int lower = lowerEnabled.value ? (smooth ? valueToX(layout, lowerEnd.value)
                                                   : boundaryX(layout, std::clamp(layout.lowerIndex, 0, layout.whole)))
                                         : 0;
    const GaugeSize size = this->size();
    // Clips need the origin added, while the shapes are drawn relative to it; a region without it
    // would clip the wrong place on the page.
    const wxPoint o = renderer.origin();
    const int lastFilled = o.x + g - 1;
    // Keeps a limit zone inside the filled part. With origin 0 and 40 columns filled, a lower zone
    // of 55 shrinks to 40, and an upper zone starting at 73 would come to -33 and becomes 0.
    const auto cut = [lastFilled](wxRect r) {
        if (r.x + r.width - 1 > lastFilled)
            r.width = lastFilled - r.x + 1;
        r.width = std::max(r.width, 0);
        return r;
    };
    const wxRect fillRegion(o.x, o.y, g, size.height);
    const wxRect lowerRegion = cut(wxRect(o.x, o.y, lower, size.height));
    // Stays empty with the limit disabled, and paint then skips it.
    wxRect upperRegion;
    if (upperEnabled.value) {
        const int upper = smooth ? valueToX(layout, upperStart.value)
                                 : boundaryX(layout, std::clamp(layout.upperIndex, 0, layout.whole));
        upperRegion = cut(wxRect(o.x + upper, o.y, size.width - upper, size.height));
    }
    // From the last filled column to the right edge, which the segments reach.
    const wxRect backgroundRegion(o.x + g - 1, o.y, size.width - g + 1, size.height);

    ClipState clip(renderer);
    // Each call draws the full band again and leaves the cutting to the clip, so segment shapes do
    // not depend on where a colour ends. The clip is reset afterwards.
    const auto paint = [&](const wxRect& region, GaugeColour colour) {
        if (!clip.clipTo(region))
            return;
        renderer.setFillColour(colour);
        drawSegments(renderer, layout);
        renderer.setClip(clip.bounds());
    };
    // The order decides who wins an overlap: the fill covers the one column the background shares
    // with it, and where the limit zones overlap the lower one lies on top.
    paint(backgroundRegion, backgroundColour());
    paint(fillRegion, fillColour());
    paint(upperRegion, upperSlot);
    paint(lowerRegion, lowerSlot);
}

void BarTachoGauge::drawSegments(GaugeRenderer& renderer, const Layout& layout) const
{
    const auto& p = layout.points;
    // Sloped quads are for the curved band with smooth edges; all other cases use upright
    // rectangles.
    const bool polygons = smoothEdges() && !rectangular();
    for (int j = 0; j < layout.whole; ++j) {
        const auto& [outer0, inner0] = p[static_cast<std::size_t>(j)];
        const auto& [outer1, inner1] = p[static_cast<std::size_t>(j) + 1];
        if (!polygons) {
            // A rectangle takes its bottom from the left boundary and its top from the right one,
            // which makes the steps. At height 80 with 5 segments the first one spans y 39 to 80.
            const int top = std::min(outer0.y, inner1.y);
            const int bottom = std::max(outer0.y, inner1.y);
            renderer.drawRectangle(wxRect(outer0.x, top, inner1.x - outer0.x, bottom - top));
            continue;
        }
        // Anti-aliased neighbours overlap by a pixel, so no seam shows between them.
        const int shift = renderer.antiAlias() ? 1 : 0;
        // The first point is repeated at the end to close the path.
        const wxPoint quad[5] = {outer0, inner0, wxPoint(inner1.x + shift, inner1.y),
                                 wxPoint(outer1.x + shift, outer1.y), outer0};
        renderer.drawPath(quad, 5);
    }
}

// Has to follow the same edges as drawSegments(), or the lines come away from the fill.
void BarTachoGauge::drawOutline(GaugeRenderer& renderer, const Layout& layout) const
{
    renderer.setLineColour(lineColour(), 1.0);
    // The rectangle gets its frame alone, without lines between segments; with labels the frame
    // ends above their strip.
    if (rectangular()) {
        renderer.strokeRectangle(wxRect(0, 0, size().width, segmentThickness(layout, 0)));
        return;
    }
    const auto& p = layout.points;
    const std::size_t n = static_cast<std::size_t>(layout.whole);
    // The left and right ends are drawn once here, as the loop adds inner boundaries only in part
    // or when separators are on.
    renderer.drawLine(p[0].first, p[0].second);
    renderer.drawLine(p[n].first, p[n].second);
    for (std::size_t j = 0; j < n; ++j) {
        const auto& [outer0, inner0] = p[j];
        const auto& [outer1, inner1] = p[j + 1];
        if (smoothEdges()) {
            renderer.drawLine(outer0, outer1);
            renderer.drawLine(inner0, inner1);
            if (separators())
                renderer.drawLine(inner1, outer1);
            continue;
        }
        // Stepped form: bottom at the left boundary's outer y, top at the right boundary's inner
        // y, as in the filled rectangle. The third line is the riser from the previous step's top
        // to this one.
        const int x0 = outer0.x;
        const int x1 = outer1.x;
        renderer.drawLine({x0, outer0.y}, {x1, outer0.y});
        renderer.drawLine({x0, inner1.y}, {x1, inner1.y});
        renderer.drawLine({x0, inner0.y}, {x0, inner1.y});
        // A separator runs the full height of the step. Without one, only the short riser to the
        // next step's bottom is drawn, so the lower edge stays connected.
        if (separators())
            renderer.drawLine({x1, inner1.y}, {x1, outer0.y});
        else
            renderer.drawLine({x1, outer1.y}, {x1, outer0.y});
    }
}

void BarTachoGauge::drawLabels(GaugeRenderer& renderer, const Layout& layout) const
{
    // A frequency of 0 means no labels, and it would also keep the loop below from advancing.
    const int f = labelFrequency.value;
    if (f == 0)
        return;
    const int hg = size().height;
    // With a divisor of 0 or no valid font the ticks are still drawn, only the texts are left out.
    const bool texts = labelDivisor.value != 0 && m_font.isValid();
    // A frequency of 2 on five segments marks the boundaries 0, 2 and 4.
    for (int i = 0; i <= layout.whole; i += f) {
        // With stepped edges the bottom at boundary i belongs to the segment on its left, so the
        // tick takes its height from i - 1; the first boundary has no segment there.
        const int b = i <= 0 ? i : (!smoothEdges() ? i - 1 : i);
        const int x = boundaryX(layout, i);
        const int top = hg - segmentTop(layout, b);
        renderer.setLineColour(lineColour(), 1.0);
        renderer.drawLine({x, top}, {x, top + 5});
        if (!texts)
            continue;
        const kelm::String text = labelText(layout, i);
        // Half the measured width centres the text under its tick, with a gap of two pixels below
        // the tick's end.
        const int width = renderer.textExtent(text).GetWidth();
        renderer.drawText(text, {x - width / 2, top + 7});
    }
}
