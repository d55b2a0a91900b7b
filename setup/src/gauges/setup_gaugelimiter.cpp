/*
 * Implements the row of equal lights in both of its kinds, with the width always derived as (side
 * + Gap) * count - Gap from the light side and the active count. Construction and setGaugeType
 * both go through applyGaugeType, which rewrites the stored item until it holds the values of just
 * the current kind. Setters limit side or count to the display first, then store, call
 * updateLayout to rebuild the width, and notify. Loading fills the same members but bounds the
 * geometry in memory, without writing. Drawing and the property rows read those members through
 * the gauge's own getters.
 */
#include "gauges/setup_gaugelimiter.h"

#include "channels/setup_inputchannelpolicy.h"
#include "document/setup_checkmodel.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_valuepolicies.h"
#include "xml/kelm_helpid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

// Joins a category with the help entry found under id. The descriptor functions below each keep
// the result in a function-local static, so the lookup happens at the first call and every gauge
// shares that one descriptor.
std::shared_ptr<PropInfo> limiterDescriptor(const PropertyCategoryInfo& category, const char* id)
{
    return makePropInfo(category, kelm::findHelpEntry(id), 0);
}

std::shared_ptr<PropInfo> circularDescriptor()
{
    static const std::shared_ptr<PropInfo> info = limiterDescriptor(appearanceCategory(), "gauge/Limiter/circularLights");
    return info;
}

std::shared_ptr<PropInfo> mirrorDescriptor()
{
    static const std::shared_ptr<PropInfo> info = limiterDescriptor(dataCategory(), "gauge/Limiter/mirrorHwLEDs");
    return info;
}

std::shared_ptr<PropInfo> lightCountDescriptor()
{
    static const std::shared_ptr<PropInfo> info = limiterDescriptor(dataCategory(), "gauge/Limiter/lightCount");
    return info;
}

std::shared_ptr<PropInfo> startDescriptor()
{
    static const std::shared_ptr<PropInfo> info = limiterDescriptor(dataCategory(), "gauge/Limiter/start");
    return info;
}

std::shared_ptr<PropInfo> endDescriptor()
{
    static const std::shared_ptr<PropInfo> info = limiterDescriptor(dataCategory(), "gauge/Limiter/end");
    return info;
}

std::shared_ptr<PropInfo> incrementDescriptor()
{
    static const std::shared_ptr<PropInfo> info = limiterDescriptor(dataCategory(), "gauge/Limiter/increment");
    return info;
}

std::shared_ptr<PropInfo> hideAboveDescriptor()
{
    static const std::shared_ptr<PropInfo> info = limiterDescriptor(dataCategory(), "gauge/Limiter/hideAboveValue");
    return info;
}

std::shared_ptr<PropInfo> hideBelowDescriptor()
{
    static const std::shared_ptr<PropInfo> info = limiterDescriptor(dataCategory(), "gauge/Limiter/hideBelowValue");
    return info;
}

std::shared_ptr<PropInfo> breakpointsDescriptor()
{
    static const std::shared_ptr<PropInfo> info = limiterDescriptor(dataCategory(), "gauge/Limiter/limiterBreakpoints");
    return info;
}

std::shared_ptr<PropInfo> cycleTimeDescriptor()
{
    static const std::shared_ptr<PropInfo> info = limiterDescriptor(dataCategory(), "gauge/Limiter/priorityGroupCycleTime");
    return info;
}

std::shared_ptr<PropInfo> ledRulesDescriptor()
{
    static const std::shared_ptr<PropInfo> info = limiterDescriptor(dataCategory(), "gauge/Limiter/ledRules");
    return info;
}


// A count of lights: the low byte, never 0.
std::uint16_t adjustLightCount(std::uint16_t v)
{
    // Masking comes before the zero test, so 300 gives 44, while 256 has a low byte of 0 and gives
    // 1.
    const std::uint16_t low = v & 0xFF;
    return low == 0 ? 1 : low;
}

// Unlike the light count, this clamps instead of masking: 0 gives 1 and 40 gives 32.
std::uint8_t adjustSegmentCount(std::uint8_t v)
{
    return std::clamp<std::uint8_t>(v, 1, LimiterGauge::MaxLedSegments);
}

