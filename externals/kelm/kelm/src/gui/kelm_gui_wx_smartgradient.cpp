/*
 * Keeps a gradient that is either fixed or follows a gradient source, with a separate default, and
 * passes changes on to its own observers. A new value reaches followers through updateValue, which
 * stores it before notifying, so an observer that asks for the gradient gets the new one. A source
 * that goes away announces a replacement through notifyReplaced, and sourceReplaced moves its
 * followers over. Current and default source share a single subscription when they are the same
 * object.
 */
#include "gui/kelm_gui_wx_smartgradient.h"

#include "base/kelm_stringarg.h"
#include "gui/kelm_gui_wx_gradientgroup.h"

#include <vector>

namespace kelm::gui::wx {

// Does nothing unless overridden. An observer that keeps a pointer to its source needs an
// override, since this call is its notice to let go of it.
void IGradientObserver::sourceReplaced(IGradientSource*, IGradientSource*)
{
}

void SmartGradientBase::addObserver(IGradientObserver* observer)
{
    m_observers.add(observer);
}

void SmartGradientBase::removeObserver(IGradientObserver* observer)
{
    m_observers.remove(observer);
}

void SmartGradientBase::notifyChanged()
{
    m_observers.notify([this](IGradientObserver* observer) { observer->gradientChanged(this); });
}

void SmartGradientBase::notifyReplaced(IGradientSource* replacement)
{
    // Observers may answer by calling removeObserver on this very object, as
    // SmartGradient::sourceReplaced does, so m_observers can change while notify is running.
    m_observers.notify(
        [this, replacement](IGradientObserver* observer) { observer->sourceReplaced(this, replacement); });
}

InvalidGradientSource::~InvalidGradientSource()
{
    // Followers that outlive this source end up without one and keep their last gradient as a
    // fixed value.
    notifyReplaced(nullptr);
}

IGradientSource* invalidGradientSource()
{
    static InvalidGradientSource source;
    return &source;
}

SmartGradient::SmartGradient() : SmartGradient(invalidGradientSource())
{
}

SmartGradient::SmartGradient(IGradientSource* source)
{
    // A null source is replaced by the shared invalid one, so a gradient made here starts with a
    // source it can read and subscribe to.
    IGradientSource* const followed = source != nullptr ? source : invalidGradientSource();
    m_value = followed->gradient();
    m_source = followed;
    m_defaultValue = m_value;
    m_defaultSource = followed;
    subscribe(followed);
}

SmartGradient::SmartGradient(const Gradient& g) : m_value(g), m_defaultValue(g)
{
}

SmartGradient::SmartGradient(const SmartGradient& other)
    : SmartGradientBase()
    , IGradientObserver()
    , m_value(other.m_value)
    , m_source(other.m_source)
    , m_defaultValue(other.m_defaultValue)
    , m_defaultSource(other.m_defaultSource)
{
    subscribe(m_source);
    if (m_defaultSource != m_source)
        subscribe(m_defaultSource);
}

SmartGradient& SmartGradient::operator=(const SmartGradient& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

SmartGradient::~SmartGradient()
{
    // Comes before the unsubscribing, so followers switch to this gradient's own source while that
    // link still stands.
    notifyReplaced(m_source);
    if (m_defaultSource != m_source)
        unsubscribe(m_defaultSource);
    unsubscribe(m_source);
}

void SmartGradient::subscribe(IGradientSource* s)
{
    if (s != nullptr && s != this)
        s->addObserver(this);
}

void SmartGradient::unsubscribe(IGradientSource* s)
{
    if (s != nullptr && s != this)
        s->removeObserver(this);
}

void SmartGradient::setSource(IGradientSource* s)
{
    if (s == m_source)
        return;
    // Throws before any member changes, so the gradient goes on following its old source.
    if (s != nullptr && s->dependsOn(this))
        throw CircularReferenceError(translate(L"SmartGradient: Circular reference detected."));
    if (m_source != m_defaultSource)
        unsubscribe(m_source);
    m_source = s;
    if (s == nullptr)
        return;
    if (s != m_defaultSource)
        subscribe(s);
    updateValue(s->gradient());
}

void SmartGradient::setDefaultSource(IGradientSource* s)
{
    // If the default is also the current source, the subscription is left in place for the current
    // one.
    if (m_defaultSource != m_source)
        unsubscribe(m_defaultSource);
    m_defaultSource = s;
    // Without a source the previous default value stays as it is.
    if (s == nullptr)
        return;
    if (s != m_source)
        subscribe(s);
    m_defaultValue = s->gradient();
}

void SmartGradient::setValue(const Gradient& g)
{
    // The default keeps its subscription, and its value is not altered by setting a fixed
    // gradient.
    if (m_source != m_defaultSource)
        unsubscribe(m_source);
    m_source = nullptr;
    updateValue(g);
}

void SmartGradient::assign(const SmartGradient& other)
{
    setSource(other.m_source);
    updateValue(other.m_value);
}

void SmartGradient::copyDefault(const SmartGradient& other)
{
    setDefaultSource(other.m_defaultSource);
    // Must follow setDefaultSource, which sets the default value from the source; for a null
    // source this line is what carries the default over.
    m_defaultValue = other.m_defaultValue;
}

void SmartGradient::updateValue(const Gradient& g)
{
    if (g == m_value)
        return;
    m_value = g;
    notifyChanged();
}

// Splits the text at each slash and takes the first part as group name and the second as gradient
// name; further parts are ignored. "A/B" gives A and B, "A/" gives A and an empty name, and empty
// text gives one empty part, too few for a lookup. When the lookup fails, target follows the
// invalid source and the result is false.
bool SmartGradient::parse(const String& text, SmartGradient& target)
{
    std::vector<String> parts;
    const std::wstring& units = text.ToStdWstring();
    for (std::size_t start = 0; start <= units.size();) {
        std::size_t end = units.find(L'/', start);
        if (end == std::wstring::npos)
            end = units.size();
        parts.emplace_back(units.substr(start, end - start));
        start = end + 1;
    }
    if (parts.size() >= 2) {
        if (const GradientGroup* group = gradientGroupAt(findGradientGroup(parts[0]))) {
            const int index = group->indexOfName(parts[1]);
            if (index >= 0) {
                target.setSource(group->at(index));
                return true;
            }
        }
    }
    // The temporary may die at once: assign copies its source pointer, which is the shared invalid
    // source, not the temporary itself.
    target.assign(SmartGradient());
    return false;
}

String SmartGradient::name() const
{
    return m_source != nullptr ? m_source->name() : translate(L"{Gradient}");
}

String SmartGradient::referenceText() const
{
    return m_source != nullptr ? m_source->referenceText() : String();
}

// Walks up the chain of current sources and counts the gradient itself, so setSource also refuses
// a gradient as its own source.
bool SmartGradient::dependsOn(const IGradientSource* other) const
{
    return other == this || (m_source != nullptr && m_source->dependsOn(other));
}

void SmartGradient::gradientChanged(IGradientSource* source)
{
    if (source == m_source)
        updateValue(source->gradient());
}

void SmartGradient::sourceReplaced(IGradientSource* old, IGradientSource* replacement)
{
    // Both tests are needed, since one source may hold both roles; setSource leaves
    // m_defaultSource alone, so the second test still sees old.
    if (old == m_source)
        setSource(replacement);
    if (old == m_defaultSource)
        setDefaultSource(replacement);
}

} // namespace kelm::gui::wx
