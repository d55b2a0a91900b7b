// The help texts of the setup: the built-in help document, or its replacement "help.xml" in
// the program folder, loaded into the help-id registry; then the filter kinds take their tips
// from the registry. Kind titles, property descriptors and filter kinds copy their texts when
// they are made, so this runs before the first of them is used (before the first setup opens).
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <span>

namespace kelm {
class HelpIdRegistry;
}

// The bytes of the built-in help document "help-default.xml".
std::span<const std::uint8_t> builtInHelpDocument();

// The built-in document and kelm::DefaultFolder() into the process registry.
void loadGaugeHelpTexts();

// The same from the given bytes and program folder into the given registry, whose tips the
// filter kinds then read (the registry must outlive the look-up: clear it with
// ChannelFilter::setHelpLookup({}) before the registry goes). Empty bytes throw
// kelm::ResourceNotFoundException "Could not load help resource"; the other errors are those
// of kelm::HelpIdRegistry::loadXml. The look-up is installed only after a successful load.
void loadGaugeHelpTexts(kelm::HelpIdRegistry& registry, std::span<const std::uint8_t> builtInBytes,
                        const kelm::String& programFolder);
