// Gradient groups name the gradient sources: the process-wide "Preferences" group (the
// gradient preferences of the user settings) and custom groups registered after it. Sources
// are found by a reference text, group name "/" source name, letter case ignored.
#pragma once

#include "gui/theme/kelm_gui_wx_smartgradient.h"

#include <memory>
#include <vector>

namespace kelm::gui::wx {

class GradientGroup
{
public:
    GradientGroup(const GradientGroup&) = delete;
    GradientGroup& operator=(const GradientGroup&) = delete;
    virtual ~GradientGroup();

    const String& name() const noexcept { return m_name; }

    // The group's name, "/", the source's name.
    virtual String referenceText(const IGradientSource* source) const;
    virtual int count() const = 0;
    // Null outside 0 ... count() - 1.
    virtual IGradientSource* at(int index) const = 0;
    // The first index whose gradient equals g, else -1.
    virtual int indexOf(const Gradient& g) const;
    // The first index whose name equals name ignoring case, else -1.
    virtual int indexOfName(const String& name) const;

protected:
    explicit GradientGroup(const String& name) : m_name(name) {}

private:
    String m_name;
};

class GradientSourceCustomBase;

// A group that owns its sources and deletes them with itself.
class GradientGroupCustomBase : public GradientGroup
{
public:
    explicit GradientGroupCustomBase(const String& name) : GradientGroup(name) {}
    ~GradientGroupCustomBase() override;

    // Appends source and takes it over. Throws InternalException "Null pointer in
    // 'push_back()'" for a null source.
    void add(std::unique_ptr<GradientSourceCustomBase> source);

    int count() const override;
    IGradientSource* at(int index) const override;

private:
    std::vector<std::unique_ptr<GradientSourceCustomBase>> m_sources;
};

// "Preferences", empty until the user settings fill it.
class GradientGroupPreferences final : public GradientGroupCustomBase
{
public:
    GradientGroupPreferences() : GradientGroupCustomBase(L"Preferences") {}
};

// A named source passing on the gradient of a SmartGradient of its own.
class GradientSourceCustomBase : public SmartGradientBase, public IGradientObserver
{
public:
    GradientSourceCustomBase(const GradientSourceCustomBase&) = delete;
    GradientSourceCustomBase& operator=(const GradientSourceCustomBase&) = delete;
    // Followers are told that nothing replaces this source.
    ~GradientSourceCustomBase() override;

    // The gradient this source passes on; change it to change the source.
    SmartGradient& smartGradient() noexcept { return m_gradient; }

    Gradient gradient() const override { return m_gradient.value(); }
    String name() const override { return m_name; }
    bool dependsOn(const IGradientSource* other) const override;

    void gradientChanged(IGradientSource* source) override;

protected:
    // A copy of gradient, source and default included.
    GradientSourceCustomBase(const SmartGradient& gradient, const String& name);

private:
    SmartGradient m_gradient;
    String m_name;
};

// A source of a custom group, which names it.
class GradientSourceCustom final : public GradientSourceCustomBase
{
public:
    GradientSourceCustom(const SmartGradient& gradient, const String& name, const GradientGroup* group)
        : GradientSourceCustomBase(gradient, name)
        , m_group(group)
    {
    }

    // Empty without a group.
    String referenceText() const override;

private:
    const GradientGroup* m_group;   // not owned
};

// A gradient preference, named through the Preferences group.
class GradientSourcePreference final : public GradientSourceCustomBase
{
public:
    GradientSourcePreference(const SmartGradient& gradient, const String& name)
        : GradientSourceCustomBase(gradient, name)
    {
    }

    String referenceText() const override;
};

// The Preferences group, registry index 0.
GradientGroupPreferences& gradientGroupDefault();
// The custom groups in registration order, registry indexes 1 on.
std::vector<std::unique_ptr<GradientGroup>>& customGradientGroups();
// 0 for the Preferences group, 1 + i for custom group i, by name ignoring case; else -1.
int findGradientGroup(const String& name);
// Null outside the registry.
GradientGroup* gradientGroupAt(int index);
int gradientGroupCount();
// Appends group unless its name is taken (ignoring case): its place among the custom groups,
// or -1 with the group deleted.
int registerGradientGroup(std::unique_ptr<GradientGroup> group);
// An empty custom group of that name, registered.
int addCustomGradientGroup(const String& name);

} // namespace kelm::gui::wx
