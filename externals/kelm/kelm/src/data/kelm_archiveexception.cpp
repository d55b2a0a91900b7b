#include "data/kelm_archiveexception.h"

namespace kelm {

ArchiveReadFailException::ArchiveReadFailException()
    : ArchiveException(translate(L"Unexpected end of file or read failure"))
{
}

ArchiveWriteFailException::ArchiveWriteFailException() : ArchiveException(translate(L"Failed writing to file"))
{
}

} // namespace kelm
