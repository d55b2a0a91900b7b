/*
 * Splits the file name of a firmware image into model and version by counting back from its end;
 * the path is kept even when the name does not fit.
 */
#include "link/display_firmwareimage.h"

#include <cctype>
#include <string_view>

namespace {

constexpr std::string_view Extension = ".bin";
constexpr std::size_t VersionLength = 5;
// The version and the extension, which the name must be longer than.
constexpr std::size_t SuffixLength = VersionLength + Extension.size();

bool hasImageExtension(std::string_view name)
{
    if (name.size() < Extension.size())
        return false;
    const std::string_view tail = name.substr(name.size() - Extension.size());
    // The cast matters because tolower is undefined for negative char values, which code page
    // letters can have.
    for (std::size_t i = 0; i < Extension.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != Extension[i])
            return false;
    return true;
}

// The last part of the path, whichever separator it uses.
kelm::String fileNameOf(const kelm::String& path)
{
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == kelm::String::npos ? path : path.mid(slash + 1);
}

} // namespace

FirmwareImage parseFirmwareFileName(const kelm::String& path)
{
    FirmwareImage image;
    image.file = path;
    const std::string name = fileNameOf(path).toAnsi();
    // A bare "16x00.bin" has exactly nine characters and is refused, as no room is left for a
    // model.
    if (!hasImageExtension(name) || name.size() <= SuffixLength)
        return image;
    const std::size_t modelLength = name.size() - SuffixLength;
    // "PX2-16x00.bin" has 13 characters, so the model part is 13 - 9 = 4 long and the version
    // starts at index 4; the loop below then cuts "PX2-" to "PX2".
    image.version = FirmwareVersion(std::string_view(name).substr(modelLength, VersionLength));
    std::string model = name.substr(0, modelLength);
    while (!model.empty() && std::isalnum(static_cast<unsigned char>(model.back())) == 0)
        model.pop_back();
    image.model = model;
    return image;
}
