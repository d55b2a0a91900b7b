// A file a store could not read stays the user's to look at or mend: the store remembers it, and
// its first save over that file moves it aside instead of writing over it.
#pragma once

#include "base/kelm_string.h"

class UnreadFile
{
public:
    // Added to the file's name when it is moved aside.
    static constexpr const char* DamagedSuffix = ".damaged";

    // path could not be read.
    void remember(const kelm::String& path) { m_path = path; }
    // Before a save to path: moves the remembered file aside once, when path is it. A failure to
    // move it is logged; the save goes on.
    void keepAsideBeforeSaving(const kelm::String& path);

private:
    kelm::String m_path;
};
