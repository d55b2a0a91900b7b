// The search of the channel lists: the text typed into a list's search field becomes wildcard
// patterns, and a channel is listed while its name matches one of them. "?" stands for one
// character, "*" for any run of characters (none included); other characters match when equal
// after the C library's upper-casing, so only the letters a to z match without regard to case.
#pragma once

#include "base/kelm_string.h"

#include <vector>

namespace channeleditors {

// The text trimmed; nothing for an all-blank text. Otherwise the text is wrapped in "*" (each
// "**" of the result collapsed to "*" in one pass from the left) and split at every ";",
// each non-empty piece one pattern: "abc" finds names containing abc, "ab;xy" gives "*ab"
// and "xy*".
std::vector<kelm::String> searchPatterns(const kelm::String& text);

// The whole name against the whole pattern.
bool matchesPattern(const kelm::String& name, const kelm::String& pattern);

// Whether the name matches any of the patterns.
bool matchesAnyPattern(const kelm::String& name, const std::vector<kelm::String>& patterns);

} // namespace channeleditors
