// The bulky content of an export: embedded font use, font tables with the texts in their
// encoding, and graphics as the display stores them, with the memory they will take.
#pragma once

#include "document/setup_displayerror.h"
#include "export/setup_exportcontext.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <span>
#include <vector>

class wxImage;

namespace Display {

// Marks the embedded fonts that vector-font gauges on drawn pages use; throws kelm::Exception "Invalid
// embedded font reference ..." for a gauge naming a font the setup does not embed.
void checkFontUsage(ExportContext& context);

// Builds the font tables and converts the texts of bitmap-font gauges to the tables' code
// page; the builder's error (nothing changed then) on failure.
Error buildFontTables(ExportContext& context);

// Bitmaps become PNG (or RGB565 pixels without re-encoding), dithered for displays that
// dither; sets imageSize, GIF animations included.
void convertGraphics(ExportContext& context);

// The item's VID_DATA_SIZE bytes of VID_DATA; fewer when the data is shorter.
std::vector<std::uint8_t> dataOf(OB5_Item item);

// The image as PNG file bytes, written in memory; empty when it cannot be encoded.
std::vector<std::uint8_t> encodePng(const wxImage& image);

// Whether the bytes begin with the PNG file signature.
bool isPngData(std::span<const std::uint8_t> bytes);

} // namespace Display
