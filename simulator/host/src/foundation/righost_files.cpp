#include "foundation/righost_files.h"

#include "base/kelm_narrowcast.h"
#include "system/kelm_filehandle.h"
#include "system/kelm_filestream.h"

#include <cstdint>
#include <utility>

namespace righost {

void ReadWholeFile(const kelm::String& path, std::vector<char>& out)
{
    // One open for the size and the bytes, so the check holds for what is read.
    kelm::FileStream file(path, kelm::FileHandle::Read | kelm::FileHandle::Share);
    const std::uint32_t size = kelm::narrow_cast<std::uint32_t>(file.size());
    std::vector<char> bytes(size);
    if (!bytes.empty())
        file.read(bytes.data(), bytes.size());
    out = std::move(bytes);
}

} // namespace righost
