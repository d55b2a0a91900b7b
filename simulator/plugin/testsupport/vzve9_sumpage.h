// The setup image of one designed page over CAN, for the host's benchmarks and the test that
// checks what they run: one 500 kbit/s CAN connection; channels A (standard 0x123, byte 0) and
// B (extended 0x12345678, byte 0), the maths channel "A + B * 2" as the designer exports it
// (the product grouped, since the display reads its terms left to right), and a transmit of
// that sum as a 16-bit little-endian word at byte 0 of standard 0x456 every 100 ms; on page 0
// a vertical segment bar on A, a value gauge "###.#" on the sum, a text gauge "Sum", a limiter
// of three lamps on A, a warning on B and a hidden gauge on the transmit, as the designer
// exports a monitored channel; and the page of fonts with the embedded face.
#pragma once

#include "vzve9_setupimage.h"

#include <cstdint>
#include <string>

namespace sumpage {

// The channels in the order of the image's channel list.
enum Channel : std::uint16_t
{
    ChannelA = 0,
    ChannelB = 1,
    ChannelSum = 2,
    ChannelTransmit = 3,
    ChannelCount = 4,
};

// The page-0 gauges in the order of their blocks, by type code.
enum GaugeCode : std::uint16_t
{
    SegmentBar = 3,
    Value = 6,
    Text = 7,
    Limiter = 8,
    Warning = 12,
    Hidden = 10,
};
// The five drawn gauges, then the hidden one that monitors the transmit channel: channels
// load only as some gauge's input, and the transmit is nobody's.
inline constexpr std::uint16_t PageGauges[] = {SegmentBar, Value, Text, Limiter, Warning, Hidden};

// The identifiers as the host hands them to the plug-in: bit 29 marks an extended one.
inline constexpr std::uint32_t IdentifierA = 0x123;
inline constexpr std::uint32_t IdentifierB = 0x12345678 | 0x20000000;
inline constexpr std::uint32_t IdentifierSum = 0x456;

// Where the gauges lie on the 800 x 480 panel, and their colours as 0xRRGGBB before the
// display's 16-bit store.
struct Box
{
    int x, y, width, height;
};
inline constexpr Box BarBox{20, 40, 60, 400};
inline constexpr Box ValueBox{120, 40, 240, 60};
inline constexpr Box TextBox{120, 140, 240, 40};
inline constexpr Box LimiterBox{420, 40, 340, 40};
inline constexpr Box WarningBox{420, 140, 200, 80};
inline constexpr std::uint32_t Lit = 0x20E040;
inline constexpr std::uint32_t Unlit = 0x404040;
inline constexpr std::uint32_t WarningLit = 0xF03030;
// The bar runs from 0 to 20; the lamps light from 5 in steps of 5.
inline constexpr double BarEnd = 20;
inline constexpr double LampStart = 5;
inline constexpr double LampStep = 5;
inline constexpr int LampCount = 3;

// The font name the two text gauges ask for, the name its font sub-section registers.
inline constexpr char FontName[] = "DejaVuSans";

// The image with `face` (the bytes of a TrueType file) as the embedded font.
setupimage::Bytes image(const setupimage::Bytes& face);

// The bytes of a file, empty when it cannot be read.
setupimage::Bytes readFile(const std::string& path);

}   // namespace sumpage
