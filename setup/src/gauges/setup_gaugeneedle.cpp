/*
 * Implements a gauge of two kinds, a needle or an arc band, that shows a preview value along a
 * sweep of angles. Both kinds share one set of fields: length is the outer radius, centreOffset
 * the inner one, and the kind selects the property rows, the fitting and the drawing. Values reach
 * the item through add and come back through load, which also follows a changed kind and may refit
 * the geometry. Drawing turns the preview into radians through needleValueAngle. Changes of type
 * or thickness write the item inside an undo scope and notify after it has closed.
 */
#include "gauges/setup_gaugeneedle.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_inputchannelpolicy.h"
#include "document/setup_checkmodel.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "graphics/setup_rgb565.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_undohandler.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"
#include "xml/kelm_helpid.h"

#include <agg_arc.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>

namespace {

// Keeps the outer radius between 2 and 10000, so 0 becomes 2 and 20000 becomes 10000.
std::int16_t limitLength(std::int16_t v)
{
    return std::clamp<std::int16_t>(v, 2, 10000);
}

std::uint16_t limitWidth(std::uint16_t v)
{
    return std::clamp<std::uint16_t>(v, 2, 10000);
}

// Caps rather than wraps: 400 becomes 360, not 40. 360 itself stays, so a sweep from 0 to 360
// remains a full turn instead of collapsing to nothing.
std::uint16_t limitAngle(std::uint16_t v)
{
    return std::min<std::uint16_t>(v, 360);
}

// An exact comparison without tolerance. NaN differs from itself, so setting a NaN preview again
// still counts as a change.
bool sameValue(double a, double b)
{
    return a == b;
}

std::shared_ptr<PropInfo> descriptor(const PropertyCategoryInfo& category, const char* id)
{
    return makePropInfo(category, kelm::findHelpEntry(id), 0);
}

// The rows of each kind, made once for the process.
struct KindDescriptors
{
    // The descriptor functions fill this struct by position, so the field order here must match
    // both of their lists. A field the kind has no row for is null: baseWidth and drawCentre for
    // the arc, thickness for the needle. A new field needs an entry in both lists.
    std::shared_ptr<PropInfo> autoSize;
    std::shared_ptr<PropInfo> centreX;
    std::shared_ptr<PropInfo> centreY;
    std::shared_ptr<PropInfo> outer;
    std::shared_ptr<PropInfo> inner;
    std::shared_ptr<PropInfo> thickness;
    std::shared_ptr<PropInfo> startAngle;
    std::shared_ptr<PropInfo> endAngle;
    std::shared_ptr<PropInfo> baseWidth;
    std::shared_ptr<PropInfo> drawCentre;
};

const KindDescriptors& arcDescriptors()
{
    static const KindDescriptors d{descriptor(arcCategory(), "gauge/Arc/autoSize"),
                                   descriptor(arcCategory(), "gauge/Arc/centreX"),
                                   descriptor(arcCategory(), "gauge/Arc/centreY"),
                                   descriptor(arcCategory(), "gauge/Arc/outerRadius"),
                                   descriptor(arcCategory(), "gauge/Arc/innerRadius"),
                                   descriptor(arcCategory(), "gauge/Arc/thickness"),
                                   descriptor(arcCategory(), "gauge/Arc/startAngle"),
                                   descriptor(arcCategory(), "gauge/Arc/endAngle"),
                                   nullptr,
                                   nullptr};
    return d;
}

const KindDescriptors& needleDescriptors()
{
    static const KindDescriptors d{descriptor(needleCategory(), "gauge/Needle/autoSize"),
                                   descriptor(needleCategory(), "gauge/Needle/centreX"),
                                   descriptor(needleCategory(), "gauge/Needle/centreY"),
                                   descriptor(needleCategory(), "gauge/Needle/needleLength"),
                                   descriptor(needleCategory(), "gauge/Needle/centreOffset"),
                                   nullptr,
                                   descriptor(needleCategory(), "gauge/Needle/startAngle"),
                                   descriptor(needleCategory(), "gauge/Needle/endAngle"),
                                   descriptor(needleCategory(), "gauge/Needle/baseWidth"),
                                   descriptor(needleCategory(), "gauge/Needle/drawCentre")};
    return d;
}

std::shared_ptr<PropInfo> typeDescriptor()
{
    static const std::shared_ptr<PropInfo> info = descriptor(designCategory(), "gauge/type");
    return info;
}

// The cast is unchecked. It holds because the accessors that use it are created in
// NeedleGauge::defineProperties with this as their gauge.
NeedleGauge& needleOf(Gauge& g)
{
    return static_cast<NeedleGauge&>(g);
}

const NeedleGauge& needleOf(const Gauge& g)
{
    return static_cast<const NeedleGauge&>(g);
}

// A point of the screen for the aliased paths; far points stay within the int range.
int pixel(double v)
{
    // Rounding NaN to an integer gives no defined value, so it is replaced by 0 before the clamp,
    // which would let it through.
    if (std::isnan(v))
        return 0;
    constexpr double Limit = 1.0e9;
    return static_cast<int>(std::lround(std::clamp(v, -Limit, Limit)));
}

int truncDegrees(double v)
{
    // Guards the conversion to int, which is undefined for NaN and for values out of range. The
    // cap of a million degrees also leaves arcBounds room to add 360.
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(v), -1.0e6, 1.0e6));
}

