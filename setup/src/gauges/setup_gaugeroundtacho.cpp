#include "gauges/setup_gaugeroundtacho.h"

#include "channels/setup_inputchannelpolicy.h"
#include "document/setup_itemadaptor.h"
#include "fonts/setup_fonts.h"
#include "fonts/setup_gaugefontvalues.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "gauges/setup_roundtachodial.h"
#include "model/setup_setupmodel.h"

#include "model/kelm_valuepolicies.h"

#include "storage_ids.h"

#include <cmath>

namespace {

const RoundTachoGauge& as(const Gauge& g)
{
    return static_cast<const RoundTachoGauge&>(g);
}

RoundTachoGauge& as(Gauge& g)
{
    return static_cast<RoundTachoGauge&>(g);
}

// Halves away from zero.
double roundHalfAway(double x)
{
    return x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
}

} // namespace

RoundTachoGauge::RoundTachoGauge(GaugeModel* model, const ItemPtr& item)
    : Gauge(model, item, TypeCode), m_format(&setup())
{
    setSingleSize(true);
}

RoundTachoGauge::~RoundTachoGauge() = default;

kelm::String RoundTachoGauge::classId() const
{
    return kelm::String(L"gaugeClass/RoundTacho");
}

kelm::String RoundTachoGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-round-tacho") + suffix + kelm::String(L".png");
}

kelm::String RoundTachoGauge::svgIcon() const
{
    return kelm::String(L"gauge-round-tacho.svg");
}

GaugeSize RoundTachoGauge::defaultSize() const
{
    return {200, 200};
}

kelm::String RoundTachoGauge::description() const
{
    return inputDescription();
}

void RoundTachoGauge::defineProperties(kelm::Properties& properties)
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
    definePositionProperties(properties);
    defineSizeProperties(properties);
    defineVisibilityProperties(properties);

    using Col = GaugeColour;
    const auto colourRow = [&](auto get, auto set, std::shared_ptr<PropInfo> descriptor) {
        properties.addProperty(GaugeFunctionAccessor<Col>(this, get, set),
                               kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), std::move(descriptor));
    };
    colourRow([](const Gauge& g) { return as(g).lineColour(); }, [](Gauge& g, const Col& v) { as(g).setLineColour(v); },
              gaugeLineColourDescriptor());
    colourRow([](const Gauge& g) { return as(g).backgroundColour(); },
              [](Gauge& g, const Col& v) { as(g).setBackgroundColour(v); }, gaugeBackgroundColourDescriptor());
    colourRow([](const Gauge& g) { return as(g).fillColour(); }, [](Gauge& g, const Col& v) { as(g).setFillColour(v); },
              gaugeFillColourDescriptor());
    const auto realRow = [&](auto get, auto set, std::shared_ptr<PropInfo> descriptor) {
        properties.addProperty(GaugeFunctionAccessor<double>(this, get, set),
                               kelm::UndoPropertyPolicy<kelm::RealPropertyPolicy>(), std::move(descriptor));
    };
    realRow([](const Gauge& g) { return as(g).start(); }, [](Gauge& g, const double& v) { as(g).setStart(v); },
            gaugeStartValueDescriptor());
    realRow([](const Gauge& g) { return as(g).end(); }, [](Gauge& g, const double& v) { as(g).setEnd(v); },
            gaugeEndValueDescriptor());
    realRow([](const Gauge& g) { return as(g).segmentSize(); },
            [](Gauge& g, const double& v) { as(g).setSegmentSize(v); }, gaugeSegmentSizeDescriptor());

    addVidProperty(properties, rotation, kelm::RealPropertyPolicy(), gaugeAngleDegreesDescriptor());
    colourRow([](const Gauge& g) { return as(g).labelColour(); }, [](Gauge& g, const Col& v) { as(g).setLabelColour(v); },
              gaugeLabelColourDescriptor());
    properties.addProperty(GaugeFunctionAccessor<kelm::GaugeFont>(
                               this, [](const Gauge& g) { return as(g).labelFont(); },
                               [](Gauge& g, const kelm::GaugeFont& v) { as(g).setLabelFont(v); }),
                           kelm::UndoPropertyPolicy<GaugeFontPropertyPolicy>(), gaugeLabelFontDescriptor());
    if (displayDefinition().supportsAntiAlias)
        defineAntiAliasProperty(properties);

    using S = kelm::String;
    properties.addProperty(GaugeFunctionAccessor<S>(this, [](const Gauge& g) { return as(g).format().text(); },
                                                    [](Gauge& g, const S& v) { as(g).setFormatText(v); }),
                           kelm::UndoPropertyPolicy<kelm::StringPropertyPolicy>(), gaugeFormatStringDescriptor());
    properties.addProperty(
        GaugeFunctionAccessor<std::uint16_t>(this, [](const Gauge& g) { return as(g).labelFrequency(); },
                                             [](Gauge& g, const std::uint16_t& v) { as(g).setLabelFrequency(v); }),
        kelm::UndoPropertyPolicy<kelm::UnsignedIntPolicy<std::uint16_t>>(), gaugeLabelFrequencyDescriptor());
    properties.addProperty(
        GaugeFunctionAccessor<std::uint32_t>(this, [](const Gauge& g) { return as(g).labelDivisor(); },
                                             [](Gauge& g, const std::uint32_t& v) { as(g).setLabelDivisor(v); }),
        kelm::UndoPropertyPolicy<kelm::UnsignedIntPolicy<std::uint32_t>>(), gaugeLabelDivisorDescriptor());
    properties.addProperty(GaugeFunctionAccessor<double>(this, [](const Gauge& g) { return as(g).previewValue(); },
                                                         [](Gauge& g, const double& v) { as(g).setPreviewValue(v); }),
                           kelm::RealPropertyPolicy(), gaugeInputPreviewValueDescriptor());
    if (displayDefinition().hasSmoothPosition) {
        properties.addProperty(
            GaugeFunctionAccessor<bool>(this, [](const Gauge& g) { return as(g).smoothPosition(); },
                                        [](Gauge& g, const bool& v) { as(g).setSmoothPosition(v); }),
            kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>(), gaugeSmoothPositionDescriptor());
    }
}

