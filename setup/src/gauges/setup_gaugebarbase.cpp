/*
 * Keeps the range, colours and flags of a bar-like gauge consistent while they are edited, stored
 * and loaded. A new bar goes through add(), which takes the page defaults, names the gauge and
 * writes its first values to the item; load() starts from the same page defaults and then reads
 * the item over them. The property rows call the public setters, so an edit in the grid obeys the
 * same rules as one made in code. A setter that touches several values stores them under one undo
 * scope and notifies after the scope has closed.
 */
#include "gauges/setup_gaugebarbase.h"

#include "channels/setup_channel.h"
#include "channels/setup_inputchannelpolicy.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_checkmodel.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The cast is unchecked: the lambdas that use it may only be given to accessors made on a
// BarBaseGauge, as the rows below do with this.
BarBaseGauge& barOf(Gauge& g)
{
    return static_cast<BarBaseGauge&>(g);
}
const BarBaseGauge& barOf(const Gauge& g)
{
    return static_cast<const BarBaseGauge&>(g);
}

// The colours the creation defaults give a new bar.
constexpr GaugeColour CreationLine{51, 51, 51, 0xFF};
// Used for the background as well as the fill, both in add() and in initDefaults().
constexpr GaugeColour CreationFill{51, 221, 51, 0xFF};

} // namespace

BarBaseGauge::BarBaseGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode)
    : Gauge(model, item, typeCode)
{
}

kelm::String BarBaseGauge::baseName() const
{
    switch (typeCode()) {
    case 1:
        return kelm::String(L"VTBar");
    case 2:
        return kelm::String(L"HTBar");
    case 3:
        return kelm::String(L"VSBar");
    case 4:
        return kelm::String(L"HSBar");
    case 5:
        return kelm::String(L"BarTacho");
    default:
        return kelm::String(L"Bar");
    }
}

kelm::String BarBaseGauge::description() const
{
    return inputDescription();
}

// Rows are added in the order of these calls. The tacho's override calls this first and appends
// its own rows, so a row added here comes before those of the kind.
void BarBaseGauge::defineProperties(kelm::Properties& properties)
{
    defineNameProperties(properties);
    using C = kelm::GuardedPtr<Channel>;
    // The input row offers channels of this gauge's own setup, narrowed by the numeric output
    // filter; checkSetup() still has to look for time channels.
    InputChannelPolicy channels;
    channels.setup = &setup();
    channels.filter = ChannelFilterFlag::NumericOutput;
    properties.addProperty(GaugeFunctionAccessor<C>(this, [](const Gauge& g) { return g.input(); },
                                                    [](Gauge& g, const C& v) { g.setInput(v); }),
                           kelm::UndoPropertyPolicy<InputChannelPolicy>(channels), gaugeInputDescriptor());
    defineInputFilterProperty(properties);
    definePositionProperties(properties);
    defineSizeProperties(properties);
    defineVisibilityProperties(properties);

    using Col = GaugeColour;
    // Get and set stay separate lambdas without captures, which take the gauge as an argument, so
    // the row reads the current colour through the getter and writes through the setter that
    // stores it.
    const auto colourRow = [&](auto get, auto set, std::shared_ptr<PropInfo> descriptor) {
        properties.addProperty(GaugeFunctionAccessor<Col>(this, get, set),
                               kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), std::move(descriptor));
    };
    colourRow([](const Gauge& g) { return barOf(g).lineColour(); },
              [](Gauge& g, const Col& v) { barOf(g).setLineColour(v); }, gaugeLineColourDescriptor());
    colourRow([](const Gauge& g) { return barOf(g).backgroundColour(); },
              [](Gauge& g, const Col& v) { barOf(g).setBackgroundColour(v); }, gaugeBackgroundColourDescriptor());
    colourRow([](const Gauge& g) { return barOf(g).fillColour(); },
              [](Gauge& g, const Col& v) { barOf(g).setFillColour(v); }, gaugeFillColourDescriptor());

    const auto realRow = [&](auto get, auto set, std::shared_ptr<PropInfo> descriptor) {
        properties.addProperty(GaugeFunctionAccessor<double>(this, get, set),
                               kelm::UndoPropertyPolicy<kelm::RealPropertyPolicy>(), std::move(descriptor));
    };
    // The three range rows depend on each other: an edit of Start or End can also move the other
    // bound and the segment size, and the segment size setter can refuse a value by throwing.
    realRow([](const Gauge& g) { return barOf(g).startValue(); },
            [](Gauge& g, const double& v) { barOf(g).setStartValue(v); }, gaugeStartValueDescriptor());
    realRow([](const Gauge& g) { return barOf(g).endValue(); },
            [](Gauge& g, const double& v) { barOf(g).setEndValue(v); }, gaugeEndValueDescriptor());
    realRow([](const Gauge& g) { return barOf(g).graticuleSize(); },
            [](Gauge& g, const double& v) { barOf(g).setGraticuleSize(v); }, gaugeSegmentSizeDescriptor());
    defineAntiAliasProperty(properties);
}