// The canvas's own switch on for the needle's own AGG drawing, put back afterwards.
class CanvasAntiAlias
{
public:
    // The old switch is read in the initialiser, before the body turns it on; the destructor puts
    // that value back. Declare this object after the AggScope that owns the canvas, so that it is
    // destroyed first and still has a canvas to restore.
    explicit CanvasAntiAlias(GaugeRenderer::Canvas& canvas) : m_canvas(canvas), m_was(canvas.antiAlias())
    {
        canvas.setAntiAlias(true);
    }
    ~CanvasAntiAlias() { m_canvas.setAntiAlias(m_was); }
    CanvasAntiAlias(const CanvasAntiAlias&) = delete;
    CanvasAntiAlias& operator=(const CanvasAntiAlias&) = delete;

private:
    GaugeRenderer::Canvas& m_canvas;
    bool m_was;
};

// The line colour the creation defaults give a new needle.
constexpr GaugeColour CreationLine{0x33, 0x33, 0x33, 0xFF};

} // namespace

// Maps a value to an angle in radians, in steps of one degree of the sweep. For values 0 to 100
// over 20 to 340 degrees a step is 100 / 320 = 0.3125, so 50.2 rounds to step 161, the value
// 50.3125, and lands at 20 + 161 = 181 degrees. Values outside the range stop at its nearer end,
// and NaN counts as the lowest value.
double needleValueAngle(const NeedleSweep& sweep, double value)
{
    constexpr double k = NeedleDegreeToRadian;
    const double s = sweep.startValue;
    double e = sweep.endValue;
    // Equal ends would make the range zero and the division below meaningless, so the range is
    // widened by 1.
    if (s == e)
        e = s + 1.0;
    const double a = sweep.startAngle;
    double b = sweep.endAngle;
    // The base is the angle of the lowest value. With falling values, such as 100 to 0, that is
    // the end angle, and the offset is subtracted at the end, so the start value still lies at the
    // start angle.
    const double base = s > e ? b * k : a * k;
    const double lo = std::min(s, e);
    const double hi = std::max(s, e);
    const double range = hi - lo;
    // A range with no finite extent has no scale: the needle rests at its start.
    if (!std::isfinite(s) || !std::isfinite(e) || !std::isfinite(range) || !(range > 0.0))
        return a * k;
    // A sweep across zero is unrolled: 300 to 60 becomes 300 to 420, a sweep of 120 degrees. The
    // base was taken before this, which shifts it by at most a whole turn and so leaves the
    // direction the same.
    if (a > b)
        b += 360.0;
    // With equal angles there is no step to derive. The 1.0 only avoids dividing by zero, as the
    // sweep and with it the offset are then 0.
    const double h = a != b ? range / (b - a) : 1.0;
    double v = std::isnan(value) ? lo : std::clamp(value, lo, hi);
    const double q = std::trunc(v / h + 0.5) * h;
    const double sweepRadians = (b - a) * k;
    const double offset = (q - lo) * sweepRadians / range;
    return s <= e ? base + offset : base - offset;
}

// ---- NeedleGauge ----

