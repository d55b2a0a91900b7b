// Gradients that follow sources the way SmartColours do: a SmartGradient holds a Gradient and
// may follow a gradient source (a named gradient of a group), taking its gradient whenever it
// changes and telling its own observers. GUI thread only.
#pragma once

#include "base/kelm_string.h"
#include "gui/theme/kelm_gui_wx_coloursource.h"
#include "gui/theme/kelm_gui_wx_followingvalue.h"
#include "gui/theme/kelm_gui_wx_gradient.h"
#include "gui/theme/kelm_gui_wx_observerlist.h"

#include <cstddef>

namespace kelm::gui::wx {

class IGradientObserver;

class IGradientSource
{
public:
    virtual ~IGradientSource() = default;

    virtual void addObserver(IGradientObserver* observer) = 0;
    // Every entry of the observer; one that is not subscribed is ignored.
    virtual void removeObserver(IGradientObserver* observer) = 0;
    virtual Gradient gradient() const = 0;
    virtual String name() const = 0;
    // Group name, "/", source name: the text that finds the source again.
    virtual String referenceText() const = 0;
    // other is this source or one it follows, directly or not.
    virtual bool dependsOn(const IGradientSource* other) const = 0;

protected:
    IGradientSource() = default;
    IGradientSource(const IGradientSource&) = default;
    IGradientSource& operator=(const IGradientSource&) = default;
};

class IGradientObserver
{
public:
    virtual ~IGradientObserver() = default;

    virtual void gradientChanged(IGradientSource* source) = 0;
    // old is going away; replacement (possibly null) may be followed instead.
    virtual void sourceReplaced(IGradientSource* old, IGradientSource* replacement);

protected:
    IGradientObserver() = default;
    IGradientObserver(const IGradientObserver&) = default;
    IGradientObserver& operator=(const IGradientObserver&) = default;
};

// The observer list of every gradient source: newest first, one entry per subscription.
class SmartGradientBase : public IGradientSource
{
public:
    void addObserver(IGradientObserver* observer) override;
    void removeObserver(IGradientObserver* observer) override;

    // For tests and diagnostics: entries of observer.
    std::size_t subscriptionCount(const IGradientObserver* observer) const { return m_observers.count(observer); }

protected:
    SmartGradientBase() = default;
    SmartGradientBase(const SmartGradientBase&) = default;
    SmartGradientBase& operator=(const SmartGradientBase&) = default;

    void notifyChanged();
    void notifyReplaced(IGradientSource* replacement);

private:
    ObserverList<IGradientObserver> m_observers;
};

struct SmartGradientFollowing
{
    using Value = Gradient;
    using Source = IGradientSource;
    using SourceBase = SmartGradientBase;
    using Observer = IGradientObserver;

    static Gradient read(const IGradientSource& source) { return source.gradient(); }
    // Throws CircularReferenceError with the SmartGradient message.
    [[noreturn]] static void refuseLoop();
};

class SmartGradient : public FollowingValue<SmartGradient, SmartGradientFollowing>
{
    using Following = FollowingValue<SmartGradient, SmartGradientFollowing>;

public:
    // A default gradient following the invalid source, which is also its default.
    SmartGradient();
    // Follows source, which is also the default; null as the default constructor.
    explicit SmartGradient(IGradientSource* source);
    // g (shared) as value and default value; no source, no default source.
    explicit SmartGradient(const Gradient& g);
    SmartGradient(const SmartGradient& other);
    // assign, unless other is this.
    SmartGradient& operator=(const SmartGradient& other);
    // Whoever follows this gradient moves on to its source.
    ~SmartGradient() override;

    // Throws CircularReferenceError, changing nothing, when s depends on this gradient; null
    // keeps the value.
    using Following::setSource;
    void setDefaultSource(IGradientSource* s);
    // Stops following and takes g.
    void setValue(const Gradient& g) { fixValue(g); }
    // Other's source and value; the default pair stays.
    void assign(const SmartGradient& other) { Following::assign(other); }
    void copyDefault(const SmartGradient& other);
    // Takes g and tells the observers, unless g equals the value.
    using Following::updateValue;

    // Makes target follow the source that a reference text (group "/" source, letter case
    // ignored) names; false, with target following the invalid source, when none does. Throws
    // only CircularReferenceError.
    static bool parse(const String& text, SmartGradient& target);

    using Following::defaultSource;
    using Following::defaultValue;
    using Following::source;
    using Following::value;

    Gradient gradient() const override { return m_value; }
    // The source's, else "{Gradient}".
    String name() const override;
    String referenceText() const override;
    using Following::dependsOn;

    void gradientChanged(IGradientSource* source) override { followedChanged(source); }
    using Following::sourceReplaced;
};

// Stands for no source: a default gradient, empty names.
class InvalidGradientSource final : public SmartGradientBase
{
public:
    InvalidGradientSource() = default;
    InvalidGradientSource(const InvalidGradientSource&) = delete;
    InvalidGradientSource& operator=(const InvalidGradientSource&) = delete;
    ~InvalidGradientSource() override;

    Gradient gradient() const override { return m_gradient; }
    String name() const override { return {}; }
    String referenceText() const override { return {}; }
    bool dependsOn(const IGradientSource* other) const override { return other == this; }

private:
    Gradient m_gradient;
};

// The process-wide invalid source.
IGradientSource* invalidGradientSource();

} // namespace kelm::gui::wx
