// Colour sources and their observers: a source has a colour and tells its observers when the
// colour changes, and when the source itself goes away, which source replaces it. Everything
// here lives on the GUI thread and takes no locks.
#pragma once

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_colourrgba.h"
#include "gui/theme/kelm_gui_wx_observerlist.h"

#include <cstddef>

namespace kelm::gui::wx {

// A colour as four bytes red, green, blue, alpha.
using Rgba = ColourRgba<unsigned char>;

inline constexpr Rgba OpaqueBlack{0, 0, 0, 255};

class IColourObserver;

class IColourSource
{
public:
    virtual ~IColourSource() = default;

    virtual void addObserver(IColourObserver* observer) = 0;
    // Every entry of the observer; one that is not subscribed is ignored.
    virtual void removeObserver(IColourObserver* observer) = 0;
    virtual Rgba colour() const = 0;
    // Red, ButtonFace, AltRowColour.
    virtual String name() const = 0;
    // The name within its group, as the colour texts read it back: Named/Red.
    virtual String qualifiedName() const = 0;
    // This source is source, or follows it directly or through other sources.
    virtual bool dependsOn(const IColourSource* source) const = 0;
    // What this source follows, if anything.
    virtual IColourSource* followedSource() const = 0;

protected:
    IColourSource() = default;
    IColourSource(const IColourSource&) = default;
    IColourSource& operator=(const IColourSource&) = default;
};

class IColourObserver
{
public:
    virtual ~IColourObserver() = default;

    virtual void colourChanged(IColourSource* source) = 0;
    // old is going away; whoever followed it may follow replacement (possibly null) instead.
    virtual void sourceReplaced(IColourSource* old, IColourSource* replacement);

protected:
    IColourObserver() = default;
    IColourObserver(const IColourObserver&) = default;
    IColourObserver& operator=(const IColourObserver&) = default;
};

// The observer list every source kind shares. Observers are told newest first; one subscribed
// twice is told twice. An observer may unsubscribe itself or others, or destroy this source,
// while it is being told.
class SmartColourBase : public IColourSource
{
public:
    void addObserver(IColourObserver* observer) override;
    void removeObserver(IColourObserver* observer) override;

    // For tests and diagnostics: entries of observer.
    std::size_t subscriptionCount(const IColourObserver* observer) const { return m_observers.count(observer); }

protected:
    SmartColourBase() = default;
    SmartColourBase(const SmartColourBase&) = default;
    SmartColourBase& operator=(const SmartColourBase&) = default;

    void notifyChanged();
    void notifyReplaced(IColourSource* replacement);
    // False for null, which is not listed.
    bool addEntry(IColourObserver* observer) { return m_observers.add(observer); }
    // The number of entries removed.
    std::size_t removeEntries(const IColourObserver* observer) { return m_observers.remove(observer); }

private:
    ObserverList<IColourObserver> m_observers;
};

// Following a source that depends on the follower would make a loop; nothing was changed.
KELM_DECLARE_EXCEPTION(CircularReferenceError, NonFatalException);

} // namespace kelm::gui::wx