NeedleGauge::NeedleGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode)
    : Gauge(model, item, typeCode), length(20, &limitLength), startAngle(20, &limitAngle),
      endAngle(340, &limitAngle), baseWidth(2, &limitWidth),
      m_kind(typeCode == ArcCode ? ArcCode : NeedleCode), m_background(*this, GaugeColour{0, 0, 0, 0xFF})
{
    setInputReferenceId(InputReference);
    if (item) {
        // The item is completed through writeAtConstruction, and only where a value is absent, so
        // a stored type code is kept here even when it differs from the kind passed in; load then
        // takes the stored one over.
        if (!item->hasValue(VID_GAUGE)) {
            const std::uint16_t code = m_kind;
            writeAtConstruction([code](SetupItem& target) { target.insertValueT(VID_GAUGE, code); });
        }
        // An item without VID_SIZE ends up with autoSize on in both branches. They differ only in
        // the write: a flag stored as non-zero is left alone, while an absent or zero flag is
        // written as 1.
        if (!item->hasValue(VID_SIZE)) {
            if (item->storedValueTP<std::uint8_t>(VID_CALCULATED).value_or(0) != 0) {
                autoSize.value = true;
            } else {
                autoSize.value = autoSize.adjusted(true);
                writeAtConstruction([](SetupItem& target) { target.insertValueT(VID_CALCULATED, std::uint8_t{1}); });
            }
        }
        // An arc needs an inner radius that leaves a band: with the initial length of 20, an inner
        // radius of 10 gives a thickness of 10.
        if (m_kind == ArcCode && !item->hasValue(VID_RT_CENTRE_OFFSET)) {
            centreOffset.value = centreOffset.adjusted(10);
            const std::int16_t inner = centreOffset.value;
            writeAtConstruction([inner](SetupItem& target) { target.insertValueT(VID_RT_CENTRE_OFFSET, inner); });
        }
    }
    // The display definition is asked only when there is a model; a gauge without one draws
    // aliased.
    m_antiAliased = model != nullptr && displayDefinition().hasAntiAliasedNeedle;
}

NeedleGauge::~NeedleGauge() = default;

kelm::String NeedleGauge::classId() const
{
    return kelm::String(isArc() ? L"gaugeClass/Arc" : L"gaugeClass/Needle");
}

kelm::String NeedleGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(isArc() ? L"gauge-arc" : L"gauge-needle") + suffix + kelm::String(L".png");
}

kelm::String NeedleGauge::svgIcon() const
{
    return kelm::String(isArc() ? L"gauge-arc.svg" : L"gauge-needle.svg");
}

GaugeSize NeedleGauge::defaultSize() const
{
    return {40, 40};
}

kelm::String NeedleGauge::description() const
{
    return inputDescription();
}

void NeedleGauge::initDefaults(const GaugeRect& rectangle)
{
    Gauge::setRectangle(rectangle);
    setLineColour(CreationLine);
}

// The rows are chosen for the kind the gauge has at this moment and do not follow a later change.
// That is why setType and load queue RebuildProperties whenever they switch the kind.
void NeedleGauge::defineProperties(kelm::Properties& properties)
{
    defineNameProperties(properties);
    using C = kelm::GuardedPtr<Channel>;
    InputChannelPolicy channels;
    channels.setup = &setup();
    channels.filter = ChannelFilterFlag::NumericOutput;
    properties.addProperty(GaugeFunctionAccessor<C>(this, [](const Gauge& g) { return g.input(); },
                                                    [](Gauge& g, const C& v) { g.setInput(v); }),
                           kelm::UndoPropertyPolicy<InputChannelPolicy>(channels), gaugeInputDescriptor());
    defineInputFilterProperty(properties);
    kelm::RealPropertyPolicy preview;
    const PreviewRange range = previewRange();
    preview.knobMinimum = range.minimum;
    // The knob takes a minimum and a span, not two ends: a range of 20 to 100 gives 20 and 80.
    preview.knobRange = range.maximum - range.minimum;
    properties.addProperty(
        GaugeFunctionAccessor<double>(this, [](const Gauge& g) { return needleOf(g).previewValue(); },
                                      [](Gauge& g, const double& v) { needleOf(g).setPreviewValue(v); }),
        preview, gaugeInputPreviewValueDescriptor());
    definePositionProperties(properties);
    defineSizeProperties(properties);
    defineVisibilityProperties(properties);
    addVidProperty(properties, rotationDegrees, kelm::RealPropertyPolicy{}, gaugeAngleDegreesDescriptor());
    defineAntiAliasProperty(properties);
    properties.addProperty(
        GaugeFunctionAccessor<GaugeColour>(this, [](const Gauge& g) { return needleOf(g).lineColour(); },
                                           [](Gauge& g, const GaugeColour& v) { needleOf(g).setLineColour(v); }),
        kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), gaugeLineColourDescriptor());
    m_background.defineProperties(properties);
    // The type can be switched only on a display that has arc gauges; elsewhere the row is left
    // out altogether.
    if (displayDefinition().hasArcGauge) {
        kelm::ChoicePolicy<std::uint16_t> kinds;
        kinds.entries = {{kelm::translate(L"Arc"), ArcCode}, {kelm::translate(L"Needle"), NeedleCode}};
        kinds.defaultValue = NeedleCode;
        properties.addProperty(
            GaugeFunctionAccessor<std::uint16_t>(this, [](const Gauge& g) { return needleOf(g).kind(); },
                                                 [](Gauge& g, const std::uint16_t& v) { needleOf(g).setType(v); }),
            undoablePolicy(std::move(kinds)), typeDescriptor());
    }
    // These policies span the whole integer type. The narrower limits, such as 2 to 10000 for
    // length, come from the functions the constructor hands to the fields.
    kelm::BoundedIntPolicy<std::int16_t> signed16;
    signed16.minimum = -32768;
    signed16.maximum = 32767;
    kelm::BoundedIntPolicy<std::uint16_t> unsigned16;
    unsigned16.minimum = 0;
    unsigned16.maximum = 65535;
    if (isArc()) {
        const KindDescriptors& d = arcDescriptors();
        addVidProperty(properties, autoSize, kelm::BoolPropertyPolicy{}, d.autoSize);
        addVidProperty(properties, centreX, signed16, d.centreX);
        addVidProperty(properties, centreY, signed16, d.centreY);
        addVidProperty(properties, length, signed16, d.outer);
        addVidProperty(properties, centreOffset, signed16, d.inner);
        properties.addProperty(
            GaugeFunctionAccessor<std::uint16_t>(this, [](const Gauge& g) { return needleOf(g).thickness(); },
                                                 [](Gauge& g, const std::uint16_t& v) { needleOf(g).setThickness(v); }),
            kelm::UndoPropertyPolicy<kelm::BoundedIntPolicy<std::uint16_t>>(unsigned16), d.thickness);
        addVidProperty(properties, startAngle, unsigned16, d.startAngle);
        addVidProperty(properties, endAngle, unsigned16, d.endAngle);
    } else {
        const KindDescriptors& d = needleDescriptors();
        addVidProperty(properties, autoSize, kelm::BoolPropertyPolicy{}, d.autoSize);
        addVidProperty(properties, centreX, signed16, d.centreX);
        addVidProperty(properties, centreY, signed16, d.centreY);
        addVidProperty(properties, centreOffset, signed16, d.inner);
        addVidProperty(properties, length, signed16, d.outer);
        addVidProperty(properties, startAngle, unsigned16, d.startAngle);
        addVidProperty(properties, endAngle, unsigned16, d.endAngle);
        addVidProperty(properties, baseWidth, unsigned16, d.baseWidth);
        addVidProperty(properties, drawCentre, kelm::BoolPropertyPolicy{}, d.drawCentre);
    }
    addVidProperty(properties, startValue, kelm::RealPropertyPolicy{}, gaugeStartValueDescriptor());
    addVidProperty(properties, endValue, kelm::RealPropertyPolicy{}, gaugeEndValueDescriptor());
}

