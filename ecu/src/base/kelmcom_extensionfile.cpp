#include "base/kelmcom_extensionfile.h"

#include <utility>

namespace kelmcom {

ExtensionFileSource::ExtensionFileSource(std::string fileData, const kelm::String& name, std::string fileDigest)
    : data(std::move(fileData)), digest(std::move(fileDigest)), path(name)
{
    const std::size_t slash = name.find_last_of(L"/\\");
    fileName = slash == kelm::String::npos ? name : name.mid(slash + 1);
}

} // namespace kelmcom
