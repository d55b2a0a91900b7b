/*
 * Stands in for another property and forwards calls to it for as long as target() gives one,
 * asking anew in each call. Without a target, reads give a fixed answer or the state of the
 * proxy's own base class, and most writes do nothing. Whether the proxy stands for a category is
 * settled once, in the constructor, so its place in a tree keeps its meaning after the target has
 * gone.
 */
#include "model/kelm_propertyweakproxy.h"

namespace kelm {

PropertyWeakProxy::PropertyWeakProxy(Property* target) : m_target(target)
{
    // A null target gives a proxy that is detached from the start.
    if (target == nullptr)
        return;
    if (const PropertyCategory* category = target->asCategory()) {
        m_standsForCategory = true;
        // Stored so that a category's heading can still be shown without its target. Other targets
        // leave the proxy's own texts unset.
        setTexts(category->name(), category->label(), category->description());
    }
}

const String& PropertyWeakProxy::name() const
{
    const Property* live = target();
    return live != nullptr ? live->name() : PropertyCategory::name();
}

const String& PropertyWeakProxy::label() const
{
    const Property* live = target();
    return live != nullptr ? live->label() : PropertyCategory::label();
}

const String& PropertyWeakProxy::description() const
{
    const Property* live = target();
    return live != nullptr ? live->description() : PropertyCategory::description();
}

String PropertyWeakProxy::valueText() const
{
    const Property* live = target();
    return live != nullptr ? live->valueText() : String();
}

void PropertyWeakProxy::setValueText(const String& text)
{
    if (Property* live = target())
        live->setValueText(text);
}

wxWindow* PropertyWeakProxy::createEditor(Model* model, wxWindow* parent)
{
    Property* live = target();
    return live != nullptr ? live->createEditor(model, parent) : nullptr;
}

wxWindow* PropertyWeakProxy::createEditor(const EditorRequest& request)
{
    Property* live = target();
    return live != nullptr ? live->createEditor(request) : nullptr;
}

void PropertyWeakProxy::destroyEditor(Model* model, wxWindow* editor)
{
    // An editor made while the target lived may still be open after it has gone, so the base class
    // takes it then; ignoring the call would leave it undestroyed.
    if (Property* live = target())
        live->destroyEditor(model, editor);
    else
        Property::destroyEditor(model, editor);
}

bool PropertyWeakProxy::isDefault() const
{
    const Property* live = target();
    return live != nullptr ? live->isDefault() : true;
}

bool PropertyWeakProxy::shouldSerialize() const
{
    const Property* live = target();
    return live != nullptr ? live->shouldSerialize() : isSerialized();
}

bool PropertyWeakProxy::isEditable() const
{
    const Property* live = target();
    return live != nullptr && live->isEditable();
}

bool PropertyWeakProxy::isEnabled() const
{
    const Property* live = target();
    return live != nullptr ? live->isEnabled() : Property::isEnabled();
}

void PropertyWeakProxy::setEnabled(bool enabled)
{
    // With a live target the proxy's own state is not touched, so after detaching isEnabled gives
    // that state and not the target's last one.
    if (Property* live = target())
        live->setEnabled(enabled);
    else
        Property::setEnabled(enabled);
}

bool PropertyWeakProxy::isInherited() const
{
    const Property* live = target();
    return live != nullptr && live->isInherited();
}

void PropertyWeakProxy::setInherited(bool inherited)
{
    if (Property* live = target())
        live->setInherited(inherited);
}

bool PropertyWeakProxy::canInherit() const
{
    const Property* live = target();
    return live != nullptr && live->canInherit();
}

void PropertyWeakProxy::notifyValueChanged()
{
    if (Property* live = target())
        live->notifyValueChanged();
}

void PropertyWeakProxy::serialize(Archive& archive)
{
    // A detached category still goes through the base class, while any other detached proxy leaves
    // the archive untouched.
    if (Property* live = target())
        live->serialize(archive);
    else if (m_standsForCategory)
        Property::serialize(archive);
}

PropertyCategory* PropertyWeakProxy::asCategory()
{
    // Gives the proxy, not the target's category, so that callers keep going through the checks
    // for a live target.
    return m_standsForCategory ? this : nullptr;
}

bool PropertyWeakProxy::isCategory() const
{
    return m_standsForCategory;
}

Variant PropertyWeakProxy::toVariant() const
{
    // Variants are not forwarded even while the target lives, and setFromVariant ignores its
    // input; the value passes as text.
    return Variant();
}

void PropertyWeakProxy::setFromVariant(const Variant& /*value*/) {}

bool PropertyWeakProxy::isExpanded() const
{
    const Property* live = target();
    // A category proxy keeps an expansion state of its own, apart from its target's. setExpanded
    // must branch on the same condition, or a state just set would not be read back.
    if (m_standsForCategory || live == nullptr)
        return PropertyCategory::isExpanded();
    return live->isExpanded();
}

void PropertyWeakProxy::setExpanded(bool expanded)
{
    Property* live = target();
    if (m_standsForCategory || live == nullptr)
        PropertyCategory::setExpanded(expanded);
    else
        live->setExpanded(expanded);
}

bool PropertyWeakProxy::isDetached() const
{
    return target() == nullptr;
}

void PropertyWeakProxy::detach()
{
    // Only the link is dropped and the target itself is not changed; m_standsForCategory stays as
    // it was.
    m_target.reset();
}

} // namespace kelm