// ---- state ----

void NeedleGauge::updateFromPage()
{
    Gauge::updateFromPage();
    m_line.value = m_line.defaultValue = pageDefaults().line;
}

void NeedleGauge::setLineColour(GaugeColour colour)
{
    setValue(m_line, colour);
}

// The preview lives in memory only: nothing is written to the item and no undo step is made, but
// the gauge still announces the change so that it is redrawn.
void NeedleGauge::setPreviewValue(double value)
{
    if (sameValue(m_preview, value))
        return;
    m_preview = value;
    notifyChanged();
}

void NeedleGauge::initialisePreview()
{
    // Runs once per gauge, so a reload keeps the preview value that was set in the meantime. It
    // must follow the loading of the start and end values, which it copies.
    if (m_previewInitialised)
        return;
    // With rising values an arc starts out as its full band, while a needle rests at its start.
    m_preview = isArc() ? endValue.value : startValue.value;
    m_previewInitialised = true;
}

void NeedleGauge::setType(std::uint16_t code)
{
    if (code != NeedleCode && code != ArcCode)
        return;
    {
        // The type code and the name belong to one undo step, so both are changed before the scope
        // closes. The refresh and the notification come after it.
        const kelm::SetupUndoScope scope(setup(), kelm::translate(L"Change gauge type"));
        m_kind = code;
        setTypeCode(code);
        if (item())
            item()->insertValueT(VID_GAUGE, code);
        updateName();
    }
    // The other kind's rows replace these.
    if (model() != nullptr)
        model()->queueRefresh(*this, GaugeModel::RebuildProperties);
    notifyChanged();
}

// The band's width is derived, not stored: an outer radius of 20 and an inner one of 15 give 5. An
// inner radius equal to or above the outer one gives 0 rather than wrapping round in the unsigned
// result.
std::uint16_t NeedleGauge::thickness() const
{
    if (centreOffset.value < length.value)
        return static_cast<std::uint16_t>(length.value - centreOffset.value);
    return 0;
}

// Moves the inner radius and leaves the outer one in place. With an outer radius of 20, a
// thickness of 5 sets the inner radius to 15, and 25 sets it to 0, which fills the band to the
// centre. A thickness of 0 is raised to 1.
void NeedleGauge::setThickness(std::uint16_t t)
{
    {
        const kelm::SetupUndoScope scope(setup(), kelm::translate(L"Set arc gauge thickness"));
        if (t == 0)
            t = 1;
        const int inner = t < length.value ? length.value - t : 0;
        centreOffset.value = centreOffset.adjusted(static_cast<std::int16_t>(inner));
        if (item())
            centreOffset.writeTo(*item(), centreOffset.value);
    }
    notifyChanged();
}

