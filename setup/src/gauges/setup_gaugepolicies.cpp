/*
 * Converts property values to and from text and variants: a graphic travels as its file name and
 * is looked up in the setup on the way back, while the item lists refuse variants by throwing.
 */
#include "gauges/setup_gaugepolicies.h"

#include "document/setup_setup.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicsource.h"

#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"

kelm::String GraphicPropertyPolicy::textOf(const Value& graphic) const
{
    const Graphic* live = graphic.get();
    return live != nullptr ? live->file().fileName : kelm::String();
}

std::optional<GraphicPropertyPolicy::Value> GraphicPropertyPolicy::parseText(const kelm::String& text) const
{
    // An empty Value is still a successful parse, meaning no graphic; it differs from the nullopt
    // with which the item lists' parseText refuses a text.
    if (setup == nullptr)
        return Value();
    const kelm::GuardedPtr<GraphicSource> source = setup->findGraphic(text);
    GraphicSource* live = source.get();
    // An unknown name ends as no graphic too; a found source gives its graphic at index 0.
    return live != nullptr ? live->graphicAt(0) : Value();
}

kelm::Variant MenuGaugeItemsPolicy::variantOf(const Value& /*model*/) const
{
    throw kelm::PropertyError(kelm::translate(L"Menu Gauge Item: Property not convertable to variant"));
}

std::optional<MenuGaugeItemsPolicy::Value> MenuGaugeItemsPolicy::parseVariant(const kelm::Variant& /*variant*/) const
{
    throw kelm::PropertyError(kelm::translate(L"Menu Gauge Item: Property not convertable from variant"));
}

kelm::Variant BitGaugeItemsPolicy::variantOf(const Value& /*model*/) const
{
    throw kelm::PropertyError(kelm::translate(L"BitGauge: Property not convertable to variant"));
}

std::optional<BitGaugeItemsPolicy::Value> BitGaugeItemsPolicy::parseVariant(const kelm::Variant& /*variant*/) const
{
    throw kelm::PropertyError(kelm::translate(L"BitGauge: Property not convertable from variant"));
}
