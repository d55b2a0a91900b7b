// The gauges of the frame benchmarks as setup image sections: each kind in the cell of its
// position on a grid of 10 columns of 80 x 80 pixels, fed by the CAN receive channel of that
// position (standard identifier 0x100 + position, byte 0), with the embedded face of the
// value and text gauges on the page of fonts.
#pragma once

#include "vzve9_setupimage.h"

#include <cstdint>

namespace gaugegrid {

inline constexpr std::uint32_t FirstIdentifier = 0x100;
inline constexpr char FontName[] = "Sans";

// The cell's top-left corner.
inline std::uint16_t cellX(std::uint16_t position)
{
    return static_cast<std::uint16_t>(position % 10 * 80);
}
inline std::uint16_t cellY(std::uint16_t position)
{
    return static_cast<std::uint16_t>(position / 10 * 80 % 480);
}

// A reference to a channel of the image under a RID.
void input(setupimage::Section& gauge, std::uint16_t channel, std::uint16_t rid);
// The anti-aliased face at 24 px.
void font(setupimage::Section& gauge);
// The block of a bar (1 to 4), value (6), text (7), limiter (8), warning (12) or bit gauge
// (39) in its cell, its input the CAN channel of its position.
setupimage::Section gaugeOf(std::uint16_t code, std::uint16_t position);
// The CAN receive channel of a position.
setupimage::Section canChannel(std::uint16_t position);
// The page of fonts with the face.
setupimage::Section fontPage(const setupimage::Bytes& face);

}   // namespace gaugegrid