NeedleGauge::PreviewRange NeedleGauge::previewRange() const
{
    const double lo = std::min(startValue.value, endValue.value);
    const double hi = std::max(startValue.value, endValue.value);
    // The step is about a thousandth of the range, rounded to a power of ten: a range of 100 gives
    // 10^(2 - 3) = 0.1, and 400 gives 1, as its logarithm of 2.6 rounds to 3. Equal ends make the
    // logarithm infinite, and the step falls back to 1.
    const double r = std::round(std::log10(hi - lo));
    const double step = std::isfinite(r) ? std::pow(10.0, r - 3.0) : 1.0;
    return {lo, hi, step};
}

// Puts the centre in the middle of the gauge and fits the outer radius to the shorter half side. A
// size of 100 by 60 gives the centre 50, 30 and the radius 30.
void NeedleGauge::autoSizeGeometry()
{
    const GaugeSize s = size();
    const int b = s.width / 2;
    const int c = s.height / 2;
    const int r = std::min(b, c);
    int inner = centreOffset.value;
    int outer = length.value;
    if (isArc()) {
        // Read before either radius is stored, because it is computed from both. The arc keeps
        // this width: with radius 30 and thickness 10 the band runs from 20 to 30. A thickness of
        // 40 does not fit, so the band becomes 0 to 40 and reaches past the shorter side.
        const int f = thickness();
        if (r < f) {
            outer = f;
            inner = 0;
        } else {
            outer = r;
            inner = r - f;
        }
    } else {
        // The needle's base stays where it is. If the offset is larger than the fitted radius, the
        // tip is placed one unit beyond the base, so the needle does not turn inside out.
        outer = r < centreOffset.value ? centreOffset.value + 1 : r;
    }
    // The fields are 16 bits wide, so a larger result is clamped to their range instead of
    // wrapping to the other sign.
    const auto narrow = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
    const auto write = [&] {
        storeValue(centreOffset, narrow(inner));
        storeValue(length, narrow(outer));
        storeValue(centreX, narrow(b));
        storeValue(centreY, narrow(c));
    };
    // The same four values are stored in three settings: without an item no scope is needed,
    // during loading they go through repairValue, and otherwise they form one undo step.
    if (!item()) {
        write();
        return;
    }
    if (isLoading()) {
        // Opening the setup or reloading the page is no edit of the user's.
        repairValue([&](SetupItem&) { write(); });
        return;
    }
    const kelm::SetupUndoScope scope(setup(), kelm::translate(L"Gauge Property Change"));
    write();
}

void NeedleGauge::updateLayout()
{
    // The fit comes first, so that the size saved or compared below is the one after it.
    m_background.fitGaugeToImage();
    if (!item())
        return;
    if (!isLoading()) {
        saveSizeIfChanged();
        return;
    }
    // A size left behind by an image that changed since the item was written: brought in line
    // without a step of its own, as opening the setup or an undo is no edit of the user's.
    const GaugeSize now = size();
    if (storedSize() != now)
        repairValue([now](SetupItem& target) {
            target.insertValueT(VID_SIZEX, static_cast<std::int16_t>(now.width));
            target.insertValueT(VID_SIZEY, static_cast<std::int16_t>(now.height));
        });
}

// Writes the complete set of values, defaults included, so the new item describes the gauge
// without relying on them. The preview comes last because it copies the start or end value.
void NeedleGauge::add(const GaugeRect& rectangle)
{
    updateFromPage();
    addBase();
    place(rectangle);
    applyPosition();
    applySize();
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        if (item())
            item()->insertValueT(VID_GAUGE, m_kind);
        // The colour the creation defaults set next is stored in its place now, not twice.
        storeValue(m_line, model() != nullptr && model()->creationDefaultsFollow() ? CreationLine : m_line.value);
        storeValue(startValue, startValue.value);
        storeValue(endValue, endValue.value);
        storeValue(centreX, centreX.value);
        storeValue(centreY, centreY.value);
        storeValue(centreOffset, centreOffset.value);
        storeValue(length, length.value);
        storeValue(startAngle, startAngle.value);
        storeValue(endAngle, endAngle.value);
        storeValue(drawCentre, drawCentre.value);
        storeValue(baseWidth, baseWidth.value);
        storeValue(rotationDegrees, rotationDegrees.value);
        // Kept in the step, so that a redo brings the flag back with the item.
        if (autoSize.value)
            storeValue(autoSize, true);
        m_background.save();
    }
    initialisePreview();
}

