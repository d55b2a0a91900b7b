// What the file info page shows of a locked setup, read from its store: the binary's digests,
// the source setup's name, file name and digests, as the locked-setup export stored them.
#pragma once

#include "base/kelm_string.h"

namespace Obsidia5 {
class Session;
}

namespace configure {

struct FileInfoValues
{
    kelm::String setupName;
    kelm::String fileName;
    kelm::String sourceMd5;
    kelm::String sourceSha;
    kelm::String binaryChecksum;
    kelm::String binarySha;
    // The source setup is embedded: an attached source part holding the sealed data.
    bool hasEmbeddedSource = false;

    // The folder of the source file can be opened only when its name is known.
    bool canExplore() const { return !fileName.empty(); }
};

// The values of the session's locked-setup item and of its first attached source part; a
// missing value, item or part gives empty texts. Throws what the storage engine throws.
FileInfoValues readFileInfoValues(const Obsidia5::Session& session);

} // namespace configure
