/*
 * Shifts each channel to or from its own byte: red 1, green 2, blue 3 pack to 0x030201.
 */
#include "document/setup_packedcolour.h"

std::uint32_t packColour(kelm::ColourRgba<std::uint8_t> colour)
{
    return std::uint32_t{colour.red} | std::uint32_t{colour.green} << 8 | std::uint32_t{colour.blue} << 16;
}

kelm::ColourRgba<std::uint8_t> unpackColour(std::uint32_t packed)
{
    return {static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>(packed >> 8 & 0xFF),
            static_cast<std::uint8_t>(packed >> 16 & 0xFF), 0xFF};
}