void NeedleGauge::load()
{
    // The kind follows the item, also when undo takes a change of type back.
    const std::uint16_t stored = item() ? item()->storedValueTP<std::uint16_t>(VID_GAUGE).value_or(m_kind) : m_kind;
    // The kind is settled before anything else is loaded, since the first preview and the
    // automatic fit depend on it. A stored code that is neither needle nor arc is ignored and the
    // present kind stays.
    if ((stored == NeedleCode || stored == ArcCode) && stored != m_kind) {
        m_kind = stored;
        setTypeCode(stored);
        if (model() != nullptr)
            model()->queueRefresh(*this, GaugeModel::RebuildProperties);
    }
    updateFromPage();
    loadBase();
    loadValue(m_line);
    loadValue(startValue);
    loadValue(endValue);
    loadValue(centreX);
    loadValue(centreY);
    loadValue(centreOffset);
    loadValue(length);
    loadValue(startAngle);
    loadValue(endAngle);
    loadValue(drawCentre);
    loadValue(baseWidth);
    loadValue(rotationDegrees);
    // The flag is read back too, so that it survives closing and reopening the setup.
    if (item() && item()->hasValue(VID_CALCULATED))
        loadValue(autoSize);
    m_background.load();
    initialisePreview();
    // An undo or redo gives back the geometry its step left, which need not be the fitted one
    // (a new gauge keeps its default centre and radii until the setup is opened again).
    if (autoSize.value && !isReplaying())
        autoSizeGeometry();
}

// ---- geometry ----

wxPoint2DDouble NeedleGauge::pointAt(double radius, double degrees) const
{
    const double a = degrees * std::numbers::pi / 180.0;
    return {centreX.value - radius * std::sin(a), centreY.value + radius * std::cos(a)};
}

// The box round an arc is set by its two ends and by each quarter turn it passes, where it reaches
// furthest left, up, right or down. From 20 to 340 degrees the loop visits 90, 180 and 270; a
// start that is itself a quarter turn is already covered as an end. An end below the start is
// taken one turn further on.
wxRect NeedleGauge::arcBounds(double radius, int a0, int a1) const
{
    if (a1 < a0)
        a1 += 360;
    const wxPoint2DDouble p0 = pointAt(radius, a0);
    const wxPoint2DDouble p1 = pointAt(radius, a1);
    double x1 = std::min(p0.m_x, p1.m_x);
    double x2 = std::max(p0.m_x, p1.m_x);
    double y1 = std::min(p0.m_y, p1.m_y);
    double y2 = std::max(p0.m_y, p1.m_y);
    for (int n = ((a0 + 90) / 90) * 90; n < a1; n += 90) {
        const wxPoint2DDouble p = pointAt(radius, n);
        x1 = std::min(x1, p.m_x);
        x2 = std::max(x2, p.m_x);
        y1 = std::min(y1, p.m_y);
        y2 = std::max(y2, p.m_y);
    }
    return wxRect(wxPoint(pixel(std::trunc(x1)), pixel(std::trunc(y1))), wxPoint(pixel(std::trunc(x2)), pixel(std::trunc(y2))));
}

// Covers the whole sweep, not the present position: the path of the tip joined with two arcs at
// the inner radius, turned to either side by the angle whose tangent is baseWidth / centreOffset.
// Width 10 and offset 10 give 45 degrees.
wxRect NeedleGauge::needleBounds() const
{
    const double a = std::atan2(static_cast<double>(baseWidth.value), static_cast<double>(centreOffset.value)) * 180.0 /
                     std::numbers::pi;
    const int s = startAngle.value;
    const int e = endAngle.value;
    wxRect bounds = arcBounds(length.value, s, e);
    bounds.Union(arcBounds(centreOffset.value, truncDegrees(s - a), truncDegrees(e - a)));
    bounds.Union(arcBounds(centreOffset.value, truncDegrees(s + a), truncDegrees(e + a)));
    return bounds;
}

// The square round the hub circle, whose radius is baseWidth + 3: a width of 2 gives radius 5 and
// a side of 10. drawNeedle uses the same radius for its smoothed circle, so change both together.
wxRect NeedleGauge::centreBounds() const
{
    const int w = baseWidth.value;
    return wxRect(centreX.value - w - 3, centreY.value - w - 3, 2 * w + 6, 2 * w + 6);
}

bool NeedleGauge::isOutsideScreen(const wxRect& rect) const
{
    // The bounds are relative to the gauge, so its position is added before the comparison.
    // Contains asks for the whole rectangle, so a gauge that is partly off the screen counts as
    // outside.
    const GaugePoint at = position();
    const DisplayDefinition& display = displayDefinition();
    const wxRect screen(0, 0, static_cast<int>(display.width), static_cast<int>(display.height));
    const wxRect placed(rect.x + at.x, rect.y + at.y, rect.width, rect.height);
    return !screen.Contains(placed);
}

