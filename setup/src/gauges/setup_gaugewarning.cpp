/*
 * Draws a warning as a single box whose colour follows the preview value, and keeps its settings
 * both in cached fields and as stored values. add() and load() each begin with the page's colours,
 * then store or read the gauge's own; initDefaults() puts the creation colours on top. The editor
 * reaches the setters through the rows built in defineProperties(). The direct-colour flag and the
 * input's colour map are coupled: switching the flag off resets the map, and setting a map makes
 * the flag be read again.
 */
#include "gauges/setup_gaugewarning.h"

#include "channels/setup_inputchannelpolicy.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "model/setup_setupmodel.h"

#include "model/kelm_valuepolicies.h"
#include "xml/kelm_helpid.h"

#include <memory>

namespace {

std::shared_ptr<PropInfo> warningDescriptor(const char* id)
{
    return makePropInfo(appearanceCategory(), kelm::findHelpEntry(id), 0);
}

std::shared_ptr<PropInfo> borderlessDescriptor()
{
    // Built on the first call and then shared, so every warning gauge describes this row with the
    // same object; the next two functions work alike.
    static const std::shared_ptr<PropInfo> info = warningDescriptor("gauge/Warning/borderless");
    return info;
}

std::shared_ptr<PropInfo> directDescriptor()
{
    static const std::shared_ptr<PropInfo> info = warningDescriptor("gauge/Warning/direct");
    return info;
}

std::shared_ptr<PropInfo> flashDescriptor()
{
    static const std::shared_ptr<PropInfo> info = warningDescriptor("gauge/Warning/flash");
    return info;
}

// The map a warning returns to when its value stops being the colour.
ColourMap plainColourMap()
{
    // setDirectColour(false) writes this whole map, so a style, start or end chosen before is
    // replaced.
    ColourMap map;
    map.style = ColourMap::None;
    map.start = 0.0;
    map.end = 100.0;
    return map;
}

// The colours the creation defaults give a new warning.
constexpr GaugeColour CreationLine{0x33, 0x33, 0x33, 0xFF};
constexpr GaugeColour CreationFill{0xFF, 0x33, 0x33, 0xFF};

} // namespace

WarningGauge::WarningGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode)
    : Gauge(model, item, typeCode)
{
    // The map is bound to the gauge's own item under the main input's reference, and its change
    // signal is passed on as a change of the gauge.
    m_colourMap.attach(item, MainInputReference);
    m_mapChanged = m_colourMap.changed().connect([this] { notifyChanged(); });
}

WarningGauge::~WarningGauge()
{
    // The handler holds a bare this, so it goes first; whatever detach() does can then no longer
    // call notifyChanged() on a gauge being destroyed.
    m_mapChanged.disconnect();
    m_colourMap.detach();
}

kelm::String WarningGauge::classId() const
{
    return kelm::String(L"gaugeClass/Warning");
}

kelm::String WarningGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-warning") + suffix + kelm::String(L".png");
}

kelm::String WarningGauge::svgIcon() const
{
    return kelm::String(L"gauge-warning.svg");
}

GaugeSize WarningGauge::defaultSize() const
{
    return {30, 30};
}

kelm::String WarningGauge::description() const
{
    return inputDescription();
}

bool WarningGauge::supportsDirectColour() const
{
    return true;
}