// The cast is unchecked. It holds because the property accessors below are built with this, which
// is a LimiterGauge; do not pass a gauge from elsewhere.
LimiterGauge& limiterOf(Gauge& g)
{
    return static_cast<LimiterGauge&>(g);
}

const LimiterGauge& limiterOf(const Gauge& g)
{
    return static_cast<const LimiterGauge&>(g);
}

// Scales the colour channels toward black by b but moves alpha toward 255, so a dimmed light
// becomes darker and more opaque. With b = 0.5 a channel of 51 becomes 25, alpha 55 becomes 155,
// and alpha 255 stays 255.
GaugeColour dimmed(GaugeColour c, double b)
{
    const auto channel = [b](std::uint8_t v) { return static_cast<std::uint8_t>(std::trunc(v * b)); };
    const double alpha = std::trunc((static_cast<double>(c.alpha) - 255.0) * b + 255.0);
    return GaugeColour{channel(c.red), channel(c.green), channel(c.blue), static_cast<std::uint8_t>(alpha)};
}

// The colours the creation defaults give a new limiter.
constexpr GaugeColour CreationLine{0x33, 0x33, 0x33, 0xFF};
constexpr GaugeColour CreationFill{0x33, 0xDD, 0x33, 0xFF};

} // namespace

// A null group gives an empty text, so the row can be shown when there is no rules group.
kelm::String LEDRuleGroupsPropertyPolicy::textOf(const Value& group) const
{
    return group ? group->getString(VID_NAME) : kelm::String();
}

LimiterGauge::LimiterGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode) : Gauge(model, item, typeCode)
{
    if (typeCode != LimiterCode && typeCode != LedCode)
        throw kelm::Exception(kelm::String(L"LimiterGauge: Invalid gauge type %1").arg(typeCode));
    // Both adjusters must be set before applyGaugeType, which calls adjusted() on whichever count
    // it has to derive.
    m_lightCount.adjust = &adjustLightCount;
    m_segmentCount.adjust = &adjustSegmentCount;
    setSingleSize(true, true);
    applyGaugeType(true);
}

LimiterGauge::~LimiterGauge() = default;

// Works from typeCode(), so the new code must be set before the call. Each write is guarded by a
// test of what the item holds or applies to the kind-specific values alone, and existing rules and
// counts are kept. Without an item there is nothing to rewrite.
void LimiterGauge::applyGaugeType(bool construction)
{
    if (!item())
        return;
    // Sends one change down either path: through writeAtConstruction while the gauge is being
    // made, directly to the item on a later switch. New writes in this method should use it too.
    const auto write = [this, construction](const std::function<void(SetupItem&)>& change) {
        if (construction)
            writeAtConstruction(change);
        else
            change(*item());
    };
    const std::uint16_t code = typeCode();
    if (item()->storedValueTP<std::uint16_t>(VID_GAUGE) != code)
        write([code](SetupItem& target) { target.insertValueT(VID_GAUGE, code); });
    // The LED kind drops the limiter's thresholds, hide values and mirror flag. VID_COUNT is left
    // out of this list because the segment count below may still be taken from it.
    if (code == LedCode) {
        write([](SetupItem& target) {
            for (const std::uint16_t vid : {VID_HIDE_ABOVE_VALUE, VID_HIDE_BELOW_VALUE, VID_LIMITER_START,
                                            VID_LIMITER_OFFSET, VID_MIRROR_HW_LEDS})
                target.deleteValue(vid);
        });
        // Only an item with no LED group gets the starting group "Rules" with its one rule "Main";
        // rules that exist are left as they are.
        if (item()->childCount(TID_LED_GROUP) == 0) {
            write([](SetupItem& target) {
                const ItemPtr group = target.insertChild(TID_LED_GROUP, -1);
                if (!group)
                    return;
                group->setString(VID_NAME, kelm::String(L"Rules"));
                const ItemPtr rule = group->insertChild(TID_LED_RULE, -1);
                if (rule)
                    rule->setString(VID_NAME, kelm::String(L"Main"));
            });
        }
        // A stored segment count wins. Otherwise the light count carries over on a switch, limited
        // to 32: 12 lights become 12 segments, 200 become 32. The count is read before VID_COUNT
        // is deleted, and the member is set along with the item so the two agree.
        if (!item()->hasValue(VID_SEGMENT)) {
            const std::uint8_t from = item()->hasValue(VID_COUNT) ? static_cast<std::uint8_t>(m_lightCount.value & 0xFF)
                                                                  : m_segmentCount.defaultValue;
            m_segmentCount.value = m_segmentCount.adjusted(from);
            const std::uint8_t segments = m_segmentCount.value;
            write([segments](SetupItem& target) {
                target.insertValueT(VID_SEGMENT, segments);
                target.deleteValue(VID_COUNT);
            });
        }
    } else {
        // The test up front avoids a write when the item carries nothing of the LED kind. Removing
        // the groups discards their rules, so switching back to LED starts with the default rule
        // again.
        if (item()->childCount(TID_LED_GROUP) != 0 || item()->childCount(TID_GROUP) != 0 ||
            item()->hasValue(VID_MILLISECS)) {
            write([](SetupItem& target) {
                for (const std::uint16_t tid : {TID_LED_GROUP, TID_GROUP}) {
                    if (target.childCount(tid) == 0)
                        continue;
                    if (const kelm::RCPtr<SetupGroup> group = target.childGroup(tid, false))
                        group->removeAll();
                }
                target.deleteValue(VID_MILLISECS);
            });
        }
        // The mirror of the LED case: 10 segments become 10 lights, and with neither count stored
        // the default of 5 is used. VID_SEGMENT goes away here, so a later switch to LED derives
        // it afresh.
        if (!item()->hasValue(VID_COUNT)) {
            const std::uint16_t from = item()->hasValue(VID_SEGMENT) ? m_segmentCount.value : m_lightCount.defaultValue;
            m_lightCount.value = m_lightCount.adjusted(from);
            const std::uint16_t lights = m_lightCount.value;
            write([lights](SetupItem& target) {
                target.insertValueT(VID_COUNT, lights);
                target.deleteValue(VID_SEGMENT);
            });
        }
    }
    // The name follows the kind, but a gauge being made has not loaded its name yet.
    if (!construction)
        updateName();
}