void BarBaseGauge::addSeparatorsProperty(kelm::Properties& properties)
{
    properties.addProperty(GaugeFunctionAccessor<bool>(this, [](const Gauge& g) { return barOf(g).separators(); },
                                                       [](Gauge& g, const bool& v) { barOf(g).setSeparators(v); }),
                           kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>(), gaugeSeparatorsBetweenBarsDescriptor());
}

void BarBaseGauge::addSmoothProperty(kelm::Properties& properties, bool shown)
{
    // Hiding the row leaves a stored flag alone; isSmooth() goes on reading it.
    if (!shown)
        return;
    properties.addProperty(GaugeFunctionAccessor<bool>(this, [](const Gauge& g) { return barOf(g).isSmooth(); },
                                                       [](Gauge& g, const bool& v) { barOf(g).setSmooth(v); }),
                           kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>(), gaugeSmoothPositionDescriptor());
}

void BarBaseGauge::addFlipProperties(kelm::Properties& properties)
{
    if (!displayDefinition().hasBarFlip)
        return;
    properties.addProperty(GaugeFunctionAccessor<bool>(this, [](const Gauge& g) { return barOf(g).flipX(); },
                                                       [](Gauge& g, const bool& v) { barOf(g).setFlipX(v); }),
                           kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>(), gaugeFlipXDescriptor());
    properties.addProperty(GaugeFunctionAccessor<bool>(this, [](const Gauge& g) { return barOf(g).flipY(); },
                                                       [](Gauge& g, const bool& v) { barOf(g).setFlipY(v); }),
                           kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>(), gaugeFlipYDescriptor());
}

void BarBaseGauge::addInputPreviewProperty(kelm::Properties& properties)
{
    // The range is taken once, when the rows are built. The knob wants a width and not an upper
    // bound: -20..80 gives a minimum of -20 and a range of 100. No undo policy wraps this row,
    // because the preview value is held in memory and is not part of the setup.
    const PreviewRange range = previewRange();
    kelm::RealPropertyPolicy preview;
    preview.knobMinimum = range.minimum;
    preview.knobRange = range.maximum - range.minimum;
    properties.addProperty(GaugeFunctionAccessor<double>(
                               this, [](const Gauge& g) { return barOf(g).previewValue(); },
                               [](Gauge& g, const double& v) { barOf(g).setPreviewValue(v); }),
                           preview, gaugeInputPreviewValueDescriptor());
}

void BarBaseGauge::initDefaults(const GaugeRect& rectangle)
{
    // The bar takes the rectangle it was drawn in, as it is: a bar a few pixels across
    // keeps them. The range follows the height the bar gets; a rectangle too low for five
    // whole segments keeps the range of a new gauge rather than an empty one.
    const int height = clampSize(rectangle.size).height;
    // Integer division: a height of 4 gives 0 and is skipped, while 52 gives End 52 and a segment
    // of 10, so 5.2 segments. The values are stored directly in one undo scope; going through the
    // setters would fit the segment size to half-changed ranges and notify in between.
    if (height / 5 > 0) {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        storeValue(m_start, 0.0);
        storeValue(m_end, static_cast<double>(height));
        storeValue(m_segment, static_cast<double>(height / 5));
    }
    Gauge::setRectangle(rectangle);
    setLineColour(CreationLine);
    setFillColour(CreationFill);
    setBackgroundColour(CreationFill);
}

// The page colour becomes both the value and the default. It overwrites the current colours, so it
// has to run before anything is read from the item, as load() does.
void BarBaseGauge::updateFromPage()
{
    Gauge::updateFromPage();
    const GaugePageDefaults& defaults = pageDefaults();
    m_line.value = m_line.defaultValue = defaults.line;
    m_background.value = m_background.defaultValue = defaults.background;
    m_fill.value = m_fill.defaultValue = defaults.fill;
}

