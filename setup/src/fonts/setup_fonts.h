// Gauge fonts as the setup holds them: reading a font definition back from the item of the
// gauge (or page) that uses it, and the value policy of a gauge's font property.
//
// Every reader takes the same values by the same rules; only a missing point size differs.
// An absent value takes the record's default; any non-zero byte of a flag reads as set (legacy
// mapping is on when its byte is absent); anti-aliasing is "not set" without its byte, else
// on for a non-zero byte. The display name, reference index and face index are read whether
// or not the vector flag is set. A value stored at another width than its own counts as
// absent. The writers are toItem and toStorageItem (setup_gaugefontvalues.h).
#pragma once

#include "document/setup_itemadaptor.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "data/kelm_gaugefont.h"
#include "data/kelm_variant.h"
#include "model/kelm_propertypolicy.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <optional>

class Setup;

// What a gauge reads through its item adaptor: a missing point size is 18.
kelm::GaugeFont fromItem(SetupItemAdaptor item);

// What the export, the setup check, the fonts-in-use list and the font manager read from a
// setup item or straight from a stored item: a missing point size is 14. A null stored item
// reads as a font with nothing but that size.
kelm::GaugeFont fromSetupItem(SetupItem& item);
kelm::GaugeFont fromStorageItem(OB5_Item item);

// fromStorageItem's font and whether the stored item holds a value of the VID as well (of any
// size, an empty one too): one read of the item's values where the two would read it twice.
struct StoredFont
{
    kelm::GaugeFont font;
    bool holds = false;
};
StoredFont fromStorageItemHolding(OB5_Item item, std::uint16_t vid);

// The value policy of a gauge's font property (wrapped in the undo policy): the property shows
// the font's display text; whoever needs the key text reads it from the font. A font is chosen
// in its editor, never typed: text input throws kelm::InternalException
// "Unexpected GaugeFontPropertyPolicy::setStringValue", and a font has no variant form in
// either direction (kelm::PropertyError "Gauge Font: Property not convertable to variant" /
// "... from variant").
struct GaugeFontPropertyPolicy : kelm::PropertyPolicy
{
    // Not owned; the setup whose fonts the editor's font dialog edits for.
    Setup* setup = nullptr;

    kelm::String textOf(const kelm::GaugeFont& font) const { return font.displayText(); }
    kelm::Variant variantOf(const kelm::GaugeFont& font) const;
    std::optional<kelm::GaugeFont> parseText(const kelm::String& text) const;
    std::optional<kelm::GaugeFont> parseVariant(const kelm::Variant& variant) const;
};

// The policy of a font property edited for the setup.
inline GaugeFontPropertyPolicy gaugeFontPolicy(Setup& setup)
{
    GaugeFontPropertyPolicy policy;
    policy.setup = &setup;
    return policy;
}