// Answered from the current type code rather than fixed at construction, so the id changes with
// setGaugeType; the icon names below follow the same rule.
kelm::String LimiterGauge::classId() const
{
    return kelm::String(isLed() ? L"gaugeClass/OnScreenLED" : L"gaugeClass/Limiter");
}

kelm::String LimiterGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(isLed() ? L"gauge-onscreen-led" : L"gauge-limiter") + suffix + kelm::String(L".png");
}

kelm::String LimiterGauge::svgIcon() const
{
    return kelm::String(isLed() ? L"gauge-onscreen-led.svg" : L"gauge-limiter.svg");
}

GaugeSize LimiterGauge::defaultSize() const
{
    // Matches the default limiter of five lights with side 30: (30 + 3) * 5 - 3 = 162.
    return {162, 30};
}

kelm::String LimiterGauge::description() const
{
    // An LED gauge has no input to describe, since setGaugeType clears it, so it shows a fixed
    // text.
    return isLed() ? kelm::translate(L"Rule Based") : inputDescription();
}

// Picks the count that belongs to the kind and adjusts it again on reading. The result is
// therefore at least 1 whatever the member holds, and setWidth and initDefaults divide by it
// without a test of their own.
std::uint8_t LimiterGauge::activeLightCount() const
{
    if (isLed())
        return adjustSegmentCount(m_segmentCount.value);
    return static_cast<std::uint8_t>(adjustLightCount(m_lightCount.value));
}

// Divides the display width less one gap among the lights, then takes the gap off each share. For
// a width of 800 and 10 lights, 797 / 10 = 79 gives a side of 76 and a row of 787. The result is
// never below 1, which is a floor and not a promise: very many lights can be too wide even at side
// 1.
std::uint16_t LimiterGauge::maxLightSize(int count) const
{
    const int width = static_cast<int>(displayDefinition().width);
    const int c = count <= 0 ? 1 : count;
    const int q = (width - Gap) / c;
    return q <= 4 ? 1 : static_cast<std::uint16_t>(q - Gap);
}

int LimiterGauge::lightsThatFit(int side) const
{
    const int width = static_cast<int>(displayDefinition().width);
    // The last light needs no gap after it, so one gap is added to the width before dividing: 803
    // / 33 = 24 lights of side 30 on a width of 800. The result is 0 when the side exceeds the
    // display width, and callers must handle that.
    return (width + Gap) / (std::max(side, 1) + Gap);
}

