// The colour modes of the text kinds, derived from the gauge item (the colour-mode input,
// VID_BOOL and VID_LIMITER_START) and shown through their name tables, and the choice lists a
// mode property offers: the values it allows, in its own order, with their table labels.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_enumnametable.h"
#include "model/kelm_enumnames.h"
#include "model/kelm_valuepolicies.h"

#include <cstdint>
#include <initializer_list>

// The text, value-text and text message gauges.
enum class TextColourMode : std::int32_t
{
    Normal = 0,
    Logic = 1,
    Direct = 2,
};

// The value gauge's modes are kelm's, beside the other gauge enumerations.
using ValueColourMode = kelm::ValueColourMode;

void fillEnumNames(kelm::EnumNameTable<TextColourMode>& table);

// The name of a text gauge's mode value from the one name table: "Normal", "Logic",
// "Direct"; any other value the empty text. Safe on any thread (the table is made once).
kelm::String textModeName(int value);

// The choices of the allowed values, in the order given, each with its table label.
template <class E>
kelm::EnumChoicePolicy<E> enumChoices(std::initializer_list<E> allowed, E defaultValue)
{
    kelm::EnumChoicePolicy<E> policy;
    policy.defaultValue = defaultValue;
    policy.entries.reserve(allowed.size());
    for (const E value : allowed)
        policy.entries.emplace_back(kelm::EnumNameTable<E>::instance().nameOf(value), value);
    return policy;
}

// "Normal", "Logic", then "Direct" where the display drives text colours directly.
kelm::EnumChoicePolicy<TextColourMode> textColourModeChoices(bool directColour);
// "Normal", "Logic", "Limit", then "Direct" where the display drives text colours directly.
kelm::EnumChoicePolicy<ValueColourMode> valueColourModeChoices(bool directColour);
