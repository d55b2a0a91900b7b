#include "gui/theme/kelm_gui_wx_smartgradient.h"

#include "base/kelm_stringarg.h"
#include "gui/theme/kelm_gui_wx_gradientgroup.h"

#include <vector>

namespace kelm::gui::wx {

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
    m_observers.notify(
        [this, replacement](IGradientObserver* observer) { observer->sourceReplaced(this, replacement); });
}

InvalidGradientSource::~InvalidGradientSource()
{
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
    : Following(source != nullptr ? *source : *invalidGradientSource())
{
}

SmartGradient::SmartGradient(const Gradient& g) : Following(g)
{
}

SmartGradient::SmartGradient(const SmartGradient& other) : Following(other)
{
}

SmartGradient& SmartGradient::operator=(const SmartGradient& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

SmartGradient::~SmartGradient()
{
    handOverFollowers();
}

void SmartGradientFollowing::refuseLoop()
{
    throw CircularReferenceError(translate(L"SmartGradient: Circular reference detected."));
}

void SmartGradient::setDefaultSource(IGradientSource* s)
{
    if (m_defaultSource != m_source)
        unsubscribe(m_defaultSource);
    m_defaultSource = s;
    if (s == nullptr)
        return;
    if (s != m_source)
        subscribe(s);
    m_defaultValue = s->gradient();
}

void SmartGradient::copyDefault(const SmartGradient& other)
{
    setDefaultSource(other.m_defaultSource);
    m_defaultValue = other.m_defaultValue;
}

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

} // namespace kelm::gui::wx