// The members are filled first and the item is written last, so a gauge without an item ends up
// with the same values in memory. Name and type code go into the item before the placement, the
// range and colours after it.
void BarBaseGauge::add(const GaugeRect& rectangle)
{
    updateFromPage();
    m_start.value = 0.0;
    m_end.value = 10.0;
    m_segment.value = 1.0;
    m_separators.value = true;
    // The kind's short name made unique on the page, not the class title of the default name.
    uniqueName(baseName());
    // An absent type code compares unequal too, so it is inserted; a matching one is left
    // untouched.
    if (item()) {
        // The model's new items hold the code already.
        if (item()->storedValueTP<std::uint16_t>(VID_GAUGE) != typeCode())
            item()->insertValueT(VID_GAUGE, typeCode());
        item()->setString(VID_NAME, name());
    }
    place(rectangle);
    applyPosition();
    applySize();
    if (!item())
        return;
    // One scope around all the writes makes them a single undo step. Each value is stored even
    // where it equals the default, so the item then holds the full set.
    const kelm::SetupUndoScope scope = propertyUndoScope();
    // Colours the creation defaults set next are stored in their place now, not twice.
    const bool creating = model() != nullptr && model()->creationDefaultsFollow();
    // These three choices have to match the colours initDefaults() sets. If one differs, that
    // colour is stored twice again during creation.
    storeValue(m_line, creating ? CreationLine : m_line.value);
    storeValue(m_background, creating ? CreationFill : m_background.value);
    storeValue(m_fill, creating ? CreationFill : m_fill.value);
    storeValue(m_start, m_start.value);
    storeValue(m_end, m_end.value);
    storeValue(m_segment, m_segment.value);
    storeValue(m_separators, m_separators.value);
}

// Page defaults come first because they replace every colour. updateFromPage() is virtual, so a
// kind's own defaults are also in place before its load() continues. The smooth flag is missing
// here because isSmooth() reads it from the item, and the preview value because it is never
// stored.
void BarBaseGauge::load()
{
    updateFromPage();
    loadBase();
    loadValue(m_line);
    loadValue(m_background);
    loadValue(m_fill);
    loadValue(m_start);
    loadValue(m_end);
    loadValue(m_segment);
    loadValue(m_separators);
    loadValue(m_square);
    loadValue(m_flip);
    loadValue(m_fillFromCentre);
    loadValue(m_singleLine);
    loadValue(cornerRadius);
}

void BarBaseGauge::checkSetup(SetupCheckModel& checks)
{
    Gauge::checkSetup(checks);
    checkMissingInput(checks);
    const kelm::GuardedPtr<Channel> channel = input();
    // Without a channel there is no type to judge, and checkMissingInput() has already run.
    if (channel.get() == nullptr)
        return;
    // The type is judged on the primary channel behind the input, while the message names the
    // input channel the user picked.
    const kelm::GuardedPtr<SetupChannel> primary = channel->primaryChannel();
    if (primary.get() == nullptr || !primary->isTimeChannel())
        return;
    kelm::String message =
        kelm::translate(L"Incompatible channel: Bar gauge input \"%0\" is a time channel - a numeric value expected.")
            .arg(channel->displayName());
    // The lap time hint is appended to the same message, so one input yields one error.
    if (primary->isLapTimeChannel())
        message += kelm::translate(
            L"  For lap timing channels, using an intermediate channel will convert the time to seconds.");
    checks.addError(message, item());
}

void BarBaseGauge::setLineColour(GaugeColour colour)
{
    setValue(m_line, colour);
}

void BarBaseGauge::setBackgroundColour(GaugeColour colour)
{
    setValue(m_background, colour);
}

void BarBaseGauge::setFillColour(GaugeColour colour)
{
    setValue(m_fill, colour);
}

// Start wins over End. With a range of 0..10 and a segment of 1, setting Start to 12 moves End to
// 13; the range is then 1, so fitGraticuleSize() halves the segment to 0.5. All of it is one undo
// step.
void BarBaseGauge::setStartValue(double value)
{
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        storeValue(m_start, value);
        // Beyond 2^53 a unit no longer moves a double: then the next one up.
        if (value >= m_end.value)
            storeValue(m_end, std::max(value + 1.0, std::nextafter(value, std::numeric_limits<double>::infinity())));
        fitGraticuleSize();
    }
    notifyChanged();
}

// The mirror of setStartValue(): with Start at 0, an End of -3 moves Start to -4. Start is stored
// before End here, so the stored pair is not reversed between the two writes.
void BarBaseGauge::setEndValue(double value)
{
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        if (value <= m_start.value)
            storeValue(m_start, std::min(value - 1.0, std::nextafter(value, -std::numeric_limits<double>::infinity())));
        storeValue(m_end, value);
        fitGraticuleSize();
    }
    notifyChanged();
}

// Only too many segments are refused. A size larger than the range is accepted here, and it is the
// next change of Start or End that fits it. For 0..10, a size of 0.01 gives 1000 segments and
// passes, while 0.001 gives 10000 and throws.
void BarBaseGauge::setGraticuleSize(double value)
{
    // NaN is no size either.
    if (!(value > 0.0))
        throw kelm::PropertyError(kelm::translate(L"The graticule size must be greater than zero."));
    if ((m_end.value - m_start.value) / value > MaxSegments)
        throw kelm::PropertyError(kelm::translate(L"The graticule size is too small."));
    setValue(m_segment, value);
}

