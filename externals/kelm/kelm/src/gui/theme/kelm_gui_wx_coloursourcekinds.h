// The colour source kinds other than the system colours and SmartColour itself: the invalid
// source, the named fixed colours, named sources that wrap a SmartColour (the preference
// colours), and tints mixed from two sources.
#pragma once

#include "gui/theme/kelm_gui_wx_coloursource.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <cstddef>

namespace kelm::gui::wx {

// Stands for no source: opaque black, empty names (invalidColourSource).
class InvalidColourSource final : public SmartColourBase
{
public:
    InvalidColourSource() = default;
    InvalidColourSource(const InvalidColourSource&) = delete;
    InvalidColourSource& operator=(const InvalidColourSource&) = delete;
    ~InvalidColourSource() override;

    Rgba colour() const override { return OpaqueBlack; }
    String name() const override { return {}; }
    String qualifiedName() const override { return {}; }
    bool dependsOn(const IColourSource* s) const override { return s == this; }
    IColourSource* followedSource() const override { return nullptr; }
};

// A named fixed colour of the Named group.
class ColourSourceStatic final : public SmartColourBase
{
public:
    ColourSourceStatic(const Rgba& colour, const wchar_t* name) : m_colour(colour), m_name(name) {}
    ColourSourceStatic(const ColourSourceStatic&) = delete;
    ColourSourceStatic& operator=(const ColourSourceStatic&) = delete;
    ~ColourSourceStatic() override;

    Rgba colour() const override { return m_colour; }
    String name() const override { return m_name; }
    String qualifiedName() const override;
    bool dependsOn(const IColourSource* s) const override { return s == this; }
    IColourSource* followedSource() const override { return nullptr; }

private:
    Rgba m_colour;
    const wchar_t* m_name;
};

// A named source whose colour is that of a SmartColour of its own, which may follow anything.
class ColourSourceCustomBase : public SmartColourBase, public IColourObserver
{
public:
    ColourSourceCustomBase(const ColourSourceCustomBase&) = delete;
    ColourSourceCustomBase& operator=(const ColourSourceCustomBase&) = delete;
    // Followers are told that no source replaces this one.
    ~ColourSourceCustomBase() override;

    // The colour this source passes on; change it to change the source.
    SmartColour& smartColour() noexcept { return m_colour; }
    const SmartColour& smartColour() const noexcept { return m_colour; }

    Rgba colour() const override { return m_colour.colour(); }
    String name() const override { return m_name; }
    bool dependsOn(const IColourSource* s) const override { return s == this || m_colour.dependsOn(s); }
    IColourSource* followedSource() const override { return m_colour.followedSource(); }

    void colourChanged(IColourSource* source) override;

protected:
    // Follows source (null: the invalid source).
    ColourSourceCustomBase(IColourSource* source, const String& name);

private:
    SmartColour m_colour;
    String m_name;
};

// A theme colour of the user settings, listed by the Preferences group.
class ColourSourcePreference final : public ColourSourceCustomBase
{
public:
    ColourSourcePreference(IColourSource* source, const String& name) : ColourSourceCustomBase(source, name) {}

    String qualifiedName() const override;
};

// A mix of two sources, amount of the way from base to tint. It owns itself: created by
// makeTint, it lives while something follows it and deletes itself when the last follower
// unsubscribes.
class ColourSourceTint final : public SmartColourBase, public IColourObserver
{
public:
    ColourSourceTint(const ColourSourceTint&) = delete;
    ColourSourceTint& operator=(const ColourSourceTint&) = delete;

    void addObserver(IColourObserver* observer) override;
    void removeObserver(IColourObserver* observer) override;

    Rgba colour() const override { return m_current; }
    // tint(base, tint, amount with two decimals); an absent source leaves its place empty.
    String name() const override;
    String qualifiedName() const override;
    bool dependsOn(const IColourSource* s) const override;
    IColourSource* followedSource() const override { return nullptr; }

    void colourChanged(IColourSource* source) override;
    void sourceReplaced(IColourSource* old, IColourSource* replacement) override;

    IColourSource* baseSource() const noexcept { return m_base; }
    IColourSource* tintSource() const noexcept { return m_tint; }
    float amount() const noexcept { return m_amount; }

private:
    friend void makeTint(SmartColour& out, SmartColour& base, SmartColour& tint, float amount);

    ColourSourceTint(IColourSource* base, IColourSource* tint, float amount);
    ~ColourSourceTint() override;

    void recompute();

    Rgba m_current = OpaqueBlack;
    IColourSource* m_base;
    IColourSource* m_tint;
    float m_amount;
    std::size_t m_followers = 0;   // entries in the observer list
};

} // namespace kelm::gui::wx
