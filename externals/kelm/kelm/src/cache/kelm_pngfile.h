// PNG files as toolkit images, for any thread: images need no display, unlike bitmaps,
// which on GTK are made on the GUI thread only. Failures give an invalid image or false
// and write nothing to the toolkit's log (a worker's log message would pop up later as a
// dialog on the GUI thread).
#pragma once

#include "base/kelm_string.h"

#include <wx/image.h>

#include <cstdint>
#include <span>

namespace kelm {

// Registers the toolkit's PNG handler unless one is there. Registrations from several threads
// are serialised, but decoding reads the toolkit's handler list without a lock: the program
// registers on the GUI thread at start-up, before any worker decodes.
void EnsurePngHandler();

// Registers the PNG, JPEG, GIF and BMP handlers that are missing: the formats this program
// reads. Images of a format without a handler read as no picture. Same rule as above.
void EnsureImageHandlers();

// Whether the bytes are a PNG file whose chunks all lie within them, up to its end chunk. The
// toolkit's reader does not stop at the end of its input: a chunk claiming more bytes than follow
// has it checksum that many (up to 2 GiB) of nothing, and a file without its end chunk has it
// read chunk headers from nothing. Readers of outside PNG bytes ask this first.
bool PngChunksWithin(std::span<const std::uint8_t> bytes);

// An invalid image for an empty path, a missing or unreadable file, or bytes that are no PNG.
wxImage LoadPngImage(const String& path);

// Writes the image as PNG; false when the image is invalid or the file cannot be written.
bool SavePngImage(const wxImage& image, const String& path);

} // namespace kelm
