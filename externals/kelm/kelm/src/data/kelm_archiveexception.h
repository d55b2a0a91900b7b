// Errors of the archives. Each carries a user-readable text and, like every kelm::Exception,
// logs it when constructed.
#pragma once

#include "base/kelm_exception.h"

namespace kelm {

// Missing streams, bad structure calls, corrupted string lengths, invalid values,
// unsupported code pages.
KELM_DECLARE_EXCEPTION(ArchiveException, NonFatalException);

// A file that cannot be opened for reading or writing.
KELM_DECLARE_EXCEPTION(ArchiveInvalidFileException, ArchiveException);

// XML that cannot be parsed.
KELM_DECLARE_EXCEPTION(ArchiveCorruptedException, ArchiveException);

class ArchiveReadFailException : public ArchiveException
{
public:
    // "Unexpected end of file or read failure"
    ArchiveReadFailException();
    using ArchiveException::ArchiveException;
};

class ArchiveWriteFailException : public ArchiveException
{
public:
    // "Failed writing to file"
    ArchiveWriteFailException();
    using ArchiveException::ArchiveException;
};

} // namespace kelm
