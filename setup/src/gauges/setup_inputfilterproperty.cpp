/*
 * Puts the input-filter row into a gauge's property set. The accessor built in addInputFilter()
 * makes the chain afresh from the gauge's item and reference id on each read and hands a new chain
 * to setInputFilter(), while the policy refuses variants and supplies the undo step for edits of
 * several gauges.
 */
#include "gauges/setup_inputfilterproperty.h"

#include "document/setup_setup.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugevalueproperties.h"

#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_property2.h"

bool operator==(const InputModifierChain& a, const InputModifierChain& b)
{
    return a.isEqual(b);
}

kelm::Variant ChannelFilterPropertyPolicy::variantOf(const PreModifierChain& /*value*/) const
{
    throw kelm::PropertyError(kelm::translate(L"ChannelFilter: Property not convertable to variant"));
}

std::optional<PreModifierChain> ChannelFilterPropertyPolicy::parseVariant(const kelm::Variant& /*variant*/) const
{
    throw kelm::PropertyError(kelm::translate(L"ChannelFilter: Property not convertable from variant"));
}

kelm::SetupUndoScope ChannelFilterPropertyPolicy::beginMultiEdit(const PreModifierChain& value)
{
    // The setup to open the step in comes from the chain being copied; set() holds the returned
    // scope until the value has been applied.
    return kelm::SetupUndoScope::beginEdit(value.setup(), kelm::translate(L"Gauge Property Change"));
}

void Gauge::addInputFilter(std::uint16_t referenceId, std::shared_ptr<kelm::PropertyDescription> descriptor,
                           kelm::Properties& properties)
{
    // Made here rather than through addProperty, which would give the chain editor the set's
    // style in place of its own.
    using Accessor = GaugeFunctionAccessor<PreModifierChain>;
    ChannelFilterPropertyPolicy policy;
    policy.editorStyle = ChannelFilterPropertyPolicy::InputFilterEditorStyle;
    // referenceId is captured by value because the accessor outlives this call.
    Accessor accessor(
        this, [referenceId](const Gauge& g) { return PreModifierChain(g.item(), referenceId); },
        [](Gauge& g, const PreModifierChain& chain) { g.setInputFilter(chain); });
    kelm::RCPtr<kelm::Property> property =
        kelm::makeRC<kelm::Property2<Accessor, ChannelFilterPropertyPolicy>>(std::move(accessor), descriptor, policy);
    properties.add(std::move(property), std::move(descriptor));
}
