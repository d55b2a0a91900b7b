// PNG files as toolkit images, for any thread: images need no display, unlike bitmaps,
// which on GTK are made on the GUI thread only. Failures give an invalid image or false
// and write nothing to the toolkit's log (a worker's log message would pop up later as a
// dialog on the GUI thread).
#pragma once

#include "base/kelm_string.h"

#include <wx/image.h>

namespace kelm {

// Registers the toolkit's PNG handler unless one is there. Call on the GUI thread before
// any other thread reads or writes PNG files: the handler list has no lock.
void EnsurePngHandler();

// Registers the PNG, JPEG, GIF and BMP handlers that are missing: the formats this program
// reads. Images of a format without a handler read as no picture. Same rule as above: call
// it before any worker decodes.
void EnsureImageHandlers();

// An invalid image for an empty path, a missing or unreadable file, or bytes that are no PNG.
wxImage LoadPngImage(const String& path);

// Writes the image as PNG; false when the image is invalid or the file cannot be written.
bool SavePngImage(const wxImage& image, const String& path);

} // namespace kelm