// Call this after any change of height or count, as the width follows from those two. The height
// is kept, raised to 1 if needed, and any earlier width is overwritten.
void LimiterGauge::updateLayout()
{
    const int n = activeLightCount();
    const int side = std::max(size().height, 1);
    setSizeQuietly((side + Gap) * n - Gap, side);
    recomputeSingleSize();
    // A load derives the width without writing.
    if (isLoading())
        return;
    saveSizeIfChanged();
    applyPosition();
}

void LimiterGauge::setHeight(int h)
{
    // The limit depends on the current count, so the same height may be accepted with few lights
    // and cut with many.
    const int m = maxLightSize(activeLightCount());
    if (h > m)
        h = m;
    // Compared after the cut, so dragging beyond the limit again changes nothing and sends no
    // notification.
    if (h < 1 || h == size().height)
        return;
    Gauge::setHeight(h);
    updateLayout();
    notifyChanged();
}

void LimiterGauge::setRectangle(const GaugeRect& rectangle)
{
    GaugeRect r = rectangle;
    // The height is cut before the base class sees the rectangle, so the base works with a side
    // whose row can fit the display.
    r.size.height = std::min<int>(r.size.height, maxLightSize(activeLightCount()));
    Gauge::setRectangle(r);
}

// A width is turned into the largest side whose row does not exceed it, and setHeight does the
// rest. For 5 lights and a width of 100, 103 / 5 - 3 = 17, and the resulting row is 97 wide.
void LimiterGauge::setWidth(int w)
{
    if (w <= 0)
        return;
    const unsigned q = (static_cast<unsigned>(w) + Gap) / activeLightCount();
    // The arithmetic is unsigned, so a share smaller than the gap must be caught here; the
    // subtraction would otherwise wrap to a huge side. A side of 0 leaves the gauge unchanged.
    const unsigned side = q >= Gap ? q - Gap : 0;
    if (side == 0)
        return;
    setHeight(static_cast<int>(std::min<unsigned>(side, std::numeric_limits<std::int16_t>::max())));
}

// Limits the count to what fits at the present side, so a tall row accepts fewer lights than asked
// for. A limiter keeps its start and end and spreads the thresholds anew between them.
void LimiterGauge::setLightCount(std::uint8_t v)
{
    const int cap = lightsThatFit(size().height);
    v = static_cast<std::uint8_t>(std::min<int>(v, cap));
    // Covers both a request for 0 and a side too wide for the display, where the cap itself is 0.
    if (v == 0)
        v = 1;
    if (isLed()) {
        v = std::min(v, MaxLedSegments);
        if (v == m_segmentCount.value)
            return;
        {
            // The inner block ends the undo scope before notifyChanged, so the count and the new
            // layout are one undo step and are complete when the notification goes out.
            const kelm::SetupUndoScope scope(setup(), kelm::translate(L"Set Limiter Gauge Count"));
            storeValue(m_segmentCount, v);
            updateLayout();
        }
        notifyChanged();
        return;
    }
    if (v == m_lightCount.value)
        return;
    {
        const kelm::SetupUndoScope scope(setup(), kelm::translate(L"Set Limiter Gauge Count"));
        // Must be read before the count is stored, because endValue is computed from the count.
        // With start 0, increment 5 and 5 lights the end is 20; going to 3 lights then gives an
        // increment of 10 instead of moving the end to 10.
        const double end = endValue();
        storeValue(m_lightCount, v);
        // One light has no step, so the division is skipped and the increment stays as it was.
        if (v > 1)
            setIncrement((end - start()) / (v - 1));
        updateLayout();
    }
    notifyChanged();
}

// The threshold of the last light, derived and not stored: start 0, increment 5 and 5 lights give
// 20. Changing the start therefore shifts the end by the same amount.
double LimiterGauge::endValue() const
{
    return start() + (activeLightCount() - 1) * increment();
}

void LimiterGauge::setStart(double value)
{
    setValue(m_start, value);
}

void LimiterGauge::setIncrement(double value)
{
    setValue(m_increment, value);
}