void RoundTachoGauge::initDefaults(const GaugeRect& rectangle)
{
    Gauge::setRectangle(rectangle);
    updateLayout();
    setLineColour(GaugeColour{0x33, 0x33, 0x33, 0xFF});
    setFillColour(GaugeColour{0x33, 0xDD, 0x33, 0xFF});
    setBackgroundColour(GaugeColour{0x33, 0xDD, 0x33, 0xFF});
    setLabelFrequency(0);
    setSegmentSize(1.0);
    setStart(0.0);
    setEnd(10.0);
    // The needle and the hub.
    setFillColour(GaugeColour{0x00, 0x00, 0x00, 0xFF});
}

void RoundTachoGauge::draw(GaugeRenderer& renderer)
{
    if (!item())
        return;
    const RoundTachoDial dial(*item());
    // A NaN angle counts as turned: the dial then reads it as 0 and the picture is the upright one.
    if (rotation.value != 0.0) {
        m_dialImage = renderer.aggNesting() == 0 ? dial.renderRotated(renderer) : wxBitmap();
        if (m_dialImage.IsOk())
            renderer.drawBitmap(m_dialImage, wxPoint(0, 0));
    } else {
        dial.drawDial(renderer);
    }
    dial.drawNeedle(renderer, m_preview);
}

void RoundTachoGauge::updateLayout()
{
    const int side = singleSize();
    setSize(side, side);
    saveSizeIfChanged();
    applyPosition();
}

void RoundTachoGauge::setHeight(int h)
{
    Gauge::setHeight(h);
    updateLayout();
}

void RoundTachoGauge::setWidth(int w)
{
    setHeight(w);
}

void RoundTachoGauge::checkSetup(SetupCheckModel& checks)
{
    Gauge::checkSetup(checks);
    checkMissingInput(checks);
    if (item())
        m_format.check(checks, item());
}

void RoundTachoGauge::updateFromPage()
{
    Gauge::updateFromPage();
    const GaugePageDefaults& defaults = pageDefaults();
    m_line.value = m_line.defaultValue = defaults.line;
    m_background.value = m_background.defaultValue = defaults.background;
    m_fill.value = m_fill.defaultValue = defaults.fill;
    m_labelColour.value = m_labelColour.defaultValue = defaults.text;
}

