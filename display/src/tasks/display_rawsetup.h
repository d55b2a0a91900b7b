// A ready setup binary given to the upload in place of a setup document: either the binary
// itself, or a store file that carries one as the value of its first attached display item.
#pragma once

#include "base/kelm_string.h"

namespace Display {

struct RawSetup
{
    enum class Kind
    {
        // A store without an attached display item, or no bytes to send.
        Invalid,
        // The file is the binary.
        PlainBinary,
        // The binary was written out of the store into a temporary file.
        Extracted,
    };

    Kind kind = Kind::Invalid;
    // The file to send: the given one, or the temporary file.
    kelm::String binaryFile;
};

// Opens path as a store, and closes it again whatever happens. A file that does not open as a
// store is taken as the binary itself. kelm::Exception when the temporary file cannot be
// named or written.
RawSetup prepareRawSetup(const kelm::String& path);

} // namespace Display
