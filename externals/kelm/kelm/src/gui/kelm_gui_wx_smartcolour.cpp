/*
 * Keeps a colour that is either fixed or follows another colour source, with a second value and
 * source held as its default. A change arrives through colourChanged, is stored by updateValue and
 * goes on to this object's own observers, so colours can be chained. The current and the default
 * source share one subscription when they are the same object, which is why the code compares the
 * two pointers before it subscribes or unsubscribes. Loops are refused in setSource, which asks
 * the new source whether it already depends on this colour.
 */
#include "gui/kelm_gui_wx_smartcolour.h"

#include "base/kelm_stringarg.h"
#include "gui/kelm_gui_wx_colourgroup.h"
#include "gui/kelm_gui_wx_coloursourcekinds.h"
#include "gui/kelm_gui_wx_colourtext.h"
#include "gui/kelm_gui_wx_systemcolour.h"
#include "text/kelm_colourtext.h"

#include <memory>

namespace kelm::gui::wx {

namespace {

IColourSource* systemSourceOrInvalid(int index)
{
    systemColourGroup();
    if (IColourSource* source = systemColourSource(index))
        return source;
    return invalidColourSource();
}

} // namespace

// Built on the first call and shared from then on, so its address can serve as a mark: reset()
// compares the default source with it.
IColourSource* invalidColourSource()
{
    static InvalidColourSource source;
    return &source;
}

SmartColour::SmartColour() : SmartColour(invalidColourSource())
{
}

SmartColour::SmartColour(const Rgba& colour) : m_value(colour), m_defaultValue(colour)
{
}

SmartColour::SmartColour(const wxColour& colour) : SmartColour(colourToRgba(colour))
{
}

SmartColour::SmartColour(int systemIndex) : SmartColour(systemSourceOrInvalid(systemIndex))
{
}

SmartColour::SmartColour(IColourSource& source)
    : m_value(source.colour())
    , m_source(&source)
    , m_defaultValue(m_value)
    , m_defaultSource(&source)
{
    // Source and default are the same object here, so one subscription covers both.
    subscribe(m_source);
}

SmartColour::SmartColour(IColourSource* source) : SmartColour(source ? *source : *invalidColourSource())
{
}

// Text that ParseColour accepts gives a fixed colour without a source; other text is left to
// parse().
SmartColour::SmartColour(const String& text)
{
    unsigned char bytes[4] = {OpaqueBlack.red, OpaqueBlack.green, OpaqueBlack.blue, OpaqueBlack.alpha};
    if (ParseColour(text, bytes)) {
        m_value = m_defaultValue = Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
        return;
    }
    parse(text);
}

SmartColour::SmartColour(const char* text) : SmartColour(String(text))
{
}

// The bases are default-constructed, not copied; the copy subscribes itself to the sources it
// shares with other.
SmartColour::SmartColour(const SmartColour& other)
    : SmartColourBase()
    , IColourObserver()
    , m_value(other.m_value)
    , m_source(other.m_source)
    , m_defaultValue(other.m_defaultValue)
    , m_defaultSource(other.m_defaultSource)
{
    subscribe(m_source);
    if (m_defaultSource != m_source)
        subscribe(m_defaultSource);
}

SmartColour& SmartColour::operator=(const SmartColour& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

SmartColour::~SmartColour()
{
    // Followers are handed this colour's own source while it is still subscribed and whole. With a
    // null source they keep their last value as a fixed colour.
    notifyReplaced(m_source);
    if (m_defaultSource != m_source)
        unsubscribe(m_defaultSource);
    unsubscribe(m_source);
}

void SmartColour::subscribe(IColourSource* s)
{
    if (s != nullptr && s != this)
        s->addObserver(this);
}

void SmartColour::unsubscribe(IColourSource* s)
{
    if (s != nullptr && s != this)
        s->removeObserver(this);
}

void SmartColour::updateValue(const Rgba& v)
{
    // An equal value ends the chain here, so followers are not told of a change that makes no
    // difference.
    if (v == m_value)
        return;
    m_value = v;
    notifyChanged();
}

void SmartColour::setSource(IColourSource* s)
{
    if (s == m_source)
        return;
    // Checked before anything is altered, so a refused source leaves the old one in place. A
    // colour depends on itself, so following itself is refused too.
    if (s != nullptr && s->dependsOn(this))
        throw CircularReferenceError(translate(L"SmartColour: Circular reference detected."));
    // The old source keeps its subscription while it is still the default.
    if (m_source != m_defaultSource)
        unsubscribe(m_source);
    m_source = s;
    if (s == nullptr)
        return;
    if (s != m_defaultSource)
        subscribe(s);
    updateValue(s->colour());
}

void SmartColour::assign(const SmartColour& other)
{
    setSource(other.m_source);
    // Needed for a fixed colour: setSource(nullptr) drops the source but leaves the old value
    // standing. The default of this colour is not touched.
    updateValue(other.m_value);
}

void SmartColour::setFixedColour(const Rgba& v)
{
    if (m_source != m_defaultSource)
        unsubscribe(m_source);
    m_source = nullptr;
    updateValue(v);
}

void SmartColour::reset()
{
    if (m_source != nullptr && m_source == m_defaultSource)
        return;
    // The default source stays subscribed from before, so it is not subscribed again below.
    unsubscribe(m_source);
    // The default source is set without a loop check: a colour whose default is itself, or
    // follows it, would follow itself, so it takes the default value instead.
    const bool noSource = m_defaultSource == invalidColourSource()
                          || (m_defaultSource != nullptr && m_defaultSource->dependsOn(this));
    m_source = noSource ? nullptr : m_defaultSource;
    m_value = m_source != nullptr ? m_source->colour() : m_defaultValue;
    notifyChanged();
}

void SmartColour::resync()
{
    // The current source is already subscribed, so making it the default only drops the former
    // default's subscription.
    if (m_defaultSource != m_source) {
        unsubscribe(m_defaultSource);
        m_defaultSource = m_source;
    }
    m_defaultValue = m_value;
}

void SmartColour::setDefaultSource(IColourSource* s)
{
    if (m_defaultSource != nullptr && m_defaultSource != m_source) {
        if (s == m_defaultSource)
            return;
        unsubscribe(m_defaultSource);
    }
    m_defaultSource = s;
    if (s == nullptr)
        return;
    if (s != m_source)
        subscribe(s);
    m_defaultValue = s->colour();
}

void SmartColour::copyDefaultFrom(const SmartColour& other)
{
    setDefaultSource(other.m_defaultSource);
    // After setDefaultSource, which overwrites the default value with the source's present colour.
    m_defaultValue = other.m_defaultValue;
}

void SmartColour::setSourceAndDefault(IColourSource* s)
{
    setSource(s);
    resync();
}

// Followed sources are compared by identity, fixed colours by value; a following colour does not
// equal a fixed one, even of the same shade.
bool operator==(const SmartColour& a, const SmartColour& b)
{
    if (a.m_source != nullptr)
        return a.m_source == b.m_source;
    return b.m_source == nullptr && a.m_value == b.m_value;
}

String SmartColour::name() const
{
    return m_source != nullptr ? m_source->name() : colourToText(m_value);
}

String SmartColour::qualifiedName() const
{
    return m_source != nullptr ? m_source->qualifiedName() : colourToText(m_value);
}

bool SmartColour::dependsOn(const IColourSource* s) const
{
    return s == this || (m_source != nullptr && m_source->dependsOn(s));
}

void SmartColour::colourChanged(IColourSource* source)
{
    // A change in a source that is merely the default is passed over; reset() reads that source's
    // colour afresh.
    if (source == m_source)
        updateValue(source->colour());
}

void SmartColour::sourceReplaced(IColourSource* old, IColourSource* replacement)
{
    // When old is both, setSource keeps its subscription because it is still the default, and
    // setDefaultSource then drops it.
    if (old == m_source)
        setSource(replacement);
    if (old == m_defaultSource)
        setDefaultSource(replacement);
}

void makeTint(SmartColour& out, SmartColour& base, SmartColour& tint, float amount)
{
    // The tint deletes itself once nothing follows it; until out follows it, this holds it
    // (and deletes it when out refuses it as a loop).
    const auto discard = [](ColourSourceTint* created) { delete created; };
    std::unique_ptr<ColourSourceTint, decltype(discard)> created(new ColourSourceTint(&base, &tint, amount), discard);
    out.setSourceAndDefault(created.get());
    created.release();
}

SmartColour highlightTint(float amount)
{
    // Both locals end with this function; their destructors name the system sources as
    // replacements to whatever follows them.
    SmartColour window(5);
    SmartColour highlight(13);
    SmartColour result;
    makeTint(result, window, highlight, amount);
    return result;
}

} // namespace kelm::gui::wx
