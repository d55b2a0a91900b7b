// zlib compression into a growable buffer, and the zip archive writer.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelm {

// Replaces out with the zlib stream (header and Adler-32 trailer, level 9) of the input.
// False, with out empty, only when the compressor cannot be set up.
bool deflateToBuffer(const void* bytes, std::size_t length, std::vector<std::uint8_t>& out);

// A zip archive being written with minizip; closed on destruction.
class ZipWriter
{
public:
    ZipWriter() = default;
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Creates a new archive at path, closing any open one first; false when it cannot.
    bool open(const String& path);
    bool isOpen() const { return m_handle != nullptr; }

    // Closes the archive with no global comment; true when nothing was open or minizip
    // wrote the archive's end.
    bool close();

private:
    void* m_handle = nullptr;   // minizip's zipFile
};

} // namespace kelm
