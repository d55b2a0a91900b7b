// ExtensionFileSource: an extension file as it travels inside a definition or a calibration:
// its text, the digest kept with it, and the names it was made with.
#pragma once

#include "base/kelm_string.h"

#include <string>

namespace kelmcom {

struct ExtensionFileSource
{
    ExtensionFileSource() = default;
    // fileName is the last path component of name; path is name.
    ExtensionFileSource(std::string fileData, const kelm::String& name, std::string fileDigest);

    kelm::String fileName;
    std::string data;
    std::string digest;
    kelm::String path;

    // path when set, else fileName.
    const kelm::String& readingName() const noexcept { return path.empty() ? fileName : path; }
};

} // namespace kelmcom
