#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include "base/kelm_stringarg.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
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

IColourSource* invalidColourSource()
{
    static InvalidColourSource source;
    return &source;
}

SmartColour::SmartColour() : SmartColour(invalidColourSource())
{
}

SmartColour::SmartColour(const Rgba& colour) : Following(colour)
{
}

SmartColour::SmartColour(const wxColour& colour) : SmartColour(colourToRgba(colour))
{
}

SmartColour::SmartColour(int systemIndex) : SmartColour(systemSourceOrInvalid(systemIndex))
{
}

SmartColour::SmartColour(IColourSource& source) : Following(source)
{
}

SmartColour::SmartColour(IColourSource* source) : SmartColour(source ? *source : *invalidColourSource())
{
}

SmartColour::SmartColour(const String& text) : Following(OpaqueBlack)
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

SmartColour::SmartColour(const SmartColour& other) : Following(other)
{
}

SmartColour& SmartColour::operator=(const SmartColour& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

SmartColour::~SmartColour()
{
    handOverFollowers();
}

void SmartColourFollowing::refuseLoop()
{
    throw CircularReferenceError(translate(L"SmartColour: Circular reference detected."));
}

void SmartColour::setFixedColour(const Rgba& v)
{
    fixValue(v);
}

void SmartColour::reset()
{
    if (m_source != nullptr && m_source == m_defaultSource)
        return;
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
    m_defaultValue = other.m_defaultValue;
}

void SmartColour::setSourceAndDefault(IColourSource* s)
{
    setSource(s);
    resync();
}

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
    SmartColour window(5);
    SmartColour highlight(13);
    SmartColour result;
    makeTint(result, window, highlight, amount);
    return result;
}

} // namespace kelm::gui::wx
