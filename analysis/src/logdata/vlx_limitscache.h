// Where the limits cache files of a log file's channels live, and how a channel's name
// becomes a file name there.
#pragma once

#include "base/kelm_string.h"

namespace vlx {

// The per-user cache folder of a log file: "cache" in the user's settings folder, then the
// digest text of the whole path, "-" and the file name. Made (private to the user) when
// missing; empty for an empty path.
kelm::String logCacheFolder(const kelm::String& logPath);

// A channel name as one file name: no separators, reserved or control characters, never
// empty, "." or "..", at most 200 bytes of UTF-8; it cannot leave the folder it is joined to.
kelm::String limitsCacheFileName(const kelm::String& channelName);

} // namespace vlx
