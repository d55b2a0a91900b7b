// The setup image of one page of dials over CAN, for the frame test and the benchmarks: one
// 500 kbit/s CAN connection with the receive channels A, B and C (standard 0x210, 0x211 and
// 0x212, byte 0); a round tacho on A from 0 to 240 in steps of 20 with labels every 40; a
// needle over a 200 x 200 PNG face on B; a bitmap gauge over a bitmap selector on C choosing
// between a raw-pixel picture (C = 0) and a PNG (C = 1); a value gauge on A whose colour input
// takes a colour gradient of A; and the page of fonts with the embedded face.
#pragma once

#include "vzve9_setupimage.h"

#include <cstdint>

namespace dialpage {

enum Channel : std::uint16_t
{
    ChannelA = 0,
    ChannelB = 1,
    ChannelC = 2,
    ChannelFace = 3,
    ChannelFirstPicture = 4,
    ChannelSecondPicture = 5,
    ChannelSelector = 6,
    ChannelGradient = 7,
    ChannelCount = 8,
};

inline constexpr std::uint32_t IdentifierA = 0x210;
inline constexpr std::uint32_t IdentifierB = 0x211;
inline constexpr std::uint32_t IdentifierC = 0x212;

struct Box
{
    int x, y, width, height;
};
inline constexpr Box TachoBox{20, 40, 300, 300};
inline constexpr Box NeedleBox{360, 40, 200, 200};
inline constexpr Box PictureBox{600, 40, 160, 100};
inline constexpr Box ValueBox{600, 300, 160, 60};
// The value gauge's text: right-aligned at its x, its top at y.
inline constexpr int ValueRight = 760;
inline constexpr int ValueTop = 310;

// The round tacho's scale and the needle's.
inline constexpr double TachoHighest = 240;
inline constexpr double TachoStep = 20;
inline constexpr int TachoLabelEvery = 2;
inline constexpr double NeedleHighest = 100;
// The needle runs from 45 to 315 degrees round its pivot at the face's centre.
inline constexpr int NeedleStartAngle = 45;
inline constexpr int NeedleEndAngle = 315;
inline constexpr int NeedleStart = 10;
inline constexpr int NeedleLength = 90;

// Colours as 0xRRGGBB, each one a 16-bit store keeps exactly.
inline constexpr std::uint32_t DialColour = 0x212021;
inline constexpr std::uint32_t RimColour = 0xFFFFFF;
inline constexpr std::uint32_t NeedleColour = 0xFF0000;
inline constexpr std::uint32_t LabelColour = 0xFFFF00;
inline constexpr std::uint32_t FaceNeedleColour = 0x00FF00;
// The selector's two pictures: a raw block of one colour, and a PNG of two halves.
inline constexpr std::uint32_t FirstPictureColour = 0x0000FF;
inline constexpr std::uint32_t SecondPictureLeft = 0xFF00FF;
inline constexpr std::uint32_t SecondPictureRight = 0x00FFFF;
// The gradient from blue at 0 to red at 240 (built-in scheme 4).
inline constexpr int GradientScheme = 4;

// The face's pixel at (x, y) inside it: rings of grey on black.
std::uint32_t faceColour(int x, int y);

inline constexpr char FontName[] = "DejaVuSans";

// The image with `face` (the bytes of a TrueType file) as the embedded font.
setupimage::Bytes image(const setupimage::Bytes& face);

}   // namespace dialpage