// Stores the end as an increment: with start 0 and 5 lights, an end of 100 gives an increment of
// 25. A single light has its end at its start, so the call does nothing.
void LimiterGauge::setEndValue(double end)
{
    const int n = activeLightCount();
    if (n <= 1)
        return;
    setIncrement((end - start()) / (n - 1));
}

// The preview lives in this member alone. Nothing is written to the item, which is why its
// property row has no undo policy.
void LimiterGauge::setPreviewValue(double value)
{
    if (m_preview == value)
        return;
    m_preview = value;
    notifyChanged();
}

// Two results must be told apart: NaN means the item has no such value, while a value that is
// there but cannot be read as a double counts as 0.
double LimiterGauge::hideValue(std::uint16_t vid) const
{
    if (!item() || !item()->hasValue(vid))
        return std::numeric_limits<double>::quiet_NaN();
    double v = 0.0;
    try {
        if (!item()->getValueTP(vid, v))
            return 0.0;
    } catch (const std::exception&) {
        // A value of another width.
        return 0.0;
    }
    return v;
}

double LimiterGauge::hideAboveValue() const
{
    return hideValue(VID_HIDE_ABOVE_VALUE);
}

double LimiterGauge::hideBelowValue() const
{
    return hideValue(VID_HIDE_BELOW_VALUE);
}

void LimiterGauge::setHideValue(std::uint16_t vid, double value)
{
    if (!item())
        return;
    const double current = hideValue(vid);
    // NaN never equals itself, so clearing is tested by whether the value exists. When the value
    // is unset, current is NaN and a real number always differs from it.
    if (std::isnan(value) ? !item()->hasValue(vid) : current == value)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        if (std::isnan(value))
            item()->deleteValue(vid);
        else
            item()->insertValueT(vid, value);
    }
    notifyChanged();
}

void LimiterGauge::setHideAboveValue(double value)
{
    setHideValue(VID_HIDE_ABOVE_VALUE, value);
}

void LimiterGauge::setHideBelowValue(double value)
{
    setHideValue(VID_HIDE_BELOW_VALUE, value);
}

kelm::String LimiterGauge::breakpointsText() const
{
    if (isLed())
        return kelm::translate(L"Not applicable for On-Screen LED gauge.");
    kelm::String text;
    const int n = activeLightCount();
    // Uses the same threshold as lightColour, with lights numbered from 1 in the text: start 0 and
    // increment 5 give 0 for L1, 5 for L2 and 10 for L3.
    for (int i = 0; i < n; ++i)
        text += kelm::String(L"L%0: v >= %1\n").arg(i + 1).arg(kelm::String::number(i * increment() + start()));
    return text;
}

// Colours for the preview. Lights driven by rules or mirroring the hardware LEDs have no threshold
// to test, so they cycle red, green and blue by index. For the others, start 0, increment 5 and
// preview 12 light indexes 0 to 2 and leave index 3, at 15, in the background colour.
GaugeColour LimiterGauge::lightColour(int index) const
{
    if (mirrorHwLeds() || isLed()) {
        switch (index % 3) {
        case 0:
            return GaugeColour{0xFF, 0, 0, 0xFF};
        case 1:
            return GaugeColour{0, 0xFF, 0, 0xFF};
        default:
            return GaugeColour{0, 0, 0xFF, 0xFF};
        }
    }
    return m_preview >= start() + index * increment() ? fillColour() : backgroundColour();
}

// Only the first LED group is used; without an item, the result is null.
LimiterGauge::ItemPtr LimiterGauge::ledRulesGroup() const
{
    return item() ? item()->childAt(TID_LED_GROUP, 0) : ItemPtr();
}

// The current code and codes of other gauge kinds are ignored without an error, unlike in the
// constructor. The whole switch, with its removed values and cleared input, is one undo step.
void LimiterGauge::setGaugeType(std::uint16_t code)
{
    if (code == typeCode() || (code != LimiterCode && code != LedCode))
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        // Comes first because applyGaugeType, isLed and the active count all read the type code.
        setTypeCode(code);
        if (code == LedCode && item()) {
            // The chain is looked up by the reference id of the input, so it is cleared while that
            // input is still set.
            inputChain(inputReferenceId()).clear();
            Gauge::setInput({});
        }
        applyGaugeType(false);
        updateLayout();
    }
    // The other kind has other rows.
    if (model() != nullptr)
        model()->queueRefresh(*this, GaugeModel::RebuildProperties);
    notifyChanged();
}

