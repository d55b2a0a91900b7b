/*
 * Shows one number or short text on a single line, chosen by a stored format text. The format, the
 * preview number and the input meet in updateValueText, which makes two strings: a sample that the
 * text base sizes the box to, and the value text that draw places in that box. load, add,
 * setFormatText and setPreviewValue call it once their new state is in place. Format edits are
 * written to the item inside the property undo scope, while the preview stays in memory. A
 * listener on the setup's first page reloads the gauge when that page's own values change.
 */
#include "gauges/setup_gaugevalue.h"

#include "channels/setup_channel.h"
#include "channels/setup_inputchannelpolicy.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_checkmodel.h"
#include "document/setup_nodeevent.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugepolicies.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

namespace {

const wchar_t* const PlainFormat = L"#";

} // namespace

// Only the page item's own values (the setup's name and version) concern the gauge; the events
// of the page's other items, which pass the page on their way up, do not.
class ValueGauge::PageListener final : public SetupNodeListener
{
public:
    // Registers with the page item if there is one; a setup without a first page leaves the
    // listener idle.
    PageListener(ValueGauge& gauge, kelm::RCPtr<SetupItem> page) : m_gauge(gauge), m_page(std::move(page))
    {
        if (m_page)
            m_page->addListener(this);
    }
    // Must mirror the constructor: a listener left registered would be called after the gauge it
    // refers to is gone.
    ~PageListener() override
    {
        if (m_page)
            m_page->removeListener(this);
    }
    // A copy would deregister an address that was not registered, so copying and assigning are
    // ruled out.
    PageListener(const PageListener&) = delete;
    PageListener& operator=(const PageListener&) = delete;

    void onSetupNodeEvent(const SetupNodeEvent& event) override
    {
        const kelm::RCPtr<SetupItem> item = event.item();
        // Compares item identity, which drops events that merely pass through the page, and skips
        // a detached gauge.
        if (item && item.get() == m_page.get() && !m_gauge.isDetached())
            m_gauge.reload();
    }

private:
    // A plain reference is enough because the gauge owns the listener through m_pageListener.
    ValueGauge& m_gauge;
    // Holds a reference count, so the item still exists when the destructor removes the listener
    // from it.
    kelm::RCPtr<SetupItem> m_page;
};

// Listens to page 0 whichever page the gauge itself is on, since the setup's name and version are
// kept there.
ValueGauge::ValueGauge(GaugeModel* model, const ItemPtr& item)
    : TextBaseGauge(model, item, TypeCode), m_format(&setup())
{
    m_pageListener = std::make_unique<PageListener>(*this, setup().page(0));
}

void ValueGauge::onModelGone() noexcept
{
    // The first page outlives every page's gauges: its edits must not reach this one now.
    m_pageListener.reset();
}

// Defaulted here because unique_ptr needs the complete PageListener, which is defined in this
// source. m_pageListener is the last member declared, so it is destroyed first and no page event
// can reach a gauge whose other members are already gone.
ValueGauge::~ValueGauge() = default;

kelm::String ValueGauge::classId() const
{
    return kelm::String(L"gaugeClass/Value");
}

kelm::String ValueGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-value") + suffix + kelm::String(L".png");
}

kelm::String ValueGauge::svgIcon() const
{
    return kelm::String(L"gauge-value.svg");
}

GaugeSize ValueGauge::defaultSize() const
{
    return {30, 30};
}

kelm::String ValueGauge::description() const
{
    return inputDescription();
}

std::vector<std::pair<kelm::String, kelm::String>> ValueGauge::specialFormatChoices() const
{
    const DisplayDefinition& display = displayDefinition();
    struct Choice
    {
        const wchar_t* label;
        const wchar_t* code;
        bool shown;
    };
    // The label is translated for display, while the code is what gets stored, so codes must stay
    // stable. Flags hide what the display lacks: of the 16 rows, a display with a PCB serial but
    // no Ethernet gets 14.
    const Choice table[] = {
        {L"None", L"#", true},
        {L"Serial Number", L"vs", true},
        {L"Version Number", L"vv", true},
        {L"Setup Name", L"vz", true},
        {L"Log Support", L"vl", true},
        {L"Usage Hours", L"vu", true},
        {L"Reset Count", L"vr", true},
        {L"File Name", L"vc", true},
        {L"Frame Rate", L"va", true},
        {L"Processor Speed", L"vp", true},
        {L"FRAM Size", L"vf", true},
        {L"PCB Serial", L"vg", display.hasPcbSerial},
        {L"Network Status", L"vn", display.hasEthernet},
        {L"Network Client Status", L"vnc", display.hasEthernet},
        {L"Channel Name", L"@name", true},
        {L"Channel Units", L"@units", true},
    };
    std::vector<std::pair<kelm::String, kelm::String>> choices;
    // Every build of the value gauge's rows makes the list: grown once, not entry by entry.
    choices.reserve(std::size(table));
    for (const Choice& c : table) {
        if (c.shown)
            choices.emplace_back(kelm::String(c.code), kelm::translate(c.label));
    }
    return choices;
}

