#include "gui/theme/kelm_gui_wx_gradientgroup.h"

#include "base/kelm_miscexceptions.h"

namespace kelm::gui::wx {

GradientGroup::~GradientGroup() = default;

String GradientGroup::referenceText(const IGradientSource* source) const
{
    String text = m_name;
    text += L'/';
    if (source != nullptr)
        text += source->name();
    return text;
}

int GradientGroup::indexOf(const Gradient& g) const
{
    for (int i = 0; i < count(); ++i)
        if (at(i)->gradient() == g)
            return i;
    return -1;
}

int GradientGroup::indexOfName(const String& name) const
{
    for (int i = 0; i < count(); ++i)
        if (at(i)->name().IsSameAs(name, false))
            return i;
    return -1;
}

GradientGroupCustomBase::~GradientGroupCustomBase()
{
    // Newest first, so a source following an earlier one hands its followers on first.
    while (!m_sources.empty())
        m_sources.pop_back();
}

void GradientGroupCustomBase::add(std::unique_ptr<GradientSourceCustomBase> source)
{
    if (!source)
        throw InternalException(L"Null pointer in 'push_back()'");
    m_sources.push_back(std::move(source));
}

int GradientGroupCustomBase::count() const
{
    return static_cast<int>(m_sources.size());
}

IGradientSource* GradientGroupCustomBase::at(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_sources[static_cast<std::size_t>(index)].get();
}

GradientSourceCustomBase::GradientSourceCustomBase(const SmartGradient& gradient, const String& name)
    : m_gradient(gradient)
    , m_name(name)
{
    m_gradient.addObserver(this);
}

GradientSourceCustomBase::~GradientSourceCustomBase()
{
    notifyReplaced(nullptr);
    m_gradient.removeObserver(this);
}

bool GradientSourceCustomBase::dependsOn(const IGradientSource* other) const
{
    return other == this || m_gradient.dependsOn(other);
}

void GradientSourceCustomBase::gradientChanged(IGradientSource* source)
{
    if (source == &m_gradient)
        notifyChanged();
}

String GradientSourceCustom::referenceText() const
{
    return m_group != nullptr ? m_group->referenceText(this) : String();
}

String GradientSourcePreference::referenceText() const
{
    return gradientGroupDefault().referenceText(this);
}

GradientGroupPreferences& gradientGroupDefault()
{
    static GradientGroupPreferences group;
    return group;
}

std::vector<std::unique_ptr<GradientGroup>>& customGradientGroups()
{
    static std::vector<std::unique_ptr<GradientGroup>> groups;
    return groups;
}

int findGradientGroup(const String& name)
{
    if (gradientGroupDefault().name().IsSameAs(name, false))
        return 0;
    const auto& groups = customGradientGroups();
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i]->name().IsSameAs(name, false))
            return static_cast<int>(i) + 1;
    return -1;
}

GradientGroup* gradientGroupAt(int index)
{
    if (index == 0)
        return &gradientGroupDefault();
    auto& groups = customGradientGroups();
    if (index < 1 || static_cast<std::size_t>(index) > groups.size())
        return nullptr;
    return groups[static_cast<std::size_t>(index) - 1].get();
}

int gradientGroupCount()
{
    return static_cast<int>(customGradientGroups().size()) + 1;
}

int registerGradientGroup(std::unique_ptr<GradientGroup> group)
{
    if (!group || findGradientGroup(group->name()) >= 0)
        return -1;
    auto& groups = customGradientGroups();
    groups.push_back(std::move(group));
    return static_cast<int>(groups.size()) - 1;
}

int addCustomGradientGroup(const String& name)
{
    return registerGradientGroup(std::make_unique<GradientGroupCustomBase>(name));
}

} // namespace kelm::gui::wx
