/*
 * Keeps the subscriptions between the colour source kinds and their followers, and passes changes
 * along them. A source that ends tells its followers what replaces it, here nothing. A custom
 * source relays the changes of the SmartColour it holds. A tint subscribes to its two sources,
 * mixes a new colour whenever one of them changes, and lives only as long as it has followers of
 * its own.
 */
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"

#include "base/kelm_stringarg.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "text/kelm_numbertext.h"

namespace kelm::gui::wx {

InvalidColourSource::~InvalidColourSource()
{
    // Told here, while the observer list still exists. A follower built on FollowingValue then
    // drops its pointer and keeps its last value.
    notifyReplaced(nullptr);
}

ColourSourceStatic::~ColourSourceStatic()
{
    notifyReplaced(nullptr);
}

String ColourSourceStatic::qualifiedName() const
{
    return staticColourGroup().qualifiedName(this);
}

ColourSourceCustomBase::ColourSourceCustomBase(IColourSource* source, const String& name)
    : m_colour(source)
    , m_name(name)
{
    m_colour.addObserver(this);
}

ColourSourceCustomBase::~ColourSourceCustomBase()
{
    // Leaves m_colour first: the member outlives this body, and its own end must not be told to an
    // observer that is already partly destroyed.
    m_colour.removeObserver(this);
    notifyReplaced(nullptr);
}

void ColourSourceCustomBase::colourChanged(IColourSource* source)
{
    if (source == &m_colour)
        notifyChanged();
}

String ColourSourcePreference::qualifiedName() const
{
    return preferencesColourGroup().qualifiedName(this);
}

ColourSourceTint::ColourSourceTint(IColourSource* base, IColourSource* tint, float amount)
    : m_base(base)
    , m_tint(tint)
    , m_amount(amount)
{
    if (m_base != nullptr)
        m_base->addObserver(this);
    if (m_tint != nullptr)
        m_tint->addObserver(this);
    recompute();
}

ColourSourceTint::~ColourSourceTint()
{
    if (m_base != nullptr)
        m_base->removeObserver(this);
    // A source in both roles is left once, since removal takes every entry; if it is itself a
    // tint, the first call may already have deleted it.
    if (m_tint != nullptr && m_tint != m_base)
        m_tint->removeObserver(this);
}

void ColourSourceTint::addObserver(IColourObserver* observer)
{
    // A null observer is not counted, or the count could never return to zero.
    if (addEntry(observer))
        ++m_followers;
}

void ColourSourceTint::removeObserver(IColourObserver* observer)
{
    // Counted by the entries actually removed, so removing a stranger cannot end the tint.
    const std::size_t removed = removeEntries(observer);
    if (removed == 0)
        return;
    m_followers -= removed;
    // Nothing may touch the tint after this, neither here nor in the caller.
    if (m_followers == 0)
        delete this;
}

void ColourSourceTint::recompute()
{
    // With base red 200, tint red 100 and amount 0.25 the mix is 175.
    const Rgba b = m_base != nullptr ? m_base->colour() : OpaqueBlack;
    const Rgba t = m_tint != nullptr ? m_tint->colour() : OpaqueBlack;
    const double amount = m_amount;
    const Rgba mixed{blendByte(b.red, t.red, amount), blendByte(b.green, t.green, amount),
                     blendByte(b.blue, t.blue, amount), blendByte(b.alpha, t.alpha, amount)};
    if (mixed == m_current)
        return;
    m_current = mixed;
    // Last: a follower told of the change may drop the last subscription and end this tint.
    notifyChanged();
}

String ColourSourceTint::name() const
{
    String amount;
    formatNumberTo(m_amount, 'f', 2, amount);
    return String(L"tint(%0, %1, %2)")
        .arg(m_base != nullptr ? m_base->name() : String())
        .arg(m_tint != nullptr ? m_tint->name() : String())
        .arg(amount);
}

String ColourSourceTint::qualifiedName() const
{
    String amount;
    formatNumberTo(m_amount, 'f', 2, amount);
    return String(L"tint(%0, %1, %2)")
        .arg(m_base != nullptr ? m_base->qualifiedName() : String())
        .arg(m_tint != nullptr ? m_tint->qualifiedName() : String())
        .arg(amount);
}

bool ColourSourceTint::dependsOn(const IColourSource* s) const
{
    // Asks both branches, so that a colour cannot be made to follow a tint mixed from itself.
    return s == this || (m_base != nullptr && m_base->dependsOn(s)) || (m_tint != nullptr && m_tint->dependsOn(s));
}

void ColourSourceTint::colourChanged(IColourSource*)
{
    recompute();
}

void ColourSourceTint::sourceReplaced(IColourSource* old, IColourSource* replacement)
{
    const bool wasBase = old == m_base;
    const bool wasTint = old == m_tint;
    if (!wasBase && !wasTint)
        return;
    // One subscription per role: a source that is both base and tint hands both roles over
    // at once, so neither keeps pointing at the source that goes.
    old->removeObserver(this);
    if (wasBase)
        m_base = replacement;
    if (wasTint)
        m_tint = replacement;
    if (replacement == nullptr)
        return;
    if (wasBase)
        replacement->addObserver(this);
    if (wasTint)
        replacement->addObserver(this);
}

} // namespace kelm::gui::wx