// The rows depend on the kind and on what the display supports, so a change of kind needs them
// rebuilt, as setGaugeType requests. Limiter rows end with the return below; what follows it is
// for the LED kind.
void LimiterGauge::defineProperties(kelm::Properties& properties)
{
    using C = kelm::GuardedPtr<Channel>;
    using Col = GaugeColour;
    const DisplayDefinition& display = displayDefinition();
    const bool limiter = !isLed();
    if (display.hasOnScreenLedGauge) {
        kelm::ChoicePolicy<std::uint16_t> kinds;
        kinds.entries = {{kelm::translate(L"Limiter"), LimiterCode}, {kelm::translate(L"On-Screen LED"), LedCode}};
        kinds.defaultValue = LimiterCode;
        properties.addProperty(
            GaugeFunctionAccessor<std::uint16_t>(this, [](const Gauge& g) { return g.typeCode(); },
                                                 [](Gauge& g, const std::uint16_t& v) { limiterOf(g).setGaugeType(v); }),
            undoablePolicy(std::move(kinds)), gaugeGaugeTypeDescriptor());
    }
    defineNameProperties(properties);
    if (limiter) {
        InputChannelPolicy channels;
        channels.setup = &setup();
        channels.filter = ChannelFilterFlag::NumericOutput;
        properties.addProperty(GaugeFunctionAccessor<C>(this, [](const Gauge& g) { return g.input(); },
                                                        [](Gauge& g, const C& v) { g.setInput(v); }),
                               kelm::UndoPropertyPolicy<InputChannelPolicy>(channels), gaugeInputDescriptor());
        defineInputFilterProperty(properties);
        kelm::RealPropertyPolicy preview;
        // The slider runs over the thresholds, reversed for a falling ladder.
        double low = start();
        double high = activeLightCount() * increment();
        if (increment() < 0)
            std::swap(low, high);
        preview.knobMinimum = low;
        preview.knobRange = high - low;
        properties.addProperty(
            GaugeFunctionAccessor<double>(this, [](const Gauge& g) { return limiterOf(g).previewValue(); },
                                          [](Gauge& g, const double& v) { limiterOf(g).setPreviewValue(v); }),
            preview, gaugeInputPreviewValueDescriptor());
    }
    definePositionProperties(properties);
    defineHeightProperty(properties);
    defineVisibilityProperties(properties);
    const auto colourRow = [&](auto get, auto set, std::shared_ptr<PropInfo> descriptor) {
        properties.addProperty(GaugeFunctionAccessor<Col>(this, get, set),
                               kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), std::move(descriptor));
    };
    colourRow([](const Gauge& g) { return limiterOf(g).lineColour(); },
              [](Gauge& g, const Col& v) { limiterOf(g).setLineColour(v); }, gaugeLineColourDescriptor());
    colourRow([](const Gauge& g) { return limiterOf(g).backgroundColour(); },
              [](Gauge& g, const Col& v) { limiterOf(g).setBackgroundColour(v); }, gaugeBackgroundColourDescriptor());
    colourRow([](const Gauge& g) { return limiterOf(g).fillColour(); },
              [](Gauge& g, const Col& v) { limiterOf(g).setFillColour(v); }, gaugeFillColourDescriptor());
    defineAntiAliasProperty(properties);
    properties.addProperty(
        GaugeFunctionAccessor<bool>(this, [](const Gauge& g) { return limiterOf(g).circularLights(); },
                                    [](Gauge& g, const bool& v) { limiterOf(g).setCircularLights(v); }),
        kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>(), circularDescriptor());
    if (limiter && display.hasMirrorHwLeds) {
        properties.addProperty(
            GaugeFunctionAccessor<bool>(this, [](const Gauge& g) { return limiterOf(g).mirrorHwLeds(); },
                                        [](Gauge& g, const bool& v) { limiterOf(g).setMirrorHwLeds(v); }),
            kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>(), mirrorDescriptor());
    }
    kelm::BoundedIntPolicy<std::uint8_t> count;
    // These bounds are those of the type. setLightCount narrows the number further, to the lights
    // that fit and to 32 segments for an LED gauge, so the row may show less than was typed.
    count.minimum = 1;
    count.maximum = 255;
    properties.addProperty(
        GaugeFunctionAccessor<std::uint8_t>(this, [](const Gauge& g) { return limiterOf(g).activeLightCount(); },
                                            [](Gauge& g, const std::uint8_t& v) { limiterOf(g).setLightCount(v); }),
        kelm::UndoPropertyPolicy<kelm::BoundedIntPolicy<std::uint8_t>>(count), lightCountDescriptor());
    if (limiter) {
        // allowEmpty is set for the two hide values only, where an unset value is a valid state;
        // start, end and increment must have a number.
        const auto realRow = [&](auto get, auto set, std::shared_ptr<PropInfo> descriptor, bool allowEmpty) {
            kelm::RealPropertyPolicy real;
            real.allowEmpty = allowEmpty;
            properties.addProperty(GaugeFunctionAccessor<double>(this, get, set),
                                   kelm::UndoPropertyPolicy<kelm::RealPropertyPolicy>(real), std::move(descriptor));
        };
        realRow([](const Gauge& g) { return limiterOf(g).start(); },
                [](Gauge& g, const double& v) { limiterOf(g).setStart(v); }, startDescriptor(), false);
        realRow([](const Gauge& g) { return limiterOf(g).endValue(); },
                [](Gauge& g, const double& v) { limiterOf(g).setEndValue(v); }, endDescriptor(), false);
        realRow([](const Gauge& g) { return limiterOf(g).increment(); },
                [](Gauge& g, const double& v) { limiterOf(g).setIncrement(v); }, incrementDescriptor(), false);
        if (display.hasLimiterHideValues) {
            realRow([](const Gauge& g) { return limiterOf(g).hideAboveValue(); },
                    [](Gauge& g, const double& v) { limiterOf(g).setHideAboveValue(v); }, hideAboveDescriptor(), true);
            realRow([](const Gauge& g) { return limiterOf(g).hideBelowValue(); },
                    [](Gauge& g, const double& v) { limiterOf(g).setHideBelowValue(v); }, hideBelowDescriptor(), true);
        }
        kelm::LongStringPropertyPolicy text;
        text.readOnly = true;
        text.lines = 10;
        properties.addProperty(
            GaugeFunctionReader<kelm::String>(this, [](const Gauge& g) { return limiterOf(g).breakpointsText(); }),
            text, breakpointsDescriptor());
        return;
    }
    kelm::BoundedIntPolicy<std::uint16_t> millis;
    millis.minimum = 0;
    millis.maximum = 65535;
    addVidProperty(properties, priorityGroupCycleTime, millis, cycleTimeDescriptor());
    const ItemPtr rules = ledRulesGroup();
    // The row is offered only while the group is attached; the reader fetches the group afresh
    // each time instead of holding this pointer.
    if (rules && rules->isAttached()) {
        properties.addProperty(GaugeFunctionReader<ItemPtr>(this, [](const Gauge& g) { return limiterOf(g).ledRulesGroup(); }),
                               LEDRuleGroupsPropertyPolicy(), ledRulesDescriptor());
    }
}

