// The byte-stream errors: a kelm::Exception with a 32-bit code of its own, and its read and
// write kinds. The code is one of the Win32 error numbers below where the streams fix one
// (stored files and callers compare them), else the errno of the failed call.
#pragma once

#include "base/kelm_exception.h"

#include <cstdint>

namespace kelm {

namespace StreamErrorCode {
inline constexpr std::int32_t WriteProtected = 19;   // write to a read-only stream
inline constexpr std::int32_t WriteFault = 29;       // incomplete file write
inline constexpr std::int32_t ReadFault = 30;        // end of a file reached
inline constexpr std::int32_t EndOfData = 38;        // memory or string read past the end
} // namespace StreamErrorCode

class EStreamError : public Exception
{
public:
    EStreamError(const String& message, std::int32_t code);

    std::int32_t code() const { return m_code; }

private:
    std::int32_t m_code = 0;
};

KELM_DECLARE_EXCEPTION(EReadError, EStreamError);
KELM_DECLARE_EXCEPTION(EWriteError, EStreamError);

} // namespace kelm
