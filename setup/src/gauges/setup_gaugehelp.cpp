/*
 * Feeds the built-in help document into a help-id registry, then points the filter kinds' tip
 * look-up at that registry; the overload without arguments supplies the process-wide defaults.
 */
#include "gauges/setup_gaugehelp.h"

#include "channels/setup_channelfilterkinds.h"
#include "setup_resources.h"

#include "system/kelm_path.h"
#include "xml/kelm_helpid.h"

std::span<const std::uint8_t> builtInHelpDocument()
{
    return setup_resources::find("help-default.xml");
}

void loadGaugeHelpTexts()
{
    loadGaugeHelpTexts(kelm::HelpIdRegistry::instance(), builtInHelpDocument(), kelm::DefaultFolder());
}

void loadGaugeHelpTexts(kelm::HelpIdRegistry& registry, std::span<const std::uint8_t> builtInBytes,
                        const kelm::String& programFolder)
{
    kelm::loadHelpTexts(builtInBytes, programFolder, registry);
    // An id without an entry yields an empty tip.
    ChannelFilter::setHelpLookup([&registry](const kelm::String& helpId) {
        const kelm::HelpIdData* entry = registry.find(helpId.toUtf8());
        return entry != nullptr ? entry->tip : kelm::String();
    });
}
