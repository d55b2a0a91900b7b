// Colour groups name the colour sources: System (the 31 operating-system colours), Named (a
// fixed palette of 146 colours) and Preferences (the theme colours of the user settings). A
// source's qualified name is its group's name, "/" and its own name, matched without regard
// to letter case. The three groups are process-wide, created on first use, destroyed at exit.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/theme/kelm_gui_wx_coloursource.h"

#include <memory>
#include <vector>

namespace kelm::gui::wx {

class ColourSourceCustomBase;
class ColourSourceStatic;

class ColourGroup : public GuardedObject
{
public:
    ColourGroup(const ColourGroup&) = delete;
    ColourGroup& operator=(const ColourGroup&) = delete;
    ~ColourGroup() override;

    const String& name() const noexcept { return m_name; }

    // The group's name, "/", the source's name.
    virtual String qualifiedName(const IColourSource* source) const;
    virtual int count() const = 0;
    // Null outside 0 ... count() - 1.
    virtual IColourSource* at(int index) const = 0;
    // The first index whose colour equals colour in all four bytes, else -1.
    virtual int indexOfColour(const Rgba& colour) const;
    // The first index whose name equals text ignoring case; failing that, the palette's old
    // names (KelmCharcoal ... KelmYellow, exact) stand for their new ones. Else -1.
    virtual int indexOfName(const String& text) const;

    // at(indexOfName(name)), or null.
    IColourSource* findSource(const String& name) const;

protected:
    explicit ColourGroup(const String& name) : m_name(name) {}

private:
    String m_name;
};

// "System": the system sources in index order.
class ColourGroupSystem final : public ColourGroup
{
public:
    ColourGroupSystem();

    int count() const override;
    IColourSource* at(int index) const override;

    // Tells every system source's followers to read their colours again, in index order:
    // what the application's colour-change signal reaches.
    void notifyAll();
    // Connects signal to notifyAll for as long as this group exists.
    SignalConnectionTemporary connectColourChangeSignal(const Signal<>& signal);
};

// "Named": the palette.
class ColourGroupStatic final : public ColourGroup
{
public:
    ColourGroupStatic();
    ~ColourGroupStatic() override;

    int count() const override;
    IColourSource* at(int index) const override;

private:
    std::vector<std::unique_ptr<ColourSourceStatic>> m_sources;
};

// A group that owns its sources and deletes them with itself.
class ColourGroupCustomBase : public ColourGroup
{
public:
    ~ColourGroupCustomBase() override;

    // Appends source and takes it over. Throws InternalException "Null pointer in
    // 'push_back()'" for a null source.
    void add(std::unique_ptr<ColourSourceCustomBase> source);

    int count() const override;
    IColourSource* at(int index) const override;

protected:
    explicit ColourGroupCustomBase(const String& name);

private:
    std::vector<std::unique_ptr<ColourSourceCustomBase>> m_sources;
};

// "Preferences": filled by the user settings at start-up.
class ColourGroupPreferences final : public ColourGroupCustomBase
{
public:
    ColourGroupPreferences() : ColourGroupCustomBase(L"Preferences") {}
};

ColourGroupSystem& systemColourGroup();
ColourGroupStatic& staticColourGroup();
ColourGroupPreferences& preferencesColourGroup();

// The registry: 0 System, 1 Named, 2 Preferences, then the registered custom groups.
int colourGroupCount();
// Null outside the registry.
ColourGroup* colourGroupAt(int index);
// The index of the first group whose name equals name ignoring case, else -1.
int findColourGroup(const String& name);
// Appends group to the registry, which keeps it until exit, unless its name is taken (ignoring
// case): its registry index, or -1 with the group deleted.
int registerColourGroup(std::unique_ptr<ColourGroup> group);

// The Named group's first source of colour (all four bytes), else the invalid source.
IColourSource* namedSourceFor(const Rgba& colour);

} // namespace kelm::gui::wx