void ValueGauge::defineProperties(kelm::Properties& properties)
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
    // Lets the user empty the field, which arrives as NaN and brings back the sample text.
    preview.allowEmpty = true;
    properties.addProperty(
        GaugeFunctionAccessor<double>(this, [](const Gauge& g) { return static_cast<const ValueGauge&>(g).previewValue(); },
                                      [](Gauge& g, const double& v) { static_cast<ValueGauge&>(g).setPreviewValue(v); }),
        preview, gaugeInputPreviewValueDescriptor());
    definePositionProperties(properties);
    defineVisibilityProperties(properties);
    addTextColourProperty(properties);
    if (displayDefinition().requiresBackgroundColour)
        addBackgroundColourProperty(properties);
    addFontProperty(properties);
    addJustifyProperty(properties);

    using S = kelm::String;
    properties.addProperty(
        GaugeFunctionAccessor<S>(this, [](const Gauge& g) { return static_cast<const ValueGauge&>(g).format().text(); },
                                 [](Gauge& g, const S& v) { static_cast<ValueGauge&>(g).setFormatText(v); }),
        kelm::UndoPropertyPolicy<FormatStringPropertyPolicy>(), gaugeFormatStringDescriptor());
    // This row and the format string row above edit the same format text, so a choice made here
    // also shows there.
    kelm::UndoPropertyPolicy<kelm::StringMapPolicy<S>> special;
    special.entries = specialFormatChoices();
    properties.addProperty(
        GaugeFunctionAccessor<S>(this, [](const Gauge& g) { return static_cast<const ValueGauge&>(g).format().text(); },
                                 [](Gauge& g, const S& v) { static_cast<ValueGauge&>(g).setSpecialFormat(v); }),
        std::move(special), gaugeSpecialFormatDescriptor());
    addValueColourModeProperties(properties);
}

void ValueGauge::initDefaults(const GaugeRect& rectangle)
{
    setTextColour(GaugeColour{0x66, 0x80, 0xFF, 0xFF});
    setTextValue(kelm::String(L"3.1"));
    setJustify(kelm::GaugeJustify::Left);
    kelm::GaugeFont sized = pageDefaults().font;
    // The font takes 70 percent of the drawn height, cut to a whole number: a rectangle 25 high
    // gives 17.5 and so size 17.
    sized.size = static_cast<decltype(sized.size)>(std::trunc(rectangle.size.height * 0.7));
    setFont(sized);
    // Text, justification and font must be set by now, because the layout derives the size from
    // them and placeBoxAt then turns the corner into the stored anchor.
    updateLayout();
    placeBoxAt(rectangle.position);
}

void ValueGauge::updateFromPage()
{
    TextBaseGauge::updateFromPage();
    m_format.setText(kelm::String(PlainFormat));
    // Assigned directly, so nothing is written to an item and the gauge does not move. The default
    // changes too because loadValue starts from it when an item has no stored value.
    m_justify.value = m_justify.defaultValue = kelm::GaugeJustify::Right;
}

void ValueGauge::add(const GaugeRect& rectangle)
{
    TextBaseGauge::add(rectangle);
    if (item()) {
        // updateFromPage sets format and justification in memory only; here they reach the item,
        // together with the background, under one undo scope.
        const kelm::SetupUndoScope scope = propertyUndoScope();
        storeValue(m_background, m_background.value);
        storeValue(m_justify, m_justify.value);
        item()->setStringIfChanged(VID_FORMAT, m_format.text());
    }
    updateValueText();
}

void ValueGauge::load()
{
    TextBaseGauge::load();
    // The format must be read before updateValueText, which would otherwise build the text and the
    // size from the old one.
    if (item())
        m_format.load(*item());
    updateValueText();
}

// Picks the text in three steps: a channel placeholder takes its text from the input, otherwise a
// preview that is not NaN is formatted, otherwise the sample itself is shown. With a preview the
// box still follows the sample, so typing another number does not resize the gauge.
void ValueGauge::updateValueText()
{
    const kelm::String before = m_valueText;
    kelm::String sample = m_format.sampleText();
    if (m_format.isChannelPlaceholder()) {
        const kelm::GuardedPtr<Channel> channel = input();
        m_valueText = channel.get() != nullptr ? m_format.placeholderText(*channel) : kelm::translate(L"???");
        if (!m_valueText.empty())
            sample = m_valueText;
    } else if (!std::isnan(m_preview)) {
        // A format that cannot format values shows whole numbers, as "#" would.
        m_valueText = m_format.formatsValue() ? m_format.format(m_preview)
                                              : NumberFormat("#", &setup()).format(m_preview);
    } else {
        m_valueText = sample;
    }
    setTextValue(sample);
    updateLayout();
    if (m_valueText != before)
        notifyChanged();
}

