/*
 * Ties the settings of a round dial to the setup item, the property rows and the editor picture.
 * The values live in members: load() fills them from the item, add() stores a first set, and the
 * setters change them one at a time. draw() builds a fresh dial from the item at each call, so a
 * value that has reached only a member does not show on the dial. Width and height follow one side
 * length, which updateLayout() applies to both and saves, while load() applies it without saving.
 */
#include "gauges/setup_gaugeroundtacho.h"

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

#include <algorithm>

namespace {

// The cast is unchecked: these helpers may only be handed a RoundTachoGauge. The accessors in
// defineProperties() are built with this, which is what makes the cast valid there.
const RoundTachoGauge& as(const Gauge& g)
{
    return static_cast<const RoundTachoGauge&>(g);
}

RoundTachoGauge& as(Gauge& g)
{
    return static_cast<RoundTachoGauge&>(g);
}

} // namespace

// The base class is constructed before the members, so setup() can already be called to build
// m_format.
RoundTachoGauge::RoundTachoGauge(GaugeModel* model, const ItemPtr& item)
    : BarBaseGauge(model, item, TypeCode), m_format(&setup())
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

void RoundTachoGauge::defineProperties(kelm::Properties& properties)
{
    // The base's rows end with "Enable AA" where the display offers it.
    BarBaseGauge::defineProperties(properties);

    using Col = GaugeColour;
    // The rotation is registered as a bare property, while the label rows below go through the
    // setters, so that an edited row takes the same path as a call from code.
    addVidProperty(properties, rotation, kelm::RealPropertyPolicy(), gaugeAngleDegreesDescriptor());
    properties.addProperty(GaugeFunctionAccessor<Col>(this, [](const Gauge& g) { return as(g).labelColour(); },
                                                      [](Gauge& g, const Col& v) { as(g).setLabelColour(v); }),
                           kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), gaugeLabelColourDescriptor());
    properties.addProperty(GaugeFunctionAccessor<kelm::GaugeFont>(
                               this, [](const Gauge& g) { return as(g).labelFont(); },
                               [](Gauge& g, const kelm::GaugeFont& v) { as(g).setLabelFont(v); }),
                           kelm::UndoPropertyPolicy<GaugeFontPropertyPolicy>(gaugeFontPolicy(setup())), gaugeLabelFontDescriptor());

    using S = kelm::String;
    // Reading takes the text from the parsed format and writing goes through setFormatText(), so a
    // rejected text leaves the row showing the previous one.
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
    addInputPreviewProperty(properties);
    addSmoothProperty(properties, displayDefinition().hasSmoothPosition);
}

void RoundTachoGauge::initDefaults(const GaugeRect& rectangle)
{
    // The largest dial the rectangle holds, at its corner.
    const int side = std::min(rectangle.size.width, rectangle.size.height);
    // A rectangle of 300 by 120 gives a side of 120 at the same position.
    BarBaseGauge::initDefaults({rectangle.position, {side, side}});
    // A frequency of 0 here and of 1 in add(): whichever of the two runs last decides whether the
    // gauge has labels.
    setLabelFrequency(0);
    // The range before the size: a size of 1 over the range the base took from a tall
    // rectangle could be more segments than allowed.
    setStartValue(0.0);
    setEndValue(10.0);
    setGraticuleSize(1.0);
    // The needle and the hub.
    setFillColour(GaugeColour{0x00, 0x00, 0x00, 0xFF});
}

void RoundTachoGauge::draw(GaugeRenderer& renderer)
{
    if (!item())
        return;
    // The dial refers to the stored item, so the null test above has to come first.
    const RoundTachoDial dial(*item());
    // A NaN angle counts as turned: the dial then reads it as 0 and the picture is the upright one.
    if (rotation.value != 0.0) {
        // The rotated picture is rendered only outside any nested drawing. Inside one, m_dialImage
        // becomes a null bitmap and the test below skips it, so a picture from an earlier draw is
        // not shown again.
        m_dialImage = renderer.aggNesting() == 0 ? dial.renderRotated(renderer) : wxBitmap();
        if (m_dialImage.IsOk())
            renderer.drawBitmap(m_dialImage, wxPoint(0, 0));
    } else {
        dial.drawDial(renderer);
    }
    // Drawn last in both branches, so that the needle lies over the dial.
    dial.drawNeedle(renderer, previewValue());
}

void RoundTachoGauge::updateLayout()
{
    // singleSize() is the one source for both sides. The size is set before it is saved, and the
    // position is applied once the size is final.
    const int side = singleSize();
    setSize(side, side);
    saveSizeIfChanged();
    applyPosition();
}

void RoundTachoGauge::setHeight(int h)
{
    BarBaseGauge::setHeight(h);
    updateLayout();
}

void RoundTachoGauge::setWidth(int w)
{
    // Both edits end in setHeight(): a width of 150 becomes a height of 150, and updateLayout()
    // then makes the gauge square.
    setHeight(w);
}

void RoundTachoGauge::checkSetup(SetupCheckModel& checks)
{
    BarBaseGauge::checkSetup(checks);
    if (item())
        m_format.check(checks, item());
}

void RoundTachoGauge::updateFromPage()
{
    BarBaseGauge::updateFromPage();
    // Value and default change together, in memory only; add() is what stores the colour.
    m_labelColour.value = m_labelColour.defaultValue = pageDefaults().text;
}

void RoundTachoGauge::add(const GaugeRect& rectangle)
{
    BarBaseGauge::add(rectangle);
    // The members are filled before the item is tested, so a gauge without an item still gets the
    // plain format and the page's font.
    m_format.setText(kelm::String(PlainFormat));
    m_labelFont = pageDefaults().font;
    if (item()) {
        // One scope spans the writes that follow, so they belong to one undo step.
        const kelm::SetupUndoScope scope = propertyUndoScope();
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
    BarBaseGauge::load();
    loadValue(m_labelColour);
    loadValue(m_labelFrequency);
    loadValue(m_labelDivisor);
    loadValue(rotation);
    if (item()) {
        m_format.load(*item());
        // The font is read only from an item of this concrete type; with another kind the cast
        // gives null and m_labelFont keeps its value.
        if (auto* const impl = dynamic_cast<SetupItemImpl*>(item().get()))
            m_labelFont = fromItem(SetupItemAdaptor(kelm::RCPtr<SetupItemImpl>(impl)));
    }
    // Loading writes nothing: the side takes the stored size in memory only.
    setSizeQuietly(singleSize(), singleSize());
}

bool RoundTachoGauge::assignFormat(const kelm::String& text)
{
    // Changes the member alone. Storing the text and telling listeners is left to the caller,
    // unlike in setFormatText().
    return m_format.setText(text);
}

kelm::String RoundTachoGauge::formatText() const
{
    return m_format.text();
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
    // False means there is nothing to store, so neither an undo scope nor a notification follows.
    if (!m_format.setText(text))
        return;
    {
        // The inner block closes the undo scope before notifyChanged() runs, so listeners react
        // when the write is complete.
        const kelm::SetupUndoScope scope = propertyUndoScope();
        if (item())
            item()->setStringIfChanged(VID_FORMAT, m_format.text());
    }
    notifyChanged();
}
