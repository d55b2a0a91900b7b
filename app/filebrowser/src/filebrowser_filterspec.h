// The file-type filters of the file list: "description|patterns|description|patterns…"
// texts as the tool bar offers them, and the extension a name typed without one gets.
#pragma once

#include "base/kelm_string.h"

#include <utility>
#include <vector>

namespace kelm::gui::wx {

using FilterSpec = std::vector<std::pair<String, String>>;   // (description, patterns)

// The text split at '|' with empty parts kept, paired in order; an odd last description
// gets an empty pattern list. Replaces out.
void parseFilterSpec(const String& text, FilterSpec& out);
// What follows the first '.' of the first ';'-separated pattern holding a '.' whose part
// after it holds no '*' ("*.ksm" gives "ksm", "*.*" nothing); empty when none does.
String defaultExtensionOf(const String& filter);

} // namespace kelm::gui::wx