void RoundTachoGauge::add(const GaugeRect& rectangle)
{
    updateFromPage();
    addBase();
    place(rectangle);
    applyPosition();
    applySize();
    m_format.setText(kelm::String(PlainFormat));
    m_labelFont = pageDefaults().font;
    if (item()) {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        storeValue(m_line, m_line.value);
        storeValue(m_background, m_background.value);
        storeValue(m_fill, m_fill.value);
        storeValue(m_start, m_start.value);
        storeValue(m_end, m_end.value);
        storeValue(m_segmentSize, m_segmentSize.value);
        item()->setStringIfChanged(VID_FORMAT, m_format.text());
        toItem(m_labelFont, *item());
        storeValue(m_labelColour, m_labelColour.value);
        storeValue(m_labelFrequency, std::uint16_t{1});
        storeValue(m_labelDivisor, std::uint32_t{1});
        storeValue(rotation, 0.0);
    }
    updateLayout();
}

void RoundTachoGauge::load()
{
    updateFromPage();
    loadBase();
    loadValue(m_line);
    loadValue(m_background);
    loadValue(m_fill);
    loadValue(m_start);
    loadValue(m_end);
    loadValue(m_segmentSize);
    loadValue(m_labelColour);
    loadValue(m_labelFrequency);
    loadValue(m_labelDivisor);
    loadValue(rotation);
    if (item()) {
        m_format.load(*item());
        if (auto* const impl = dynamic_cast<SetupItemImpl*>(item().get()))
            m_labelFont = fromItem(SetupItemAdaptor(kelm::RCPtr<SetupItemImpl>(impl)));
    }
    // Loading writes nothing: the side takes the stored size in memory only.
    setSizeQuietly(singleSize(), singleSize());
}

bool RoundTachoGauge::assignFormat(const kelm::String& text)
{
    return m_format.setText(text);
}

kelm::String RoundTachoGauge::formatText() const
{
    return m_format.text();
}

bool RoundTachoGauge::smoothPosition() const
{
    bool smooth = false;
    if (item())
        item()->getValueTP(VID_SMOOTH, smooth);
    return smooth;
}

void RoundTachoGauge::setSmoothPosition(bool smooth)
{
    if (!item() || smoothPosition() == smooth)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        item()->insertValueT(VID_SMOOTH, smooth);
    }
    notifyChanged();
}

void RoundTachoGauge::setLineColour(GaugeColour colour)
{
    setValue(m_line, colour);
}

void RoundTachoGauge::setBackgroundColour(GaugeColour colour)
{
    setValue(m_background, colour);
}

void RoundTachoGauge::setFillColour(GaugeColour colour)
{
    setValue(m_fill, colour);
}

void RoundTachoGauge::setStart(double value)
{
    setValue(m_start, value);
}

void RoundTachoGauge::setEnd(double value)
{
    setValue(m_end, value);
}

void RoundTachoGauge::setSegmentSize(double value)
{
    setValue(m_segmentSize, value);
}

void RoundTachoGauge::setLabelColour(GaugeColour colour)
{
    setValue(m_labelColour, colour);
}

void RoundTachoGauge::setLabelFrequency(std::uint16_t frequency)
{
    setValue(m_labelFrequency, frequency);
}

void RoundTachoGauge::setLabelDivisor(std::uint32_t divisor)
{
    setValue(m_labelDivisor, divisor);
}

void RoundTachoGauge::setLabelFont(const kelm::GaugeFont& font)
{
    setFont(m_labelFont, font, item());
}

void RoundTachoGauge::setFormatText(const kelm::String& text)
{
    if (!m_format.setText(text))
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        if (item())
            item()->setStringIfChanged(VID_FORMAT, m_format.text());
    }
    notifyChanged();
}

void RoundTachoGauge::setPreviewValue(double value)
{
    if (m_preview == value)
        return;
    m_preview = value;
    notifyChanged();
}

RoundTachoGauge::PreviewRange RoundTachoGauge::previewRange() const
{
    const double minimum = std::fmin(start(), end());
    const double maximum = std::fmax(start(), end());
    const double span = maximum - minimum;
    if (!(span > 0.0) || !std::isfinite(span))
        return {minimum, maximum, 0.0};
    return {minimum, maximum, std::pow(10.0, roundHalfAway(std::log10(span)) - 3.0)};
}
