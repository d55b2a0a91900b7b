#pragma once

#include "ob5_bytesource.h"

#include <functional>
#include <string>

namespace ob5::image {

// Replaces the file at `path` (UTF-8) with what `write` writes, so that the path always
// names either the old content or the complete new one: the bytes go to a temporary file
// in the same folder, which is synced and renamed over the target, and then the folder is
// synced. The new file takes the replaced file's permissions, or 0666 less the umask; a
// symbolic link is followed and its target replaced. On failure the temporary file is
// removed, the target is left as it was, and the text names the path and the cause.
Error saveFileAtomically(const std::string& path, const std::function<Error(ByteSink&)>& write);

}