bool NeedleGauge::isOutOfBounds() const
{
    // The hub counts only when it is drawn; the area the needle sweeps is checked in either case.
    return (drawCentre.value && isOutsideScreen(centreBounds())) || isOutsideScreen(needleBounds());
}

void NeedleGauge::checkSetup(SetupCheckModel& checks)
{
    Gauge::checkSetup(checks);
    checkMissingInput(checks);
    if (isOutOfBounds())
        addCheckError(checks, kelm::translate(L"Will draw out of bounds of the screen"));
}

// ---- drawing ----

double NeedleGauge::valueAngle() const
{
    NeedleSweep sweep;
    sweep.startValue = startValue.value;
    sweep.endValue = endValue.value;
    // The rotation shifts both ends of a needle's sweep equally, so its extent and the value steps
    // stay the same. An arc's band takes no rotation, in line with the unturned sweep drawArc uses
    // for its base.
    const double turn = isArc() ? 0.0 : rotationDegrees.value;
    sweep.startAngle = startAngle.value + turn;
    sweep.endAngle = endAngle.value + turn;
    return needleValueAngle(sweep, m_preview);
}

void NeedleGauge::draw(GaugeRenderer& renderer)
{
    const double rotation = rotationDegrees.value;
    if (!(rotation == 0.0)) {
        // Turned about the needle's centre in the sense the needle turns; a NaN turns nothing
        // into view.
        const wxBitmap& source = m_background.bitmap();
        if (source.IsOk())
            renderer.drawBitmap(rotateBitmap(source, rotation, wxPoint2DDouble(centreX.value, centreY.value)),
                                wxPoint(0, 0));
    } else {
        m_background.draw(renderer);
    }
    const double angle = valueAngle();
    // A rotation that is NaN or infinite reaches the angle through valueAngle. The background is
    // already dealt with by then, and only the needle is left out.
    if (!std::isfinite(angle))
        return;
    if (isArc())
        drawArc(renderer, angle);
    else
        drawNeedle(renderer, angle);
}

void NeedleGauge::drawNeedle(GaugeRenderer& renderer, double t)
{
    const GaugeColour colour = lineColour();
    renderer.setLineColour(colour, 1.0);
    renderer.setFillColour(colour);
    const double cx = centreX.value;
    const double cy = centreY.value;
    const double l = length.value;
    const double o = centreOffset.value;
    const double w = baseWidth.value;
    // The needle points along (-sin t, cos t), the same direction convention as pointAt, but with
    // t in radians.
    const double sinT = std::sin(t);
    const double cosT = std::cos(t);
    const wxPoint2DDouble tip(cx - l * sinT, cy + l * cosT);
    const wxPoint2DDouble base(cx - o * sinT, cy + o * cosT);
    if (w <= 1.0) {
        renderer.drawLine(wxPoint(pixel(tip.m_x), pixel(tip.m_y)), wxPoint(pixel(base.m_x), pixel(base.m_y)));
    } else {
        // Half of the base, at right angles to the needle. For t = 0 the needle points down and
        // this is (-w, 0), so the base is 2 * w across: baseWidth is the half width.
        const double dx = -w * cosT;
        const double dy = -w * sinT;
        if (m_antiAliased) {
            // The canvas gets its points with the renderer's origin added here, while the
            // renderer's own calls in the other branches get them relative to the gauge.
            const wxPoint& origin = renderer.origin();
            agg::path_storage path;
            path.move_to(base.m_x + dx + origin.x, base.m_y + dy + origin.y);
            path.line_to(tip.m_x + origin.x, tip.m_y + origin.y);
            path.line_to(base.m_x - dx + origin.x, base.m_y - dy + origin.y);
            path.close_polygon();
            AggScope scope(renderer);
            const CanvasAntiAlias on(scope.canvas());
            scope.canvas().setColour(colour);
            scope.canvas().fill(path);
        } else {
            const wxPoint points[] = {
                {pixel(base.m_x + dx), pixel(base.m_y + dy)},
                {pixel(tip.m_x), pixel(tip.m_y)},
                {pixel(base.m_x - dx), pixel(base.m_y - dy)},
                {pixel(base.m_x + dx), pixel(base.m_y + dy)},
            };
            renderer.drawPath(points, 4);
        }
    }
    if (!drawCentre.value)
        return;
    const int r = static_cast<int>(baseWidth.value) + 3;
    if (m_antiAliased) {
        const wxPoint& origin = renderer.origin();
        agg::ellipse circle(cx + origin.x, cy + origin.y, r, r);
        AggScope scope(renderer);
        const CanvasAntiAlias on(scope.canvas());
        scope.canvas().setColour(colour);
        scope.canvas().fill(circle);
    } else {
        renderer.fillEllipse(centreBounds());
    }
}