void WarningGauge::defineProperties(kelm::Properties& properties)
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
    // This policy lacks the undo wrapper the stored rows have, because setPreviewValue() changes
    // only m_preview and writes nothing to the setup.
    kelm::RealPropertyPolicy preview;
    properties.addProperty(
        GaugeFunctionAccessor<double>(this, [](const Gauge& g) { return static_cast<const WarningGauge&>(g).previewValue(); },
                                      [](Gauge& g, const double& v) { static_cast<WarningGauge&>(g).setPreviewValue(v); }),
        preview, gaugeInputPreviewValueDescriptor());
    definePositionProperties(properties);
    defineSizeProperties(properties);
    defineVisibilityProperties(properties);

    using Col = GaugeColour;
    const auto colourRow = [&](auto get, auto set, std::shared_ptr<PropInfo> descriptor) {
        properties.addProperty(GaugeFunctionAccessor<Col>(this, get, set),
                               kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), std::move(descriptor));
    };
    colourRow([](const Gauge& g) { return static_cast<const WarningGauge&>(g).lineColour(); },
              [](Gauge& g, const Col& v) { static_cast<WarningGauge&>(g).setLineColour(v); }, gaugeLineColourDescriptor());
    colourRow([](const Gauge& g) { return static_cast<const WarningGauge&>(g).backgroundColour(); },
              [](Gauge& g, const Col& v) { static_cast<WarningGauge&>(g).setBackgroundColour(v); },
              gaugeBackgroundColourDescriptor());
    colourRow([](const Gauge& g) { return static_cast<const WarningGauge&>(g).fillColour(); },
              [](Gauge& g, const Col& v) { static_cast<WarningGauge&>(g).setFillColour(v); }, gaugeFillColourDescriptor());
    properties.addProperty(
        GaugeFunctionAccessor<bool>(this, [](const Gauge& g) { return static_cast<const WarningGauge&>(g).borderless(); },
                                    [](Gauge& g, const bool& v) { static_cast<WarningGauge&>(g).setBorderless(v); }),
        kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>(), borderlessDescriptor());
    defineAntiAliasProperty(properties);
    kelm::BoundedIntPolicy<std::uint16_t> radius;
    radius.minimum = 0;
    radius.maximum = 65535;
    addVidProperty(properties, cornerRadiusSetting, radius, gaugeCornerRadiusDescriptor());
    properties.addProperty(
        GaugeFunctionAccessor<bool>(this, [](const Gauge& g) { return static_cast<const WarningGauge&>(g).directColour(); },
                                    [](Gauge& g, const bool& v) { static_cast<WarningGauge&>(g).setDirectColour(v); }),
        kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>(), directDescriptor());

    // colourMap() is not const while the accessor hands out a const Gauge, so the getter casts the
    // const away.
    GaugeFunctionAccessor<ColourMap> map(
        this, [](const Gauge& g) { return const_cast<WarningGauge&>(static_cast<const WarningGauge&>(g)).colourMap(); },
        [](Gauge& g, const ColourMap& v) { static_cast<WarningGauge&>(g).setColourMap(v); });
    kelm::UndoPropertyPolicy<ColourMapPropertyPolicy> mapPolicy;
    // The property is made by hand and goes in through add(), so the editor style and the undo
    // target are copied from the set here.
    mapPolicy.editorStyle = properties.editorStyle();
    mapPolicy.setUndoTarget(properties.undoTarget());
    properties.add(kelm::makeRC<ColourMapProperty<decltype(map)>>(map, gaugeColourMapDescriptor(), mapPolicy),
                   gaugeColourMapDescriptor());
    addVidProperty(properties, flash, kelm::BoolPropertyPolicy(), flashDescriptor());
}

void WarningGauge::initDefaults(const GaugeRect& rectangle)
{
    // The setters replace the page colours that updateFromPage() put in. Fill and background
    // become the same red, so a new warning looks alike on and off until one of them is changed.
    Gauge::setRectangle(rectangle);
    setLineColour(CreationLine);
    setFillColour(CreationFill);
    setBackgroundColour(CreationFill);
}