void ValueGauge::draw(GaugeRenderer& renderer)
{
    if (!font().isValid())
        return;
    // Comes before textExtent, which is given no font and so measures in the one set here.
    renderer.setFont(font(), drawColour());
    // The value may be wider or narrower than the sample the gauge is sized to: it is placed in
    // the box by the justification.
    const int textWidth = renderer.textExtent(m_valueText).GetWidth();
    const int width = size().width;
    // For a box 60 wide and a text 40 wide, x is 10 when centred and 20 when right-justified. A
    // text 80 wide gives -10 and -20, so it sticks out on both sides or on the left;
    // left-justified text starts at 0.
    int x = 0;
    if (m_justify.value == kelm::GaugeJustify::Centre)
        x = (width - textWidth) / 2;
    else if (m_justify.value == kelm::GaugeJustify::Right)
        x = width - textWidth;
    renderer.drawText(m_valueText, {x, 0});
}

void ValueGauge::checkSetup(SetupCheckModel& checks)
{
    TextBaseGauge::checkSetup(checks);
    // Formats beginning with "v" show device information and need no input. The "@" placeholders
    // do need one and are checked like numbers.
    if (!m_format.text().startsWith(kelm::String(L"v")))
        checkMissingInput(checks);
    m_format.check(checks, item());
    const kelm::GuardedPtr<Channel> channel = input();
    // A time channel shown through a format that is not a time format is reported as an error; the
    // hint about an intermediate channel is added just for lap times.
    if (channel.get() != nullptr && !m_format.isTimeFormat()) {
        const kelm::GuardedPtr<SetupChannel> primary = channel->primaryChannel();
        if (primary.get() != nullptr && primary->isTimeChannel()) {
            kelm::String message = kelm::translate(L"Value gauge input \"%0\" requires a time format (e.g. \"sff\").")
                                       .arg(channel->displayName());
            if (primary->isLapTimeChannel())
                message += kelm::translate(
                    L"  For lap timing channels, using an intermediate channel will convert the time to seconds.");
            checks.addError(message, item());
        }
    }
    updateValueText();
}

void ValueGauge::setPreviewValue(double value)
{
    // NaN never equals itself, so clearing the field always refreshes.
    if (m_preview == value)
        return;
    m_preview = value;
    updateValueText();
    // updateValueText reports only a changed text. With format "#", going from 3.1 to 3.2 leaves
    // the text alone, yet the preview property has changed and must be reported.
    notifyChanged();
}

// Changes the format in memory only: the item is not written and the text and size are not
// refreshed, unlike in setFormatText.
bool ValueGauge::assignFormat(const kelm::String& text)
{
    return m_format.setText(text);
}

kelm::String ValueGauge::formatText() const
{
    return m_format.text();
}

void ValueGauge::setFormatText(const kelm::String& text)
{
    // Runs before the undo scope opens, so a text that fails to parse throws without leaving a
    // step in the history.
    if (!m_format.setText(text))
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        if (item())
            item()->setStringIfChanged(VID_FORMAT, m_format.text());
        // Done inside the scope so that one undo takes back both the format and the justification
        // it brought along.
        if (m_format.isChannelPlaceholder())
            setJustify(kelm::GaugeJustify::Left);
    }
    updateValueText();
    notifyChanged();
}

void ValueGauge::setSpecialFormat(const kelm::String& code)
{
    // The document's flag that would block this setter is never set in this program. A text
    // that is no label of the list maps to the empty code: that is no choice, not "no format".
    if (code.empty())
        return;
    // "None" carries the code "#", so it passes the check above and restores the plain number
    // format.
    setFormatText(code);
}

void ValueGauge::setColourModeInput(const kelm::GuardedPtr<Channel>& channel)
{
    const Channel* before = colourModeInput().get();
    // The input pointer alone is not enough: a reference whose chain has no source gives null both
    // before and after it is removed, and only this flag shows the change.
    const bool hadReference = hasColourModeReference();
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        TextBaseGauge::setColourModeInput(channel);
        // The base leaves the same channel alone: then the limit stays too.
        if (colourModeInput().get() == before && hasColourModeReference() == hadReference)
            return;
        // A limit and a colour-mode input exclude each other, so the limit goes in the same undo
        // step. This also applies when an existing reference is cleared.
        if (item() && item()->hasValue(VID_LIMITER_START))
            item()->deleteValue(VID_LIMITER_START);
    }
    notifyChanged();
}
