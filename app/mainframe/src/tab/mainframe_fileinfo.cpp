#include "tab/mainframe_fileinfo.h"

#include "export/setup_lockedsetup.h"

namespace configure {

FileInfoValues readFileInfoValues(const Obsidia5::Session& session)
{
    const LockedSetup locked(session);
    FileInfoValues values;
    values.setupName = kelm::String::fromUtf8(locked.setupName());
    values.fileName = locked.fileName();
    values.sourceMd5 = kelm::String::fromUtf8(locked.sourceMd5());
    values.sourceSha = kelm::String::fromUtf8(locked.sourceSha());
    values.binaryChecksum = kelm::String::fromUtf8(locked.binaryChecksum());
    values.binarySha = kelm::String::fromUtf8(locked.binarySha());
    values.hasEmbeddedSource = locked.hasEmbeddedSource();
    return values;
}

} // namespace configure
