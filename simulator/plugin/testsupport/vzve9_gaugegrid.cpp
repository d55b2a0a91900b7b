/*
 * Builds the setup image sections of the benchmark gauges: a gauge block for a kind and a
 * position, the CAN channel that feeds it, and the page holding the font. The position ties them
 * together, as it gives the cell, the channel reference and the CAN identifier, so gaugeOf and
 * canChannel must be called with the same one. The grid has 60 cells, after which positions wrap:
 * 60 lands on the cell of 0.
 */
#include "vzve9_gaugegrid.h"

namespace gaugegrid {

namespace {

using setupimage::Section;

// The identifier as the CAN channel's record stores it.
constexpr std::uint16_t storedStandard(std::uint32_t id)
{
    // The 11 bits move to the top of a 16-bit word, whose two bytes are then swapped: 0x103
    // becomes 0x2060 and is stored as 0x6020.
    const std::uint32_t shifted = (id << 5) & 0xFFFF;
    return static_cast<std::uint16_t>((shifted >> 8) | ((shifted & 0xFF) << 8));
}

}   // namespace

void font(Section& gauge)
{
    gauge.text(1037, FontName).value(6098, 1).value(8001, 24);
}

void input(Section& gauge, std::uint16_t channel, std::uint16_t rid)
{
    gauge.text(1039, "can").value(8000, channel).value(1052, rid).value(1014, 0);
}

Section gaugeOf(std::uint16_t code, std::uint16_t position)
{
    const std::uint16_t x = cellX(position);
    const std::uint16_t y = cellY(position);
    Section gauge;
    gauge.value(1020, code);
    // Only the text gauge changes this, to take its input under RID 2.
    std::uint16_t rid = 1;
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
        gauge.value(1022, x).value(1023, y).value(1020, 70).value(1021, 70).real(1006, 255).real(1035, 16)
            .value(1032, 0xFFFF).value(1033, 0x2104).value(1034, 0x07E0).value(6088, 1);
        break;
    case 6:
        font(gauge);
        gauge.value(1022, x + 76).value(1023, y + 20).text(1016, "###.#").value(1043, 0xFFFF);
        break;
    case 7:
        font(gauge);
        gauge.value(1022, x).value(1023, y + 20).text(1007, "TEXT").value(1043, 0xFFE0);
        rid = 2;
        break;
    case 8:
        // Bars, warnings and bit gauges add a second 1020 value further down, so the code goes in
        // ahead of it.
        gauge.value(1022, x).value(1023, y + 30).value(1044, 14).value(1041, 4).real(1045, 0).real(1046, 50)
            .value(6013, 1).value(1032, 0xFFFF).value(1033, 0x2104).value(1034, 0xF800);
        break;
    case 12:
        gauge.value(1022, x).value(1023, y).value(1020, 70).value(1021, 70).value(1033, 0x0010).value(1034, 0xF800);
        break;
    default:   // bit gauge
        gauge.value(1022, x).value(1023, y).value(1020, 15).value(1021, 15).value(1041, 4).value(1033, 0x2104)
            .value(1034, 0xFFE0);
        for (std::uint32_t mask : {1u, 2u, 4u, 8u})
            gauge.value(10016, mask);
        break;
    }
    input(gauge, position, rid);
    return gauge;
}

Section canChannel(std::uint16_t position)
{
    Section can = setupimage::channel(19);
    can.value(1059, storedStandard(FirstIdentifier + position)).value(1125, 1).value(1090, 1);
    return can;
}

Section fontPage(const setupimage::Bytes& face)
{
    Section fonts, sans;
    sans.value(1020, 10).text(1037, FontName).data(face);
    fonts.value(1029, 32767).type(109, 1);
    fonts.sub(sans);
    return fonts;
}

}   // namespace gaugegrid