void NeedleGauge::drawArc(GaugeRenderer& renderer, double angle)
{
    const GaugeColour colour = lineColour();
    renderer.setLineColour(colour, 1.0);
    renderer.setFillColour(colour);
    NeedleSweep sweep;
    sweep.startValue = startValue.value;
    sweep.endValue = endValue.value;
    sweep.startAngle = startAngle.value;
    sweep.endAngle = endAngle.value;
    const double s = sweep.startValue;
    // Repeats the rules of needleValueAngle for equal ends and falling values, so that the band
    // begins exactly where that function puts the lowest value. Change the two together. For 0 to
    // 100 over 20 to 340 degrees, a preview of 50 draws the band from 20 to 180.
    const double e = sweep.startValue == sweep.endValue ? s + 1.0 : sweep.endValue;
    const double base = (s > e ? sweep.endAngle : sweep.startAngle) * NeedleDegreeToRadian;
    const wxPoint centre(centreX.value, centreY.value);
    // A negative inner radius means nothing for a band and is drawn as 0, a filled sector.
    const int inner = std::max<int>(centreOffset.value, 0);
    const int outer = length.value;
    if (m_antiAliased)
        renderer.drawArcBandAntiAliased(centre, inner, outer, base, angle);
    else
        renderer.drawArcBand(centre, inner, outer, static_cast<float>(base), static_cast<float>(angle));
}

void NeedleGauge::drawOverlay(GaugeRenderer& renderer)
{
    if (renderer.hideOverlay() || !isSelected())
        return;
    const GaugeColour c = lineColour();
    const int y = static_cast<int>(std::trunc(0.587 * c.green + 0.299 * c.red + 0.114 * c.blue));
    // Moves the frame colour away from the line's brightness: dark lines go 30 percent towards
    // white, light ones towards black. A grey of 51 becomes 51 + 204 * 0.3 = 112 after truncation.
    const int target = 255 - y >= 128 ? 255 : 0;
    const auto towards = [target](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::trunc((target - v) * 0.3 + v));
    };
    // The target is opaque: its alpha is 255.
    const GaugeColour frame{towards(c.red), towards(c.green), towards(c.blue),
                            static_cast<std::uint8_t>(std::trunc((255 - c.alpha) * 0.3 + c.alpha))};
    renderer.setLineColour(frame, 1.0);
    const wxRect needle = needleBounds();
    wxRect all = needle;
    if (drawCentre.value)
        all.Union(centreBounds());
    renderer.strokeRectangle(all);
    renderer.strokeRectangle(needle);

    // Whole turns taken off first: past about 1e15 degrees a step along the band (or a turn of
    // the arc's end) no longer changes the angle, and the outline would never end.
    const double turn = std::fmod(rotationDegrees.value, 360.0);
    // The quarter turn converts the gauge's zero, straight down, to the one of agg::arc, which
    // counts from the positive x axis.
    const double from = (startAngle.value + turn) * std::numbers::pi / 180.0 + std::numbers::pi / 2;
    const double to = (endAngle.value + turn) * std::numbers::pi / 180.0 + std::numbers::pi / 2;
    const double width = static_cast<double>(length.value) - centreOffset.value;
    // The rectangles above are already drawn at this point; only the band's outline is dropped
    // when the angles are not finite or the radii leave no width.
    if (!std::isfinite(from) || !std::isfinite(to) || !(width > 0.0))
        return;
    const wxPoint& origin = renderer.origin();
    // A stroke spreads evenly to both sides of its path, so the path runs midway between the
    // radii: 10 and 20 give radius 15 and width 10. The division is done on integers, so an odd
    // sum loses half a unit.
    const double radius = static_cast<double>((static_cast<int>(length.value) + centreOffset.value) / 2);
    agg::arc arc(static_cast<double>(centreX.value) + origin.x, static_cast<double>(centreY.value) + origin.y, radius,
                 radius, from, to, true);
    // This turns the arc into the outline of the band, and the canvas then strokes that outline
    // one unit wide. The selection thus shows the edge of the whole sweep in the half transparent
    // line colour, not a filled band.
    agg::conv_stroke<agg::arc> band(arc);
    band.width(width);
    AggScope scope(renderer);
    const CanvasAntiAlias on(scope.canvas());
    scope.canvas().setColour(GaugeRenderer::Colour{c.red, c.green, c.blue, 127});
    scope.canvas().setStrokeWidth(1.0);
    scope.canvas().stroke(band);
}
