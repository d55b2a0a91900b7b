// RecentFileList: the setups the user opened last, most recent first, kept as
// "recent_files.xml" in the per-user data folder.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>

class RecentFileList
{
public:
    // Placeholder: the list's author completes it (see the task).
    std::size_t count() const noexcept { return 0; }
    // Entry i; empty past the end.
    kelm::String entry(std::size_t /*i*/) const { return {}; }
};