void WarningGauge::draw(GaugeRenderer& renderer)
{
    // The display's box: corners inclusive, so one pixel more than the size each way, with a
    // one-pixel outline.
    const GaugeSize s = size();
    const wxPoint corner(0, 0);
    // For the default size of 30 by 30 the corners are (0,0) and (30,30), which covers 31 pixels
    // each way.
    const wxPoint far(s.width, s.height);
    const std::uint16_t radius = cornerRadius();
    const auto box = [&](GaugeColour line, GaugeColour fill) {
        if (radius != 0)
            renderer.displayRoundedRectangle(corner, far, radius, line, fill);
        else
            renderer.displayRectangle(corner, far, line, fill);
    };
    // Direct colour takes precedence: the fill, background and line colours and the borderless
    // flag have no effect in this branch. The colour is made fully opaque, and passing it as both
    // line and fill lets the outline vanish into the box.
    if (directColour()) {
        const ColourMapColour colour = gaugeColourForValue(m_colourMap.value(), m_preview);
        const GaugeColour fill{colour.red, colour.green, colour.blue, 0xFF};
        box(fill, fill);
        return;
    }
    // NaN counts as active: only a true 0 is off.
    const bool active = !(m_preview == 0.0);
    // -0.0 equals 0.0 and takes the background, while 0.001 or a negative value takes the fill.
    const GaugeColour fill = active ? fillColour() : backgroundColour();
    // Borderless still draws the outline, in the fill's colour, so the box keeps its size.
    box(borderless() ? fill : lineColour(), fill);
}

void WarningGauge::checkSetup(SetupCheckModel& checks)
{
    Gauge::checkSetup(checks);
    checkMissingInput(checks);
}

void WarningGauge::updateFromPage()
{
    Gauge::updateFromPage();
    // Value and default are both replaced, so colours set on this gauge drop out of the cache;
    // load() therefore calls this before it reads the stored ones.
    const GaugePageDefaults& defaults = pageDefaults();
    m_line.value = m_line.defaultValue = defaults.line;
    m_background.value = m_background.defaultValue = defaults.background;
    m_fill.value = m_fill.defaultValue = defaults.fill;
}

void WarningGauge::add(const GaugeRect& rectangle)
{
    // The page colours must be in the fields before the stores below, which write them as they
    // stand unless creation defaults follow.
    updateFromPage();
    addBase();
    place(rectangle);
    applyPosition();
    applySize();
    const kelm::SetupUndoScope scope = propertyUndoScope();
    // Colours the creation defaults set next are stored in their place now, not twice.
    const bool creating = model() != nullptr && model()->creationDefaultsFollow();
    // These three must match what initDefaults() sets, or the colours stored here and those set
    // afterwards would differ.
    storeValue(m_line, creating ? CreationLine : m_line.value);
    storeValue(m_fill, creating ? CreationFill : m_fill.value);
    storeValue(m_background, creating ? CreationFill : m_background.value);
    storeValue(m_direct, m_direct.value);
    storeValue(m_borderless, m_borderless.value);
    storeValue(cornerRadiusSetting, cornerRadiusSetting.value);
    storeValue(flash, flash.value);
}

void WarningGauge::load()
{
    updateFromPage();
    loadBase();
    loadValue(m_line);
    loadValue(m_fill);
    loadValue(m_background);
    loadValue(m_direct);
    loadValue(m_borderless);
    loadValue(cornerRadiusSetting);
    loadValue(flash);
}

void WarningGauge::setLineColour(GaugeColour colour)
{
    setValue(m_line, colour);
}

void WarningGauge::setBackgroundColour(GaugeColour colour)
{
    setValue(m_background, colour);
}

void WarningGauge::setFillColour(GaugeColour colour)
{
    setValue(m_fill, colour);
}

void WarningGauge::setBorderless(bool borderless)
{
    setValue(m_borderless, borderless);
}

void WarningGauge::setDirectColour(bool direct)
{
    // The flag is stored before the map is reset, and the reset runs only while the map is
    // attached. With direct true the map is left alone.
    setValue(m_direct, direct);
    if (!direct && m_colourMap.isAttached())
        m_colourMap.setValue(plainColourMap());
}

void WarningGauge::setPreviewValue(double value)
{
    // NaN never equals itself, so setting NaN notifies each time; going from 0.0 to -0.0 does not.
    if (m_preview == value)
        return;
    m_preview = value;
    notifyChanged();
}

void WarningGauge::setColourMap(const ColourMap& map)
{
    // setDirectColour() is not used to bring the flag up to date: with false it would overwrite
    // the map just given with the plain one.
    m_colourMap.setValue(map);
    // The map writes VID_BOOL itself (whether a map is used); the cached flag follows it.
    loadValue(m_direct);
}
