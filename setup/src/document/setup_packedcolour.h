// A colour as items store it: red + 256 * green + 65536 * blue in four bytes, alpha not stored,
// so it reads back opaque. The one conversion between the stored word and the colour in memory.
#pragma once

#include "data/kelm_colourrgba.h"

#include <cstdint>

std::uint32_t packColour(kelm::ColourRgba<std::uint8_t> colour);
// The top byte is ignored.
kelm::ColourRgba<std::uint8_t> unpackColour(std::uint32_t packed);