// A size that already gives 2 to 5000 segments stays as it is. A range of 10000 with size 1 would
// give 10000 segments, so the size becomes 2; a range of 1 with size 1 gives a single segment, so
// it becomes 0.5. A zero or negative size becomes a 5000th of the range. It runs inside the undo
// scope of the bound setters.
void BarBaseGauge::fitGraticuleSize()
{
    const double s = m_segment.value;
    const double r = m_end.value - m_start.value;
    double fitted = s;
    if (s <= 0.0 || r / s > MaxSegments)
        fitted = r / MaxSegments;
    else if (r / s < 2.0)
        fitted = r * 0.5;
    // A stored range the setters never make (empty, reversed, NaN) has no size to fit to.
    if (fitted == s || !(fitted > 0.0) || !std::isfinite(fitted))
        return;
    // r / (r / 5000) can come out a hair above 5000 (5005 does); the fitted size has to pass the
    // setter's own check, so it moves up by the last bits until it does.
    while (r / fitted > MaxSegments)
        fitted = std::nextafter(fitted, std::numeric_limits<double>::infinity());
    // Goes through the checking setter, which throws on a size that is still too small; the loop
    // above makes sure that cannot happen in the middle of a range edit.
    setGraticuleSize(fitted);
}

void BarBaseGauge::setSeparators(bool on)
{
    setValue(m_separators, on);
}

void BarBaseGauge::setSquareMode(bool on)
{
    setValue(m_square, on);
}

// Both flips share one stored byte, bit 0 for X and bit 1 for Y, so each setter has to keep the
// other's bit: with Y on (2), switching X on stores 3 and switching it off again stores 2.
void BarBaseGauge::setFlipX(bool on)
{
    const auto flags = static_cast<std::uint8_t>(on ? (m_flip.value | 1U) : (m_flip.value & ~1U));
    setValue(m_flip, flags);
}

void BarBaseGauge::setFlipY(bool on)
{
    const auto flags = static_cast<std::uint8_t>(on ? (m_flip.value | 2U) : (m_flip.value & ~2U));
    setValue(m_flip, flags);
}

// Off without an item or a stored flag; any nonzero byte counts as on. The id belongs to the kind,
// which may replace it through setSmoothValueId().
bool BarBaseGauge::isSmooth() const
{
    return item() && item()->storedValueTP<std::uint8_t>(m_smoothVid).value_or(0) != 0;
}

void BarBaseGauge::setSmooth(bool on)
{
    // An absent flag reads as off, so switching it off is no edit either.
    if (!item() || isSmooth() == on)
        return;
    setValueU8(m_smoothVid, on ? 1 : 0);
}

// The partner flag is cleared with storeValue() and not through its own setter, which would notify
// a second time. A partner that is already off is not written.
void BarBaseGauge::setFillFromCentre(bool on)
{
    if (on == m_fillFromCentre.value)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        storeValue(m_fillFromCentre, on);
        if (on && m_singleLine.value)
            storeValue(m_singleLine, false);
    }
    notifyChanged();
}

// Same pattern as setFillFromCentre() with the roles swapped; a change to one has to be made in
// both, or the two flags could be on together.
void BarBaseGauge::setSingleLineMode(bool on)
{
    if (on == m_singleLine.value)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        storeValue(m_singleLine, on);
        if (on && m_fillFromCentre.value)
            storeValue(m_fillFromCentre, false);
    }
    notifyChanged();
}

// The value is not clamped to previewRange(); values outside the range are left to the drawing
// code to handle.
void BarBaseGauge::setPreviewValue(double value)
{
    if (m_preview == value)
        return;
    m_preview = value;
    notifyChanged();
}

// The bounds are sorted, so a stored range with End below Start still gives a usable slider. The
// step is about a thousandth of the span as a power of ten: 0..10 gives 0.01, 0..5000 rounds log10
// up to 4 and gives 10, and an empty range gives 0.001.
BarBaseGauge::PreviewRange BarBaseGauge::previewRange() const
{
    PreviewRange range;
    range.minimum = std::min(m_start.value, m_end.value);
    range.maximum = std::max(m_start.value, m_end.value);
    const double span = range.maximum - range.minimum;
    // An empty or unreadable range still gets a step the slider can move by.
    const double k = span > 0.0 && std::isfinite(span) ? std::round(std::log10(span)) : 0.0;
    range.step = std::pow(10.0, k - 3.0);
    return range;
}
