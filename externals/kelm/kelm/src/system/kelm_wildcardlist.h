// A list of file-name wildcards as file dialogs and folder scans take them: "*.png;*.JPG".
#pragma once

#include "base/kelm_string.h"

#include <string>
#include <vector>

namespace kelm {

// '*' matches any run of characters (none too), '?' exactly one; every other character
// matches itself regardless of case, as names on a Windows file system do.
class WildcardList
{
public:
    WildcardList() = default;
    // The text is split at ';'; empty parts are dropped, nothing is trimmed.
    explicit WildcardList(const String& patterns);

    // True when the name matches at least one pattern; an empty list matches nothing.
    bool matchesAny(const String& name) const;

    bool empty() const { return m_patterns.empty(); }

private:
    std::vector<std::wstring> m_patterns;   // upper-cased
};

// The one-pattern match behind WildcardList.
bool WildcardMatch(const String& pattern, const String& name);

} // namespace kelm