void LimiterGauge::initDefaults(const GaugeRect& rectangle)
{
    // An LED row is sized for its own segments, so that it stays inside the rectangle drawn.
    if (isLed())
        setLightCount(m_segmentCount.value);
    else
        setValue(m_lightCount, std::uint16_t{3});
    // The largest row of square lights the rectangle holds, at its corner: the lights take
    // its height unless its width leaves them less.
    const int n = activeLightCount();
    // For 3 lights in a 200 by 50 rectangle, the width allows 203 / 3 - 3 = 64 and the height 50,
    // so the side is 50 and the row 156 wide. A tiny rectangle still gives a side of 1.
    const int side = std::max(std::min(rectangle.size.height, (rectangle.size.width + Gap) / n - Gap), 1);
    setRectangle({rectangle.position, {(side + Gap) * n - Gap, side}});
    setLineColour(CreationLine);
    setFillColour(CreationFill);
    setBackgroundColour(CreationFill);
}

void LimiterGauge::draw(GaugeRenderer& renderer)
{
    double b = 1.0;
    if (!isLed() && !mirrorHwLeds()) {
        const double above = hideAboveValue();
        const double below = hideBelowValue();
        // Passing a hide value shows here as half brightness, so the gauge stays visible while it
        // is edited. The comparisons are strict: a preview equal to the limit is drawn at full
        // brightness.
        if ((!std::isnan(above) && above < m_preview) || (!std::isnan(below) && below > m_preview))
            b = 0.5;
    }
    const int n = activeLightCount();
    const int side = std::max(size().height, 1);
    for (int i = 0; i < n; ++i) {
        GaugeColour line = lineColour();
        GaugeColour fill = lightColour(i);
        if (b < 1.0) {
            line = dimmed(line, b);
            fill = dimmed(fill, b);
        }
        renderer.setLineColour(line, 1.0);
        renderer.setFillColour(fill);
        const int left = i * (side + Gap);
        if (circularLights()) {
            renderer.drawFramedEllipse(wxRect(left, 0, side, side));
        } else {
            // The display's lamp: corners inclusive, one pixel more than the side each way.
            renderer.displayRectangle({left, 0}, {left + side, side}, line, fill);
        }
    }
}

