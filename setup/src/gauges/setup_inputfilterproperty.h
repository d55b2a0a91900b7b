// The input-filter property of a gauge input: its value is the input's modifier chain (the
// pair of an item and a reference id), compared chain by chain; it shows no text and refuses
// variants. Setting it copies the given chain's modifiers in front of the input's own source
// and reloads the gauge. The chain editor works in the setup itself, so a single property opens
// no undo step; a multi-selection copies into every gauge inside one step, so that one undo
// restores them all.
#pragma once

#include "channels/setup_inputmodifierchain.h"

#include "base/kelm_string.h"
#include "data/kelm_variant.h"
#include "model/kelm_propertypolicy.h"
#include "model/kelm_setupundoscope.h"

#include <cstdint>
#include <optional>

using PreModifierChain = InputModifierChain;

// Chain equality (InputModifierChain::isEqual), which the property framework compares by.
bool operator==(const InputModifierChain& a, const InputModifierChain& b);

struct ChannelFilterPropertyPolicy : kelm::PropertyPolicy
{
    static constexpr std::int32_t InputFilterEditorStyle = 0x200000;

    std::int32_t mode = 1;

    kelm::String textOf(const PreModifierChain& /*value*/) const { return {}; }
    std::optional<PreModifierChain> parseText(const kelm::String& /*text*/) const { return std::nullopt; }
    // kelm::PropertyError "ChannelFilter: Property not convertable to variant".
    kelm::Variant variantOf(const PreModifierChain& value) const;
    // kelm::PropertyError "ChannelFilter: Property not convertable from variant".
    std::optional<PreModifierChain> parseVariant(const kelm::Variant& variant) const;

    template <class TypedProperty>
    void set(TypedProperty& property, const PreModifierChain& value) const
    {
        if (!property.isMultiProperty()) {
            property.applyValue(value);
            return;
        }
        const kelm::SetupUndoScope scope = beginMultiEdit(value);
        property.applyValue(value);
    }

private:
    static kelm::SetupUndoScope beginMultiEdit(const PreModifierChain& value);
};
