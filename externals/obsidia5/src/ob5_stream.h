#pragma once

#include <obsidia5/obsidia5.h>

namespace ob5 {

class Session;

// The read contexts of OB5_createStream. A stream names its session by handle, never by
// pointer, so one that outlives its session finds nothing to read; its own handle is
// checked the same way, so a stream that was destroyed is refused, not read.
//
// Reads keep no position or buffer of their own (a streamed session's file is read with
// pread), so reads on different streams run in parallel without a lock.

// Throws OB5_E_LIMIT when no stream handle is left.
OB5_Stream createStream(const Session& session);
// The session the stream reads, null once that session was released. Throws
// OB5_E_INVALID_HANDLE for an unknown or destroyed stream.
Session* streamSession(OB5_Stream stream);
// Throws OB5_E_INVALID_HANDLE for an unknown or destroyed stream.
void destroyStream(OB5_Stream stream);

}