void LimiterGauge::checkSetup(SetupCheckModel& checks)
{
    Gauge::checkSetup(checks);
    // An LED gauge is driven by its rules, so having no input is not reported for it.
    if (!isLed())
        checkMissingInput(checks);
}

// Replaces the current colours as well as their defaults, in memory. Call it before stored colours
// are loaded, as load does, or they are overwritten by those of the page.
void LimiterGauge::updateFromPage()
{
    Gauge::updateFromPage();
    const GaugePageDefaults& defaults = pageDefaults();
    m_line.defaultValue = defaults.line;
    m_line.value = m_line.adjusted(defaults.line);
    m_background.defaultValue = defaults.background;
    m_background.value = m_background.adjusted(defaults.background);
    m_fill.defaultValue = defaults.fill;
    m_fill.value = m_fill.adjusted(defaults.fill);
}

void LimiterGauge::boundLoadedGeometry()
{
    // A side wider than the display fits no light; it is read as 1, in memory only.
    int side = size().height;
    if (side < 1 || lightsThatFit(side) == 0)
        side = 1;
    const int n = activeLightCount();
    // The width is worked out from the loaded count and side, so this must run after both are
    // loaded; a stored width that disagrees has no effect.
    setSizeQuietly((side + Gap) * n - Gap, side);
    recomputeSingleSize();
}

void LimiterGauge::load()
{
    updateFromPage();
    loadBase();
    loadValue(m_line);
    loadValue(m_background);
    loadValue(m_fill);
    loadValue(m_circular);
    // Only the values of the current kind are read, matching what applyGaugeType leaves in the
    // item.
    if (isLed()) {
        loadValue(m_segmentCount);
        loadValue(priorityGroupCycleTime);
    } else {
        loadValue(m_lightCount);
        loadValue(m_mirror);
        loadValue(m_start);
        loadValue(m_increment);
    }
    boundLoadedGeometry();
}

void LimiterGauge::add(const GaugeRect& rectangle)
{
    updateFromPage();
    addBase();
    setPosition(rectangle.position);
    // The height is limited for the count in force now; updateLayout then replaces the width given
    // here with that of the row.
    setSize(rectangle.size.width, std::min<int>(rectangle.size.height, maxLightSize(activeLightCount())));
    updateLayout();
    applyPosition();
    const kelm::SetupUndoScope scope = propertyUndoScope();
    // Colours the creation defaults set next are stored in their place now, not twice.
    const bool creating = model() != nullptr && model()->creationDefaultsFollow();
    storeValue(m_line, creating ? CreationLine : m_line.value);
    storeValue(m_fill, creating ? CreationFill : m_fill.value);
    storeValue(m_background, creating ? CreationFill : m_background.value);
    // Storing a property's own value puts the current default into the new item explicitly. Only
    // the values of the current kind are written, so the item does not gain entries that
    // applyGaugeType would remove.
    storeValue(m_circular, m_circular.value);
    if (isLed()) {
        storeValue(m_segmentCount, m_segmentCount.value);
        storeValue(priorityGroupCycleTime, priorityGroupCycleTime.value);
    } else {
        storeValue(m_lightCount, m_lightCount.value);
        storeValue(m_mirror, m_mirror.value);
        storeValue(m_start, m_start.value);
        storeValue(m_increment, m_increment.value);
    }
}
