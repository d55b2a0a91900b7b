// The property policies of gauge value types the foundation does not know: a graphic of the
// setup, found by its name, and the item lists of the menu and bit gauges, which are edited
// in their own grids and have neither a text nor a variant form. Their editors come with the
// widget toolkit.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_variant.h"
#include "model/kelm_propertypolicy.h"
#include "model/kelm_valuepolicies.h"

#include <optional>

class Graphic;
class Setup;
class MenuGaugeItemModel;
class BitGaugeItemModel;

// A number format text (the value gauge's and bar gauge's "Format" row, a notification
// message's label and label format): a plain text field; the format text itself refuses what
// does not parse. A type of its own, so that the toolkit may give it an editor of its own.
struct FormatStringPropertyPolicy : kelm::StringPropertyPolicy
{
};

// A graphic of the setup: its text is its name; a text or a variant text is looked up among
// the setup's graphics by name, and a name that none has gives no graphic. Without a setup
// every name gives no graphic.
struct GraphicPropertyPolicy : kelm::PropertyPolicy
{
    using Value = kelm::GuardedPtr<Graphic>;

    // Not owned; the setup whose graphics the property picks from.
    Setup* setup = nullptr;

    kelm::String textOf(const Value& graphic) const;
    std::optional<Value> parseText(const kelm::String& text) const;
    kelm::Variant variantOf(const Value& graphic) const { return kelm::Variant(textOf(graphic)); }
    std::optional<Value> parseVariant(const kelm::Variant& variant) const { return parseText(variant.toString()); }
};

// The menu gauge's items: no text; variants refused with kelm::PropertyError "Menu Gauge
// Item: Property not convertable to variant" / "... from variant".
struct MenuGaugeItemsPolicy : kelm::PropertyPolicy
{
    using Value = MenuGaugeItemModel*;

    kelm::String textOf(const Value& /*model*/) const { return {}; }
    std::optional<Value> parseText(const kelm::String& /*text*/) const { return std::nullopt; }
    kelm::Variant variantOf(const Value& model) const;
    std::optional<Value> parseVariant(const kelm::Variant& variant) const;
};

// The bit gauge's items: as the menu items, with "BitGauge: Property not convertable to
// variant" / "... from variant".
struct BitGaugeItemsPolicy : kelm::PropertyPolicy
{
    using Value = BitGaugeItemModel*;

    kelm::String textOf(const Value& /*model*/) const { return {}; }
    std::optional<Value> parseText(const kelm::String& /*text*/) const { return std::nullopt; }
    kelm::Variant variantOf(const Value& model) const;
    std::optional<Value> parseVariant(const kelm::Variant& variant) const;
};
